/*
 * Delays audio blocks in place through one delay line; the stored delay takes effect at the next
 * process call and survives reset.
 */
#include "dsp/TNWLatencySanitizer.h"

#include <algorithm>
#include <cassert>

template <typename T>
TNWLatencySanitizer<T>::TNWLatencySanitizer(TNWAudioConfig const& config, unsigned factor)
    : TNWAudioBaseM(config),
      oversamplingFactor(factor)
{
    // The test keeps a factor of 0 from wrapping to a huge unsigned length.
    delay.prepare(numChannels, blockSize, factor > 0 ? factor - 1 : 0);
}

template <typename T>
TNWLatencySanitizer<T>::~TNWLatencySanitizer() = default;

template <typename T>
void TNWLatencySanitizer<T>::setExtraDelay(unsigned samples)
{
    assert(samples + 1 <= std::max(oversamplingFactor, 1u));
    extraDelay = samples;
}

template <typename T>
void TNWLatencySanitizer<T>::process(TNWAudioBuffer<T>& io, unsigned n)
{
    // The input is stored first because the read overwrites io.
    delay.write(io, n);
    delay.read(extraDelay, io, n);
}

template <typename T>
void TNWLatencySanitizer<T>::reset()
{
    delay.clear();
    TNWAudioBaseM::reset();
}

template class TNWLatencySanitizer<float>;
