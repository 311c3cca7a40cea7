// RvSketchAudioParams: the audio configuration the sketch view is built for. The editor fills it
// from the processor's published configuration; the sketch component rebuilds the product view
// whenever a different valid record arrives, and the meters size their records by it.
//
// Threads: a plain value, copied between threads by its owners.
#pragma once

#include <cstdint>

namespace juce
{

struct RvSketchAudioParams
{
    int32_t blockSize = 0;
    int32_t secondBlockSize = 0;
    double sampleRate = 0.0;
    double secondSampleRate = 0.0;
    int32_t mainInputChannels = 0;
    int32_t mainOutputChannels = 0;
    int32_t sidechainChannels = 0;
    int32_t inputLayout = 0;
    int32_t outputLayout = 0;

    /// A positive block size, sample rate and main channel counts: the meters size their records by them,
    /// so a negative one must not pass.
    bool isValid() const noexcept
    {
        return blockSize > 0 && sampleRate > 0.0 && mainInputChannels > 0 && mainOutputChannels > 0;
    }

    bool operator==(const RvSketchAudioParams&) const = default;
};

} // namespace juce
