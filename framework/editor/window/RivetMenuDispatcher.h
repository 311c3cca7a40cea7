// RivetMenuDispatcher: the editor's menus. It builds the context menu for what lies under the mouse
// (a control's section, or without one the General section with the Language, Preferences,
// Diagnostics and MIDI Learn submenus) and the menus the toolbar opens, shows them over the
// editor's content, and is the one dispatcher every menu result goes through: it decodes the result
// and runs the action it names on the editor's action collaborators or the window.
//
// Threads: message thread.
#pragma once

#include "framework/controls/RivetControl.h"
#include "framework/editor/core/RivetDiagnostic.h"
#include "framework/editor/core/RivetUserPrefs.h"
#include "framework/editor/menus/RivetEditorMenus.h"
#include "framework/editor/window/RivetEditorRules.h"
#include "framework/editor/window/RivetEditorWindowActions.h"
#include "framework/editor/window/RivetLinkOpener.h"
#include "framework/editor/window/RivetParameterActions.h"
#include "framework/editor/window/RivetPopupMenuHandler.h"
#include "framework/editor/window/RivetPreferenceActions.h"
#include "framework/editor/window/RivetToolbar.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/processor/RivetPresetController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class RivetModalSurfaces;

class RivetMenuDispatcher
{
public:
    /// What the menus show and what their results run, all owned by the editor and outliving the
    /// dispatcher. The controls and the banner toolbar are made after the dispatcher, and the
    /// actions and modal surfaces after it too: it holds the editor's holders and references, which
    /// are filled and made by the time a menu opens.
    struct Services
    {
        RivetAudioProcessor& processor;
        /// May be null: no preset facts in the menus.
        std::shared_ptr<RivetPresetController> presetController;
        RivetUserPrefs& preferences;
        juce::RivetLookAndFeelWrapper& lookAndFeel;
        /// The editor: a menu's result runs only while it lives.
        juce::Component& owner;
        /// The editor's content, over which the menus open (content coordinates).
        juce::Component& content;
        /// The editor's flag that a menu is showing.
        RivetPopupMenuHandler& popups;
        /// The language, the window size and MIDI learn with its map.
        RivetEditorWindowActions& window;
        /// The GPU setting in effect since the editor opened.
        int gpuAcceleration;
        /// The host's display scale (the editor's setScaleFactor).
        const float& hostScaleFactor;
        /// The host configuration the timer last took from the processor.
        const HostInfoCopy& hostInfo;
        const std::vector<std::shared_ptr<juce::RivetControl>>& controls;
        const std::shared_ptr<juce::RivetBannerToolbar>& bannerToolbar;
        RivetParameterActions& parameterActions;
        RivetPreferenceActions& preferenceActions;
        RivetModalSurfaces& modalSurfaces;
        RivetLinkOpener& linkOpener;
    };

    explicit RivetMenuDispatcher(Services services);

    /// Shows a built menu at `position` (content coordinates) with the dispatcher and an empty info.
    void showPopupMenu(juce::Point<int> position, juce::PopupMenu menu);
    /// The context menu for what lies under `position` (content coordinates, from `eventComponent`,
    /// or from nowhere when it is null).
    void showContextMenu(juce::Point<int> position, juce::Component* eventComponent);
    /// What the context menu for `position` shows: its target (recorded in `info` too), the clipboard
    /// and preset facts and, without a target, the General section's submenus.
    RivetEditorMenus::ContextInputs contextMenuInputs(juce::Point<int> position, juce::Component* eventComponent,
                                                      PopupInfo& info);
    /// What a shown menu reports its result to: handleMenuResult while the owner lives, nothing once
    /// it is gone (closed while its menu was open). The caller owns it (a menu passes it to JUCE).
    juce::ModalComponentManager::Callback* makeMenuCallback(PopupInfo info);
    /// A menu's result: the measurements stop, the menu flags reset and the decoded action runs.
    void handleMenuResult(int result, const PopupInfo& info);
    /// The context menu's section for parameter `index`: its name, enablement and lock.
    RivetEditorMenus::ContextTarget contextTargetFor(int index) const;
    juce::PopupMenu buildLanguageMenu() const;
    juce::PopupMenu buildPreferencesMenu() const;
    juce::PopupMenu buildMidiLearnMenu();
    /// The Diagnostics menu: the quick report, the usage meters and the item that copies the report.
    juce::PopupMenu buildDiagnosticsMenu();
    /// The full diagnostics report to the clipboard.
    void copyDiagnosticsToClipboard();

private:
    /// What the diagnostics report reads of the editor.
    RivetDiagnostic::EditorFacts diagnosticFacts() const;

    Services services;
};
