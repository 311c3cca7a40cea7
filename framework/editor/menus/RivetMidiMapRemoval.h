// Removing MIDI-learn mappings from the editor: the plug-in state is written at once, and the audio
// thread is handed its own copy of the new map through the processor's audio-thread ring.
//
// The callable posted to the ring swaps its copy with the processor's audio-side map, so the audio
// thread neither allocates nor frees: the old map leaves inside the callable, and the ring destroys
// that on the message thread when it reuses the slot. A full ring (99 callables waiting) would drop
// the post and leave the audio side mapping what the menu already shows removed, so the newest map
// stays pending here and `postPending` (the editor's timer) offers it again until the ring takes it;
// a later removal replaces a pending map.
//
// Threads: message thread only.
#pragma once

#include "framework/processor/RivetAudioProcessor.h"

#include <optional>
#include <utility>
#include <vector>

class RivetMidiMapRemoval
{
public:
    using Key = std::pair<RivetAudioProcessor::MidiMessageType, int>;

    /// Re-reads the map from the plug-in state (so mappings learned since the caller's copy
    /// survive), erases every listed key that is mapped, stores the result in the plug-in state
    /// (also for an empty list) and posts it to the audio side. Returns the new map, the editor's
    /// fresh copy.
    RivetMidiMap clear(RivetAudioProcessor& processor, const std::vector<Key>& keys);

    /// Offers a map the ring refused again; true when nothing is left pending.
    bool postPending(RivetAudioProcessor& processor);

    bool hasPending() const noexcept { return pending.has_value(); }

private:
    std::optional<RivetMidiMap> pending;
};
