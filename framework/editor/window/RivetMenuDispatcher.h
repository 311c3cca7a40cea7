// RivetMenuDispatcher: the editor's menus. It builds the context menu for what lies under the mouse
// (a control's section, or without one the General section with the Language, Preferences,
// Diagnostics and MIDI Learn submenus) and the menus the toolbar opens, shows them over the
// editor's content, and is the one dispatcher every menu result goes through: it decodes the result
// and runs the editor's action.
//
// Threads: message thread.
#pragma once

#include "framework/editor/menus/RivetEditorMenus.h"
#include "framework/editor/window/RivetEditorRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

class RivetAudioProcessorEditor;

class RivetMenuDispatcher
{
public:
    /// The menus of `editor`, which owns the dispatcher.
    explicit RivetMenuDispatcher(RivetAudioProcessorEditor& editor) : editor(editor) {}

    /// Shows a built menu at `position` (content coordinates) with the dispatcher and an empty info.
    void showPopupMenu(juce::Point<int> position, juce::PopupMenu menu);
    /// The context menu for what lies under `position` (content coordinates, from `eventComponent`,
    /// or from nowhere when it is null).
    void showContextMenu(juce::Point<int> position, juce::Component* eventComponent);
    /// What the context menu for `position` shows: its target (recorded in `info` too), the clipboard
    /// and preset facts and, without a target, the General section's submenus.
    RivetEditorMenus::ContextInputs contextMenuInputs(juce::Point<int> position, juce::Component* eventComponent,
                                                      PopupInfo& info);
    /// The menu callback: nothing for a null editor (closed while its menu was open); otherwise the
    /// measurements stop, the menu flags reset and the decoded action runs.
    static void handleMenuResult(int result, RivetAudioProcessorEditor* editor, PopupInfo info);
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
    RivetAudioProcessorEditor& editor;
};
