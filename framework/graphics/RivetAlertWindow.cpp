#include "framework/graphics/RivetAlertWindow.h"

#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetParagraph.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace juce
{

namespace
{
bool laidOut(const RivetParagraph& p) { return p.paragraph != nullptr && p.layoutWidth.isValid() && !p.empty; }
} // namespace

void RivetAlertWindow::layOutForText()
{
    // JUCE chose the width (from its measure of the text, within the screen); the height follows the
    // text as it is drawn (drawAlertBox), at the width JUCE's text area has.
    const int width = getWidth();
    RivetParagraph p;
    RivetLookAndFeel::layOutAlertText(p, *this, float(std::max(width - 2 * textSide - iconRoom(*this), 1)));
    const int textHeight = laidOut(p) ? int(std::ceil(p.paragraph->getHeight())) : 0;
    std::vector<Button*> buttons;
    for (Component* child : getChildren())
        if (auto* button = dynamic_cast<TextButton*>(child))
            buttons.push_back(button);
    // JUCE placed them left to right in the order they were added.
    std::sort(buttons.begin(), buttons.end(), [](Button* a, Button* b) { return a->getX() < b->getX(); });
    if (RivetInterfaceText::rightToLeft())
        std::reverse(buttons.begin(), buttons.end());
    int buttonHeight = 0, rowWidth = 0;
    constexpr int spacing = 16;
    for (Button* b : buttons)
    {
        buttonHeight = std::max(buttonHeight, b->getHeight());
        rowWidth += b->getWidth() + (rowWidth > 0 ? spacing : 0);
    }
    const int buttonsTop = textTop + textHeight + gapAboveButtons;
    const int height = buttonsTop + buttonHeight + gapBelowButtons;
    setBounds(getBounds().withSizeKeepingCentre(width, height));
    int x = (width - rowWidth) / 2;
    for (Button* b : buttons)
    {
        b->setTopLeftPosition(x, buttonsTop + (buttonHeight - b->getHeight()) / 2);
        x += b->getWidth() + spacing;
    }
}

void RivetAlertWindow::lookAndFeelChanged()
{
    AlertWindow::lookAndFeelChanged(); // JUCE's layout, at its measure of the text
    layOutForText();
}

} // namespace juce
