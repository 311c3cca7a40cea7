// TNWSSE41 kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_sse41 so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWSSE41.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_sse41
{
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/SSE41Traits.inl"
// clang-format on

/// What this class computes with.
using Class = SSE41Class;

// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/KernelFamilies.inl"
// clang-format on
} // namespace tnw_sse41

#define TNW_CLASS TNWSSE41
#define TNW_NS tnw_sse41
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/ClassMembers.inl"
// clang-format on
