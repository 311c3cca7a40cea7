// TNWAVX2FMA kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avx2fma so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVX2FMA.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avx2fma
{
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/AVX2FMATraits.inl"
// clang-format on

/// What this class computes with.
using Class = AVX2FMAClass;

// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/KernelFamilies.inl"
// clang-format on
} // namespace tnw_avx2fma

#define TNW_CLASS TNWAVX2FMA
#define TNW_NS tnw_avx2fma
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/ClassMembers.inl"
// clang-format on
