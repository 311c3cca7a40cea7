// A popup-menu item whose label is a drawn shape list of the drawing description instead of text
// (the indexed control's choices): the standard item (background, tick, sub-menu arrow, icon) drawn by
// the look and feel, then the shapes moved 16 pixels right.
//
// Threads: message thread (JUCE's menu windows).
#pragma once

#include "framework/graphics/RvDrawingShape.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

class RivetDrawableCustomComponent : public PopupMenu::CustomComponent
{
public:
    RivetDrawableCustomComponent(const PopupMenu::Item& menuItem, RvDrawingShapeList normal,
                                 RvDrawingShapeList highlighted);

    /// Width ceil(right) + 16 and height ceil(bottom) of the union of the shapes' non-empty boxes.
    void getIdealSize(int& idealWidth, int& idealHeight) override;
    /// Needs a RivetLookAndFeel (std::bad_cast otherwise).
    void paint(Graphics& g) override;

    PopupMenu::Item item;
    RvDrawingShapeList shapes;
    RvDrawingShapeList highlightedShapes;
};

} // namespace juce
