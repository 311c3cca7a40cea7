// The one value rule that needs the parameter descriptions: the quantising of a normalised value
// for the controls, onto the description's coarse stops at the coarse granularity. Every other
// value rule (the mapping, the step ratios, snapping, the step toward a direction) is the
// product's, keyed by the parameter index in product/defs/TNWParameterRules.h, which this header
// includes.
//
// Threads: a pure function of constant tables; it allocates nothing and takes no lock, but throws
// for an index that names no parameter. Any thread.
#pragma once

#include "product/defs/TNWParameterRules.h"

/// quantiseNormalised of TNWParameterRules.h with the coarse stops (`snapValues`) of the
/// description of `index`. Throws std::out_of_range "array::at" for an index outside 0 to
/// parameterCount - 1.
float quantiseNormalised(int index, int granularity, float n);
