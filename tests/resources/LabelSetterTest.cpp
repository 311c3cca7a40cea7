// The drawing generator's label setter on its own: right-to-left order of a mixed Arabic label,
// Latin letters without ligatures, a character only the second font has, and a text no font has.
#include "resources/drawing/DrawingGeneratorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace
{
LabelLanguage language(const std::string& tag, std::vector<FontFile> fonts)
{
    LabelLanguage l;
    l.tag = tag;
    l.fonts = std::move(fonts);
    return l;
}

const FontFile labelFont{HALDEN_DEJAVU_CONDENSED_BOLD, 0, 0.0f};
const FontFile cjkFont{HALDEN_CJK_FONT, 0, 0.0f};

/// Whether `part`'s outline, moved right by `dx`, is a piece of `whole`'s (same points in order).
bool containsShifted(const PathData& whole, const PathData& part, float dx)
{
    for (std::size_t start = 0; start + part.xy.size() <= whole.xy.size(); start += 2)
    {
        bool same = true;
        for (std::size_t i = 0; i < part.xy.size() && same; i += 2)
            same = std::abs(whole.xy[start + i] - (part.xy[i] + dx)) < 0.01f
                   && std::abs(whole.xy[start + i + 1] - part.xy[i + 1]) < 0.01f;
        if (same)
            return true;
    }
    return false;
}

int contours(const PathData& p)
{
    int n = 0;
    for (int v : p.verbs)
        n += v == 0 ? 1 : 0;
    return n;
}
} // namespace

// "33.3 دورة" read right to left: the number first, so it stands at the right end, as it is set
// alone; the Arabic word to its left.
TEST(LabelSetter, ANumberInAnArabicLabelStandsAtItsRightEnd)
{
    const TextSetter setter(language("ar", {labelFont}));
    const std::string label = "33.3 \xd8\xaf\xd9\x88\xd8\xb1\xd8\xa9";
    const TextOutline whole = setter.placeCentredY(label, 9.0f, 0.0f, 10.0f);
    const TextOutline number = setter.placeCentredY("33.3", 9.0f, 0.0f, 10.0f);
    const float dx = setter.advance(label, 9.0f) - setter.advance("33.3", 9.0f);
    ASSERT_GT(dx, 5.0f);
    EXPECT_TRUE(containsShifted(whole.path, number.path, dx)) << "the number at the right end";
    EXPECT_FALSE(containsShifted(whole.path, number.path, 0.0f)) << "not at the left";
}

// Latin labels keep every letter ("ff" is no ligature), and a translation replaces the text.
TEST(LabelSetter, LatinWithoutLigaturesAndTranslatedTexts)
{
    LabelLanguage french = language("fr", {labelFont, cjkFont});
    french.texts = {{"INPUT", "ENTR\xc3\x89" "E"}};
    const TextSetter setter(french);
    EXPECT_EQ(contours(setter.placeCentredY("Off", 9.0f, 0.0f, 10.0f).path), 4); // O has two
    EXPECT_EQ(setter.translate("INPUT"), "ENTR\xc3\x89" "E");
    EXPECT_EQ(setter.translate("OUTPUT"), "OUTPUT");
    EXPECT_GT(setter.advance("INPUT", 9.0f), TextSetter(labelFont.path).advance("INPUT", 9.0f));
}

// A character the first font lacks comes from the next; one that no font has is an error, not a
// label drawn with a hole.
TEST(LabelSetter, FallsBackFontByFontAndRefusesWhatNoFontHas)
{
    const TextSetter latinFirst(language("ja", {labelFont, cjkFont}));
    EXPECT_GT(latinFirst.advance("\xe5\x85\xa5\xe5\x8a\x9b", 9.0f), 12.0f); // 入力
    const TextSetter latinOnly(language("ja", {labelFont}));
    EXPECT_THROW(latinOnly.advance("\xe5\x85\xa5\xe5\x8a\x9b", 9.0f), std::runtime_error);
}

// Accented capitals and a cedilla stay inside the band, however tight it is.
TEST(LabelSetter, AccentsStayInsideTheBand)
{
    const TextSetter setter(language("pt", {labelFont}));
    for (const float height : {7.0f, 8.0f, 9.0f, 12.0f})
    {
        const Box band{0.0f, 2.0f, 60.0f, height};
        const TextOutline out = setter.fit("LIBERA\xc3\x87\xc3\x83O", 9.0f, band);
        EXPECT_GE(out.ink.y, band.y) << height;
        EXPECT_LE(out.ink.y + out.ink.h, band.y + band.h) << height;
        EXPECT_GT(out.ink.h, 0.6f * height) << height;
    }
}
