// The stage kernels of the SSE4.1 class (TNWStageKernels.h). Built with only this class's
// instruction-set flags; everything instantiated here lives in namespace halden_sse41,
// so that the linker cannot mix it with another class's code.
#include "product/dsp/kernels/KernelIncludes.h"

namespace halden_sse41
{
// The parts are included in the order they build on each other.
// clang-format off
#include "vector/kernels/SSE41Traits.inl"
// clang-format on

/// What this class computes with: the vector library's SSE4.1 class, and how the gain
/// smoothing rounds: its multiply-adds apart (the class has no fused form).
struct Class : SSE41Class
{
    static constexpr bool fusedSmoothing = false;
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
} // namespace halden_sse41
