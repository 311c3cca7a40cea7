// Headers of the class sources (the system's, the instruction-set classes and the vector functions
// a kernel calls), included before the class namespace opens. An application's own per-class
// kernels include it too, before their class namespace opens.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/maths/TNWPlatformCPU.h"
#include "vector/vTNW_Platform.h"
