// Colour palettes, the component colour lookup, the themes and the shared look and feel.
#include "framework/graphics/RivetLookAndFeel.h"
#include "framework/graphics/RivetSkiaComponent.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace juce;

// Ids are kept sorted with a slot for each pair given, repeats included. Of the two pairs for 5
// the value 7 ends up in the first slot, which is the one find reads, and the other slot stays 0;
// toPairs shows both as {5, 7}, {5, 0}.
TEST(RivetColorPalette, SortedIdsWithRepeatsTheLastPairWins)
{
    const RivetColorPalette p({{5, 1}, {3, 2}, {5, 7}, {9, 4}});
    EXPECT_EQ(p.ids, (std::vector<int>{3, 5, 5, 9}));
    EXPECT_EQ(p.find(5), 7u);
    EXPECT_EQ(p.find(3), 2u);
    // find answers 0 for an absent id, the same as for a stored 0, so only contains tells the two
    // apart.
    EXPECT_EQ(p.find(4), 0u);
    EXPECT_FALSE(p.contains(4));
    EXPECT_EQ(p.toPairs(), (RivetColourPairs{{3, 2}, {5, 7}, {5, 0}, {9, 4}}));
}

TEST(RivetLookAndFeel, ThemesPaletteAndJuceColourTable)
{
    auto lnf = RivetLookAndFeelWrapper::getShared();
    lnf->setTheme(2); // the shared instance may have been changed by an earlier test
    EXPECT_EQ(lnf->uiScalePercent.load(), 100);
    const std::pair<int, uint32_t> lightChecks[] = {
        {0x3000006, 0xFFF2F2F2}, {0x1000900, 0x4C3388FF}, {0x1001B00, 0xFFF2F2F2}, {0x3000001, 0xFFC24C53}};
    for (const auto& [id, colour] : lightChecks)
        EXPECT_EQ(lnf->palette.find(id), colour) << std::hex << id;

    // A theme change has to reach two stores, the palette and JUCE's own colour table. JUCE gives
    // one colour per id, so an id repeated in the palette with differing values would fail here
    // too.
    auto juceTableMatches = [&] {
        for (const auto& [id, colour] : lnf->palette.toPairs())
            if (lnf->findColour(id).getARGB() != colour)
                return false;
        return true;
    };
    EXPECT_TRUE(juceTableMatches());

    lnf->setTheme(1);
    EXPECT_EQ(lnf->theme.load(), 1);
    const std::pair<int, uint32_t> darkChecks[] = {
        {0x3000006, 0xFF0D0D0D}, {0x1000900, 0xA6408FFF}, {0x1001B00, 0xFF383838}, {0x3000001, 0xFFC24C53}};
    for (const auto& [id, colour] : darkChecks)
        EXPECT_EQ(lnf->palette.find(id), colour) << std::hex << id;
    EXPECT_TRUE(juceTableMatches());
    lnf->setTheme(2);
    EXPECT_EQ(lnf->palette.find(0x3000006), 0xFFF2F2F2u);

    // No theme at all is not the same as theme 0: the empty argument picks the base list, while 0
    // gives the light one, just as 2 does.
    EXPECT_EQ(RivetLookAndFeel::themeColours({}), RivetThemeColours::base);
    EXPECT_EQ(RivetLookAndFeel::themeColours(1), RivetThemeColours::dark);
    EXPECT_EQ(RivetLookAndFeel::themeColours(2), RivetThemeColours::light);
    EXPECT_EQ(RivetLookAndFeel::themeColours(0), RivetThemeColours::light);
}

TEST(RivetLookAndFeel, ThemeConstantsAreTheHueSaturationBrightnessColours)
{
    // A brightness of 0.95 gives 0.95 * 255 = 242.25, rounded to 0xF2, hence 0xFFF2F2F2.
    auto grey = [](float b) { return Colour(0.0f, 0.0f, b, 1.0f).getARGB(); };
    // The uint8 type of the last argument selects the constructor with an 8-bit alpha; a float
    // there would be read as 0 to 1. Alpha 76 is the 0x4C of 0x4C3388FF, and saturation 0.8 leaves
    // (1 - 0.8) * 255 = 51 = 0x33 for red.
    auto hsb = [](float h, float s, float b, uint8 a) { return Colour(h, s, b, a).getARGB(); };
    // A missing id yields 0, which no row expects, so a constant dropped from its list fails its
    // row.
    auto find = [](const RivetColourPairs& list, int id) {
        for (const auto& [i, c] : list)
            if (i == id)
                return c;
        return 0u;
    };
    using namespace RivetThemeColours;
    struct Row
    {
        const RivetColourPairs& list;
        int id;
        uint32_t formed;
    };
    const Row rows[] = {
        {light, 0x3000006, grey(0.95f)},
        {light, 0x3000008, grey(0.95f)},
        {light, 0x3000009, grey(0.95f)},
        {light, 0x1000700, grey(0.95f)},
        {light, 0x1001B00, grey(0.95f)},
        {light, 0x1000400, grey(0.45f)},
        {dark, 0x3000006, grey(0.05f)},
        {dark, 0x3000008, grey(0.225f)},
        {dark, 0x3000009, grey(0.165f)},
        {dark, 0x1000700, grey(0.165f)},
        {dark, 0x1001B00, grey(0.22f)},
        {dark, 0x1000400, grey(0.65f)},
        {light, 0x3000005, 0xD9000000},
        {dark, 0x3000005, 0xD9FFFFFF},
        {light, 0x1000401, 0x26000000},
        {dark, 0x1000401, 0x26FFFFFF},
        {light, 0x1000600, 0xD9000000},
        {dark, 0x1001C00, 0xD9FFFFFF},
        {light, 0x3000007, hsb(0.990113f, 0.4f, 1.0f, 140)},
        {dark, 0x3000007, hsb(0.990113f, 0.6082474f, 1.0f, 140)},
        {light, 0x1000900, hsb(0.5972222f, 0.8f, 1.0f, 76)},
        {dark, 0x1000900, hsb(0.5972222f, 0.75f, 1.0f, 166)},
        {base, 0x1000202, hsb(0.5472222f, 0.67f, 0.78f, 102)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(find(r.list, r.id), r.formed) << std::hex << r.id;
    // The rows check 11 ids each of light and dark but a single one of base, so the sizes catch an
    // entry added or removed outside the table.
    EXPECT_EQ(light.size(), 14u);
    EXPECT_EQ(dark.size(), 14u);
    EXPECT_EQ(base.size(), 9u);
}

TEST(Scaffold, FindColourFallsBackAndSetColourCopiesOnWrite)
{
    RivetComponent c;
    auto& s = *c.scaffold;
    EXPECT_EQ(s.findColour(0x12345), 0u) << "in neither palette";
    EXPECT_EQ(s.findColour(0x3000001), 0xFFC24C53u) << "the look and feel's";
    EXPECT_EQ(std::atomic_load(&s.palette), nullptr);

    // Cleared first, so that the check after setColour can tell whether the call touched the flag.
    c.scaffold->dirty.store(false);
    s.setColour(0x3000001, 0xFF010203);
    EXPECT_EQ(s.findColour(0x3000001), 0xFF010203u) << "own palette first";
    EXPECT_FALSE(s.dirty.load()) << "setColour never sets dirty";

    // Holding the shared pointer keeps this palette alive, so a later palette can't reuse its
    // address and the pointer comparisons below stay meaningful.
    const auto held = std::atomic_load(&s.palette);
    s.setColour(0x3000001, 0xFF010203);
    EXPECT_EQ(std::atomic_load(&s.palette), held) << "same value: same palette";
    s.setColour(0x3000001, 0xFF040506);
    EXPECT_EQ(std::atomic_load(&s.palette), held) << "known id: in place";
    EXPECT_EQ(held->find(0x3000001), 0xFF040506u);

    // An unknown id changes the sorted id list itself, so a grown copy is published instead and
    // carries the earlier colours over.
    s.setColour(7, 0xFF070707);
    const auto grown = std::atomic_load(&s.palette);
    EXPECT_NE(grown, held) << "new id: new palette";
    EXPECT_FALSE(held->contains(7)) << "a reader holding the old palette finishes on it";
    EXPECT_EQ(held->find(0x3000001), 0xFF040506u);
    EXPECT_EQ(s.findColour(7), 0xFF070707u);
    EXPECT_EQ(s.findColour(0x3000001), 0xFF040506u);
}

// The wrapper lives only as long as someone owns it, so this needs every holder from earlier tests
// to be gone.
TEST(RivetLookAndFeelWrapper, SharedWhileHeldRecreatedAfterRelease)
{
    // A weak pointer observes the instance without keeping it alive.
    std::weak_ptr<RivetLookAndFeelWrapper> first;
    {
        auto a = RivetLookAndFeelWrapper::getShared();
        auto b = RivetLookAndFeelWrapper::getShared();
        EXPECT_EQ(a, b);
        EXPECT_EQ(&LookAndFeel::getDefaultLookAndFeel(), a.get());
        first = a;
    }
    EXPECT_TRUE(first.expired()) << "nobody holds it any more";
    // getDefaultLookAndFeel returns a reference and can't signal absence, so the type of the
    // object is tested instead.
    EXPECT_EQ(dynamic_cast<RivetLookAndFeel*>(&LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "JUCE's own default again";
    auto again = RivetLookAndFeelWrapper::getShared();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(&LookAndFeel::getDefaultLookAndFeel(), again.get());
    EXPECT_EQ(again->theme.load(), 2);
}
