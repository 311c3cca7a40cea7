/*
 * Checks the look-up from font id to family name, including the fallback for ids that have no
 * family of their own.
 */
#include "framework/graphics/RivetFontFamilies.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(FontFamilies, NameOfIdWithFallbackToRegular)
{
    struct Case
    {
        int id;
        const char* family;
    };
    // The ids 14, 200 and -1 lie outside the table and get the name of id 0.
    const Case cases[] = {
        {0, "RivetTextRegular"},       {1, "RivetTextItalic"},   {4, "RivetNumbers"},       {5, "RivetNumbersNarrow"},
        {10, "RivetTextTableNumbers"}, {12, "RivetCustomEmbed"}, {13, "RivetTextVariable"}, {14, "RivetTextRegular"},
        {200, "RivetTextRegular"},     {-1, "RivetTextRegular"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fontFamilyName(c.id), c.family) << "font id " << c.id;
}

TEST(FontFamilies, EveryIdHasItsOwnFamily)
{
    // Ids 3, 4 and 5 share a typeface but not a name: the name is what joins a style to a typeface.
    std::set<std::string> names(fontFamilyNames.begin(), fontFamilyNames.end());
    // A set drops duplicates, so its size equals the id count only if no two ids share a name.
    EXPECT_EQ(names.size(), std::size_t(rivetFontCount));
    EXPECT_EQ(fontFamilyName(fontNumbers), "RivetNumbers");
    EXPECT_EQ(fontFamilyName(fontNumbersNarrow), "RivetNumbersNarrow");
}
