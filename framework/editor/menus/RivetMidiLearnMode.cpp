/*
 * Brings one control's learn flag, focus-on-click behaviour and mouse cursor into line with the
 * MIDI learn state.
 */
#include "framework/editor/menus/RivetMidiLearnMode.h"

namespace RivetMidiLearnMode
{
void applyToControl(juce::RivetControl& control, bool learning)
{
    control.midiLearnActive.store(learning);
    control.setMouseClickGrabsKeyboardFocus(
        clickGrabsFocus(control.keyboardFocusMode.load(), learning, control.parameterIndex));
    control.updateMouseCursor();
}
} // namespace RivetMidiLearnMode
