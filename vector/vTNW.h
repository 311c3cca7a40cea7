// The vector library's public interface: dispatch and control, arrays and value types, the
// exported vTNW_ functions, the biquad cascades and the FFT classes.
#pragma once

#include "TNWArray.h"
#include "TNWDispatch.h"
#include "TNWTypes.h"
#include "vTNW_Algorithms.h"
#include "vTNW_FFT.h"
#include "vTNW_Functions.h"
#include "vTNW_Platform.h"
#include "vTNW_biquad.h"
