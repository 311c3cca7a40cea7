// TNWAVX kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avx so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVX.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avx
{
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/AVXTraits.inl"
// clang-format on

/// What this class computes with.
using Class = AVXClass;

// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/KernelFamilies.inl"
// clang-format on
} // namespace tnw_avx

#define TNW_CLASS TNWAVX
#define TNW_NS tnw_avx
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/ClassMembers.inl"
// clang-format on
