// The rules that give the parameter table its meaning: which step a value moves by at each
// granularity, how a plain value is rounded onto a grid and clamped to its range, and the mapping
// from a normalised value to the rounded plain value. Every reader applies these with the same
// constants, so the DSP, the parameter objects, the controls and the editor agree on every value.
//
// Threads: pure functions; allocation-free, lock-free, any thread (the precision rule runs on the
// audio thread through the DSP's value hook).
#pragma once

#include "product/defs/TNWParameterTable.h"

/// Granularities: the grid a value is rounded to (0) and the steps of one increment (1, 2).
enum TNWGranularity : int
{
    granularityPrecision = 0,
    granularityStandard = 1,
    granularityCoarse = 2
};

/// The step ratio of `spec` at plain value `x` for granularity `g` (0 precision, 2 coarse, any
/// other value standard).
TNWStepRatio stepRatio(const TNWParameterSpec& spec, float x, int granularity) noexcept;

/// `x` rounded (halves away from zero) to the step of `granularity` and clamped to the range.
/// A non-finite `x` gives the nearer bound (NaN the lower one).
float roundToGrid(const TNWParameterSpec& spec, float x, int granularity) noexcept;

/// The precision rule: the grid rule at granularity 0.
inline float roundToPrecision(const TNWParameterSpec& spec, float x) noexcept
{
    return roundToGrid(spec, x, granularityPrecision);
}

/// The plain value of parameter `index` at normalised value `n`, by the product's fixed mapping
/// (single-precision constants, the product formed before the sum). Nothing is clamped: a
/// normalised value outside 0 to 1 gives a plain value outside the range. An index outside 0 to 23
/// gives 0.
float plainFromNormalised(int index, float normalised) noexcept;

/// The normalised value of plain value `p` of parameter `index`, the inverse of
/// plainFromNormalised; unclamped. Indices 7 and 8 need p > 0 (the logarithm of 0 is -inf).
/// An index outside 0 to 23 gives 0.
float normalisedFromPlain(int index, float plain) noexcept;

/// plainFromNormalised for outside data: `v` is clamped to [0, 1], NaN taken as 0, then mapped;
/// an index outside 0 to 23 gives 0.
float clampedNormalisedToPlain(int index, float normalised) noexcept;

/// The rounded plain value of parameter `index` at normalised value `v`: clampedNormalisedToPlain,
/// then the precision rule. An index outside 0 to 23 gives 0.
float normalisedToPlainRounded(int index, float normalised) noexcept;
