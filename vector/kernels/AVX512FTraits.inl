// The AVX-512F class's traits: the AVX2+FMA class's with 512-bit floating-point vectors. Included
// inside a class namespace (TNWAVX512F's kernels or an application's own kernels of this class) of
// a source built with this class's flags alone (TNW_CLASS_FLAGS_TNWAVX512F), after
// KernelIncludes.h.
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/AVX2FMATraits.inl"
#include "vector/kernels/VectorOps512.inl"
// clang-format on

/// AVX-512F: 512-bit floating-point vectors and 32 registers; the kernels that stay on 256 bits
/// (VfN, VdN: a 32-byte alignment test) and the integer kernels keep the AVX2+FMA class's vectors.
struct AVX512FClass : AVX2FMAClass
{
    static constexpr tnw::platform::InstructionSet instructionSet = tnw::platform::InstructionSet::AVX512F;
    static constexpr unsigned alignment = 64;
    static constexpr unsigned registers = 32;
    using Vf = F512;
    using Vd = D512;
};
