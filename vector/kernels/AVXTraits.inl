// The AVX class's traits: its vector helpers and AVXClass, what its kernels compute with. Included
// inside a class namespace (TNWAVX's kernels, an application's own kernels of this class, or a
// class built on this one) of a source built with that class's flags alone, after
// KernelIncludes.h.
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/KernelForm.inl"
#include "vector/kernels/VectorOps128.inl"
#include "vector/kernels/VectorOps256.inl"
// clang-format on

/// AVX: 256-bit floating-point vectors, 128-bit integer vectors, no fused multiply-add.
struct AVXClass
{
    static constexpr tnw::platform::InstructionSet instructionSet = tnw::platform::InstructionSet::AVX;
    static constexpr unsigned alignment = 32;
    static constexpr unsigned registers = 16; // vector registers the code may use
    static constexpr bool fused = false;
    using Vf = F256;  // float kernels
    using Vd = D256;  // double kernels
    using VfN = F256; // kernels that the widest class runs on 256-bit vectors
    using VdN = D256;
    using ViN = I128; // integer arithmetic is 128 bits wide; the alignment test stays at 32
    static constexpr unsigned intAlignmentN = 32;
    using S = ScalarOps<false>;
};
