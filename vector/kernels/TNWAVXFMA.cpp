// TNWAVXFMA kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avxfma so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVXFMA.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avxfma
{
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/AVXFMATraits.inl"
// clang-format on

/// What this class computes with.
using Class = AVXFMAClass;

// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/KernelFamilies.inl"
// clang-format on
} // namespace tnw_avxfma

#define TNW_CLASS TNWAVXFMA
#define TNW_NS tnw_avxfma
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/ClassMembers.inl"
// clang-format on
