#include "framework/graphics/RivetSeriesExp.h"

#include <cmath>

namespace juce
{

namespace
{
constexpr float kE = 2.7182817f;
constexpr float kTolerance = 1.1920929e-7f; // 2^-23

/// The series for x >= 0; stops when a term no longer moves the sum by more than 2^-23 and returns the
/// sum before that term.
float series(float x)
{
    float sum = 1.0f + x;
    if (std::fabs(1.0f - sum) <= kTolerance)
        return 1.0f;
    float power = x, factorial = 1.0f, n = 2.0f;
    for (;;)
    {
        factorial = factorial * n;
        n = n + 1.0f;
        power = power * x;
        const float next = power / factorial + sum;
        if (std::fabs(sum - next) <= kTolerance)
            return sum;
        sum = next;
    }
}
} // namespace

float seriesExp(float x)
{
    // Above 12.62 the power overflows before the series settles and the sum turns into NaN, so the
    // loop would never end; far below 0 the recursion would run once per unit.
    if (!(x >= -104.0f && x <= 12.0f))
        return std::exp(x);
    // x + 1 is added step by step and the divisions done in the reverse order, exactly as the
    // recursion seriesExp (x) = seriesExp (x + 1) / e would.
    int divisions = 0;
    while (x < 0)
    {
        x = x + 1.0f;
        ++divisions;
    }
    float result = series(x);
    while (divisions-- > 0)
        result = result / kE;
    return result;
}

} // namespace juce
