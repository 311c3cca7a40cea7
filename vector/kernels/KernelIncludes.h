// Headers of the class sources (the system's and the interface records), included before the class
// namespace opens.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "vector/TNWStageTypes.h"
#include "vector/vTNW_Platform.h"
