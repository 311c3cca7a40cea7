// RivetReleaseRing<T, N>: references one thread lets go of, handed to another thread to release.
// Dropping the last reference to an object (a shared or weak pointer's last count) frees memory;
// the audio thread moves such a reference in here instead, and the message thread drops it.
//
// Threads: put on one producer thread, release on one consumer thread, both lock-free; neither
// allocates. A full ring refuses (put returns false): the producer then keeps the reference.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

template <typename T, std::size_t N>
class RivetReleaseRing
{
public:
    /// Producer. Moves `reference` into the ring, leaving it empty; false when the ring is full.
    bool put(T& reference) noexcept
    {
        const std::size_t write = writeIndex.load(std::memory_order_relaxed);
        const std::size_t next = (write + 1) % N;
        if (next == readIndex.load(std::memory_order_acquire))
            return false;
        slots[write] = std::move(reference);
        reference = T();
        writeIndex.store(next, std::memory_order_release);
        return true;
    }

    /// Consumer. Drops every reference waiting.
    void releaseAll() noexcept
    {
        std::size_t read = readIndex.load(std::memory_order_relaxed);
        while (read != writeIndex.load(std::memory_order_acquire))
        {
            slots[read] = T();
            read = (read + 1) % N;
            readIndex.store(read, std::memory_order_release);
        }
    }

private:
    std::array<T, N> slots{};
    std::atomic<std::size_t> writeIndex{0};
    std::atomic<std::size_t> readIndex{0};
};
