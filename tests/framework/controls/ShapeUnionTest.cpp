// The drawn label's box: shapes with a box of their own, and the two ways of treating a shape without.
#include "framework/controls/RivetShapeUnion.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
RvDrawingShape shapeWithBox(Rectangle<float> box)
{
    RvDrawingShape shape;
    shape.bounds = box;
    shape.path.addRect(SkRect::MakeXYWH(box.getX(), box.getY(), box.getWidth(), box.getHeight()));
    return shape;
}

RvDrawingShape shapeWithPathOnly(SkRect rect)
{
    RvDrawingShape shape;
    shape.path.addRect(rect);
    return shape;
}
} // namespace

TEST(ShapeUnion, BoxesUniteAndEmptyBoxesFollowTheFlag)
{
    RvDrawingShapeList list;
    EXPECT_EQ(shapeListUnion(list, EmptyShapeBox::skip), Rectangle<float>());

    list.shapes.push_back(shapeWithBox({2.0f, 3.0f, 10.0f, 4.0f}));
    list.shapes.push_back(shapeWithPathOnly(SkRect::MakeLTRB(0.0f, 0.0f, 30.0f, 5.0f)));
    list.shapes.push_back(shapeWithBox({5.0f, 1.0f, 0.0f, 20.0f})); // zero width: never its box
    list.shapes.push_back(shapeWithBox({6.0f, 6.0f, 4.0f, 8.0f}));

    // Text button and toggle: the box-less shape is left out.
    EXPECT_EQ(shapeListUnion(list, EmptyShapeBox::skip), Rectangle<float>(2.0f, 3.0f, 10.0f, 11.0f));
    // Choice control: its path's bounds count (the zero-width shape's path is a line: empty, skipped).
    EXPECT_EQ(shapeListUnion(list, EmptyShapeBox::usePathBounds), Rectangle<float>(0.0f, 0.0f, 30.0f, 14.0f));
}
