// TNWAVX kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avx so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVX.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avx
{
#include "vector/kernels/AVXTraits.inl"

/// What this class computes with.
using Class = AVXClass;

#include "vector/kernels/KernelFamilies.inl"
} // namespace tnw_avx

#define TNW_CLASS TNWAVX
#define TNW_NS tnw_avx
#include "vector/kernels/ClassMembers.inl"
