/*
 * Grows one box around the shapes that have an area, in a single pass; shapes without one never
 * pull the result towards (0, 0).
 */
#include "framework/controls/RivetShapeUnion.h"

namespace juce
{

Rectangle<float> shapeListUnion(const RvDrawingShapeList& list, EmptyShapeBox emptyBox)
{
    Rectangle<float> result;
    for (const auto& shape : list.shapes)
    {
        Rectangle<float> box = shape.bounds;
        // Written as a negated test so that a NaN size also counts as empty.
        if (!(box.getWidth() > 0.0f && box.getHeight() > 0.0f))
        {
            if (emptyBox == EmptyShapeBox::skip)
                continue;
            const SkRect pathBounds = shape.path.getBounds();
            box = Rectangle<float>::leftTopRightBottom(pathBounds.fLeft, pathBounds.fTop, pathBounds.fRight,
                                                       pathBounds.fBottom);
            if (!(box.getWidth() > 0.0f && box.getHeight() > 0.0f))
                continue;
        }
        // Boxes (2, 3, 10, 4) and (8, 3, 10, 4) give (2, 3, 16, 4).
        result = result.isEmpty() ? box : result.getUnion(box);
    }
    return result;
}

} // namespace juce
