// RivetPreferenceActions: the preferences the editor's menus set - language, theme, value
// granularity, keyboard focus mode, and the metering, scroll input, tooltips and hover-marker
// switches. Each action writes its preference at once and brings every view that holds a copy of it
// in line: the sketch, the two layouts, the HUD, the controls, the toolbars and task buttons, the
// look and feel, and the renderer's background.
//
// Threads: message thread.
#pragma once

#include "framework/controls/RivetControl.h"
#include "framework/controls/RivetHUDControl.h"
#include "framework/editor/core/RivetModalViewer.h"
#include "framework/editor/core/RivetUserPrefs.h"
#include "framework/editor/window/RivetEditorWindowActions.h"
#include "framework/editor/window/RivetTaskButtons.h"
#include "framework/editor/window/RivetToolbar.h"
#include "framework/graphics/RivetLayoutComponent.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/sketch/RivetSketchPublic.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class RivetPreferenceActions
{
public:
    /// What the actions write and bring in line, all owned by the editor and outliving the actions.
    /// The controls, the HUD, the toolbars and the task buttons are made after the actions: the
    /// actions hold the editor's holders of them, which are filled by the time an action runs.
    struct Views
    {
        RivetUserPrefs& preferences;
        /// The editor's window: its keyboard focus and its look-and-feel change.
        juce::Component& window;
        /// The language and theme in effect.
        const RivetEditorWindowActions& windowState;
        juce::RivetSketchPublic& sketch;
        juce::RivetLayoutComponent& mainLayout;
        juce::RivetLayoutComponent& advancedLayout;
        juce::RivetLookAndFeelWrapper& lookAndFeel;
        RivetModalViewer& modalViewer;
        const std::vector<std::shared_ptr<juce::RivetControl>>& controls;
        const std::shared_ptr<juce::RivetHUDControl>& hud;
        const std::shared_ptr<juce::RivetMainToolbar>& mainToolbar;
        const std::shared_ptr<juce::RivetBannerToolbar>& bannerToolbar;
        const std::shared_ptr<juce::RivetTaskButtons>& taskButtons;
        /// The renderer's flag that has the cached background drawn again.
        std::atomic<bool>& backgroundDirty;
    };

    explicit RivetPreferenceActions(Views views) : views(views) {}

    void setLanguage(int language);
    void setDarkMode(int mode);
    void setGranularity(int granularity);
    void setKeyboardFocusMode(int mode);
    void toggleMetering();
    void toggleScrollInput();
    void toggleTooltips();
    void toggleHoverMarkers();

private:
    /// The language and theme to every control, with the hover-marker preference.
    void applyLanguageAndTheme(int language, int theme);

    Views views;
};
