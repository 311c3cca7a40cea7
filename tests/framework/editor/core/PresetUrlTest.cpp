// The preset URL: the number writer, writing from plain values, reading pasted texts back into the
// processor's parameters (forms, quotes, repeated and unknown items, garbage) as one undo step, and
// the round trip of random states.

#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/processor/RivetAudioProcessor.h"
#include "framework/processor/RivetPresetController.h"

#include "tests/framework/processor/ProcessorTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <random>

using namespace RivetPresetUrl;

namespace
{
PlainValues defaults()
{
    PlainValues v{};
    for (int i = 0; i < parameterCount; ++i)
        v[size_t(i)] = parameterDescriptions().at(size_t(i)).defaultValue;
    return v;
}

const std::string page = productPageUrl() + "/3.15.0";

float plainOf(const RivetAudioProcessor& p, int index) { return p.parameters[size_t(index)]->plainValue(); }

class PresetUrl : public ::testing::Test
{
protected:
    ProcessorTest::Fixture f;
    RivetAudioProcessor& processor() { return *f.processor; }
    void setPlain(int index, float plain)
    {
        auto* parameter = processor().parameters[size_t(index)];
        parameter->setValue(normalisedFromPlain(index, plain));
    }
    void expectAllFiniteInRange()
    {
        for (int i = 0; i < parameterCount; ++i)
        {
            const float n = processor().parameters[size_t(i)]->getValue();
            EXPECT_TRUE(std::isfinite(n) && n >= 0.0f && n <= 1.0f) << i << " " << n;
        }
    }
};
} // namespace

TEST(PresetUrlNumbers, GeneralSixDigitsWhateverTheLocale)
{
    const std::pair<double, const char*> rows[] = {
        {0.5, "0.5"},
        {100, "100"},
        {-24, "-24"},
        {double(0.1f), "0.1"},
        {12.345678, "12.3457"},
        {0.00001, "1e-05"},
        {123456, "123456"},
        {1234567, "1.23457e+06"},
        {0.0001, "0.0001"},
        {0, "0"},
        {-0.0, "-0"},
        {44.1, "44.1"},
        {48, "48"},
        {1e300, "1e+300"},
    };
    for (const auto& [value, text] : rows)
        EXPECT_EQ(formatNumber(value), text) << value;

    // The host may have set a decimal-comma locale: the point stays a point.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    if (!TestEnvironment::check(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr, "the locale de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (the locales package generates it)";
    EXPECT_EQ(formatNumber(12.345678), "12.3457");
    EXPECT_EQ(makePresetUrl([] {
                  auto v = defaults();
                  v[1] = 2.5f;
                  return v;
              }())
                  .toStdString(),
              page + "?in=2.5");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(PresetUrlWriting, OnlyChangedParametersOneToTwentyThree)
{
    EXPECT_EQ(makePresetUrl(defaults()).toStdString(), page);

    auto v = defaults();
    v[1] = 3;
    v[2] = 60;
    EXPECT_EQ(makePresetUrl(v).toStdString(), page + "?in=3&cm=60");

    v = defaults();
    v[param::masterOnOff] = 0; // never written
    EXPECT_EQ(makePresetUrl(v).toStdString(), page);

    v = defaults();
    v[param::postprocessOutputGain] = -1.5f;
    v[param::compAttack] = 0.2f;
    v[param::wowFlutterPhase] = std::nanf("");
    EXPECT_EQ(makePresetUrl(v).toStdString(), page + "?cat=0.2&wfp=nan&ppog=-1.5");
}

TEST_F(PresetUrl, CurrentValuesAreWrittenAndReadBack)
{
    setPlain(1, 3);
    setPlain(2, 60);
    const juce::String url = getPresetUrl(processor());
    EXPECT_EQ(url.toStdString(), page + "?in=3&cm=60");

    // A parameter moved away and back is omitted again.
    setPlain(2, 70);
    setPlain(2, 50);
    EXPECT_EQ(getPresetUrl(processor()).toStdString(), page + "?in=3");
}

// A fresh start on the factory Default preset (its values read from the file and mapped back at
// construction) writes no parameter: every one is at its default.
TEST(PresetUrlFreshStart, TheDefaultPresetWritesNoParameter)
{
    PresetTestSupport::ScratchHome home;
    PresetTestSupport::writeBytes(
        home.userFile(), R"({"KT3X":{"sections":[{"name":"Mine","presets":[{"name":"Default","note":"","url":"",)"
                         R"("uuid":"11111111-2222-4333-8444-555555555555","values":{"1": 0.0, "2": 50, "3": 15,)"
                         R"("4": 50, "5": 0.0, "6": 100, "7": 1.0, "8": 1.0, "10": 100, "13": 0.0, "17": -18.0,)"
                         R"("20": 0, "22": 0.0, "23": 0.0}}]}]}})");
    ProcessorTest::FakeFactory fakes;
    RivetAudioProcessor processor(fakes.factory());
    ASSERT_EQ(processor.presetController->presets.size(), 1u);
    EXPECT_EQ(getPresetUrl(processor).toStdString(), page);
}

TEST_F(PresetUrl, ReadingRows)
{
    struct Row
    {
        const char* text;
        int index;
        float plain;
    };
    const Row rows[] = {
        {"x?in=3&in=5", 1, 5},                                 // the last occurrence wins
        {"x?in=3/in:7", 1, 7},                                 // the second form comes after the first
        {"x?in=3?cm=70", 2, 50},                               // a second "?" ends the query
        {"x?in=3?cm=70", 1, 3},     {"x?cm", 2, 0},            // no value reads as 0
        {"x?cm=abc", 2, 0},         {"x?cm=\"7&in=3\"", 2, 0}, // quotes keep "&" inside the item; the value reads as 0
        {"x?cm=\"7&in=3\"", 1, 0},                             // ... and "in" is not named: its default
        {"x?cm= 42", 2, 42},                                   // leading blanks are skipped
        {"x?CM=42", 2, 50},                                    // identifiers are case-sensitive
        {"x?zz=1&=4&in=2", 1, 2},                              // unknown and empty keys are skipped
        {"no query at all", 2, 50}, {"", 1, 0},
        {"x?power=0", 0, 0}, // Master On/Off can be named
        {"x?in=3", 0, 1},    // ... and otherwise returns to on
    };
    for (const Row& r : rows)
    {
        setPlain(0, 0);
        setPlain(2, 80);
        applyPresetUrl(processor(), r.text);
        EXPECT_FLOAT_EQ(plainOf(processor(), r.index), r.plain) << r.text;
    }
}

TEST_F(PresetUrl, NonFiniteAndOutOfRangeValuesReachNoParameter)
{
    const char* texts[] = {"x?cat",     "x?cat=-1",    "x?cat=0",
                           "x?in=1000", "x?in=-1e309", "x?in=nan",
                           "x?in=inf",  "x?cre=1e39",  "x?in=1e309&cm=-inf&cat=nan&cre=-0"};
    for (const char* text : texts)
    {
        applyPresetUrl(processor(), text);
        SCOPED_TRACE(text);
        expectAllFiniteInRange();
    }
    applyPresetUrl(processor(), "x?in=1000");
    EXPECT_FLOAT_EQ(plainOf(processor(), 1), 12.0f);
    applyPresetUrl(processor(), "x?cat=0");
    EXPECT_FLOAT_EQ(plainOf(processor(), 7), 0.1f);
    // A NaN takes the parameter's default.
    setPlain(1, 6);
    applyPresetUrl(processor(), "x?in=nan");
    EXPECT_FLOAT_EQ(plainOf(processor(), 1), 0.0f);
}

TEST_F(PresetUrl, RandomStatesSurviveWriteAndRead)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 200; ++round)
    {
        for (int i = 0; i < parameterCount; ++i)
            processor().parameters[size_t(i)]->setValue(unit(rng));
        const PlainValues before = collectPlainValues(processor());
        const juce::String url = makePresetUrl(before);
        applyPresetUrl(processor(), "");
        applyPresetUrl(processor(), url);
        const PlainValues after = collectPlainValues(processor());
        for (int i = 1; i < parameterCount; ++i)
            ASSERT_EQ(after[size_t(i)], before[size_t(i)]) << url << " index " << i;
        EXPECT_EQ(after[0], 1.0f);
    }
}

TEST_F(PresetUrl, APasteIsOneUndoStep)
{
    auto& undo = processor().undoManager;
    setPlain(1, -6);
    setPlain(5, 4);
    const PlainValues before = collectPlainValues(processor());
    const juce::String keyBefore = processor().presetController->getLastPresetRecorded();
    const auto setsBefore = undo.getAppliedCount();

    applyPresetUrl(processor(), juce::String(page + "?cm=70&wf=20"));
    const PlainValues pasted = collectPlainValues(processor());
    EXPECT_EQ(pasted[2], 70.0f);
    EXPECT_EQ(pasted[1], 0.0f);
    EXPECT_EQ(undo.getAppliedCount(), setsBefore + 1);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(collectPlainValues(processor()), before);
    EXPECT_EQ(processor().presetController->getLastPresetRecorded(), keyBefore);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(collectPlainValues(processor()), pasted);
}

TEST_F(PresetUrl, GarbageResetsEverythingAsOneStep)
{
    std::string big(1 << 20, 'a');
    big[500] = '?';
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary.push_back(char(i * 37 + 11));
    std::string many = "x?";
    for (int i = 0; i < 5000; ++i)
        many += "in=" + std::to_string(i % 13) + "&";
    const juce::String texts[] = {juce::String(big),
                                  juce::String::fromUTF8(binary.data(), int(binary.size())),
                                  "\"\"\"?\"in=3",
                                  "????????",
                                  juce::String(many),
                                  "x?in=3&&&&//::==",
                                  "x?=/:"};
    for (const auto& text : texts)
    {
        const auto setsBefore = processor().undoManager.getAppliedCount();
        applyPresetUrl(processor(), text);
        EXPECT_EQ(processor().undoManager.getAppliedCount(), setsBefore + 1);
        expectAllFiniteInRange();
    }
    applyPresetUrl(processor(), juce::String(many));
    EXPECT_FLOAT_EQ(plainOf(processor(), 1), 7.0f); // the last of 5000 items: 4999 % 13
}

TEST_F(PresetUrl, MalformedBytesAndOverlongTexts)
{
    auto raw = [](const std::string& bytes) { return juce::String::fromUTF8(bytes.data(), int(bytes.size())); };
    // JUCE's tokenizer reads a stray 0xBF as '?' and could end a token before its start; the reader
    // sees U+FFFD instead, which is no separator.
    applyPresetUrl(processor(), raw("x?\xBF&in=3"));
    EXPECT_FLOAT_EQ(plainOf(processor(), 1), 3.0f);
    applyPresetUrl(processor(), raw("x??\xBF?\xC0\xBF&cm=20"));
    EXPECT_FLOAT_EQ(plainOf(processor(), 2), 50.0f);
    applyPresetUrl(processor(), raw("x?cm=2\xC0\xBF0&in=\xE2\x82"));
    EXPECT_FLOAT_EQ(plainOf(processor(), 2), 2.0f);
    EXPECT_FLOAT_EQ(plainOf(processor(), 1), 0.0f);

    // A text beyond 64 KiB is no preset URL: every parameter returns to its default, as one step.
    std::string longText = page + "?cm=20&in=";
    longText += std::string(maximumTextBytes, '1');
    setPlain(2, 80);
    const auto sets = processor().undoManager.getAppliedCount();
    applyPresetUrl(processor(), juce::String(longText));
    EXPECT_FLOAT_EQ(plainOf(processor(), 2), 50.0f);
    EXPECT_EQ(processor().undoManager.getAppliedCount(), sets + 1);
    // At the limit it is still read.
    std::string atLimit = page + "?cm=20&zz=";
    atLimit += std::string(maximumTextBytes - atLimit.size(), 'z');
    applyPresetUrl(processor(), juce::String(atLimit));
    EXPECT_FLOAT_EQ(plainOf(processor(), 2), 20.0f);
}

TEST(PresetUrlMapping, PlainToNormalisedIsUnclampedAndZeroOutsideTheTable)
{
    EXPECT_EQ(plainToNormalised(parameterCount, 5), 0.0f);
    EXPECT_EQ(plainToNormalised(-1, 5), 0.0f);
    EXPECT_GT(plainToNormalised(1, 1000), 1.0f);
    EXPECT_FLOAT_EQ(plainToNormalised(2, 50), normalisedFromPlain(2, 50));
}
