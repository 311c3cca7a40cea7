/*
 * Keeps the latest samples of each channel in an always-full ring and copies out past stretches of
 * it. A write moves the ring's indices, and the reads derive their start from them: the oldest
 * sample, plus the distance to the newest block, minus the delays. The ring exists only after
 * prepare, which therefore comes before the first write or read.
 */
#include "dsp/TNWDelay.h"

#include "vector/vTNW.h"

#include <algorithm>
#include <cassert>
#include <cstring>

template <typename T>
TNWDelay<T>::~TNWDelay() = default;

template <typename T>
void TNWDelay<T>::prepare(unsigned numChannels, unsigned blockSize, unsigned maxDelay)
{
    // Everything is made before anything is replaced, so a failed allocation leaves the line as it
    // was.
    TNWArray<T> newScratch(blockSize, true);
    // The extra blockSize keeps a whole block readable at the longest delay: maxDelay 48 and
    // blockSize 16 hold 64 samples.
    auto newCircular = std::make_unique<TNWCircularBuffer<T>>(numChannels, maxDelay + blockSize, true);
    std::vector<T const*> newSources(numChannels, nullptr);
    scratch = std::move(newScratch);
    circular = std::move(newCircular);
    arraySources = std::move(newSources);
    prepared = true;
}

template <typename T>
void TNWDelay<T>::clear()
{
    if (circular)
        circular->clear();
}

template <typename T>
void TNWDelay<T>::fillWith(T v)
{
    // A write of the full size replaces every sample and brings the write index round to where it
    // was.
    if (circular)
        circular->writeValue(circular->size(), v);
}

template <typename T>
void TNWDelay<T>::write(TNWAudioBuffer<T> const& in, unsigned n)
{
    assert(circular && in.numChannels() >= circular->numChannels());
    circular->write(in.channels(), 0, n);
}

template <typename T>
void TNWDelay<T>::write(TNWArray<T> const& in, unsigned n)
{
    assert(circular);
    std::fill(arraySources.begin(), arraySources.end(), in.data());
    circular->write(arraySources.data(), 0, n);
}

template <typename T>
T const* TNWDelay<T>::readStart(unsigned c) const
{
    return circular->channel(c) + circular->readIndex();
}

template <typename T>
unsigned TNWDelay<T>::readDistance() const
{
    unsigned const start = circular->lastWriteStart();
    unsigned const read = circular->readIndex();
    // For blocks shorter than the ring both branches come to size minus the last block's length.
    // With size 64 and blocks of 16, start 48 and read 0 give 48; the next block, start 0 and read
    // 16, gives 0 + 64 - 16 = 48.
    return start > read ? start - read : start + circular->size() - read;
}

template <typename T>
void TNWDelay<T>::checkReach(unsigned delay, unsigned n) const
{
    assert(circular && static_cast<unsigned long>(delay) + fixedDelay + n <= circular->size());
    (void)delay;
    (void)n;
}

template <typename T>
void TNWDelay<T>::read(unsigned delay, TNWAudioBuffer<T>& out, unsigned n)
{
    checkReach(delay, n);
    assert(out.numChannels() <= circular->numChannels());
    unsigned const distance = readDistance();
    for (unsigned c = 0; c < out.numChannels(); ++c)
        readFrom(readStart(c), distance, delay, out.channel(c), n);
}

template <typename T>
void TNWDelay<T>::readPerChannel(unsigned const* delays, TNWAudioBuffer<T>& out, unsigned n)
{
    assert(out.numChannels() <= circular->numChannels());
    unsigned const distance = readDistance();
    for (unsigned c = 0; c < out.numChannels(); ++c)
    {
        checkReach(delays[c], n);
        readFrom(readStart(c), distance, delays[c], out.channel(c), n);
    }
}

template <typename T>
void TNWDelay<T>::read(unsigned delay, TNWArray<T>& out, unsigned n)
{
    read(delay, out.data(), n);
}

template <typename T>
void TNWDelay<T>::read(unsigned delay, T* out, unsigned n)
{
    checkReach(delay, n);
    readFrom(readStart(0), readDistance(), delay, out, n);
}

// Distance 48 and delay 10 with a fixedDelay of 0 start the copy at source + 38.
template <typename T>
void TNWDelay<T>::readFrom(T const* source, unsigned distance, unsigned delay, T* out, unsigned n)
{
    // The doubled storage makes every window contiguous: a plain copy, no wrap.
    std::memcpy(out, source + (static_cast<long>(distance) - delay - fixedDelay), sizeof(T) * n);
}

// With base 48 and a fixedDelay of 0, sample 2 delayed by 10.5 gets index 39.5 and so takes
// source[39]. The indices are built in scratch, which prepare sizes, so n may not exceed
// blockSize.
template <typename T>
void TNWDelay<T>::readModulated(T const* source, T const* delays, T* out, unsigned n, T base)
{
    assert(n <= scratch.size());
    T* index = scratch.data();
    vTNW_vRamp(base - static_cast<T>(fixedDelay), T(1), index, n);
    vTNW_vSub(index, delays, index, n);
    vTNW_vIndex(source, index, out, n);
}

template class TNWDelay<float>;
template class TNWDelay<double>;
