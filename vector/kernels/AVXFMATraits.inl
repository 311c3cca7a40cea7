// The AVX+FMA class's traits: the AVX class's with the multiply-add family fused. Included inside
// a class namespace (TNWAVXFMA's kernels, an application's own kernels of this class, or a class
// built on this one) of a source built with that class's flags alone, after KernelIncludes.h.
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/AVXTraits.inl"
#include "vector/kernels/VectorOpsFMA.inl"
// clang-format on

/// AVX with FMA3: the AVX class, its floating-point vectors and scalar tails fusing a*b+c into one
/// rounding.
struct AVXFMAClass : AVXClass
{
    static constexpr tnw::platform::InstructionSet instructionSet = tnw::platform::InstructionSet::AVXFMA;
    static constexpr bool fused = true;
    using Vf = F256F;
    using Vd = D256F;
    using VfN = F256F;
    using VdN = D256F;
    using S = ScalarOps<true>;
};
