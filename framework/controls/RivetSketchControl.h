// RivetSketchControl: binds a parameter to an element of the sketch view. It has the keyboard, wheel,
// typed entry, tooltip and gesture behaviour of every control, but passes its pointer events on to the
// wrapped component (the sketch view), which draws and handles the parameter's graphic itself; a press
// never changes the parameter by itself. Its own drawing is the two-line value text inside a rounded,
// optionally rotated rectangle that the owner sets on the painter, and an optional drawing hook.
//
// Threads: the control on the message thread; the painter's fields are written by the owner on either
// thread and read by hitTest and the render thread, all through atomics (RivetSketchPaintFields).
#pragma once

#include "framework/controls/RivetControl.h"
#include "framework/controls/RivetSketchPaintFields.h"

#include <memory>

namespace juce
{

class RivetSketchControl : public RivetControl
{
public:
    class ControlPainter : public RivetControl::Painter, public RivetSketchPaintFields<ControlPainter>
    {
    public:
        ControlPainter(std::shared_ptr<const RivetParameterDescription> row, float displayedValue);
        ~ControlPainter() override;
        void paintContent(SkCanvas* canvas, const Data& data) override;
    };

    /// For parameter `index` (0..23) of the table; std::out_of_range "array::at" above. `wrapped` must
    /// outlive the control.
    RivetSketchControl(::RivetAudioParameter* parameter, unsigned int index, Component* wrapped);
    RivetSketchControl(::RivetAudioParameter* parameter, unsigned int index, Component* wrapped,
                       RivetParameterDescription record);
    ~RivetSketchControl() override;

    static Options optionsFor(const RivetParameterDescription& description);

    void mouseMove(const MouseEvent& e) override;
    void mouseEnter(const MouseEvent& e) override;
    void mouseExit(const MouseEvent& e) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void focusGained(FocusChangeType cause) override;
    Rectangle<float> updateValueText() override;

    std::shared_ptr<ControlPainter> controlPainter;
    bool showValueInTooltip = false;
    bool hitOnlyWhenShown = true;
    Component* const wrappedComponent;

private:
    RivetSketchControl(::RivetAudioParameter* parameter, unsigned int index, Component* wrapped,
                       std::shared_ptr<const RivetParameterDescription> row);
};

} // namespace juce
