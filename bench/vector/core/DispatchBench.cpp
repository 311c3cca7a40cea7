// Cost of reaching a kernel through the active object (one indirect call) against calling the
// same class's member directly (devirtualised: the classes are final).
#include "vector/TNWArray.h"
#include "vector/TNWDispatch.h"
#include "vector/TNWSIMDClasses.h"

#include <benchmark/benchmark.h>

#include <typeinfo>

namespace
{
void ThroughActiveObject(benchmark::State& state)
{
    TNWArray<float> x(16, true);
    TNWSIMD* simd = vTNW_activeSIMD.get();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(simd);
        simd->vFill(x.data(), 1.0f, 1);
        benchmark::ClobberMemory();
    }
    state.SetLabel(typeid(*simd).name());
}

void DirectCall(benchmark::State& state)
{
    TNWArray<float> x(16, true);
    TNWSSE41 direct;
    for (auto _ : state)
    {
        direct.vFill(x.data(), 1.0f, 1);
        benchmark::ClobberMemory();
    }
    state.SetLabel("TNWSSE41 (direct)");
}
} // namespace

BENCHMARK(ThroughActiveObject);
BENCHMARK(DirectCall);
