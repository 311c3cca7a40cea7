// TNWDataMover<T>: a lock-free triple buffer that hands plain values from one writer thread (the
// message thread) to one reader thread (the render thread). The three slots are held one each by
// the writer, the reader and the shared position, so the reader never waits and never sees a value
// being written; values published between two reads are overwritten, only the newest is seen.
//
// Threads: one writer thread (write, publish) and one reader thread (read); publish and read
// allocate nothing (publish copies into a preallocated slot, read swaps pointers).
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
        *writeSlot = initial;
        staging = initial;
        writeSlot = sharedSlot.exchange(writeSlot);
        consumed.store(false);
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

    /// Writer thread: copies `staging` into the writer's slot, swaps it into the shared position,
    /// then marks the publication as not yet consumed (in that order).
    void publish()
    {
        *writeSlot = staging;
        writeSlot = sharedSlot.exchange(writeSlot);
        consumed.store(false);
    }

    /// Reader thread: (newest value, kFresh) when something was published since the last read;
    /// (the previous value, kUnchanged) when not; (null, kNothing) before the first publication was read.
    /// The pointer stays valid until the next read on this thread.
    std::pair<T*, int> read()
    {
        if (consumed.exchange(true))
        {
            T* current = currentSlot.load();
            return current != nullptr ? std::pair<T*, int>(current, kUnchanged) : std::pair<T*, int>(nullptr, kNothing);
        }
        readSlot = sharedSlot.exchange(readSlot);
        currentSlot.store(readSlot);
        return {readSlot, kFresh};
    }

private:
    T slots[3]{};
    T* readSlot = &slots[2];
    T* writeSlot = &slots[0];
    std::atomic<T*> sharedSlot{&slots[1]};
    std::atomic<T*> currentSlot{nullptr};
    std::atomic<bool> consumed{true};

public:
    /// The writer's working value.
    T staging{};
};

} // namespace juce
