// Channel-layout indices of the processor's buses. The framework names a bus layout by a small
// integer rather than by JUCE's channel-set object: -1 for no layout or one outside the table,
// 0 mono, 1 stereo, 2 LCR, 3 LCRS, 4 quadraphonic, 5 5.0, 6 5.1, 7 5.1.2, 8 5.1.4, 9 6.0, 10 6.1,
// 11 7.0, 12 7.0 SDDS, 13 7.0.2, 14 7.0.4, 15 7.0.6, 16 7.1, 17 7.1 SDDS, 18 7.1.2, 19 7.1.4,
// 20 7.1.6, 21 9.0.4, 22 9.0.6, 23 9.1.4, 24 9.1.6. The channel counts are layoutChannelCounts.
//
// Threads: pure functions over constant data; any thread. They allocate (JUCE's channel sets
// hold a BigInteger), so keep them off the audio thread.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace RivetChannelLayout
{
/// Highest layout index of the table.
inline constexpr int maxLayoutIndex = 24;

/// The layout index of `set`: 0 to 24 for the sets of the table, compared as sets of channel
/// types whatever their order; -1 for any other set, the empty (disabled) set included.
int channelSetToLayoutIndex(const juce::AudioChannelSet& set);

/// The channel set of layout index `index`; the empty set for an index outside 0 to 24.
juce::AudioChannelSet layoutIndexToChannelSet(int index);
} // namespace RivetChannelLayout
