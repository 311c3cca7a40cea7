// Block costs of the DSP foundation's per-block work, each beside the reference it is held to:
// - a settled eased value with the decibel operation costs at most 1/20 of the same value ramping
//   (the settled path does no per-sample work);
// - pushAudioBuffer of 2 x 512 doubles costs at most 2x a plain copy of the same data;
// - a circular-buffer write plus a delayed read of 512 samples costs at most 1.5x two plain copies
//   (rings of 1536 samples, within the first-level cache with their double storage, and 4096).
#include "dsp/MeterMessaging.h"
#include "dsp/TNWCircularBuffer.h"
#include "dsp/TNWEasingFloat.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
constexpr unsigned block = 512;

void EasingSettledDecibels(benchmark::State& state)
{
    TNWEasingFloat<double> gain(TNWAudioConfig{block, 48000.0, nullptr, 1});
    gain.addOperation(0);
    gain.jumpTo(-6.0);
    for (auto _ : state)
    {
        gain.process(block);
        benchmark::DoNotOptimize(gain.buffer());
        benchmark::ClobberMemory();
    }
}

void EasingRampingDecibels(benchmark::State& state)
{
    TNWEasingFloat<double> gain(TNWAudioConfig{block, 48000.0, nullptr, 1});
    gain.addOperation(0);
    gain.rate = 1e-9; // a ramp far longer than the run
    double target = -24.0;
    gain.setTarget(target, 0.25);
    for (auto _ : state)
    {
        gain.process(block);
        benchmark::DoNotOptimize(gain.buffer());
        benchmark::ClobberMemory();
        if (!gain.isRamping())
            gain.setTarget(target = -target, 0.25);
    }
}

void MeterPushAudioBuffer(benchmark::State& state)
{
    MeterMessaging registry(5);
    registry.registerConsumer<SharedMeterTypes::TNWAudioBufferMeter<double>>(
        0, [](MeterData const&) {}, 2u, block);
    registry.open();
    TNWAudioBuffer<double> source(2, block);
    DataStore* store = registry.storeOf(0);
    for (auto _ : state)
    {
        registry.pushAudioBuffer(0, source, block);
        store->pop(); // the consumer's side, so the ring never fills
        benchmark::ClobberMemory();
    }
}

void PlainCopyAudioBuffer(benchmark::State& state)
{
    TNWAudioBuffer<double> source(2, block), destination(2, block);
    for (auto _ : state)
    {
        for (unsigned c = 0; c < 2; ++c)
            std::memcpy(destination.channel(c), source.channel(c), block * sizeof(double));
        benchmark::ClobberMemory();
    }
}

void CircularWriteAndDelayedRead(benchmark::State& state)
{
    TNWCircularBuffer<double> ring(1, unsigned(state.range(0)), true);
    TNWAudioBuffer<double> input(1, block), output(1, block);
    const unsigned delay = 1000;
    for (auto _ : state)
    {
        ring.write(input.channels(), 0, block);
        std::memcpy(output.channel(0), ring.channel(0) + ring.lastWriteStart() + ring.size() - delay,
                    block * sizeof(double));
        benchmark::ClobberMemory();
    }
}

void TwoPlainCopies(benchmark::State& state)
{
    TNWAudioBuffer<double> input(1, block), middle(1, block), output(1, block);
    for (auto _ : state)
    {
        std::memcpy(middle.channel(0), input.channel(0), block * sizeof(double));
        std::memcpy(output.channel(0), middle.channel(0), block * sizeof(double));
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(EasingSettledDecibels)->Name("TNWEasingFloat<double> dB settled, 512");
BENCHMARK(EasingRampingDecibels)->Name("TNWEasingFloat<double> dB ramping, 512");
BENCHMARK(MeterPushAudioBuffer)->Name("pushAudioBuffer 2 x 512 doubles");
BENCHMARK(PlainCopyAudioBuffer)->Name("plain copy 2 x 512 doubles");
BENCHMARK(CircularWriteAndDelayedRead)->Name("TNWCircularBuffer write + delayed read, 512")->Arg(1536)->Arg(4096);
BENCHMARK(TwoPlainCopies)->Name("two plain copies, 512");
