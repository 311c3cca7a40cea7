// Window tests on a bare X server (Xvfb without a window manager).
#pragma once

namespace XDisplayAtoms
{
/// True when an X display could be opened and the window-manager atoms were interned on it before
/// main (so before JUCE connects); false without a display.
bool prepared();
} // namespace XDisplayAtoms
