// Mapping between the normalised and the plain scale, snapping, step ratios, the step toward a
// direction and the quantising of a normalised value, with the product's examples and the inputs
// that have no place on a grid (NaN, infinities, huge values, the logarithm of zero).

#include "framework/processor/RivetParameterValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{
constexpr float infValue = std::numeric_limits<float>::infinity();
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();

void expectOutOfRange(const std::function<void()>& f, const char* message)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), message);
    }
}
} // namespace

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
    // ln 0 is -infValue and stays so.
    EXPECT_EQ(normalisedFromPlain(7, 0.0f), -infValue);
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
    for (int i : {-1, 24, 1000})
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
    EXPECT_EQ(clampedNormalisedToPlain(1, nanValue), -24.0f);
    EXPECT_EQ(clampedNormalisedToPlain(7, -infValue), plainFromNormalised(7, 0.0f));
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
        // Display precision (mode 0), the Part's examples.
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
        {1, 0, nanValue, -24.0f},
        {1, 0, infValue, 12.0f},
        {1, 0, -infValue, -24.0f},
        {1, 0, 1e30f, 12.0f},
        {1, 0, -1e30f, -24.0f},
        {12, 2, 1e30f, 360.0f},
        {6, 0, 3e9f, 100.0f},
        {7, 0, nanValue, 0.1f},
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
        {1, 0, 0.0f, {1, 10}},  {1, 1, 0.0f, {1, 2}},   {1, 2, 0.0f, {3, 1}},    {6, 0, 9.99f, {1, 10}},
        {6, 0, 10.0f, {1, 1}},  {6, 2, -5.0f, {10, 10}}, {7, 2, 0.5f, {1, 10}},  {7, 2, 1.0f, {1, 1}},
        {7, 0, 0.5f, {1, 10}},  {7, 1, 0.5f, {1, 10}},  {12, 2, 0.0f, {15, 1}}, {13, 1, 0.0f, {1, 1}},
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
        {6, false, 10.0f, {1, 10}}, // the grid gets finer below 10: 10 -> 9.9
        {6, true, 9.9f, {1, 10}},   // 9.9 -> 10.0
        {6, true, 10.0f, {1, 1}},
        {6, false, 10.4f, {1, 10}}, // 10.4 is shown as 10
        {1, true, 0.0f, {1, 10}},
        {6, true, 100.0f, {1, 1}},  // at the top: one step does not move the value
        {6, false, 0.0f, {1, 10}},
        {2, false, nanValue, {1, 1}},
        {13, true, 12.0f, {1, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextStepValue(c.index, c.up, c.x), c.expected)
            << "index " << c.index << (c.up ? " up" : " down") << " from " << c.x;
}

TEST(ParameterSnapping, NormalisedToPlainQuantises)
{
    EXPECT_FLOAT_EQ(quantiseNormalised(1, 2, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(quantiseNormalised(1, 2, 0.52f), 0.5f); // -5.28 dB lands on -6
    EXPECT_FLOAT_EQ(quantiseNormalised(1, 0, 0.52f), normalisedFromPlain(1, -5.3f));
    EXPECT_FLOAT_EQ(quantiseNormalised(12, 2, 0.1f), normalisedFromPlain(12, 30.0f));
    // A zero of either sign comes back as +0.
    for (const auto& [index, n] : {std::pair{0, -0.0f}, std::pair{2, -0.001f}, std::pair{2, -0.0f}})
    {
        const float r = quantiseNormalised(index, 0, n);
        EXPECT_EQ(r, 0.0f) << index;
        EXPECT_FALSE(std::signbit(r)) << index;
    }
    // Non-finite input reaches a range end.
    EXPECT_EQ(quantiseNormalised(1, 0, nanValue), 0.0f);
    EXPECT_EQ(quantiseNormalised(1, 0, infValue), 1.0f);
    expectOutOfRange([] { quantiseNormalised(24, 0, 0.5f); }, "array::at");
    expectOutOfRange([] { quantiseNormalised(-1, 0, 0.5f); }, "array::at");
}
