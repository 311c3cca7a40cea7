// The parameter framework's value rules over the product's constant tables: the step of a value
// at each step mode, snapping to a step grid or to the display precision, the step to take upward
// or downward, and the quantising of a normalised value for the controls. The mapping between the
// normalised and the plain scale itself (plainFromNormalised, normalisedFromPlain) belongs to the
// product's rules (TNWParameterRules.h), which the DSP reaches without the framework.
//
// Step modes: 0 the display precision (every stored plain value lies on it), 2 the coarse step,
// any other value the standard step (mode 1).
//
// Threads: pure functions of constant tables. Everything but quantiseNormalised takes no lock and
// allocates nothing; they run on the audio thread as well as on the message thread.
#pragma once

#include "product/defs/TNWParameterRules.h"

/// A step of numerator / denominator plain units.
using StepRatio = TNWStepRatio;

/// The step of `mode` at plain value `x` of parameter `index`; {0, 1} for an index outside 0 to 23.
StepRatio stepRatioForValue(int index, int mode, float x) noexcept;

/// `x` rounded (halves away from zero) to the step grid of `mode` at x and limited to the range.
/// A non-finite x gives the range end it points at (NaN the lower one); 0 for an index outside
/// 0 to 23.
float snapToStepGrid(int index, int mode, float x) noexcept;

/// snapToStepGrid with mode 0: the value as it is stored, shown and compared.
float snapToDisplayPrecision(int index, float x) noexcept;

/// The step to take from `x` upward (`up`) or downward; the caller adds or subtracts it and snaps
/// the result. Where the grid gets finer in the direction of the step, the finer step is taken
/// (Master Mix: down from 10 is 1/10, up from 10 is 1/1). {0, 1} for an index outside 0 to 23.
StepRatio nextStepValue(int index, bool up, float x) noexcept;

/// Quantises normalised value `n` for a control: its plain value snapped to the grid of `mode`
/// (in mode 2 also onto the description's coarse stops), a zero of either sign taken as +0, and
/// mapped back to normalised. Throws std::out_of_range "array::at" for an index outside 0 to 23.
float quantiseNormalised(int index, int mode, float n);
