// TNWScalarExp: the natural exponential of one double, or of a pair of doubles in the lanes of one
// vector, inline (tnw::scalarExp): the vector library's kernels' own form (its method and accuracy
// are described there), here for the rest of the code. Any thread; no state.
#pragma once

#include "dsp/TNWDoubleLanes.h"

namespace tnw
{
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/ScalarExp.inl"
// clang-format on
} // namespace tnw
