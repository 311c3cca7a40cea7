// TNWAudioBuffer<T>: a multichannel block of samples (float or double). One aligned allocation
// holds every channel, each starting on an aligned address, so the vector kernels take their
// aligned path on every channel. A buffer can also be a view onto some channels of another buffer:
// it then owns nothing and is valid while the source's storage lives.
//
// Threads: no locking; a buffer belongs to one thread at a time. copyFrom and the accessors
// allocate nothing (audio thread safe); construction, allocate and copy assignment allocate.
#pragma once

#include "vector/TNWArray.h"

#include <algorithm>
#include <cassert>
#include <vector>

template <typename T>
class TNWAudioBuffer
{
public:
    /// No channels, no storage.
    TNWAudioBuffer() = default;
    /// `numChannels` channels of `length` zeros each. Throws as allocate does.
    TNWAudioBuffer(unsigned int numChannels, unsigned int length);
    /// A view of channels first .. last - 1 of `source` (last excluded): no storage of its own,
    /// length 0, the source's stride. Valid while the source's storage lives.
    TNWAudioBuffer(TNWAudioBuffer const& source, unsigned int first, unsigned int last);
    /// As copy assignment.
    TNWAudioBuffer(TNWAudioBuffer const& other);
    /// A view of `numChannels` channels that points nowhere yet; pointAt binds it. For an owner
    /// that processes straight into buffers it is handed block by block.
    static TNWAudioBuffer unboundView(unsigned int numChannels);
    /// Copies storage, length, stride and channel count. An owning buffer gets its channel
    /// pointers rebuilt into its own copy; a view keeps pointing where the copied view points.
    TNWAudioBuffer& operator=(TNWAudioBuffer const& other);
    /// Moving keeps every channel pointer valid: the storage block itself changes hands.
    TNWAudioBuffer(TNWAudioBuffer&& other) noexcept = default;
    TNWAudioBuffer& operator=(TNWAudioBuffer&& other) noexcept = default;
    ~TNWAudioBuffer() = default;

    /// Replaces the storage by numChannels x stride zeros, stride being `length` rounded up to a
    /// whole number of alignment units (lcm(alignment, sizeof T) / sizeof T samples), and points
    /// channel i at storage + i x stride. With channels and length 0 the storage stays empty and
    /// the check of the first channel start throws std::out_of_range
    /// "TNWArray::at() : index is out of range". A failed allocation throws std::bad_alloc.
    void allocate(unsigned int length);

    /// Copies n samples per channel from `source`: channel by channel when the counts are equal,
    /// a one-channel source into every channel, otherwise the first min(counts) channels. Both
    /// buffers must hold at least n samples per channel. Allocates nothing.
    void copyFrom(TNWAudioBuffer const& source, unsigned int n);

    /// Rebinds a view: channel i points at channel first + i of `source` (which has at least
    /// first + numChannels() channels), with the source's stride and length n. Allocates nothing.
    void pointAt(TNWAudioBuffer& source, unsigned int first, unsigned int n) noexcept;

    /// Samples per channel asked of the last allocate (0 for a view).
    unsigned int length() const noexcept { return length_; }
    /// Distance in samples between channel starts.
    unsigned int stride() const noexcept { return stride_; }
    unsigned int numChannels() const noexcept { return numChannels_; }
    /// Start of channel i (i < numChannels()).
    T* channel(unsigned int i) noexcept { return channels_[i]; }
    T const* channel(unsigned int i) const noexcept { return channels_[i]; }
    /// The channel start pointers, numChannels() of them.
    T* const* channels() noexcept { return channels_.data(); }
    T const* const* channels() const noexcept { return channels_.data(); }
    /// The owned block (empty for a view).
    TNWArray<T> const& storage() const noexcept { return storage_; }

    /// Samples per alignment unit of the active instruction-set class for T.
    static unsigned int alignmentUnit();

    /// Rebinds a view of `source`'s channel count: channel i points at sample `offset` of channel i
    /// of `source`, so a block part starting at `offset` is processed in place. The view keeps its
    /// channel count and stride. Allocates nothing.
    /// Inline: the block path rebinds its views for every block part.
    void pointIntoAt(TNWAudioBuffer& source, unsigned int offset) noexcept
    {
        const unsigned int count = std::min(numChannels_, source.numChannels_);
        for (unsigned int c = 0; c < count; ++c)
            channels_[c] = source.channels_[c] + offset;
        stride_ = source.stride_;
    }

    /// Rebinds channel i (i < numChannels()) of a view to `samples`, memory the view does not own
    /// (a host's channel). Allocates nothing.
    void pointChannelAt(unsigned int i, T* samples) noexcept
    {
        assert(storage_.empty() && i < numChannels_);
        channels_[i] = samples;
    }

private:
    void pointChannelsIntoStorage();

    unsigned int length_ = 0;
    unsigned int stride_ = 0;
    unsigned int numChannels_ = 0;
    std::vector<T*> channels_;
    TNWArray<T> storage_;
};

extern template class TNWAudioBuffer<float>;
extern template class TNWAudioBuffer<double>;
