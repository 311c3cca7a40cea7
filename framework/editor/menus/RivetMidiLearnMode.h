// What switching MIDI learn on or off does to one control: it learns the flag, and whether a mouse
// click gives it the keyboard focus (and so makes it the learn target) follows the focus setting.
// A click never focuses under the Double-Click setting; while learning, HQ Mode (parameter 16)
// cannot become the target by a click.
//
// Threads: message thread.
#pragma once

#include "framework/controls/RivetControl.h"

namespace RivetMidiLearnMode
{
/// The parameter whose control a click never focuses while learning.
inline constexpr unsigned hqModeParameter = param::hqMode;

/// Whether a click gives the control of `parameterIndex` the keyboard focus.
constexpr bool clickGrabsFocus(int keyboardFocusMode, bool learning, unsigned parameterIndex) noexcept
{
    return !(keyboardFocusMode == 1 || (learning && parameterIndex == hqModeParameter));
}

void applyToControl(juce::RivetControl& control, bool learning);
} // namespace RivetMidiLearnMode
