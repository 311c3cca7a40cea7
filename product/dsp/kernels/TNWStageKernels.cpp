#include "product/dsp/kernels/TNWStageKernels.h"

#include "vector/TNWDispatch.h"

#include <iterator>

// Each class's table, in its class source (built with that class's flags).
namespace halden_sse41
{
extern TNWStageKernels const kernels;
}
namespace halden_avx
{
extern TNWStageKernels const kernels;
}
namespace halden_avxfma
{
extern TNWStageKernels const kernels;
}
namespace halden_avx2fma
{
extern TNWStageKernels const kernels;
}
namespace halden_avx512f
{
extern TNWStageKernels const kernels;
}

namespace
{
using tnw::platform::InstructionSet;

/// Each class's table at its class's place in InstructionSet; Generic has none.
constexpr TNWStageKernels const* tables[] = {nullptr,
                                             &halden_sse41::kernels,
                                             &halden_avx::kernels,
                                             &halden_avxfma::kernels,
                                             &halden_avx2fma::kernels,
                                             &halden_avx512f::kernels};
static_assert(unsigned(InstructionSet::Generic) == 0 && unsigned(InstructionSet::SSE41) == 1
              && unsigned(InstructionSet::AVX) == 2 && unsigned(InstructionSet::AVXFMA) == 3
              && unsigned(InstructionSet::AVX2FMA) == 4 && unsigned(InstructionSet::AVX512F) == 5
              && std::size(tables) == 6);
} // namespace

TNWStageKernels const* stageKernelsFor(InstructionSet set)
{
    return unsigned(set) < std::size(tables) ? tables[unsigned(set)] : nullptr;
}

TNWStageKernels const& stageKernels()
{
    // The vector library never makes Generic active: below SSE4.1 it does not load.
    return *tables[unsigned(vTNW_activeClass())];
}
