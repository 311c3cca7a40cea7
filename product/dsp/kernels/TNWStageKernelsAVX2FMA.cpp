// The stage kernels of the AVX2+FMA class (TNWStageKernels.h). Built with only this class's
// instruction-set flags; everything instantiated here lives in namespace halden_avx2fma,
// so that the linker cannot mix it with another class's code.
#include "product/dsp/kernels/KernelIncludes.h"

namespace halden_avx2fma
{
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/AVX2FMATraits.inl"
// clang-format on

/// What this class computes with: the vector library's AVX2+FMA class, and how the gain
/// smoothing rounds: its multiply-adds fused (a shorter serial chain).
struct Class : AVX2FMAClass
{
    static constexpr bool fusedSmoothing = true;
};

// The parts are included in the order they build on each other.
// clang-format off
#include "product/dsp/kernels/KernelTemplates.inl"
// clang-format on

extern TNWStageKernels const kernels;
TNWStageKernels const kernels{
    .crunchPair = stage::crunchPair,
    .windowPeak = stage::windowPeakOnly,
    .windowPeakLog = stage::windowPeakLog,
    .detectLevels = stage::detectLevels,
    .finishGain = stage::finishGain,
    .humAndNoise = stage::humAndNoise,
    .shapeDelayedGain = stage::shapeDelayedGain,
    .wowRead = stage::wowRead,
    .smoothGain = smoothing::smoothGain,
    .smoothGainPair = smoothing::smoothGainPair,
    .smoothingDecay = smoothing::smoothingDecay,
};
} // namespace halden_avx2fma
