// The wow-and-flutter modulator: the wave's shape, the phase's advance with the speed, the
// per-channel phase lead, the depth and speed scaling of the offsets, and accumulation.
#include "product/dsp/TNWWowFlutterModulator.h"

#include "tests/dsp/AlignedAllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr unsigned blockSize = 512;
constexpr double rate = 48000.0;
constexpr double speed33 = 0.5555555820465088;

struct ModulatorFixture
{
    explicit ModulatorFixture(unsigned channels = 2)
        : config{blockSize, rate, nullptr, channels},
          modulator(config),
          phaseOffset(config),
          depth(config),
          speed(blockSize, speed33)
    {
        depth.jumpTo(1.0);
        phaseOffset.jumpTo(0.0);
    }

    void run(WowFlutterOscillator& oscillator, unsigned n, bool accumulate, unsigned channels = 2,
             bool speedSteady = false)
    {
        phaseOffset.process(n);
        depth.process(n);
        modulator.modulate(channels, oscillator, speed.data(), n, accumulate, phaseOffset, depth, speedSteady);
    }

    double const* positions(unsigned channel) const { return modulator.wowReadPositions.channel(channel); }

    TNWAudioConfig config;
    TNWWowFlutterModulator modulator;
    TNWEasingFloat<double> phaseOffset;
    TNWEasingFloat<double> depth;
    std::vector<double> speed;
};

/// Offset per unit of wave for an oscillator of depth 1 and rate multiple 1 at a speed.
double unitScale(double speedHz) { return rate / 1000.0 / std::max(speedHz, 0.001); }
} // namespace

TEST(WowFlutter, WaveIsTwoParabolasSymmetricAboutHalfACycle)
{
    // Speed 0 holds the phase where the oscillator stands, so each block shows one phase's value.
    ModulatorFixture f;
    std::fill(f.speed.begin(), f.speed.end(), 0.0);
    auto waveAt = [&](double phase) {
        WowFlutterOscillator osc{phase, 1.0, 1.0};
        f.run(osc, 4, false);
        return f.positions(0)[3] / unitScale(0.0);
    };
    struct Case
    {
        double phase, value;
    };
    for (Case c : {Case{0.0, 0.0}, Case{0.125, 0.125}, Case{0.25, 0.5}, Case{0.375, 0.875}, Case{0.5, 1.0}})
        EXPECT_NEAR(waveAt(c.phase), c.value, 1e-12) << c.phase;
    for (double d : {0.01, 0.1, 0.2, 0.3, 0.45, 0.4999})
        EXPECT_NEAR(waveAt(0.5 - d), waveAt(0.5 + d), 1e-12) << d;
    for (double p = 0.0; p < 1.0; p += 0.0137)
        EXPECT_NEAR(waveAt(p), TNWWowFlutterModulator::wave(std::fabs(p - std::round(p))), 1e-12) << p;
}

TEST(WowFlutter, PhaseAdvancesWithTheSpeedAndReturnsAfterWholeCycles)
{
    ModulatorFixture f;
    std::fill(f.speed.begin(), f.speed.end(), 0.75);
    WowFlutterOscillator wow{0.3, 13.8, 1.0};
    WowFlutterOscillator flutter{0.3, 2.14, 18.0};
    f.run(wow, blockSize, false);
    f.run(flutter, blockSize, true);
    EXPECT_NEAR(wow.phase, 0.3 + blockSize * 0.75 / rate, 1e-12);
    EXPECT_NEAR(flutter.phase, std::fmod(0.3 + blockSize * 18.0 * 0.75 / rate, 1.0), 1e-12);
    // 64000 samples at 0.75 Hz are exactly one wow cycle.
    for (unsigned done = blockSize; done < 64000; done += blockSize)
        f.run(wow, std::min(blockSize, 64000 - done), false);
    EXPECT_NEAR(wow.phase, 0.3, 1e-9);
    EXPECT_GE(wow.phase, 0.0);
    EXPECT_LT(wow.phase, 1.0);
}

TEST(WowFlutter, FurtherChannelsLeadByThePhaseOffset)
{
    // 180 degrees in stereo: channel 1 is 1 - channel 0; with three channels at 90 degrees the
    // third is half a cycle ahead of the first.
    struct Case
    {
        unsigned channels;
        double offset;
        unsigned opposite;
    };
    for (Case c : {Case{2, 0.5, 1}, Case{3, 0.25, 2}})
    {
        ModulatorFixture f(c.channels);
        f.phaseOffset.jumpTo(c.offset);
        f.depth.jumpTo(0.7);
        WowFlutterOscillator osc{0.1, 1.0, 1.0};
        for (unsigned b = 0; b < 5; ++b)
        {
            f.run(osc, blockSize, false, c.channels);
            double const full = 0.7 * unitScale(speed33);
            for (unsigned i = 0; i < blockSize; ++i)
                ASSERT_NEAR(f.positions(0)[i] + f.positions(c.opposite)[i], full, 1e-9 * full) << i;
        }
    }
}

TEST(WowFlutter, FullDepthPeaksScaleInverselyWithTheSpeed)
{
    ModulatorFixture f;
    WowFlutterOscillator wow{0.0, 13.8, 1.0};
    WowFlutterOscillator flutter{0.0, 2.14, 18.0};
    double wowPeak = 0.0, flutterPeak = 0.0;
    ModulatorFixture g;
    for (unsigned done = 0; done < 48000 * 2; done += blockSize)
    {
        f.run(wow, blockSize, false);
        g.run(flutter, blockSize, false);
        wowPeak = std::max(wowPeak, *std::max_element(f.positions(0), f.positions(0) + blockSize));
        flutterPeak = std::max(flutterPeak, *std::max_element(g.positions(0), g.positions(0) + blockSize));
    }
    EXPECT_NEAR(wowPeak, 1192.32, 1e-3);
    EXPECT_NEAR(flutterPeak, 10.272, 1e-4);

    // A speed below 0.001 Hz divides as 0.001, while the phase advances with the true speed.
    std::fill(f.speed.begin(), f.speed.end(), 0.0002);
    WowFlutterOscillator slow{0.25, 1.0, 1.0};
    f.run(slow, blockSize, false);
    EXPECT_NEAR(slow.phase, 0.25 + blockSize * 0.0002 / rate, 1e-15);
    EXPECT_NEAR(f.positions(0)[0], 0.5 * unitScale(0.001), 1e-6 * unitScale(0.001));
}

TEST(WowFlutter, AccumulateAddsIntoEveryChannelAlike)
{
    ModulatorFixture sum, wowOnly, flutterOnly;
    for (auto* f : {&sum, &wowOnly, &flutterOnly})
        for (unsigned i = 0; i < blockSize; ++i)
            f->speed[i] = 0.75 + 0.5 * i / blockSize; // a speed change in progress
    WowFlutterOscillator w1{0.2, 13.8, 1.0}, f1{0.6, 2.14, 18.0};
    WowFlutterOscillator w2 = w1, f2 = f1;
    std::size_t allocations = 0;
    for (unsigned b = 0; b < 4; ++b)
    {
        auto const before = allAllocations();
        sum.run(w1, blockSize, false);
        sum.run(f1, blockSize, true);
        allocations += allAllocations() - before;
        wowOnly.run(w2, blockSize, false);
        flutterOnly.run(f2, blockSize, false);
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < blockSize; ++i)
                ASSERT_EQ(sum.positions(c)[i], wowOnly.positions(0)[i] + flutterOnly.positions(0)[i]) << c << " " << i;
    }
    EXPECT_EQ(allocations, 0u);
}

TEST(WowFlutter, SteadySpeedRampEqualsTheRunningSum)
{
    // With one speed over the block the phase runs as a ramp and depth, scale and speed become one
    // factor: the same offsets and phases as the running sum, within rounding, over ten seconds of
    // wow plus flutter in blocks of any length, with and without a phase offset, the depth steady
    // or ramping.
    struct Case
    {
        double speedHz, phaseOffset, depthTarget;
    };
    for (Case const c : {Case{0.5555555820465088, 0.0, 0.15}, Case{1.2999999523162842, 0.25, 1.0},
                         Case{0.0002, 0.0, 0.5}, Case{0.75, 0.5, 0.0}})
    {
        ModulatorFixture ramp, sum;
        WowFlutterOscillator w1{0.9, 13.8, 1.0}, f1{0.3, 2.14, 18.0};
        WowFlutterOscillator w2 = w1, f2 = f1;
        for (auto* f : {&ramp, &sum})
        {
            std::fill(f->speed.begin(), f->speed.end(), c.speedHz);
            f->phaseOffset.jumpTo(c.phaseOffset);
            f->depth.jumpTo(0.3);
        }
        // A steady speed is read from its first element only.
        std::fill(ramp.speed.begin() + 1, ramp.speed.end(), std::numeric_limits<double>::quiet_NaN());
        std::mt19937 rng(5);
        std::uniform_int_distribution<unsigned> length(1, blockSize);
        unsigned blocks = 0;
        for (unsigned done = 0; done < 48000 * 10; ++blocks)
        {
            if (blocks == 200)
                for (auto* f : {&ramp, &sum})
                    f->depth.setTarget(c.depthTarget, 0.25);
            unsigned const n = length(rng);
            ramp.run(w1, n, false, 2, true);
            ramp.run(f1, n, true, 2, true);
            sum.run(w2, n, false, 2, false);
            sum.run(f2, n, true, 2, false);
            for (unsigned ch = 0; ch < 2; ++ch)
                for (unsigned i = 0; i < n; ++i)
                    ASSERT_NEAR(ramp.positions(ch)[i], sum.positions(ch)[i], 1e-9 * 1200.0)
                        << c.speedHz << " " << ch << " " << done + i;
            ASSERT_NEAR(w1.phase, w2.phase, 1e-12);
            ASSERT_NEAR(f1.phase, f2.phase, 1e-12);
            done += n;
        }
    }
}

TEST(WowFlutter, KeptRampTermsGiveTheRampsOfTheSpeedAndDepthAsTheyMove)
{
    // Ramps whose step and factor are kept between blocks equal ramps formed afresh, bit for bit,
    // while the speed and the depth stay, after either moves, and around a NaN speed (never kept;
    // the phase stays NaN after it, in both).
    ModulatorFixture f;
    TNWWowFlutterModulator::RampTerms kept;
    WowFlutterOscillator oscillator{0.25, 13.8, 1.0};
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Step
    {
        double speed, depth;
    };
    for (Step const s : {Step{speed33, 0.3}, Step{speed33, 0.3}, Step{0.75, 0.3}, Step{0.75, 0.3}, Step{0.75, 0.6},
                         Step{0.75, 0.6}, Step{nan, 0.6}, Step{0.75, 0.6}})
    {
        auto const fresh = f.modulator.steadyRamp(oscillator, s.speed, s.depth);
        auto const fromKept = f.modulator.steadyRamp(oscillator, s.speed, s.depth, kept);
        for (auto [a, b] : {std::pair{fresh.start, fromKept.start}, std::pair{fresh.step, fromKept.step},
                            std::pair{fresh.factor, fromKept.factor}})
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b)))
                << a << " " << b << " at " << s.speed << ", " << s.depth;
        TNWWowFlutterModulator::advance(oscillator, fresh, 64);
    }
}
