// The box a drawn label occupies: the union of its shapes' rectangles. Drawn labels are centred by
// this box's size (their origin is authored at 0, 0), so every control that centres a drawing asks
// here. The choice control falls back to a shape's path bounds when the shape carries no box of its
// own; the text button and the toggle leave such shapes out.
#pragma once

#include "framework/graphics/RvDrawingShape.h"

namespace juce
{

/// What a shape whose `bounds` is empty (width or height not positive) adds to the union.
enum class EmptyShapeBox
{
    skip,         ///< nothing (text button, toggle)
    usePathBounds ///< its path's bounds, unless those are empty too (choice control)
};

/// The union of the shapes' rectangles; the union of nothing is the empty box at (0, 0).
Rectangle<float> shapeListUnion(const RvDrawingShapeList& list, EmptyShapeBox emptyBox);

} // namespace juce
