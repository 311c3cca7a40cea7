// The focus ring: an overlay the editor moves over the element holding the keyboard focus, drawing
// that element's ring record as an animated dashed outline whose dashes travel along it. The shape,
// size, margin, colour, dash and transform come from the element (RivetFocusRing::Data); the overlay
// only places, animates and draws it.
//
// Threads: the editor's timer sets the current record on the message thread; the OpenGL frame applies
// it and the painter draws on the render thread. The current record is read and replaced only with
// atomic shared-pointer operations; the shown record and the painter's copy belong to the render thread.
#pragma once

#include "framework/controls/RivetFocusRing.h"
#include "framework/graphics/RivetSkiaComponent.h"

#include <atomic>
#include <memory>

class RivetFocusRingParent : public juce::RivetComponent
{
public:
    /// Draws one ring record; the phase moves the dashes one step per paint.
    class Painter : public juce::RivetSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::RivetSkiaComponent::Scaffold* scaffold);
        void paint(SkCanvas* canvas) override;

        /// The outline of `data` (before its transform).
        static SkPath outline(const juce::RivetFocusRing::Data& data);

        juce::RivetSkiaComponent::Scaffold* scaffold;
        float phase = 0.0f;
        juce::RivetFocusRing::Data data = juce::RivetFocusRing::Data::none();
    };

    RivetFocusRingParent();
    ~RivetFocusRingParent() override;

    /// While a record is present or it changed (or forced): dirty and true.
    bool animate(bool force) override;

    /// Timer: `record` (null when the focused element has no ring) becomes the current record; when
    /// it differs from the previous one the changed flag is set and, with a record, the overlay takes
    /// `focusedBounds` (in the parent's coordinates) grown by 8 on every side.
    void setCurrentRecord(std::shared_ptr<juce::RivetFocusRing::Data> record, juce::Rectangle<int> focusedBounds);
    /// Render thread: shows the current record when it is the one the published snapshot carries
    /// (`snapshotRecord`), else the no-ring record; copies it into the painter only when it differs
    /// from the shown one.
    void applyForRender(const std::shared_ptr<juce::RivetFocusRing::Data>& snapshotRecord);

    std::shared_ptr<juce::RivetFocusRing::Data> currentRecord() const { return current.load(); }

    std::atomic<bool> changed{false};
    std::atomic<std::shared_ptr<juce::RivetFocusRing::Data>> current;
    juce::RivetFocusRing::Data shown = juce::RivetFocusRing::Data::none();
    Painter* painter = nullptr;
    std::shared_ptr<Painter> painterHold;
};
