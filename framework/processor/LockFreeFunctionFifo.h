// LockFreeFunctionFifo<Arg>: a fixed ring of callables taking an Arg*, from one producer thread
// to one consumer thread. The processor hands work from the audio thread to the editor's timer
// and render thread, and from the message thread to the audio thread, through these rings.
//
// 100 slots hold at most 99 waiting callables; a push into a full ring is dropped. A ring made
// with `waitForConsumer` accepts nothing until a consumer has drained it once (an editor ring
// stays closed until the first editor exists, then keeps work for the next editor).
//
// Threads: push on the one producer thread, drain on the one consumer thread, both lock-free. The
// storage is allocated once at construction; push allocates nothing beyond what the callable
// allocates when it is made, and a callable left in a slot from the previous lap around the ring
// is destroyed by the producer that reuses the slot.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

template <typename Arg>
class LockFreeFunctionFifo
{
public:
    using Function = std::function<void(Arg*)>;

    /// Number of slots; one always stays free, so 99 callables can wait.
    static constexpr std::int32_t capacity = 100;

    explicit LockFreeFunctionFifo(bool waitForConsumerFirst = false)
        : slots(capacity),
          waitForConsumer(waitForConsumerFirst)
    {
    }

    LockFreeFunctionFifo(const LockFreeFunctionFifo&) = delete;
    LockFreeFunctionFifo& operator=(const LockFreeFunctionFifo&) = delete;

    /// Producer thread. Moves `f` into the next slot and publishes it; false when the callable was
    /// dropped (ring full, or waiting for its first consumer).
    bool push(Function f) noexcept
    {
        if (waitForConsumer && !consumerSeen.load(std::memory_order_acquire))
            return false;
        const std::int32_t write = writeIndex.load(std::memory_order_relaxed);
        const std::int32_t next = write + 1 == capacity ? 0 : write + 1;
        if (next == readIndex.load(std::memory_order_acquire))
            return false;
        // The callable left here from the previous lap is destroyed now, on this thread.
        slots[static_cast<std::size_t>(write)] = std::move(f);
        writeIndex.store(next, std::memory_order_release);
        return true;
    }

    /// Consumer thread. Runs every waiting callable with `arg`, oldest first, also those pushed
    /// while the drain runs. The callables stay in their slots until the producer reuses them.
    void drain(Arg* arg)
    {
        if (!consumerSeen.load(std::memory_order_relaxed))
            consumerSeen.store(true, std::memory_order_release);

        std::int32_t read = readIndex.load(std::memory_order_relaxed);
        while (read != writeIndex.load(std::memory_order_acquire))
        {
            if (const Function& f = slots[static_cast<std::size_t>(read)])
                f(arg);
            read = read + 1 == capacity ? 0 : read + 1;
            readIndex.store(read, std::memory_order_release);
        }
    }

    /// Callables waiting now (a snapshot; exact only on the producer or the consumer thread).
    std::int32_t pending() const noexcept
    {
        const std::int32_t d = writeIndex.load(std::memory_order_acquire) - readIndex.load(std::memory_order_acquire);
        return d < 0 ? d + capacity : d;
    }

    /// Next slot to run; written by the consumer only.
    std::atomic<std::int32_t> readIndex{0};
    /// Next slot to fill; written by the producer only.
    std::atomic<std::int32_t> writeIndex{0};

private:
    std::vector<Function> slots;

public:
    /// Set: nothing is posted until a consumer has drained once.
    const bool waitForConsumer;
    /// Set by the consumer at its drains (also before a drain, by an editor that opens).
    std::atomic<bool> consumerSeen{false};
};
