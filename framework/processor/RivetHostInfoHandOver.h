// RivetHostInfoHandOver<T>: a three-slot hand-over of the newest record from one writer thread to
// one reader thread. The writer fills its own slot and exchanges it with the shared middle slot;
// the reader exchanges its slot with the middle one when a new record waits there. Neither side
// waits or allocates (T's copy assignment aside).
//
// The "new record" mark travels in the same atomic word as the middle slot's index: with a
// separate flag, a record published between the reader's flag exchange and its slot exchange
// would leave the flag clear over a slot the reader has already taken, and the reader would take
// a stale record as new on its next look.
//
// Threads: publish on one thread at a time, take on one thread at a time.
#pragma once

#include <array>
#include <atomic>
#include <utility>

template <typename T>
class RivetHostInfoHandOver
{
public:
    /// Writer. Makes `record` the newest.
    void publish(const T& record)
    {
        slots[writer] = record;
        writer = middle.exchange(writer | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    /// Writer. Makes `record` the newest by exchange: `record` comes back holding the record its
    /// slot held before, so that the caller decides where that one is released.
    void publishExchanging(T& record)
    {
        std::swap(slots[writer], record);
        writer = middle.exchange(writer | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    /// Reader. When a record arrived since the last take: copies it into `out` and returns true;
    /// otherwise leaves `out` alone and returns false.
    bool take(T& out)
    {
        if ((middle.load(std::memory_order_acquire) & freshBit) == 0)
            return false;
        reader = middle.exchange(reader, std::memory_order_acq_rel) & indexMask;
        readerHolds = true;
        out = slots[reader];
        return true;
    }

    /// Reader. The newest record in place, without a copy (for records whose copy would allocate):
    /// takes the waiting one first when there is one. Valid until the reader's next take; null
    /// before the first publish.
    const T* takeInPlace()
    {
        if ((middle.load(std::memory_order_acquire) & freshBit) != 0)
        {
            reader = middle.exchange(reader, std::memory_order_acq_rel) & indexMask;
            readerHolds = true;
        }
        return readerHolds ? &slots[reader] : nullptr;
    }

    /// Whether a record waits (a snapshot).
    bool hasNew() const noexcept { return (middle.load(std::memory_order_acquire) & freshBit) != 0; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshBit = 4;

    std::array<T, 3> slots{};
    int writer = 0;
    std::atomic<int> middle{1};
    int reader = 2;
    bool readerHolds = false; ///< the reader's slot holds a published record
};
