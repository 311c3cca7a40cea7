// Headers every class's block routines need, included once at the top of each class's source
// (the routines themselves are included inside the class's own namespace).
#pragma once

#include "platform/maths/TNWPlatformRoutines.h"

#include <sleef.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <type_traits>
#include <utility>
