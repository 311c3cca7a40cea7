// What the owner of a sketch control sets on its painter and the render thread and hitTest read: the
// two rectangles, the hidden flag, the corner radius, the rotation and the drawing hook. Every field is
// atomic: the rectangles as one 16-byte value each, the hook as an atomically replaced shared pointer,
// so that replacing the hook while the render thread calls it never frees it under the caller. Free
// of JUCE, so that a thread test can exercise it alone.
#pragma once

#include "framework/controls/RivetAtomicRect.h"

#include <atomic>
#include <functional>
#include <memory>

class SkCanvas;

namespace juce
{

template <class Painter>
struct RivetSketchPaintFields
{
    using DrawHook = std::function<void(SkCanvas*, Painter*)>;

    RivetAtomicRect drawBounds{RivetRect16{}}; ///< the value text's rectangle
    RivetAtomicRect hitBounds{RivetRect16{}};  ///< what hitTest takes
    std::atomic<bool> hidden{false};
    std::atomic<float> cornerRadius{0.0f}; ///< of both rectangles
    std::atomic<float> angle{0.0f};        ///< radians, about the centre of drawBounds

    /// Any thread: publishes a new hook (an empty function clears it).
    void setDrawHook(DrawHook hook)
    {
        std::shared_ptr<const DrawHook> next = hook ? std::make_shared<const DrawHook>(std::move(hook)) : nullptr;
        std::atomic_store(&drawHook, std::move(next));
    }
    /// Any thread: the current hook, kept alive by the returned pointer (null when none).
    std::shared_ptr<const DrawHook> loadDrawHook() const { return std::atomic_load(&drawHook); }

private:
    /// Replaced and read only through the atomic shared-pointer operations.
    std::shared_ptr<const DrawHook> drawHook;
};

} // namespace juce
