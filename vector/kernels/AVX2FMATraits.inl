// The AVX2+FMA class's traits: the AVX+FMA class's with 256-bit integer vectors. Included inside a
// class namespace (TNWAVX2FMA's kernels, an application's own kernels of this class, or a class
// built on this one) of a source built with that class's flags alone, after KernelIncludes.h.
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/AVXFMATraits.inl"
#include "vector/kernels/VectorOpsInt256.inl"
// clang-format on

/// AVX2 with FMA3: the AVX+FMA class, its integer kernels on 256-bit vectors.
struct AVX2FMAClass : AVXFMAClass
{
    static constexpr tnw::platform::InstructionSet instructionSet = tnw::platform::InstructionSet::AVX2FMA;
    using ViN = I256;
};
