// The bounded copy (vBoundedCopy) and the crunch pair (vCrunchPair) on every class against scalar
// references written from their rules, bit for bit: special values and every count around the
// class's width for the copy; drive steady and ramping, both lanes, a signal sweeping through the
// saturator's segments and its knee, and the sections' states handed from block to block for the
// crunch.
#include "tests/support/KernelHarness.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "vector/vTNW_Platform.h"
#include "vector/vTNW_Stages.h"

namespace
{
// The non-finite and subnormal test comes before the limit test, so an infinity ends as +0 and not
// as the limit. With limit 1000, -1e30 gives -1000 while -inf gives +0.
float boundedSample(float x, float limit)
{
    // std::isnormal is false for zero too; the x != 0 test lets a zero through to the last return,
    // so -0.0 keeps its sign.
    if (!std::isfinite(x) || (x != 0.0f && !std::isnormal(x)))
        return 0.0f;
    if (std::fabs(x) > limit)
        return std::copysign(limit, x);
    return x;
}

// Takes the logarithm from the caller: lnNegY is ln(-y), which twentyOverLnTen turns into decibels
// before it is scaled to the knee's width. Where u is 0 the polynomial q is 1 and the result is y
// again, apart from rounding.
double kneeCurve(double y, double lnNegY, double d)
{
    using namespace tnw_crunch_curve;
    double const u = (lnNegY * twentyOverLnTen + kneeTopDb) * inverseKneeWidthDb;
    double const a = negativeLowerSlope + kneeDriveSlope * d;
    // A cubic in u by Horner's scheme. The results are compared bit for bit, so even an
    // algebraically equal regrouping could fail the test.
    double const q = ((0.5 * (kneeCurvature - a + 1.0) * u + (a + twiceNegativeLowerSlope - 3.0)) * u +
                      (negativeLowerSlope - a) * 0.5) * u + 1.0;
    return (y + kneeTop) * q - kneeTop;
}

/// The saturator's curves at y, picked by the sign of s, the knee's logarithm by the vector routine.
double saturate(double y, double s, double d)
{
    using namespace tnw_crunch_curve;
    // The test passes the raw input as s and the pre-emphasised value as y. Their signs can
    // differ, so both branches handle y on either side of zero.
    if (s >= 0.0)
    {
        if (y >= positiveUpperEdge)
            return (y - positiveUpperEdge) * (positiveUpperSlope - positiveDriveSlope * d) + positiveUpperEdge;
        // The outer segments are written around their edge so that the curve has no jump: at y =
        // -positiveLowerEdge this formula would also give -positiveLowerEdge.
        if (y < -positiveLowerEdge)
            return (y + positiveLowerEdge) * positiveLowerSlope - positiveLowerEdge;
        return y;
    }
    if (y >= negativeUpperEdge)
        return (y - negativeUpperEdge) * negativeUpperSlope + negativeUpperEdge;
    // This edge belongs to the straight segment, while y equal to -kneeTop passes unchanged; the
    // logarithm is taken strictly between the two.
    if (y <= -kneeBottom)
        return (y + kneeTop) * negativeLowerSlope - kneeTop;
    if (y < -kneeTop)
    {
        // A count of one gives the vector routine's own rounding, where std::log could differ in
        // the last bits.
        double const negated = -y;
        double logarithm = 0.0;
        vTNW_vLog(&negated, &logarithm, 1);
        return kneeCurve(y, logarithm, d);
    }
    return y;
}

/// One lane of a section, sample by sample.
struct Section
{
    double b0, b1, b2, a1, a2, s1, s2;
    // Uses a single state; b2, a2 and s2 take no part, which is why the first-order sections below
    // are built with b2 = a2 = 0.
    double firstOrder(double x)
    {
        double const out = b0 * x + s1;
        s1 = b1 * x - a1 * out;
        return out;
    }
    double secondOrder(double x)
    {
        double const out = b0 * x + s1;
        // s1 takes the old s2, so it must be updated before s2 is overwritten.
        s1 = (b1 * x + s2) - a1 * out;
        s2 = b2 * x - a2 * out;
        return out;
    }
};

// Copies the states along with the coefficients, so a reference starts from wherever the section
// stands at the time of the call.
Section laneOf(TNWLanePairSection const& s, unsigned lane)
{
    return {s.b0[lane], s.b1[lane], s.b2[lane], s.a1[lane], s.a2[lane], s.s1[lane], s.s2[lane]};
}

// Scales the numerator of lane 1 alone: both lanes share their poles and differ in gain. The
// states start at zero.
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

class StageKernels : public tnwtest::SimdClassTest
{
};

TEST_P(StageKernels, BoundedCopyFollowsTheRule)
{
    float const limit = 1000.0f;
    float const inf = std::numeric_limits<float>::infinity();
    std::vector<float> const special{0.0f, -0.0f, 1.0f, -1.0f, 999.9f, 1000.0f, 1000.1f, -1e30f, inf, -inf,
                                     std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::denorm_min(), -1e-40f,
                                     std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
                                     std::numeric_limits<float>::max(), 0.5f};
    unsigned const W = cls().floatLanes;
    // With W = 8 the counts are 0, 1, 7, 8, 9, 29 and 64: nothing, a remainder alone, whole
    // registers, and both together.
    for (unsigned n : {0u, 1u, W - 1, W, W + 1, 3 * W + 5, 64u})
        for (bool inPlace : {false, true})
        {
            // The extra element in front shifts the data by one float and serves as a guard that
            // the kernel must leave untouched.
            std::vector<float> in(n + 1), out(n + 1, 7.0f);
            // Seven shares no factor with the 18 special values, so 18 consecutive samples visit
            // each of them once.
            for (unsigned i = 0; i < n + 1; ++i)
                in[i] = special[(i * 7 + n) % special.size()] * (i % 3 == 2 ? 3.0f : 1.0f);
            std::vector<float> const original = in;
            float* target = inPlace ? in.data() + 1 : out.data() + 1;
            simd->vBoundedCopy(in.data() + 1, limit, target, n);
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(tnwtest::bitsOf(target[i]), tnwtest::bitsOf(boundedSample(original[i + 1], limit)))
                    << "n " << n << " sample " << i << (inPlace ? " in place" : "") << " of " << original[i + 1];
            ASSERT_EQ(tnwtest::bitsOf(inPlace ? in[0] : out[0]), tnwtest::bitsOf(inPlace ? original[0] : 7.0f))
                << "written before the outputs";
        }
}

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
    // The references are copied before the first kernel call, so both sides start from the same
    // states.
    for (unsigned lane = 0; lane < 2; ++lane)
    {
        reference[0][lane] = laneOf(run.pre, lane);
        reference[1][lane] = laneOf(run.de, lane);
        reference[2][lane] = laneOf(run.hp, lane);
    }
    unsigned done = 0;
    // Seven lengths are an odd number, so the second pass meets each length with the other drive
    // mode: length 1 is steady at b = 0 and ramping at b = 7.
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
        simd->vCrunchPair(&run, n);
        for (unsigned lane = 0; lane < 2; ++lane)
            for (unsigned i = 0; i < n; ++i)
            {
                // For a steady block the kernel is held to the first drive and makeup values, for
                // a ramping one to those of the sample.
                double const d = drive[ramping ? i : 0];
                double const x = in[lane][i];
                double const v = reference[0][lane].firstOrder(x);
                double const y = saturate(v, x, d);
                double const h = reference[2][lane].secondOrder(reference[1][lane].firstOrder(y) * makeup[ramping ? i : 0]);
                ASSERT_EQ(tnwtest::bitsOf(out[lane][i]), tnwtest::bitsOf(h))
                    << "block " << b << " lane " << lane << " sample " << i << ": " << out[lane][i] << " vs " << h;
            }
        // The kernel's next call continues from these states, so they are checked here as well as
        // through the later outputs.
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

TNW_INSTANTIATE_FOR_ALL_CLASSES(StageKernels);
