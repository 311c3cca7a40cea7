// Fonts, shaped text items, paragraphs and text blocks, with the test's own fontconfig file (DejaVu
// only). Each test program runs twice: with the two text fonts in the support folder
// (HALDEN_TEXT_FONTS=present) and without them (absent).
#include "platform/skia/text/SkFontMgr.h"
#include "platform/skia/text/SkShaper.h"

#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetParagraph.h"
#include "framework/graphics/RivetTextBlock.h"
#include "framework/graphics/RivetTextItem.h"

#include "tests/support/PictureCompare.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace juce;

namespace
{
// True just when the variable is exactly "present". The null check comes first because strcmp may
// not be given null, so an unset variable counts as absent, like any other value.
bool textFontsPresent()
{
    const char* v = std::getenv("HALDEN_TEXT_FONTS");
    return v != nullptr && std::strcmp(v, "present") == 0;
}

// OpenType axis tags, each packed from four letters into one integer. makeFont takes them paired
// with a value, as in {wght, 800}.
constexpr SkFourByteTag wght = SkSetFourByteTag('w', 'g', 'h', 't');
constexpr SkFourByteTag slnt = SkSetFourByteTag('s', 'l', 'n', 't');

/// A raster canvas over memory of the test's own (premultiplied BGRA).
struct Raster
{
    // The surface draws straight into `memory`, with rows of w * 4 bytes and no padding: 80 x 40
    // makes 12800 bytes, all zero at first. The vector must not be resized afterwards, or the
    // surface would write to freed storage. Initialisation follows the order of declaration, so w,
    // h and memory are ready before this body uses them.
    Raster(int width, int height) : w(width), h(height), memory(size_t(width * height) * 4, 0)
    {
        surface = SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kBGRA_8888_SkColorType, kPremul_SkAlphaType),
                                              memory.data(), size_t(w) * 4);
        canvas = surface->getCanvas();
    }
    // Gives the pixel as 0xAARRGGBB, still premultiplied. In a raster 80 wide, (3, 2) starts at
    // byte (2 * 80 + 3) * 4 = 652, and the stored bytes 00 00 FF FF (blue first) come back as
    // 0xFFFF0000. The coordinates are not checked against the size.
    uint32_t at(int x, int y) const
    {
        const uint8_t* p = memory.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
        return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
    }
    // Works because the memory starts zeroed and premultiplied transparent pixels are zero in all
    // four bytes: a single nonzero byte means something was drawn.
    bool anyPixel() const
    {
        for (uint8_t b : memory)
            if (b != 0)
                return true;
        return false;
    }
    juce::Image image() const { return PictureCompare::imageFromBGRA(memory.data(), w, h, size_t(w) * 4); }
    int w, h;
    // Declared before the surface, so it is destroyed after it: the surface does not outlive the
    // pixels it points to.
    std::vector<uint8_t> memory;
    sk_sp<SkSurface> surface;
    // Borrowed from the surface, which owns it.
    SkCanvas* canvas = nullptr;
};

// Width of the text after shaping at the origin. Kerning and the features of the font id count
// here, whereas SkFont::measureText just adds up the glyphs' advances; the shaping tests rely on
// that difference.
float advanceOf(const std::string& text, int fontId, float size = 20)
{
    RivetTextItem item;
    makeShapedTextBlob(item, text, makeFont(fontId, 0xFF000000, 0, 0xFF111111, 0, size), {0, 0});
    return item.bounds.width();
}
} // namespace

// ---- typefaces

TEST(Typefaces, SharedEntriesAndUnknownIds)
{
    EXPECT_NE(typefaceForFont(3), nullptr);
    EXPECT_EQ(typefaceForFont(3), typefaceForFont(4));
    EXPECT_EQ(typefaceForFont(4), typefaceForFont(5));
    EXPECT_NE(typefaceForFont(6), nullptr);
    EXPECT_NE(typefaceForFont(12), nullptr);
    // Ids outside the table, above or below, resolve to id 0. Without the text fonts both sides
    // are null, and the comparison still holds.
    EXPECT_EQ(typefaceForFont(99), typefaceForFont(0));
    EXPECT_EQ(typefaceForFont(-1), typefaceForFont(0));
    EXPECT_EQ(makeFont(4, 0, 0, 0, 0, 10).font.getTypeface(), makeFont(5, 0, 0, 0, 0, 10).font.getTypeface());
    const RivetTextStyle s = makeFont(2, 0xFF123456, 2, 0xFF111111, 0, 17);
    EXPECT_EQ(s.font.getEdging(), SkFont::Edging::kSubpixelAntiAlias);
    EXPECT_EQ(s.font.getHinting(), SkFontHinting::kNone);
    EXPECT_TRUE(s.font.isSubpixel());
    EXPECT_EQ(s.font.getSize(), 17.0f);
    EXPECT_EQ(s.colour, 0xFF123456u);
    EXPECT_EQ(s.alignment, 2);
}

TEST(Typefaces, MissingOrCorruptFontFilesGiveNull)
{
    EXPECT_EQ(SkTypeface::MakeFromFile("/nonexistent/font.ttf", 0), nullptr);
    const char garbage[] = "this is not a font, only some bytes";
    EXPECT_EQ(SkTypeface::MakeFromData(SkData::MakeWithCopy(garbage, sizeof(garbage)), 0), nullptr);
    EXPECT_EQ(SkTypeface::MakeFromData(nullptr, 0), nullptr);
    // The counterpart to the failures above: valid font bytes held in memory do give a typeface.
    EXPECT_NE(makeTypefaceFromData(BinaryData::PluginSymbols_otf, size_t(BinaryData::PluginSymbols_otfSize)), nullptr);
}

TEST(Typefaces, TextFontsFromTheSupportFolder)
{
    // These ids depend on the support folder, so their typefaces must be non-null in one run and
    // null in the other. Ids 3 to 6 and 12 load in both runs and are checked in the test above.
    for (int id : {0, 1, 2, 7, 8, 9, 10, 11, 13})
        EXPECT_EQ(typefaceForFont(id) != nullptr, textFontsPresent()) << "font id " << id;
    if (!textFontsPresent())
    {
        // A null typeface is never cloned, and its text draws in the default face.
        EXPECT_EQ(makeFont(0, 0, 0, 0, 0, 20, {{wght, 800}}).font.getTypeface(), nullptr);
        EXPECT_GT(advanceOf("Text", 0), 0.0f);
        return;
    }
    EXPECT_NE(typefaceForFont(0), typefaceForFont(1));
    // Both styles start from the same typeface and size and differ just in the weight axis, so a
    // wider heavy text shows that the variation value reached the font.
    const RivetTextStyle heavy = makeFont(0, 0, 0, 0, 0, 20, {{wght, 800}});
    const RivetTextStyle light = makeFont(0, 0, 0, 0, 0, 20, {{wght, 500}});
    const char* text = "Weight measures";
    EXPECT_GT(heavy.font.measureText(text, std::strlen(text), SkTextEncoding::kUTF8),
              light.font.measureText(text, std::strlen(text), SkTextEncoding::kUTF8));
    // The slant is checked on the outline of one glyph, since slanting need not change its advance
    // and a width comparison could miss it.
    SkPath upright, slanted;
    const RivetTextStyle slantedStyle = makeFont(0, 0, 0, 0, 0, 20, {{slnt, -10}});
    const RivetTextStyle uprightStyle = makeFont(0, 0, 0, 0, 0, 20, {{slnt, 0}});
    uprightStyle.font.getPath(uprightStyle.font.unicharToGlyph('H'), &upright);
    slantedStyle.font.getPath(slantedStyle.font.unicharToGlyph('H'), &slanted);
    EXPECT_FALSE(upright == slanted);
}

// Letters a text's face lacks come through the interface's font manager: the Japanese, Korean and
// Chinese ones from the CJK face installed beside the text fonts (.textcjk.1 in the support folder),
// even where a system face has them too; the others from the system's faces first, then from the
// CJK face. The tests' fontconfig has no CJK face (like many a system): without the installed one
// those letters have no face at all, and a shaped text draws them as missing glyphs.
TEST(Typefaces, FallbackTakesCjkLettersFromTheInstalledFace)
{
    const bool installed = textFontsPresent();
    // Without the installed face the rows that use `cjk` expect no face at all, so one table
    // serves both runs.
    const char* cjk = installed ? "WenQuanYi Micro Hei" : "";
    struct Case
    {
        SkUnichar character;
        const char* family; ///< the face it falls back to; empty for none
    };
    const Case cases[] = {
        {'A', "DejaVu Sans Mono"},                          // the requested face has it
        {0x5D0, "DejaVu Sans"},                             // Hebrew: a system face
        {0x2013, "DejaVu Sans Mono"},                       // a dash both have: the system's first
        {0x65E5, cjk},                                      // a Han ideograph
        {0x3042, cjk},                                      // Hiragana
        {0xAC00, cjk},                                      // Hangul
        {0x3016, installed ? cjk : "DejaVu Math TeX Gyre"}, // a CJK bracket a system face has too
        {0x246A, cjk},                                      // a circled number only the CJK face has
        {0x20000, ""},                                      // beyond the first plane: no face has it
    };
    const sk_sp<SkFontMgr> manager = interfaceFontManager();
    const SkFontStyle style(500, SkFontStyle::kNormal_Width, SkFontStyle::kUpright_Slant);
    const char* english[] = {"en"};
    for (const Case& c : cases)
    {
        const sk_sp<SkTypeface> tf =
            manager->matchFamilyStyleCharacter("DejaVu Sans Mono", style, english, 1, c.character);
        // Stays empty when no face matches, so the one comparison below covers both a found face
        // and the expected lack of one.
        std::string family;
        if (tf != nullptr)
        {
            tf->getFamilyName(&family);
            EXPECT_NE(tf->unicharToGlyph(c.character), 0) << "U+" << std::hex << c.character;
        }
        EXPECT_EQ(family, c.family) << "U+" << std::hex << c.character;
        // Asks for the very same typeface object, not just the same family name. The `installed`
        // test is needed because `cjk` is empty without the face and would then equal the rows
        // that expect none.
        if (installed && std::string(c.family) == cjk)
            EXPECT_EQ(tf, cjkTypeface()) << "U+" << std::hex << c.character;
    }

    // A text shaped as the interface shapes it: the Japanese run in the installed face.
    RivetTextItem item;
    // Five Latin characters, space included, then two Japanese ones: the face changes between
    // them, so the last run holds exactly two glyphs. Without the installed face both have glyph
    // id 0, the missing glyph.
    makeShapedTextBlob(item, "Gain \u65E5\u672C", makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 14), {0, 0});
    ASSERT_NE(item.blob, nullptr);
    const auto& runs = item.blob->runs();
    ASSERT_FALSE(runs.empty());
    const auto& last = runs.back();
    ASSERT_EQ(last.glyphs.size(), 2u);
    for (const SkGlyphID g : last.glyphs)
        EXPECT_EQ(g != 0, installed);
    if (installed)
        EXPECT_EQ(last.font.getTypeface(), cjkTypeface().get());
}

TEST(Typefaces, FontCollectionRegistersTheListedIds)
{
    auto collection = rivetFontCollection();
    auto provider = collection->getAssetFontManager();
    ASSERT_NE(provider, nullptr);
    std::vector<std::string> expected;
    // The order is part of the check, because the vectors are compared element by element: 0, 2, 1
    // and later 13 before 11. Ids with a null typeface are skipped, so the full list gives 12
    // names with the text fonts and just those of ids 3, 4, 5 and 6 without them.
    for (int id : {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 13, 11})
        if (typefaceForFont(id) != nullptr)
            expected.push_back(fontFamilyName(id));
    std::vector<std::string> names;
    // The cast is unchecked: it relies on rivetFontCollection installing a TypefaceFontProvider as
    // its asset font manager. familyNames is not part of the general font manager interface.
    for (const SkString& n : static_cast<skia::textlayout::TypefaceFontProvider*>(provider.get())->familyNames())
        names.push_back(n.str());
    EXPECT_EQ(names, expected);
    // Ids 10 and 12 are not registered: the default manager's match stands in.
    for (int id : {10, 12})
    {
        // Id 12 has a typeface of its own in both runs, so getting "DejaVu Sans" for its name
        // shows that the lookup went past the registered faces.
        sk_sp<SkTypeface> tf = collection->matchTypeface(SkString(fontFamilyName(id)), SkFontStyle());
        ASSERT_NE(tf, nullptr);
        std::string family;
        tf->getFamilyName(&family);
        EXPECT_EQ(family, "DejaVu Sans") << "font id " << id;
    }
}

// ---- shaping

namespace
{
// Builds the blob as its base does and also notes the bidi level and typeface of each run, in the
// order in which the shaper reports them.
struct RecordingHandler : RivetSkTextBlobBuilderRunHandler
{
    using RivetSkTextBlobBuilderRunHandler::RivetSkTextBlobBuilderRunHandler;
    void runInfo(const RunInfo& info) override
    {
        RivetSkTextBlobBuilderRunHandler::runInfo(info);
        levels.push_back(info.fBidiLevel);
        // Raw pointers, not owned. A font with a null typeface is noted as the default face, so
        // the entries can be used without a null check.
        typefaces.push_back(info.fFont.getTypefaceOrDefault());
    }
    std::vector<int> levels;
    std::vector<SkTypeface*> typefaces;
};

// Shapes without the interface's own styles: the null feature list means that no OpenType features
// are requested explicitly. The shaper starts a new run wherever the direction, script, language
// or font iterator changes, and the width of 5000 is far more than these short texts need, so they
// stay on one line. `lang` is declared before `fonts`, which is given a pointer to it, and so is
// destroyed after it.
sk_sp<SkTextBlob> shapeWith(RecordingHandler& handler, const std::string& text, const SkFont& font)
{
    auto shaper = SkShaper::Make();
    const size_t n = text.size();
    auto bidi = SkShaper::MakeBiDiRunIterator(text.data(), n, 0xFE);
    auto script = SkShaper::MakeScriptRunIterator(text.data(), n, SkSetFourByteTag('Z', 'y', 'y', 'y'));
    auto lang = SkShaper::MakeStdLanguageRunIterator(text.data(), n);
    auto fonts = SkShaper::MakeFontMgrRunIterator(text.data(), n, font, SkFontMgr::RefDefault(), "Times",
                                                  SkFontStyle::Bold(), lang.get());
    shaper->shape(text.data(), n, *fonts, *bidi, *script, *lang, nullptr, 0, 5000, &handler);
    return handler.makeBlob();
}
} // namespace

TEST(Shaping, EmptyTextGivesNoGlyphsAndBoundsAtTheOrigin)
{
    RivetTextItem item;
    EXPECT_TRUE(item.text.empty());
    EXPECT_EQ(item.blob, nullptr);
    EXPECT_EQ(item.style.fontId, 0);
    EXPECT_EQ(item.style.size, 24.0f);
    EXPECT_EQ(item.style.alignment, 1);
    // Empty text still gets a position: its bounds have no width or height but sit at the offset,
    // (12, 30), instead of at zero.
    makeShapedTextBlob(item, "", makeFont(4, 0xFF000000, 0, 0xFF111111, 0, 17), {12, 30});
    EXPECT_EQ(item.blob, nullptr);
    EXPECT_EQ(item.bounds, SkRect::MakeLTRB(12, 30, 12, 30));
}

TEST(Shaping, FeaturesReachTheShaper)
{
    // Tabular digits in id 4; stylistic set 1 (narrow digits) in id 5.
    RivetTextItem item;
    makeShapedTextBlob(item, "0123456789", makeFont(4, 0xFF000000, 0, 0xFF111111, 0, 20), {0, 0});
    ASSERT_NE(item.blob, nullptr);
    const auto& run = item.blob->runs().front();
    ASSERT_EQ(run.positions.size(), 10u);
    // The first distance serves as the reference for all nine steps between the ten digits; equal
    // steps mean that each digit has the same advance. The tolerance absorbs float rounding.
    const float step = run.positions[1].fX - run.positions[0].fX;
    for (size_t k = 1; k < run.positions.size(); ++k)
        EXPECT_NEAR(run.positions[k].fX - run.positions[k - 1].fX, step, 1e-3f);
    // Ids 4 and 5 share one typeface and both are measured at size 20, so the narrower result can
    // come only from the features of id 5.
    EXPECT_LT(advanceOf("0123456789", 5), advanceOf("0123456789", 4));
    // Kerning: "AV" closer than its two advances.
    const SkFont font = makeFont(4, 0, 0, 0, 0, 20).font;
    // measureText applies no kerning, so it gives the plain sum of the two advances. The margin of
    // 0.1 keeps a mere rounding difference from passing as kerning.
    EXPECT_LT(advanceOf("AV", 4), font.measureText("AV", 2, SkTextEncoding::kUTF8) - 0.1f);
}

TEST(Shaping, MixedDirectionRunsInVisualOrder)
{
    const std::string text = "abc \u05D0\u05D1\u05D2 12";
    const SkFont font(nullptr, 20);
    RecordingHandler handler(text.c_str(), {0, 0});
    sk_sp<SkTextBlob> blob = shapeWith(handler, text, font);
    ASSERT_NE(blob, nullptr);
    // Logically the levels are 0 for "abc ", 1 for the Hebrew with its space and 2 for "12", as
    // digits after right-to-left letters get the next even level. On the line the digits stand to
    // the left of the Hebrew, so the runs arrive as 0, 2, 1 and the Hebrew one has index 2.
    EXPECT_EQ(handler.levels, (std::vector<int>{0, 2, 1}));
    // The Hebrew run (with the space that follows it) runs right to left: space, gimel, bet, alef.
    const auto& hebrew = blob->runs()[2];
    const SkTypeface* tf = hebrew.font.getTypefaceOrDefault();
    EXPECT_EQ(hebrew.utf8, "\u05D0\u05D1\u05D2 ");
    ASSERT_EQ(hebrew.glyphs.size(), 4u);
    EXPECT_EQ(hebrew.glyphs[0], tf->unicharToGlyph(' '));
    EXPECT_EQ(hebrew.glyphs[1], tf->unicharToGlyph(0x5D2));
    EXPECT_EQ(hebrew.glyphs[3], tf->unicharToGlyph(0x5D0));
    // Clusters are offsets into the run's own text.
    for (const auto& run : blob->runs())
        for (uint32_t c : run.clusters)
            EXPECT_LT(c, run.utf8.size());
    // Positions are measured along the whole line and do not restart in each run, which is why
    // those of two runs can be compared.
    EXPECT_LT(blob->runs()[0].positions.back().fX, blob->runs()[1].positions.front().fX);
}

TEST(Shaping, MissingCharactersFallBackToAnotherTypeface)
{
    const RivetTextStyle style = makeFont(4, 0xFF000000, 0, 0xFF111111, 0, 20);
    // Precondition: if this face had the letter, no fallback would happen and the rest would prove
    // nothing. With it lacking, "AB" stays in the requested face and the alef makes a second run
    // in another one.
    ASSERT_EQ(style.font.unicharToGlyph(0x5D0), 0);
    const std::string text = "AB\u05D0";
    RecordingHandler handler(text.c_str(), {0, 0});
    shapeWith(handler, text, style.font);
    ASSERT_EQ(handler.typefaces.size(), 2u);
    EXPECT_NE(handler.typefaces[0], handler.typefaces[1]);
    EXPECT_NE(handler.typefaces[1]->unicharToGlyph(0x5D0), 0);
}

TEST(Shaping, ValidTextReportsNothingAndBadUtf8StaysInside)
{
    // The capture ends before the first ASSERT, because a failing ASSERT returns from the test and
    // would leave stdout captured.
    testing::internal::CaptureStdout();
    RivetTextItem item;
    makeShapedTextBlob(item, "Gain -6.0 dB", makeFont(0, 0xFF000000, 1, 0xFF111111, 0, 14), {0, 0});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(item.blob, nullptr);
    EXPECT_GT(item.bounds.width(), 0);
    EXPECT_GT(item.bounds.height(), 0);

    // Bad bytes, a truncated sequence at the very end: one replacement glyph each.
    const std::string bad = std::string("a\xFF") + "\xE2\x82";
    makeShapedTextBlob(item, bad, makeFont(0, 0xFF000000, 1, 0xFF111111, 0, 14), {0, 0});
    ASSERT_NE(item.blob, nullptr);
    // Summed over all runs, since the replacement glyphs may come from another face and so lie in
    // a run of their own. The text has four bytes, "a" and three that form no valid character, and
    // each accounts for one glyph: the two bytes of the cut-off sequence are not merged.
    size_t glyphs = 0;
    for (const auto& run : item.blob->runs())
        glyphs += run.glyphs.size();
    EXPECT_EQ(glyphs, 4u);
}

TEST(Shaping, CharactersNoFontHasShapeAsTheMissingGlyph)
{
    RivetTextItem item;
    // A valid code point of four UTF-8 bytes, so this is the case of a missing face and not of bad
    // input: one glyph for the character, with id 0.
    makeShapedTextBlob(item, "\U0010FFFD", makeFont(0, 0xFF000000, 1, 0xFF111111, 0, 14), {0, 0});
    ASSERT_NE(item.blob, nullptr);
    ASSERT_EQ(item.blob->runs().size(), 1u);
    ASSERT_EQ(item.blob->runs()[0].glyphs.size(), 1u);
    EXPECT_EQ(item.blob->runs()[0].glyphs[0], 0);
}

// ---- drawing a text item

TEST(DrawTextBlob, AlignsInsideTheBox)
{
    RivetTextItem item;
    item.style.alignment = 2;
    // The item is 30 wide and 8 high. In the 100 x 20 box it is centred vertically, (20 - 8) / 2 =
    // 6, and its left edge goes to 100 - 30 = 70 for alignment 2, 0 for alignment 0 and (100 - 30)
    // / 2 = 35 for alignment 1. Its own origin (10, -8) drops out. With a null canvas drawTextBlob
    // only works out the rectangle.
    item.bounds = SkRect::MakeLTRB(10, -8, 40, 0);
    EXPECT_EQ(drawTextBlob(item, nullptr, {0, 0}, SkRect::MakeLTRB(0, 0, 100, 20)), SkRect::MakeLTRB(70, 6, 100, 14));
    item.style.alignment = 0;
    EXPECT_EQ(drawTextBlob(item, nullptr, {0, 0}, SkRect::MakeLTRB(0, 0, 100, 20)), SkRect::MakeLTRB(0, 6, 30, 14));
    item.style.alignment = 1;
    EXPECT_EQ(drawTextBlob(item, nullptr, {0, 0}, SkRect::MakeLTRB(0, 0, 100, 20)), SkRect::MakeLTRB(35, 6, 65, 14));
    // An empty box: only the offset.
    EXPECT_EQ(drawTextBlob(item, nullptr, {3, 4}, SkRect::MakeLTRB(0, 0, 0, 20)), SkRect::MakeLTRB(13, -4, 43, 4));
}

TEST(DrawTextBlob, StrokePassOnlyWithAStrokeWidth)
{
    for (int strokeWidth : {0, 4})
    {
        // A new raster for each width, so red left by one pass cannot count in another.
        Raster r(80, 40);
        RivetTextItem item;
        makeShapedTextBlob(item, "I", makeFont(4, 0xFF0000FF, 1, 0xFFFF0000, strokeWidth, 30), {0, 0});
        drawTextBlob(item, r.canvas, {0, 0}, SkRect::MakeLTRB(0, 0, 80, 40));
        bool red = false, blue = false;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
            {
                const uint32_t p = r.at(x, y);
                // Takes only nearly pure colours: one channel above 0xC0 and the other below 0x20.
                // Antialiased pixels where fill and stroke mix count as neither, so red can come
                // only from the stroke colour and blue only from the fill.
                red = red || (((p >> 16) & 0xFF) > 0xC0 && (p & 0xFF) < 0x20);
                blue = blue || ((p & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) < 0x20);
            }
        EXPECT_TRUE(blue) << "stroke width " << strokeWidth;
        EXPECT_EQ(red, strokeWidth > 0) << "stroke width " << strokeWidth;
    }
}

TEST(DrawTextBlob, SizeZeroDrawsNothing)
{
    Raster r(40, 40);
    RivetTextItem item;
    makeShapedTextBlob(item, "Text", makeFont(0, 0xFF000000, 1, 0xFF111111, 0, 0), {0, 0});
    drawTextBlob(item, r.canvas, {0, 0}, SkRect::MakeLTRB(0, 0, 40, 40));
    EXPECT_FALSE(r.anyPixel());
}

// ---- paragraphs

TEST(Paragraphs, BuildsOncePerWidthAndThrowsWithoutLayout)
{
    RivetParagraph p;
    p.reset(false);
    p.addText("Some words to lay out", makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 14));
    // Text has to be added before the layout. Asking for the same width again keeps the built
    // paragraph, while another width builds a new one.
    p.layout(100);
    const auto* first = p.paragraph.get();
    p.layout(100);
    EXPECT_EQ(p.paragraph.get(), first);
    p.layout(120);
    EXPECT_NE(p.paragraph.get(), first);

    Raster r(200, 50);
    EXPECT_NO_THROW(p.paintAligned(r.canvas, 0, 0, SkRect::MakeWH(200, 50)));
    // Adding text after a layout makes that layout invalid: the height is no longer valid and
    // painting throws until layout runs again. The later layout(120) must therefore rebuild,
    // although 120 was also the last width used.
    p.addText(" and more", makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 14));
    EXPECT_FALSE(p.height().isValid());
    // Written out instead of using EXPECT_THROW, so that the message can be checked too. The line
    // after the call is reached only if nothing was thrown.
    try
    {
        p.paintAligned(r.canvas, 0, 0, SkRect::MakeWH(200, 50));
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "TNWChecked: value not valid");
    }
    p.layout(120);
    EXPECT_NO_THROW(p.paintAligned(r.canvas, 0, 0, SkRect::MakeWH(200, 50)));
}

TEST(Paragraphs, CentredPlacesTheLayoutWidth)
{
    auto make = [] {
        RivetParagraph p;
        p.reset(false);
        p.addText("ab", makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 14));
        p.layout(100);
        return p;
    };
    RivetParagraph aligned = make(), direct = make();
    Raster a(200, 50), b(200, 50);
    // Alignment 1 centres the layout width of 100 and not the much narrower "ab": (200 - 100) / 2
    // = 50, the x that the direct paint uses.
    aligned.paintAligned(a.canvas, 1, 0, SkRect::MakeWH(200, 50));
    direct.paragraph->paint(b.canvas, 50, 0);
    // Two blank pictures would also be equal, so this makes sure that something was drawn before
    // the buffers are compared.
    EXPECT_TRUE(a.anyPixel());
    EXPECT_EQ(a.memory, b.memory);
}

TEST(Paragraphs, EllipsisKeepsOneLineWrappingOtherwise)
{
    const std::string text = "A sentence that is clearly much wider than the narrow width it is given";
    for (bool ellipsis : {true, false})
    {
        RivetParagraph p;
        p.reset(ellipsis);
        p.addText(text, makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 14));
        p.layout(120);
        ASSERT_NE(p.paragraph, nullptr);
        if (ellipsis)
        {
            EXPECT_EQ(p.paragraph->lineNumber(), 1u);
            EXPECT_LE(p.paragraph->getLongestLine(), 120.0f);
            // The lower limit shows that the line is filled with text up to the cut and not
            // reduced to little more than the ellipsis.
            EXPECT_GT(p.paragraph->getLongestLine(), 60.0f);
            // Cut inside the text: the far right is not the end of the text.
            EXPECT_LT(p.paragraph->getGlyphPositionAtCoordinate(1000, 5).position, int32_t(text.size()));
        }
        else
        {
            EXPECT_GT(p.paragraph->lineNumber(), 2u);
            EXPECT_LE(p.paragraph->getLongestLine(), 120.0f);
        }
    }
}

TEST(Paragraphs, CodePointQueries)
{
    RivetParagraph p;
    p.reset(false);
    // 13 code points in 17 UTF-8 bytes, as the two accented letters take two bytes each and the
    // check mark three. The queries below count code points: the first word is [0, 5), the space
    // is 5, the second word is [6, 11) and the end is 13. The width of 1000 keeps it on one line,
    // so each word gives a single rectangle.
    p.addText("h\u00E9llo w\u00F6rld \u2714", makeFont(0, 0xFF000000, 0, 0xFF111111, 0, 20));
    p.layout(1000);
    auto& para = *p.paragraph;
    const auto hello = para.getRectsForRange(0, 5, skia::textlayout::RectHeightStyle::kTight,
                                             skia::textlayout::RectWidthStyle::kTight);
    const auto world = para.getRectsForRange(6, 11, skia::textlayout::RectHeightStyle::kTight,
                                             skia::textlayout::RectWidthStyle::kTight);
    ASSERT_EQ(hello.size(), 1u);
    ASSERT_EQ(world.size(), 1u);
    EXPECT_NEAR(hello[0].rect.fLeft, 0, 1e-3);
    EXPECT_GT(world[0].rect.fLeft, hello[0].rect.fRight);
    EXPECT_GT(hello[0].rect.height(), 10);
    // The second code point ("é"): left half gives 1, right half 2.
    const auto e = para.getRectsForRange(1, 2, skia::textlayout::RectHeightStyle::kTight,
                                         skia::textlayout::RectWidthStyle::kTight);
    ASSERT_EQ(e.size(), 1u);
    const float y = e[0].rect.centerY();
    EXPECT_EQ(para.getGlyphPositionAtCoordinate(e[0].rect.fLeft + e[0].rect.width() * 0.25f, y).position, 1);
    EXPECT_EQ(para.getGlyphPositionAtCoordinate(e[0].rect.fLeft + e[0].rect.width() * 0.75f, y).position, 2);
    // A point far outside the text gives its end, and the answer is 13, not the byte length 17.
    EXPECT_EQ(para.getGlyphPositionAtCoordinate(5000, 5000).position, 13);
    EXPECT_EQ(para.getWordBoundary(2), (skia::textlayout::SkRange<size_t>{0, 5}));
    EXPECT_EQ(para.getWordBoundary(8), (skia::textlayout::SkRange<size_t>{6, 11}));
}

TEST(TextBlocks, DrawsOnlyAPublishedLaidOutParagraph)
{
    RivetTextBlock block;
    EXPECT_EQ(block.style.fontId, 1);
    EXPECT_EQ(block.style.colour, 0xFFFFFFFFu);
    EXPECT_EQ(block.style.size, 14.0f);
    block.setParagraphText("Help text");
    EXPECT_FALSE(block.paragraphHeight().isValid());
    Raster r(200, 40);
    // Nothing has been published yet, so the painter has no paragraph and leaves the canvas
    // untouched instead of throwing.
    block.painter->paint(r.canvas);
    EXPECT_FALSE(r.anyPixel());
    // Layout makes the height valid but does not reach the painter: the next paint is still blank,
    // and the text appears only after publishParagraph. The order is therefore set text, lay out,
    // publish, paint.
    block.paragraph->layout(200);
    ASSERT_TRUE(block.paragraphHeight().isValid());
    EXPECT_GT(block.paragraphHeight().get(), 10.0f);
    block.painter->paint(r.canvas);
    EXPECT_FALSE(r.anyPixel());
    block.publishParagraph();
    block.painter->paint(r.canvas);
    EXPECT_TRUE(r.anyPixel());
    // New text never changes the paragraph the painter holds.
    const auto published = block.paragraph;
    // The block moves on to a new paragraph object, while the published one keeps its valid layout
    // width. The painter can go on drawing the old text until the new one is laid out and
    // published.
    block.setParagraphText(" more");
    EXPECT_NE(block.paragraph, published);
    EXPECT_TRUE(published->layoutWidth.isValid());
}
