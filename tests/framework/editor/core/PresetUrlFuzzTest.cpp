// Random pasted texts, built from the URL alphabet and random bytes, and real preset URLs mutated
// (bad UTF-8, huge numbers and lengths, truncation, nesting, cuts and splices): no crash or undefined
// behaviour (this executable runs under AddressSanitizer and UndefinedBehaviorSanitizer), every
// parameter ends finite within 0..1, and every paste is exactly one undo step.

#include "framework/editor/core/RivetPresetUrl.h"

#include "tests/framework/processor/ProcessorTestSupport.h"
#include "tests/support/FuzzMutator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
/// Pastes `text`: exactly one undo step more (or, with a full history, the oldest dropped for the
/// new one), and every parameter finite within 0..1 after it.
testing::AssertionResult pastesSafely(RivetAudioProcessor& p, const std::string& text)
{
    const auto before = p.undoManager.getAppliedCount();
    const auto sets = p.undoManager.getNumSets();
    RivetPresetUrl::applyPresetUrl(p, juce::String::fromUTF8(text.data(), int(text.size())));
    if (!(p.undoManager.getAppliedCount() == before + 1 || p.undoManager.getNumSets() == sets))
        return testing::AssertionFailure() << "not one undo step";
    for (int i = 0; i < parameterCount; ++i)
    {
        const float v = p.parameters[size_t(i)]->getValue();
        if (!(std::isfinite(v) && v >= 0.0f && v <= 1.0f))
            return testing::AssertionFailure() << "parameter " << i << " " << v;
    }
    return testing::AssertionSuccess();
}
} // namespace

TEST(PresetUrlFuzz, RandomTextsAreSafe)
{
    ProcessorTest::Fixture f;
    RivetAudioProcessor& p = *f.processor;
    std::mt19937 rng(2929);
    static const std::string alphabet = "?&=/:\"-+.eE0123456789 incmwflouxatrsqhdpgpowerinfnaINFNAN";
    static const char* const words[] = {"in",   "cm",  "cat",   "cre",  "power", "ppog", "1e309",
                                        "-inf", "nan", "1e-40", "1e38", "-0",    "0x1p3"};
    std::uniform_int_distribution<int> kind(0, 9), length(0, 120), byte(0, 255);
    for (int round = 0; round < 10000; ++round)
    {
        std::string text;
        const int n = length(rng);
        for (int i = 0; i < n; ++i)
        {
            const int k = kind(rng);
            if (k < 6)
                text += alphabet[size_t(byte(rng)) % alphabet.size()];
            else if (k < 9)
                text += words[size_t(byte(rng)) % std::size(words)];
            else
                text += char(byte(rng));
        }
        ASSERT_TRUE(pastesSafely(p, text)) << text;
    }
}

TEST(PresetUrlFuzz, MutatedRealUrlsAreSafe)
{
    ProcessorTest::Fixture f;
    RivetAudioProcessor& p = *f.processor;
    tnwtest::fuzz::Mutator mutator(4113);
    // The seeds: URLs of the defaults and of random settings, as the editor copies them.
    std::vector<std::string> seeds{RivetPresetUrl::getPresetUrl(p).toStdString()};
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int s = 0; s < 20; ++s)
    {
        for (int i = 0; i < parameterCount; ++i)
            p.parameters[size_t(i)]->setValueNotifyingHost(unit(mutator.engine()));
        seeds.push_back(RivetPresetUrl::getPresetUrl(p).toStdString());
    }
    for (int round = 0; round < 4000; ++round)
    {
        const std::string text = mutator.mutate(seeds[size_t(mutator.below(int(seeds.size())))], false);
        ASSERT_TRUE(pastesSafely(p, text)) << "case " << round;
    }
}
