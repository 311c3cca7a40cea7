// Whether the editor tests have an X display with a screen (tools/test.sh runs them under Xvfb).
#pragma once

#include <WindowManagerAtoms.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

inline bool editorTestDisplayAvailable()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != 0 && xDisplayAvailable()
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
