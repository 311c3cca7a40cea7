// TNWAVX512F kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avx512f so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVX512F.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avx512f
{
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/AVX512FTraits.inl"
// clang-format on

/// What this class computes with.
using Class = AVX512FClass;

// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/KernelFamilies.inl"
// clang-format on
} // namespace tnw_avx512f

#define TNW_CLASS TNWAVX512F
#define TNW_NS tnw_avx512f
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/ClassMembers.inl"
// clang-format on
