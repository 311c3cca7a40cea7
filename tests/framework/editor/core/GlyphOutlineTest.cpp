// The symbol glyphs the editor and the preset browser draw have outlines in the embedded fonts.

#include "platform/skia/core/SkPath.h"
#include "platform/skia/text/SkFont.h"

#include "framework/graphics/RivetFonts.h"

#include <gtest/gtest.h>

TEST(EditorGlyphs, EveryDrawnSymbolHasAnOutline)
{
    const SkUnichar symbols[] = {0xE104, 0xE110, 0xE111, 0xE113, 0xE114, 0xE118, 0xE11B, 0xE11C, 0xE11D, 0xE11E, 0xE120,
                                 0xE207, 0xE208, 0xE23A, 0xE23B, 0xE80A, 0xE80B, 0xE906, 0xE907, 'A',    'B'};
    const SkFont symbolFont(juce::typefaceForFont(3), 20);
    ASSERT_NE(symbolFont.getTypeface(), nullptr);
    for (SkUnichar c : symbols)
    {
        const SkGlyphID glyph = symbolFont.unicharToGlyph(c);
        SkPath path;
        EXPECT_NE(glyph, 0) << std::hex << c;
        EXPECT_TRUE(symbolFont.getPath(glyph, &path) && !path.isEmpty()) << std::hex << c;
    }
    // The plug-in marks: "A" (the task column's emblem) and "D" (three dots).
    for (const auto& [c, size] : {std::pair<SkUnichar, float>{'A', 62.0f}, {'D', 46.0f}})
    {
        const SkFont marks(juce::typefaceForFont(6), size);
        ASSERT_NE(marks.getTypeface(), nullptr);
        SkPath path;
        const SkGlyphID glyph = marks.unicharToGlyph(c);
        EXPECT_NE(glyph, 0) << char(c);
        EXPECT_TRUE(marks.getPath(glyph, &path) && !path.isEmpty()) << char(c);
    }
}
