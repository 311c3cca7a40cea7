// The editor window tests' common set-up: whether they have an X display with a screen
// (tools/test.sh runs them under Xvfb; there its lack fails the test, TestEnvironment.h) and the
// product's live view (tests/support/ProductSketchMaker.h), and the preferences a window opens with.
#pragma once

#include "framework/editor/core/RivetUserPrefs.h"

#include "tests/framework/graphics/WindowManagerAtoms.h"
#include "tests/support/ProductSketchMaker.h"
#include "tests/support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

/// Also ends the process with status 1 when the editor's live view maker is not the product's: an
/// editor would open without its meters, and the test would check a window the plug-in never shows.
inline bool editorTestDisplayAvailable()
{
    if (!productSketchMakerInstalled())
    {
        std::fprintf(stderr, "FAILED: the editor's live view maker is not the product's (ProductSketchMaker.cpp)\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    const char* display = std::getenv("DISPLAY");
    return TestEnvironment::check(display != nullptr && *display != 0 && xDisplayAvailable()
                                      && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr,
                                  "an X display with a screen");
}

/// The window at 100 % with the advanced pane closed, whatever an earlier test left in the store.
inline void resetEditorPreferences()
{
    RivetUserPrefs prefs;
    prefs.uiScale.set(100);
    prefs.alwaysOpenAdvPane.set(advPaneClosed);
}
