// RivetNumberControl: a continuous parameter shown as a number box, a rounded box whose value text sits
// on a translucent fill level with a thin indicator line and dot at the fill edge. The user drags in
// the box (vertically, or horizontally for horizontal parameters), Command-drags in whole steps,
// scrolls, steps with the arrows or types a value; all but the drag comes from RivetControl.
//
// Threads: the control on the message thread, its ControlPainter on the render thread.
#pragma once

#include "framework/controls/RivetControl.h"

namespace juce
{

/// Draws a value-text line placed in the box (x, y, w, h) by its alignment and centred on its ink,
/// through a layer when its alpha is not 1; nothing while the line is not ready. `scale` grows the
/// line about its placement (a text button's press pulse). Render thread.
void drawTextLine(SkCanvas* canvas, const RivetTextLine& line, float x, float y, float width, float height,
                  float scale = 1.0f);
/// Where the line's ink lands in that box (a zero rectangle at the placement point for an empty line).
SkRect textLineBounds(const RivetTextLine& line, float x, float y, float width, float height);

/// How far a value text keeps from the sides of its box (logical pixels).
constexpr float valueTextInset = 2.0f;
/// drawTextLine for a value box: a line whose ink is wider than the box less `inset` on each side is
/// set narrower (horizontally, about its placement) so that it fits, instead of running past the box
/// or being cut at it. Render thread.
void drawFittedTextLine(SkCanvas* canvas, const RivetTextLine& line, const SkRect& box, float inset);
/// Where drawFittedTextLine puts the line's ink.
SkRect fittedTextLineBounds(const RivetTextLine& line, const SkRect& box, float inset);

class RivetNumberControl : public RivetControl
{
public:
    class ControlPainter : public RivetControl::Painter
    {
    public:
        ControlPainter(std::shared_ptr<const RivetParameterDescription> row, float displayedValue,
                       Rectangle<float> valueBox);
        ~ControlPainter() override;
        void paintContent(SkCanvas* canvas, const Data& data) override;

        float valueBox[4]; ///< x, y, width, height
        bool vertical;     ///< the fill rises from the bottom
        bool bipolar;      ///< a range about zero: the fill runs from the middle
        float shownFill;   ///< fill level drawn in the previous frame (render thread)
    };

    /// For parameter `index` (0..23) of the table; std::out_of_range "array::at" above.
    RivetNumberControl(::RivetAudioParameter* parameter, unsigned int index);
    /// For a given description record of parameter `index`.
    RivetNumberControl(::RivetAudioParameter* parameter, unsigned int index, RivetParameterDescription record);
    ~RivetNumberControl() override;

    /// The options a number control asks of the base for a description.
    static Options optionsFor(const RivetParameterDescription& description);

    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void updateMouseCursor() override;
    Rectangle<float> updateValueText() override;
    /// start + delta / dragSpan along the parameter's axis (no inversion), snapped to the mode's grid.
    float applyDragDelta(TNWGranularity mode, float startValue, Point<float> delta) override;

    Rectangle<float> valueBox;
    /// Pixels a drag needs to cross the whole range: max(box width, box height, 124).
    float dragSpan = 124.0f;

private:
    RivetNumberControl(::RivetAudioParameter* parameter, unsigned int index,
                       std::shared_ptr<const RivetParameterDescription> row);
};

} // namespace juce
