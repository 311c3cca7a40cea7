// The parameter value rules: the step and grid rules of a row (also for flags no product row sets),
// and the rules by index: the mapping between the scales, snapping, step ratios, the step toward a
// direction, the quantising of a normalised value, with the product's examples and the inputs that
// have no place on a grid (NaN, infinities, huge values, the logarithm of zero).

#include "product/defs/TNWParameterRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();

/// A record with the given range and unit steps everywhere, for the rules no product row uses.
TNWParameterSpec unitSpec(float minValue, float maxValue)
{
    TNWParameterSpec s;
    s.minValue = minValue;
    s.maxValue = maxValue;
    s.precisionStep = {1, 1};
    s.coarseStep = {1, 1};
    s.standardStep = {1, 1};
    return s;
}
} // namespace

TEST(NormalisedToPlainRounded, ValuesFromTheTable)
{
    struct Case
    {
        int index;
        float normalised;
        float expected;
    };
    const Case cases[] = {
        {1, 0.5f, -6.0f},   {1, 0.0f, -24.0f},  {1, 1.0f, 12.0f},  // 36v - 24 on the 0.1 dB grid
        {7, 0.0f, 0.1f},    {7, 1.0f, 8.0f},    {7, 0.5f, 0.9f},   // 0.1 * 80^v on the 0.1 grid
        {8, 0.5f, 0.9f},    {11, 0.74f, 1.0f},  {14, 0.76f, 2.0f}, // choices: 1.48 -> 1, 1.52 -> 2
        {0, 0.4f, 0.0f},    {0, 0.6f, 1.0f},                       // a switch rounds to its nearer end
        {13, 0.0f, -96.0f}, {12, 0.25f, 90.0f}, {20, 0.5f, 0.0f},  {17, 0.5f, -18.0f},
        {22, 0.0f, -30.0f}, {23, 1.0f, 30.0f},  {6, 0.055f, 5.5f}, // "mix" keeps a decimal below 10
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalisedToPlainRounded(c.index, c.normalised), c.expected)
            << "index " << c.index << " at " << c.normalised;
}

TEST(NormalisedToPlainRounded, OutsideDataIsClampedAndUnknownIndicesGiveZero)
{
    struct Case
    {
        int index;
        float normalised;
        float expected;
    };
    const Case cases[] = {
        {1, qnan, -24.0f}, {1, -inf, -24.0f}, {1, -3.0f, -24.0f}, // NaN is taken as 0
        {1, inf, 12.0f},   {1, 7.0f, 12.0f},  {7, qnan, 0.1f},    {7, 1.0e30f, 8.0f},        {7, -1.0e30f, 0.1f},
        {-1, 0.5f, 0.0f},  {24, 0.5f, 0.0f},  {1000, 1.0f, 0.0f}, {-2147483647, qnan, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalisedToPlainRounded(c.index, c.normalised), c.expected)
            << "index " << c.index << " at " << c.normalised;
}

TEST(NormalisedToPlainRounded, EveryResultLiesOnItsGridInsideItsRangeAndFollowsTheValue)
{
    for (int i = 0; i < parameterCount; ++i)
    {
        const TNWParameterSpec& spec = parameterSpecs[static_cast<std::size_t>(i)];
        float previous = -inf;
        for (int k = 0; k <= 1000; ++k)
        {
            const float p = normalisedToPlainRounded(i, float(k) / 1000.0f);
            ASSERT_GE(p, spec.minValue) << "index " << i << " k " << k;
            ASSERT_LE(p, spec.maxValue) << "index " << i << " k " << k;
            ASSERT_GE(p, previous) << "index " << i << " k " << k;
            ASSERT_EQ(snapToDisplayPrecision(spec, p), p) << "index " << i << " k " << k; // already on the grid
            previous = p;
        }
    }
}

TEST(PrecisionRule, RoundsHalvesAwayFromZeroAndClampsToTheRange)
{
    struct Case
    {
        int index;
        float plain;
        float expected;
    };
    const Case cases[] = {
        {6, 5.04f, 5.0f},     {6, 5.06f, 5.1f},      {6, 50.4f, 50.0f}, {6, 9.96f, 10.0f}, // "mix"
        {1, 0.25f, 0.3f},     {1, -0.25f, -0.3f},    {1, 0.04f, 0.0f},                     // "in"
        {2, 100.6f, 100.0f},  {2, 49.5f, 50.0f},     {2, -0.6f, 0.0f},                     // "cm"
        {17, 0.4f, 0.0f},     {17, -36.04f, -36.0f},                                       // "drl"
        {7, 0.04f, 0.1f},     {7, 0.96f, 1.0f},      {7, 8.04f, 8.0f},                     // "cat"
        {12, 359.5f, 360.0f}, {13, -95.94f, -95.9f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapToDisplayPrecision(parameterSpecs[static_cast<std::size_t>(c.index)], c.plain), c.expected)
            << "index " << c.index << " at " << c.plain;
}

TEST(GridRule, NonFiniteAndHugeValuesTakeABound)
{
    const TNWParameterSpec& in = parameterSpecs[1];
    struct Case
    {
        float plain;
        int granularity;
        float expected;
    };
    const Case cases[] = {
        {inf, 0, 12.0f},       {-inf, 0, -24.0f},     {qnan, 0, -24.0f},   {qnan, 2, -24.0f},
        {1.0e30f, 0, 12.0f},   {-1.0e30f, 1, -24.0f}, {3.0e38f, 0, 12.0f}, // x * d overflows to inf
        {-3.0e38f, 2, -24.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapToStepGrid(in, c.granularity, c.plain), c.expected)
            << c.plain << " at granularity " << c.granularity;
}

TEST(GridRule, ProductOfQuotientAndStepBeyondInt32IsKept)
{
    // Coarse steps of 15 on a wide range: q = 2e8 fits an int32 but q * 15 does not.
    TNWParameterSpec wide = unitSpec(-1.0e10f, 1.0e10f);
    wide.coarseStep = {15, 1};
    EXPECT_EQ(snapToStepGrid(wide, granularityCoarse, 3.0e9f), 3.0e9f);
    EXPECT_EQ(snapToStepGrid(wide, granularityCoarse, -3.0e9f), -3.0e9f);
    // A quotient beyond int32 saturates instead of converting out of range.
    EXPECT_EQ(snapToStepGrid(wide, granularityPrecision, 9.0e9f), 2147483520.0f);
}

TEST(GridRule, RangeDivisorNarrowsTheClampOnlyInward)
{
    struct Case
    {
        float divisor;
        float plain;
        float expected;
    };
    const Case cases[] = {
        {2.0f, 10.0f, 6.0f},  {2.0f, -20.0f, -12.0f},  {2.0f, 3.0f, 3.0f}, // [-12, 6]
        {0.5f, 20.0f, 12.0f}, {0.5f, -30.0f, -24.0f},                      // would widen: range kept
        {0.0f, 20.0f, 12.0f}, {-1.0f, -30.0f, -24.0f},                     // 0 or less: range kept
    };
    for (const Case& c : cases)
    {
        TNWParameterSpec s = unitSpec(-24.0f, 12.0f);
        s.rangeDivisor = c.divisor;
        EXPECT_EQ(snapToStepGrid(s, granularityPrecision, c.plain), c.expected)
            << "divisor " << c.divisor << " at " << c.plain;
    }
}

TEST(GridRule, ExchangedBoundsClampTheSameWay)
{
    const TNWParameterSpec s = unitSpec(10.0f, 0.0f);
    EXPECT_EQ(snapToStepGrid(s, granularityPrecision, -5.0f), 0.0f);
    EXPECT_EQ(snapToStepGrid(s, granularityPrecision, 20.0f), 10.0f);
    EXPECT_EQ(snapToStepGrid(s, granularityPrecision, 4.4f), 4.0f);
    EXPECT_EQ(snapToStepGrid(s, granularityPrecision, inf), 10.0f);
}

TEST(StepRule, ProductRows)
{
    struct Case
    {
        int index;
        float plain;
        int granularity;
        TNWStepRatio expected;
    };
    const Case cases[] = {
        {1, 0.0f, 1, {1, 2}},    {1, 0.0f, 2, {3, 1}},
        {1, 0.0f, 0, {1, 10}},   {1, 0.0f, 5, {1, 2}}, // other g: standard
        {7, 0.5f, 2, {1, 10}},   {7, 2.0f, 2, {1, 1}},
        {7, 0.5f, 1, {1, 10}}, // 1/100 would be finer than the precision grid
        {7, 0.5f, 0, {1, 10}},   {7, -0.5f, 2, {1, 10}},
        {6, 5.0f, 1, {1, 10}},   {6, 50.0f, 1, {1, 1}},
        {6, 5.0f, 0, {1, 10}},   {6, 5.0f, 2, {10, 10}},
        {6, -5.0f, 1, {1, 10}},  {6, 10.0f, 1, {1, 1}},
        {12, 90.0f, 2, {15, 1}}, {13, -50.0f, 1, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepRatioForValue(parameterSpecs[static_cast<std::size_t>(c.index)], c.granularity, c.plain),
                  c.expected)
            << "index " << c.index << " at " << c.plain << " granularity " << c.granularity;
}

TEST(StepRule, MagnitudeScaling)
{
    // No product row scales with magnitude; the rule is the table's own and is kept working.
    TNWParameterSpec s = unitSpec(-100000.0f, 100000.0f);
    s.scaleStepWithMagnitude = true;
    s.precisionStep = {1, 10};
    s.coarseStep = {10, 1};
    s.standardStep = {1, 1};
    struct Case
    {
        float plain;
        int granularity;
        TNWStepRatio expected;
    };
    const Case cases[] = {
        {12345.0f, 1, {100, 1}},  // m = 10^(4 - 2)
        {999.0f, 1, {1, 1}},      // below 1000: m = 1
        {-5000.0f, 1, {1, 1}},    // m comes from x itself, not |x|
        {12345.0f, 0, {100, 10}}, // the precision step scales too unless fixed
        {5.0f, 2, {10, 10}},      // coarse step above |x|: ten times finer, still >= precision
        {50.0f, 2, {10, 1}},      // coarse step not above |x|: scaled by m = 1
        {5000.0f, 2, {100, 1}},        {qnan, 1, {1, 1}},
        {3.0e38f, 1, {2147483520, 1}}, // m saturates instead of converting out of range
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepRatioForValue(s, c.granularity, c.plain), c.expected)
            << c.plain << " granularity " << c.granularity;

    s.fixedPrecisionStep = true;
    s.extraDecimalBelowTen = true;
    EXPECT_EQ(stepRatioForValue(s, 0, 12345.0f), (TNWStepRatio{1, 10})); // precision fixed
    EXPECT_EQ(stepRatioForValue(s, 0, 5.0f), (TNWStepRatio{1, 100}));    // one more decimal below 10
    EXPECT_EQ(stepRatioForValue(s, 1, 5.0f), (TNWStepRatio{1, 10}));
}

TEST(StepRule, PowerOfTwoStepsFollowTheMagnitude)
{
    TNWParameterSpec s = unitSpec(-1000.0f, 1000.0f);
    s.powerOfTwoSteps = true;
    struct Case
    {
        float plain;
        int granularity;
        TNWStepRatio expected;
    };
    const Case cases[] = {
        {8.0f, 1, {8, 1}},
        {0.25f, 2, {1, 4}},
        {5.0f, 1, {4, 1}},
        {6.0f, 1, {8, 1}},
        {-8.0f, 1, {8, 1}},
        {-0.25f, 1, {1, 4}}, // the magnitude of a negative value
        {0.0f, 1, {1, 1}},
        {qnan, 1, {1, 1}},
        {inf, 1, {1, 1}}, // no magnitude: unit step
        {1.0e30f, 1, {1073741824, 1}},
        {1.0e-30f, 1, {1, 1073741824}}, // 2^30 at most
        {8.0f, 0, {1, 1}},              // the precision grid never changes
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepRatioForValue(s, c.granularity, c.plain), c.expected)
            << c.plain << " granularity " << c.granularity;

    s.standardStep = {2, 1}; // only a step of exactly 1 becomes a power of two
    EXPECT_EQ(stepRatioForValue(s, 1, 8.0f), (TNWStepRatio{2, 1}));
}

TEST(StepRule, FinerBelowOneAltBehavesLikeFinerBelowOne)
{
    TNWParameterSpec a = parameterSpecs[7];
    a.finerStepBelowOne = false;
    a.finerStepBelowOneAlt = true;
    for (float x : {0.5f, 0.99f, 1.0f, 2.0f})
        for (int g : {0, 1, 2})
            EXPECT_EQ(stepRatioForValue(a, g, x), stepRatioForValue(parameterSpecs[7], g, x))
                << x << " granularity " << g;
}

TEST(ParameterMapping, PartExamples)
{
    EXPECT_NEAR(plainFromNormalised(7, 0.0f), 0.1f, 1e-7f);
    EXPECT_NEAR(plainFromNormalised(7, 1.0f), 8.0f, 4e-6f);
    EXPECT_NEAR(normalisedFromPlain(7, 1.0f), 0.5255f, 5e-5f);
    EXPECT_NEAR(normalisedFromPlain(1, 0.0f), 0.6667f, 5e-5f);
    // Nothing clamps: 1.2 on Input Gain is 19.2 dB until something snaps it.
    EXPECT_FLOAT_EQ(plainFromNormalised(1, 1.2f), 19.2f);
    EXPECT_FLOAT_EQ(normalisedFromPlain(1, 19.2f), 1.2f);
    EXPECT_FLOAT_EQ(plainFromNormalised(20, -0.5f), -200.0f);
    // ln 0 is -inf and stays so.
    EXPECT_EQ(normalisedFromPlain(7, 0.0f), -inf);
}

TEST(ParameterMapping, RangeEndsAndRoundTripForEveryIndex)
{
    for (int i = 0; i < parameterCount; ++i)
    {
        const TNWParameterSpec& spec = parameterSpecs[std::size_t(i)];
        EXPECT_NEAR(plainFromNormalised(i, 0.0f), spec.minValue, 1e-5f) << i;
        EXPECT_NEAR(plainFromNormalised(i, 1.0f), spec.maxValue, 1e-5f * std::fabs(spec.maxValue) + 1e-6f) << i;
        for (float n : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f})
            EXPECT_NEAR(normalisedFromPlain(i, plainFromNormalised(i, n)), n, 2e-6f) << i << " at " << n;
    }
}

TEST(ParameterMapping, IndexOutsideTheTableMapsToZero)
{
    for (int i : {-1, int(parameterCount), 1000})
    {
        EXPECT_EQ(plainFromNormalised(i, 0.5f), 0.0f) << i;
        EXPECT_EQ(normalisedFromPlain(i, 0.5f), 0.0f) << i;
        EXPECT_EQ(snapToDisplayPrecision(i, 3.0f), 0.0f) << i;
        EXPECT_EQ(stepRatioForValue(i, 1, 3.0f), (StepRatio{0, 1})) << i;
        EXPECT_EQ(nextStepValue(i, true, 3.0f), (StepRatio{0, 1})) << i;
    }
}

TEST(ParameterMapping, ClampedMappingOfOutsideData)
{
    EXPECT_EQ(clampedNormalisedToPlain(1, 0.5f), plainFromNormalised(1, 0.5f));
    EXPECT_EQ(clampedNormalisedToPlain(1, 1.2f), 12.0f);
    EXPECT_EQ(clampedNormalisedToPlain(1, qnan), -24.0f);
    EXPECT_EQ(clampedNormalisedToPlain(7, -inf), plainFromNormalised(7, 0.0f));
}

struct SnapCase
{
    int index;
    int mode;
    float x;
    float expected;
};

TEST(ParameterSnapping, Table)
{
    const SnapCase cases[] = {
        // Display precision (mode 0).
        {1, 0, 12.04f, 12.0f},
        {1, 0, 13.0f, 12.0f},
        {1, 0, 0.05f, 0.1f},
        {1, 0, -0.05f, -0.1f},
        {2, 0, 49.5f, 50.0f},
        {6, 0, 5.55f, 5.6f},
        {6, 0, 10.4f, 10.0f},
        {6, 0, 9.96f, 10.0f},
        {6, 0, 9.94f, 9.9f},
        {7, 0, 0.04f, 0.1f},
        {12, 0, 359.6f, 360.0f},
        {0, 0, 0.5f, 1.0f},
        {0, 0, 0.4999f, 0.0f},
        // Halves go away from zero.
        {20, 0, 2.5f, 3.0f},
        {20, 0, -2.5f, -3.0f},
        {20, 0, 2.4999f, 2.0f},
        {1, 2, 4.5f, 6.0f},
        {1, 2, -4.5f, -6.0f},
        // Coarse and standard grids.
        {1, 2, -5.28f, -6.0f},
        {1, 1, 0.3f, 0.5f},
        {12, 2, 20.0f, 15.0f},
        {7, 2, 0.44f, 0.4f},
        // Inputs with no place on a grid take the range end they point at, NaN the lower one.
        {1, 0, qnan, -24.0f},
        {1, 0, inf, 12.0f},
        {1, 0, -inf, -24.0f},
        {1, 0, 1e30f, 12.0f},
        {1, 0, -1e30f, -24.0f},
        {12, 2, 1e30f, 360.0f},
        {6, 0, 3e9f, 100.0f},
        {7, 0, qnan, 0.1f},
        {7, 0, plainFromNormalised(7, normalisedFromPlain(7, 0.0f)), 0.1f},
        {8, 0, plainFromNormalised(8, normalisedFromPlain(8, -5.0f)), 0.1f},
    };
    for (const SnapCase& c : cases)
        EXPECT_EQ(snapToStepGrid(c.index, c.mode, c.x), c.expected)
            << "index " << c.index << " mode " << c.mode << " x " << c.x;
    EXPECT_EQ(snapToDisplayPrecision(6, 5.55f), 5.6f);
}

struct StepCase
{
    int index;
    int mode;
    float x;
    StepRatio expected;
};

TEST(ParameterSnapping, StepRatios)
{
    const StepCase cases[] = {
        {1, 0, 0.0f, {1, 10}}, {1, 1, 0.0f, {1, 2}},    {1, 2, 0.0f, {3, 1}},   {6, 0, 9.99f, {1, 10}},
        {6, 0, 10.0f, {1, 1}}, {6, 2, -5.0f, {10, 10}}, {7, 2, 0.5f, {1, 10}},  {7, 2, 1.0f, {1, 1}},
        {7, 0, 0.5f, {1, 10}}, {7, 1, 0.5f, {1, 10}},   {12, 2, 0.0f, {15, 1}}, {13, 1, 0.0f, {1, 1}},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(stepRatioForValue(c.index, c.mode, c.x), c.expected)
            << "index " << c.index << " mode " << c.mode << " x " << c.x;
}

TEST(ParameterSnapping, NextStepValue)
{
    struct Case
    {
        int index;
        bool up;
        float x;
        StepRatio expected;
    };
    const Case cases[] = {
        {6, false, 10.0f, {1, 10}},                             // the grid gets finer below 10: 10 -> 9.9
        {6, true, 9.9f, {1, 10}},                               // 9.9 -> 10.0
        {6, true, 10.0f, {1, 1}},   {6, false, 10.4f, {1, 10}}, // 10.4 is shown as 10
        {1, true, 0.0f, {1, 10}},   {6, true, 100.0f, {1, 1}},  // at the top: one step does not move the value
        {6, false, 0.0f, {1, 10}},  {2, false, qnan, {1, 1}},   {13, true, 12.0f, {1, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextStepValue(c.index, c.up, c.x), c.expected)
            << "index " << c.index << (c.up ? " up" : " down") << " from " << c.x;
}

TEST(ParameterSnapping, QuantiseOntoCoarseStops)
{
    // No product row has coarse stops; the rule takes them from the caller. Input Gain's coarse
    // grid is 3 dB: a value is snapped to it first, then taken to the nearer stop.
    const float stops[] = {-12.0f, -5.0f, 0.0f, 6.0f};
    const auto quantise = [&](int granularity, float plain) {
        const float n = normalisedFromPlain(param::inputGain, plain);
        return plainFromNormalised(param::inputGain, quantiseNormalised(param::inputGain, granularity, n, stops));
    };
    EXPECT_NEAR(quantise(granularityCoarse, -7.0f), -5.0f, 1e-5f);   // -6 on the grid, nearer -5
    EXPECT_NEAR(quantise(granularityCoarse, -9.1f), -12.0f, 1e-5f);  // -9 on the grid, nearer -12
    EXPECT_NEAR(quantise(granularityCoarse, 12.0f), 6.0f, 1e-5f);    // beyond the last stop
    EXPECT_NEAR(quantise(granularityCoarse, -24.0f), -12.0f, 1e-5f); // below the first
    EXPECT_NEAR(quantise(granularityStandard, -8.0f), -8.0f, 1e-5f); // stops are the coarse grid's only
    // Halfway between two stops goes to the lower one.
    const float tie[] = {0.0f, 6.0f};
    EXPECT_EQ(quantiseNormalised(param::inputGain, granularityCoarse, normalisedFromPlain(param::inputGain, 3.0f), tie),
              normalisedFromPlain(param::inputGain, 0.0f));
}

TEST(ParameterMapping, LimitToRange)
{
    EXPECT_EQ(limitToRange(param::inputGain, 19.2f), 12.0f);
    EXPECT_EQ(limitToRange(param::inputGain, -30.0f), -24.0f);
    EXPECT_EQ(limitToRange(param::inputGain, 3.3f), 3.3f); // limited, not snapped
    EXPECT_EQ(limitToRange(param::compAttack, 0.0f), 0.1f);
    EXPECT_TRUE(std::isnan(limitToRange(param::inputGain, qnan)));
    EXPECT_EQ(limitToRange(parameterCount, 5.0f), 0.0f);
}
