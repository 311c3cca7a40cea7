// What every kind of control does the same way around the base: the tap-tempo options from the
// description, the end of construction, and the start of a press.
#pragma once

#include "framework/controls/RivetControl.h"

namespace juce
{

/// Tap tempo when the description has a tap factor; a click taps too unless the control is a slider.
inline void setTapOptions(RivetControl::Options& o, const RivetParameterDescription& d)
{
    o.tapTempo = d.tapTempoScale != 0.0f;
    o.tapOnClick = o.tapTempo && d.controlType != RivetControlType::slider;
}

/// The end of a kind's constructor, after its painter is installed: the value animation off when the
/// description asks, then cursor, parameter state, value and one forced frame.
inline void finishKindConstruction(RivetControl& c)
{
    if (c.description.suppressInitialFade)
        c.painter->animations.at(0).enabled.store(false);
    c.updateMouseCursor();
    c.refreshParameterState();
    c.valueChanged();
    c.RivetControl::animate(true);
}

/// Puts the focus ring around `r` with corners of `cornerRadius`; a ring drawn as lines (any shape but
/// the rounded rectangle 0 and the bracket 2) sits one pixel higher.
inline void placeFocusRing(RivetFocusRing::Data& ring, Rectangle<float> r, float cornerRadius)
{
    ring.x = r.getX();
    ring.y = ring.shape != 0 && ring.shape != 2 ? r.getY() - 1.0f : r.getY();
    ring.width = r.getWidth();
    ring.height = r.getHeight();
    ring.cornerRadius = cornerRadius;
}

/// The base's share of a press: the click gesture, then (with the value before the press as the drag
/// anchor) the modifier clicks. True when the base consumed the press.
inline bool pressTakenByBase(RivetControl& c, const MouseEvent& e)
{
    const float before = c.displayedValue.load();
    if (c.pointer.handleClickGesture(e))
        return true;
    c.pointer.anchorValue = before;
    return c.pointer.handleModifierClick(e.mods);
}

} // namespace juce
