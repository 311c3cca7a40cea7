// FIR design and sample-rate conversion. Everything is built before the timed loops.
//
// Targets:
// - DesignMinimumPhase/4096: computeImpulseResponse plus windowing (the tone equaliser's update
//   on the audio thread) at most 0.25 ms.
// - FFTConvolver: at n = 2048, T = 521 the FFT path at least 2x faster than the direct path.
// - Down-converter (192 kHz to 48 kHz, stereo) at least 3x faster than the scalar polyphase loop.
// - The host's x4 pair at 48 kHz, stereo, block 512: reported as microseconds per second of audio
//   (us_per_audio_second), and each converter alone (up through the FFT convolution and by
//   branches, down).
// The machine is shared: compare the best of several repetitions
// (--benchmark_repetitions=N --benchmark_enable_random_interleaving=true).
#include "vector/vTNW_Functions.h"

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWFFTConvolver.h"
#include "dsp/TNWKaiserWindow.h"
#include "dsp/TNWMagnitudeToFIR.h"
#include "dsp/TNWSRC.h"

#include "bench/vector/signal/ScalarLoops.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
double best(std::vector<double> const& v) { return *std::min_element(v.begin(), v.end()); }

void fillNoise(float* x, unsigned n)
{
    unsigned s = 12345;
    for (unsigned i = 0; i < n; ++i)
    {
        s = s * 1664525u + 1013904223u;
        x[i] = static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
}

/// The tone equaliser's update: a dB curve into the designer, the design, the half window.
void DesignMinimumPhase(benchmark::State& state)
{
    unsigned const H = static_cast<unsigned>(state.range(0));
    TNWMagnitudeToFIR designer(nullptr, H, false);
    std::vector<double> curve(H / 2), window(H), response(H);
    for (unsigned k = 0; k < H / 2; ++k)
        curve[k] = -24.0 * std::sin(3.0 * k / H);
    kaiserWindow(window.data(), H, true, 61440.0 / H);
    for (auto _ : state)
    {
        std::copy(curve.begin(), curve.end(), designer.magnitudes.data());
        designer.computeImpulseResponse(response.data(), true);
        vTNW_vMul(window.data(), response.data(), H);
        benchmark::ClobberMemory();
    }
}

template <bool FFT>
void FFTConvolverPath(benchmark::State& state)
{
    unsigned const n = 2048, T = 521;
    TNWFFTConvolver conv(T);
    std::vector<float> taps(T), in(n + T - 1), out(n);
    fillNoise(taps.data(), T);
    fillNoise(in.data(), n + T - 1);
    conv.setFilter(taps.data(), T);
    for (auto _ : state)
    {
        if constexpr (FFT)
            conv.processFFT(in.data(), out.data(), n);
        else
            conv.processDirect(in.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
void FFTConvolverFFT(benchmark::State& state) { FFTConvolverPath<true>(state); }
void FFTConvolverDirect(benchmark::State& state) { FFTConvolverPath<false>(state); }

std::unique_ptr<TNWSRC> converter(double source, double dest, unsigned sourceLength, bool upByBranches = false)
{
    auto src = std::make_unique<TNWSRC>();
    src->setUpConversionByBranches(upByBranches);
    src->setup(&sourceLength, nullptr, 2, 0, 0, source, dest);
    return src;
}

/// Microseconds of processing per second of audio at the host rate.
benchmark::Counter perAudioSecond(double hostSamplesPerIteration, double hostRate)
{
    return benchmark::Counter(hostSamplesPerIteration / hostRate * 1e-6,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// The DSP host's pair at 48 kHz x 4, stereo, blocks of 512: up, then down.
void HostPairX4(benchmark::State& state)
{
    auto up = converter(48000, 192000, 512);
    auto down = converter(192000, 48000, 2048);
    TNWAudioBuffer<float> host(2, 512), high(2, 2052), back(2, 516);
    fillNoise(host.channel(0), 512);
    fillNoise(host.channel(1), 512);
    for (auto _ : state)
    {
        unsigned nUp = 0, nDown = 0;
        up->processSrc(host, 512, high, &nUp);
        down->processSrc(high, nUp, back, &nDown);
        benchmark::DoNotOptimize(back.channel(0));
    }
    state.counters["us_per_audio_second"] = perAudioSecond(512, 48000);
}

/// One converter of the pair on its own, stereo: up from 512 samples at 48 kHz (through the FFT
/// convolution, or by branches as the DSP host's sidechain converter), or down from 2048 at 192 kHz.
void ConverterX4(benchmark::State& state, double source, double dest, unsigned n, bool upByBranches)
{
    auto src = converter(source, dest, n, upByBranches);
    TNWAudioBuffer<float> in(2, n), out(2, src->getMaxDestLength() + 4);
    fillNoise(in.channel(0), n);
    fillNoise(in.channel(1), n);
    for (auto _ : state)
    {
        unsigned produced = 0;
        src->processSrc(in, n, out, &produced);
        benchmark::DoNotOptimize(out.channel(0));
    }
    state.counters["us_per_audio_second"] = perAudioSecond(512, 48000);
}

/// The same decimating filter (T = 337, factor 4, 512 outputs per channel) as a scalar loop.
void DownScalarPolyphaseX4(benchmark::State& state)
{
    auto down = converter(192000, 48000, 2048);
    unsigned const T = down->getNumTaps();
    std::vector<float> x1(2048 + T + 8), x2(2048 + T + 8), y1(512), y2(512);
    fillNoise(x1.data(), static_cast<unsigned>(x1.size()));
    fillNoise(x2.data(), static_cast<unsigned>(x2.size()));
    for (auto _ : state)
    {
        signalbench::scalarLoops_TNWSSE41().downsample2(x1.data(), x2.data(), 4, down->getTaps().data(), T, y1.data(),
                                                        y2.data(), 512);
        benchmark::DoNotOptimize(y1.data());
    }
    state.counters["us_per_audio_second"] = perAudioSecond(512, 48000);
}
} // namespace

BENCHMARK(DesignMinimumPhase)
    ->Arg(512)
    ->Arg(2048)
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", best);
BENCHMARK(FFTConvolverFFT)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", best);
BENCHMARK(FFTConvolverDirect)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", best);
BENCHMARK(HostPairX4)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", best);
BENCHMARK_CAPTURE(ConverterX4, Up, 48000.0, 192000.0, 512u, false)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", best);
BENCHMARK_CAPTURE(ConverterX4, UpByBranches, 48000.0, 192000.0, 512u, true)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", best);
BENCHMARK_CAPTURE(ConverterX4, Down, 192000.0, 48000.0, 2048u, false)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", best);
BENCHMARK(DownScalarPolyphaseX4)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", best);
