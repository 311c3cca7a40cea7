// The quantising of a normalised value for the controls, on the parameter descriptions' coarse
// stops: the product's examples, zeros, non-finite input and indices that name no parameter.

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
    expectOutOfRange([] { quantiseNormalised(parameterCount, 0, 0.5f); }, "array::at");
    expectOutOfRange([] { quantiseNormalised(-1, 0, 0.5f); }, "array::at");
}
