// TNWSRC: setup and its refusals, block counts, the up/down pair's delay and level, up-conversion
// against the zero-stuffed convolution at any block length, image rejection, the silence
// shortcut, reset, and no allocation while converting.
#include "vector/vTNW_Functions.h"

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWFFTConvolver.h"
#include "dsp/TNWSRC.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Only std::runtime_error is caught, so an exception of another type passes through to GoogleTest
// and fails the whole test. A call that returns normally is reported by ADD_FAILURE, which does
// not leave the function, so the remaining checks of the caller still run. The text must match in
// full, not just contain the message.
void expectThrowsMessage(auto&& call, std::string const& message)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected " << message;
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

/// Runs mono `input` through `src` in blocks of `block`, returning everything produced.
std::vector<float> convert(TNWSRC& src, std::vector<float> const& input, unsigned block, bool honourSilence = false)
{
    // Room beyond the longest block the converter announces: one factor, rounded up, plus one
    // sample.
    unsigned const outCapacity = src.getMaxDestLength() + static_cast<unsigned>(std::ceil(src.getFactor())) + 1;
    TNWAudioBuffer<float> in(1, block), out(1, outCapacity);
    std::vector<float> result;
    // Whole blocks only: a tail shorter than `block` is dropped, so 1000 samples in blocks of 512
    // feed just the first 512. Nothing is reset here, and a second call on the same converter
    // therefore continues its stream with the history of the first.
    for (std::size_t pos = 0; pos + block <= input.size(); pos += block)
    {
        std::copy(input.begin() + pos, input.begin() + pos + block, in.channel(0));
        unsigned produced = 0;
        src.processSrc(in, block, out, &produced, honourSilence);
        result.insert(result.end(), out.channel(0), out.channel(0) + produced);
    }
    return result;
}

// Passes a source length and a null destination length, the form in which setup derives the other
// one. The choice of branches is made before setup. The check is an EXPECT because an ASSERT
// returns void, which a function with a result cannot do.
std::unique_ptr<TNWSRC> make(double source, double dest, unsigned sourceLength, unsigned channels = 1,
                             bool upByBranches = false)
{
    auto src = std::make_unique<TNWSRC>();
    src->setUpConversionByBranches(upByBranches);
    EXPECT_EQ(src->setup(&sourceLength, nullptr, channels, 0, 0, source, dest), 0);
    return src;
}

std::vector<float> sine(double frequency, double rate, std::size_t n, double amplitude = 0.5)
{
    std::vector<float> x(n);
    // The phase comes from the index in double and is rounded to float once per sample, so no
    // error builds up along a long signal.
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return x;
}

/// Amplitude of the component at `cycles` cycles per x.size() samples.
double amplitudeAt(std::vector<float> const& x, std::size_t first, std::size_t n, double cycles)
{
    // One bin of a discrete Fourier transform over the window [first, first + n), scaled by 2 / n
    // so that a sine of amplitude 0.5 yields 0.5. `cycles` counts periods within those n samples
    // and should be whole, or the sine leaks into its neighbours. The window must lie inside x;
    // nothing checks it.
    std::complex<double> s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += double(x[first + i]) * std::polar(1.0, -2.0 * std::numbers::pi * cycles * i / n);
    return 2.0 * std::abs(s) / n;
}
} // namespace

TEST(SampleRateConverter, SetupRefusals)
{
    unsigned length = 512;
    // 7999 lies just under the lowest accepted rate, as 8000 passes further down. A NaN compares
    // false with any limit, so a plain "rate < minimum" would let it through; it has its own entry
    // for that reason.
    for (double bad :
         {7999.0, std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    {
        TNWSRC src;
        expectThrowsMessage([&] { src.setup(&length, nullptr, 2, 0, 0, bad, 48000); },
                            "TNWSRC: source Sr is out of bounds");
        // The same object is tried again with the bad rate on the other side. This also shows that
        // a refused setup does not count as the one permitted call, or the message would be the
        // one about calling setup twice.
        expectThrowsMessage([&] { src.setup(&length, nullptr, 2, 0, 0, 48000, bad); },
                            "TNWSRC: dest Sr is out of bounds");
        EXPECT_FALSE(src.isSetUp());
    }

    // Both lengths or neither: 1, and the converter stays unconfigured.
    for (bool both : {true, false})
    {
        TNWSRC src;
        unsigned other = 2048;
        // With both lengths given the pair is even consistent, 512 * 4 = 2048, and it is still
        // refused. This refusal is a return value of 1, whereas a bad rate throws.
        EXPECT_EQ(src.setup(both ? &length : nullptr, both ? &other : nullptr, 2, 0, 0, 44100, 176400), 1);
        EXPECT_FALSE(src.isSetUp());
        TNWAudioBuffer<float> buffer(2, 4096);
        // 99 is a marker: the count must be left alone when processSrc throws, not set to zero.
        unsigned produced = 99;
        expectThrowsMessage([&] { src.processSrc(buffer, 16, buffer, &produced); }, "TNWSRC: mSetupSuccess != true");
        EXPECT_EQ(produced, 99u);
        EXPECT_EQ(src.getLatency(), 0.0);
    }

    TNWSRC src;
    // A successful setup is final for the object. Another pair of rates needs another converter,
    // which is why the tests build a new one for each ratio.
    EXPECT_EQ(src.setup(&length, nullptr, 2, 0, 0, 8000, 16000), 0);
    expectThrowsMessage([&] { src.setup(&length, nullptr, 2, 0, 0, 48000, 96000); }, "TNWSRC: can't call setup twice");
    EXPECT_EQ(src.getFactor(), 2.0);
}

TEST(SampleRateConverter, TooLongInputThrowsAndChangesNothing)
{
    // One rate for each kind of conversion: up by 4, down by 4 and a fractional ratio.
    for (double dest : {176400.0, 44100.0 / 4, 48000.0})
    {
        auto src = make(44100, dest, 512);
        TNWAudioBuffer<float> in(1, 600), out(1, 4096);
        unsigned produced = 7;
        // The buffer holds 600 samples, so 513 is refused because of the 512 announced at setup
        // and not for lack of data.
        expectThrowsMessage([&] { src->processSrc(in, 513, out, &produced); }, "TNWSRC: sourceLength is too big");
        EXPECT_EQ(produced, 7u);
        // The converter still runs as a fresh one would.
        auto fresh = make(44100, dest, 512);
        auto const x = sine(1000, 44100, 512 * 8);
        // Exact equality over eight blocks: had the refused call moved the history or the phase,
        // the outputs would differ from the fresh converter's.
        EXPECT_EQ(convert(*src, x, 512), convert(*fresh, x, 512)) << dest;
    }
}

TEST(SampleRateConverter, EqualRatesCopy)
{
    // Rates 0.7 Hz apart count as equal here: mode 0, no latency, and as many samples out as in.
    auto src = make(48000, 48000.7, 256, 2);
    EXPECT_EQ(src->getMode(), 0);
    EXPECT_EQ(src->getLatency(), 0.0);
    EXPECT_EQ(src->getMaxDestLength(), 256u);
    TNWAudioBuffer<float> in(2, 256), out(2, 256);
    for (unsigned i = 0; i < 256; ++i)
    {
        in.channel(0)[i] = float(i);
        // The second channel is the negated ramp, so exchanged or duplicated channels would show.
        // Whole numbers of this size are exact in float, which permits comparing with EXPECT_EQ.
        in.channel(1)[i] = -float(i);
    }
    unsigned produced = 0;
    src->processSrc(in, 200, out, &produced);
    EXPECT_EQ(produced, 200u);
    for (unsigned i = 0; i < 200; ++i)
    {
        EXPECT_EQ(out.channel(0)[i], float(i));
        EXPECT_EQ(out.channel(1)[i], -float(i));
    }
    src->processSrc(in, 256, in, &produced); // in place
    EXPECT_EQ(in.channel(1)[255], -255.0f);
}

TEST(SampleRateConverter, WholeNumberFactorsYieldFullBlocksFromTheFirstCall)
{
    // The figures belong together. The filter has 521 taps at the high rate, and its delay is (521
    // - 1) / 2 = 260 high-rate samples. Latency is given in destination samples: 260 going up, 260
    // / 4 = 65 coming down. The up-converter's span is counted in source samples, 521 / 4 rounded
    // up to 131.
    auto up = make(44100, 176400, 512, 2);
    EXPECT_EQ(up->getMode(), 1);
    EXPECT_EQ(up->getTapSpan(), 131u);
    EXPECT_EQ(up->getMaxDestLength(), 2048u);
    EXPECT_DOUBLE_EQ(up->getLatency(), 260.0);
    auto down = make(176400, 44100, 2048, 2);
    EXPECT_EQ(down->getMode(), 2);
    EXPECT_EQ(down->getTapSpan(), 521u);
    EXPECT_EQ(down->getMaxDestLength(), 512u);
    EXPECT_DOUBLE_EQ(down->getLatency(), 65.0);

    TNWAudioBuffer<float> host(2, 512), high(2, 2052), back(2, 516);
    for (int block = 0; block < 4; ++block)
    {
        // The counts must be full from block 0 on: the filter's delay appears as a late signal,
        // not as a shorter first block. The caller can thus chain the pair without buffering,
        // feeding nUp straight into the down-converter.
        unsigned nUp = 0, nDown = 0;
        up->processSrc(host, 512, high, &nUp);
        down->processSrc(high, nUp, back, &nDown);
        EXPECT_EQ(nUp, 2048u);
        EXPECT_EQ(nDown, 512u);
    }

    // A destination length given instead: the source length is derived.
    TNWSRC byDest;
    unsigned dest = 2048;
    EXPECT_EQ(byDest.setup(nullptr, &dest, 1, 0, 0, 44100, 176400), 0);
    EXPECT_EQ(byDest.getMaxSourceLength(), 512u);
}

TEST(SampleRateConverter, FractionalRatioYieldsTheDestinationRate)
{
    // The greatest common divisor of the rates is 300, so 48000 / 300 = 160 and 44100 / 300 = 147.
    // A block of 441 samples is three times 147 and corresponds to 480 output samples.
    auto src = make(44100, 48000, 441);
    EXPECT_TRUE(src->isFractional());
    EXPECT_EQ(src->getUpFactor(), 160u);
    EXPECT_EQ(src->getDownFactor(), 147u);

    // Each second of input (100 blocks of 441) yields 48000 +- 1 samples, and a 1 kHz sine keeps
    // its level.
    auto const x = sine(1000, 44100, 44100 * 4);
    std::vector<float> y;
    TNWAudioBuffer<float> in(1, 441), out(1, src->getMaxDestLength() + 2);
    for (int second = 0; second < 4; ++second)
    {
        std::size_t produced = 0;
        for (int b = 0; b < 100; ++b)
        {
            std::copy_n(x.begin() + second * 44100 + b * 441, 441, in.channel(0));
            unsigned n = 0;
            src->processSrc(in, 441, out, &n);
            ASSERT_LE(n, src->getMaxDestLength());
            produced += n;
            y.insert(y.end(), out.channel(0), out.channel(0) + n);
        }
        EXPECT_NEAR(double(produced), 48000.0, 1.0) << "second " << second;
    }
    // The first second is skipped so that the filter's start-up stays out of the measurement. The
    // window of 96000 samples is two seconds, in which 1 kHz makes 2000 whole cycles.
    EXPECT_NEAR(amplitudeAt(y, 48000, 96000, 2000.0), 0.5, 0.5 * 1e-4);
}

TEST(SampleRateConverter, FractionalBlocksNeverExceedTheDerivedLength)
{
    struct Ratio
    {
        double source, dest;
    };
    for (Ratio r : {Ratio{44100, 48000}, Ratio{48000, 44100}, Ratio{44100, 32000}, Ratio{96000, 44100}})
        for (unsigned maxBlock : {64u, 441u, 512u})
        {
            SCOPED_TRACE(testing::Message() << r.source << " -> " << r.dest << " block " << maxBlock);
            auto src = make(r.source, r.dest, maxBlock);
            ASSERT_TRUE(src->isFractional());
            // The output has exactly the announced length, without the margin other tests add,
            // because that length is the promise a caller sizes its buffers by.
            TNWAudioBuffer<float> in(1, maxBlock), out(1, src->getMaxDestLength());
            std::size_t consumed = 0, produced = 0;
            for (unsigned b = 0; consumed < 2 * r.source; ++b)
            {
                // Every third block has full length and the others lie between 1 and maxBlock.
                // With maxBlock 64 the sequence starts 64, 38, 11, 64, 21. Uneven lengths make the
                // fractional position at the start of a block vary, which is where a count could
                // come out one too high.
                unsigned const n = b % 3 == 0 ? maxBlock : 1 + (b * 37) % maxBlock; // varying blocks
                unsigned got = 0;
                src->processSrc(in, n, out, &got);
                ASSERT_LE(got, src->getMaxDestLength());
                consumed += n;
                produced += got;
            }
            // Only the samples the filter still holds are missing.
            EXPECT_NEAR(double(produced), consumed * r.dest / r.source, (src->getTapSpan() + 2) * r.dest / r.source);
        }
}

namespace
{
// Host rate and the delay of a trip up and back down. With T = 521 taps and a factor R = 4 the
// delay is 520 / 4 = 130 samples at the host rate.
struct PairCase
{
    double rate;
    unsigned delay; // (T - 1) / R host samples
};
} // namespace

TEST(SampleRateConverter, UpDownPairDelaysByTheSumOfTheLatenciesAndKeepsTheLevel)
{
    for (PairCase c : {PairCase{44100, 130}, PairCase{48000, 84}, PairCase{88200, 66}, PairCase{96000, 66},
                       PairCase{176400, 66}, PairCase{192000, 66}})
    {
        SCOPED_TRACE(c.rate);
        double const factor = c.rate <= 96000 ? 4 : 2;
        auto up = make(c.rate, c.rate * factor, 512);
        unsigned upLength = up->getMaxDestLength();
        auto down = std::make_unique<TNWSRC>();
        // The longest block the up-converter can produce becomes the longest source block of the
        // down-converter; a smaller value would make it throw on the first full block.
        ASSERT_EQ(down->setup(&upLength, nullptr, 1, 0, 0, c.rate * factor, c.rate), 0);
        EXPECT_EQ(up->getNumTaps(), down->getNumTaps());
        // The up latency is in high-rate samples and must be divided by the factor before it is
        // added: at 44100, 260 / 4 + 65 = 130.
        EXPECT_DOUBLE_EQ(up->getLatency() / factor + down->getLatency(), double(c.delay));

        // Both converters are reset so the impulse meets an empty history. They run in the order
        // up, then down, and the second takes blocks of upLength because the first yields exactly
        // that per 512 samples.
        auto pair = [&](std::vector<float> const& x) {
            up->reset(false);
            down->reset(false);
            return convert(*down, convert(*up, x, 512), upLength);
        };

        std::vector<float> impulse(512 * 4, 0.0f);
        impulse[100] = 1.0f;
        auto const y = pair(impulse);
        ASSERT_EQ(y.size(), impulse.size());
        // The search is by magnitude, so a large negative sample would be found too and fail the
        // position check.
        auto const peak =
            std::max_element(y.begin(), y.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
        EXPECT_EQ(peak - y.begin(), 100 + static_cast<long>(c.delay));
        // Symmetric about the peak: the pair is linear phase.
        for (int k = 1; k < 20; ++k)
            EXPECT_NEAR(peak[k], peak[-k], 1e-6f) << k;

        // A 1 kHz sine, a whole number of cycles per analysis window, keeps its level.
        unsigned const period = static_cast<unsigned>(c.rate / 100); // 10 cycles of 1 kHz
        auto const s = convert(*down, convert(*up, sine(1000, c.rate, 512 * 200), 512), upLength);
        // The first 2048 samples are left out, far more than the longest delay of 130, and the
        // rest is cut to whole periods. At 44100 there are 102400 - 2048 = 100352 samples, or 227
        // periods of 441: n = 100107, which holds 2270 cycles of 1 kHz.
        std::size_t const n = period * ((s.size() - 2048) / period);
        double const level = amplitudeAt(s, 2048, n, 1000.0 * n / c.rate);
        EXPECT_NEAR(20 * std::log10(level / 0.5), 0.0, 1e-4);
    }
}

TEST(SampleRateConverter, HostRateAndItsMultipleConvertByTheExactFactorAtFractionalRates)
{
    // Rounded down to whole hertz, each pair would be nearly coprime (44100 and 176402): a
    // polyphase filter of millions of taps. As given, the ratio is the whole factor.
    struct Case
    {
        double rate;
        double factor;
    };
    for (Case c : {Case{8000.5, 4}, Case{44100.5, 4}, Case{48000.25, 4}, Case{95999.75, 4}, Case{176400.5, 2},
                   Case{384000.3, 2}, Case{1234567.8, 2}})
    {
        SCOPED_TRACE(c.rate);
        // Multiplying a double by 2 or 4 changes only its exponent, so the destination rate is the
        // exact multiple even for a rate such as 384000.3 that has no exact binary form.
        auto up = make(c.rate, c.rate * c.factor, 512);
        unsigned upLength = up->getMaxDestLength();
        TNWSRC down;
        ASSERT_EQ(down.setup(&upLength, nullptr, 1, 0, 0, c.rate * c.factor, c.rate), 0);
        // The first failure ends the test: the next rate would design another such filter.
        for (TNWSRC const* src : {up.get(), &down})
        {
            ASSERT_FALSE(src->isFractional());
            EXPECT_EQ(src->getFactor(), c.factor);
        }
        // The same filter as between the whole-hertz rate below and its multiple.
        auto integral = make(std::floor(c.rate), std::floor(c.rate) * c.factor, 512);
        // This must stop the test on a mismatch: the comparison below reads as many taps from the
        // second filter as the first one has.
        ASSERT_EQ(up->getNumTaps(), integral->getNumTaps());
        EXPECT_EQ(down.getNumTaps(), integral->getNumTaps());
        EXPECT_TRUE(
            std::equal(up->getTaps().data(), up->getTaps().data() + up->getNumTaps(), integral->getTaps().data()));
        EXPECT_EQ(up->getMode(), 1);
        EXPECT_EQ(down.getMode(), 2);
        EXPECT_EQ(upLength, unsigned(512 * c.factor));
        EXPECT_EQ(down.getMaxDestLength(), 512u);

        // Full blocks from the first call, and the pair's delay of (T - 1) / R host samples.
        std::vector<float> impulse(512 * 4, 0.0f);
        impulse[100] = 1.0f;
        auto const high = convert(*up, impulse, 512);
        ASSERT_EQ(high.size(), impulse.size() * std::size_t(c.factor));
        auto const y = convert(down, high, upLength);
        ASSERT_EQ(y.size(), impulse.size());
        auto const peak =
            std::max_element(y.begin(), y.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
        // The comparison is made in double so that a delay that is not a whole number of host
        // samples fails instead of being truncated.
        EXPECT_EQ(double(peak - y.begin()), 100.0 + (up->getNumTaps() - 1) / c.factor);
    }
}

TEST(SampleRateConverter, UpConversionIsTheZeroStuffedConvolutionAtEveryBlockLength)
{
    // Short blocks take the direct path (branch by branch), long ones the FFT path; a stream cut
    // into both, odd lengths among them, against the zero-stuffed convolution in double. And the
    // same stream through a converter that takes the branches at every length.
    struct Case
    {
        double source;
        double dest;
        bool byBranches;
    };
    // Lengths from 1 to the maximum of 512, with short and long ones alternating so that the
    // history is handed from one path to the other in both directions. The list is run twice
    // without a reset, so its last block of 5 is also followed by one of 16.
    std::vector<unsigned> const blocks = {16, 1, 37, 100, 512, 64, 3, 200, 129, 512, 16, 300, 5};
    for (Case c :
         {Case{48000, 96000, false}, Case{48000, 144000, false}, Case{44100, 176400, false}, Case{48000, 384000, false},
          Case{48000, 96000, true}, Case{48000, 144000, true}, Case{44100, 176400, true}, Case{48000, 384000, true}})
    {
        SCOPED_TRACE(std::to_string(c.dest) + (c.byBranches ? " by branches" : ""));
        auto up = make(c.source, c.dest, 512, 1, c.byBranches);
        ASSERT_EQ(up->getMode(), 1);
        unsigned const R = static_cast<unsigned>(up->getFactor());
        unsigned const T = up->getNumTaps();
        float const* taps = up->getTaps().data();

        // The pattern reaches both sides of the convolver's threshold.
        TNWFFTConvolver convolver(T);
        // A separate convolver with the same taps is asked which path it would take: 16 * R output
        // samples go direct, 512 * R do not. If the threshold moved, these checks would show that
        // the list no longer covers both paths.
        convolver.setFilter(taps, T);
        EXPECT_TRUE(convolver.convolvesDirectly(blocks.front() * R));
        EXPECT_FALSE(convolver.convolvesDirectly(512 * R));

        std::minstd_rand random(R);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        TNWAudioBuffer<float> in(1, 512), out(1, up->getMaxDestLength() + R + 1);
        // The leading zeros stand for the converter's empty history, so input sample k sits at
        // source[span + k] and the reference can index backwards past the start.
        std::vector<float> source(up->getTapSpan(), 0.0f), result;
        for (int round = 0; round < 2; ++round)
            for (unsigned n : blocks)
            {
                for (unsigned i = 0; i < n; ++i)
                    source.push_back(in.channel(0)[i] = uniform(random));
                unsigned produced = 0;
                up->processSrc(in, n, out, &produced);
                ASSERT_EQ(produced, n * R);
                result.insert(result.end(), out.channel(0), out.channel(0) + produced);
            }

        // Output i = sum over p of stuffed[i + p] taps[p], stuffed[R j] = source[j].
        double worst = 0.0;
        for (std::size_t i = 0; i < result.size(); ++i)
        {
            double expected = 0.0;
            // Stuffed samples are nonzero only at multiples of R, so p starts at the first tap
            // that meets one and advances by R. For R = 4 and i = 5 it starts at 3, which reads
            // source[(5 + 3) / 4] = source[2]. The outer remainder makes it 0, not R, when i is
            // itself a multiple.
            for (std::size_t p = (R - i % R) % R; p < T; p += R)
                expected += double(source[(i + p) / R]) * double(taps[p]);
            worst = std::max(worst, std::abs(double(result[i]) - expected));
        }
        EXPECT_LT(worst, 2e-6);
    }
}

TEST(SampleRateConverter, UpConverterImagesStay120dBDown)
{
    auto up = make(44100, 176400, 441);
    auto const y = convert(*up, sine(1000, 44100, 441 * 120), 441);
    // 100 ms at 176.4 kHz from the middle: 100 cycles of 1 kHz, every image on a whole bin.
    std::size_t const first = 17640 * 2, n = 17640;
    double const level = amplitudeAt(y, first, n, 100.0);
    EXPECT_NEAR(level, 0.5, 0.5 * 1e-4);
    for (int k = 1; k <= 3; ++k)
        for (double image : {k * 44100.0 - 1000.0, k * 44100.0 + 1000.0})
            if (image < 88200.0)
            {
                EXPECT_LT(20 * std::log10(amplitudeAt(y, first, n, image * n / 176400.0) / level), -120.0) << image;
            }
}

TEST(SampleRateConverter, SilenceShortcutAfterResetAndUntilTheHistoryFlushes)
{
    for (double dest : {176400.0, 11025.0})
    {
        SCOPED_TRACE(dest);
        auto src = make(44100, dest, 512);
        unsigned const outLength = src->getMaxDestLength() + 4;
        TNWAudioBuffer<float> in(1, 512), out(1, outLength);
        unsigned n = 0;
        auto run = [&](bool honour) {
            // The output is filled with 123 before each call, so zeros found afterwards were
            // written by the converter and are not left over from an earlier block.
            vTNW_vFill(out.channel(0), 123.0f, outLength);
            src->processSrc(in, 512, out, &n, honour);
        };

        src->reset(true);
        run(true);
        EXPECT_TRUE(src->isOutputSilent());
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ(out.channel(0)[i], 0.0f);

        // A single nonzero sample is enough to end the shortcut. It also stays in the history
        // after this block, so the zero block that follows still has output to compute.
        in.channel(0)[300] = 1.0f;
        run(true);
        EXPECT_FALSE(src->isOutputSilent());
        in.channel(0)[300] = 0.0f;
        // Zeros again: filtered until the history holds nothing but zeros.
        int filteredBlocks = 0;
        // The limit of 8 blocks only keeps the loop finite. At least one all-zero input block has
        // to be filtered before silence is reported; reporting it at once would cut off the
        // filter's tail.
        for (int b = 0; b < 8 && !src->isOutputSilent(); ++b)
        {
            run(true);
            filteredBlocks += src->isOutputSilent() ? 0 : 1;
        }
        EXPECT_TRUE(src->isOutputSilent());
        EXPECT_GE(filteredBlocks, 1);

        // The form that ignores the shortcut always filters.
        run(false);
        EXPECT_FALSE(src->isOutputSilent());
    }
}

TEST(SampleRateConverter, ResetMatchesAFreshConverterAndConvertingAllocatesNothing)
{
    for (double dest : {176400.0, 88200.0, 11025.0, 48000.0, 32000.0})
    {
        SCOPED_TRACE(dest);
        auto const x = sine(3000, 44100, 512 * 12);
        auto used = make(44100, dest, 512);
        // Leaves history and phase from another signal in the converter, which the reset then has
        // to clear.
        convert(*used, sine(200, 44100, 512 * 5), 512);
        used->reset(false);
        auto fresh = make(44100, dest, 512);
        auto const expected = convert(*fresh, x, 512);

        TNWAudioBuffer<float> in(2, 512), out(2, used->getMaxDestLength() + 4);
        std::vector<float> got;
        // Reserved for a factor of 8, above the largest factor of 4 used here, so that the inserts
        // inside the counted section do not allocate themselves.
        got.reserve(x.size() * 8);
        auto const before = CountingAllocator::allocations();
        for (std::size_t pos = 0; pos < x.size(); pos += 512)
        {
            std::copy_n(x.begin() + pos, 512, in.channel(0));
            unsigned n = 0;
            used->processSrc(in, 512, out, &n);
            got.insert(got.end(), out.channel(0), out.channel(0) + n);
        }
        EXPECT_EQ(CountingAllocator::allocations(), before);
        // Compared bit for bit. The used converter reads the first channel of a two-channel buffer
        // while the fresh one gets a mono buffer, so the extra channel must not influence the
        // result either.
        EXPECT_EQ(got, expected);
    }
}

// The copies between the caller's buffers and the converter: a mono source fills every channel of
// the converter, extra source channels are ignored; down-conversion hands its channels to the
// destination by the channel rule (a mono converter fills every destination channel),
// up-conversion writes its own channels only. Each channel equals that signal converted alone.
TEST(SampleRateConverter, ChannelCountsOfSourceConverterAndDestination)
{
    struct Case
    {
        double source, dest;
        unsigned sourceChannels, converterChannels, destChannels;
        // Per destination channel: the source channel it carries, -1 left untouched, -2 silence (a
        // converter channel that no source channel reaches).
        std::vector<int> expected;
    };
    // Rates first, then the channels of source, converter and destination. In the fifth case the
    // third converter channel has no source and gives silence; in the seventh a mono up-converter
    // leaves the second destination channel untouched.
    Case const cases[] = {
        {192000, 48000, 1, 2, 2, {0, 0}},  {192000, 48000, 2, 2, 1, {0}},        {192000, 48000, 1, 1, 2, {0, 0}},
        {192000, 48000, 3, 2, 2, {0, 1}},  {192000, 48000, 2, 3, 3, {0, 1, -2}}, {48000, 192000, 1, 2, 2, {0, 0}},
        {48000, 192000, 2, 1, 2, {0, -1}}, {48000, 192000, 3, 2, 2, {0, 1}},
    };
    unsigned const block = 256;
    // Three signals that differ in pitch and level, so a wrongly routed channel cannot match. They
    // are generated for 48000 Hz, and at a source rate of 192000 the 1 kHz sine counts as 4 kHz;
    // that is harmless because both sides of the comparison convert the same samples.
    std::vector<std::vector<float>> signals{sine(1000, 48000, block * 6), sine(7000, 48000, block * 6, 0.3),
                                            sine(300, 48000, block * 6, 0.7)};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.dest << ", channels " << c.sourceChannels << " / "
                                        << c.converterChannels << " / " << c.destChannels);
        auto src = make(c.source, c.dest, block, c.converterChannels);
        unsigned const capacity = src->getMaxDestLength() + 8;
        TNWAudioBuffer<float> in(c.sourceChannels, block), out(c.destChannels, capacity);
        std::vector<std::vector<float>> got(c.destChannels);
        float const untouched = 123.0f;
        for (std::size_t pos = 0; pos < signals[0].size(); pos += block)
        {
            for (unsigned ch = 0; ch < c.sourceChannels; ++ch)
                std::copy_n(signals[ch].begin() + pos, block, in.channel(ch));
            // Refilled before every block, so an untouched channel is proved untouched by each
            // call and not just by the first.
            for (unsigned ch = 0; ch < c.destChannels; ++ch)
                std::fill_n(out.channel(ch), capacity, untouched);
            unsigned n = 0;
            src->processSrc(in, block, out, &n);
            for (unsigned ch = 0; ch < c.destChannels; ++ch)
                got[ch].insert(got[ch].end(), out.channel(ch), out.channel(ch) + n);
        }
        for (unsigned ch = 0; ch < c.destChannels; ++ch)
        {
            // Negative entries are markers, not indices. They must be handled before the cast to
            // std::size_t below, which would turn -1 into a huge index.
            if (c.expected[ch] < 0)
            {
                float const value = c.expected[ch] == -1 ? untouched : 0.0f;
                EXPECT_TRUE(std::all_of(got[ch].begin(), got[ch].end(), [&](float v) { return v == value; }))
                    << "destination channel " << ch;
                continue;
            }
            // A new mono converter for each channel, run over the same blocks. Exact equality
            // shows that the channels do not affect one another and that a mono source reaches all
            // of them unchanged.
            auto alone = make(c.source, c.dest, block);
            EXPECT_EQ(got[ch], convert(*alone, signals[std::size_t(c.expected[ch])], block))
                << "destination channel " << ch;
        }
    }
}
