// TNWAVX512F kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avx512f so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVX512F.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avx512f
{
#include "vector/kernels/AVX512FTraits.inl"

/// What this class computes with.
using Class = AVX512FClass;

#include "vector/kernels/KernelFamilies.inl"
} // namespace tnw_avx512f

#define TNW_CLASS TNWAVX512F
#define TNW_NS tnw_avx512f
#include "vector/kernels/ClassMembers.inl"
