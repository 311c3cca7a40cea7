// The look and feel's text drawing: popup item measures, icons, tooltip placement, the caches, the
// parameter colours, pictures of the text sheet and the popup items, and texts read right to left.
#include "platform/skia/core/SkiaCore.h"
#include "platform/skia/text/SkUTF.h"

#include "product/defs/TNWParameterTable.h"

#include "framework/graphics/RivetDrawableCustomComponent.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetParagraph.h"
#include "framework/graphics/RivetSymbolGlyph.h"
#include "framework/graphics/RivetTextItem.h"
#include "framework/graphics/RivetTextLayoutCache.h"
#include "framework/graphics/language/RivetLanguage.h"

#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

using namespace juce;

namespace
{
bool textFontsPresent()
{
    const char* v = std::getenv("HALDEN_TEXT_FONTS");
    return v != nullptr && std::strcmp(v, "present") == 0;
}

std::pair<int, int> measure(RivetLookAndFeel& laf, const String& text, bool header = false,
                            const PopupMenu::Options& options = {}, bool separator = false, int standardHeight = 0)
{
    int w = 0, h = 0;
    laf.measurePopupMenuItem(text, separator, standardHeight, w, h, options, header);
    return {w, h};
}

std::pair<int, int> textSize(RivetLookAndFeel& laf, const String& text, bool header = false)
{
    const uint32_t c = laf.palette.find(PopupMenu::textColourId);
    RivetParagraph& p = header ? laf.menuLayouts.get(text.toStdString(), makeFont(2, c, 0, 0xFF111111, 0, 14))
                               : laf.regularTextLayout(laf.menuLayouts, text.toStdString(), c);
    return {int(p.paragraph->getLongestLine()), int(p.paragraph->getHeight())};
}
} // namespace

TEST(LookAndFeelText, PopupItemMeasures)
{
    RivetLookAndFeel laf;
    EXPECT_EQ(measure(laf, "", false, {}, true), std::make_pair(50, 8));
    const auto [w, h] = textSize(laf, "Undo");
    EXPECT_EQ(measure(laf, "Undo"), std::make_pair(w + 42, h + 4));
    const auto [hw, hh] = textSize(laf, "Section", true);
    EXPECT_EQ(measure(laf, "Section", true), std::make_pair(hw + 34, hh + 7));
    EXPECT_EQ(measure(laf, "Preferences").first, textSize(laf, "Preferences").first + 42 + 30);
    EXPECT_EQ(measure(laf, "Preferences", true).first, textSize(laf, "Preferences", true).first + 34);
    EXPECT_EQ(measure(laf, "Undo", false, PopupMenu::Options().withMinimumWidth(120)).first, w + 42 + 120);
    EXPECT_EQ(measure(laf, "Preferences", false, PopupMenu::Options().withMinimumWidth(120)).first,
              textSize(laf, "Preferences").first + 72);

    // A standard item height is the least height of an item; separators and headers keep theirs.
    for (const int standard : {h + 4 + 6, h + 4 - 6})
    {
        SCOPED_TRACE(standard);
        EXPECT_EQ(measure(laf, "Undo", false, {}, false, standard), std::make_pair(w + 42, std::max(standard, h + 4)));
        EXPECT_EQ(measure(laf, "Section", true, {}, false, standard), std::make_pair(hw + 34, hh + 7));
        EXPECT_EQ(measure(laf, "", false, {}, true, standard), std::make_pair(50, 8));
    }
}

TEST(LookAndFeelText, MenuItemIcons)
{
    const struct
    {
        const char* text;
        bool header;
        const char* icon;
    } cases[] = {
        {"Language", false, "\uE11C"},
        {"MIDI Learn", false, "\uE120"},
        {"Diagnostics", false, "\uE11E"},
        {"Preferences", false, "\uE104"},
        {"Reset Meters", false, "\uE11F"},
        {"User Manual", false, "\uE11B"},
        {"Manual", false, "\uE11B"},
        {"Copy as URL to Clipboard", false, "\uE11D"},
        {"Copy as URL", false, "\uE11D"},
        {"Copy as UR", false, ""},
        {"Undo", false, ""},
        {"Preferences", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RivetLookAndFeel::menuItemIcon(c.text, c.header), c.icon) << c.text << " header " << c.header;
}

TEST(LookAndFeelText, TooltipBounds)
{
    RivetLookAndFeel laf;
    const Rectangle<int> area(0, 0, 800, 600);
    EXPECT_EQ(laf.getTooltipBounds("", {100, 100}, area).getWidth(), 10);
    const Rectangle<int> normal = laf.getTooltipBounds("Tip", {100, 100}, area);
    EXPECT_EQ(normal.getPosition(), Point<int>(108, 118));
    const int w = normal.getWidth(), h = normal.getHeight();
    EXPECT_GT(w, 10);
    EXPECT_GT(h, 10);
    EXPECT_EQ(laf.getTooltipBounds("Tip", {795, 100}, area).getPosition(), Point<int>(795 - w - 8, 118));
    EXPECT_EQ(laf.getTooltipBounds("Tip", {100, 595}, area).getPosition(), Point<int>(108, 595 - h - 8));
    EXPECT_EQ(laf.getTooltipBounds("Tip", {795, 595}, area).getPosition(), Point<int>(795 - w - 8, 595 - h - 8));
    EXPECT_EQ(laf.getTooltipBounds("Tip", {-50, 900}, area).getPosition(), Point<int>(8, 600 - h - 8));
    laf.uiScalePercent = 200; // the area halves: (0, 0, 400, 300)
    EXPECT_EQ(laf.getTooltipBounds("Tip", {395, 100}, area).getPosition(), Point<int>(395 - w - 8, 118));
    EXPECT_EQ(laf.getTooltipBounds("Tip", {600, 100}, area).getPosition(), Point<int>(400 - w - 8, 118));
    laf.uiScalePercent = 0; // a stored 0 places tooltips as at 100 %
    EXPECT_EQ(laf.getTooltipBounds("Tip", {795, 100}, area).getPosition(), Point<int>(795 - w - 8, 118));
    laf.uiScalePercent = -50;
    EXPECT_EQ(laf.getTooltipBounds("Tip", {100, 100}, area).getPosition(), Point<int>(108, 118));
}

TEST(LookAndFeelText, FontsWidthsAndParameterColours)
{
    RivetLookAndFeel laf;
    TextButton button;
    EXPECT_FLOAT_EQ(laf.getTextButtonFont(button, 30).getHeight(), 21.0f);
    EXPECT_EQ(laf.getDefaultScrollbarWidth(), 8);
    EXPECT_EQ(laf.getParameterColour(23) >> 24, 0xFFu);
    laf.setTheme(1);
    EXPECT_EQ(laf.getParameterColour(23) >> 24, 0xFFu);
    try
    {
        laf.getParameterColour(parameterCount);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
}

TEST(LookAndFeelText, LayoutCaches)
{
    RivetLookAndFeel laf;
    auto& tips = laf.tooltipLayouts;
    laf.regularTextLayout(tips, "one", 0);
    laf.regularTextLayout(tips, "two", 0);
    laf.regularTextLayout(tips, "one", 0); // a hit: the order stays
    laf.regularTextLayout(tips, "three", 0);
    ASSERT_EQ(tips.order.size(), 2u);
    EXPECT_EQ(tips.order[0].text, "two");
    EXPECT_EQ(tips.order[1].text, "three");
    // Styles differing only in their stroke share an entry.
    TextLayoutCache cache(20);
    cache.get("text", makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 14));
    cache.get("text", makeFont(0, 0xFF000000, 0, 0xFFFF0000, 3, 14));
    EXPECT_EQ(cache.entries.size(), 1u);
    cache.get("text", makeFont(0, 0xFF000001, 0, 0xFF111111, 0, 14));
    EXPECT_EQ(cache.entries.size(), 2u);
}

TEST(LookAndFeelText, TwelveItemMenuLaysOutOnce)
{
    RivetLookAndFeel laf;
    std::vector<PopupMenu::Item> items;
    for (int k = 0; k < 12; ++k)
        items.push_back(PopupMenu::Item("Item " + String(k)).setID(k + 1));
    std::vector<const void*> first;
    const int w = 200, h = 24;
    std::vector<uint8_t> pixels(size_t(w * h) * 4);
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                               pixels.data(), size_t(w) * 4);
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& item : items)
        {
            int iw = 0, ih = 0;
            laf.getIdealPopupMenuItemSizeWithOptions(item.text, false, 22, iw, ih, {});
            laf.drawPopupMenuItemOnCanvas(surface->getCanvas(), {0, 0, w, h}, false, item, {}, false);
        }
        std::vector<const void*> now;
        for (const auto& key : laf.menuLayouts.order)
            now.push_back(laf.menuLayouts.entries.at(key).paragraph.get());
        EXPECT_EQ(now.size(), 12u);
        if (pass == 0)
            first = now;
        else
            EXPECT_EQ(now, first);
    }
}

// An item that opens a submenu, at the width its menu measured for it: its text stops clear of the
// arrow, in a language with long words as well (the item measured no room for the arrow, and
// "GPUアクセラレーション" ran into it).
TEST(LookAndFeelText, SubmenuItemTextStopsBeforeItsArrow)
{
    if (!textFontsPresent())
        GTEST_SKIP() << "drawn with the text fonts present";
    RivetLookAndFeel laf;
    PopupMenu submenu;
    submenu.addItem(1, "On");
    // The leftmost and rightmost columns with ink of an item drawn at `width`.
    const auto inkColumns = [&laf](const PopupMenu::Item& item, int width, int height) {
        std::vector<uint8_t> pixels(size_t(width * height) * 4, 0);
        auto surface =
            SkSurface::MakeRasterDirect(SkImageInfo::Make(width, height, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                        pixels.data(), size_t(width) * 4);
        laf.drawPopupMenuItemOnCanvas(surface->getCanvas(), {0, 0, width, height}, false, item, {}, false);
        int first = width, last = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[size_t(y * width + x) * 4 + 3] > 40)
                    first = std::min(first, x), last = std::max(last, x);
        return std::make_pair(first, last);
    };
    for (const char* text : {"Keyboard Focus", "GPU Acceleration",
                             "GPU\xe3\x82\xa2\xe3\x82\xaf\xe3\x82\xbb\xe3\x83\xa9"
                             "\xe3\x83\xac\xe3\x83\xbc\xe3\x82\xb7\xe3\x83\xa7\xe3\x83\xb3"})
    {
        const String name = String::fromUTF8(text);
        SCOPED_TRACE(name);
        const auto [width, height] = measure(laf, name, false, {}, false, 22);
        PopupMenu::Item withText(name), arrowOnly("");
        withText.subMenu = std::make_unique<PopupMenu>(submenu);
        arrowOnly.subMenu = std::make_unique<PopupMenu>(submenu);
        const PopupMenu::Item textOnly(name);
        const int textEnds = inkColumns(textOnly, width, height).second;
        const int arrowStarts = inkColumns(arrowOnly, width, height).first;
        ASSERT_GE(textEnds, 0);
        ASSERT_LT(arrowStarts, width);
        EXPECT_GE(arrowStarts - textEnds, 3) << "text ends at " << textEnds << ", the arrow starts at " << arrowStarts;
    }
}

// ---- pictures

namespace
{
juce::Image drawSheet(int scale, const std::function<void(SkCanvas*)>& draw, int w, int h)
{
    std::vector<uint8_t> pixels(size_t(w * scale * h * scale) * 4, 0);
    auto surface = SkSurface::MakeRasterDirect(
        SkImageInfo::Make(w * scale, h * scale, kBGRA_8888_SkColorType, kPremul_SkAlphaType), pixels.data(),
        size_t(w * scale) * 4);
    SkCanvas* c = surface->getCanvas();
    c->clear(SK_ColorWHITE);
    c->scale(float(scale), float(scale));
    draw(c);
    return PictureCompare::imageFromBGRA(pixels.data(), w * scale, h * scale, size_t(w * scale) * 4);
}

void textSheet(SkCanvas* c)
{
    float y = 24;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 12, 13})
    {
        RivetTextItem item;
        makeShapedTextBlob(item, "Id " + std::to_string(id) + " Halden -12.5 AV",
                           makeFont(id, 0xFF202020, 0, 0xFF111111, 0, 16), {10, y});
        drawTextBlob(item, c, {0, 0}, SkRect::MakeEmpty());
        y += 24;
    }
    SkPaint frame;
    frame.setStyle(SkPaint::kStroke_Style);
    frame.setColor(0xFF8080FF);
    for (int a = 0; a < 3; ++a)
    {
        const SkRect box = SkRect::MakeXYWH(250, 10 + a * 34, 160, 28);
        c->drawRect(box, frame);
        RivetTextItem item;
        makeShapedTextBlob(item, "Align " + std::to_string(a), makeFont(4, 0xFF000000, a, 0xFF111111, 0, 17), {0, 0});
        drawTextBlob(item, c, {0, 0}, box);
    }
    RivetTextItem stroked;
    makeShapedTextBlob(stroked, "Stroke", makeFont(4, 0xFFFFFFFF, 0, 0xFFD02020, 2, 26), {250, 150});
    drawTextBlob(stroked, c, {0, 0}, SkRect::MakeEmpty());
    RivetTextItem value;
    makeShapedTextBlob(value, "-6.0\uE803", makeFont(4, 0xFF000000, 0, 0xFF111111, 0, 17), {250, 180});
    drawTextBlob(value, c, {0, 0}, SkRect::MakeEmpty());
    RivetTextItem wide, narrow;
    makeShapedTextBlob(wide, "0123456789", makeFont(4, 0xFF000000, 0, 0xFF111111, 0, 17), {250, 205});
    makeShapedTextBlob(narrow, "0123456789", makeFont(5, 0xFF000000, 0, 0xFF111111, 0, 17), {250, 225});
    drawTextBlob(wide, c, {0, 0}, SkRect::MakeEmpty());
    drawTextBlob(narrow, c, {0, 0}, SkRect::MakeEmpty());
    RivetTextItem mixed;
    makeShapedTextBlob(mixed, "abc \u05D0\u05D1\u05D2 12", makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 16), {250, 250});
    drawTextBlob(mixed, c, {0, 0}, SkRect::MakeEmpty());
    float x = 250;
    for (SkUnichar icon : {0xE104, 0xE11B, 0xE11C, 0xE11D, 0xE11E, 0xE11F, 0xE120, 0xE238, 0x2714})
    {
        std::string s;
        SkUTF::AppendUTF8(s, icon);
        drawGlyphInBox(c, s, 0xFF000000, {x, 260}, {x + 20, 280}, 16);
        x += 22;
    }
}

void popupSheet(SkCanvas* c)
{
    for (int theme : {0, 1})
    {
        RivetLookAndFeel laf;
        laf.setTheme(theme);
        const float left = float(theme * 220);
        SkPaint bg;
        bg.setColor(laf.palette.find(PopupMenu::backgroundColourId));
        c->drawRect(SkRect::MakeXYWH(left, 0, 220, 330), bg);
        PopupMenu sub;
        sub.addItem(1, "English");
        struct Row
        {
            PopupMenu::Item item;
            bool highlighted, header;
        };
        std::vector<Row> rows;
        rows.push_back({PopupMenu::Item("Section"), false, true});
        rows.push_back({PopupMenu::Item("Plain item").setID(1), false, false});
        rows.push_back({PopupMenu::Item("Highlighted").setID(2), true, false});
        rows.push_back({PopupMenu::Item("Disabled").setID(3).setEnabled(false), false, false});
        rows.push_back({PopupMenu::Item("Disabled lit").setID(4).setEnabled(false), true, false});
        rows.push_back({PopupMenu::Item("Ticked").setID(5).setTicked(true), false, false});
        PopupMenu::Item separator;
        separator.isSeparator = true;
        rows.push_back({separator, false, false});
        PopupMenu::Item language("Language");
        language.subMenu = std::make_unique<PopupMenu>(sub);
        rows.push_back({std::move(language), false, false});
        rows.push_back({PopupMenu::Item("Preferences").setID(6), false, false});
        rows.push_back({PopupMenu::Item("MIDI Learn").setID(7), true, false});
        rows.push_back({PopupMenu::Item("User Manual").setID(8), false, false});
        int y = 4;
        for (const Row& row : rows)
        {
            const int h = row.item.isSeparator ? 8 : 26;
            c->save();
            c->translate(left, 0);
            laf.drawPopupMenuItemOnCanvas(c, {0, y, 220, h}, row.highlighted, row.item, {}, row.header);
            c->restore();
            y += h;
        }
    }
}
void paragraphSheet(SkCanvas* c)
{
    const std::string text = "Sets how quickly the compressor reacts to a rise in level; shorter times catch "
                             "transients, longer ones let them through.";
    SkPaint frame;
    frame.setStyle(SkPaint::kStroke_Style);
    frame.setColor(0xFF8080FF);
    float y = 8;
    for (int align = 0; align < 3; ++align)
    {
        RivetParagraph p;
        p.reset(false);
        p.addText(text, makeFont(0, 0xFF202020, align, 0xFF111111, 0, 14));
        p.layout(300);
        c->drawRect(SkRect::MakeXYWH(8, y, 300, p.paragraph->getHeight()), frame);
        p.paintAligned(c, 0, 0, SkRect::MakeXYWH(8, y, 300, 200));
        y += p.paragraph->getHeight() + 10;
    }
    RivetParagraph cut;
    cut.reset(true);
    cut.addText(text, makeFont(2, 0xFF202020, 0, 0xFF111111, 0, 14));
    cut.layout(300);
    cut.paintAligned(c, 0, 0, SkRect::MakeXYWH(8, y, 300, 30));
    y += 28;
    RivetParagraph mixed;
    mixed.reset(false);
    mixed.addText("Mixed ", makeFont(0, 0xFF202020, 0, 0xFF111111, 0, 16));
    mixed.addText("bold ", makeFont(2, 0xFFC02020, 0, 0xFF111111, 0, 16));
    mixed.addText("italic ", makeFont(1, 0xFF2020C0, 0, 0xFF111111, 0, 16));
    mixed.addText("-12.5 ", makeFont(4, 0xFF208020, 0, 0xFF111111, 0, 16));
    mixed.addText("table 10 ", makeFont(10, 0xFF202020, 0, 0xFF111111, 0, 16));
    mixed.addText("\u2714 \u05D0\u05D1\u05D2", makeFont(13, 0xFF202020, 0, 0xFF111111, 0, 16));
    mixed.layout(300);
    mixed.paintAligned(c, 0, 0, SkRect::MakeXYWH(8, y, 300, 30));
    y += 30;
    for (int k = 0; k < 3; ++k)
    {
        const SkRect box = SkRect::MakeXYWH(8 + float(k) * 102, y, 96, 60);
        c->drawRect(box, frame);
        RivetParagraph p;
        p.reset(false);
        p.addText("Box " + std::to_string(k), makeFont(0, 0xFF202020, 1, 0xFF111111, 0, 13));
        p.layout(70);
        p.paintAligned(c, k, k, box);
    }
}
} // namespace

TEST(LookAndFeelText, Pictures)
{
    if (!textFontsPresent())
        GTEST_SKIP() << "the pictures are drawn with the text fonts present";
    for (int scale : {1, 2})
    {
        EXPECT_TRUE(PictureCompare::matchesReference(drawSheet(scale, textSheet, 480, 290), "graphics",
                                                     "text_sheet_" + std::to_string(scale) + "x"));
        EXPECT_TRUE(PictureCompare::matchesReference(drawSheet(scale, popupSheet, 440, 330), "graphics",
                                                     "popup_items_" + std::to_string(scale) + "x"));
        EXPECT_TRUE(PictureCompare::matchesReference(drawSheet(scale, paragraphSheet, 320, 330), "graphics",
                                                     "paragraph_sheet_" + std::to_string(scale) + "x"));
    }
    // Tooltips through juce::Graphics, in the light and the dark theme.
    for (int theme : {0, 1})
    {
        RivetLookAndFeel laf;
        laf.setTheme(theme);
        const String tip = "Compression amount: how strongly loud parts are turned down";
        const Rectangle<int> bounds = laf.getTooltipBounds(tip, {0, 0}, {0, 0, 1000, 1000});
        Image image(Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, SoftwareImageType());
        {
            Graphics g(image);
            laf.drawTooltip(g, tip, bounds.getWidth(), bounds.getHeight());
        }
        EXPECT_TRUE(PictureCompare::matchesReference(image, "graphics", "tooltip_theme" + std::to_string(theme)));
    }
}

TEST(LookAndFeelText, DrawableMenuItem)
{
    RvDrawingShapeList list;
    auto addShape = [&](Rectangle<float> box, uint32_t colour) {
        RvDrawingShape shape;
        shape.bounds = box;
        shape.fillColour = colour;
        shape.path.addRect(SkRect::MakeXYWH(box.getX(), box.getY(), box.getWidth(), box.getHeight()));
        list.shapes.push_back(shape);
    };
    addShape({10, 2, 40.5f, 16}, 0xFFFF0000);
    addShape({0, 0, 0, 90}, 0xFF00FF00); // an empty box takes no room
    RivetDrawableCustomComponent item(PopupMenu::Item("").setID(1), list, list);
    int w = 0, h = 0;
    item.getIdealSize(w, h);
    EXPECT_EQ(w, 67);
    EXPECT_EQ(h, 18);

    RivetLookAndFeel laf;
    item.setLookAndFeel(&laf);
    item.setSize(w, h);
    Image image(Image::ARGB, w, h, true, SoftwareImageType());
    {
        Graphics g(image);
        item.paint(g);
    }
    // The shapes are moved 16 right: the red box starts at x 26.
    EXPECT_EQ(image.getPixelAt(30, 10).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(image.getPixelAt(20, 10).getAlpha(), 0);
    item.setLookAndFeel(nullptr);

    LookAndFeel_V4 other;
    item.setLookAndFeel(&other);
    Graphics g(image);
    EXPECT_THROW(item.paint(g), std::bad_cast);
    item.setLookAndFeel(nullptr);
}

// ---- right to left

namespace
{
/// The interface language for the life of a test, English again after it.
struct InterfaceLanguage
{
    explicit InterfaceLanguage(int language) { RivetInterfaceText::setLanguage(language); }
    ~InterfaceLanguage() { RivetInterfaceText::setLanguage(RivetLanguage::English); }
};

/// The left and right of code point `at` as laid out (its first box), in the paragraph's layout.
std::pair<float, float> spanOf(RivetParagraph& p, unsigned at)
{
    const auto boxes = p.paragraph->getRectsForRange(at, at + 1, skia::textlayout::RectHeightStyle::kTight,
                                                     skia::textlayout::RectWidthStyle::kTight);
    if (boxes.empty())
        return {0.0f, 0.0f};
    return {boxes.front().rect.fLeft, boxes.front().rect.fRight};
}

/// The leftmost and rightmost edge of every code point of the text (by its first box).
std::pair<float, float> extentOf(RivetParagraph& p, unsigned length)
{
    float left = 1e9f, right = -1e9f;
    for (unsigned k = 0; k < length; ++k)
    {
        const auto [l, r] = spanOf(p, k);
        if (r > l)
            left = std::min(left, l), right = std::max(right, r);
    }
    return {left, right};
}

RivetParagraph laidOut(const std::string& text, float width, int alignment = 0)
{
    RivetParagraph p;
    p.reset(false);
    p.addText(text, makeFont(0, 0xFF000000, alignment, 0xFF111111, 0, 14));
    p.layout(width);
    return p;
}
} // namespace

// In a right-to-left interface an interface text reads from the right: an Arabic sentence with a
// colon, a number and a Latin name keeps the Arabic words right to left, the colon at the sentence's
// left end, the number and the name in their own order; start-aligned lines stand at the right edge
// (every wrapped line of a long sentence, its trailing space taking no room); a Latin name alone
// keeps its own order at the right. In English the same texts stand at the left. A field being
// typed into (RivetReading::text) keeps the left in both.
TEST(LookAndFeelText, RightToLeftInterfaceParagraphs)
{
    // "تعذر فتح MIDI 42:" : code points 0-3 the first word, 5-7 the second, 9-12 "MIDI", 14-15 "42", 16 ":".
    const std::string sentence = "\u062A\u0639\u0630\u0631 \u0641\u062A\u062D MIDI 42:";
    const unsigned length = 17;
    const float width = 300;
    for (const int language : {int(RivetLanguage::Arabic), int(RivetLanguage::Hebrew), int(RivetLanguage::English)})
    {
        SCOPED_TRACE(language);
        const InterfaceLanguage scoped(language);
        const bool rtl = language != RivetLanguage::English;
        RivetParagraph p = laidOut(sentence, width);
        const auto [left, right] = extentOf(p, length);
        if (rtl)
        {
            EXPECT_EQ(p.paragraph->getTextDirection(), skia::textlayout::TextDirection::kRtl);
            // Right to left between the words; "MIDI 42" left to right, the colon last (leftmost).
            EXPECT_GT(spanOf(p, 0).first, spanOf(p, 3).first);
            EXPECT_GT(spanOf(p, 3).first, spanOf(p, 5).first);
            EXPECT_GT(spanOf(p, 5).first, spanOf(p, 9).first);
            EXPECT_LT(spanOf(p, 9).first, spanOf(p, 12).first) << "MIDI reads left to right";
            EXPECT_LT(spanOf(p, 14).first, spanOf(p, 15).first) << "42 reads left to right";
            EXPECT_LT(spanOf(p, 12).first, spanOf(p, 14).first) << "\"MIDI 42\" is one left-to-right phrase";
            EXPECT_GT(spanOf(p, 9).first, spanOf(p, 16).first) << "the colon ends the sentence at the left";
            EXPECT_NEAR(right, width, 0.5f);
        }
        else
        {
            // Holding Latin letters, it reads left to right in an English interface.
            EXPECT_EQ(p.paragraph->getTextDirection(), skia::textlayout::TextDirection::kLtr);
            EXPECT_NEAR(left, 0.0f, 0.5f);
        }
        EXPECT_NEAR(p.linesLeft().get(), rtl ? width - p.paragraph->getLongestLine() : 0.0f, 0.01f);

        // A Latin name alone: its own order, on the reading side.
        RivetParagraph name = laidOut("Drums!", width);
        EXPECT_EQ(name.paragraph->getTextDirection(), skia::textlayout::TextDirection::kLtr);
        EXPECT_LT(spanOf(name, 0).first, spanOf(name, 5).first);
        const auto [nameLeft, nameRight] = extentOf(name, 6);
        if (rtl)
            EXPECT_NEAR(nameRight, width, 0.5f);
        else
            EXPECT_NEAR(nameLeft, 0.0f, 0.5f);

        // Wrapped over several lines: each line's letters end at the right edge in Arabic (the space
        // where it breaks takes no room there), start at the left in English.
        std::string longer;
        for (int k = 0; k < 6; ++k)
            longer += sentence.substr(0, sentence.find(" MIDI")) + " ";
        RivetParagraph wrapped = laidOut(longer, 80);
        ASSERT_GT(wrapped.paragraph->lineNumber(), 2u);
        std::map<float, std::pair<float, float>> lineExtents; // by the boxes' top
        const String longerText = String::fromUTF8(longer.c_str());
        for (unsigned k = 0; k < unsigned(longerText.length()); ++k)
            for (const auto& box : wrapped.paragraph->getRectsForRange(
                     k, k + 1, skia::textlayout::RectHeightStyle::kTight, skia::textlayout::RectWidthStyle::kTight))
                if (box.rect.width() > 0 && longerText[int(k)] != ' ')
                {
                    auto [it, fresh] = lineExtents.try_emplace(box.rect.fTop, box.rect.fLeft, box.rect.fRight);
                    it->second = {std::min(it->second.first, box.rect.fLeft),
                                  std::max(it->second.second, box.rect.fRight)};
                }
        EXPECT_EQ(lineExtents.size(), wrapped.paragraph->lineNumber());
        for (const auto& [top, extent] : lineExtents)
            if (rtl)
                EXPECT_NEAR(extent.second, 80.0f, 0.5f) << "the line at " << top;
            else
                EXPECT_NEAR(extent.first, 0.0f, 0.5f) << "the line at " << top;

        // Lines after a hard break read as the first: a label and a value that starts with figures
        // ("البناء: 753ac12" under "البنية: x86_64") stand at the right, the value in its own order.
        if (rtl)
        {
            RivetParagraph two = laidOut("\u0627\u0644\u0628\u0646\u064A\u0629: x86_64\n"
                                         "\u0627\u0644\u0628\u0646\u0627\u0621: 753ac12",
                                         width);
            EXPECT_NEAR(spanOf(two, 15).second, width, 0.5f) << "the second line's first letter at the right";
            for (unsigned k = 23; k < 29; ++k)
                EXPECT_LT(spanOf(two, k).first, spanOf(two, k + 1).first) << "\"753ac12\" at " << k;
            EXPECT_LT(spanOf(two, 29).second, spanOf(two, 15).first) << "the value left of its label";
        }

        // Typed text keeps the left.
        RivetParagraph typed;
        typed.reset(false, RivetReading::text);
        typed.addText(sentence, makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 14));
        typed.layout(width);
        EXPECT_NEAR(extentOf(typed, length).first, 0.0f, 0.5f);
    }
}

namespace
{
/// Menu items in Arabic on the light theme's menu ground: a header, a plain item with a Latin name in
/// it, a ticked one, one with a submenu, a highlighted one and one with an icon.
void arabicMenuSheet(SkCanvas* c)
{
    RivetLookAndFeel laf;
    laf.setTheme(0);
    SkPaint bg;
    bg.setColor(laf.palette.find(PopupMenu::backgroundColourId));
    c->drawRect(SkRect::MakeWH(240, 166), bg);
    PopupMenu sub;
    sub.addItem(1, "English");
    std::vector<std::pair<PopupMenu::Item, std::pair<bool, bool>>> rows;
    rows.push_back({PopupMenu::Item(String::fromUTF8("\u0639\u0627\u0645")), {false, true}});
    rows.push_back({PopupMenu::Item(String::fromUTF8("\u062A\u0639\u0644\u0645 MIDI")).setID(1), {false, false}});
    rows.push_back({PopupMenu::Item(String::fromUTF8("\u062A\u0641\u0639\u064A\u0644 2x")).setID(2).setTicked(true),
                    {false, false}});
    PopupMenu::Item language(String::fromUTF8("\u0627\u0644\u0644\u063A\u0629"));
    language.subMenu = std::make_unique<PopupMenu>(sub);
    rows.push_back({std::move(language), {false, false}});
    rows.push_back({PopupMenu::Item("Vocal Bus 2").setID(3), {true, false}});
    rows.push_back({PopupMenu::Item("Preferences").setID(4), {false, false}});
    int y = 4;
    for (const auto& [item, flags] : rows)
    {
        laf.drawPopupMenuItemOnCanvas(c, {0, y, 240, 26}, flags.first, item, {}, flags.second);
        y += 26;
    }
}
} // namespace

// Pictures of what changes in a right-to-left interface: the "Could Not Open Link" alert in Arabic
// (title and message at the right, the title bold, the colon at the message's left end, the address
// in its own order, in the light theme's colours and as high as its text) and menu items in Arabic,
// mirrored (each text ending at the item's right beside the tick, the icon and a submenu's arrow at
// the left, the arrow pointing left).
TEST(LookAndFeelText, RightToLeftPictures)
{
    if (!textFontsPresent())
        GTEST_SKIP() << "the pictures are drawn with the text fonts present";
    const InterfaceLanguage scoped(RivetLanguage::Arabic);
    for (int scale : {1, 2})
        EXPECT_TRUE(PictureCompare::matchesReference(drawSheet(scale, arabicMenuSheet, 240, 166), "graphics",
                                                     "menu_items_ar_" + std::to_string(scale) + "x"));
    RivetLookAndFeel laf;
    std::unique_ptr<AlertWindow> alert(laf.createAlertWindow(
        String::fromUTF8("\u062A\u0639\u0630\u0651\u0631 \u0641\u062A\u062D \u0627\u0644\u0631\u0627\u0628\u0637"),
        String(CharPointer_UTF8("\xd9\x84\xd9\x85 \xd9\x8a\xd9\x81\xd8\xaa\xd8\xad \xd8\xa3\xd9\x8a "
                                "\xd9\x85\xd8\xaa\xd8\xb5\xd9\x81\xd8\xad "
                                "\xd9\x87\xd8\xb0\xd8\xa7 \xd8\xa7\xd9\x84\xd8\xb9\xd9\x86\xd9\x88\xd8\xa7\xd9\x86:"))
            + "\nhttps://tarnwell.example/manual#attack",
        String(CharPointer_UTF8("\xd8\xad\xd8\xb3\xd9\x86\xd9\x8b\xd8\xa7")), {}, {}, MessageBoxIconType::NoIcon, 1,
        nullptr));
    ASSERT_NE(alert, nullptr);
    alert->setLookAndFeel(&laf);
    const Image shot = alert->createComponentSnapshot(alert->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(PictureCompare::matchesReference(shot, "graphics", "alert_ar"));
    alert->setLookAndFeel(nullptr);
}

namespace
{
/// A header and three items in each of Japanese, Korean and Simplified and Traditional Chinese (one
/// ticked, one with a submenu, one highlighted), in the light theme's menu colours.
void cjkMenuSheet(SkCanvas* c)
{
    RivetLookAndFeel laf;
    laf.setTheme(0);
    SkPaint bg;
    bg.setColor(laf.palette.find(PopupMenu::backgroundColourId));
    c->drawRect(SkRect::MakeWH(440, 220), bg);
    PopupMenu sub;
    sub.addItem(1, "English");
    const char* const columns[][4] = {
        {"\u4e00\u822c", "MIDI\u30e9\u30fc\u30f3", "\u30c0\u30fc\u30af\u30e2\u30fc\u30c9\u3092\u4f7f\u3046",
         "\u8a00\u8a9e"},
        {"\uc77c\ubc18", "MIDI \ud559\uc2b5", "\ub2e4\ud06c \ubaa8\ub4dc \uc0ac\uc6a9", "\uc5b8\uc5b4"},
        {"\u901a\u7528", "MIDI \u5b66\u4e60", "\u542f\u7528\u6df1\u8272\u6a21\u5f0f", "\u8bed\u8a00"},
        {"\u4e00\u822c", "MIDI \u5b78\u7fd2", "\u555f\u7528\u6df1\u8272\u6a21\u5f0f", "\u8a9e\u8a00"},
    };
    for (int k = 0; k < 4; ++k)
    {
        const int x = (k % 2) * 220, top = (k / 2) * 110;
        laf.drawPopupMenuItemOnCanvas(c, {x, top + 2, 220, 26}, false, PopupMenu::Item(String::fromUTF8(columns[k][0])),
                                      {}, true);
        laf.drawPopupMenuItemOnCanvas(c, {x, top + 28, 220, 26}, true,
                                      PopupMenu::Item(String::fromUTF8(columns[k][1])).setID(1), {}, false);
        laf.drawPopupMenuItemOnCanvas(c, {x, top + 54, 220, 26}, false,
                                      PopupMenu::Item(String::fromUTF8(columns[k][2])).setID(2).setTicked(true), {},
                                      false);
        PopupMenu::Item language(String::fromUTF8(columns[k][3]));
        language.subMenu = std::make_unique<PopupMenu>(sub);
        laf.drawPopupMenuItemOnCanvas(c, {x, top + 80, 220, 26}, false, language, {}, false);
    }
}
} // namespace

// Japanese, Korean and Chinese texts set at run time take their letters from the CJK face the product
// installs beside its text fonts: the tests' fonts (DejaVu alone) have none, like a system without a
// CJK face, where they were empty boxes. Menu items in the four languages, a tooltip and the link
// alert in Japanese; and the face JUCE measures an alert's text and buttons in has the letters too.
TEST(LookAndFeelText, JapaneseKoreanAndChineseTakeTheInstalledFace)
{
    if (!textFontsPresent())
        GTEST_SKIP() << "the pictures are drawn with the text fonts present";
    for (int scale : {1, 2})
        EXPECT_TRUE(PictureCompare::matchesReference(drawSheet(scale, cjkMenuSheet, 440, 220), "graphics",
                                                     "menu_items_cjk_" + std::to_string(scale) + "x"));
    const InterfaceLanguage scoped(RivetLanguage::Japanese);
    RivetLookAndFeel laf;
    laf.setTheme(0);
    const String tip = String::fromUTF8("\u5165\u529b\u30b2\u30a4\u30f3: -6.0 dB");
    const Rectangle<int> bounds = laf.getTooltipBounds(tip, {0, 0}, {0, 0, 1000, 1000});
    Image tooltip(Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, SoftwareImageType());
    {
        Graphics g(tooltip);
        laf.drawTooltip(g, tip, bounds.getWidth(), bounds.getHeight());
    }
    EXPECT_TRUE(PictureCompare::matchesReference(tooltip, "graphics", "tooltip_ja"));

    const String title = String::fromUTF8("\u30ea\u30f3\u30af\u3092\u958b\u3051\u307e\u305b\u3093\u3067\u3057\u305f");
    std::unique_ptr<AlertWindow> alert(laf.createAlertWindow(
        title,
        String::fromUTF8("\u3053\u306e\u30a2\u30c9\u30ec\u30b9\u3092\u958b\u3044\u305f\u30d6\u30e9\u30a6\u30b6\u30fc"
                         "\u306f\u3042\u308a\u307e\u305b\u3093:\nhttps://tarnwell.example/manual#attack"),
        String::fromUTF8("\u78ba\u8a8d"), {}, {}, MessageBoxIconType::NoIcon, 1, nullptr));
    ASSERT_NE(alert, nullptr);
    alert->setLookAndFeel(&laf);
    EXPECT_TRUE(PictureCompare::matchesReference(alert->createComponentSnapshot(alert->getLocalBounds(), true, 1.0f),
                                                 "graphics", "alert_ja"));
    alert->setLookAndFeel(nullptr);

    // JUCE finds no CJK face of its own (its font folder holds DejaVu alone): the interface's JUCE
    // font gives it the installed one, in which every letter of the title has an outline.
    const Typeface::Ptr face = laf.getTypefaceForFont(RivetLookAndFeel::interfaceFont(15.0f));
    ASSERT_NE(face, nullptr);
    Array<int> glyphs;
    Array<float> offsets;
    face->getGlyphPositions(title, glyphs, offsets);
    ASSERT_EQ(glyphs.size(), title.length());
    for (int k = 0; k < glyphs.size(); ++k)
    {
        Path outline;
        face->getOutlineForGlyph(glyphs[k], outline);
        EXPECT_FALSE(outline.isEmpty()) << "letter " << k << " of the title";
    }
}
