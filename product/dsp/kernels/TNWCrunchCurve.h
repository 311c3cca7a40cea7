// The crunch's saturator, one sample at a time (tnw_crunch_curve::saturate), and its curves'
// constants: the rule that the stage kernels' crunch pair follows two samples at a time, for the
// chain's own use and for the tests' references.
//
// Threads: any thread; no state.
#pragma once

// The parts are included in the order they build on each other.
// clang-format off
#include "product/defs/TNWUnits.h"
#include "vector/vTNW_Platform.h"

#include "product/dsp/kernels/CrunchCurve.inl"
// clang-format on
