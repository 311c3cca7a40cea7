#include "framework/graphics/RivetDrawableCustomComponent.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetSkiaJuceComponent.h"

#include <cmath>

namespace juce
{

RivetDrawableCustomComponent::RivetDrawableCustomComponent(const PopupMenu::Item& menuItem, RvDrawingShapeList normal,
                                                           RvDrawingShapeList highlighted)
    : item(menuItem), shapes(std::move(normal)), highlightedShapes(std::move(highlighted))
{
}

void RivetDrawableCustomComponent::getIdealSize(int& idealWidth, int& idealHeight)
{
    Rectangle<float> area;
    bool any = false;
    for (const RvDrawingShape& shape : shapes.shapes)
    {
        if (!(shape.bounds.getWidth() > 0 && shape.bounds.getHeight() > 0))
            continue; // a shape with an empty box takes no room
        area = any ? area.getUnion(shape.bounds) : shape.bounds;
        any = true;
    }
    idealWidth = int(std::ceil(area.getRight())) + 16;
    idealHeight = int(std::ceil(area.getBottom()));
}

void RivetDrawableCustomComponent::paint(Graphics& g)
{
    auto& laf = dynamic_cast<RivetLookAndFeel&>(getLookAndFeel());
    const bool highlighted = isItemHighlighted();
    const PopupMenu::Options options;
    paintSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            if (canvas == nullptr)
                return;
            laf.drawPopupMenuItemOnCanvas(canvas, {0, 0, getWidth(), getHeight()}, highlighted, item, options, false);
            const int saved = canvas->save();
            canvas->translate(16, 0);
            (highlighted ? highlightedShapes : shapes).draw(canvas);
            canvas->restoreToCount(saved);
        },
        getLocalBounds().toFloat());
}

} // namespace juce
