// The shared framework helpers: unit glyphs, curly quotes and the arithmetic of the physical pixel
// size (the walk over real windows is DisplayTest.cpp).

#include "framework/processor/RivetFrameworkHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Checks the helpers against fixed inputs and exact expected results, without opening a window.
// The glyph and quote tests compare whole strings, the pixel test compares floats without
// tolerance. No state is shared, so the tests can run in any order.
TEST(FrameworkHelpers, UnitGlyphs)
{
    struct Case
    {
        const char* unit;
        int style;
        juce::juce_wchar glyph;
    };
    // Style 7 stands for an unknown style and must give the glyph of style 0; BPM has one glyph
    // for all styles.
    const Case cases[] = {
        {"ms", 1, 0xEB06},     {"ms", 2, 0xEC06},  {"ms", 0, 0xE806},  {"ms", 7, 0xE806},  {"dB/Oct", 1, 0xEB00},
        {"dB/Oct", 2, 0xEC00}, {"kHz", 0, 0xE801}, {"Hz", 2, 0xEC02},  {"dB", 1, 0xEB03},  {"%", 0, 0xE804},
        {"s", 2, 0xEC05},      {"BPM", 0, 0xE808}, {"BPM", 1, 0xE808}, {"BPM", 2, 0xE808}, {"x", 1, 0xE809},
        {"#", 2, 0x266F},      {"b", 0, 0x266D},   {"b", 1, 0x266D},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitToSymbolGlyphs(c.unit, c.style), juce::String::charToString(c.glyph))
            << c.unit << " style " << c.style;
    // Matching is exact: other letter case, added spaces or part of a unit returns the text as it
    // came.
    for (const char* unchanged : {"MS", "Ms", "db", "DB", "dB ", " dB", "bpm", "X", "#b", "", "Oct", "dB/oct"})
        for (int style : {0, 1, 2})
            EXPECT_EQ(unitToSymbolGlyphs(unchanged, style), unchanged) << "'" << unchanged << "' style " << style;
}

TEST(FrameworkHelpers, CurlyQuotes)
{
    // Empty text still gets both quotes, U+201C and U+201D, written here as UTF-8 bytes.
    EXPECT_EQ(addCurlyQuotes(""), juce::String::fromUTF8("\xe2\x80\x9c\xe2\x80\x9d"));
    EXPECT_EQ(addCurlyQuotes("Vinyl Warmth"), juce::String::fromUTF8("\xe2\x80\x9cVinyl Warmth\xe2\x80\x9d"));
}

TEST(FrameworkHelpers, PhysicalPixelArithmetic)
{
    EXPECT_EQ(physicalPixelSizeFor(150, 2.0f, 100), 3.0f);  // 100 px in an editor scaled 1.5, display scale 2
    EXPECT_EQ(physicalPixelSizeFor(101, 1.5f, 100), 1.52f); // 151.5 is raised to 152
    EXPECT_EQ(physicalPixelSizeFor(100, 1.0f, 100), 1.0f);
    // The product, 4,000,000,000, exceeds the int range and is held at its maximum before the
    // division by 1.
    EXPECT_EQ(physicalPixelSizeFor(2000000000, 2.0f, 1), float(std::numeric_limits<int>::max()));
    // A zero width gives a result that is not finite, whereas a null component below gives 0.
    EXPECT_FALSE(std::isfinite(physicalPixelSizeFor(0, 2.0f, 0)));
    EXPECT_FALSE(std::isfinite(physicalPixelSizeFor(10, 2.0f, 0)));
    EXPECT_EQ(getPhysicalPixelSize(nullptr), 0.0f);
}
