// TNWAVX2FMA kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avx2fma so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVX2FMA.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avx2fma
{
#include "vector/kernels/KernelForm.inl"
#include "vector/kernels/VectorOps128.inl"
#include "vector/kernels/VectorOps256.inl"
#include "vector/kernels/VectorOpsFMA.inl"
#include "vector/kernels/VectorOpsInt256.inl"

/// What this class computes with.
struct Class
{
    static constexpr unsigned alignment = 32;
    static constexpr unsigned registers = 16; // vector registers the code may use
    static constexpr bool fused = true;
    /// The gain smoothing fuses its multiply-adds (the AVX+FMA class keeps them apart, as it did
    /// before the smoothing was a kernel of every class).
    static constexpr bool fusedSmoothing = true;
    using Vf = F256F;
    using Vd = D256F;
    using VfN = F256F;
    using VdN = D256F;
    using ViN = I256;  // integer kernels
    static constexpr unsigned intAlignmentN = 32;
    using S = ScalarOps<true>;
};

#include "vector/kernels/KernelFamilies.inl"
} // namespace tnw_avx2fma

#define TNW_CLASS TNWAVX2FMA
#define TNW_NS tnw_avx2fma
#include "vector/kernels/ClassMembers.inl"
