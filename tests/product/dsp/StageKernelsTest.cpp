// The product's stage kernels on every class against scalar references, bit for bit: the crunch
// pair (against the chain's own curve, tnw_crunch_curve::saturate, and sample-by-sample sections),
// drive steady and ramping, both lanes, a signal sweeping through the saturator's segments and its
// knee, and the sections' states handed from block to block; the peak of sliding windows
// (windowPeakLog) at every window length of the compressor's look-ahead at 48 and 192 kHz, with
// ties and zeros; the compressor's detector (the key's magnitudes, one channel and the larger of two,
// through the same peak and logarithm) and its gains from the reductions with the block's largest;
// hum and noise on three channels, steady and per-sample levels, the hum table
// wrapping inside the block; the gain on a delayed block and the shaper (shapeDelayedGain) against
// the class's own table lookup, blocks shorter and longer than the delay, the history carried on;
// the wow read against the class's own wave ramps and reads, offsets beyond both limits. And the
// choice of table: every class has a whole one, and the program's follows the vector library's
// active class.
#include "platform/maths/TNWPlatformCPU.h"

#include "vector/TNWDispatch.h"
#include "vector/vTNW_Platform.h"

#include "product/dsp/kernels/TNWCrunchCurve.h"
#include "product/dsp/kernels/TNWStageKernels.h"

#include "tests/support/KernelHarness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace
{
/// One lane of a section, sample by sample.
struct Section
{
    double b0, b1, b2, a1, a2, s1, s2;
    double firstOrder(double x)
    {
        double const out = b0 * x + s1;
        s1 = b1 * x - a1 * out;
        return out;
    }
    double secondOrder(double x)
    {
        double const out = b0 * x + s1;
        s1 = (b1 * x + s2) - a1 * out;
        s2 = b2 * x - a2 * out;
        return out;
    }
};

Section laneOf(TNWLanePairSection const& s, unsigned lane)
{
    return {s.b0[lane], s.b1[lane], s.b2[lane], s.a1[lane], s.a2[lane], s.s1[lane], s.s2[lane]};
}

TNWLanePairSection section(double b0, double b1, double b2, double a1, double a2, double scale)
{
    TNWLanePairSection s{};
    for (unsigned lane = 0; lane < 2; ++lane)
    {
        double const k = lane == 0 ? 1.0 : scale;
        s.b0[lane] = b0 * k;
        s.b1[lane] = b1 * k;
        s.b2[lane] = b2 * k;
        s.a1[lane] = a1;
        s.a2[lane] = a2;
    }
    return s;
}
} // namespace

/// Each test gets the parameter's class: its stage kernels and, for the references, its vector
/// kernels (never the active class's).
class StageKernels : public tnwtest::SimdClassTest
{
protected:
    void SetUp() override
    {
        tnwtest::SimdClassTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kernels = stageKernelsFor(tnw::platform::instructionSetFor(cls().level, cls().fma));
        ASSERT_NE(kernels, nullptr);
    }

    TNWStageKernels const* kernels = nullptr;
};

TEST_P(StageKernels, CrunchPairEqualsTheSampleBySampleChain)
{
    // A shelf-like pre-emphasis, its inverse-like de-emphasis and a high-pass; lane 1 scaled apart
    // so that the lanes differ.
    TNWCrunchPair run{};
    run.pre = section(1.8, -1.6, 0.0, -0.8, 0.0, 0.9);
    run.de = section(0.55, 0.44, 0.0, -0.89, 0.0, 1.1);
    run.hp = section(0.999, -1.998, 0.999, -1.997, 0.997, 1.0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    unsigned const blocks[] = {1, 7, 8, 9, 16, 63, 200};
    std::vector<double> drive(256), makeup(256);
    Section reference[3][2];
    for (unsigned lane = 0; lane < 2; ++lane)
    {
        reference[0][lane] = laneOf(run.pre, lane);
        reference[1][lane] = laneOf(run.de, lane);
        reference[2][lane] = laneOf(run.hp, lane);
    }
    unsigned done = 0;
    for (unsigned b = 0; b < 2 * std::size(blocks); ++b)
    {
        unsigned const n = blocks[b % std::size(blocks)];
        bool const ramping = b % 2 == 1;
        std::vector<double> in[2], out[2];
        for (unsigned lane = 0; lane < 2; ++lane)
        {
            in[lane].resize(n);
            out[lane].assign(n, 0.0);
            for (unsigned i = 0; i < n; ++i)
                // Around the curves' edges and through the knee, with the sign changing often.
                in[lane][i] = 0.012 * std::sin(0.05 * double(done + i) + lane) + 0.003 * unit(rng);
        }
        for (unsigned i = 0; i < n; ++i)
        {
            drive[i] = ramping ? 0.0165 + 0.4 * double(i) / double(n) : 0.3;
            makeup[i] = 1.0 / (tnw_crunch_curve::positiveUpperSlope - drive[i]);
        }
        run.in[0] = in[0].data();
        run.in[1] = in[1].data();
        run.out[0] = out[0].data();
        run.out[1] = out[1].data();
        run.drive = drive.data();
        run.makeup = makeup.data();
        run.ramping = ramping;
        kernels->crunchPair(run, n);
        for (unsigned lane = 0; lane < 2; ++lane)
            for (unsigned i = 0; i < n; ++i)
            {
                double const d = drive[ramping ? i : 0];
                double const x = in[lane][i];
                double const v = reference[0][lane].firstOrder(x);
                double const y = tnw_crunch_curve::saturate(v, x, d);
                double const h =
                    reference[2][lane].secondOrder(reference[1][lane].firstOrder(y) * makeup[ramping ? i : 0]);
                ASSERT_EQ(tnwtest::bitsOf(out[lane][i]), tnwtest::bitsOf(h))
                    << "block " << b << " lane " << lane << " sample " << i << ": " << out[lane][i] << " vs " << h;
            }
        for (unsigned lane = 0; lane < 2; ++lane)
        {
            EXPECT_EQ(run.pre.s1[lane], reference[0][lane].s1);
            EXPECT_EQ(run.de.s1[lane], reference[1][lane].s1);
            EXPECT_EQ(run.hp.s1[lane], reference[2][lane].s1);
            EXPECT_EQ(run.hp.s2[lane], reference[2][lane].s2);
        }
        done += n;
    }
}

TEST_P(StageKernels, WindowPeakLogMatchesAPlainLoop)
{
    // The compressor's look-ahead windows at 48 kHz and at 192 kHz (HQ at 4x): up to 14 and 53
    // values, every window length below; many repeated values, ties and zeros (whose logarithm is
    // -inf).
    for (unsigned lookAhead : {13u, 52u})
    {
        unsigned const maxBlock = 512;
        std::vector<double> input(maxBlock + lookAhead), out(maxBlock + 1), firsts(maxBlock), a(maxBlock + lookAhead),
            b(maxBlock + lookAhead);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> value(0, 5);
        for (unsigned n : {1u, 7u, 16u, 512u})
            for (unsigned window = 1; window <= lookAhead + 1; ++window)
                for (double scale : {1.0, 8.685889638065037})
                {
                    for (auto& v : input)
                        v = value(rng) * 0.25;
                    out[n] = 7.0;
                    TNWWindowPeak peak{input.data(), window, n, scale, out.data(), {a.data(), b.data()}, firsts.data()};
                    kernels->windowPeakLog(peak);
                    for (unsigned i = 0; i < n; ++i)
                    {
                        double largest = *std::max_element(input.begin() + i, input.begin() + i + window);
                        double logarithm = 0.0;
                        vTNW_vLog(&largest, &logarithm, 1);
                        ASSERT_EQ(tnwtest::bitsOf(out[i]), tnwtest::bitsOf(logarithm * scale))
                            << "n " << n << " window " << window << " i " << i << " peak " << largest;
                    }
                    ASSERT_EQ(out[n], 7.0) << "written beyond the outputs";
                }
    }
}

TEST_P(StageKernels, DetectorLevelsAreTheKeysMagnitudesThroughThePeakLog)
{
    // One channel and two (the larger magnitude), the look-ahead at 48 and 192 kHz, blocks around
    // the class's width; signed keys with zeros, negative zeros and equal magnitudes of both signs.
    constexpr double scale = 8.685889638065037;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> value(-4, 4);
    for (unsigned channels : {1u, 2u})
        for (unsigned lookAhead : {13u, 52u})
            for (unsigned n : {1u, 3u, 8u, 17u, 37u, 512u})
            {
                std::vector<double> history[2], block[2];
                for (unsigned c = 0; c < 2; ++c)
                {
                    history[c].resize(lookAhead);
                    block[c].resize(n);
                    for (auto* v : {&history[c], &block[c]})
                        for (double& x : *v)
                            x = value(rng) == 0 ? -0.0 : value(rng) * 0.125;
                }
                std::vector<double> detected(lookAhead + n + 1, 7.0), out(n + 1, 7.0), firsts(n), a(lookAhead + n),
                    b(lookAhead + n);
                TNWDetectorLevels d{};
                for (unsigned c = 0; c < 2; ++c)
                {
                    d.history[c] = history[c].data();
                    d.block[c] = block[c].data();
                }
                d.channels = channels;
                d.lookAhead = lookAhead;
                d.detected = detected.data();
                d.peak = TNWWindowPeak{detected.data(),      lookAhead + 1, n, scale, out.data(),
                                       {a.data(), b.data()}, firsts.data()};
                kernels->detectLevels(d);

                std::vector<double> magnitude;
                for (unsigned i = 0; i < lookAhead + n; ++i)
                {
                    auto at = [&](unsigned c) { return i < lookAhead ? history[c][i] : block[c][i - lookAhead]; };
                    double const m0 = std::fabs(at(0)), m1 = std::fabs(at(1));
                    magnitude.push_back(channels == 1 ? m0 : std::max(m0, m1));
                }
                for (unsigned i = 0; i < lookAhead + n; ++i)
                    ASSERT_EQ(tnwtest::bitsOf(detected[i]), tnwtest::bitsOf(magnitude[i]))
                        << "channels " << channels << " L " << lookAhead << " n " << n << " magnitude " << i;
                for (unsigned i = 0; i < n; ++i)
                {
                    double largest = *std::max_element(magnitude.begin() + i, magnitude.begin() + i + lookAhead + 1);
                    double logarithm = 0.0;
                    vTNW_vLog(&largest, &logarithm, 1);
                    ASSERT_EQ(tnwtest::bitsOf(out[i]), tnwtest::bitsOf(logarithm * scale))
                        << "channels " << channels << " L " << lookAhead << " n " << n << " level " << i;
                }
                ASSERT_EQ(detected[lookAhead + n], 7.0) << "written beyond the magnitudes";
                ASSERT_EQ(out[n], 7.0) << "written beyond the levels";
            }
}

TEST_P(StageKernels, FinishedGainsAreTheExponentialsAndTheLargestReduction)
{
    // Reductions with ties and zeros, blocks around the class's width; the largest anywhere in
    // the block (first, last, inside a register, in the tail after the registers).
    std::mt19937 rng(13);
    std::uniform_int_distribution<int> value(0, 40);
    double const slope = -0.11512925464970228 * 0.7, offset = 0.7 * std::log(8.5);
    for (unsigned n : {1u, 3u, 4u, 5u, 8u, 9u, 15u, 16u, 17u, 100u, 512u})
        for (unsigned where : {0u, n / 2, n - 1})
        {
            std::vector<double> y(n + 1, 7.0);
            for (unsigned i = 0; i < n; ++i)
                y[i] = value(rng) * 0.25;
            y[where] = 12.5;
            std::vector<double> expected(n);
            for (unsigned i = 0; i < n; ++i)
                expected[i] = y[i] * slope + offset;
            vTNW_vExp(expected.data(), expected.data(), n);
            double const largest = kernels->finishGain(TNWGainFinish{y.data(), n, slope, offset});
            EXPECT_EQ(largest, 12.5) << "n " << n << " at " << where;
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(tnwtest::bitsOf(y[i]), tnwtest::bitsOf(expected[i])) << "n " << n << " i " << i;
            ASSERT_EQ(y[n], 7.0) << "written beyond the block";
        }
    // No reduction at all: 0, and the gains exp(offset).
    std::vector<double> zeros(9, 0.0);
    EXPECT_EQ(kernels->finishGain(TNWGainFinish{zeros.data(), 9, slope, offset}), 0.0);
}

TEST_P(StageKernels, HumAndNoiseEqualTheSampleBySampleRule)
{
    // Three channels (both noise pairings), the level per sample and steady, block lengths around
    // the class's width, the hum table wrapping inside the block, states across the int range.
    unsigned const W = cls().doubleLanes;
    bool const fused = cls().fused;
    std::vector<double> const table{0.5, -0.25, 0.125, 1e-3, -2e-5, 0.75, -0.5};
    unsigned const humLength = unsigned(table.size());
    std::mt19937 rng(9);
    for (unsigned n : {1u, W - 1, W, W + 1, 3 * W + 5, 64u})
        for (bool perSample : {false, true})
        {
            if (n == 0)
                continue;
            std::vector<int> state(2 * n);
            for (auto& v : state)
                v = int(rng());
            std::vector<double> level(n);
            for (unsigned i = 0; i < n; ++i)
                level[i] = perSample ? 0.5 + 0.01 * i : 0.3;
            std::vector<std::vector<double>> x(3, std::vector<double>(n + 1));
            for (auto& channel : x)
                for (auto& v : channel)
                    v = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
            auto const original = x;
            std::vector<int> const before = state;
            double* channels[3] = {x[0].data(), x[1].data(), x[2].data()};
            std::vector<double> humBlock(n), states(2 * n);
            unsigned const position = (n * 3) % humLength;
            TNWHumAndNoise block{channels,     3,         n,      state.data(),    table.data(), humLength, position,
                                 level.data(), perSample, 1.5e-9, humBlock.data(), states.data()};
            kernels->humAndNoise(block);

            std::vector<int> advanced(2 * n);
            for (unsigned k = 0; k < 2 * n; ++k)
                advanced[k] = int(std::uint32_t(before[k]) * 69069u + 2147846086u);
            ASSERT_EQ(state, advanced) << "n " << n;
            for (unsigned c = 0; c < 3; ++c)
            {
                for (unsigned i = 0; i < n; ++i)
                {
                    double const l = level[perSample ? i : 0];
                    double const a = c % 2 == 0 ? double(advanced[2 * i]) : double(advanced[i]);
                    double const b = c % 2 == 0 ? double(advanced[2 * i + 1]) : double(advanced[2 * n - 1 - i]);
                    double const u = (a + b) * 1.5e-9;
                    double const withHum = table[(position + i) % humLength] * l + original[c][i];
                    double const expected = fused ? std::fma(u, l, withHum) : u * l + withHum;
                    ASSERT_EQ(tnwtest::bitsOf(x[c][i]), tnwtest::bitsOf(expected))
                        << "n " << n << (perSample ? " per sample" : "") << " channel " << c << " sample " << i;
                }
                ASSERT_EQ(x[c][n], original[c][n]) << "written beyond the block";
            }
        }
}

TEST_P(StageKernels, DelayedGainAndShaperEqualTheProductsThroughTheTable)
{
    // Blocks shorter and longer than the delay, of whole and partial steps of the lookup's vector
    // loop; one to three channels; the shaped signal replacing the block or kept beside the products;
    // the history carried from block to block.
    unsigned const D = 13;
    std::vector<double> table(2047);
    for (unsigned k = 0; k < table.size(); ++k)
        table[k] = std::tanh((double(k) - 1023.0) / 511.5);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(-2.2, 2.2);
    for (unsigned channels : {1u, 2u, 3u})
        for (bool replace : {true, false})
        {
            std::vector<std::vector<double>> history(channels, std::vector<double>(D));
            for (auto& h : history)
                for (auto& v : h)
                    v = unit(rng);
            for (unsigned n : {1u, 5u, 13u, 16u, 40u, 64u, 7u})
            {
                std::vector<std::vector<double>> block(channels, std::vector<double>(n + 1)),
                    gain(channels, std::vector<double>(n));
                for (unsigned c = 0; c < channels; ++c)
                {
                    for (auto& v : block[c])
                        v = unit(rng);
                    for (auto& v : gain[c])
                        v = 0.5 + 0.2 * unit(rng);
                }
                auto const input = block;
                auto const oldHistory = history;
                std::vector<double*> blocks, histories;
                std::vector<double const*> gains;
                for (unsigned c = 0; c < channels; ++c)
                {
                    blocks.push_back(block[c].data());
                    histories.push_back(history[c].data());
                    gains.push_back(gain[c].data());
                }
                std::vector<double> products(channels * n), shaped(channels * n);
                TNWDelayedGain g{
                    blocks.data(), histories.data(),       gains.data(), channels, n,       D,
                    table.data(),  unsigned(table.size()), 511.5,        1023.0,   replace, products.data(),
                    shaped.data()};
                kernels->shapeDelayedGain(g);

                std::vector<double> expectedProducts(channels * n), expectedShaped(channels * n);
                for (unsigned c = 0; c < channels; ++c)
                    for (unsigned i = 0; i < n; ++i)
                        expectedProducts[c * n + i] = (i < D ? oldHistory[c][i] : input[c][i - D]) * gain[c][i];
                simd->vTabi(expectedProducts.data(), 511.5, 1023.0, table.data(), unsigned(table.size()),
                            expectedShaped.data(), channels * n);
                for (unsigned c = 0; c < channels; ++c)
                {
                    for (unsigned i = 0; i < n; ++i)
                    {
                        double const expected = replace ? expectedShaped[c * n + i] : expectedProducts[c * n + i];
                        ASSERT_EQ(tnwtest::bitsOf(block[c][i]), tnwtest::bitsOf(expected))
                            << channels << " channels, n " << n << (replace ? " replacing" : "") << ", channel " << c
                            << " sample " << i;
                        if (!replace)
                        {
                            ASSERT_EQ(tnwtest::bitsOf(shaped[c * n + i]), tnwtest::bitsOf(expectedShaped[c * n + i]));
                        }
                    }
                    ASSERT_EQ(block[c][n], input[c][n]) << "written beyond the block";
                    for (unsigned k = 0; k < D; ++k)
                    {
                        // The last D samples of the old history followed by the block.
                        unsigned const at = n + k; // position in history ++ block
                        double const expected = at < D ? oldHistory[c][at] : input[c][at - D];
                        ASSERT_EQ(history[c][k], expected) << "history " << k << " after n " << n;
                    }
                }
            }
        }
}

TEST_P(StageKernels, WowReadEqualsTheRampsTheLimitsAndTheReadsItReplaces)
{
    // The two wave ramps of a slow wow and a faster flutter, offsets reaching past the limit at
    // both ends, block lengths around the class's width, one to three channels, both reads.
    unsigned const W = cls().doubleLanes;
    std::vector<double> line(4096);
    for (unsigned k = 0; k < line.size(); ++k)
        line[k] = std::sin(0.013 * k) + 0.25 * std::cos(0.31 * k);
    for (bool quadratic : {false, true})
        for (unsigned channels : {1u, 2u, 3u})
            for (unsigned n : {1u, W - 1, W, W + 1, 3 * W + 5, 64u})
            {
                if (n == 0)
                    continue;
                double const maxOffset = 60.0, origin = 100.0;
                TNWWowRead read{};
                read.start[0] = 0.93;
                read.step[0] = 0.0173;
                read.factor[0] = 70.0; // past maxOffset at the wave's top
                read.start[1] = 0.41;
                read.step[1] = 0.211;
                read.factor[1] = -9.0; // below 0 near the wave's bottom
                read.maxOffset = maxOffset;
                read.origin = origin;
                std::vector<double> positions(n);
                std::vector<std::vector<double>> out(channels, std::vector<double>(n + 1, 5.0));
                std::vector<double const*> sources;
                std::vector<double*> outs;
                for (unsigned c = 0; c < channels; ++c)
                {
                    sources.push_back(line.data() + 200 + 37 * c);
                    outs.push_back(out[c].data());
                }
                read.positions = positions.data();
                read.source = sources.data();
                read.out = outs.data();
                read.channels = channels;
                read.n = n;
                read.quadratic = quadratic;
                kernels->wowRead(read);

                std::vector<double> expected(n);
                simd->vParabolaWaveRamp(read.start[0], read.step[0], read.factor[0], nullptr, expected.data(), n);
                simd->vParabolaWaveRamp(read.start[1], read.step[1], read.factor[1], expected.data(), expected.data(),
                                        n);
                for (auto& p : expected)
                {
                    double const upper = p > maxOffset ? maxOffset : p;
                    p = (0.0 > upper ? 0.0 : upper) * -1.0 + origin;
                }
                for (unsigned i = 0; i < n; ++i)
                    ASSERT_EQ(tnwtest::bitsOf(positions[i]), tnwtest::bitsOf(expected[i]))
                        << "n " << n << " position " << i;
                for (unsigned c = 0; c < channels; ++c)
                {
                    std::vector<double> reference(n);
                    if (quadratic)
                        simd->vReadQuadratic(sources[c], expected.data(), reference.data(), n);
                    else
                        simd->vReadSixPoint(sources[c], expected.data(), reference.data(), n);
                    for (unsigned i = 0; i < n; ++i)
                        ASSERT_EQ(tnwtest::bitsOf(out[c][i]), tnwtest::bitsOf(reference[i]))
                            << (quadratic ? "quadratic" : "six-point") << " n " << n << " channel " << c << " sample "
                            << i;
                    ASSERT_EQ(out[c][n], 5.0) << "written beyond the block";
                }
            }
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(StageKernels);

TEST(StageKernelTables, EveryClassHasAWholeTableOfItsOwn)
{
    namespace P = tnw::platform;
    EXPECT_EQ(stageKernelsFor(P::InstructionSet::Generic), nullptr);
    std::set<TNWStageKernels const*> tables;
    for (tnwtest::SimdClass const& c : tnwtest::simdClasses())
    {
        TNWStageKernels const* table = stageKernelsFor(P::instructionSetFor(c.level, c.fma));
        ASSERT_NE(table, nullptr) << c.name;
        EXPECT_TRUE(tables.insert(table).second) << c.name << " has another class's table";
        // Every entry filled: the table is a row of function pointers.
        static_assert(sizeof(TNWStageKernels) % sizeof(std::uintptr_t) == 0);
        std::array<std::uintptr_t, sizeof(TNWStageKernels) / sizeof(std::uintptr_t)> entries;
        std::memcpy(entries.data(), table, sizeof entries);
        for (std::size_t k = 0; k < entries.size(); ++k)
            EXPECT_NE(entries[k], 0u) << c.name << ": entry " << k << " is empty";
    }
}

TEST(StageKernelTables, TheChainRunsTheVectorLibrarysActiveClass)
{
    namespace P = tnw::platform;
    for (tnwtest::SimdClass const& c : tnwtest::simdClasses())
    {
        if (!tnwtest::processorRuns(c))
        {
            std::cout << "[ SKIPPED ] " << c.name << " not supported by this processor\n";
            continue;
        }
        ASSERT_TRUE(vTNW_vSSETestInit(c.level, c.fma)) << c.name;
        EXPECT_EQ(&stageKernels(), stageKernelsFor(P::instructionSetFor(c.level, c.fma))) << c.name;
    }
    ASSERT_TRUE(vTNW_wrapperReset());
    EXPECT_EQ(&stageKernels(), stageKernelsFor(P::hostInstructionSet()));
}
