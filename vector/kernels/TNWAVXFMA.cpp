// TNWAVXFMA kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avxfma so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVXFMA.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avxfma
{
#include "vector/kernels/AVXFMATraits.inl"

/// What this class computes with.
using Class = AVXFMAClass;

#include "vector/kernels/KernelFamilies.inl"
} // namespace tnw_avxfma

#define TNW_CLASS TNWAVXFMA
#define TNW_NS tnw_avxfma
#include "vector/kernels/ClassMembers.inl"
