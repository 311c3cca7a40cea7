// The DSP host's construction, block path and parameter entry, around the recording double: the
// oversampling factor and the switch state after construction, the converters' refusal of a low
// rate, the channel rules, input sanitising, the stereo-link rule, Reset Meters, the pre- and
// post-gain ramps and the power crossfade.
#include "tests/product/dsp/DspHostDouble.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace
{
using tnwtest::hostConfig;
using tnwtest::HostDriver;
using tnwtest::makeControl;
using tnwtest::recordingFactory;
using Signals = std::vector<std::vector<float>>;

struct FactorCase
{
    double rate;
    unsigned int factor;
};

class HostFactor : public testing::TestWithParam<FactorCase>
{};

TEST_P(HostFactor, FactorIsFixedAndHqDecidesTheActiveObject)
{
    for (bool hq : {false, true})
    {
        auto control = makeControl(16, 64);
        TNWPublicDSP host(hostConfig(GetParam().rate, 512, 2, 2), hq, recordingFactory(control));
        EXPECT_EQ(host.getOversamplingFactor(), GetParam().factor);
        EXPECT_EQ(host.isHQActive(), hq);
        EXPECT_EQ(host.getActiveDSP()->isOversampled, hq);
        EXPECT_EQ(host.getActiveDSP()->oversamplingFactor, hq ? GetParam().factor : 0u);
        EXPECT_FALSE(host.isSwitchPending());
        // Only the object of the mode asked for is built; the other mode's waits for a switch.
        EXPECT_FALSE(host.isUpcomingReady());
        EXPECT_EQ(control->built.load(), 1);
        EXPECT_EQ(control->destroyed.load(), 0);

        int const oversampled = int(std::trunc(64.0 / GetParam().factor + host.getConverterLatency()));
        EXPECT_EQ(host.getLatencySamples(), hq ? oversampled : 16);
        EXPECT_EQ(host.getMaxLatency(), unsigned(std::max(oversampled, 16)));
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, HostFactor,
                         testing::Values(FactorCase{44100.0, 4}, FactorCase{96000.0, 4}, FactorCase{192000.0, 2}),
                         [](auto const& info) { return std::to_string(int(info.param.rate)); });

TEST(DspHost, RateBelowTheConvertersRangeThrowsTheirMessage)
{
    auto control = makeControl();
    try
    {
        TNWPublicDSP host(hostConfig(7999.0, 512, 2, 2), false, recordingFactory(control));
        FAIL() << "constructed at 7999 Hz";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "TNWSRC: source Sr is out of bounds");
    }
    EXPECT_EQ(control->built.load(), control->destroyed.load());
    EXPECT_THROW(TNWPublicDSP(hostConfig(std::numeric_limits<double>::quiet_NaN(), 512, 2, 2), false,
                              recordingFactory(makeControl())),
                 std::runtime_error);
}

TEST(DspHost, RatesAboveTheProductsRangeAreRefusedBeforeAnythingIsBuilt)
{
    // The first failure ends the test: a fractional rate would otherwise go on to design a filter
    // of millions of taps where the converters lack the exact factor.
    for (double rate : {768000.0, 1e6, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), 384000.5, 1234567.8})
    {
        auto control = makeControl();
        std::string message = "constructed";
        try
        {
            TNWPublicDSP host(hostConfig(rate, 512, 2, 2), true, recordingFactory(control));
        }
        catch (std::runtime_error const& e)
        {
            message = e.what();
        }
        ASSERT_EQ(message, "TNWPublicDSP: host sample rate is out of bounds") << rate;
        EXPECT_EQ(control->built.load(), 0) << rate;
    }
    EXPECT_NO_THROW(
        TNWPublicDSP(hostConfig(TNWPublicDSP::maxHostSampleRate, 512, 2, 2), true, recordingFactory(makeControl())));
}

TEST(DspHost, FractionalHostRatesConvertLikeTheWholeRateBelow)
{
    // Cheapest first: the first failure ends the test (see above).
    for (double rate : {8000.5, 44100.5, 48000.25, 95999.75, 176400.5, 383999.9})
    {
        TNWPublicDSP fractional(hostConfig(rate, 512, 2, 2, 1), true, recordingFactory(makeControl()));
        TNWPublicDSP whole(hostConfig(std::floor(rate), 512, 2, 2, 1), true, recordingFactory(makeControl()));
        ASSERT_EQ(fractional.getConverterLatency(), whole.getConverterLatency()) << rate;
        EXPECT_EQ(fractional.getOversamplingFactor(), whole.getOversamplingFactor()) << rate;
        EXPECT_EQ(fractional.getLatencySamples(), whole.getLatencySamples()) << rate;
    }
}

TEST(DspHost, StereoLinkFollowsTheLayoutForMonoInputs)
{
    struct Case
    {
        int in, out;
        float sent, expected;
    };
    for (Case c : {Case{1, 1, 1.0f, 0.0f}, Case{1, 2, 0.0f, 1.0f}, Case{2, 2, 0.0f, 0.0f}, Case{2, 2, 1.0f, 1.0f}})
    {
        TNWPublicDSP host(hostConfig(48000.0, 64, c.in, c.out), false, recordingFactory(makeControl()));
        host.setParameter(param::compStereoLink, c.sent, TNWAbstractDSP::ParameterTransform::none);
        EXPECT_EQ(host.getActiveDSP()->getParameterSlots()[param::compStereoLink].value, c.expected)
            << c.in << " -> " << c.out;
    }
}

TEST(DspHost, ResetMetersOncePerRisingEdge)
{
    auto control = makeControl();
    TNWPublicDSP host(hostConfig(48000.0, 64, 2, 2), false, recordingFactory(control));
    HostDriver driver(host, 2, 0);
    Signals const in(2, tnwtest::silence(64));
    Signals out(2, std::vector<float>(64));
    for (float rstm : {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f})
    {
        driver.parameters[param::resetMeters] = rstm;
        driver.run(in, out, 0, 64);
    }
    EXPECT_EQ(control->resetMetersCalls.load(), 3);
}

TEST(DspHost, MonoInputFillsBothChannelsAndInactiveSidechainIsSilent)
{
    {
        TNWPublicDSP host(hostConfig(48000.0, 256, 2, 2), false, recordingFactory(makeControl(0)));
        HostDriver driver(host, 1, 0);
        Signals const in{tnwtest::pinkNoise(1000, 3, 0.3f)};
        Signals const out = driver.render(in, 256);
        EXPECT_EQ(out[0], in[0]);
        EXPECT_EQ(out[1], in[0]);
    }
    {
        auto control = makeControl(0);
        TNWPublicDSP host(hostConfig(48000.0, 256, 2, 2, 2), false, recordingFactory(control));
        HostDriver driver(host, 2, 2);
        Signals const in(2, tnwtest::sine(1000, 440.0, 48000.0, 0.5f));
        Signals const key(2, tnwtest::dc(1000, 0.25f));
        Signals const out = driver.render(in, 100, &key, false);
        EXPECT_EQ(tnwtest::activeDouble(host).sidechainPeak, 0.0f);
        EXPECT_FALSE(tnwtest::activeDouble(host).lastSidechainActive);
        EXPECT_EQ(out, in);
        driver.render(in, 100, &key, true);
        EXPECT_EQ(tnwtest::activeDouble(host).sidechainPeak, 0.25f);
    }
    {
        // With sidechain channels too, a mono main input fills both main channels.
        TNWPublicDSP host(hostConfig(48000.0, 256, 2, 2, 2), false, recordingFactory(makeControl(0)));
        HostDriver driver(host, 1, 2);
        Signals const in{tnwtest::pinkNoise(600, 4, 0.3f)};
        Signals const out = driver.render(in, 256, nullptr, false);
        EXPECT_EQ(out[0], in[0]);
        EXPECT_EQ(out[1], in[0]);
    }
}

TEST(DspHost, HqSidechainIsConvertedOnlyWhileTheObjectListens)
{
    // HQ on, a stereo sidechain carrying a tone throughout. While the double does not listen it
    // gets silence in the sidechain's place; when it listens again the converter starts from
    // silence, exactly as a host whose sidechain was silent until then (and listened all along).
    std::size_t const length = 48000 / 2, resume = 9600;
    Signals const main{tnwtest::sine(length, 220.0, 48000.0, 0.25f), tnwtest::sine(length, 330.0, 48000.0, 0.25f)};
    Signals const key{tnwtest::sine(length, 1000.0, 48000.0, 0.5f), tnwtest::sine(length, 1500.0, 48000.0, 0.5f)};
    Signals lateKey = key;
    for (auto& channel : lateKey)
        std::fill(channel.begin(), channel.begin() + std::ptrdiff_t(resume), 0.0f);

    auto skipping = makeControl(0, 0);
    TNWPublicDSP host(hostConfig(48000.0, 480, 2, 2, 2), true, recordingFactory(skipping));
    HostDriver driver(host, 2, 2);
    driver.parameters[param::hqMode] = 1.0f;
    Signals out(2, std::vector<float>(length));
    skipping->listening = false;
    for (std::size_t offset = 0; offset < resume; offset += 480)
        driver.run(main, out, offset, 480, &key);
    EXPECT_EQ(tnwtest::activeDouble(host).sidechainPeak, 0.0f);
    skipping->listening = true;
    for (std::size_t offset = resume; offset < length; offset += 480)
        driver.run(main, out, offset, 480, &key);
    EXPECT_GT(tnwtest::activeDouble(host).sidechainPeak, 0.4f);

    auto listening = makeControl(0, 0);
    TNWPublicDSP reference(hostConfig(48000.0, 480, 2, 2, 2), true, recordingFactory(listening));
    HostDriver referenceDriver(reference, 2, 2);
    referenceDriver.parameters[param::hqMode] = 1.0f;
    Signals const expected = referenceDriver.render(main, 480, &lateKey);
    for (unsigned c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < length; ++i)
            ASSERT_EQ(out[c][i], expected[c][i]) << c << " " << i;
}

TEST(DspHost, NonFiniteAndSubnormalInputBecomesZeroAndTheRestIsLimited)
{
    float const inf = std::numeric_limits<float>::infinity();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const sub = std::numeric_limits<float>::denorm_min() * 5.0f;
    float const small = std::numeric_limits<float>::min();
    float const max = std::numeric_limits<float>::max();
    std::vector<float> samples{0.5f,   nan,  -inf,   inf,     sub, -sub, -0.0f, small,
                               -1e30f, 3.0f, 999.0f, 1000.5f, max, -max, -1e36f};
    std::vector<float> expected{0.5f,     0.0f, 0.0f,   0.0f,    0.0f,    0.0f,     -0.0f,   small,
                                -1000.0f, 3.0f, 999.0f, 1000.0f, 1000.0f, -1000.0f, -1000.0f};
    // Then the same backwards: every case meets both the copy's vector steps and its last samples.
    for (std::vector<float>* values : {&samples, &expected})
    {
        std::vector<float> const backwards(values->rbegin(), values->rend());
        values->insert(values->end(), backwards.begin(), backwards.end());
    }

    auto control = makeControl(0);
    TNWPublicDSP host(hostConfig(48000.0, 16, 2, 2, 1), false, recordingFactory(control));
    HostDriver driver(host, 2, 1);
    Signals const in(2, samples);
    Signals const key{samples};
    Signals const out = driver.render(in, 16, &key, true);
    // The double adds the sidechain to its output, so both inputs show up in it.
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        EXPECT_EQ(out[0][i], expected[i] + expected[i]) << i;
    }
}

struct GainCase
{
    int index;
    float decibels;
    unsigned int samples; // ramp length at 48 kHz
};

/// Mono, 48 kHz, a transparent double, a constant input of 1: the output is the gain. One block
/// has run at 0 dB.
struct GainHost
{
    GainHost() { driver.run(in, out, 0, 512); }
    TNWPublicDSP host{hostConfig(48000.0, 512, 1, 1), false, recordingFactory(makeControl(0))};
    HostDriver driver{host, 1, 0};
    Signals in{tnwtest::dc(4096, 1.0f)};
    Signals out{1, std::vector<float>(4096)};
};

class HostGain : public testing::TestWithParam<GainCase>
{};

TEST_P(HostGain, RampLengthFollowsTheChange)
{
    GainHost h;
    auto& [host, driver, in, out] = h;
    std::size_t const length = out[0].size();
    EXPECT_EQ(out[0][511], 1.0f);

    driver.parameters[std::size_t(GetParam().index)] = GetParam().decibels;
    for (std::size_t offset = 512; offset < length; offset += 512)
        driver.run(in, out, offset, 512);
    float const target = std::pow(10.0f, GetParam().decibels / 20.0f);
    std::size_t const end = 512 + GetParam().samples - 1; // the ramp's last sample
    EXPECT_NEAR(out[0][end], target, 1e-6f);
    EXPECT_LT(out[0][end - 1], target - 1e-6f);
    EXPECT_NEAR(out[0][end + 100], target, 1e-6f);
    EXPECT_GT(out[0][512], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Gains, HostGain,
                         testing::Values(GainCase{22, 3.0f, 600}, GainCase{22, 6.0f, 1200}, GainCase{23, 3.0f, 600},
                                         GainCase{23, 6.0f, 1200}, GainCase{22, 1.0f, 600}),
                         [](auto const& info) {
                             return std::string(info.param.index == 22 ? "pre" : "post") + "_"
                                    + std::to_string(int(info.param.decibels)) + "dB";
                         });

TEST(DspHost, GainChangeDuringARampStartsFromTheCurrentValue)
{
    GainHost h;
    auto& [host, driver, in, out] = h;
    std::size_t const length = out[0].size();
    driver.parameters[param::preprocessInputGain] = 6.0f;
    driver.run(in, out, 512, 300);
    float const reached = out[0][811];
    driver.parameters[param::preprocessInputGain] = 12.0f;
    for (std::size_t offset = 812; offset < length; offset += 256)
        driver.run(in, out, offset, unsigned(std::min<std::size_t>(256, length - offset)));

    // No step where the new ramp starts, and a length from the remaining distance.
    EXPECT_NEAR(out[0][812], reached, 0.002f);
    double const remaining = 12.0 - 20.0 * std::log10(double(reached));
    std::size_t const expectedLength = std::size_t(std::ceil(remaining * 48000.0 / 240.0));
    float const settled = out[0][length - 1];
    EXPECT_NEAR(settled, std::pow(10.0f, 12.0f / 20.0f), 1e-5f);
    std::size_t reachedAt = 812;
    while (out[0][reachedAt] != settled)
        ++reachedAt;
    EXPECT_NEAR(double(reachedAt - 812 + 1), double(expectedLength), 2.0);
}

TEST(DspHost, PowerOffGivesTheDryInputDelayedByTheLatency)
{
    // The double's processed signal is the delayed input plus the sidechain, scaled by the gains:
    // with the power off none of that may remain.
    TNWPublicDSP host(hostConfig(48000.0, 480, 2, 2, 1), false, recordingFactory(makeControl(17)));
    HostDriver driver(host, 2, 1);
    std::size_t const length = 48000 / 4;
    Signals const in{tnwtest::pinkNoise(length, 5, 0.2f), tnwtest::sine(length, 300.0, 48000.0, 0.4f)};
    Signals const key{tnwtest::sine(length, 50.0, 48000.0, 0.3f)};
    driver.parameters[param::preprocessInputGain] = 6.0f;
    driver.parameters[param::postprocessOutputGain] = -9.0f;
    Signals out(2, std::vector<float>(length));
    driver.run(in, out, 0, 480, &key);
    driver.parameters[param::masterOnOff] = 0.0f;
    for (std::size_t offset = 480; offset < length; offset += 480)
        driver.run(in, out, offset, 480, &key);
    for (unsigned int c = 0; c < 2; ++c)
    {
        for (std::size_t i = 480 + 2400 + 480; i < length; ++i)
            ASSERT_EQ(out[c][i], in[c][i - 17]) << c << " " << i;
        EXPECT_NE(out[c][600], in[c][600 - 17]);
    }
}

TEST(DspHost, PowerToggleCrossfadesBetweenAlignedSignals)
{
    // The double's processed signal is exactly the delayed input: the crossfade between it and the
    // delayed dry input must not show, in either direction and with toggles mid-transition.
    TNWPublicDSP host(hostConfig(44100.0, 256, 2, 2), false, recordingFactory(makeControl(23)));
    HostDriver driver(host, 2, 0);
    std::size_t const length = 44100;
    Signals const in{tnwtest::pinkNoise(length, 9, 0.3f), tnwtest::sine(length, 1234.0, 44100.0, 0.5f)};
    Signals out(2, std::vector<float>(length));
    std::size_t part = 0;
    for (std::size_t offset = 0; offset < length; offset += 100, ++part)
    {
        if (part % 17 == 5)
            driver.parameters[param::masterOnOff] = driver.parameters[param::masterOnOff] == 0.0f ? 1.0f : 0.0f;
        driver.run(in, out, offset, unsigned(std::min<std::size_t>(100, length - offset)));
    }
    for (unsigned int c = 0; c < 2; ++c)
        for (std::size_t i = 23; i < length; ++i)
            ASSERT_NEAR(out[c][i], in[c][i - 23], 1e-6f) << c << " " << i;
}

} // namespace
