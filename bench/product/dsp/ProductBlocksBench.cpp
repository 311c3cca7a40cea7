// The product's DSP building blocks at 48 kHz in blocks of 512, reported as microseconds of CPU per
// second of audio (us_per_audio_s):
// - the compressor gain computer, linked (one run for both channels), settled amount, a loud
//   moving detector: budget 1,200 us/s;
// - the tone equaliser, stereo, H = 512, settled on a designed curve: budget 500 us/s; during a
//   crossfade: budget 1,000 us/s;
// - the wow-and-flutter modulator, both calls with a shared phase, stereo: budget 100 us/s.
// The machine is shared: compare the best of several repetitions.
#include "product/dsp/TNWCompressorGainComputer.h"
#include "product/dsp/TNWFAMEQ.h"
#include "product/dsp/TNWProductDspTables.h"
#include "product/dsp/TNWWowFlutterModulator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr unsigned blockSize = 512;
constexpr double rate = 48000.0;

/// Microseconds of CPU per second of audio, one block per iteration.
void reportPerAudioSecond(benchmark::State& state)
{
    state.counters["us_per_audio_s"] = benchmark::Counter(
        blockSize / rate * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void GainComputer(benchmark::State& state)
{
    double const mixValue = static_cast<double>(state.range(0)) / 100.0;
    TNWAudioConfig const config{blockSize, rate, nullptr, 2};
    TNWCompressorGainComputer gc(config, 2);
    TNWEasingFloat<double> mix(config), blend(config);
    mix.jumpTo(mixValue);
    blend.jumpTo(1.0);
    gc.jumpTo(12.5, 1.0, 1.0);

    // A second of a tone under a fast-moving envelope, -50 to 0 dBFS, read block by block.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> detector(48000 + gc.lookAhead);
    double envelope = 0.1;
    for (std::size_t i = 0; i < detector.size(); ++i)
    {
        if (i % 2400 == 0)
            envelope = std::pow(10.0, -2.5 * unit(rng));
        detector[i] = envelope * std::fabs(std::sin(0.03 * double(i)));
    }
    std::size_t position = 0;
    for (unsigned i = 0; i < blockSize; ++i)
        gc.thresholdInput()[i] = TNWProductDspTables::compThresholdTable[12];
    gc.makeupInput()[0] = 4.0;

    for (auto _ : state)
    {
        std::copy_n(detector.begin() + std::ptrdiff_t(position), gc.lookAhead + blockSize, gc.detectorInput());
        position = (position + blockSize) % (48000 - blockSize);
        gc.processEasings(blockSize);
        for (auto* e : {&mix, &blend})
            e->process(blockSize);
        gc.compute(blockSize, 0, mix, blend);
        benchmark::ClobberMemory();
    }
    reportPerAudioSecond(state);
}

void ToneEqualiser(benchmark::State& state)
{
    bool const crossfading = state.range(0) != 0;
    TNWAudioConfig const config{blockSize, rate, nullptr, 2};
    TNWFAMEQ<float, double> eq;
    eq.setup(config, 512, false, 1.0);
    eq.partitionFloorDb = -96.0f;
    TNWAudioBuffer<float> io(2, blockSize);
    eq.process(io, blockSize);

    std::vector<double> curve(eq.getNumBins());
    for (unsigned i = 0; i < curve.size(); ++i)
        curve[i] = -30.0 * std::pow(double(i) / curve.size(), 2.0);
    // A designed filter in place at once; the crossfading case then heads for a second one and
    // stays in the crossfade (hours long) while it is measured, both filters running.
    eq.setCrossfadeTime(0.0);
    eq.setMagnitudesDb(curve.data());
    eq.process(io, blockSize);
    if (crossfading)
    {
        eq.setCrossfadeTime(1e7);
        for (auto& v : curve)
            v *= 0.5;
        eq.setMagnitudesDb(curve.data());
        eq.process(io, blockSize);
    }

    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < blockSize; ++i)
            io.channel(c)[i] = 0.5f * std::sin(0.02f * float(i) + float(c));
    for (auto _ : state)
    {
        eq.process(io, blockSize);
        benchmark::ClobberMemory();
    }
    if (eq.isCrossfading() != crossfading)
        state.SkipWithError("the crossfade state changed during the measurement");
    reportPerAudioSecond(state);
}

void WowFlutter(benchmark::State& state)
{
    TNWAudioConfig const config{blockSize, rate, nullptr, 2};
    TNWWowFlutterModulator modulator(config);
    TNWEasingFloat<double> phaseOffset(config), depth(config);
    phaseOffset.jumpTo(0.0);
    depth.jumpTo(0.15);
    std::vector<double> speed(blockSize, 0.5555555820465088);
    WowFlutterOscillator wow{0.0, 13.8, 1.0}, flutter{0.0, 2.14, 18.0};
    for (auto _ : state)
    {
        phaseOffset.process(blockSize);
        depth.process(blockSize);
        modulator.modulate(2, wow, speed.data(), blockSize, false, phaseOffset, depth);
        modulator.modulate(2, flutter, speed.data(), blockSize, true, phaseOffset, depth);
        benchmark::ClobberMemory();
    }
    reportPerAudioSecond(state);
}
} // namespace

BENCHMARK(GainComputer)->ArgName("mix_percent")->Arg(100)->Arg(50);
BENCHMARK(ToneEqualiser)->ArgName("crossfading")->Arg(0)->Arg(1);
BENCHMARK(WowFlutter);
