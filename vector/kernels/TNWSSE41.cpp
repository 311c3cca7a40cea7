// TNWSSE41 kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_sse41 so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWSSE41.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_sse41
{
#include "vector/kernels/SSE41Traits.inl"

/// What this class computes with.
using Class = SSE41Class;

#include "vector/kernels/KernelFamilies.inl"
} // namespace tnw_sse41

#define TNW_CLASS TNWSSE41
#define TNW_NS tnw_sse41
#include "vector/kernels/ClassMembers.inl"
