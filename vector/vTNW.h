// The vector library's public interface: dispatch and control, arrays and value types, the
// exported vTNW_ functions, the sequence kernels, the biquad cascades and the FFT classes.
#pragma once

#include "vector/TNWArray.h"
#include "vector/TNWDispatch.h"
#include "vector/TNWTypes.h"
#include "vector/vTNW_Algorithms.h"
#include "vector/vTNW_FFT.h"
#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"
#include "vector/vTNW_Sequences.h"
#include "vector/vTNW_biquad.h"
