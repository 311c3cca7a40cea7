// Reads and writes of the product chain stay inside its buffers at settings outside the designed
// range and at the extremes, checked under AddressSanitizer and UndefinedBehaviorSanitizer (the
// executable compiles the DSP sources itself, so the sanitizers see them).
#include "tests/product/dsp/ProductDspFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using tnwtest::makeProductDsp;
using tnwtest::Signal;

TEST(ChainBounds, OutOfRangeSpeedStopsTheModulationWithinTheLine)
{
    // A speed that selects no rate, NaN and infinity included, gives a rate of zero, so the
    // modulation stands still instead of running at a made-up rate.
    EXPECT_EQ(TNW0002DSP::wowRateForSpeed(3.0f), 0.0);
    EXPECT_EQ(TNW0002DSP::wowRateForSpeed(std::numeric_limits<float>::quiet_NaN()), 0.0);
    EXPECT_EQ(TNW0002DSP::wowRateForSpeed(-std::numeric_limits<float>::infinity()), 0.0);
    // This is 1.3f widened to double, so a table holding the double 1.3 would fail the exact
    // comparison.
    EXPECT_EQ(TNW0002DSP::wowRateForSpeed(2.5f), 1.2999999523162842);
    EXPECT_EQ(TNW0002DSP::wowRateForSpeed(1.0f), 0.75);
    for (bool hq : {false, true})
        for (float wfs : {3.0f, std::numeric_limits<float>::quiet_NaN(), -7.0f, 0.0f})
        {
            // A new renderer for each case keeps a NaN or other state left by one speed from
            // reaching the next.
            auto render = makeProductDsp(48000, 512, 2, 2, 0, hq);
            render->parameters[param::wowFlutterAmount] = 100.0f;
            render->parameters[param::wowFlutterSpeed] = wfs;
            render->parameters[param::wowFlutterPhase] = 90.0f;
            Signal const x = tnwtest::pinkNoise(8192 * render->factor(), 7, 0.2f);
            // The finite check catches NaN and infinity only. A stray read that happens to return
            // an ordinary float would pass it, which is why the sanitizers matter here.
            auto out = render->render({x, x}, nullptr, tnwtest::varyingBlocks());
            for (auto const& ch : out)
                for (float v : ch)
                    ASSERT_TRUE(std::isfinite(v)) << "wfs " << wfs << (hq ? " HQ" : "");
        }
}

TEST(ChainBounds, ExtremeSettingsInShortAndLongBlocks)
{
    struct Setting
    {
        unsigned index;
        float value;
    };
    // Each setting is applied alone to a new renderer, so the index and value in the failure
    // message identify the case.
    for (Setting const s : {Setting{14, 2.0f}, Setting{14, 1.0f}, Setting{20, -100.0f}, Setting{18, 1.0f},
                            Setting{11, 2.0f}, Setting{2, 100.0f}, Setting{15, 100.0f}})
        for (bool hq : {false, true})
        {
            auto render = makeProductDsp(44100, 512, 1, 2, 2, hq);
            render->parameters[s.index] = s.value;
            // Wow and flutter and the external sidechain are turned up in each case, so their
            // buffers are in use whichever setting is under test.
            render->parameters[param::wowFlutterAmount] = 100.0f;
            render->parameters[param::sidechainExternal] = 50.0f;
            Signal const x = tnwtest::pinkNoise(6000 * render->factor(), 3, 0.5f);
            // The key has two channels of equal length, the input noise itself and a 60 Hz sine,
            // although the input has one channel.
            std::vector<Signal> const key{x, tnwtest::sine(x.size(), 60.0, render->rate())};
            auto out = render->render({x}, &key, tnwtest::varyingBlocks());
            for (auto const& ch : out)
                for (float v : ch)
                    ASSERT_TRUE(std::isfinite(v)) << "parameter " << s.index << " = " << s.value;
        }
}
} // namespace
