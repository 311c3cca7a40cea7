// Render checks of the DSP host around the product DSP object: the reported latency at every
// common rate in both modes, mix 0 as a pure delay of exactly that latency (bit-exact at the host
// rate; within -100 dB through the converters), the power switch as an aligned crossfade, input
// bursts of NaN and infinity, bursts of huge finite samples in every mode, and no allocation on the
// audio thread, HQ switch included.
#include "tests/dsp/AlignedAllocationCounter.h"
#include "tests/product/dsp/DspHostDouble.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using tnwtest::hostConfig;
using tnwtest::HostDriver;
using Signals = std::vector<std::vector<float>>;

struct LatencyCase
{
    double rate;
    int off, on;
};

std::string rateName(double rate) { return std::to_string(int(rate)); }

class HostLatency : public testing::TestWithParam<LatencyCase>
{};

TEST_P(HostLatency, ReportedLatencyInBothModes)
{
    for (bool hq : {false, true})
    {
        TNWPublicDSP host(hostConfig(GetParam().rate, 512, 2, 2), hq);
        EXPECT_EQ(host.getLatencySamples(), hq ? GetParam().on : GetParam().off) << (hq ? "HQ" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, HostLatency,
                         testing::Values(LatencyCase{44100.0, 16, 143}, LatencyCase{48000.0, 17, 98},
                                         LatencyCase{88200.0, 28, 91}, LatencyCase{96000.0, 30, 93},
                                         LatencyCase{176400.0, 52, 115}, LatencyCase{192000.0, 56, 119}),
                         [](auto const& info) { return rateName(info.param.rate); });

struct RenderCase
{
    double rate;
    bool hq;
    int latency;
};

std::string renderName(testing::TestParamInfo<RenderCase> const& info)
{
    return rateName(info.param.rate) + (info.param.hq ? "_HQ" : "");
}

/// A stereo host at mix 0 on the product, parameters handed over as the processor does.
struct MixZeroHost
{
    explicit MixZeroHost(RenderCase const& c, int sidechain = 0)
        : host(hostConfig(c.rate, 512, 2, 2, sidechain), c.hq),
          driver(host, 2, unsigned(sidechain))
    {
        driver.parameters[param::masterMix] = 0.0f;
        driver.parameters[param::hqMode] = c.hq ? 1.0f : 0.0f;
    }
    TNWPublicDSP host;
    HostDriver driver;
};

/// From here on the product at mix 0 is exact (its tone equaliser's first crossfade has ended).
std::size_t exactFrom(double rate) { return std::size_t(0.1 * rate) + 2 * 512; }

class HostRender : public testing::TestWithParam<RenderCase>
{};

TEST_P(HostRender, MixZeroIsTheInputDelayedByTheReportedLatency)
{
    MixZeroHost h(GetParam());
    ASSERT_EQ(h.host.getLatencySamples(), GetParam().latency);
    std::size_t const D = std::size_t(GetParam().latency);
    double const rate = GetParam().rate;
    std::size_t const length = std::size_t(0.25 * rate);

    // An impulse comes out where the report says.
    std::size_t const at = exactFrom(rate) + 100;
    Signals const pulse(2, tnwtest::impulse(length, at, 0.5f));
    Signals const pulseOut = h.driver.render(pulse, 512);
    for (auto const& ch : pulseOut)
        EXPECT_EQ(tnwtest::peakPosition(ch), at + D);

    // Mix 0: exactly the delayed input at the host rate; through the converters a multi-sine up to
    // 0.6 of the host Nyquist within -100 dB.
    MixZeroHost fresh(GetParam());
    std::vector<double> frequencies;
    for (double f = 97.0; f < 0.6 * rate / 2; f *= 1.37)
        frequencies.push_back(f);
    Signals const in{tnwtest::multiSine(length, frequencies, rate, 0.5f),
                     tnwtest::sine(length, 0.29 * rate, rate, 0.4f)};
    Signals const out = fresh.driver.render(in, 512);
    std::size_t const from = exactFrom(rate);
    for (unsigned int c = 0; c < 2; ++c)
    {
        double error = 0.0, signal = 0.0;
        for (std::size_t i = from; i < length; ++i)
        {
            double const e = double(out[c][i]) - double(in[c][i - D]);
            error += e * e;
            signal += double(in[c][i - D]) * in[c][i - D];
        }
        if (GetParam().hq)
            EXPECT_LT(10.0 * std::log10(error / signal), -100.0) << c;
        else
            EXPECT_EQ(error, 0.0) << c;
    }
}

TEST_P(HostRender, PowerOffIsTheDelayedDryInputWithoutGainsOrSidechain)
{
    MixZeroHost h(GetParam(), 2);
    double const rate = GetParam().rate;
    std::size_t const D = std::size_t(GetParam().latency);
    std::size_t const length = std::size_t(0.2 * rate);
    h.driver.parameters[param::masterMix] = 100.0f;
    h.driver.parameters[param::preprocessInputGain] = 6.0f;
    h.driver.parameters[param::postprocessOutputGain] = -4.0f;
    h.driver.parameters[param::sidechainListen] = 1.0f; // the key would be heard
    Signals const in{tnwtest::pinkNoise(length, 17, 0.2f), tnwtest::sine(length, 440.0, rate, 0.3f)};
    Signals const key(2, tnwtest::sine(length, 1000.0, rate, 0.5f));
    Signals out(2, std::vector<float>(length));
    h.driver.run(in, out, 0, 512, &key);
    h.driver.parameters[param::masterOnOff] = 0.0f;
    for (std::size_t offset = 512; offset < length; offset += 256)
        h.driver.run(in, out, offset, unsigned(std::min<std::size_t>(256, length - offset)), &key);
    std::size_t const settled = 512 + std::size_t(std::ceil(0.05 * rate)) + 256;
    for (unsigned int c = 0; c < 2; ++c)
        for (std::size_t i = settled; i < length; ++i)
            ASSERT_EQ(out[c][i], in[c][i - D]) << c << " " << i;
}

TEST_P(HostRender, NonFiniteBurstLeavesFiniteOutputAndNormalSoundAfter)
{
    double const rate = GetParam().rate;
    std::size_t const length = std::size_t(0.6 * rate);
    Signals in{tnwtest::pinkNoise(length, 4, 0.2f), tnwtest::pinkNoise(length, 5, 0.2f)};
    Signals clean = in;
    std::size_t const burst = std::size_t(0.1 * rate);
    for (std::size_t i = burst; i < burst + 300; ++i)
        for (auto& ch : in)
            ch[i] = (i % 3 == 0) ? std::numeric_limits<float>::quiet_NaN()
                                 : (i % 3 == 1 ? std::numeric_limits<float>::infinity() : -1e38f * 10.0f);
    RenderCase c = GetParam();
    TNWPublicDSP host(hostConfig(rate, 512, 2, 2), c.hq);
    HostDriver driver(host, 2, 0);
    driver.parameters[param::hqMode] = c.hq ? 1.0f : 0.0f;
    Signals const out = driver.render(in, 512);
    TNWPublicDSP reference(hostConfig(rate, 512, 2, 2), c.hq);
    HostDriver referenceDriver(reference, 2, 0);
    referenceDriver.parameters[param::hqMode] = driver.parameters[param::hqMode];
    Signals const expected = referenceDriver.render(clean, 512);
    for (unsigned int ch = 0; ch < 2; ++ch)
    {
        for (float v : out[ch])
            ASSERT_TRUE(std::isfinite(v));
        // Well after the burst the output sounds as without it.
        std::size_t const later = length - std::size_t(0.1 * rate);
        double const level = tnwtest::rms(out[ch].data() + later, length - later);
        double const expectedLevel = tnwtest::rms(expected[ch].data() + later, length - later);
        EXPECT_NEAR(level / expectedLevel, 1.0, 0.05) << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, HostRender,
                         testing::Values(RenderCase{44100.0, false, 16}, RenderCase{48000.0, false, 17},
                                         RenderCase{96000.0, false, 30}, RenderCase{44100.0, true, 143},
                                         RenderCase{48000.0, true, 98}, RenderCase{96000.0, true, 93}),
                         renderName);

/// Where a burst of huge finite samples goes in: the main input, or the external key heard through
/// Sidechain Listen.
enum class BurstMode
{
    plain,
    listen,
    mixZero,
    listenToKey
};

struct HugeBurst
{
    const char* name;
    double seconds;
    /// The sample at index i of the burst.
    float (*sample)(std::size_t i);
};

TEST(HostRenderHugeInput, EveryModeSettlesWithinAFifthOfASecondAfterTheBurst)
{
    HugeBurst const bursts[] = {
        // 1e36 to 3.4e38 of either sign, scattered.
        {"scattered", 0.01,
         [](std::size_t i) {
             float const magnitude = 1e36f * float(1 + (i * 2654435761u) % 340);
             return (i * 40503u) % 7 < 3 ? -magnitude : magnitude;
         }},
        {"held 1e36", 0.01, [](std::size_t) { return 1e36f; }},
        {"constant +max", 0.1, [](std::size_t) { return std::numeric_limits<float>::max(); }},
        {"constant -max", 0.1, [](std::size_t) { return -std::numeric_limits<float>::max(); }},
    };
    double const rate = 48000.0;
    std::size_t const length = std::size_t(0.65 * rate);
    std::size_t const start = std::size_t(0.1 * rate);
    std::size_t const window = std::size_t(0.01 * rate);
    for (bool hq : {false, true})
        for (BurstMode mode : {BurstMode::plain, BurstMode::listen, BurstMode::mixZero, BurstMode::listenToKey})
        {
            bool const keyed = mode == BurstMode::listenToKey;
            auto render = [&](Signals const& main, Signals const& key) {
                TNWPublicDSP host(hostConfig(rate, 512, 2, 2, keyed ? 2 : 0), hq);
                HostDriver driver(host, 2, keyed ? 2 : 0);
                driver.parameters[param::hqMode] = hq ? 1.0f : 0.0f;
                if (mode == BurstMode::listen || keyed)
                    driver.parameters[param::sidechainListen] = 1.0f;
                if (keyed)
                    driver.parameters[param::sidechainExternal] = 100.0f;
                if (mode == BurstMode::mixZero)
                    driver.parameters[param::masterMix] = 0.0f;
                return driver.render(main, 512, keyed ? &key : nullptr, keyed);
            };
            Signals const cleanMain{tnwtest::pinkNoise(length, 4, 0.2f), tnwtest::pinkNoise(length, 5, 0.2f)};
            Signals const cleanKey{tnwtest::pinkNoise(length, 6, 0.2f), tnwtest::pinkNoise(length, 7, 0.2f)};
            Signals const expected = render(cleanMain, cleanKey);
            for (HugeBurst const& burst : bursts)
            {
                SCOPED_TRACE(std::string(hq ? "HQ " : "") + "mode " + std::to_string(int(mode)) + " " + burst.name);
                Signals main = cleanMain, key = cleanKey;
                std::size_t const end = start + std::size_t(burst.seconds * rate);
                for (std::size_t i = start; i < end; ++i)
                    for (auto& channel : keyed ? key : main)
                        channel[i] = burst.sample(i);
                Signals const out = render(main, key);
                for (unsigned int c = 0; c < 2; ++c)
                {
                    for (std::size_t i = 0; i < length; ++i)
                        ASSERT_TRUE(std::isfinite(out[c][i])) << c << " " << i;
                    // From 0.2 s after the burst on, every 10 ms sounds as without it (within 1 dB).
                    for (std::size_t w = end + std::size_t(0.2 * rate); w + window <= length; w += window)
                    {
                        double const level = tnwtest::rms(out[c].data() + w, window);
                        double const expectedLevel = tnwtest::rms(expected[c].data() + w, window);
                        ASSERT_NEAR(20.0 * std::log10(level / expectedLevel), 0.0, 1.0)
                            << c << " at " << double(w - end) / rate << " s after the burst";
                    }
                }
            }
        }
}

TEST(HostRenderPower, ToggleAtMixZeroKeepsTheDelayedInput)
{
    double const rate = 48000.0;
    MixZeroHost h(RenderCase{rate, false, 17});
    std::size_t const length = std::size_t(0.6 * rate);
    Signals const in{tnwtest::pinkNoise(length, 8, 0.3f), tnwtest::sine(length, 2500.0, rate, 0.5f)};
    Signals out(2, std::vector<float>(length));
    std::size_t part = 0;
    for (std::size_t offset = 0; offset < length; offset += 160, ++part)
    {
        if (part % 23 == 7)
            h.driver.parameters[param::masterOnOff] = h.driver.parameters[param::masterOnOff] == 0.0f ? 1.0f : 0.0f;
        h.driver.run(in, out, offset, unsigned(std::min<std::size_t>(160, length - offset)));
    }
    for (unsigned int c = 0; c < 2; ++c)
        for (std::size_t i = exactFrom(rate); i < length; ++i)
            ASSERT_NEAR(out[c][i], in[c][i - 17], 1e-6f) << c << " " << i;
}

TEST(HostRenderSwitch, HqOnAndOffWhileAudioRunsHasNoDiscontinuity)
{
    // A 110 Hz tone through the product at its defaults, HQ switched on and back off while audio
    // runs (the oversampled object is built on the worker meanwhile, the first time it is asked
    // for): the output's largest step from one sample to the next stays that of the tone before
    // the first switch, with some room for the fades.
    double const rate = 48000.0;
    unsigned const part = 256;
    TNWPublicDSP host(hostConfig(rate, int(part), 2, 2), false);
    HostDriver driver(host, 2, 0);
    std::size_t const length = std::size_t(8 * rate);
    Signals const in(2, tnwtest::sine(length, 110.0, rate, 0.3f));
    Signals out(2, std::vector<float>(length));
    std::size_t const first = std::size_t(rate / 2);
    std::size_t offset = 0;
    auto runTo = [&](std::size_t end) {
        for (; offset + part <= end; offset += part)
        {
            driver.run(in, out, offset, part);
            std::this_thread::sleep_for(std::chrono::microseconds(100)); // the worker's time
        }
    };
    runTo(first);
    std::size_t const switchAt = offset;
    driver.parameters[param::hqMode] = 1.0f;
    while (offset + part <= length / 2 && !(host.isHQActive() && !host.isSwitchPending()))
        runTo(offset + part);
    ASSERT_TRUE(host.isHQActive());
    runTo(offset + std::size_t(rate / 4));
    driver.parameters[param::hqMode] = 0.0f;
    while (offset + part <= length && (host.isHQActive() || host.isSwitchPending()))
        runTo(offset + part);
    ASSERT_FALSE(host.isHQActive());
    runTo(std::min(length, offset + std::size_t(rate / 4)));

    auto largestStep = [&](std::size_t from, std::size_t to) {
        float step = 0.0f;
        for (unsigned c = 0; c < 2; ++c)
            for (std::size_t i = from + 1; i < to; ++i)
                step = std::max(step, std::fabs(out[c][i] - out[c][i - 1]));
        return step;
    };
    float const steady = largestStep(switchAt / 2, switchAt);
    ASSERT_GT(steady, 0.0f);
    EXPECT_LE(largestStep(switchAt, offset), 1.5f * steady);
}

TEST(HostRenderAllocation, AudioThreadAllocatesNothingThroughSwitchesAndParameterChanges)
{
    TNWPublicDSP host(hostConfig(48000.0, 256, 2, 2, 2), false);
    HostDriver driver(host, 2, 2);
    std::size_t const length = 48000;
    Signals const in(2, tnwtest::pinkNoise(length, 2, 0.3f));
    Signals const key(2, tnwtest::sine(length, 100.0, 48000.0, 0.3f));
    Signals out(2, std::vector<float>(length));
    tnwtest::SignalRecorder recorder;
    recorder.listen(host);
    recorder.events.reserve(100); // the recorder's own storage, not the host's
    recorder.threads.reserve(100);
    recorder.latencies.reserve(100);
    driver.run(in, out, 0, 256, &key); // the first part

    std::size_t allocations = 0;
    std::size_t part = 0;
    // HQ off, then from part 10 on until that switch has landed and 30 parts more, then off until
    // the switch back has landed and 30 parts more: each request holds until its build is done,
    // however long the worker takes.
    int phase = 0; // 0 off, 1 on, 2 off again, 3 done
    std::size_t landedAt = 0;
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (std::size_t offset = 256; phase < 3 && std::chrono::steady_clock::now() < end; ++part)
    {
        if (phase == 0 && part >= 10)
            phase = 1;
        bool const hq = phase == 1;
        if (phase > 0 && landedAt == 0 && host.isHQActive() == hq && !host.isSwitchPending())
            landedAt = part;
        if (landedAt != 0 && part >= landedAt + 30)
        {
            ++phase;
            landedAt = 0;
        }
        driver.parameters[param::masterOnOff] = (part / 40) % 2 == 0 ? 1.0f : 0.0f;
        driver.parameters[param::preprocessInputGain] = float(part % 7);
        driver.parameters[param::postprocessOutputGain] = -float(part % 5);
        driver.parameters[param::resetMeters] = float(part % 2);
        driver.parameters[param::hqMode] = phase == 1 ? 1.0f : 0.0f;
        host.setIsPlaying(part % 50 < 25);
        unsigned const n = unsigned(1 + part % 256);
        if (offset + n > length)
            offset = 256;
        std::size_t const before = allThreadAllocations();
        driver.run(in, out, offset, n, &key, part % 3 != 0);
        allocations += allThreadAllocations() - before;
        offset += n;
        std::this_thread::sleep_for(std::chrono::microseconds(200)); // give the worker its time
    }
    EXPECT_EQ(phase, 3);
    EXPECT_EQ(allocations, 0u);
    EXPECT_GE(recorder.events.size(), 4u);
}

} // namespace
