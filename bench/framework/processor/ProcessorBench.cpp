// Per-call cost of what the audio thread does with parameter values and rings. Targets: snapping
// under 30 ns per call, a push with its drain under 100 ns.

#include "product/defs/TNWParameterRules.h"

#include "framework/processor/LockFreeFunctionFifo.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
/// Plain values spread over each index's range, so every branch of the step rules is taken.
std::array<std::array<float, 8>, parameterCount> plainValues()
{
    std::array<std::array<float, 8>, parameterCount> values{};
    for (int i = 0; i < parameterCount; ++i)
        for (int k = 0; k < 8; ++k)
            values[std::size_t(i)][std::size_t(k)] = plainFromNormalised(i, 0.013f + 0.137f * float(k));
    return values;
}

void snapToDisplayPrecisionAllIndices(benchmark::State& state)
{
    const auto values = plainValues();
    for (auto _ : state)
        for (int i = 0; i < parameterCount; ++i)
            for (float x : values[std::size_t(i)])
                benchmark::DoNotOptimize(snapToDisplayPrecision(i, x));
    state.SetItemsProcessed(state.iterations() * parameterCount * 8);
}
BENCHMARK(snapToDisplayPrecisionAllIndices);

void plainFromNormalisedAllIndices(benchmark::State& state)
{
    float n = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < parameterCount; ++i)
            benchmark::DoNotOptimize(plainFromNormalised(i, n));
        n = n < 1.0f ? n + 0.001f : 0.0f;
    }
    state.SetItemsProcessed(state.iterations() * parameterCount);
}
BENCHMARK(plainFromNormalisedAllIndices);

struct Target
{
    long total = 0;
};

void ringPushAndDrain(benchmark::State& state)
{
    LockFreeFunctionFifo<Target> ring;
    Target target;
    long step = 1;
    long* stepPointer = &step;
    for (auto _ : state)
    {
        // 16 bytes of capture: held inside the std::function without allocating.
        ring.push([stepPointer, &target](Target* t) { t->total += *stepPointer + (t == &target); });
        ring.drain(&target);
    }
    benchmark::DoNotOptimize(target.total);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ringPushAndDrain);
} // namespace
