// Value and unit texts of the parameters, with the product's examples, the labels, the errors for
// an index outside the table, and a host process running under a decimal-comma locale.

#include "framework/graphics/language/RivetLanguage.h"
#include "framework/processor/RivetAudioParameter.h"
#include "framework/processor/RivetParameterText.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace
{
// Checks how a parameter index and a plain value become the text a user or host reads. text()
// fetches the bare value text in English and withUnit() the value joined to its unit, and the
// tests hold both against literal strings. RivetAudioParameter comes in where the host's side
// matters, turning a normalised value into text and back. The locale test changes state of the
// whole process, so it saves the locale first and puts it back at the end.
std::string text(int index, float value)
{
    return RivetParameterText::valueToText(index, false, RivetLanguage::English, true, value).text.toStdString();
}

std::string withUnit(int index, float value)
{
    const RivetAudioParameter parameter(index);
    return RivetParameterText::valueTextWithUnit(parameter, RivetLanguage::English, value).toStdString();
}
} // namespace

TEST(ParameterText, ValueTexts)
{
    struct Case
    {
        int index;
        float value;
        const char* expected;
    };
    // The negative zeros must print without a minus: -0.0f gives "0.0" at index 22 and "0" at
    // index 6. Index 22 puts a plus before positive values but not before zero. The decimals at
    // index 6 depend on the value: 5.5 keeps one, 50 has none. A name list also takes a value that
    // is not whole, as 0.9 at index 14 shows.
    const Case cases[] = {
        {1, -6.0f, "-6.0"},
        {22, 3.0f, "+3.0"},
        {22, 0.0f, "0.0"},
        {22, -0.0f, "0.0"},
        {22, -3.0f, "-3.0"},
        {6, 5.5f, "5.5"},
        {6, 50.0f, "50"},
        {6, 0.0f, "0"},
        {6, -0.0f, "0"},
        {6, 9.9f, "9.9"},
        {7, 1.0f, "1.0"},
        {7, 0.1f, "0.1"},
        {0, 1.0f, "On"},
        {0, 0.0f, "Off"},
        {16, 1.0f, "On"},
        {11, 1.0f, "45 RPM"},
        {14, 2.0f, "1980's Digital"},
        {14, 0.9f, "Analog"},
        {12, 359.0f, "359"},
        {13, -95.9f, "-95.9"},
        {17, -18.0f, "-18.0"},
        {20, -100.0f, "-100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.index, c.value), c.expected) << "index " << c.index << " value " << c.value;
}

TEST(ParameterText, LabelsStandAlone)
{
    const auto off = RivetParameterText::valueToText(13, false, RivetLanguage::English, true, -96.0f);
    EXPECT_EQ(off.text, "Off");
    EXPECT_TRUE(off.isLabel);
    // The label begins above the -96 end: -95.995, which would round to -96.0 at one decimal, is
    // already a label, while -95.9 is still a number.
    EXPECT_TRUE(RivetParameterText::valueToText(13, false, 0, true, -95.995f).isLabel);
    EXPECT_FALSE(RivetParameterText::valueToText(13, false, 0, true, -95.9f).isLabel);
    // "On" is a word too, but a switch's text does not count as a label.
    EXPECT_FALSE(RivetParameterText::valueToText(0, false, 0, true, 1.0f).isLabel);

    // The unit depends on the value as well as the index: index 13 loses "dB" at -96 and index 19
    // has "%" at 1 but nothing at 0. A unit fetched for one value cannot be reused for another.
    EXPECT_EQ(RivetParameterText::unitText(13, true, -96.0f), "");
    EXPECT_EQ(RivetParameterText::unitText(13, true, -95.9f), "dB");
    EXPECT_EQ(RivetParameterText::unitText(19, false, 0.0f), "");
    EXPECT_EQ(RivetParameterText::unitText(19, false, 1.0f), "%");
    // The degree sign is two bytes in UTF-8, so it goes through fromUTF8; a juce::String made from
    // a plain char pointer expects ASCII.
    EXPECT_EQ(RivetParameterText::unitText(12, true, 90.0f), juce::String::fromUTF8("\xc2\xb0"));
    EXPECT_EQ(RivetParameterText::unitText(7, true, 1.0f), "x");
    EXPECT_EQ(RivetParameterText::unitText(22, true, 3.0f), "");
}

TEST(ParameterText, TextWithUnitKeepsItsBlank)
{
    EXPECT_EQ(withUnit(1, -6.0f), "-6.0 dB");
    // The blank is added even when the unit is empty, so switches, labels and unitless numbers all
    // end in one.
    EXPECT_EQ(withUnit(22, 3.0f), "+3.0 ");
    EXPECT_EQ(withUnit(22, -0.0f), "0.0 ");
    EXPECT_EQ(withUnit(0, 1.0f), "On ");
    EXPECT_EQ(withUnit(13, -96.0f), "Off ");
    EXPECT_EQ(withUnit(6, 5.5f), "5.5 %");
}

TEST(ParameterText, IndexOutsideTheTableThrows)
{
    // The valid indices are 0 to 23, so 24 is the first one past the end and -1 the first one
    // before the start.
    for (int index : {24, -1})
    {
        try
        {
            RivetParameterText::valueToText(index, false, 0, true, 1.0f);
            ADD_FAILURE() << index;
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ(e.what(), "array::at");
        }
        try
        {
            RivetParameterText::unitText(index, true, 1.0f);
            ADD_FAILURE() << index;
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ(e.what(), "array::at");
        }
    }
    // A value that names no position of a name list is the list's range error.
    EXPECT_THROW(RivetParameterText::valueToText(11, false, 0, true, 3.0f), std::out_of_range);
    // Position -1 has to throw as well, not fall back to the first name.
    EXPECT_THROW(RivetParameterText::valueToText(11, false, 0, true, -1.0f), std::out_of_range);
}

TEST(ParameterText, DecimalPointUnderADecimalCommaLocale)
{
    // Called with null, setlocale only reports the current locale. The text it points to may be
    // overwritten by the next call, hence the copy.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (german == nullptr)
        german = std::setlocale(LC_ALL, "de_DE.utf8");
    if (!TestEnvironment::check(german != nullptr, "the locale de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (tools/test.sh generates it)";

    char plain[16];
    // Proves that the C library really writes a comma now; without it the checks below could pass
    // with no decimal-comma locale in force.
    std::snprintf(plain, sizeof(plain), "%0.1f", -6.0);
    EXPECT_STREQ(plain, "-6,0") << "the locale does not use a decimal comma";

    EXPECT_EQ(text(1, -6.0f), "-6.0");
    EXPECT_EQ(withUnit(7, 2.5f), "2.5 x");
    const RivetAudioParameter input(1);
    EXPECT_EQ(input.getText(0.5f, 100), "-6.0 dB");
    EXPECT_FLOAT_EQ(input.getValueForText("-6.0 dB"), 0.5f);
    // The locale belongs to the process, so tests run later would otherwise format numbers with a
    // comma.
    std::setlocale(LC_ALL, saved.c_str());
}

// A number is written with its language's decimal separator, as the language's own words are ("33,3
// tours"): a comma in Portuguese, French, Italian and Spanish, a point in the others and in the
// host's text. The value names keep their own ("33.3 RPM" is translated, never rewritten).
TEST(ParameterText, DecimalSeparatorOfTheLanguage)
{
    using L = RivetLanguage::Language;
    // Two French rows have no separator to change: 55 prints without decimals, and the label at
    // -96 stays "Off".
    const struct
    {
        int index;
        float value;
        L language;
        const char* expected;
    } cases[] = {
        {1, -6.0f, L::French, "-6,0"},   {1, -6.0f, L::English, "-6.0"}, {7, 1.0f, L::Spanish, "1,0"},
        {8, 0.5f, L::Portuguese, "0,5"}, {22, 3.0f, L::Italian, "+3,0"}, {7, 1.0f, L::Japanese, "1.0"},
        {6, 5.5f, L::Portuguese, "5,5"}, {6, 55.0f, L::French, "55"},    {13, -96.0f, L::French, "Off"},
        {1, -6.0f, L::Arabic, "-6.0"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(RivetParameterText::valueToText(k.index, false, k.language, true, k.value).text.toStdString(),
                  k.expected)
            << k.index << " at " << k.value << " in language " << int(k.language);
    EXPECT_EQ(RivetLanguage::withDecimalSeparator("Small (0.8x)", L::French), "Small (0,8x)");
    // The point between 1 and 2 becomes a comma; the last one has no digit after it and stays.
    EXPECT_EQ(RivetLanguage::withDecimalSeparator("1990's v1.2.", L::Italian), "1990's v1,2.")
        << "only a point between two digits";
    EXPECT_EQ(RivetAudioParameter(1).getText(0.5f, 100), "-6.0 dB") << "the host's text keeps the point";
}
