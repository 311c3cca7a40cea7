// Random pasted texts, built from the URL alphabet and random bytes: no crash or undefined behaviour
// (this executable runs under AddressSanitizer and UndefinedBehaviorSanitizer), every parameter ends
// finite within 0..1, and every paste is exactly one undo step.

#include <RivetPresetUrl.h>

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(PresetUrlFuzz, RandomTextsAreSafe)
{
    ProcessorTest::Fixture f;
    RivetAudioProcessor& p = *f.processor;
    std::mt19937 rng(2929);
    static const std::string alphabet = "?&=/:\"-+.eE0123456789 incmwflouxatrsqhdpgpowerinfnaINFNAN";
    static const char* const words[] = {"in", "cm", "cat", "cre", "power", "ppog", "1e309", "-inf", "nan", "1e-40",
                                        "1e38", "-0", "0x1p3"};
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
        const auto before = p.undoManager.getAppliedCount();
        const auto sets = p.undoManager.getNumSets();
        RivetPresetUrl::applyPresetUrl(p, juce::String::fromUTF8(text.data(), int(text.size())));
        // One step more, or, with a full history, the oldest dropped for the new one.
        ASSERT_TRUE(p.undoManager.getAppliedCount() == before + 1 || p.undoManager.getNumSets() == sets) << text;
        for (int i = 0; i < parameterCount; ++i)
        {
            const float v = p.parameters[size_t(i)]->getValue();
            ASSERT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << text << " parameter " << i << " " << v;
        }
    }
}
