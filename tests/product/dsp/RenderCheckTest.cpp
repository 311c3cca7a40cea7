// Headless render checks of the product DSP, driven as the DSP host drives it: latency, mix 0 as a
// pure delay, no NaN, infinity or subnormal at any parameter extreme, and the meters' records.
// Short renders at 44.1, 48 and 96 kHz, HQ off and on, blocks of 512 and a varying pattern, and a
// smoke run at 8 kHz and at 192 kHz.
#include "product/defs/MeterIds.h"
#include "product/defs/TNWParameterTable.h"

#include "tests/product/dsp/ProductDspFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace
{
using tnwtest::makeProductDsp;
using tnwtest::Signal;

struct RenderCase
{
    // The host rate. With HQ on, the object runs at a multiple of it, so the tests take lengths
    // and times from render->rate() instead.
    double rate;
    bool hq;
    bool varying;
    unsigned latency; // at the DSP rate
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique.
// The cast to int keeps the decimal point of a double out: 44100 with HQ and the varying pattern
// gives "44100_HQ_varying".
std::string name(testing::TestParamInfo<RenderCase> const& info)
{
    return std::to_string(int(info.param.rate)) + (info.param.hq ? "_HQ" : "")
           + (info.param.varying ? "_varying" : "_512");
}

class RenderCheck : public testing::TestWithParam<RenderCase>
{
protected:
    // Returns a fresh object on each call, so no filter or delay state passes from one test to the
    // next. The mix of 0 leaves only the delayed input at the output, which lets both tests
    // predict it sample by sample.
    std::unique_ptr<tnwtest::ProductDspRender> make()
    {
        auto render = makeProductDsp(GetParam().rate, 512, 2, 2, 0, GetParam().hq);
        render->parameters[param::masterMix] = 0.0f; // Lo-Fi Type stays "Analog"
        return render;
    }
    // Block lengths count samples at the DSP rate and may not exceed maxBlock(). Both choices stay
    // at or below 512, the largest block passed to makeProductDsp.
    std::vector<unsigned> pattern() const
    {
        return GetParam().varying ? tnwtest::varyingBlocks() : std::vector<unsigned>{512};
    }
};

// Finds the real delay from the position of the output peak and holds it against the number the
// object reports. At 48 kHz without HQ the signal has 2400 samples and the impulse sits at 800, so
// the peak must be at 817.
TEST_P(RenderCheck, ImpulseDelayIsTheReportedLatency)
{
    auto render = make();
    EXPECT_EQ(render->latency(), GetParam().latency);
    std::size_t const length = std::size_t(0.05 * render->rate());
    std::size_t const at = length / 3;
    Signal const x = tnwtest::impulse(length, at, 0.5f);
    auto out = render->render({x, x}, nullptr, pattern());
    for (auto const& ch : out)
    {
        EXPECT_EQ(tnwtest::peakPosition(ch), at + render->latency());
        // The whole render lasts 0.05 s, which is inside the start-up stretch where the next test
        // also allows 1e-6 instead of exact equality.
        EXPECT_NEAR(ch[at + render->latency()], 0.5f, 1e-6);
    }
}

// The two channels get different signals, so swapped or mixed channels fail as well as a wrong
// delay.
TEST_P(RenderCheck, MixZeroIsAPureDelay)
{
    auto render = make();
    std::size_t const length = std::size_t(0.15 * render->rate());
    Signal const left = tnwtest::pinkNoise(length, 21, 0.25f);
    Signal const right = tnwtest::sine(length, 997.0, render->rate(), 0.7f);
    auto out = render->render({left, right}, nullptr, pattern());
    unsigned const D = render->latency();
    // The tone equaliser's first crossfade runs identity to identity with square-root weights:
    // exact once it has ended.
    std::size_t const exactFrom = std::size_t(0.1 * render->rate()) + 2 * 512 * render->factor();
    // At 48 kHz without HQ, exactFrom is 4800 + 1024 = 5824 out of 7200 samples, so the last part
    // of the render is compared exactly. A shorter signal could end before that point and leave
    // only the tolerant comparison.
    Signal const* in[2] = {&left, &right};
    for (unsigned c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < length; ++i)
        {
            // The first D samples must be zero, since the delay line has not yet received any
            // input to give back. The fatal assertions below stop at the first wrong sample
            // instead of reporting thousands.
            float const expected = i >= D ? (*in[c])[i - D] : 0.0f;
            if (i >= exactFrom)
                ASSERT_EQ(out[c][i], expected) << "channel " << c << " sample " << i;
            else
                ASSERT_NEAR(out[c][i], expected, 1e-6) << "channel " << c << " sample " << i;
        }
}

// Latencies count samples at the DSP rate. In HQ at 48 kHz the factor is 4, so 56 means 14 host
// samples, against 17 without HQ. Each case appears with both block patterns and the same latency,
// because the delay must not depend on how the signal is cut.
INSTANTIATE_TEST_SUITE_P(Rates, RenderCheck,
                         testing::Values(RenderCase{44100, false, false, 16}, RenderCase{44100, false, true, 16},
                                         RenderCase{48000, false, false, 17}, RenderCase{48000, false, true, 17},
                                         RenderCase{96000, false, false, 30}, RenderCase{96000, false, true, 30},
                                         RenderCase{44100, true, false, 52}, RenderCase{44100, true, true, 52},
                                         RenderCase{48000, true, false, 56}, RenderCase{48000, true, true, 56},
                                         RenderCase{96000, true, false, 108}, RenderCase{96000, true, true, 108}),
                         name);

// ---- Finite output ----------------------------------------------------------------------------

struct Setting
{
    std::string label;
    // Keyed by parameter index; parameters not listed keep their defaults.
    std::map<unsigned, float> values;
    // Passed on as sidechainActive. The key signal itself is handed over in either case, so false
    // also tests that a supplied but inactive sidechain does no harm to the output.
    bool withKey = false;
};

// Sets each parameter alone to its minimum, default and maximum, then adds eight settings by hand.
// Several of those change two parameters together, which the loop cannot reach because it changes
// one at a time.
std::vector<Setting> extremeSettings()
{
    std::vector<Setting> settings;
    for (auto const& spec : parameterSpecs)
        for (float v : {spec.minValue, spec.defaultValue, spec.maxValue})
            settings.push_back({std::string(spec.identifier) + "=" + std::to_string(v), {{unsigned(spec.index), v}}});
    settings.push_back({"listen with external key", {{18, 1.0f}, {19, 100.0f}}, true});
    settings.push_back({"key blend half", {{19, 50.0f}}, true});
    settings.push_back({"tilt -100", {{20, -100.0f}}});
    settings.push_back({"tilt +100", {{20, 100.0f}}});
    settings.push_back({"1990's", {{14, 1.0f}, {4, 70.0f}}});
    settings.push_back({"1980's", {{14, 2.0f}, {4, 100.0f}}});
    settings.push_back({"78 RPM", {{11, 2.0f}, {3, 100.0f}}});
    settings.push_back({"phase 180", {{12, 180.0f}, {3, 100.0f}}});
    return settings;
}

// Zero passes, as it is neither subnormal nor infinite. A failed assertion leaves only this
// helper, so a caller that loops must test HasFatalFailure() itself.
void expectClean(std::vector<Signal> const& out, std::string const& what)
{
    for (std::size_t c = 0; c < out.size(); ++c)
        for (std::size_t i = 0; i < out[c].size(); ++i)
        {
            float const v = out[c][i];
            ASSERT_TRUE(std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL)
                << what << ": channel " << c << " sample " << i << " = " << v;
        }
}

TEST(RenderCheckExtremes, NoNaNInfinityOrSubnormalAnywhere)
{
    std::size_t const length = 2048;
    // The fixed seed makes a failure repeatable. The same noise also serves as the left channel of
    // the key further down.
    std::mt19937 engine(17);
    std::uniform_real_distribution<float> full(-1.0f, 1.0f);
    Signal noise(length);
    for (float& v : noise)
        v = full(engine);
    // The tiny level of 1e-35 is still a normal float, but only about 850 times the smallest one
    // (1.18e-38), so an attenuation of some 59 dB is enough to bring it into the subnormal range.
    // Silence and the impulse leave the object to decay on its own state.
    std::vector<std::pair<std::string, Signal>> const signals{{"silence", tnwtest::silence(length)},
                                                              {"impulse", tnwtest::impulse(length, 100)},
                                                              {"full-scale noise", noise},
                                                              {"tiny", tnwtest::dc(length, 1e-35f)}};
    for (bool hq : {false, true})
        for (Setting const& setting : extremeSettings())
            for (auto const& [label, x] : signals)
            {
                // A new object for each combination, so a NaN held in one object's state cannot
                // spoil the renders after it.
                auto render = makeProductDsp(48000, 512, 2, 2, 2, hq);
                for (auto const& [index, value] : setting.values)
                    render->parameters[index] = value;
                std::size_t const n = length * render->factor() / (hq ? 2 : 1);
                // In HQ the factor of 4 makes n 4096, which std::min brings back to the 2048
                // samples available; without HQ n is 2048 already. The key is cut to xs.size()
                // below so that input and sidechain have one length.
                Signal const xs(x.begin(), x.begin() + std::min(n, x.size()));
                std::vector<Signal> const key{noise, tnwtest::sine(length, 50.0, 48000.0)};
                std::vector<Signal> keyCut{Signal(key[0].begin(), key[0].begin() + xs.size()),
                                           Signal(key[1].begin(), key[1].begin() + xs.size())};
                auto out = render->render({xs, xs}, &keyCut, tnwtest::varyingBlocks(), setting.withKey);
                expectClean(out, setting.label + ", " + label + (hq ? ", HQ" : ""));
                // Leaves the nested loops after the first bad sample; otherwise the remaining
                // renders would run and could repeat the same failure many times.
                if (HasFatalFailure())
                    return;
            }
}

// Uses a mono input, stereo output and mono key, a layout the other tests here do not use. The key
// is the input itself.
TEST(RenderCheckExtremes, SmokeAtEightAndOneNinetyTwoKilohertz)
{
    for (double rate : {8000.0, 192000.0})
        for (bool hq : {false, true})
        {
            auto render = makeProductDsp(rate, 512, 1, 2, 1, hq);
            render->parameters[param::loFiCrunch] = 50.0f;
            // A tenth of a second at the object's own rate: 3200 samples for 8 kHz in HQ (factor
            // 4), 38400 for 192 kHz in HQ (factor 2).
            std::size_t const length = std::size_t(0.1 * render->rate());
            Signal const x = tnwtest::pinkNoise(length, 9, 0.3f);
            std::vector<Signal> const key{x};
            auto out = render->render({x}, &key, tnwtest::varyingBlocks());
            expectClean(out, std::to_string(rate) + (hq ? " HQ" : ""));
            // Silence would pass expectClean, so this requires a real level, and on the second
            // output, which has no input channel of its own.
            EXPECT_GT(tnwtest::rms(out[1]), 0.01);
        }
}

// ---- Meters -----------------------------------------------------------------------------------

struct MeterLog
{
    // First the level, then the number of samples it covers, or -1 if the record does not hold
    // exactly two values.
    std::vector<std::pair<float, float>> digitalReference;
    std::vector<float> gainReduction;
    std::vector<std::vector<double>> input; // channel 0 of each record
    std::vector<unsigned> outputLengths, sidechainLengths;
};

// Registers a consumer for each of the five meters and only then opens the registry, since nothing
// is stored before opening. The callbacks keep a reference to log, so it must outlive the last
// dispatch().
void registerAll(MeterMessaging& registry, MeterLog& log, unsigned capacity)
{
    using namespace SharedMeterTypes;
    // Casting to a reference throws std::bad_cast if a meter sends another record type, so a
    // mismatch fails the test instead of being read as audio.
    auto audio = [](MeterData const& d) -> TNWAudioBufferMeter<double> const& {
        return dynamic_cast<TNWAudioBufferMeter<double> const&>(d);
    };
    registry.registerConsumer<TNWAudioBufferMeter<double>>(
        MeterId::Input,
        [&log, audio](MeterData const& d) {
            auto const& r = audio(d);
            // Copies the samples into the log, because they are compared only after the last block
            // has been dispatched.
            log.input.emplace_back(r.buffer->channel(0), r.buffer->channel(0) + r.numSamples);
        },
        2u, capacity);
    registry.registerConsumer<TNWAudioBufferMeter<double>>(
        MeterId::Output, [&log, audio](MeterData const& d) { log.outputLengths.push_back(audio(d).numSamples); }, 2u,
        capacity);
    registry.registerConsumer<TNWAudioBufferMeter<double>>(
        MeterId::Sidechain, [&log, audio](MeterData const& d) { log.sidechainLengths.push_back(audio(d).numSamples); },
        2u, capacity);
    registry.registerConsumer<DataPoint<float>>(MeterId::GainReduction, [&log](MeterData const& d) {
        log.gainReduction.push_back(dynamic_cast<DataPoint<float> const&>(d).value);
    });
    registry.registerConsumer<DataArray<float>>(
        MeterId::DigitalReference,
        [&log](MeterData const& d) {
            auto const& r = dynamic_cast<DataArray<float> const&>(d);
            // No block has a length of -1, so a record without its second value fails the length
            // comparison later.
            log.digitalReference.emplace_back(r.values[0], r.count == 2 ? r.values[1] : -1.0f);
        },
        2u);
    registry.open();
}

TEST(RenderCheckMeters, EveryBlockPublishesOneRecordPerMeter)
{
    for (float mix : {100.0f, 0.0f})
    {
        auto render = makeProductDsp(48000, 512, 2, 2, 0, false);
        render->parameters[param::masterMix] = mix;
        render->parameters[param::inputGain] = 6.0f;
        MeterLog log;
        registerAll(*render->dsp().meterMessaging, log, 512);

        // The lengths add up to 850 and include a full block, an odd one and a single sample.
        std::vector<unsigned> const sizes{512, 37, 1, 300};
        std::size_t length = 0;
        for (unsigned n : sizes)
            length += n;
        Signal x = tnwtest::sine(length, 440.0, 48000.0, 0.25f);
        std::fill(x.begin(), x.begin() + 512, 0.0f); // the first block is silent
        // Index 520 is the ninth sample of the second block, which covers 512 to 548. Its negative
        // sign means the level has to be taken from the absolute value.
        x[520] = -1.0f;                              // a full-scale sample in the second
        std::vector<Signal> const in{x, x};
        std::vector<Signal> out(2, Signal(length));
        std::size_t offset = 0;
        for (unsigned n : sizes)
        {
            render->processBlock(in, nullptr, out, offset, n);
            // Dispatching after each block hands its records to the callbacks before the next
            // block runs, so the log keeps block order and entry b belongs to sizes[b].
            render->dsp().meterMessaging->dispatch();
            offset += n;
        }
        // Fatal assertions, because the loop below indexes these lists by block number and would
        // read past the end if a record were missing.
        ASSERT_EQ(log.digitalReference.size(), sizes.size());
        ASSERT_EQ(log.gainReduction.size(), sizes.size());
        ASSERT_EQ(log.input.size(), sizes.size());
        ASSERT_EQ(log.outputLengths.size(), sizes.size());
        ASSERT_EQ(log.sidechainLengths.size(), sizes.size());
        // The silent block must read the lowest level, -36, and not minus infinity. The block with
        // the sample at -1.0 must read 0, although 6 dB of input gain is set.
        EXPECT_NEAR(log.digitalReference[0].first, -36.0f, 1e-4);
        EXPECT_NEAR(log.digitalReference[1].first, 0.0f, 1e-6);
        offset = 0;
        for (std::size_t b = 0; b < sizes.size(); ++b)
        {
            EXPECT_EQ(log.digitalReference[b].second, float(sizes[b]));
            EXPECT_EQ(log.outputLengths[b], sizes[b]);
            EXPECT_EQ(log.sidechainLengths[b], sizes[b]);
            EXPECT_LE(log.gainReduction[b], 0.0f);
            if (mix == 0.0f)
            {
                EXPECT_EQ(log.gainReduction[b], 0.0f);
            }
            ASSERT_EQ(log.input[b].size(), sizes[b]);
            // The input record shows the signal after the input gain and without latency: 6 dB is
            // a factor of 1.9953, so a sample of 0.25 reads about 0.4988. The sample at -1.0 must
            // read about -1.9953, so the record must not be clipped at full scale.
            for (unsigned i = 0; i < sizes[b]; ++i)
                ASSERT_NEAR(log.input[b][i], x[offset + i] * std::pow(10.0, 6.0 / 20.0), 1e-6);
            offset += sizes[b];
        }
        // With the mix at 100 the last block must show some reduction, which proves that the meter
        // moves. With the mix at 0 the value was already held to exactly 0 above, so the bound of
        // 1 adds nothing there.
        EXPECT_LT(log.gainReduction.back(), mix == 0.0f ? 1.0f : 0.0f);
    }
}

TEST(RenderCheckMeters, NothingIsPushedWithoutConsumersOrBeforeOpening)
{
    auto render = makeProductDsp(48000, 256, 2, 2, 0, false);
    Signal const x = tnwtest::sine(1024, 440.0, 48000.0, 0.5f);
    render->render({x, x}, nullptr, {256});
    // Without a consumer a meter has no store at all, so storeOf must give null for each id.
    for (std::uint32_t m = 0; m < MeterId::count; ++m)
        EXPECT_EQ(render->dsp().meterMessaging->storeOf(m), nullptr);

    // Registered but not yet opened: the stores stay empty.
    auto closed = makeProductDsp(48000, 256, 2, 2, 0, false);
    closed->dsp().meterMessaging->registerConsumer<SharedMeterTypes::DataPoint<float>>(MeterId::GainReduction,
                                                                                       [](MeterData const&) {});
    closed->render({x, x}, nullptr, {256});
    // Here the store exists from registration on, so the pointer can be followed; it must be empty
    // although 1024 samples were rendered.
    EXPECT_TRUE(closed->dsp().meterMessaging->storeOf(MeterId::GainReduction)->isEmpty());
}

} // namespace
