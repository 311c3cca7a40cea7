// seriesExp: e to the power x in single precision by its power series, the function the framework
// computes its smoothing coefficients with (seriesExp (-5) is the part of a step an exponential
// smoother leaves after its nominal time).
//
// Threads: pure; any thread.
#pragma once

namespace juce
{

/// e^x. For -104 <= x <= 12 the series (x below 0 by dividing seriesExp (x + 1) by e); outside that range,
/// and for a NaN or an infinity, std::exp in float (0 far below, infinity above, NaN for NaN), where
/// the series would never settle or would recurse once per unit.
float seriesExp(float x);

} // namespace juce
