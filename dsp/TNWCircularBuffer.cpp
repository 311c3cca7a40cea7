#include "dsp/TNWCircularBuffer.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

template <typename T>
TNWCircularBuffer<T>::TNWCircularBuffer(unsigned int numChannels, unsigned int size, bool overwrite)
    : numChannels_(numChannels),
      size_(size),
      overwrite_(overwrite),
      fillCount_(overwrite ? size : 0)
{
    if (std::size_t(size) * 2 > UINT_MAX)
        throw std::bad_alloc();
    channelData_.reserve(numChannels);
    for (unsigned int c = 0; c < numChannels; ++c)
        channelData_.emplace_back(2 * size, true);
}

template <typename T>
void TNWCircularBuffer<T>::clear()
{
    readIndex_ = 0;
    lastWriteStart_ = 0;
    writeIndex_ = 0;
    fillCount_ = 0;
    if (overwrite_)
    {
        for (TNWArray<T>& data : channelData_)
            data.clear();
        fillCount_ = size_;
    }
}

template <typename T>
void TNWCircularBuffer<T>::drop(unsigned int n) noexcept
{
    const unsigned int m = std::min(fillCount_, n);
    // readIndex_ < size_ and m <= size_: one subtraction wraps it (no division on every write).
    const std::size_t r = std::size_t(readIndex_) + m;
    readIndex_ = static_cast<unsigned int>(r >= size_ ? r - size_ : r);
    fillCount_ -= m;
}

template <typename T>
bool TNWCircularBuffer<T>::makeRoom(unsigned int n) noexcept
{
    // More than the whole ring never fits. Refusing before the overwrite drop keeps a refused
    // write from emptying a ring that must stay full.
    if (n > size_)
        return false;
    if (overwrite_)
        drop(n);
    return size_ - fillCount_ >= n;
}

template <typename T>
void TNWCircularBuffer<T>::commit(unsigned int n) noexcept
{
    const unsigned int e = writeIndex_ + n;
    lastWriteStart_ = writeIndex_;
    writeIndex_ = e < size_ ? e : e - size_;
    fillCount_ += n;
}

template <typename T>
template <typename Copy>
bool TNWCircularBuffer<T>::store(unsigned int n, Copy copy)
{
    if (!makeRoom(n))
        return false;
    const unsigned int s = writeIndex_;
    const unsigned int e = s + n;
    const unsigned int N = size_;
    for (unsigned int c = 0; c < numChannels_ && n != 0; ++c)
    {
        T* data = channelData_[c].data();
        copy(c, 0, n, data + s);
        if (e < N)
        {
            copy(c, 0, n, data + N + s);
        }
        else
        {
            // Those written at and beyond N were the second copies of 0 .. e - N - 1; the first
            // copies of the head go to N + s .. 2N - 1 and of the tail to 0 .. e - N - 1.
            copy(c, 0, N - s, data + N + s);
            copy(c, N - s, e - N, data);
        }
    }
    commit(n);
    return true;
}

template <typename T>
bool TNWCircularBuffer<T>::write(T const* const* sources, unsigned int offset, unsigned int n)
{
    return store(n, [sources, offset](unsigned int c, unsigned int from, unsigned int count, T* dst) {
        std::memcpy(dst, sources[c] + offset + from, std::size_t(count) * sizeof(T));
    });
}

template <typename T>
bool TNWCircularBuffer<T>::writeValue(unsigned int n, T value)
{
    return store(
        n, [value](unsigned int, unsigned int, unsigned int count, T* dst) { std::fill(dst, dst + count, value); });
}

template class TNWCircularBuffer<float>;
template class TNWCircularBuffer<double>;
