// See WindowManagerAtoms.cpp: the window-manager atoms JUCE expects, interned before main.
#pragma once

/// True when the X display named by DISPLAY was reached (and the atoms interned).
bool xDisplayAvailable();
