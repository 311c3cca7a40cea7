// The compressor's gain computer on its own state: the running maximum against a plain loop, the
// steady states the tables give, the master mix as an exponent, silent and NaN levels, the timing
// column choice, every gain of a minute of moving programme against a plain per-sample
// reference of the computation, and a stereo pair smoothed side by side against each channel alone.
#include "platform/maths/TNWPlatformCPU.h"

#include "vector/vTNW.h"

#include "product/dsp/TNWCompressorGainComputer.h"
#include "product/dsp/TNWConsec.h"
#include "product/dsp/TNWProductDspTables.h"
#include "product/dsp/kernels/TNWStageKernels.h"

#include "tests/dsp/AlignedAllocationCounter.h"
#include "tests/support/KernelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Tables = TNWProductDspTables::CompTimingTable;

constexpr unsigned blockSize = 512;
constexpr double rate = 48000.0;

double fromDb(double db) { return std::pow(10.0, db / 20.0); }

/// The gain computer with the product's two shared eased values.
struct GainComputerFixture
{
    explicit GainComputerFixture(unsigned channels = 2)
        : resetter(std::make_shared<TNWResetter>()),
          config{blockSize, rate, resetter, channels},
          gc(config, channels),
          mix(config),
          blend(config)
    {
        mix.span = 1.0;
        mix.rate = (20.0 / 3.0) / rate;
        blend.span = 1.0;
        blend.rate = (10.0 / 3.0) / rate;
        settle(10.0, 1.0, 1.0, 1.0);
    }

    /// Jumps every eased value to a steady state.
    void settle(double amount, double attack, double release, double mixValue)
    {
        gc.jumpTo(amount, attack, release);
        mix.jumpTo(mixValue);
        blend.jumpTo(1.0);
    }

    /// One block with a constant detector magnitude, threshold thresholdDb and makeup (linear).
    void runConstant(double magnitude, double thresholdDb, double makeup, unsigned n, unsigned channel = 0)
    {
        std::fill_n(gc.detectorInput(), gc.lookAhead + n, magnitude);
        std::fill_n(gc.thresholdInput(), n, thresholdDb);
        gc.makeupInput()[0] = makeup;
        gc.processEasings(n);
        for (auto* e : {&mix, &blend})
            e->process(n);
        gc.compute(n, channel, mix, blend);
    }

    /// One block of n samples: channel 0 at magnitude m0, then channel 1 takes channel 0's gains
    /// (share) or is computed at magnitude m1.
    void runPair(double m0, double m1, bool share, unsigned n)
    {
        runConstant(m0, -50.0, 1.0, n, 0);
        if (share)
            gc.shareChannelZero(n);
        else
        {
            std::fill_n(gc.detectorInput(), gc.lookAhead + n, m1);
            gc.compute(n, 1, mix, blend);
        }
    }

    /// The newest value of a channel's history.
    double newestHistory(unsigned channel) const
    {
        auto const& h = gc.getHistory(channel);
        return h.channel(0)[(h.writeIndex() + h.size() - 1) % h.size()];
    }

    std::shared_ptr<TNWResetter> resetter;
    TNWAudioConfig config;
    TNWCompressorGainComputer gc;
    TNWEasingFloat<double> mix;
    TNWEasingFloat<double> blend;
};

/// The gain computation step by step with scalar library functions, on its own history.
class ReferenceGainComputer
{
public:
    explicit ReferenceGainComputer(TNWCompressorGainComputer const& gc)
        : L(gc.lookAhead),
          W(gc.averagingLength),
          timeScale(gc.timeScale),
          history(W, 0.0)
    {
    }

    struct Block
    {
        double const* detector; // L + n
        double const* threshold;
        double const* amount;
        double const* attack;
        double const* release;
        double const* makeup; // per sample when makeupPerSample, else element 0
        bool makeupPerSample;
        double const* mix; // per sample when mixRamping, else mix[0] is the settled value
        bool mixRamping;
    };

    std::vector<double> compute(Block const& b, unsigned n)
    {
        auto const& G = TNWProductDspTables::compGainTable();
        std::vector<double> out(n);
        double sum = 0.0;
        for (unsigned k = 0; k < W; ++k)
            sum += history[history.size() - W + k];
        for (unsigned i = 0; i < n; ++i)
        {
            double peak = b.detector[i];
            for (unsigned k = 1; k <= L; ++k)
                peak = std::max(peak, b.detector[i + k]);
            double const level = std::log(peak) * 8.685889638065037;
            double const theta = b.threshold[i];
            double const alpha = b.amount[i];
            double over = 0.0, T = 0.0;
            if (level > theta)
            {
                over = level - theta;
                double const ac = std::clamp(alpha, 0.0, 20.0);
                int const r = int(std::floor(ac));
                double const fr = ac - r;
                double const oc = std::clamp(over, 0.0, 63.0);
                int const k = int(std::floor(oc));
                double const fo = oc - k;
                int const k1 = std::min(k, 62) + 1, r1 = std::min(r, 19) + 1;
                double const t0 = G[r][k] + (G[r][k1] - G[r][k]) * fo;
                double const t1 = G[r1][k] + (G[r1][k1] - G[r1][k]) * fo;
                T = t0 + (t1 - t0) * fr;
            }
            double m = (-over - theta) / 3.0;
            if (!(m > 0.0))
                m = 0.0;
            else if (m > 22.0)
                m = 22.0;
            double const j = 22.0 - m;
            int const i0 = int(j);
            int const i1 = std::min(i0 + 1, 22);
            double const wj = j - i0;

            int const r = int(std::floor(alpha));
            double const fr = alpha - r;
            int const r1 = std::min(r + 1, 20);
            auto row = [&](Tables const& t, int q) { return t[r][q] * (1.0 - fr) + t[r1][q] * fr; };

            double const avg = sum / W;
            double const prev = history.back();
            double const d = T - avg;
            double y[2];
            int const cols[2] = {i0, i1};
            for (int s = 0; s < 2; ++s)
            {
                double const a = row(TNWProductDspTables::compTimingTableA(), cols[s]);
                double const bb = row(TNWProductDspTables::compTimingTableB(), cols[s]);
                double const cc = row(TNWProductDspTables::compTimingTableC(), cols[s]);
                double tau, target;
                if (d >= 0)
                {
                    tau = std::max(0.0, std::exp(a * T + bb * d) * b.attack[i]);
                    target = std::max(0.0, T + cc * d);
                }
                else
                {
                    tau = std::max(0.015, std::exp(a * T - bb * d) * b.release[i]);
                    target = std::max(0.0, T + 0.75 * cc * d);
                }
                y[s] = target + (prev - target) * std::exp(-timeScale / tau);
            }
            double const yi = y[0] + (y[1] - y[0]) * wj;
            sum += yi - history[history.size() - W];
            history.push_back(yi);
            out[i] = yi;
        }
        minimumDb = 0.0;
        for (unsigned i = 0; i < n; ++i)
        {
            double g = std::exp(-out[i] * 0.11512925464970228);
            minimumDb = std::min(minimumDb, -out[i]);
            g *= b.makeupPerSample ? b.makeup[i] : b.makeup[0];
            if (b.mixRamping)
                g = std::pow(g, b.mix[i]);
            else if (b.mix[0] == 0.0)
                g = 1.0;
            else if (b.mix[0] != 1.0)
                g = std::exp(b.mix[0] * std::log(g));
            out[i] = g;
        }
        if (history.size() > 4 * W)
            history.erase(history.begin(), history.end() - W);
        return out;
    }

    double minimumDb = 0.0;

private:
    unsigned L, W;
    double timeScale;
    std::vector<double> history;
};
/// Every instruction-set class this processor runs: the smoothing is a kernel of each (the AVX2
/// and AVX-512 ones fuse its multiply-adds).
std::vector<tnwtest::SimdClass> smoothingClasses()
{
    std::vector<tnwtest::SimdClass> classes;
    for (tnwtest::SimdClass const& c : tnwtest::simdClasses())
        if (tnwtest::processorRuns(c))
            classes.push_back(c);
    return classes;
}

/// The class's kernels active for the scope; the processor's own class again at its end.
struct ActiveClass
{
    explicit ActiveClass(tnwtest::SimdClass const& c) { EXPECT_TRUE(vTNW_vSSETestInit(c.level, c.fma)) << c.name; }
    ~ActiveClass() { EXPECT_TRUE(vTNW_wrapperReset()); }
    ActiveClass(ActiveClass const&) = delete;
    ActiveClass& operator=(ActiveClass const&) = delete;
};
} // namespace

TEST(GainComputer, RunningMaximumFollowsAStreamAcrossBlocks)
{
    // A detector stream fed block by block as the compressor feeds it (the newest window - 1
    // samples of one block are the history of the next), against the largest of each window of the
    // whole stream; and the peak with its logarithm (the compressor's levels) against the
    // logarithm of each peak, bit for bit. Every class the processor runs; the look-ahead at 44.1,
    // 48, 96, 192 and 384 kHz; windows from 1 to the whole look-ahead; blocks of 1, odd, around a
    // power of two and the longest, in an order that lets every length follow every other.
    unsigned const maxBlock = 512;
    std::vector<unsigned> const blocks{1, 7, 64, 2, 511, 1, 3, 65, 512, 5, 63, 1, 17, 1, 256, 2};
    for (tnwtest::SimdClass const& cls : smoothingClasses())
    {
        TNWStageKernels const* kernels = stageKernelsFor(tnw::platform::instructionSetFor(cls.level, cls.fma));
        ASSERT_NE(kernels, nullptr) << cls.name;
        for (unsigned lookAhead : {12u, 13u, 26u, 52u, 104u})
        {
            TNWConsecMax<double> peak(maxBlock, lookAhead, kernels);
            TNWConsecMax<double> levels(maxBlock, lookAhead, kernels);
            for (unsigned window : {1u, 2u, 3u, lookAhead / 2 + 1, lookAhead, lookAhead + 1})
            {
                std::mt19937 rng(window * 131 + lookAhead);
                std::uniform_int_distribution<int> value(0, 6); // ties, zeros, and a rare large peak
                std::vector<double> stream;
                // The detector as the compressor keeps it: the look-ahead's history (silence at
                // first), then the block.
                std::vector<double> detector(lookAhead + maxBlock, 0.0);
                unsigned last = 0;
                for (unsigned round = 0; round < 3; ++round)
                    for (unsigned n : blocks)
                    {
                        std::copy(detector.begin() + last, detector.begin() + last + lookAhead, detector.begin());
                        last = n;
                        for (unsigned i = 0; i < n; ++i)
                        {
                            int const v = value(rng);
                            double const sample = v == 6 ? 1.0e6 : v * 0.125;
                            detector[lookAhead + i] = sample;
                            stream.push_back(sample);
                        }
                        double const* input = detector.data() + (lookAhead + 1 - window);
                        if (n < maxBlock)
                            peak.output[n] = levels.output[n] = -7.0;
                        peak.process(input, window, n);
                        levels.processLog(input, window, n, 8.685889638065037);
                        std::size_t const first = stream.size() - n;
                        for (unsigned i = 0; i < n; ++i)
                        {
                            // The window ending at this sample; before the stream, the history's
                            // silence (every value is 0 or more).
                            std::size_t const at = first + i;
                            double largest = 0.0;
                            for (std::size_t k = (at + 1 >= window ? at + 1 - window : 0); k <= at; ++k)
                                largest = std::max(largest, stream[k]);
                            ASSERT_EQ(peak.output[i], largest) << cls.name << " look-ahead " << lookAhead << " window "
                                                               << window << " block " << n << " i " << i;
                            double logarithm = 0.0;
                            vTNW_vLog(&largest, &logarithm, 1);
                            ASSERT_EQ(tnwtest::bitsOf(levels.output[i]), tnwtest::bitsOf(logarithm * 8.685889638065037))
                                << cls.name << " look-ahead " << lookAhead << " window " << window << " block " << n
                                << " i " << i;
                        }
                        if (n < maxBlock)
                        {
                            ASSERT_EQ(peak.output[n], -7.0) << "written beyond the block";
                            ASSERT_EQ(levels.output[n], -7.0) << "written beyond the block";
                        }
                    }
            }
        }
    }
}

TEST(GainComputer, DerivedLengthsFollowTheRate)
{
    struct Case
    {
        double rate;
        unsigned lookAhead, averaging;
    };
    for (Case c : {Case{44100, 12, 40}, Case{48000, 13, 44}, Case{88200, 24, 80}, Case{192000, 52, 174}})
    {
        TNWCompressorGainComputer gc(TNWAudioConfig{64, c.rate, nullptr, 1}, 1);
        EXPECT_EQ(gc.lookAhead, c.lookAhead) << c.rate;
        EXPECT_EQ(gc.averagingLength, c.averaging) << c.rate;
        EXPECT_DOUBLE_EQ(gc.timeScale, 1000.0 / (640.0 * c.rate));
    }
}

TEST(GainComputer, ConstantLevelSettlesToTheTableValue)
{
    struct Case
    {
        double amount, over, expectedDb;
    };
    for (Case c : {Case{0, 32, 11.17}, Case{10, 16, 11.68}, Case{20, 70, 51.4}, Case{5, 16, 9.727}})
    {
        GainComputerFixture f;
        f.settle(c.amount, 1.0, 1.0, 1.0);
        auto const row = std::size_t(c.amount);
        double const threshold = TNWProductDspTables::compThresholdTable[row];
        double const makeup = fromDb(TNWProductDspTables::compMakeupTable[row]);
        for (unsigned b = 0; b < 2 * 48000 / blockSize; ++b)
            f.runConstant(fromDb(threshold + c.over), threshold, makeup, blockSize);
        EXPECT_NEAR(f.newestHistory(0), c.expectedDb, 1e-6) << c.amount << " " << c.over;
        double const expectedGain = fromDb(-c.expectedDb) * makeup;
        for (unsigned i = 0; i < blockSize; ++i)
            ASSERT_NEAR(f.gc.getChannelGain().channel(0)[i], expectedGain, 1e-6 * expectedGain) << i;
        EXPECT_NEAR(f.gc.getGainReductionDb(0), -c.expectedDb, 1e-4);
    }
}

TEST(GainComputer, LevelBelowThresholdReturnsToTheMakeup)
{
    GainComputerFixture f;
    double const makeup = 3.0;
    for (unsigned b = 0; b < 40; ++b)
        f.runConstant(fromDb(-20.0), -50.0, makeup, blockSize); // 30 dB over
    EXPECT_GT(f.newestHistory(0), 5.0);
    // Release from a small reduction takes about 0.65 s per neper at unit release.
    for (unsigned b = 0; b < 15 * 48000 / blockSize; ++b)
        f.runConstant(fromDb(-80.0), -50.0, makeup, blockSize);
    EXPECT_LT(f.newestHistory(0), 1e-6);
    EXPECT_NEAR(f.gc.getChannelGain().channel(0)[blockSize - 1], makeup, 1e-6 * makeup);
}

TEST(GainComputer, SilentOrNaNLevelGivesNoReduction)
{
    for (double magnitude : {0.0, std::numeric_limits<double>::quiet_NaN()})
    {
        GainComputerFixture f;
        for (unsigned b = 0; b < 10; ++b)
            f.runConstant(magnitude, -60.0, 2.0, blockSize);
        for (unsigned i = 0; i < blockSize; ++i)
            ASSERT_EQ(f.gc.getChannelGain().channel(0)[i], 2.0) << magnitude << " " << i;
        EXPECT_EQ(f.newestHistory(0), 0.0);
        EXPECT_EQ(f.gc.getGainReductionDb(0), 0.0f);
    }
}

TEST(GainComputer, MasterMixIsAnExponentOfTheGain)
{
    double const threshold = -60.0, makeup = fromDb(12.0);
    auto run = [&](double mixValue) {
        GainComputerFixture f;
        f.settle(10.0, 1.0, 1.0, mixValue);
        for (unsigned b = 0; b < 100; ++b)
            f.runConstant(fromDb(-20.0), threshold, makeup, blockSize);
        return std::make_pair(
            std::vector<double>(f.gc.getChannelGain().channel(0), f.gc.getChannelGain().channel(0) + blockSize),
            f.gc.getGainReductionDb(0));
    };
    auto const [full, fullMeter] = run(1.0);
    auto const [none, noneMeter] = run(0.0);
    auto const [half, halfMeter] = run(0.5);
    for (unsigned i = 0; i < blockSize; ++i)
    {
        ASSERT_EQ(none[i], 1.0);
        ASSERT_NEAR(std::log(half[i]), 0.5 * std::log(full[i]), 1e-12);
    }
    EXPECT_EQ(noneMeter, 0.0f);
    EXPECT_LT(fullMeter, -10.0f);
    EXPECT_FLOAT_EQ(halfMeter, 0.5f * fullMeter);
}

TEST(GainComputer, TimingColumnFollowsTheLouderOfLevelAndThreshold)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double level, threshold, position;
    };
    for (Case c : {Case{0.0, -60.0, 22.0},    // 0 dBFS: column 22 only
                   Case{6.0, -60.0, 22.0},    // above 0 dBFS: limited
                   Case{-30.0, -60.0, 12.0},  // the level decides above threshold
                   Case{-31.5, -60.0, 11.5},  // between two columns
                   Case{-80.0, -60.0, 2.0},   // below threshold the threshold decides
                   Case{-inf, -60.0, 2.0},    // silence
                   Case{nan, -60.0, 2.0},     // a NaN level is below threshold
                   Case{-100.0, -100.0, 0.0}, // limited at column 0
                   Case{-20.0, nan, 22.0}})   // NaN position: m = 0
        EXPECT_EQ(TNWCompressorGainComputer::timingPosition(c.level, c.threshold), c.position)
            << c.level << " " << c.threshold;
}

TEST(GainComputer, SmoothingDecayEqualsTheExponentialOfTheRate)
{
    // exp(-exp(x)) straight from the exponent: within rounding of the factor and 1e-12 of the
    // rate (1 - factor, what the smoothing moves by), across the table, its edges and beyond.
    double worst = 0.0;
    auto check = [&](double x) {
        long double const rate = std::exp((long double)x);
        long double const expected = std::exp(-rate);
        long double const moved = -std::expm1(-rate);
        double const got = TNWCompressorGainComputer::smoothingDecay(x);
        long double const err = std::fabs((long double)got - expected);
        worst = std::max(worst, double(err / (1e-12L * moved + 2.3e-16L)));
        ASSERT_LE(err, 1e-12L * moved + 2.3e-16L) << x;
    };
    for (double x = -40.0; x <= 3.0; x += 0.000731)
        check(x);
    for (double edge : {-24.0, -24.0 + 1.0 / 64.0, -1.0 / 64.0, 0.0})
        for (double d : {-1e-12, 0.0, 1e-12})
            check(edge + d);
    EXPECT_EQ(TNWCompressorGainComputer::smoothingDecay(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(TNWCompressorGainComputer::smoothingDecay(-std::numeric_limits<double>::infinity()), 1.0);
    RecordProperty("worstShareOfBound", std::to_string(worst));
}

TEST(GainComputer, ChannelsSeparatedAfterSharingContinueAsThoughTheyHadFollowedChannelZero)
{
    // Linked, channel 1 takes channel 0's gains and its history stands still; computed apart
    // again, it must go on exactly as a channel that had been fed channel 0's detector all along.
    GainComputerFixture shared, followed;
    for (unsigned b = 0; b < 12; ++b)
    {
        double const magnitude = fromDb(b % 3 == 0 ? -6.0 : -30.0);
        shared.runPair(magnitude, magnitude, true, blockSize);
        followed.runPair(magnitude, magnitude, false, blockSize);
    }
    for (unsigned i = 0; i < blockSize; ++i)
        ASSERT_EQ(shared.gc.getChannelGain().channel(1)[i], followed.gc.getChannelGain().channel(1)[i]) << i;

    shared.gc.separateChannels();
    for (unsigned b = 0; b < 4; ++b)
        for (GainComputerFixture* f : {&shared, &followed})
        {
            f->runConstant(fromDb(-12.0), -50.0, 1.0, blockSize, 0);
            std::fill_n(f->gc.detectorInput(), f->gc.lookAhead + blockSize, fromDb(-3.0));
            f->gc.compute(blockSize, 1, f->mix, f->blend);
        }
    for (unsigned i = 0; i < blockSize; ++i)
        ASSERT_EQ(shared.gc.getChannelGain().channel(1)[i], followed.gc.getChannelGain().channel(1)[i]) << i;
    EXPECT_EQ(shared.newestHistory(1), followed.newestHistory(1));
}

TEST(GainComputer, ShortBlocksFollowTheHistoryWhenItChangesOutsideTheSmoothing)
{
    // Blocks shorter than the moving average carry its sum from block to block; a reset or a
    // separation rewrites the history, and the next blocks must average what it now holds.
    unsigned const n = 16;
    auto magnitude = [](unsigned b) { return fromDb(b % 40 < 20 ? -6.0 : -45.0); };

    // Reset after a loud passage: bit for bit a new gain computer.
    GainComputerFixture used, fresh;
    for (unsigned b = 0; b < 300; ++b)
        used.runConstant(fromDb(-3.0), -50.0, 1.0, n);
    used.gc.reset();
    for (unsigned b = 0; b < 200; ++b)
    {
        used.runConstant(magnitude(b), -50.0, 1.0, n);
        fresh.runConstant(magnitude(b), -50.0, 1.0, n);
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ(used.gc.getChannelGain().channel(0)[i], fresh.gc.getChannelGain().channel(0)[i]) << b << " " << i;
    }

    // Channel 1 computed on its own, then sharing channel 0's gains while the level falls, then
    // apart again: as a channel that had followed channel 0 all along (to rounding).
    GainComputerFixture shared, followed;
    for (unsigned b = 0; b < 100; ++b)
    {
        shared.runPair(fromDb(-40.0), fromDb(-3.0), false, n);
        followed.runPair(fromDb(-40.0), fromDb(-40.0), false, n);
    }
    for (unsigned b = 0; b < 100; ++b)
    {
        shared.runPair(magnitude(b), 0.0, true, n);
        followed.runPair(magnitude(b), magnitude(b), false, n);
    }
    shared.gc.separateChannels();
    for (unsigned b = 0; b < 100; ++b)
        for (GainComputerFixture* f : {&shared, &followed})
            f->runPair(magnitude(b), fromDb(-30.0), false, n);
    for (unsigned i = 0; i < n; ++i)
    {
        double const expected = followed.gc.getChannelGain().channel(1)[i];
        ASSERT_NEAR(shared.gc.getChannelGain().channel(1)[i], expected, 1e-12 * expected) << i;
    }
}

TEST(GainComputer, ResetClearsTheHistoryAndKeepsTheTimingRows)
{
    GainComputerFixture f;
    for (unsigned b = 0; b < 20; ++b)
        f.runConstant(fromDb(-10.0), -60.0, 1.0, blockSize);
    ASSERT_GT(f.newestHistory(0), 1.0);
    auto const rowA = f.gc.getTimingRowA();
    f.gc.reset();
    EXPECT_EQ(f.newestHistory(0), 0.0);
    EXPECT_TRUE(f.gc.hasTimingRows());
    EXPECT_EQ(f.gc.getTimingRowA(), rowA);
}

TEST(GainComputer, ZeroMultipliersJumpOnAttackAndHoldTheShortestRelease)
{
    // A multiplier of 0 gives tau 0: attack reaches its target at once; release keeps its
    // shortest time constant. Alternating loud and quiet blocks against the reference.
    // The smoothing of every class the processor runs (plain, and fused where it has AVX2).
    for (tnwtest::SimdClass const& c : smoothingClasses())
    {
        SCOPED_TRACE(c.name);
        ActiveClass const active(c);
        GainComputerFixture f(1);
        f.settle(15.0, 0.0, 0.0, 1.0);
        ReferenceGainComputer reference(f.gc);
        unsigned const n = 64;
        std::vector<double> detector(f.gc.lookAhead + n);
        double const makeup = 1.0, mixValue = 1.0;
        for (unsigned b = 0; b < 40; ++b)
        {
            std::fill(detector.begin(), detector.end(), fromDb(b % 2 == 0 ? -5.0 : -70.0));
            f.runConstant(detector[0], -60.0, makeup, n);
            ReferenceGainComputer::Block const block{detector.data(),
                                                     f.gc.thresholdInput(),
                                                     f.gc.getAmountEasing().buffer(),
                                                     f.gc.getAttackEasing().buffer(),
                                                     f.gc.getReleaseEasing().buffer(),
                                                     &makeup,
                                                     false,
                                                     &mixValue,
                                                     false};
            auto const expected = reference.compute(block, n);
            for (unsigned i = 0; i < n; ++i)
                ASSERT_NEAR(f.gc.getChannelGain().channel(0)[i], expected[i], 1e-9 * expected[i]) << b << " " << i;
        }
    }
}

TEST(GainComputer, APairSmoothedSideBySideGivesWhatEachChannelGivesAlone)
{
    // Two channels' keys of their own (signed, under moving envelopes, silences among them),
    // moving amount, attack, release and mix, blocks of random length: the pair's call against
    // one call per channel, gains, histories and meters bit for bit, on every class the processor
    // runs.
    for (tnwtest::SimdClass const& c : smoothingClasses())
    {
        SCOPED_TRACE(c.name);
        ActiveClass const active(c);
        GainComputerFixture paired, apart;
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<unsigned> blockLength(1, blockSize);
        unsigned const L = paired.gc.lookAhead;
        constexpr unsigned total = 4 * 48000;
        std::vector<double> keys[2];
        for (unsigned k = 0; k < 2; ++k)
        {
            double envelopeDb = -30.0, phase = 0.0;
            keys[k].resize(L + total);
            for (unsigned i = 0; i < L + total; ++i)
            {
                if (i % 4000 == 0)
                    envelopeDb = unit(rng) < 0.2 ? -200.0 : -60.0 + 60.0 * unit(rng);
                phase += 2.0 * M_PI * (k == 0 ? 220.0 : 330.0) / rate;
                keys[k][i] = std::sin(phase) * fromDb(envelopeDb + 6.0 * unit(rng));
            }
        }
        for (unsigned done = 0; done < total;)
        {
            unsigned const n = std::min(blockLength(rng), total - done);
            double const amount = 20.0 * unit(rng), attack = 0.1 + 7.9 * unit(rng), release = 0.1 + 7.9 * unit(rng);
            double const mixTarget = std::round(unit(rng) * 4.0) / 4.0, threshold = -60.0 + 20.0 * unit(rng);
            bool const move = unit(rng) < 0.1, moveMix = unit(rng) < 0.05;
            for (GainComputerFixture* f : {&paired, &apart})
            {
                if (move)
                {
                    f->gc.setAmountTarget(amount, 0.25);
                    f->gc.setAttackTarget(attack, 0.25);
                    f->gc.setReleaseTarget(release, 0.25);
                }
                if (moveMix)
                    f->mix.setTarget(mixTarget, 0.25);
                f->gc.processEasings(n);
                for (auto* e : {&f->mix, &f->blend})
                    e->process(n);
                std::fill_n(f->gc.thresholdInput(), n, threshold);
                std::fill_n(f->gc.makeupInput(), n, 3.5);
            }
            auto key = [&](unsigned k) {
                double const* history = keys[k].data() + done;
                return TNWCompressorGainComputer::Key{{history, nullptr}, {history + L, nullptr}, 1};
            };
            paired.gc.computePairFromKeys(n, key(0), key(1), paired.mix, paired.blend);
            for (unsigned k = 0; k < 2; ++k)
                apart.gc.computeFromKey(n, k, key(k), apart.mix, apart.blend);
            for (unsigned k = 0; k < 2; ++k)
            {
                for (unsigned i = 0; i < n; ++i)
                    ASSERT_EQ(tnwtest::bitsOf(paired.gc.getChannelGain().channel(k)[i]),
                              tnwtest::bitsOf(apart.gc.getChannelGain().channel(k)[i]))
                        << "channel " << k << " sample " << done + i;
                ASSERT_EQ(tnwtest::bitsOf(paired.newestHistory(k)), tnwtest::bitsOf(apart.newestHistory(k))) << k;
                ASSERT_EQ(paired.gc.getGainReductionDb(k), apart.gc.getGainReductionDb(k)) << k;
            }
            done += n;
        }
    }
}

TEST(GainComputer, MovingProgrammeMatchesThePlainReference)
{
    // A minute of bursts and pauses with moving amount, attack, release and mix, in blocks of
    // random length, on both channels' histories.
    // The smoothing of every class the processor runs (plain, and fused where it has AVX2).
    for (tnwtest::SimdClass const& c : smoothingClasses())
    {
        SCOPED_TRACE(c.name);
        ActiveClass const active(c);
        GainComputerFixture f;
        ReferenceGainComputer reference(f.gc);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<unsigned> blockLength(1, blockSize);
        unsigned const L = f.gc.lookAhead;
        std::vector<double> detector(L + blockSize, 0.0);
        std::vector<double> makeup(blockSize);
        double envelopeDb = -40.0, phase = 0.0;
        double worst = 0.0;
        std::size_t allocations = 0;
        for (unsigned done = 0; done < 60 * 48000;)
        {
            unsigned const n = blockLength(rng);
            if (unit(rng) < 0.05)
                f.gc.setAmountTarget(20.0 * unit(rng), 0.25);
            if (unit(rng) < 0.05)
                f.gc.setAttackTarget(0.1 + 7.9 * unit(rng), 0.25);
            if (unit(rng) < 0.05)
                f.gc.setReleaseTarget(0.1 + 7.9 * unit(rng), 0.25);
            if (unit(rng) < 0.03)
                f.mix.setTarget(std::round(unit(rng) * 4.0) / 4.0, 0.25);
            if (unit(rng) < 0.02)
                f.blend.setTarget(0.5 + 0.5 * unit(rng), 0.25);
            if (unit(rng) < 0.1)
                envelopeDb = unit(rng) < 0.2 ? -200.0 : -60.0 + 60.0 * unit(rng);

            // Look-ahead history, then the new samples: a tone under a moving envelope.
            std::copy(detector.begin() + n, detector.begin() + n + L, detector.begin());
            for (unsigned i = 0; i < n; ++i)
            {
                phase += 2.0 * M_PI * 220.0 / rate;
                detector[L + i] = std::fabs(std::sin(phase)) * fromDb(envelopeDb + 6.0 * unit(rng));
            }
            std::copy(detector.begin(), detector.begin() + L + n, f.gc.detectorInput());
            f.gc.processEasings(n);
            for (auto* e : {&f.mix, &f.blend})
                e->process(n);
            bool const makeupPerSample = f.gc.getAmountEasing().isRamping() || f.blend.isRamping();
            for (unsigned i = 0; i < n; ++i)
            {
                double const a = f.gc.getAmountEasing().buffer()[i];
                double const row = std::min(std::floor(a), 19.0);
                double const fr = a - row;
                auto const& thr = TNWProductDspTables::compThresholdTable;
                auto const& mk = TNWProductDspTables::compMakeupTable;
                auto const r = std::size_t(row);
                f.gc.thresholdInput()[i] = thr[r] + (thr[r + 1] - thr[r]) * fr;
                makeup[i] =
                    fromDb(std::max(0.0, mk[r] + (mk[r + 1] - mk[r]) * fr + 20.0 * std::log10(f.blend.buffer()[i])));
                f.gc.makeupInput()[i] = makeup[i];
            }

            auto const before = allAllocations();
            f.gc.compute(n, 1, f.mix, f.blend);
            allocations += allAllocations() - before;

            double const settledMix = f.mix.value();
            ReferenceGainComputer::Block const block{detector.data(),
                                                     f.gc.thresholdInput(),
                                                     f.gc.getAmountEasing().buffer(),
                                                     f.gc.getAttackEasing().buffer(),
                                                     f.gc.getReleaseEasing().buffer(),
                                                     makeup.data(),
                                                     makeupPerSample,
                                                     f.mix.isRamping() ? f.mix.buffer() : &settledMix,
                                                     f.mix.isRamping()};
            auto const expected = reference.compute(block, n);
            for (unsigned i = 0; i < n; ++i)
            {
                double const err = std::fabs(f.gc.getChannelGain().channel(1)[i] - expected[i]) / expected[i];
                worst = std::max(worst, err);
                ASSERT_LE(err, 1e-9) << "sample " << done + i;
            }
            EXPECT_NEAR(f.gc.getGainReductionDb(1), float(f.mix.value()) * float(reference.minimumDb),
                        1e-5 * std::fabs(reference.minimumDb) + 1e-6);
            done += n;
        }
        EXPECT_EQ(allocations, 0u);
        RecordProperty("worstRelativeError", std::to_string(worst));
    }
}
