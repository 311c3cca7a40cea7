/*
 * Gives a multichannel sample buffer its memory and its channel pointers. All access goes through
 * a list of per-channel pointers, so owners and views are used alike; an empty storage is what
 * marks a view. Owners get their pointers from allocate, which sizes one block and then spreads
 * the channels over it, while views borrow pointers from another buffer. Copying has to tell the
 * two apart, since an owner's pointers must follow its own block.
 */
#include "dsp/TNWAudioBuffer.h"

#include "vector/TNWDispatch.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <numeric>

template <typename T>
unsigned int TNWAudioBuffer<T>::alignmentUnit()
{
    // With a 32-byte alignment and 4-byte floats, the lcm is 32 bytes, so the unit is 8 samples.
    const std::size_t bytes = std::lcm(std::size_t(vTNW_alignment()), sizeof(T));
    return static_cast<unsigned int>(bytes / sizeof(T));
}

template <typename T>
TNWAudioBuffer<T>::TNWAudioBuffer(unsigned int numChannels, unsigned int length)
    : numChannels_(numChannels),
      channels_(numChannels, nullptr)
{
    allocate(length);
}

// Only pointers are copied, so writes through the view reach the source even though it is passed
// as const. Needs first <= last <= the source's channel count.
template <typename T>
TNWAudioBuffer<T>::TNWAudioBuffer(TNWAudioBuffer const& source, unsigned int first, unsigned int last)
    : stride_(source.stride_),
      numChannels_(last - first),
      channels_(source.channels_.begin() + first, source.channels_.begin() + last)
{
}

template <typename T>
TNWAudioBuffer<T> TNWAudioBuffer<T>::unboundView(unsigned int numChannels)
{
    TNWAudioBuffer view;
    view.numChannels_ = numChannels;
    view.channels_.assign(numChannels, nullptr);
    return view;
}

template <typename T>
void TNWAudioBuffer<T>::pointAt(TNWAudioBuffer& source, unsigned int first, unsigned int n) noexcept
{
    assert(storage_.empty() && first + numChannels_ <= source.numChannels_);
    for (unsigned int i = 0; i < numChannels_; ++i)
        channels_[i] = source.channels_[first + i];
    stride_ = source.stride_;
    length_ = n;
}

template <typename T>
TNWAudioBuffer<T>::TNWAudioBuffer(TNWAudioBuffer const& other)
{
    *this = other;
}

template <typename T>
TNWAudioBuffer<T>& TNWAudioBuffer<T>::operator=(TNWAudioBuffer const& other)
{
    if (this == &other)
        return *this;
    storage_ = other.storage_;
    length_ = other.length_;
    stride_ = other.stride_;
    numChannels_ = other.numChannels_;
    if (!storage_.empty())
    {
        // The copied block lies at a new address, so the pointers are rebuilt from it with the
        // stride taken over above.
        channels_.assign(numChannels_, nullptr);
        pointChannelsIntoStorage();
    }
    else
    {
        channels_ = other.channels_;
    }
    return *this;
}

template <typename T>
void TNWAudioBuffer<T>::allocate(unsigned int length)
{
    const unsigned int unit = alignmentUnit();
    // Rounds up to whole units: length 100 with unit 8 gives 107 / 8 * 8 = 104.
    const std::size_t stride = (std::size_t(length) + unit - 1) / unit * unit;
    const std::size_t total = stride * numChannels_;
    // TNWArray counts in unsigned int: a larger block cannot be represented, so it cannot be had.
    if (stride > UINT_MAX || total > UINT_MAX)
        throw std::bad_alloc();

    storage_ = TNWArray<T>(static_cast<unsigned int>(total), true);
    stride_ = static_cast<unsigned int>(stride);
    length_ = length;
    channels_.resize(numChannels_);
    pointChannelsIntoStorage();
}

template <typename T>
void TNWAudioBuffer<T>::pointChannelsIntoStorage()
{
    // at() checks each start against the storage: an empty storage (length 0) refuses the first.
    for (unsigned int i = 0; i < numChannels_; ++i)
        channels_[i] = &storage_.at(static_cast<unsigned long>(i) * stride_);
}

template <typename T>
void TNWAudioBuffer<T>::copyFrom(TNWAudioBuffer const& source, unsigned int n)
{
    const std::size_t bytes = std::size_t(n) * sizeof(T);
    auto copyChannel = [bytes](T* dst, T const* src) {
        // memcpy must not be given overlapping ranges, so a channel that already shares the
        // source's memory is skipped.
        if (dst != src && bytes != 0)
            std::memcpy(dst, src, bytes);
    };

    if (source.numChannels_ == 1)
    {
        for (unsigned int c = 0; c < numChannels_; ++c)
            copyChannel(channels_[c], source.channels_[0]);
        return;
    }
    const unsigned int count = std::min(numChannels_, source.numChannels_);
    for (unsigned int c = 0; c < count; ++c)
        copyChannel(channels_[c], source.channels_[c]);
}

// The member definitions are visible only here, so another sample type needs its own instantiation
// line to link.
template class TNWAudioBuffer<float>;
template class TNWAudioBuffer<double>;
