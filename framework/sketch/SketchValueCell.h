// The hand-over cells between the editor's message thread and the sketch's render thread: one
// 64-bit atomic pair {latest, earlier} of normalised values per parameter. The message thread
// exchanges a whole pair in; the render thread reads it and, having registered the earlier half,
// puts {latest, latest} back with a compare-and-swap, so a pair written in between is never lost.
//
// Also here: a setting pair, a value with its changed flag, through which the editor's settings
// (advanced pane, language, theme, metering, focus mode, variant, focused element) wait for the next
// frame.
//
// Threads: one writer (message thread), one reader (render thread); lock-free, no JUCE.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace juce
{

class SketchValueCell
{
public:
    struct Pair
    {
        float latest = 0.0f;
        float earlier = 0.0f;
    };

    /// Stores the pair; true when it differs from the one it replaced.
    bool exchange(Pair pair) noexcept { return bits.exchange(pack(pair), std::memory_order_acq_rel) != pack(pair); }

    Pair load() const noexcept { return unpack(bits.load(std::memory_order_acquire)); }

    /// Replaces `expected` by {latest, latest}; false (nothing changed) when a newer pair arrived.
    bool settle(Pair expected) noexcept
    {
        uint64_t old = pack(expected);
        return bits.compare_exchange_strong(old, pack({expected.latest, expected.latest}), std::memory_order_acq_rel);
    }

private:
    static uint64_t pack(Pair p) noexcept
    {
        uint32_t a, b;
        std::memcpy(&a, &p.latest, 4);
        std::memcpy(&b, &p.earlier, 4);
        return (uint64_t(a) << 32) | b;
    }
    static Pair unpack(uint64_t v) noexcept
    {
        const uint32_t a = uint32_t(v >> 32), b = uint32_t(v);
        Pair p;
        std::memcpy(&p.latest, &a, 4);
        std::memcpy(&p.earlier, &b, 4);
        return p;
    }

    std::atomic<uint64_t> bits{0};
};

template <typename T>
class SketchSetting
{
public:
    SketchSetting() = default;
    explicit SketchSetting(T initial) noexcept : value(initial) {}

    /// Writer: stores the value, then raises the flag.
    void set(T v) noexcept
    {
        value.store(v, std::memory_order_release);
        changed.store(true, std::memory_order_release);
    }
    /// Reader: whether the value changed since the last call (clears the flag).
    bool consumeChange() noexcept { return changed.exchange(false, std::memory_order_acq_rel); }
    /// Any thread: whether a change waits for the reader (the flag stays).
    bool changePending() const noexcept { return changed.load(std::memory_order_acquire); }
    T get() const noexcept { return value.load(std::memory_order_acquire); }

private:
    std::atomic<T> value{};
    std::atomic<bool> changed{false};
};

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the cells must be lock-free");

} // namespace juce
