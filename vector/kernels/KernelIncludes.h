// Headers of the class sources (the system's, the instruction-set classes and the vector functions
// a kernel calls), included before the class namespace opens. An application's own per-class
// kernels include it too, before their class namespace opens.
#pragma once

#include "platform/maths/TNWPlatformCPU.h"

#include "vector/vTNW_Platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
#include <utility>
