// The SSE4.1 class's traits: its vector helpers and SSE41Class, what its kernels compute with.
// Included inside a class namespace (TNWSSE41's kernels, or an application's own kernels of this
// class) of a source built with this class's flags alone (TNW_CLASS_FLAGS_TNWSSE41), after
// KernelIncludes.h.
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/KernelForm.inl"
#include "vector/kernels/VectorOps128.inl"
// clang-format on

/// SSE up to SSE4.1, 128-bit vectors, no fused multiply-add.
struct SSE41Class
{
    static constexpr tnw::platform::InstructionSet instructionSet = tnw::platform::InstructionSet::SSE41;
    static constexpr unsigned alignment = 16;
    static constexpr unsigned registers = 16; // vector registers the code may use
    static constexpr bool fused = false;
    using Vf = F128;  // float kernels
    using Vd = D128;  // double kernels
    using VfN = F128; // kernels that the widest class runs on 256-bit vectors
    using VdN = D128;
    using ViN = I128; // integer kernels
    static constexpr unsigned intAlignmentN = 16;
    using S = ScalarOps<false>;
};
