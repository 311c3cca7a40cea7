// A lock-free triple buffer: the message thread publishes whole copies, the render thread takes the
// newest one. Writer and reader each own one buffer; the third (spare) changes hands by an atomic
// exchange of its index, so neither side ever waits and the reader never sees a half-written copy.
// Whether the spare holds a copy the reader has not taken yet travels in the same atomic word as its
// index: kept apart, a flag cleared after the reader had already taken the newest copy would make it
// take the older buffer it had just handed back.
//
// Threads: one writer (publish) and one reader (take, consumeChanged); no JUCE.
#pragma once

#include <atomic>

namespace juce
{

template <typename T>
class SketchTripleBuffer
{
public:
    /// Writer: copies `value` into the write buffer and hands it over as the spare one.
    void publish(const T& value)
    {
        buffers[write] = value;
        write = spare.exchange(write | fresh, std::memory_order_acq_rel) & indexMask;
        changed.store(true, std::memory_order_release);
    }

    /// Reader: the newest published copy (null before the first publish).
    const T* take()
    {
        if ((spare.load(std::memory_order_acquire) & fresh) != 0)
        {
            read = spare.exchange(read, std::memory_order_acq_rel) & indexMask;
            hasRead = true;
        }
        return hasRead ? &buffers[read] : nullptr;
    }

    /// Reader: whether something was published since the last call.
    bool consumeChanged() { return changed.exchange(false, std::memory_order_acq_rel); }

private:
    static constexpr int fresh = 4;     ///< the spare holds a copy not taken yet
    static constexpr int indexMask = 3;

    T buffers[3];
    int write = 0;
    std::atomic<int> spare{1};
    int read = 2;
    bool hasRead = false;
    std::atomic<bool> changed{false};
};

} // namespace juce
