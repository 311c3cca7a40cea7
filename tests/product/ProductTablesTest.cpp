/*
 * Pins the product's constant tables and texts: meter elements, channel counts, language lists,
 * names, addresses and file paths. Much of it is checked across tables rather than alone, so meter
 * bounds are compared with the parameter descriptions and the version with the addresses and paths
 * that contain it. An edit to one table can therefore fail a test that names another. The tests
 * only read the tables, so they can run in any order.
 */
#include "product/data/MeterElements.h"
#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetLanguageLists.h"
#include "product/data/RivetLayoutChannelCounts.h"
#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/MeterIds.h"

#include "framework/graphics/language/RivetLanguage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

namespace
{
// Runs the look-up and turns its std::out_of_range into the message text, so a test can compare
// the wording as well as the type. An exception of another type passes through and fails the
// calling test.
template <typename Lookup>
std::string outOfRangeMessage(Lookup lookup)
{
    try
    {
        lookup();
    }
    catch (const std::out_of_range& e)
    {
        return e.what();
    }
    // Reached when the look-up succeeds. The text differs from the expected message, so a key that
    // is wrongly present shows up as a plain mismatch.
    return "no exception";
}
} // namespace

TEST(MeterElements, KeyedById)
{
    const auto& elements = meterElements();
    // Ids run from 0 to 4, which makes 5 and -1 below the nearest keys outside the table on either
    // side.
    ASSERT_EQ(elements.size(), 5u);
    for (const auto& [id, e] : elements)
        EXPECT_EQ(e.id, id);
    // The wording, with its two spaces, is the one libc++ uses. A standard library that words the
    // exception differently would fail here even though the look-up is refused.
    EXPECT_EQ(outOfRangeMessage([] { meterElements().at(5); }), "map::at:  key not found");
    EXPECT_EQ(outOfRangeMessage([] { meterElements().at(-1); }), "map::at:  key not found");
    // Elements keep references to their records: the same record on every look-up.
    EXPECT_EQ(&meterElements().at(3), &meterElements().at(3));
}

// The DSP publishes under the same numbers the displays are keyed by.
TEST(MeterElements, IdsAreTheMeterIdentifiers)
{
    // Ties the table's size to the enumeration, so a meter added on one side only is caught.
    EXPECT_EQ(meterElements().size(), std::size_t(MeterId::count));
    EXPECT_STREQ(meterElements().at(MeterId::Input).name, "Input Meter");
    EXPECT_STREQ(meterElements().at(MeterId::Output).name, "Output Meter");
    EXPECT_STREQ(meterElements().at(MeterId::GainReduction).name, "Sidebar");
    EXPECT_STREQ(meterElements().at(MeterId::Sidechain).name, "Sidechain Meter");
    EXPECT_STREQ(meterElements().at(MeterId::DigitalReference).name, "Digital Ref Meter");
}

TEST(MeterElements, BoundElementsLieOnTheirControls)
{
    struct Case
    {
        int id;
        int boundParameter; // -1: none
        int focusParameter;
        const char* name;
    };
    const Case cases[] = {
        {0, 1, 1, "Input Meter"},       {1, 5, 5, "Output Meter"},        {2, -1, 0, "Sidebar"},
        {3, -1, 18, "Sidechain Meter"}, {4, 17, 17, "Digital Ref Meter"},
    };
    for (const Case& c : cases)
    {
        const MeterElementSpec& e = meterElements().at(c.id);
        SCOPED_TRACE(testing::Message() << "element " << c.id);
        EXPECT_STREQ(e.name, c.name);
        // Validity is compared before the value is read, because reading an empty binding throws.
        EXPECT_EQ(e.boundParameter.isValid(), c.boundParameter >= 0);
        if (c.boundParameter >= 0)
        {
            EXPECT_EQ(e.boundParameter.get(), c.boundParameter);
            // A bound meter has to cover exactly the rectangle of its parameter's control, so
            // moving the control means moving the meter with it.
            EXPECT_EQ(e.bounds, parameterDescriptions().at(c.boundParameter).bounds);
        }
        else
        {
            // An element without a binding must refuse the read instead of handing out a number
            // such as -1 that could be used as an index.
            EXPECT_THROW((void)e.boundParameter.get(), std::runtime_error);
        }
        // Unlike the binding, the focus parameter is set for all five elements, including the two
        // that are bound to none.
        EXPECT_EQ(e.focusParameter.get(), c.focusParameter);
        ASSERT_NE(e.helpAnchor, nullptr);
        EXPECT_STREQ(e.helpAnchor, "");
        EXPECT_TRUE(e.hideWhenMeteringOff);
        EXPECT_EQ(e.inAdvancedPane, e.bounds.getX() >= advancedPaneBounds().getX());
        // The advanced pane is tested first and gives 2. Otherwise an element wholly inside the
        // sidebar gives 1, and one outside it gives 0.
        EXPECT_EQ(e.placement, e.inAdvancedPane ? 2 : (sidebarBounds().contains(e.bounds) ? 1 : 0));
        EXPECT_TRUE(e.controlParameters.empty());
        EXPECT_TRUE(e.extraText.empty());
        EXPECT_TRUE(e.extraValueLists.empty());
    }
    // Exact equality holds only if the table computes the colour with the same float division by
    // 255.
    EXPECT_EQ(meterElements().at(3).lightColour[0], 172.0f / 255.0f);
    EXPECT_EQ(meterElements().at(3).bounds, juce::Rectangle<float>(523, 299, 28, 12));

    // The input meter shows its level on the scale of "in": -6 dB sits half way up.
    const TNWParameterSpec& in = parameterSpecs[static_cast<std::size_t>(meterElements().at(0).boundParameter.get())];
    // A result of one half means -6 lies midway between the limits, so the minimum and maximum
    // must add up to -12. Changing one limit alone breaks this.
    EXPECT_EQ((-6.0f - in.minValue) / (in.maxValue - in.minValue), 0.5f);
}

TEST(LayoutChannelCounts, EveryIndexFromMinusOneTo24)
{
    const auto& counts = layoutChannelCounts();
    // Keys -1 to 24 make 26 entries. The first key is -1 because iteration follows key order.
    EXPECT_EQ(counts.size(), 26u);
    EXPECT_EQ(counts.begin()->first, -1);
    EXPECT_EQ(counts.at(-1), -1);
    EXPECT_EQ(counts.at(0), 1);
    EXPECT_EQ(counts.at(1), 2);
    EXPECT_EQ(counts.at(15), 13);
    EXPECT_EQ(counts.at(24), 16);
    for (int bad : {25, -2, 1000})
        EXPECT_EQ(outOfRangeMessage([bad] { layoutChannelCounts().at(bad); }), "map::at:  key not found") << bad;

    // Default bus layouts: of the supported pairs the largest total wins, stereo to stereo.
    std::pair<int, int> best{-1, -1};
    // Starts from the score of the invalid pair, -1 * 2 = -2, so the first real pair beats it.
    int bestScore = counts.at(-1) * 2;
    // The totals are 1 + 1 = 2, then 1 + 2 = 3, then 2 + 2 = 4, so the last pair wins. The
    // comparison is strict, so on a tie the earlier pair would stay.
    for (const auto& [in, out] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 1}})
        if (counts.at(in) + counts.at(out) > bestScore)
        {
            best = {in, out};
            bestScore = counts.at(in) + counts.at(out);
        }
    EXPECT_EQ(best, (std::pair<int, int>{1, 1}));
    EXPECT_EQ(bestScore, 4);
}

TEST(Languages, Lists)
{
    const auto& all = allLanguages();
    // The order is part of the expectation, not only the contents, so a new language has to be
    // given its place here too.
    EXPECT_EQ(all, (std::vector<int>{0, 6, 3, 4, 5, 1, 2, 7, 11, 8, 9, 10, 12}));
    // Every member of the enumeration, each once.
    std::vector<int> sorted = all;
    // Sorting a copy puts value v at position v if the values run from 0 without a gap. A missing
    // or doubled value would shift the ones after it and fail from there on.
    std::sort(sorted.begin(), sorted.end());
    for (int v = RivetLanguage::English; v <= RivetLanguage::None; ++v)
        EXPECT_EQ(sorted[static_cast<std::size_t>(v)], v);

    const auto& ui = interfaceLanguages();
    // Has to stop the test on a mismatch, since front() and back() are undefined on an empty list.
    ASSERT_EQ(ui.size(), 10u);
    EXPECT_EQ(ui.front(), RivetLanguage::English);
    EXPECT_EQ(ui.back(), RivetLanguage::ChineseTraditional);
    for (int excluded : {RivetLanguage::Hebrew, RivetLanguage::Asemic, RivetLanguage::None})
        EXPECT_EQ(std::count(ui.begin(), ui.end(), excluded), 0) << excluded;
    for (int v : ui)
        EXPECT_EQ(std::count(all.begin(), all.end(), v), 1) << v;
}

TEST(ProductInfo, Texts)
{
    EXPECT_EQ(productName(), "Halden Compressor");
    EXPECT_EQ(productVersion(), "3.15.0");
    EXPECT_EQ(productCode(), "KT3X");
    // regex_match needs the whole text to fit, so upper-case digits, braces or surrounding spaces
    // fail.
    EXPECT_TRUE(std::regex_match(productIdentifier(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));

    const std::string& page = productPageUrl();
    EXPECT_EQ(page, "https://tarnwell.example/products/halden-comp");
    // Takes what follows the last slash, so a trailing slash on the address would leave an empty
    // string and fail.
    EXPECT_EQ(page.substr(page.rfind('/') + 1), "halden-comp");
    EXPECT_EQ(manualUrl(), page + "/manual/3.15");
    // Every address lives on the maker's host.
    EXPECT_EQ(makerSiteUrl(), "https://tarnwell.example");
    EXPECT_EQ(faqCopyPasteUrl(), "https://tarnwell.example/faq#copypaste");
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. The added slash keeps a longer host name with the same beginning from passing.
    EXPECT_EQ(page.rfind(makerSiteUrl() + "/", 0), 0u);
    EXPECT_EQ(productUrlWords(), (std::vector<std::string>{"halden-comp"}));
    // A preset URL built on the product page is recognised by its words.
    const std::string presetUrl = page + "/" + productVersion() + "?in=-6.0";
    EXPECT_NE(presetUrl.find(productUrlWords()[0]), std::string::npos);

    EXPECT_EQ(variableTextFontPath(), "/Library/Application Support/Tarnwell/.assets/.textv.1");
    EXPECT_EQ(secondTextFontPath(), "/Library/Application Support/Tarnwell/.assets/.text2v.1");
    EXPECT_EQ(cjkTextFontPath(), "/Library/Application Support/Tarnwell/.assets/.textcjk.1");
    EXPECT_EQ(translationsPath(), "/Library/Application Support/Tarnwell/v3.15.0/0002_i18n.gz");
    // The version appears three times and moves as one.
    EXPECT_NE(translationsPath().find("/v" + productVersion() + "/"), std::string::npos);
    // Compares the last four characters of the manual's address with the first four of the
    // version, "3.15" on both sides. The count fits a two-digit minor version; with 3.9.0 it would
    // compare "/3.9" with "3.9." and fail.
    EXPECT_EQ(manualUrl().substr(manualUrl().size() - 4), productVersion().substr(0, 4));
}

TEST(ProductInfo, AlternateDisplayNamesFromLongestToShortest)
{
    const auto& names = alternateDisplayNames();
    EXPECT_EQ(names,
              (std::vector<std::string>{"Tnw Halden Compressor 3", "Halden Compressor 3", "KT 3", "KT3", "KT", "K"}));
    // Starts at 1 because each name is compared with the one before it. The lengths are 23, 19, 4,
    // 3, 2 and 1, and two names of equal length would fail.
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i].size(), names[i - 1].size());
}
