// RivetParameterActions: what the editor's menus and presses write to the parameters themselves:
// a control's or an element's parameters back to their factory defaults, the recorded preset's
// values again, the parameter locks (flipped, handed to the controls, cleared by "Reset All to
// Defaults"), the meters' reset, and a linked control's value copied to the other controls of its
// link group.
//
// Threads: message thread.
#pragma once

#include "framework/controls/RivetControl.h"
#include "framework/editor/window/RivetEditorRules.h"
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/processor/RivetPresetController.h"

#include <memory>
#include <vector>

class RivetParameterActions
{
public:
    using Controls = std::vector<std::shared_ptr<juce::RivetControl>>;

    /// `controls` is the editor's list, indexed by parameter (it may be empty or hold nulls);
    /// `presetController` may be null.
    RivetParameterActions(RivetAudioProcessor& processor, const Controls& controls,
                          std::shared_ptr<RivetPresetController> presetController);

    /// The parameters of the element, or the one parameter, to their factory defaults (no gesture).
    void resetToDefault(const PopupInfo& info);
    /// Flips the lock of a lockable parameter (not 0, not momentary) and applies the locks.
    void toggleParameterLock(int parameterIndex);
    /// The default preset recalled as a user's recall, then every lock cleared.
    void resetAllToDefaults();
    /// The recorded preset recalled again (its unsaved edits undone); nothing when no preset has its
    /// key (a deleted user preset) or there is no preset controller.
    void reloadCurrentPreset();
    /// Hands the locks to the controls; a control that refuses one has it written back cleared.
    void applyParameterLocks(RivetPluginState::LockStates locks);
    /// "Reset Meters" pressed and released: two host notifications, 1 then 0.
    void resetMeters();
    /// Shift or Command press on `source`: its value to every control of its link group. False, and
    /// nothing done, when `source` has no link key or is momentary.
    bool linkValues(const juce::RivetControl& source, bool shift, bool command);

private:
    RivetAudioProcessor& processor;
    const Controls& controls;
    std::shared_ptr<RivetPresetController> presetController;
};
