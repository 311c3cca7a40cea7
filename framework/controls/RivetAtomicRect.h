// A rectangle that crosses from the message thread to the render thread as one 16-byte value: the
// reader never sees the corner of one rectangle with the size of another, and neither side takes a
// lock (libatomic uses cmpxchg16b on x86-64). Free of JUCE and Skia, so that thread tests can use it
// alone.
#pragma once

#include <atomic>
#include <type_traits>

namespace juce
{

struct alignas(16) RivetRect16
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    /// From any rectangle with getX, getY, getWidth and getHeight (JUCE's).
    template <class Rect>
    static RivetRect16 from(const Rect& r)
    {
        return {float(r.getX()), float(r.getY()), float(r.getWidth()), float(r.getHeight())};
    }
    /// To any rectangle constructible from (x, y, width, height) (JUCE's).
    template <class Rect>
    Rect to() const
    {
        return Rect(x, y, width, height);
    }
    friend bool operator==(const RivetRect16& a, const RivetRect16& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

static_assert(sizeof(RivetRect16) == 16 && std::is_trivially_copyable_v<RivetRect16>);

using RivetAtomicRect = std::atomic<RivetRect16>;

} // namespace juce
