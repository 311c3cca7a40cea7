// TNWAVXFMA kernels. Built with only this class's instruction-set flags; everything instantiated here
// lives in namespace tnw_avxfma so that the linker cannot mix it with another class's code.
#include "vector/kernels/TNWAVXFMA.h"

#include "vector/kernels/KernelIncludes.h"

namespace tnw_avxfma
{
#include "vector/kernels/KernelForm.inl"
#include "vector/kernels/VectorOps128.inl"
#include "vector/kernels/VectorOps256.inl"
#include "vector/kernels/VectorOpsFMA.inl"

/// What this class computes with.
struct Class
{
    static constexpr unsigned alignment = 32;
    static constexpr unsigned registers = 16; // vector registers the code may use
    static constexpr bool fused = true;
    /// The gain smoothing fuses its multiply-adds (the AVX+FMA class keeps them apart, as it did
    /// before the smoothing was a kernel of every class).
    static constexpr bool fusedSmoothing = false;
    using Vf = F256F;
    using Vd = D256F;
    using VfN = F256F;
    using VdN = D256F;
    using ViN = I128;  // integer arithmetic is 128 bits wide; the alignment test stays at 32
    static constexpr unsigned intAlignmentN = 32;
    using S = ScalarOps<true>;
};

#include "vector/kernels/KernelFamilies.inl"
} // namespace tnw_avxfma

#define TNW_CLASS TNWAVXFMA
#define TNW_NS tnw_avxfma
#include "vector/kernels/ClassMembers.inl"
