#include "framework/graphics/RivetDrawableCustomComponent.h"

#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetSkiaJuceComponent.h"

#include <cmath>

namespace juce
{

RivetDrawableCustomComponent::RivetDrawableCustomComponent(const PopupMenu::Item& menuItem, RvDrawingShapeList normal,
                                                           RvDrawingShapeList highlighted)
    : item(menuItem),
      shapes(std::move(normal)),
      highlightedShapes(std::move(highlighted))
{
}

namespace
{
/// The union of the shapes' boxes, leaving out empty ones (the empty box at 0, 0 for none).
Rectangle<float> unionOf(const RvDrawingShapeList& list)
{
    Rectangle<float> area;
    bool any = false;
    for (const RvDrawingShape& shape : list.shapes)
    {
        if (!(shape.bounds.getWidth() > 0 && shape.bounds.getHeight() > 0))
            continue; // a shape with an empty box takes no room
        area = any ? area.getUnion(shape.bounds) : shape.bounds;
        any = true;
    }
    return area;
}
} // namespace

void RivetDrawableCustomComponent::getIdealSize(int& idealWidth, int& idealHeight)
{
    const Rectangle<float> area = unionOf(shapes);
    idealWidth = int(std::ceil(area.getRight())) + 16;
    idealHeight = int(std::ceil(area.getBottom()));
}

void RivetDrawableCustomComponent::paint(Graphics& g)
{
    auto& laf = dynamic_cast<RivetLookAndFeel&>(getLookAndFeel());
    const bool highlighted = isItemHighlighted();
    const PopupMenu::Options options;
    const RvDrawingShapeList& list = highlighted ? highlightedShapes : shapes;
    // Read right to left, the label stands as far from the right edge as it stands from the left
    // edge otherwise (the tick's column mirrored beside it).
    float dx = 16.0f;
    if (RivetInterfaceText::rightToLeft())
    {
        const Rectangle<float> area = unionOf(list);
        dx = float(getWidth()) - 16.0f - area.getX() - area.getRight();
    }
    paintSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            if (canvas == nullptr)
                return;
            laf.drawPopupMenuItemOnCanvas(canvas, {0, 0, getWidth(), getHeight()}, highlighted, item, options, false);
            const int saved = canvas->save();
            canvas->translate(dx, 0);
            list.draw(canvas);
            canvas->restoreToCount(saved);
        },
        getLocalBounds().toFloat());
}

} // namespace juce
