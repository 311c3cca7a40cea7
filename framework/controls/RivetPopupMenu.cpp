/*
 * Supplies two kinds of custom popup menu row: a heading drawn by the look-and-feel, and a wrapper
 * that hosts an arbitrary component. The menu asks each row for its ideal size, then paints it,
 * and both paint through Skia into the JUCE graphics context. Neither triggers its item
 * automatically on a click, so the wrapper closes menus itself.
 */
#include "framework/controls/RivetPopupMenu.h"

#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkPaint.h"

#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetSkiaJuceComponent.h"

#include <algorithm>

namespace juce
{
namespace RivetPopupMenu
{

Header::Header(const String& text) : PopupMenu::CustomComponent(false) { setName(text); }

Header::~Header() = default;

void Header::getIdealSize(int& idealWidth, int& idealHeight)
{
    // Under another look-and-feel both sizes stay as the caller passed them, and paint draws
    // nothing.
    if (auto* laf = dynamic_cast<RivetLookAndFeel*>(&getLookAndFeel()))
        laf->measurePopupMenuItem(getName(), false, -1, idealWidth, idealHeight, PopupMenu::Options(), true);
}

void Header::paint(Graphics& g)
{
    auto* laf = dynamic_cast<RivetLookAndFeel*>(&getLookAndFeel());
    const PopupMenu::Item* item = getItem();
    if (laf == nullptr || item == nullptr)
        return;
    const Rectangle<int> area(0, 0, getWidth(), getHeight());
    paintSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            laf->drawPopupMenuItemOnCanvas(canvas, area, false, *item, PopupMenu::Options(), true);
        },
        area.toFloat());
}

CustomComponent::CustomComponent(std::unique_ptr<Component> c, int delayMs)
    : PopupMenu::CustomComponent(false),
      content(std::move(c)),
      dismissDelayMs(delayMs)
{
    if (content != nullptr)
    {
        addAndMakeVisible(*content);
        // The size is read once, so the content must have its size before it is handed over; later
        // resizing does not reach getIdealSize.
        idealWidth = content->getWidth();
        idealHeight = content->getHeight();
    }
    startTimer(1000);
}

CustomComponent::~CustomComponent()
{
    content.reset();
    stopTimer();
}

void CustomComponent::mouseDown(const MouseEvent&)
{
    // The lambda captures nothing, so it may run after this row is deleted. A delay of 0 leaves
    // the menu open.
    if (dismissDelayMs != 0)
        Timer::callAfterDelay(dismissDelayMs, [] { PopupMenu::dismissAllActiveMenus(); });
}

void CustomComponent::paint(Graphics& g)
{
    if (!isItemHighlighted())
        return;
    const auto clip = g.getClipBounds();
    const float w = float(getWidth()), h = float(getHeight());
    const uint32_t colour = findColour(PopupMenu::highlightedBackgroundColourId, false).getARGB();
    paintSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            SkPaint p;
            p.setColor(colour);
            // Leaves a one-pixel border: a width of 100 fills from 1 to 99, and a width below 2
            // gives an empty rectangle.
            canvas->drawRect(SkRect::MakeLTRB(1, 1, std::max(w - 2, 0.0f) + 1, std::max(h - 2, 0.0f) + 1), p);
        },
        Rectangle<float>(0, 0, float(clip.getWidth()), float(clip.getHeight())));
}

void CustomComponent::getIdealSize(int& width, int& height)
{
    width = idealWidth;
    height = idealHeight;
}

void CustomComponent::timerCallback() { repaint(); }

} // namespace RivetPopupMenu

void addMenuHeader(PopupMenu& menu, const String& text)
{
    menu.addCustomItem(-1, std::make_unique<RivetPopupMenu::Header>(text), nullptr, text);
}

} // namespace juce
