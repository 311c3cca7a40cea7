// RivetLookAndFeel: the theme colours and palette, and the drawing of what JUCE itself draws of the
// interface: tooltips and popup-menu items drawn with the drawing layer (their laid-out texts
// cached), the symbol glyphs of menu items, alerts, and the parameter colours.
#include "framework/graphics/RivetLookAndFeel.h"

#include "platform/paths/TNWSupportPaths.h"
#include "platform/skia/text/SkUTF.h"

#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWUnits.h"

#include "framework/graphics/RivetAlertWindow.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetSkiaJuceComponent.h"
#include "framework/graphics/RivetSymbolGlyph.h"
#include "framework/graphics/language/RivetLanguage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace juce
{

namespace RivetThemeColours
{
// The greys are juce::Colour from hue 0, saturation 0 and a brightness (light 0.95 and 0.45; dark
// 0.05, 0.225, 0.165, 0.22 and 0.65), the text colours black or white at alpha 0xD9 (track 0x26), the
// reds and blues hue-saturation-brightness colours; the results are kept as constants.
const RivetColourPairs base = {
    {0x3000001, 0xFFC24C53u}, {0x3000002, 0xFF913B40u}, {0x3000003, 0xF2FFFFFFu},
    {0x3000004, 0xBFFFFFFFu}, {0x1006502, 0xFFFFFFFFu}, {0x1000205, 0xFFCE6F75u},
    {0x1000206, 0xFFFFFFFFu}, {0x1000201, 0xFFFFFFFFu}, {0x1000202, 0x6642A1C7u},
};

const RivetColourPairs light = {
    {0x3000005, 0xD9000000u}, {0x3000006, 0xFFF2F2F2u}, {0x300000B, 0xFFF7F7F7u}, {0x3000007, 0x8CFF999Fu},
    {0x3000008, 0xFFF2F2F2u}, {0x3000009, 0xFFF2F2F2u}, {0x1000600, 0xD9000000u}, {0x1000800, 0xD9000000u},
    {0x1000900, 0x4C3388FFu}, {0x1000700, 0xFFF2F2F2u}, {0x1001B00, 0xFFF2F2F2u}, {0x1001C00, 0xD9000000u},
    {0x1000401, 0x26000000u}, {0x1000400, 0xFF737373u},
};

const RivetColourPairs dark = {
    {0x3000005, 0xD9FFFFFFu}, {0x3000006, 0xFF0D0D0Du}, {0x300000B, 0xFF1A1A1Au}, {0x3000007, 0x8CFF646Du},
    {0x3000008, 0xFF393939u}, {0x3000009, 0xFF2A2A2Au}, {0x1000600, 0xD9FFFFFFu}, {0x1000800, 0xD9FFFFFFu},
    {0x1000900, 0xA6408FFFu}, {0x1000700, 0xFF2A2A2Au}, {0x1001B00, 0xFF383838u}, {0x1001C00, 0xD9FFFFFFu},
    {0x1000401, 0x26FFFFFFu}, {0x1000400, 0xFFA6A6A6u},
};
} // namespace RivetThemeColours

namespace
{
RivetColourPairs initialPairs()
{
    RivetColourPairs pairs = RivetLookAndFeel::themeColours({});
    const RivetColourPairs themed = RivetLookAndFeel::themeColours(2);
    pairs.insert(pairs.end(), themed.begin(), themed.end());
    return pairs;
}
} // namespace

RivetLookAndFeel::RivetLookAndFeel() : palette(initialPairs())
{
    theme.store(2);
    uiScalePercent.store(100);
    mirrorPaletteIntoJuce();
}

RivetColourPairs RivetLookAndFeel::themeColours(TNWChecked<int> value)
{
    if (!value.isValid())
        return RivetThemeColours::base;
    return value.get() == 1 ? RivetThemeColours::dark : RivetThemeColours::light;
}

void RivetLookAndFeel::setTheme(int value)
{
    theme.store(value);
    for (const auto& [id, colour] : themeColours(value))
        palette.store(id, colour); // ids the palette lacks are ignored
    mirrorPaletteIntoJuce();
}

void RivetLookAndFeel::mirrorPaletteIntoJuce()
{
    for (const auto& [id, colour] : palette.toPairs())
        setColour(id, Colour(colour));
}

RivetLookAndFeelWrapper::RivetLookAndFeelWrapper() { LookAndFeel::setDefaultLookAndFeel(this); }

RivetLookAndFeelWrapper::~RivetLookAndFeelWrapper() { LookAndFeel::setDefaultLookAndFeel(nullptr); }

std::shared_ptr<RivetLookAndFeelWrapper> RivetLookAndFeelWrapper::getShared()
{
    static std::atomic_flag lock = ATOMIC_FLAG_INIT;
    static std::weak_ptr<RivetLookAndFeelWrapper> weak;

    while (lock.test_and_set(std::memory_order_acquire))
        ;
    std::shared_ptr<RivetLookAndFeelWrapper> shared = weak.lock();
    if (shared == nullptr)
    {
        try
        {
            shared = std::make_shared<RivetLookAndFeelWrapper>();
        }
        catch (...)
        {
            lock.clear(std::memory_order_release);
            throw;
        }
        weak = shared;
    }
    lock.clear(std::memory_order_release);
    return shared;
}

namespace
{
/// 8-bit channel value, ties to even (the default rounding mode).
uint32_t scaledAlpha(uint32_t colour, float factor)
{
    const float a = std::nearbyint(float(colour >> 24) * factor);
    return (colour & 0x00FFFFFFu) | (uint32_t(std::min(a, 255.0f)) << 24);
}

std::string utf8Of(SkUnichar c)
{
    std::string s;
    SkUTF::AppendUTF8(s, c);
    return s;
}

bool laidOut(const RivetParagraph& p) { return p.paragraph != nullptr && p.layoutWidth.isValid() && !p.empty; }

/// The JUCE family name that getTypefaceForFont gives the installed CJK face.
const char* const cjkFamilyName = "Rivet CJK Text";

/// The x at which to paint a cached paragraph so that its lines begin at `left` (they stand at the
/// right of the cache's layout width in a right-to-left interface).
float paintedFrom(const RivetParagraph& p, float left) { return left - p.linesLeft().get(); }
} // namespace

Font RivetLookAndFeel::getTextButtonFont(TextButton&, int buttonHeight)
{
    return interfaceFont(float(buttonHeight) * 0.7f);
}

Font RivetLookAndFeel::interfaceFont(float height, int styleFlags)
{
    if (RivetLanguage::writtenInCJK(RivetInterfaceText::language()))
        return Font(cjkFamilyName, height, styleFlags);
    return Font(height, styleFlags);
}

Typeface::Ptr RivetLookAndFeel::getTypefaceForFont(const Font& font)
{
    if (font.getTypefaceName() == cjkFamilyName)
    {
        if (!cjkTypefaceLoaded)
        {
            cjkTypefaceLoaded = true;
            MemoryBlock data;
            if (File(String::fromUTF8(resolveSupportPath(cjkTextFontPath()).c_str())).loadFileAsData(data)
                && data.getSize() > 0)
                cjkTypeface = Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
        }
        if (cjkTypeface != nullptr)
            return cjkTypeface;
        return LookAndFeel_V4::getTypefaceForFont(Font(font.getHeight(), font.getStyleFlags()));
    }
    return LookAndFeel_V4::getTypefaceForFont(font);
}

RivetParagraph& RivetLookAndFeel::regularTextLayout(TextLayoutCache& cache, const std::string& text, uint32_t colour)
{
    return cache.get(text, makeFont(fontTextRegular, colour, 0, 0xFF111111, 0, 14));
}

std::string RivetLookAndFeel::menuItemIcon(const std::string& text, bool isHeader)
{
    if (isHeader)
        return {};
    static const std::string manual = "Manual", copyUrl = "Copy as URL";
    if (text.size() >= 6 && text.compare(text.size() - manual.size(), manual.size(), manual) == 0)
        return utf8Of(0xE11B);
    if (text.size() >= 11 && text.compare(0, copyUrl.size(), copyUrl) == 0)
        return utf8Of(0xE11D);
    // The items by their texts in the interface language, "{}" standing for a name.
    static const std::pair<const char*, SkUnichar> items[] = {
        {"Language", 0xE11C},       {"MIDI Learn", 0xE120},
        {"Diagnostics", 0xE11E},    {"Preferences", 0xE104},
        {"Reset Meters", 0xE11F},   {"Show in Plugin Manual", 0xE11B},
        {"Read {} Manual", 0xE11B}, {"Copy as URL to Clipboard", 0xE11D}};
    for (const auto& [english, icon] : items)
    {
        const std::string own = RivetInterfaceText::tr(english).toStdString();
        const size_t hole = own.find("{}");
        if (hole == std::string::npos)
        {
            if (text == own)
                return utf8Of(icon);
            continue;
        }
        const size_t tail = own.size() - hole - 2;
        if (text.size() >= hole + tail && text.compare(0, hole, own, 0, hole) == 0
            && text.compare(text.size() - tail, tail, own, hole + 2, tail) == 0)
            return utf8Of(icon);
    }
    return {};
}

Rectangle<int> RivetLookAndFeel::getTooltipBounds(const String& tipText, Point<int> screenPos,
                                                  Rectangle<int> parentArea)
{
    const RivetParagraph& p = regularTextLayout(tooltipLayouts, tipText.toStdString(), 0);
    int w = 10, h = 2;
    if (laidOut(p))
    {
        w = int(p.paragraph->getLongestLine() + 10);
        h = int(p.paragraph->getHeight() + 2);
    }
    // A stored scale of 0 or below would divide by zero: such a preference places tooltips at 100 %.
    int percent = uiScalePercent.load();
    if (percent <= 0)
        percent = 100;
    const double s = double(percent) * tnw_units::fractionPerPercent;
    const int left = int(std::floor(parentArea.getX() / s)), top = int(std::floor(parentArea.getY() / s));
    const int right = int(std::ceil(parentArea.getRight() / s)), bottom = int(std::ceil(parentArea.getBottom() / s));
    const int px = std::clamp(screenPos.x, left, std::max(left, right));
    const int py = std::clamp(screenPos.y, top, std::max(top, bottom));
    int x = px + 8, y = py + 18;
    if (x + w > right)
        x = px - w - 8;
    if (y + h > bottom)
        y = py - h - 8;
    return {x, y, w, h};
}

void RivetLookAndFeel::drawTooltip(Graphics& g, const String& text, int width, int height)
{
    const uint32_t background = palette.find(TooltipWindow::backgroundColourId);
    const uint32_t textColour = palette.find(TooltipWindow::textColourId);
    RivetParagraph& p = regularTextLayout(tooltipLayouts, text.toStdString(), textColour);
    paintSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            if (canvas == nullptr)
                return;
            SkPaint fill;
            fill.setAntiAlias(true);
            fill.setColor(background);
            canvas->drawRect(SkRect::MakeWH(float(width), float(height)), fill);
            if (laidOut(p))
                p.paragraph->paint(canvas, paintedFrom(p, 5), 1);
        },
        Rectangle<float>(0, 0, float(width), float(height)));
}

void RivetLookAndFeel::layOutAlertText(RivetParagraph& p, const AlertWindow& alert, float width)
{
    const uint32_t colour = alert.findColour(AlertWindow::textColourId).getARGB();
    p.reset(false);
    p.addText(alert.getName().toStdString() + "\n", makeFont(fontTextBold, colour, 0, 0xFF111111, 0, 17.0f));
    // JUCE keeps no getter of the message: the description it sets for accessibility is the title,
    // ". " and the message.
    const String prefix = alert.getName() + ". ";
    const String description = alert.getDescription();
    const String message = description.startsWith(prefix) ? description.substring(prefix.length()) : description;
    p.addText(message.toStdString(), makeFont(fontTextRegular, colour, 0, 0xFF111111, 0, 15.0f));
    p.layout(width);
}

void RivetLookAndFeel::drawAlertBox(Graphics& g, AlertWindow& alert, const Rectangle<int>& textArea, TextLayout&)
{
    // JUCE's box and icon, without JUCE's text (set in a face without the other scripts' letters,
    // unshaped, left to right), then the title and the message over them.
    TextLayout none;
    LookAndFeel_V4::drawAlertBox(g, alert, textArea, none);
    // From the text's top to the window's bottom (JUCE's text area keeps the height of its own
    // layout), right of JUCE's icon.
    const int icon = RivetAlertWindow::iconRoom(alert);
    const Rectangle<float> area(float(textArea.getX() + icon), float(RivetAlertWindow::textTop),
                                float(std::max(textArea.getWidth() - icon, 1)),
                                float(std::max(alert.getHeight() - RivetAlertWindow::textTop, 1)));
    RivetParagraph p;
    layOutAlertText(p, alert, area.getWidth());
    paintSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            if (canvas != nullptr && laidOut(p))
                p.paintAligned(canvas, 0, 0, SkRect::MakeWH(area.getWidth(), area.getHeight()));
        },
        area);
}

AlertWindow* RivetLookAndFeel::createAlertWindow(const String& title, const String& message, const String& button1,
                                                 const String& button2, const String& button3,
                                                 MessageBoxIconType iconType, int numButtons,
                                                 Component* associatedComponent)
{
    // As JUCE makes it (LookAndFeel_V2::createAlertWindow), as a window of our own.
    auto* alert = new RivetAlertWindow(title, message, iconType, associatedComponent);
    if (numButtons == 1)
        alert->addButton(button1, 0, KeyPress(KeyPress::escapeKey), KeyPress(KeyPress::returnKey));
    else
    {
        const KeyPress shortcut1(int(CharacterFunctions::toLowerCase(button1[0])), 0, 0);
        KeyPress shortcut2(int(CharacterFunctions::toLowerCase(button2[0])), 0, 0);
        if (shortcut1 == shortcut2)
            shortcut2 = KeyPress();
        if (numButtons == 2)
        {
            alert->addButton(button1, 1, KeyPress(KeyPress::returnKey), shortcut1);
            alert->addButton(button2, 0, KeyPress(KeyPress::escapeKey), shortcut2);
        }
        else if (numButtons == 3)
        {
            alert->addButton(button1, 1, shortcut1);
            alert->addButton(button2, 2, shortcut2);
            alert->addButton(button3, 0, KeyPress(KeyPress::escapeKey));
        }
    }
    // The theme's colours: the menus' ground and text, the buttons as the dialogs' fields.
    const uint32_t ground = palette.find(PopupMenu::backgroundColourId);
    const uint32_t text = palette.find(PopupMenu::textColourId);
    alert->setColour(AlertWindow::backgroundColourId, Colour(ground));
    alert->setColour(AlertWindow::textColourId, Colour(text));
    alert->setColour(AlertWindow::outlineColourId, Colour(text).withMultipliedAlpha(0.3f));
    for (Component* child : alert->getChildren())
        if (auto* button = dynamic_cast<TextButton*>(child))
        {
            button->setColour(TextButton::buttonColourId, Colour(ground).overlaidWith(Colour(text).withAlpha(0.06f)));
            button->setColour(TextButton::textColourOffId, Colour(text).withAlpha(1.0f));
            button->setColour(TextButton::textColourOnId, Colour(text).withAlpha(1.0f));
            button->setColour(ComboBox::outlineColourId, Colour(text).withMultipliedAlpha(0.45f));
        }
    alert->layOutForText();
    return alert;
}

void RivetLookAndFeel::drawButtonText(Graphics& g, TextButton& button, bool highlighted, bool down)
{
    if (button.findParentComponentOfClass<AlertWindow>() == nullptr)
    {
        LookAndFeel_V4::drawButtonText(g, button, highlighted, down);
        return;
    }
    const uint32_t colour =
        button.findColour(button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId)
            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f)
            .getARGB();
    RivetParagraph p;
    p.reset(false);
    p.addText(button.getButtonText().toStdString(), makeFont(fontTextRegular, colour, 1, 0xFF111111, 0, 14.0f));
    p.layout(float(button.getWidth()));
    const Rectangle<float> area = button.getLocalBounds().toFloat();
    paintSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            if (canvas != nullptr && laidOut(p))
                p.paintAligned(canvas, 1, 1, SkRect::MakeWH(area.getWidth(), area.getHeight()));
        },
        area);
}

void RivetLookAndFeel::getIdealPopupMenuItemSizeWithOptions(const String& text, bool isSeparator,
                                                            int standardMenuItemHeight, int& idealWidth,
                                                            int& idealHeight, const PopupMenu::Options& options)
{
    measurePopupMenuItem(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight, options, false);
}

void RivetLookAndFeel::measurePopupMenuItem(const String& text, bool isSeparator, int standardMenuItemHeight,
                                            int& idealWidth, int& idealHeight, const PopupMenu::Options& options,
                                            bool isHeader)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 8;
        return;
    }
    const uint32_t c = palette.find(PopupMenu::textColourId);
    const std::string utf8 = text.toStdString();
    const RivetParagraph& p = isHeader ? menuLayouts.get(utf8, makeFont(fontTextBold, c, 0, 0xFF111111, 0, 14))
                                       : regularTextLayout(menuLayouts, utf8, c);
    float width = 0, height = 0;
    if (laidOut(p))
        width = p.paragraph->getLongestLine(), height = p.paragraph->getHeight();
    idealHeight = int(height) + (isHeader ? 7 : 4);
    // A menu that asks for a standard item height gets items at least that high (its text centred).
    if (!isHeader)
        idealHeight = std::max(idealHeight, standardMenuItemHeight);
    // Beside an item's text: the border and margins (12), the tick's column (14) and a submenu's
    // arrow (16), kept in every item since an item cannot tell here whether it opens a submenu.
    // A section header has neither tick nor arrow.
    idealWidth = int(width) + (isHeader ? 34 : 42);
    if (!menuItemIcon(utf8, isHeader).empty())
        idealWidth += 30;
    else
        idealWidth += options.getMinimumWidth();
}

void RivetLookAndFeel::preparePopupMenuWindow(Component& window)
{
    window.getProperties().set("readsRightToLeft", RivetInterfaceText::rightToLeft());
}

void RivetLookAndFeel::drawPopupMenuItemWithOptions(Graphics& g, const Rectangle<int>& area, bool isHighlighted,
                                                    const PopupMenu::Item& item, const PopupMenu::Options& options)
{
    const Rectangle<int> clip = g.getClipBounds();
    paintSkiaIntoGraphics(
        g,
        [&](SkCanvas* canvas) {
            if (canvas != nullptr)
                drawPopupMenuItemOnCanvas(canvas, area, isHighlighted, item, options, false);
        },
        Rectangle<float>(0, 0, float(clip.getWidth()), float(clip.getHeight())));
}

void RivetLookAndFeel::drawPopupMenuItemOnCanvas(SkCanvas* canvas, const Rectangle<int>& area, bool isHighlighted,
                                                 const PopupMenu::Item& item, const PopupMenu::Options&, bool isHeader)
{
    const int ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();
    bool hasSubMenu = false;
    if (item.subMenu != nullptr)
    {
        hasSubMenu = item.itemID == 0;
        for (PopupMenu::MenuItemIterator it(*item.subMenu); !hasSubMenu && it.next();)
            hasSubMenu = !it.getItem().isSeparator;
    }
    SkPaint paint;
    paint.setAntiAlias(true);
    uint32_t textColour = 0;
    const bool haveTextColour = palette.lookup(PopupMenu::textColourId, textColour);
    if (item.isSeparator)
    {
        paint.setColor(haveTextColour ? ((textColour & 0x00FFFFFFu) | 0x26000000u) : 0x26000000u);
        paint.setStyle(SkPaint::kStroke_Style);
        paint.setStrokeWidth(1);
        canvas->drawLine(10, 5, float(aw - 10), 5, paint);
        return;
    }
    uint32_t t = item.colour.getARGB() != 0 ? item.colour.getARGB() : textColour;
    const int rx = ax + 1, ry = ay + 1, rw = std::max(aw - 2, 0), rh = std::max(ah - 2, 0);
    if (isHighlighted && item.isEnabled)
    {
        paint.setColor(palette.find(PopupMenu::highlightedBackgroundColourId));
        canvas->drawRect(SkRect::MakeXYWH(float(rx), float(ry), float(rw), float(rh)), paint);
        t = palette.find(PopupMenu::highlightedTextColourId);
    }
    else
        t = scaledAlpha(t, item.isEnabled ? 1.0f : 0.5f);

    const int m = std::min(aw / 20, 5);
    const int v = std::max(rw - 2 * m, 0);
    const int x = rx + m;
    const int c = std::min(v, isHeader ? 4 : 14);
    const float top = float(ry), bottom = float(ry + rh);
    // Read right to left, the item is mirrored: the tick at the right, the text ending beside it,
    // its icon at the left of the text and a submenu's arrow at the left edge, pointing left.
    const bool rightToLeft = RivetInterfaceText::rightToLeft();
    const auto mirrored = [&](float left, float right) {
        return rightToLeft ? std::pair<float, float>(float(2 * x + v) - right, float(2 * x + v) - left)
                           : std::pair<float, float>(left, right);
    };
    if (item.isTicked)
    {
        const auto [l, r] = mirrored(float(x - 2), float(x + c - 2));
        drawGlyphInBox(canvas, "\xE2\x9C\x94", t, {l, top}, {r, bottom}, 16);
    }
    int rem = v - c;
    if (hasSubMenu)
    {
        const int k = std::min(rem, 16);
        const auto [l, r] = mirrored(float(x + v - k), float(x + v));
        drawGlyphInBox(canvas, utf8Of(rightToLeft ? 0xE80C : 0xE238), t, {l, top}, {r, bottom}, 16);
        rem -= k;
    }
    const int s = x + c;
    const std::string text = item.text.toStdString();
    const std::string icon = menuItemIcon(text, isHeader);
    if (!icon.empty())
    {
        const int k = std::min(rem, hasSubMenu ? 16 : 30);
        const auto [l, r] = mirrored(float(s + rem - k), float(s + rem));
        drawGlyphInBox(canvas, icon, scaledAlpha(t, 0.75f), {l, top}, {r, bottom}, 14);
    }
    RivetParagraph& p = isHeader ? menuLayouts.get(text, makeFont(fontTextBold, t, 0, 0xFF111111, 0, 14))
                                 : regularTextLayout(menuLayouts, text, t);
    if (laidOut(p))
    {
        // In an item higher than its text needs (a standard item height), the room left over is
        // shared above and below the text.
        const int measured = int(p.paragraph->getHeight()) + (isHeader ? 7 : 4);
        const float spare = float(std::max(ah - measured, 0)) * 0.5f;
        // A text of its own direction (a Latin name in Arabic) keeps to the same side as the others.
        const float longest = p.paragraph->getLongestLine();
        const float left = rightToLeft ? float(x + v - c) - longest : float(s);
        p.paragraph->paint(canvas, paintedFrom(p, left), float(ry) + (isHeader ? 4.0f : 2.0f) + spare);
    }
}

uint32_t RivetLookAndFeel::getParameterColour(int parameterIndex)
{
    const RivetParameterDescription& d = parameterDescriptions().at(parameterIndex);
    const float* rgb = theme.load() == 1 ? d.darkColour : d.lightColour;
    auto channel = [](float v) -> uint32_t {
        if (!(v > 0))
            return 0;
        if (v >= 1)
            return 255;
        return uint32_t(std::nearbyint(v * 255.0f));
    };
    return 0xFF000000u | (channel(rgb[0]) << 16) | (channel(rgb[1]) << 8) | channel(rgb[2]);
}

} // namespace juce
