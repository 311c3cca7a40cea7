// TNWDataMover<T>: a lock-free triple buffer that hands plain values from one writer thread (the
// message thread) to one reader thread (the render thread). The three slots are held one each by
// the writer, the reader and the shared position, so the reader never waits and never sees a value
// being written; values published between two reads are overwritten, only the newest is seen.
//
// The shared position and the "not yet consumed" mark travel together in one atomic word: a publish
// swaps its slot in with the mark set, a read swaps its own slot in with the mark clear. Kept apart
// (a slot exchange and a separate flag), a read that takes the newest slot between a publish's
// exchange and its flag store would be followed by a read that swaps the reader's older slot back,
// and the reader would go back in time.
//
// Threads: one writer thread (write, publish) and one reader thread (read); publish and read
// allocate nothing (publish copies into a preallocated slot, read swaps indices).
#pragma once

#include <atomic>
#include <utility>

namespace juce
{

template <typename T>
class TNWDataMover
{
public:
    /// Read status: nothing published yet.
    static constexpr int kNothing = 0;
    /// Read status: a value published since the previous read.
    static constexpr int kFresh = 1;
    /// Read status: the same value as the previous read.
    static constexpr int kUnchanged = 2;

    /// Publishes `initial`, so that the first read reports it as fresh. `staging` starts as a copy too,
    /// so a writer that changes one field keeps the others.
    explicit TNWDataMover(const T& initial = T())
    {
        staging = initial;
        publish();
    }

    TNWDataMover(const TNWDataMover&) = delete;
    TNWDataMover& operator=(const TNWDataMover&) = delete;

    /// The writer's working value; committed by publish() (once) when the handle goes away.
    class WriteHandle
    {
    public:
        explicit WriteHandle(TNWDataMover& m) : mover(&m) {}
        WriteHandle(WriteHandle&& other) noexcept : mover(std::exchange(other.mover, nullptr)) {}
        WriteHandle(const WriteHandle&) = delete;
        WriteHandle& operator=(const WriteHandle&) = delete;
        WriteHandle& operator=(WriteHandle&&) = delete;
        ~WriteHandle()
        {
            if (mover != nullptr)
                mover->publish();
        }
        T& value() const { return mover->staging; }
        T* operator->() const { return &mover->staging; }
        T& operator*() const { return mover->staging; }

    private:
        TNWDataMover* mover;
    };

    /// Writer thread: a handle to `staging` that publishes exactly once when released.
    [[nodiscard]] WriteHandle write() { return WriteHandle(*this); }

    /// Writer thread: assigns a whole value (no copy when it is `staging` itself) and publishes.
    void write(const T& value)
    {
        if (&value != &staging)
            staging = value;
        publish();
    }

    /// Writer thread: copies `staging` into the writer's slot and swaps it into the shared position,
    /// marked as not yet consumed; the writer keeps the slot it gets back.
    void publish()
    {
        slots[writeIndex] = staging;
        writeIndex = shared.exchange(writeIndex | kUnconsumed) & kIndexMask;
    }

    /// Reader thread: (newest value, kFresh) when something was published since the last read;
    /// (the previous value, kUnchanged) when not; (null, kNothing) before the first publication was read.
    /// The pointer stays valid until the next read on this thread.
    std::pair<T*, int> read()
    {
        if ((shared.load() & kUnconsumed) == 0)
        {
            T* current = currentSlot.load();
            return current != nullptr ? std::pair<T*, int>(current, kUnchanged) : std::pair<T*, int>(nullptr, kNothing);
        }
        // Only the writer sets the mark, so it is still set here; a publish in between only makes the
        // slot received newer.
        readIndex = shared.exchange(readIndex) & kIndexMask;
        currentSlot.store(&slots[readIndex]);
        return {&slots[readIndex], kFresh};
    }

private:
    static constexpr unsigned kIndexMask = 3u;
    static constexpr unsigned kUnconsumed = 4u;

    T slots[3]{};
    /// The reader's slot (initially the third); touched only by the reader.
    unsigned readIndex = 2;
    /// The writer's slot (initially the first); touched only by the writer.
    unsigned writeIndex = 0;
    /// The slot neither side holds (initially the second), with the not-yet-consumed mark.
    std::atomic<unsigned> shared{1};
    /// The slot the reader last took; null until the first read.
    std::atomic<T*> currentSlot{nullptr};

public:
    /// The writer's working value.
    T staging{};
};

} // namespace juce
