// The zero-latency partitioned convolver against a direct float FIR of the same length
// (TNWDirectConvolver, one vTNW_vConv per channel and block), stereo, in the tone equaliser's
// blocks of 128. Time per sample (items are samples of one channel pair).
//
// Targets: partitioned at least 3x faster than direct at H = 2048, and not slower at H = 512.
// The machine is shared: compare the best of several repetitions.
#include "dsp/TNWAudioBuffer.h"

#include "product/dsp/TNWDirectConvolver.h"
#include "product/dsp/TNWPartitionedConvolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
double best(std::vector<double> const& v) { return *std::min_element(v.begin(), v.end()); }

std::vector<float> filter(unsigned H)
{
    std::vector<float> h(H);
    for (unsigned k = 0; k < H; ++k)
        h[k] = std::exp(-4.0f * k / H) * std::sin(0.37f * k);
    return h;
}

void fill(TNWAudioBuffer<float>& b)
{
    for (unsigned c = 0; c < b.numChannels(); ++c)
        for (unsigned i = 0; i < b.length(); ++i)
            b.channel(c)[i] = std::sin(0.01f * i + c);
}

void Partitioned(benchmark::State& state)
{
    unsigned const H = static_cast<unsigned>(state.range(0));
    auto const h = filter(H);
    TNWPartitionedConvolver conv(2, H);
    conv.loadFilter(h.data(), H, -300.0f); // nothing skipped
    TNWAudioBuffer<float> io(2, 128);
    fill(io);
    for (auto _ : state)
    {
        conv.process(io, io, 128, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

void Direct(benchmark::State& state)
{
    unsigned const H = static_cast<unsigned>(state.range(0));
    auto const h = filter(H);
    TNWDirectConvolver conv(2, 128, H);
    std::copy(h.begin(), h.end(), conv.response.taps.data());
    TNWAudioBuffer<float> io(2, 128);
    fill(io);
    for (auto _ : state)
    {
        conv.process(io, io, 128);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 128);
}
/// The tone equaliser's usual filter at 48 kHz: 512 taps that fall below its -96 dB floor within
/// the first 128, run in the host's short blocks (calls of 16, 32 and 64 samples).
void PartitionedShortCalls(benchmark::State& state)
{
    unsigned const H = 512;
    unsigned const block = static_cast<unsigned>(state.range(0));
    std::vector<float> h(H);
    for (unsigned k = 0; k < H; ++k)
        h[k] = std::exp(-static_cast<float>(k) / 8.0f) * std::cos(0.3f * k);
    TNWPartitionedConvolver conv(2, H);
    conv.loadFilter(h.data(), H, -96.0f);
    TNWAudioBuffer<float> io(2, block);
    fill(io);
    for (auto _ : state)
    {
        conv.process(io, io, block, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
}
} // namespace

BENCHMARK(PartitionedShortCalls)->Arg(16)->Arg(32)->Arg(64)->ComputeStatistics("min", best);
BENCHMARK(Partitioned)->Arg(512)->Arg(2048)->ComputeStatistics("min", best);
BENCHMARK(Direct)->Arg(512)->Arg(2048)->ComputeStatistics("min", best);
