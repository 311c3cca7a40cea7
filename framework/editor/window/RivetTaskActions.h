// RivetTaskActions: what the editor's buttons do - the toolbars' buttons (undo and redo, preset
// stepping and the browser, A/B, the Preferences, Diagnostics, Language and MIDI Learn menus, the
// manual, the settings address, zoom), their Alt and Command clicks, the task buttons' column, and
// the controls' A/B keys.
//
// Every handler here runs inside a button slot, a menu callback or a key handler: no exception may
// leave it, so a preset no longer there is found missing before it would be recalled, and the
// modal surfaces catch what a dialog that cannot be made throws.
//
// Threads: message thread.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/controls/RivetControl.h"
#include "framework/editor/core/RivetUserPrefs.h"
#include "framework/editor/ids/RvTaskButtonId.h"
#include "framework/editor/window/RivetEditorWindowActions.h"
#include "framework/editor/window/RivetLinkOpener.h"
#include "framework/editor/window/RivetMenuDispatcher.h"
#include "framework/editor/window/RivetModalSurfaces.h"
#include "framework/editor/window/RivetParameterActions.h"
#include "framework/editor/window/RivetToolbar.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/processor/RivetPresetController.h"

#include <memory>
#include <utility>

class RivetTaskActions : public RivetSignals::Trackable
{
public:
    /// What the buttons' clicks reach, all owned by the editor and outliving the actions. The main
    /// toolbar is made after the actions: they hold the editor's holder of it, filled by the time a
    /// button can be clicked.
    struct Services
    {
        RivetAudioProcessor& processor;
        /// May be null: the preset buttons then do nothing.
        std::shared_ptr<RivetPresetController> presetController;
        RivetUserPrefs& preferences;
        juce::RivetLookAndFeelWrapper& lookAndFeel;
        /// The window's size and advanced pane.
        RivetEditorWindowActions& window;
        RivetMenuDispatcher& menus;
        RivetModalSurfaces& modalSurfaces;
        RivetLinkOpener& linkOpener;
        /// The presets button's Alt click reloads the recorded preset.
        RivetParameterActions& parameterActions;
        const std::shared_ptr<juce::RivetMainToolbar>& mainToolbar;
    };

    explicit RivetTaskActions(Services services) : services(std::move(services)) {}

    /// A plain click on a toolbar button; `state` is the button's state after the click.
    void handleTaskButton(RvTaskButtonId id, int state);
    void handleTaskButtonAltClick(RvTaskButtonId id);
    void handleTaskButtonCommandClick(RvTaskButtonId id);
    /// A click on a button of the task-button column; `flag` is its state after the click.
    void handleTaskButtons(RvTaskButtonId id, int flag);
    void handleABAction(juce::RivetControl::ABAction action);

    // Slots of the buttons' signals.
    void toolbarButtonClicked(unsigned int state, unsigned int id);
    void toolbarButtonAltClicked(unsigned int id);
    void toolbarButtonCommandClicked(unsigned int id);
    void taskButtonClicked(unsigned int state, unsigned int id);

private:
    /// Previous (-1) or next (1) preset, wrapping; nothing without a current preset.
    void stepPreset(int direction);
    /// The window-size step after (larger) or before the nearest one.
    void zoomStep(bool larger);
    /// applyScale at `scale`; UIScale and the look and feel's percentage follow only on success.
    void applyZoom(float scale, int percent);

    Services services;
};
