// System headers of the class sources, included before the class namespace opens.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

/// Marks a kernel whose body is not written yet: it refuses to run rather than pass for a result.
#define TNW_KERNEL_PENDING(NAME) throw std::logic_error(std::string("vTNW kernel not built yet: ") + (NAME))
