// The value rules of the product's parameters, keyed by the parameter index (a `param::Index`, 0 to
// parameterCount - 1): the mapping between the normalised scale (0 to 1, what the host, the
// controls and the saved state exchange) and the plain scale (the parameter's own unit), the step
// ratio of a granularity at a value, snapping a plain value to a step grid or to the display
// precision, the step to take upward or downward, and the quantising of a normalised value. The
// DSP, the parameter objects, the presets, the controls and the editor all apply these with the
// same single-precision constants, so they agree on every value.
//
// A rule over an index applies the rule of that index's row of `parameterSpecs`. The overloads that
// take a row (a TNWParameterSpec) hold the step and grid rules themselves, for any record.
//
// Granularities: 0 the display precision (every stored, sent or shown plain value lies on it),
// 2 the coarse step, any other value the standard step (1).
//
// Threads: pure functions of constant tables; allocation-free, lock-free, any thread (the audio
// thread snaps values through them, and the DSP through its value hook).
#pragma once

#include "product/defs/TNWParameterTable.h"

#include <span>

/// Granularities: the grid a value is snapped to (0) and the steps of one increment (1, 2).
enum TNWGranularity : int
{
    granularityPrecision = 0,
    granularityStandard = 1,
    granularityCoarse = 2
};

/// A step of numerator / denominator plain units.
using StepRatio = TNWStepRatio;

/// Whether `index` names a parameter of the table.
constexpr bool isParameterIndex(int index) noexcept { return index >= 0 && index < parameterCount; }

// ---- Mapping between the scales ----------------------------------------------------------------

/// The plain value of parameter `index` at normalised value `n`, by the product's fixed mapping
/// (single-precision constants, the product formed before the sum). Nothing is clamped: a
/// normalised value outside 0 to 1 gives a plain value outside the range. 0 for an index that
/// names no parameter.
float plainFromNormalised(int index, float normalised) noexcept;

/// The normalised value of plain value `p` of parameter `index`, the inverse of
/// plainFromNormalised; unclamped. param::compAttack and param::compRelease need p > 0 (the
/// logarithm of 0 is -inf). 0 for an index that names no parameter.
float normalisedFromPlain(int index, float plain) noexcept;

/// plainFromNormalised for outside data: `v` is clamped to [0, 1], NaN taken as 0, then mapped;
/// 0 for an index that names no parameter.
float clampedNormalisedToPlain(int index, float normalised) noexcept;

/// The rounded plain value of parameter `index` at normalised value `v`: clampedNormalisedToPlain,
/// then snapToDisplayPrecision. 0 for an index that names no parameter.
float normalisedToPlainRounded(int index, float normalised) noexcept;

/// `plain` limited to the range of parameter `index` (a value at or beyond an end gives that end;
/// NaN stays NaN). 0 for an index that names no parameter.
float limitToRange(int index, float plain) noexcept;

// ---- Steps and grids of a row ------------------------------------------------------------------

/// The step of `granularity` at plain value `x` of the row `spec`.
StepRatio stepRatioForValue(const TNWParameterSpec& spec, int granularity, float x) noexcept;

/// `x` rounded (halves away from zero) to the step grid of `granularity` at x and limited to the
/// row's range. A non-finite x gives the range end it points at (NaN the lower one).
float snapToStepGrid(const TNWParameterSpec& spec, int granularity, float x) noexcept;

/// snapToStepGrid at granularity 0: the value as it is stored, shown and compared.
inline float snapToDisplayPrecision(const TNWParameterSpec& spec, float x) noexcept
{
    return snapToStepGrid(spec, granularityPrecision, x);
}

// ---- Steps and grids by index ------------------------------------------------------------------

/// stepRatioForValue of the row of `index`; {0, 1} for an index that names no parameter.
StepRatio stepRatioForValue(int index, int granularity, float x) noexcept;

/// snapToStepGrid of the row of `index`; 0 for an index that names no parameter.
float snapToStepGrid(int index, int granularity, float x) noexcept;

/// snapToDisplayPrecision of the row of `index`; 0 for an index that names no parameter.
float snapToDisplayPrecision(int index, float x) noexcept;

/// The step to take from `x` upward (`up`) or downward; the caller adds or subtracts it and snaps
/// the result. Where the grid gets finer in the direction of the step, the finer step is taken
/// (Master Mix: down from 10 is 1/10, up from 10 is 1/1). {0, 1} for an index that names no
/// parameter.
StepRatio nextStepValue(int index, bool up, float x) noexcept;

/// Quantises normalised value `n` for a control: its plain value snapped to the grid of
/// `granularity` (at the coarse granularity onto the nearer of `coarseStops`, sorted ascending,
/// when there are any), a zero of either sign taken as +0, and mapped back to normalised.
float quantiseNormalised(int index, int granularity, float n, std::span<const float> coarseStops) noexcept;
