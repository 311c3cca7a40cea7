// RivetPluginState: an instance's state beside its parameter values, kept as the attributes of
// one XML element "PluginState" that the host state saves and restores whole. The processor keeps
// one as RivetAudioProcessor::RivetPluginState.
//
// Attributes (all text): "LastPresetRecorded" (identifier of the preset reported as current),
// "InstantiationVersion" (the version that created the instance), "ParameterLockStates" (compact
// JSON object "0" to "23" -> bool, in the key order of the JSON library's objects), "MidiMap"
// (compact JSON array of [[type, number], parameter index], ascending), and the editor's
// "AdvancedPaneOpen" and "AdvancedPaneIsOpen".
//
// Threads: message thread only; no lock.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "dsp/checked/TNWChecked.h"

#include "product/defs/TNWParameterTable.h"

#include "framework/processor/RivetMidiMap.h"

#include <juce_core/juce_core.h>

#include <array>

class RivetPluginState : public RivetSignals::Trackable
{
public:
    using MidiMap = RivetMidiMap;
    using LockStates = std::array<bool, parameterCount>;

    /// "LastPresetRecorded" empty, "InstantiationVersion" this build's version, all locks false;
    /// no "MidiMap" attribute and an invalid map cache.
    RivetPluginState();
    ~RivetPluginState() override = default;

    /// Slot of the preset controller's current-preset signal.
    void setLastPresetRecorded(const juce::String& identifier);

    /// Writes "ParameterLockStates" from the 24 locks in index order.
    void setParameterLockStates(const LockStates& locks);
    /// Reads "ParameterLockStates": all false when missing, empty or not JSON; otherwise the locks
    /// up to the first member that is missing or not a boolean, the rest false.
    LockStates getParameterLockStates() const;

    /// Writes "MidiMap" from `map` and makes the cache equal to it.
    void setMidiMap(const MidiMap& map);
    /// A copy of the cached map, parsing "MidiMap" first when the cache is invalid: a missing,
    /// empty or unparsable attribute gives the empty map, which stays cached until the next
    /// restore or setMidiMap; an element of the wrong shape ends the reading with the entries
    /// before it; a later entry for the same (type, number) wins.
    MidiMap getMidiMap();

    /// The editor's advanced pane: writes "AdvancedPaneOpen" and then the older
    /// "AdvancedPaneIsOpen", both "1" or "0", so a state read by an older build opens the same way.
    void setAdvancedPaneOpen(bool open);

    /// Emitted after a restored element has replaced `element`.
    RivetSignals::Signal<void()> stateRestored;
    juce::XmlElement element{"PluginState"};
    /// The parsed "MidiMap"; invalid at construction and after every restore.
    TNWChecked<MidiMap> midiMapCache;
};

/// The "ParameterLockStates" text of `locks`, and the locks of such a text (the reading rules of
/// getParameterLockStates).
std::string lockStatesToJson(const RivetPluginState::LockStates& locks);
RivetPluginState::LockStates lockStatesFromJson(const std::string& text);

/// The "MidiMap" text of `map`, and the map of such a text (the reading rules of getMidiMap).
std::string midiMapToJson(const RivetMidiMap& map);
RivetMidiMap midiMapFromJson(const std::string& text);
