// The audio processor's own share of a block: draining the ring, mapping MIDI, polling and
// snapping 24 parameters, handing them and the transport over and copying through the staging
// buffers, around a DSP host that only copies. Stereo in, out and sidechain at 48 kHz, blocks of
// 64 and 512, without MIDI and with one mapped controller per block. Reported as microseconds of
// CPU per second of audio (cpu_us_per_audio_s). Targets without MIDI: at most 160 at block 512
// and 600 at block 64.

#include "framework/processor/RivetAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
constexpr double sampleRate = 48000.0;

/// Copies the main input to the output; everything else is a no-op.
class PassThroughHost : public RivetDSPHost
{
public:
    explicit PassThroughHost(const TNWAbstractDSP::HostConfig& c) : config(c) {}
    const TNWAbstractDSP::HostConfig& getHostConfig() const override { return config; }
    void reset() override {}
    void setParameter(int, float) override {}
    void setIsPlaying(bool p) override { playing = p; }
    bool isPlaying() const override { return playing; }
    void processBlock(const TNWAudioBuffer<float>& input, TNWAudioBuffer<float>& output, const TNWAudioBuffer<float>*,
                      unsigned int n, bool) override
    {
        for (unsigned int c = 0; c < output.numChannels() && c < input.numChannels(); ++c)
            std::memcpy(output.channel(c), input.channel(c), n * sizeof(float));
    }
    int getLatencySamples() const override { return 0; }
    void setTimeInSeconds(double) override {}
    void setPpqPositionAndBpm(double, double) override {}
    void setFrameRate(int) override {}
    void setNonRealtime(bool) override {}
    ActiveDSPInfo getActiveDSPInfo() const override { return {true, config.maxBlockSize, config.sampleRate, {}}; }
    const std::vector<float>& getHostMeterValues() const override { return meters; }
    RivetSignals::Signal<void()>& latencyChanged() override { return latency; }
    RivetSignals::Signal<void()>& dspChanged() override { return changed; }
    void forwardLinkedParameterChange(RivetMetaParameter&, RivetMetaParameter&) override {}

private:
    TNWAbstractDSP::HostConfig config;
    bool playing = false;
    std::vector<float> meters;
    RivetSignals::Signal<void()> latency, changed;
};

void processBlock(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    const bool withMidi = state.range(1) != 0;
    RivetAudioProcessor processor(
        [](const TNWAbstractDSP::HostConfig& c, bool) { return std::make_shared<PassThroughHost>(c); });
    processor.prepareToPlay(sampleRate, block);
    processor.runner().midiMap()[{MidiMessageType::controlChange, 7}] = 1;

    juce::AudioBuffer<float> buffer(4, block);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < block; ++i)
            buffer.setSample(c, i, 0.001f * float((i * (c + 3)) % 700) - 0.3f);
    juce::MidiBuffer midi[2];
    midi[0].addEvent(juce::MidiMessage::controllerEvent(1, 7, 20), block / 2);
    midi[1].addEvent(juce::MidiMessage::controllerEvent(1, 7, 90), block / 2);
    juce::MidiBuffer none;

    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        processor.processBlock(buffer, withMidi ? midi[blocks & 1] : none);
        if (withMidi && (++blocks & 63) == 0)
        {
            // The message thread's side of the announcements, outside the measurement.
            state.PauseTiming();
            processor.asyncUpdateQueue.handleAsyncUpdate();
            state.ResumeTiming();
        }
    }
    const double audioSeconds = double(state.iterations()) * block / sampleRate;
    state.counters["cpu_us_per_audio_s"] =
        benchmark::Counter(audioSeconds * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(processBlock)->ArgNames({"block", "midi"})->Args({64, 0})->Args({512, 0})->Args({64, 1})->Args({512, 1});
} // namespace
