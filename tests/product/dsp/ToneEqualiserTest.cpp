// The tone equaliser at 48 kHz: the identity on flat curves, designs and their coalescing during
// a crossfade, the output after a crossfade against a plain convolver with the same taps, a gentle
// curve realised within 1 dB, bins and lengths, the linear-phase delay, and no allocation.
#include "product/dsp/TNWFAMEQ.h"
#include "product/dsp/TNWPartitionedConvolver.h"

#include "tests/dsp/AlignedAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Drives the equaliser through its public calls: a curve in decibels goes in, getDesignedFilter
// shows the taps it became, and process filters a buffer in place, returning false when it leaves
// the samples alone. Tests of the design alone read the taps straight after setting a curve, with
// no audio run. Tests of a change during playback run some audio first, because the next process
// call is the one that starts the crossfade. Results are held against a second equaliser, a plain
// convolver or a formula, with exact equality where both sides do the same arithmetic.
constexpr unsigned blockSize = 512;
constexpr double rate = 48000.0;
constexpr unsigned H = 512;
constexpr unsigned bins = H / 2;

using Equaliser = TNWFAMEQ<float, double>;

// The generator has a fixed seed, so a failure repeats with the same noise, while successive
// blocks within one fixture still differ.
struct EqualiserFixture
{
    explicit EqualiserFixture(bool linearPhase = false, unsigned channels = 2)
        : config{blockSize, rate, nullptr, channels},
          io(channels, blockSize)
    {
        eq.setup(config, H, linearPhase, 1.0);
    }

    /// Fills io with noise (deterministic per call) and processes n samples.
    bool runNoise(unsigned n)
    {
        // Only the first n samples of each channel are refilled, and n must not exceed blockSize,
        // the length io was made with.
        for (unsigned c = 0; c < io.numChannels(); ++c)
            for (unsigned i = 0; i < n; ++i)
                io.channel(c)[i] = dist(rng);
        return eq.process(io, n);
    }

    TNWAudioConfig config;
    Equaliser eq;
    TNWAudioBuffer<float> io;
    std::mt19937 rng{3};
    std::uniform_real_distribution<float> dist{-0.5f, 0.5f};
};

// A straight line over the bins, 0 dB at bin 0 and topDb at bin 255: tiltCurve(-6.0) holds -6 * 51
// / 255 = -1.2 dB at bin 51. The product with topDb comes first, so the division is done in double
// and not in integers.
std::vector<double> tiltCurve(double topDb)
{
    std::vector<double> curve(bins);
    for (unsigned i = 0; i < bins; ++i)
        curve[i] = topDb * i / (bins - 1);
    return curve;
}

/// |H(f)| in dB of taps at frequency f.
double responseDb(float const* taps, unsigned n, double f)
{
    // The sum is evaluated at f itself instead of through a transform, so frequencies between the
    // bins can be checked as well.
    std::complex<double> sum = 0.0;
    for (unsigned k = 0; k < n; ++k)
        sum += double(taps[k]) * std::polar(1.0, -2.0 * M_PI * f * k / rate);
    return 20.0 * std::log10(std::abs(sum));
}
} // namespace

TEST(ToneEqualiser, FirstBlockAfterSetupIsBitExactAndUntouched)
{
    EqualiserFixture f;
    std::vector<float> before(f.io.channel(0), f.io.channel(0) + blockSize);
    // The added 1e-30 survives only where the sine is zero, at i = 0; a pass through real filter
    // arithmetic could easily lose so small a value, while an untouched buffer keeps it.
    for (unsigned i = 0; i < blockSize; ++i)
        f.io.channel(0)[i] = f.io.channel(1)[i] = before[i] = std::sin(0.01f * i) * 0.9f + 1e-30f;
    EXPECT_FALSE(f.eq.process(f.io, blockSize));
    EXPECT_FALSE(f.eq.isCrossfading());
    for (unsigned i = 0; i < blockSize; ++i)
        ASSERT_EQ(f.io.channel(0)[i], before[i]) << i;
}

TEST(ToneEqualiser, FlatCurvesAreTheIdentityAndTheSmallestOffsetIsDesigned)
{
    struct Case
    {
        char const* name;
        double offsetDb; // at bin 37; NaN means a null curve
        bool identity;
    };
    double const nullCurve = std::numeric_limits<double>::quiet_NaN();
    // The two sides of the threshold: 0.9e-6 dB in a single bin still counts as flat, exactly 1e-6
    // dB of either sign does not.
    for (Case c : {Case{"zeros", 0.0, true}, Case{"null", nullCurve, true}, Case{"just below", 0.9e-6, true},
                   Case{"1e-6 dB", 1e-6, false}, Case{"-1e-6 dB", -1e-6, false}})
    {
        EqualiserFixture f;
        f.runNoise(blockSize);
        std::vector<double> curve(bins, 0.0);
        if (std::isnan(c.offsetDb))
            f.eq.setMagnitudesDb(nullptr);
        else
        {
            curve[37] = c.offsetDb;
            f.eq.setMagnitudesDb(curve.data());
        }
        // A flat curve is counted as a design too, and the filter that setup starts with is not,
        // so one call gives 1 in every case.
        EXPECT_EQ(f.eq.getDesignCount(), 1u) << c.name;
        EXPECT_EQ(f.eq.getDesignedFilter().isIdentity, c.identity) << c.name;
    }
}

TEST(ToneEqualiser, CurvesDuringACrossfadeCoalesceIntoOneDesign)
{
    EqualiserFixture f;
    f.runNoise(blockSize);
    f.eq.setMagnitudesDb(tiltCurve(-6.0).data());
    EXPECT_EQ(f.eq.getDesignCount(), 1u);
    EXPECT_TRUE(f.runNoise(blockSize));
    ASSERT_TRUE(f.eq.isCrossfading());

    // All three curves arrive while the first crossfade runs, so the design count has to stay at 1
    // and only the last one, -12 dB, may be designed later.
    for (double top : {-9.0, -3.0, -12.0})
        f.eq.setMagnitudesDb(tiltCurve(top).data());
    EXPECT_EQ(f.eq.getDesignCount(), 1u);

    // The first crossfade (75 ms) ends; the next block designs the latest curve and starts the
    // second; after that nothing more is pending.
    unsigned crossfades = 1, blocks = 0;
    // Counts starts, not blocks: a crossfade is added only when a block ends in one and the block
    // before did not. The one already running is the initial 1.
    bool wasCrossfading = true;
    for (; blocks < 40; ++blocks)
    {
        f.runNoise(blockSize);
        if (f.eq.isCrossfading() && !wasCrossfading)
            ++crossfades;
        wasCrossfading = f.eq.isCrossfading();
    }
    EXPECT_FALSE(f.eq.isCrossfading());
    EXPECT_EQ(crossfades, 2u);
    EXPECT_EQ(f.eq.getDesignCount(), 2u);

    // An equaliser that has only ever seen the last curve. Exact equality of the taps shows that
    // the curves at -9 and -3 dB left no trace.
    Equaliser direct;
    direct.setup(f.config, H, false, 1.0);
    direct.setMagnitudesDb(tiltCurve(-12.0).data());
    for (unsigned k = 0; k < H; ++k)
        ASSERT_EQ(f.eq.getDesignedFilter().taps[k], direct.getDesignedFilter().taps[k]) << k;
}

TEST(ToneEqualiser, CrossfadeTimeSetsTheRampAndNonPositiveTimesSwitchAtOnce)
{
    struct Case
    {
        double ms;
        unsigned blocks; // 512-sample blocks until the crossfade has ended
    };
    // At 48 kHz 75 ms are 3600 samples, 7.03 blocks of 512, so the ramp ends in the 8th; 20 ms are
    // 960 samples, 1.9 blocks, so in the 2nd. Zero, negative and NaN times end within the block
    // that starts the change.
    for (Case c :
         {Case{75.0, 8}, Case{20.0, 2}, Case{0.0, 1}, Case{-5.0, 1}, Case{std::numeric_limits<double>::quiet_NaN(), 1}})
    {
        EqualiserFixture f;
        f.runNoise(blockSize);
        f.eq.setCrossfadeTime(c.ms);
        f.eq.setMagnitudesDb(tiltCurve(-6.0).data());
        unsigned blocks = 0;
        // The body runs before the test because the crossfade only starts inside process; the
        // limit of 100 turns one that never ends into a failure instead of a hang.
        do
        {
            f.runNoise(blockSize);
            ++blocks;
        } while (f.eq.isCrossfading() && blocks < 100);
        EXPECT_EQ(blocks, c.blocks) << c.ms;
        // A ramp step formed by dividing by a zero or NaN length would show here as samples that
        // are not finite.
        for (unsigned i = 0; i < blockSize; ++i)
            ASSERT_TRUE(std::isfinite(f.io.channel(0)[i])) << c.ms;
    }
}

TEST(ToneEqualiser, AfterACrossfadeTheOutputIsTheNewFilterAlone)
{
    EqualiserFixture f(false, 1);
    // Set before the curve is designed and passed to the reference below as well, so both load the
    // taps with the same floor.
    f.eq.partitionFloorDb = -96.0f;
    f.runNoise(blockSize);
    f.eq.setMagnitudesDb(tiltCurve(-10.0).data());

    // The new set is reset when the crossfade starts (the next call); the reference starts then
    // too, takes the same input in the same 128-sample staging and never crossfades.
    TNWPartitionedConvolver reference(1, H);
    reference.loadFilter(f.eq.getDesignedFilter().taps.data(), H, -96.0f);
    TNWAudioBuffer<float> expected(1, blockSize);
    std::mt19937 lengths(5);
    std::uniform_int_distribution<unsigned> blockLength(1, blockSize);
    unsigned done = 0, compared = 0;
    unsigned settledFrom = std::numeric_limits<unsigned>::max();
    float worst = 0.0f;
    while (done < 24000)
    {
        unsigned const n = blockLength(lengths);
        for (unsigned i = 0; i < n; ++i)
            expected.channel(0)[i] = f.io.channel(0)[i] = f.dist(f.rng);
        // Splits the block where the reference's staging fills up: with 100 samples staged and n =
        // 300 the pieces are 28, 128, 128 and 16.
        for (unsigned offset = 0; offset < n;)
        {
            unsigned const count =
                std::min(TNWPartitionedConvolver::blockSize - reference.getStagedCount(), n - offset);
            reference.process(expected, expected, count, offset);
            offset += count;
        }
        // Before the first call the crossfade has not begun, so isCrossfading is still false
        // there; done == 0 counts that call as part of it.
        bool const wasCrossfading = f.eq.isCrossfading() || done == 0;
        EXPECT_TRUE(f.eq.process(f.io, n));
        if (wasCrossfading && !f.eq.isCrossfading())
            settledFrom = done + n + H; // the filter's memory holds only unweighted input from here
        for (unsigned i = 0; i < n; ++i)
            if (done + i >= settledFrom)
            {
                worst = std::max(worst, std::fabs(f.io.channel(0)[i] - expected.channel(0)[i]));
                ++compared;
            }
        done += n;
    }
    // Without this the test could pass emptily: if the crossfade never ended, settledFrom would
    // keep its maximum, nothing would be compared and worst would stay 0.
    EXPECT_GT(compared, 10000u);
    EXPECT_LE(worst, 1e-6f);
}

TEST(ToneEqualiser, GentleCurveIsRealisedWithinOneDecibel)
{
    // 0 dB up to 1 kHz, then linear in log frequency to -12 dB at 10 kHz, flat beyond.
    EqualiserFixture f;
    // The last point lies above half the sample rate on purpose, and the vector is not const
    // because setResponse writes the clipped value back into it.
    std::vector<double> frequencies = {1000.0, 10000.0, 96000.0};
    std::vector<double> const curve = {0.0, -12.0, -12.0};
    f.eq.setResponse(frequencies.data(), curve.data(), 3);
    EXPECT_EQ(frequencies[2], 24000.0); // clipped in place to the Nyquist frequency
    auto target = [](double hz) {
        if (hz <= 1000.0)
            return 0.0;
        if (hz >= 10000.0)
            return -12.0;
        // Halfway in log frequency gives half the cut: at about 3162 Hz the ratio of the
        // logarithms is 0.5 and the target -6 dB.
        return -12.0 * std::log(hz / 1000.0) / std::log(10.0);
    };
    auto const& taps = f.eq.getDesignedFilter();
    ASSERT_FALSE(taps.isIdentity);
    // Steps of 5 % give about a hundred points, most of them between bins, which lie 93.75 Hz
    // apart.
    for (double hz = 100.0; hz <= 15000.0; hz *= 1.05)
        EXPECT_NEAR(responseDb(taps.taps.data(), H, hz), target(hz), 1.0) << hz;
}

TEST(ToneEqualiser, CurvesBeyondThreeHundredDecibelsAreClipped)
{
    EqualiserFixture clipped, limit;
    auto curve = tiltCurve(-40.0);
    // One bin far below the range and one infinite above it; the second equaliser gets the limits
    // themselves, and the taps must agree exactly.
    curve[200] = -1e9;
    curve[10] = std::numeric_limits<double>::infinity();
    clipped.eq.setMagnitudesDb(curve.data());
    curve[200] = -300.0;
    curve[10] = 300.0;
    limit.eq.setMagnitudesDb(curve.data());
    for (unsigned k = 0; k < H; ++k)
    {
        ASSERT_EQ(clipped.eq.getDesignedFilter().taps[k], limit.eq.getDesignedFilter().taps[k]) << k;
        ASSERT_TRUE(std::isfinite(clipped.eq.getDesignedFilter().taps[k])) << k;
    }
    // Not-a-number bins count as 0 dB: an all-NaN curve is flat.
    std::vector<double> const nans(bins, std::numeric_limits<double>::quiet_NaN());
    clipped.eq.setMagnitudesDb(nans.data());
    EXPECT_TRUE(clipped.eq.getDesignedFilter().isIdentity);
}

TEST(ToneEqualiser, BinsAndFilterLengths)
{
    EqualiserFixture f;
    ASSERT_EQ(f.eq.getNumBins(), 256u);
    std::vector<double> hz(256);
    f.eq.getBinFrequencies(hz.data());
    // The spacing is 48000 / 512 = 93.75 Hz, so bin 255 lies at 23906.25 Hz, one step short of 24
    // kHz, which has no bin of its own.
    EXPECT_EQ(hz[0], 0.0);
    EXPECT_EQ(hz[1], 93.75);
    EXPECT_EQ(hz[255], 23906.25);

    struct Case
    {
        double rate;
        unsigned length;
    };
    // The length doubles with each doubling of the rate, so the filter spans about the same time
    // throughout: 512 / 48000 and 4096 / 384000 are both 10.7 ms.
    for (Case c : {Case{44100, 512}, Case{48000, 512}, Case{88200, 1024}, Case{96000, 1024}, Case{176400, 2048},
                   Case{192000, 2048}, Case{352800, 4096}, Case{384000, 4096}})
        EXPECT_EQ(toneEqualiserLength(c.rate), c.length) << c.rate;
}

TEST(ToneEqualiser, LinearPhaseIdentityDelaysByHalfTheLength)
{
    EqualiserFixture f(true, 1);
    TNWAudioBuffer<float> impulse(1, blockSize);
    impulse.channel(0)[0] = 1.0f;
    // Unlike the case without linear phase, the identity here returns true, since the delayed
    // signal has to be written to the buffer. The peak at 256 still falls inside this one block.
    EXPECT_TRUE(f.eq.process(impulse, blockSize));
    for (unsigned i = 0; i < blockSize; ++i)
        ASSERT_EQ(impulse.channel(0)[i], i == H / 2 ? 1.0f : 0.0f) << i;
}

TEST(ToneEqualiser, LinearPhaseCrossfadeEndsOnTheNewFilter)
{
    // The output weights follow the filters' latency, so after the crossfade and its tail the
    // output is the new filter's: a constant input settles to the new filter's DC gain.
    EqualiserFixture f(true, 1);
    // One sample is enough to have the equaliser running before the curve arrives.
    f.eq.process(f.io, 1);
    auto curve = std::vector<double>(bins, -6.0);
    f.eq.setMagnitudesDb(curve.data());
    // 20 blocks are 10240 samples, well past the 3600 of the ramp and the 512 of the filter's
    // tail, so the last block is settled at 10^(-0.3), about 0.501.
    for (unsigned b = 0; b < 20; ++b)
    {
        for (unsigned i = 0; i < blockSize; ++i)
            f.io.channel(0)[i] = 1.0f;
        f.eq.process(f.io, blockSize);
    }
    EXPECT_FALSE(f.eq.isCrossfading());
    for (unsigned i = 0; i < blockSize; ++i)
        ASSERT_NEAR(f.io.channel(0)[i], std::pow(10.0, -6.0 / 20.0), 2e-3) << i;
}

TEST(ToneEqualiser, DoubleInterfaceFiltersThroughSinglePrecision)
{
    EqualiserFixture single(false, 2), twice(false, 2);
    TNWAudioBuffer<double> io(2, blockSize);
    for (unsigned i = 0; i < blockSize; ++i)
    {
        // Floats near 0.1 lie about 7e-9 apart, so steps of 1e-12 would vanish in a round trip
        // through float and an untouched buffer can be told from a converted one.
        io.channel(0)[i] = io.channel(1)[i] = 0.1 + 1e-12 * i;
        single.io.channel(0)[i] = single.io.channel(1)[i] = float(0.1 + 1e-12 * i);
    }
    // Identity: the double buffer is left exactly as it was.
    EXPECT_FALSE(twice.eq.process(io, blockSize));
    EXPECT_EQ(io.channel(0)[7], 0.1 + 7e-12);
    // Keeps the two histories alike: both equalisers have now processed one block of the same
    // signal.
    single.eq.process(single.io, blockSize);

    twice.eq.setCrossfadeTime(0.0);
    single.eq.setCrossfadeTime(0.0);
    twice.eq.setMagnitudesDb(tiltCurve(-8.0).data());
    single.eq.setMagnitudesDb(tiltCurve(-8.0).data());
    for (unsigned b = 0; b < 3; ++b)
    {
        for (unsigned i = 0; i < blockSize; ++i)
        {
            io.channel(0)[i] = io.channel(1)[i] = std::sin(0.05 * (b * blockSize + i));
            single.io.channel(0)[i] = single.io.channel(1)[i] = float(io.channel(0)[i]);
        }
        EXPECT_TRUE(twice.eq.process(io, blockSize));
        EXPECT_TRUE(single.eq.process(single.io, blockSize));
        // The double result has to be exactly the widened float result, which is why this compares
        // without a tolerance.
        for (unsigned i = 0; i < blockSize; ++i)
            ASSERT_EQ(io.channel(1)[i], double(single.io.channel(1)[i])) << i;
    }
}

TEST(ToneEqualiser, DesignAndProcessingAllocateNothing)
{
    EqualiserFixture f;
    f.eq.partitionFloorDb = -96.0f;
    f.runNoise(blockSize);
    std::vector<std::vector<double>> curves;
    // Built before the counting starts, because tiltCurve allocates. The twelve curves run from
    // -2.0 to -7.5 dB at bin 0's far end, bin 255.
    for (unsigned b = 0; b < 60; b += 5)
        curves.push_back(tiltCurve(-2.0 - b * 0.1));
    std::size_t allocations = 0;
    for (unsigned b = 0; b < 60; ++b)
    {
        auto const before = allAllocations();
        if (b % 5 == 0)
            f.eq.setMagnitudesDb(curves[b / 5].data());
        // Lengths of 1, 98, 195 and so on move the block edges about. Five such blocks are shorter
        // than a 3600-sample crossfade, so curves also arrive in the middle of one and are
        // designed later inside process, which is counted too.
        f.runNoise(1 + (b * 97) % blockSize);
        if (b == 30)
            f.eq.reset();
        allocations += allAllocations() - before;
    }
    EXPECT_EQ(allocations, 0u);
}
