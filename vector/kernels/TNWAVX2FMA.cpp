// TNWAVX2FMA kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avx2fma so that the linker cannot mix it with another class's code.
#include "TNWAVX2FMA.h"

#include "KernelIncludes.h"

namespace tnw_avx2fma
{
#include "KernelForm.inl"
#include "VectorOps128.inl"
#include "VectorOps256.inl"
#include "VectorOpsFMA.inl"
#include "VectorOpsInt256.inl"

/// What this class computes with.
struct Class
{
    static constexpr unsigned alignment = 32;
    static constexpr bool fused = true;
    using Vf = F256F;
    using Vd = D256F;
    using VfN = F256F;
    using VdN = D256F;
    using ViN = I256;  // integer kernels
    static constexpr unsigned intAlignmentN = 32;
    using S = ScalarOps<true>;
};

#include "KernelFamilies.inl"
} // namespace tnw_avx2fma

#define TNW_CLASS TNWAVX2FMA
#define TNW_NS tnw_avx2fma
#include "ClassMembers.inl"
