// TNWParameterSpec: the numeric definition of one parameter (plain range, default and the three step
// grids), the record of a parameter table. Every DSP object is built from a table of them (each
// parameter slot starts at its record's default); the product's table is defined above this layer.
//
// Threads: plain values; any thread.
#pragma once

#include <cstdint>

/// A step as a ratio of two int32, numerator / denominator (3/1 is a step of 3, 1/10 of 0.1).
struct TNWStepRatio
{
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;

    /// The step the ratio denotes, in double precision (how the step rule compares ratios).
    constexpr double value() const noexcept { return double(numerator) / double(denominator); }
    constexpr bool operator==(const TNWStepRatio&) const = default;
};

/// One parameter's numeric definition. Granularity 0 is the precision grid to which every kept,
/// sent or shown plain value is rounded; 1 is the standard step, 2 the coarse step.
struct TNWParameterSpec
{
    std::int32_t index = 0;              ///< parameter index, equal to the record's position
    float minValue = 0.0f;               ///< plain minimum
    float maxValue = 0.0f;               ///< plain maximum
    float defaultValue = 0.0f;           ///< plain default; every DSP parameter slot starts with it
    TNWStepRatio precisionStep;          ///< granularity 0: the finest grid
    TNWStepRatio coarseStep;             ///< granularity 2
    TNWStepRatio standardStep;           ///< granularity 1
    bool scaleStepWithMagnitude = false; ///< the numerator grows with the value, three significant digits
    bool fixedPrecisionStep = false;     ///< with the above: the precision step is not scaled
    bool extraDecimalBelowTen = false;   ///< below |x| = 10 the step is ten times finer
    float rangeDivisor = -1.0f;          ///< > 0: rounded values clamp to the range divided by it
    const char* identifier = nullptr;    ///< short identifier, as in the parameter's description
    bool finerStepBelowOne = false;      ///< granularities 1, 2: below |x| = 1 ten times finer (not below precision)
    bool powerOfTwoSteps = false;        ///< granularities 1, 2: a unit step becomes a power of two of |x|
    bool finerStepBelowOneAlt = false;   ///< the same effect as finerStepBelowOne
};
