// TNWSSE41 kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_sse41 so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWSSE41.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_sse41
{
#include "vector/kernels/KernelForm.inl"
#include "vector/kernels/VectorOps128.inl"

/// What this class computes with.
struct Class
{
    static constexpr unsigned alignment = 16;
    static constexpr unsigned registers = 16; // vector registers the code may use
    static constexpr bool fused = false;
    /// The gain smoothing fuses its multiply-adds (the AVX+FMA class keeps them apart, as it did
    /// before the smoothing was a kernel of every class).
    static constexpr bool fusedSmoothing = false;
    using Vf = F128;   // float kernels
    using Vd = D128;   // double kernels
    using VfN = F128;  // kernels that the widest class runs on 256-bit vectors
    using VdN = D128;
    using ViN = I128;  // integer kernels
    static constexpr unsigned intAlignmentN = 16;
    using S = ScalarOps<false>;
};

#include "vector/kernels/KernelFamilies.inl"
} // namespace tnw_sse41

#define TNW_CLASS TNWSSE41
#define TNW_NS tnw_sse41
#include "vector/kernels/ClassMembers.inl"
