// TNWSeamlessSwitcher<double>: the sine-squared gain along the fade-out and the fade-in, a
// redirected switch that never runs the alternative it left, zero fade times, reset and
// selectImmediately; no allocation while processing.
#include "dsp/TNWSeamlessSwitcher.h"

#include "tests/dsp/AlignedAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr unsigned kBlock = 480;
constexpr double kRate = 48000.0;

double smooth(double u)
{
    u = std::min(u, 1.0);
    return u * u * (3.0 - 2.0 * u);
}

double gainOf(double fade)
{
    double const s = std::sin(fade * std::numbers::pi / 2);
    return s * s;
}

/// Two alternatives that leave the signal alone and count their calls, in a switcher of 125 ms out
/// and 250 ms in, fed with a constant 1 on two channels.
struct Rig
{
    unsigned calls[2] = {0, 0};
    TNWSeamlessSwitcher<double> switcher;
    TNWAudioBuffer<double> buffer{2, kBlock};

    explicit Rig(double outMs = 125, double inMs = 250)
        : switcher(TNWAudioConfig{kBlock, kRate, nullptr, 2}, outMs, inMs,
                   {[this](TNWAudioBuffer<double>&, unsigned) { ++calls[0]; },
                    [this](TNWAudioBuffer<double>&, unsigned) { ++calls[1]; }})
    {
    }

    /// One block of ones; returns channel 1's output (both channels get the same gain).
    std::vector<double> run()
    {
        for (unsigned c = 0; c < 2; ++c)
            std::fill(buffer.channel(c), buffer.channel(c) + kBlock, 1.0);
        switcher.process(buffer, kBlock);
        for (unsigned i = 0; i < kBlock; ++i)
            EXPECT_EQ(buffer.channel(0)[i], buffer.channel(1)[i]);
        return std::vector<double>(buffer.channel(1), buffer.channel(1) + kBlock);
    }
};
} // namespace

TEST(SeamlessSwitcher, FadesOutSwitchesAndFadesInWithSineSquaredGain)
{
    Rig rig;
    rig.switcher.requestAlternative(1); // before any block: at once
    EXPECT_EQ(rig.switcher.currentAlternative(), 1u);
    EXPECT_FALSE(rig.switcher.isFading());
    EXPECT_EQ(rig.run(), std::vector<double>(kBlock, 1.0));
    EXPECT_EQ(rig.calls[1], 1u);

    rig.switcher.requestAlternative(0);
    EXPECT_TRUE(rig.switcher.isFading());
    // 6000 samples out (125 ms), the rest of that block silent, then 12000 samples in (250 ms).
    unsigned k = 0;
    unsigned const outBlocks = 13, inStart = outBlocks * kBlock;
    for (unsigned b = 0; b < outBlocks + 25; ++b)
    {
        auto const y = rig.run();
        for (unsigned i = 0; i < kBlock; ++i, ++k)
        {
            double const fade = k < inStart ? 1.0 - smooth((k + 1) / 6000.0) : smooth((k - inStart + 1) / 12000.0);
            ASSERT_NEAR(y[i], gainOf(fade), 1e-9) << "sample " << k;
        }
        if (b < outBlocks - 1)
        {
            EXPECT_EQ(rig.switcher.currentAlternative(), 1u) << "block " << b;
        }
        else if (b == outBlocks - 1)
        {
            EXPECT_EQ(rig.switcher.currentAlternative(), 0u);
            EXPECT_TRUE(rig.switcher.wasJustSwitched());
        }
    }
    EXPECT_EQ(rig.calls[1], 1u + outBlocks);
    EXPECT_EQ(rig.calls[0], 25u);
    EXPECT_FALSE(rig.switcher.isFading()); // the fade-in ended in its last block
    EXPECT_EQ(rig.run(), std::vector<double>(kBlock, 1.0));
}

TEST(SeamlessSwitcher, RequestBackDuringFadeOutOnlyRedirects)
{
    Rig rig;
    rig.switcher.requestAlternative(0);
    rig.run();
    rig.switcher.requestAlternative(1); // listen
    std::vector<double> out;
    for (int b = 0; b < 5; ++b) // 50 ms
    {
        auto y = rig.run();
        out.insert(out.end(), y.begin(), y.end());
    }
    rig.switcher.requestAlternative(0); // normal again: the fade carries on, then 0 fades back in
    rig.switcher.requestAlternative(0); // the same request again changes nothing
    EXPECT_TRUE(rig.switcher.isFading());
    for (int b = 0; b < 40; ++b)
    {
        auto y = rig.run();
        out.insert(out.end(), y.begin(), y.end());
    }
    EXPECT_EQ(rig.calls[1], 0u);
    EXPECT_EQ(rig.switcher.currentAlternative(), 0u);
    EXPECT_FALSE(rig.switcher.isFading());
    // The redirect did not restart the fade: the gain only falls until it reaches silence, then
    // only rises, without a jump anywhere.
    std::size_t k = 0;
    for (; k + 1 < out.size() && out[k + 1] > 0.0; ++k)
        ASSERT_LE(out[k + 1], out[k]) << k;
    EXPECT_GT(k, 4800u); // past the redirect
    for (++k; k + 1 < out.size(); ++k)
        ASSERT_GE(out[k + 1], out[k]) << k;
    for (k = 0; k + 1 < out.size(); ++k)
        ASSERT_LT(std::abs(out[k + 1] - out[k]), 1e-3) << k;
    EXPECT_EQ(out.back(), 1.0);
}

TEST(SeamlessSwitcher, ZeroFadeTimeCompletesWithinOneBlock)
{
    Rig rig(0, 0);
    rig.switcher.requestAlternative(0);
    rig.run();
    rig.switcher.requestAlternative(1);
    EXPECT_EQ(rig.run(), std::vector<double>(kBlock, 0.0)); // the fade-out: silent, and done
    EXPECT_EQ(rig.switcher.currentAlternative(), 1u);
    EXPECT_EQ(rig.run(), std::vector<double>(kBlock, 1.0)); // the fade-in: done at once
    EXPECT_FALSE(rig.switcher.isFading());
    EXPECT_EQ(rig.calls[1], 1u);
}

TEST(SeamlessSwitcher, ResetAndSelectImmediatelyCompleteAtOnce)
{
    auto resetter = std::make_shared<TNWResetter>();
    unsigned calls = 0;
    TNWSeamlessSwitcher<double> s(TNWAudioConfig{kBlock, kRate, resetter, 1}, 125, 250,
                                  {nullptr, [&](TNWAudioBuffer<double>&, unsigned) { ++calls; }});
    TNWAudioBuffer<double> buf(1, kBlock);
    s.requestAlternative(0);
    s.process(buf, kBlock); // the empty alternative 0 is skipped
    s.requestAlternative(1);
    s.process(buf, kBlock);
    ASSERT_TRUE(s.isFading());

    resetter->resetAll(); // as the DSP object's reset: the switch completes
    EXPECT_EQ(s.currentAlternative(), 1u);
    EXPECT_FALSE(s.isFading());
    EXPECT_EQ(s.fadeValue(), 1.0);
    std::fill(buf.channel(0), buf.channel(0) + kBlock, 0.5);
    s.process(buf, kBlock);
    EXPECT_EQ(buf.channel(0)[0], 0.5);
    EXPECT_EQ(calls, 1u);

    // After reset no block has run: the next request switches at once again.
    s.reset();
    s.requestAlternative(0);
    EXPECT_EQ(s.currentAlternative(), 0u);
    EXPECT_FALSE(s.isFading());

    s.process(buf, kBlock);
    s.requestAlternative(1);
    s.process(buf, kBlock);
    s.selectImmediately(0);
    EXPECT_EQ(s.currentAlternative(), 0u);
    EXPECT_FALSE(s.isFading());
    EXPECT_EQ(s.fadeValue(), 1.0);
    s.requestAlternative(0); // already requested: nothing
    EXPECT_FALSE(s.isFading());
}

TEST(SeamlessSwitcher, SwitchingAllocatesNothing)
{
    Rig rig;
    rig.switcher.requestAlternative(0);
    TNWAudioBuffer<double>& buf = rig.buffer;
    std::size_t const before = allAllocations();
    for (int b = 0; b < 80; ++b)
    {
        if (b % 20 == 3)
            rig.switcher.requestAlternative(b % 40 < 20 ? 1 : 0);
        rig.switcher.process(buf, kBlock);
    }
    rig.switcher.reset();
    EXPECT_EQ(allAllocations(), before);
}
