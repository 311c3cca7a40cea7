// RivetSlider: a continuous parameter shown as a small rounded value box gliding along the parameter's
// track (vertical, value 1 at the top; or horizontal, the box tilted by 44 degrees). A drag changes the
// value through the control base, a press on the track beside the box moves it under the pointer, a
// press on a scale label jumps to the label's value, a press anywhere else (the title, the ground
// around the track) moves nothing, and a Command-drag moves in whole display steps. Modes 1 and 2 are
// the two halves of a range control.
//
// Threads: the slider on the message thread; its ControlPainter on the render thread, which reads the
// constant layout and the box as one 16-byte atomic value.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/controls/RivetAtomicRect.h"
#include "framework/controls/RivetControl.h"

#include <atomic>
#include <memory>

namespace juce
{

class RivetSlider : public RivetControl
{
public:
    /// Fixed at construction; the painter reads it through a pointer.
    struct Layout
    {
        const RivetParameterDescription* description = nullptr;
        int32_t mode = 0; ///< 0 plain, 1 range low (upper half), 2 range high (lower half)
        float boxWidth = 0.0f;
        float boxHeight = 20.0f;
        Rectangle<float> area; ///< the track
        float labelGap = 0.0f; ///< 11 in modes 1 and 2
        float componentHeight = 0.0f;
    };

    class ControlPainter : public RivetControl::Painter
    {
    public:
        ControlPainter(std::shared_ptr<const RivetParameterDescription> row, float displayedValue, const Layout* layout,
                       std::weak_ptr<RivetSkiaComponent::Scaffold> scaffold);
        ~ControlPainter() override;
        void paintContent(SkCanvas* canvas, const Data& data) override;

        const Layout* const layout;
        RivetAtomicRect box;
        std::atomic<bool> showValue{false};
        std::atomic<float> componentHeight{0.0f};

    private:
        std::weak_ptr<RivetSkiaComponent::Scaffold> owner;
    };

    /// For parameter `index` (0..23) of the table in `mode` with a box `boxWidth` wide (0: the
    /// description's handle size); std::out_of_range "array::at" above 23.
    RivetSlider(::RivetAudioParameter* parameter, unsigned int index, int mode = 0, unsigned int boxWidth = 0);
    /// For a given description record of parameter `index`.
    RivetSlider(::RivetAudioParameter* parameter, unsigned int index, int mode, unsigned int boxWidth,
                RivetParameterDescription record);
    ~RivetSlider() override;

    static Options optionsFor(const RivetParameterDescription& description);

    /// The box transform for drawing, hit tests and the focus ring (h: the component height).
    static SkMatrix boxTransform(const Layout& layout, Rectangle<float> box, float componentHeight, bool rangeOffset);
    /// The centre of the transformed box (without the range offset) in the parent's coordinates.
    Point<float> boxCentreInParent() const;

    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    Rectangle<float> updateValueText() override;
    void keyDown(const HeldKey& key) override;
    void typedTextChanged(const String& text) override;
    bool isInsideControlArea(Point<float> position) override;

    /// Emitted after every update of the box position.
    RivetSignals::Signal<void()> boxMoved;
    Layout layout;
    std::shared_ptr<ControlPainter> sliderPainter;
    bool typing = false;
    bool valueShown = false;
    Rectangle<float> box;
    Rectangle<float> textBounds;

private:
    RivetSlider(::RivetAudioParameter* parameter, unsigned int index, int mode, unsigned int boxWidth,
                std::shared_ptr<const RivetParameterDescription> row);
    bool insideTransformedBox(Point<float> position) const;
    /// A plain slider drawn the default way: its focus ring runs inside its filled box.
    bool ringInsideBox() const;
    void revealBox();
    void hideBox();
};

} // namespace juce
