// TNWCircularBuffer<T>: a multichannel ring (float or double) that keeps every sample twice, at
// index k and k + size, so that any window of up to `size` samples starting below `size` is
// contiguous: delay lines and converters read straight out of channel(c) with no wrap handling.
//
// Readers use channel(c) at readIndex() (oldest first) or relative to lastWriteStart() (newest
// block first written), with fillCount() telling how much is held. With `overwrite` the ring is
// always full: every write replaces the oldest samples, readIndex() equals writeIndex() after each
// write, and the k samples from lastWriteStart() + size() - d are the newest block delayed by d
// samples (d <= size() - k).
//
// Threads: no locking; one thread at a time. write, writeValue, drop and clear allocate nothing
// (audio thread safe); construction allocates.
#pragma once

#include "vector/TNWArray.h"

#include <vector>

template <typename T>
class TNWCircularBuffer
{
public:
    /// numChannels rings of `size` samples each, zero-filled. With `overwrite` the ring starts
    /// full (of zeros), else empty. Throws std::bad_alloc when the storage cannot be had.
    TNWCircularBuffer(unsigned int numChannels, unsigned int size, bool overwrite);

    /// Indices and fill back to 0; with `overwrite` every channel is zeroed and the ring is full.
    void clear();

    /// Stores samples offset .. offset + n - 1 of each source channel (numChannels() pointers).
    /// With `overwrite` the n oldest samples are dropped first. Returns false and changes nothing
    /// when the samples do not fit (more than size(), or, without overwrite, more than the free
    /// room).
    bool write(T const* const* sources, unsigned int offset, unsigned int n);
    /// The same with n copies of `value` in every channel.
    bool writeValue(unsigned int n, T value);
    /// Forgets the min(fillCount(), n) oldest samples.
    void drop(unsigned int n) noexcept;

    unsigned int numChannels() const noexcept { return numChannels_; }
    /// Capacity N per channel.
    unsigned int size() const noexcept { return size_; }
    bool overwrite() const noexcept { return overwrite_; }
    /// Index of the oldest stored sample, below size().
    unsigned int readIndex() const noexcept { return readIndex_; }
    /// Index at which the most recent write began.
    unsigned int lastWriteStart() const noexcept { return lastWriteStart_; }
    /// Index where the next write begins, below size().
    unsigned int writeIndex() const noexcept { return writeIndex_; }
    /// Samples held, at most size().
    unsigned int fillCount() const noexcept { return fillCount_; }
    /// Channel c's 2 x size() values: the sample at index k sits at k and at k + size().
    T const* channel(unsigned int c) const noexcept { return channelData_[c].data(); }

private:
    /// Checks room (dropping first with overwrite); false when n samples cannot be stored.
    bool makeRoom(unsigned int n) noexcept;
    /// Advances the indices past a write of n samples that began at writeIndex_.
    void commit(unsigned int n) noexcept;
    /// A write of n samples per channel: copy(channel, first sample, count, destination) stores
    /// samples first .. first + count - 1 of the block at the destination, once per copy kept.
    template <typename Copy>
    bool store(unsigned int n, Copy copy);

    unsigned int numChannels_;
    unsigned int size_;
    bool overwrite_;
    unsigned int readIndex_ = 0;
    unsigned int lastWriteStart_ = 0;
    unsigned int writeIndex_ = 0;
    unsigned int fillCount_ = 0;
    std::vector<TNWArray<T>> channelData_;
};

extern template class TNWCircularBuffer<float>;
extern template class TNWCircularBuffer<double>;
