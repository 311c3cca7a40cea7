// TNWAVX512F kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avx512f so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVX512F.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avx512f
{
#include "vector/kernels/KernelForm.inl"
#include "vector/kernels/VectorOps128.inl"
#include "vector/kernels/VectorOps256.inl"
#include "vector/kernels/VectorOpsFMA.inl"
#include "vector/kernels/VectorOpsInt256.inl"
#include "vector/kernels/VectorOps512.inl"

/// What this class computes with.
struct Class
{
    static constexpr unsigned alignment = 64;
    static constexpr unsigned registers = 32; // vector registers the code may use
    static constexpr bool fused = true;
    /// The gain smoothing fuses its multiply-adds (the AVX+FMA class keeps them apart, as it did
    /// before the smoothing was a kernel of every class).
    static constexpr bool fusedSmoothing = true;
    using Vf = F512;
    using Vd = D512;
    using VfN = F256F;  // 256-bit kernels test 32-byte alignment
    using VdN = D256F;
    using ViN = I256;  // integer kernels stay on 256-bit vectors
    static constexpr unsigned intAlignmentN = 32;
    using S = ScalarOps<true>;
};

#include "vector/kernels/KernelFamilies.inl"
} // namespace tnw_avx512f

#define TNW_CLASS TNWAVX512F
#define TNW_NS tnw_avx512f
#include "vector/kernels/ClassMembers.inl"
