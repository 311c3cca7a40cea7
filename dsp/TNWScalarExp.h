// TNWScalarExp: the natural exponential of one double, or of a pair of doubles in the lanes of one
// vector, inline (tnw::scalarExp): the vector library's kernels' own form (its method and accuracy
// are described there), here for the rest of the code. Any thread; no state.
#pragma once

#include "dsp/TNWDoubleLanes.h"

namespace tnw
{
#include "vector/kernels/ScalarExp.inl"
} // namespace tnw
