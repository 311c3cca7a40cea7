// The editor's menus, built from plain inputs so that their texts, ids, ticks and enablement can be
// checked without a window: the context menu (the parameter under the mouse, plug-in settings,
// presets and, without a parameter, the general section), the Language menu and the MIDI Learn
// menu. The editor gathers the inputs from its controls, preferences and processor and shows the
// result; every item's id is decoded by the editor's one dispatcher (RivetMenuIds.h).
//
// Threads: message thread only.
#pragma once

#include "framework/editor/core/RivetUserPrefs.h"
#include "framework/editor/menus/RivetMenuIds.h"
#include "framework/processor/RivetMidiMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace RivetEditorMenus
{
/// Ids of the context menu's own items.
enum ContextItem : int
{
    copyAsUrl = RivetMenuIds::itemId(RivetMenuIds::copyAsUrl, 0),                   // 1
    pasteFromClipboard = RivetMenuIds::itemId(RivetMenuIds::pasteFromClipboard, 0), // 3
    resetAllToDefaults = RivetMenuIds::itemId(RivetMenuIds::resetAllToDefaults, 0), // 6
    resetMeters = RivetMenuIds::itemId(RivetMenuIds::resetMeters, 0),               // 10
    resetToPreset = RivetMenuIds::itemId(RivetMenuIds::resetToPreset, 0),           // 15
    createNewPreset = RivetMenuIds::itemId(RivetMenuIds::createNewPreset, 0),       // 21
    updatePreset = RivetMenuIds::itemId(RivetMenuIds::updatePreset, 0),             // 28
    resetToDefault = RivetMenuIds::itemId(RivetMenuIds::resetToDefault, 0),         // 36
    showInManual = RivetMenuIds::itemId(RivetMenuIds::showInManual, 0),             // 45
    lockWhenSwitching = RivetMenuIds::itemId(RivetMenuIds::lockWhenSwitching, 0),   // 300
    readManual = RivetMenuIds::itemId(RivetMenuIds::readManual, 0),                 // 378
    midiLearnToggle = RivetMenuIds::itemId(RivetMenuIds::midiLearnToggle, 0),       // 435
};

/// The path word a settings URL carries; the clipboard must contain it for "Paste From Clipboard".
inline constexpr const char* urlPathWord = "halden-comp";

/// The parameter the menu was opened for.
struct ContextTarget
{
    int parameterIndex = -1;
    juce::String displayName;      ///< UTF-8, as the product tables hold it
    std::optional<int> elementId;  ///< a sketch element's id, when the target is one
    int elementParameterCount = 0; ///< the element's parameter list length ("Values" when above 1)
    bool controlEnabled = true;    ///< the control and all its parents are enabled
    bool lockable = false;         ///< index not 0 and not a momentary parameter
    bool locked = false;           ///< the stored lock of the lock parameter
};

/// Everything the context menu shows besides the target.
struct ContextInputs
{
    std::optional<ContextTarget> target;
    juce::String clipboardText;     ///< untrusted: only searched for the path word
    juce::String currentPresetName; ///< empty without a current preset
    bool presetModified = false;
    bool currentIsFactoryPreset = false;
    /// False when no preset could be read at all (the factory file missing, no user presets): the
    /// two items of the current preset give way to a disabled "No Presets Found".
    bool presetsFound = true;
    juce::String productName{"Halden Compressor"};
    /// The General section's submenus, built by the editor (only used without a target).
    std::optional<juce::PopupMenu> languageMenu; ///< absent when fewer than two languages are offered
    juce::String languageMenuName{"Language"};
    juce::PopupMenu preferencesMenu, diagnosticsMenu, midiLearnMenu;
};

juce::PopupMenu buildContextMenu(const ContextInputs& inputs);

/// The native name of a language number ("" for a number the builder does not know).
juce::String languageName(int language);

/// One item per offered language, in `languages`' order, ticked on `languageInEffect`, id (23, n).
juce::PopupMenu buildLanguageMenu(const std::vector<int>& languages, int languageInEffect);

/// Whether the system can report a system-wide dark appearance (Windows, macOS 10.14 and later,
/// Linux through the desktop's XSettings theme).
bool systemReportsDarkAppearance();

/// The Preferences menu from the preferences' current values: submenus and items as the
/// preferences name them, the GPU entry that differs from `gpuAtOpening` marked " (Reopen to
/// Update)", a custom window size as a disabled ticked item, the top level sorted naturally.
juce::PopupMenu buildPreferencesMenu(const RivetUserPrefs& prefs, int gpuAtOpening,
                                     bool darkAppearanceReported = systemReportsDarkAppearance());

using MidiKey = std::pair<MidiMessageType, int>;

/// "Pitch Bend", "CC #7" or "Note C4" + ": " + `parameterName`.
juce::String midiMapEntryText(const MidiKey& key, const juce::String& parameterName);

/// The MIDI Learn menu: "Mapped (N) " with one ticked item per entry in key order (entries naming
/// a parameter without a name, such as an index beyond the product's or an unknown message type
/// from a restored state, are skipped, though they stay in the state), "Clear All" when the map is
/// not empty, a separator and "MIDI Learn…" (435), ticked while learning. The mapping items call
/// `clearKeys` themselves; "Clear All" passes every key of the map.
juce::PopupMenu buildMidiLearnMenu(const RivetMidiMap& map, bool learning,
                                   const std::function<juce::String(int parameterIndex)>& parameterName,
                                   const std::function<void(std::vector<MidiKey>)>& clearKeys);
} // namespace RivetEditorMenus
