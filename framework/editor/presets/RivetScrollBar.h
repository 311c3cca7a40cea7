// RivetScrollBar and RivetViewport: the preset browser's scrolling. The viewport clips its viewed
// component in a content holder and keeps a vertical and a horizontal bar in step with the content's
// position and size; the bars are Skia-drawn and hand their geometry to the render thread as one
// 16-byte atomic record, so the painter never sees a thumb start from one update and a size from
// another.
//
// Threads: message thread, except the painters (render thread).
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/editor/presets/RivetScrollGeometry.h"
#include "framework/graphics/RivetSkiaComponent.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

class RivetScrollBar : public juce::RivetSkiaComponent
{
public:
    using Geometry = RivetScrollGeometry;

    class Painter : public juce::RivetSkiaComponent::PainterBase
    {
    public:
        Painter(juce::RivetSkiaComponent::Scaffold* scaffold, bool vertical);
        void paint(SkCanvas* canvas) override;

        juce::RivetSkiaComponent::Scaffold* const scaffold;
        const bool vertical;
        std::atomic<bool> hover{false};
        RivetAtomicScrollGeometry geometry{Geometry{}};
    };

    explicit RivetScrollBar(bool vertical);
    ~RivetScrollBar() override;

    /// The total range becomes (0, newEnd).
    void setRangeLimits(double newEnd);
    /// Constrains (start, end) to the total range; stores it, updates the thumb and emits `moved`
    /// when it differs from the current visible range.
    void setCurrentRange(double start, double end);
    void setSingleStepSize(double step) { singleStep = step; }
    void updateThumbPosition();

    void resized() override;
    /// The owner's wish; the bar shows only when there is something to scroll.
    void setVisible(bool shouldBeShown) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

    /// (this bar, new start of the visible range)
    RivetSignals::Signal<void(RivetScrollBar*, double)> moved;

    const std::shared_ptr<Painter> painter;
    std::pair<double, double> totalRange{0.0, 1.0};
    std::pair<double, double> visibleRange{0.0, 1.0};
    double singleStep = 0.1;
    double dragStartRange = 0.0;
    int dragStartPosition = 0;
    int lastMousePosition = 0;
    int thumbAreaStart = 0;
    int thumbAreaSize = 0;
    int thumbStart = 0;
    int thumbSize = 0;
    const bool vertical;
    bool draggingThumb = false;
    bool shown = false;

    /// 2 x the bar's thickness.
    int minimumThumbSize() const;

private:
    int length() const;
    int axisPosition(const juce::MouseEvent& e) const;
    void publishGeometry();
    void applyVisibility();
};

class RivetViewport : public juce::RivetSkiaComponent, public RivetSignals::Trackable, private juce::ComponentListener
{
public:
    static constexpr int barThickness = 8;
    static constexpr double singleStep = 16.0;

    RivetViewport();
    ~RivetViewport() override;

    /// Shows `component` (kept alive here) from its top-left; the old one is released.
    void setViewedComponent(std::shared_ptr<juce::Component> component);
    void setScrollBarsShown(bool verticalAllowed, bool horizontalAllowed);
    void updateVisibleArea();
    /// The content's top-left for a view position, clamped so the content covers the view.
    juce::Point<int> viewportPosToCompPos(juce::Point<int> position) const;
    void scrollBarMoved(RivetScrollBar* bar, double start);

    void resized() override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /// (view x, view y, visible width, visible height) of the last update.
    juce::Rectangle<int> lastVisibleArea;

    juce::Component contentHolder;
    RivetScrollBar verticalBar{true};
    RivetScrollBar horizontalBar{false};
    std::shared_ptr<juce::Component> viewed;
    bool horizontalAllowed = true;
    bool verticalAllowed = true;

private:
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void moveContentTo(juce::Point<int> viewPosition);
};
