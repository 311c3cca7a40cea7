// Two floats that cross threads as one 64-bit atomic word: a reader never sees halves of two
// different pairs. The parameters keep a value with its cached conversion this way.
//
// Threads: any thread, lock-free.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

struct RivetFloatPair
{
    float first = 0.0f;
    float second = 0.0f;
};

class RivetAtomicFloatPair
{
public:
    RivetAtomicFloatPair() noexcept = default;
    RivetAtomicFloatPair(float first, float second) noexcept : word(pack({first, second})) {}

    RivetFloatPair load() const noexcept { return unpack(word.load()); }
    void store(RivetFloatPair p) noexcept { word.store(pack(p)); }
    RivetFloatPair exchange(RivetFloatPair p) noexcept { return unpack(word.exchange(pack(p))); }

private:
    static std::uint64_t pack(RivetFloatPair p) noexcept
    {
        return std::uint64_t(std::bit_cast<std::uint32_t>(p.first))
               | (std::uint64_t(std::bit_cast<std::uint32_t>(p.second)) << 32);
    }
    static RivetFloatPair unpack(std::uint64_t w) noexcept
    {
        return {std::bit_cast<float>(std::uint32_t(w)), std::bit_cast<float>(std::uint32_t(w >> 32))};
    }

    std::atomic<std::uint64_t> word{0};
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the value pairs must cross threads without a lock");
};
