// A lock-free triple buffer: the message thread publishes whole copies, the render thread takes the
// newest one. Writer and reader each own one buffer; the third (spare) changes hands by an atomic
// exchange of its index, so neither side ever waits and the reader never sees a half-written copy.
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
        write = spare.exchange(write, std::memory_order_acq_rel);
        taken.store(false, std::memory_order_release);
        changed.store(true, std::memory_order_release);
    }

    /// Reader: the newest published copy (null before the first publish).
    const T* take()
    {
        if (!taken.exchange(true, std::memory_order_acq_rel))
        {
            read = spare.exchange(read, std::memory_order_acq_rel);
            hasRead = true;
        }
        return hasRead ? &buffers[read] : nullptr;
    }

    /// Reader: whether something was published since the last call.
    bool consumeChanged() { return changed.exchange(false, std::memory_order_acq_rel); }

private:
    T buffers[3];
    int write = 0;
    std::atomic<int> spare{1};
    int read = 2;
    bool hasRead = false;
    std::atomic<bool> taken{true};
    std::atomic<bool> changed{false};
};

} // namespace juce
