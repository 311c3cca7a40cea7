// The MIDI-learn map: (message type, number) to parameter index. The processor names the type
// RivetAudioProcessor::MidiMessageType.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

/// Kinds of learnable MIDI message. Note-on, note-off and polyphonic pressure share `note`.
enum class MidiMessageType : std::int32_t
{
    pitchBend = 0,     ///< number -1
    controlChange = 1, ///< number = controller number
    note = 2           ///< number = note number
};

/// Ordered by message type, then number. Entries are kept as read from a state: neither the type
/// nor the number nor the parameter index is checked here.
using RivetMidiMap = std::map<std::pair<MidiMessageType, int>, int>;
