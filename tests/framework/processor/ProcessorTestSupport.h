// Shared by the audio processor tests: a recording stand-in for the DSP host with a latency the
// test sets, the factory that builds it, a play head with a settable position and an editor that
// records what the processor tells it.
#pragma once

#include "framework/processor/RivetAudioProcessor.h"
#include "framework/processor/RivetDSPHost.h"

#include "tests/framework/processor/PresetTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ProcessorTest
{
/// One call into the DSP host.
struct Call
{
    enum Kind
    {
        parameter,
        playing,
        time,
        ppqAndBpm,
        frameRate,
        process,
        reset,
        nonRealtime,
        position
    };
    Kind kind;
    int index = 0;  ///< parameter index; for process the sample count
    double a = 0.0; ///< parameter value, time, position, frame rate, playing; for position whether it continues
    double b = 0.0; ///< tempo; for process whether a sidechain came; for position whether it ends the part
};

/// Passes the main input through and adds a ramp that continues from part to part, so that the
/// output shows whether the parts cover the block exactly once and in order.
class FakeDSPHost : public RivetDSPHost
{
public:
    explicit FakeDSPHost(const TNWAbstractDSP::HostConfig& c, bool hq) : config(c), hqOn(hq) { calls.reserve(200000); }

    const TNWAbstractDSP::HostConfig& getHostConfig() const override { return config; }
    void reset() override { record({Call::reset}); }
    void setParameter(int index, float plainValue) override { record({Call::parameter, index, plainValue}); }
    bool wantsRepeatedParameters() const override { return wantsRepeats; }
    void setIsPlaying(bool p) override
    {
        playingState = p;
        record({Call::playing, 0, p ? 1.0 : 0.0});
    }
    bool isPlaying() const override { return playingState; }
    bool setParameterBeforeFirstBlock(int index, float plainValue) override
    {
        if (processed != 0)
            return false;
        record({Call::parameter, index, plainValue});
        return true;
    }
    /// Waits while holdSwitchBuild is set, as the real host waits for an HQ object's build.
    void awaitSwitchBuild() override
    {
        awaitingSwitchBuild = true;
        while (holdSwitchBuild.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        awaitingSwitchBuild = false;
    }
    void completeSwitchBeforeFirstBlock() override { ++switchCompletions; }
    void processBlock(const TNWAudioBuffer<float>& input, TNWAudioBuffer<float>& output,
                      const TNWAudioBuffer<float>* sidechain, unsigned int n, bool sidechainActive) override
    {
        if (swapInNextProcess >= 0)
        {
            // As the real host swaps after an HQ switch: inside the block, on its thread.
            const int newLatency = swapInNextProcess;
            swapInNextProcess = -1;
            swapTo(newLatency);
        }
        record({Call::process, int(n), 0.0, sidechain != nullptr && sidechainActive ? 1.0 : 0.0});
        for (unsigned int c = 0; c < output.numChannels(); ++c)
            for (unsigned int i = 0; i < n; ++i)
            {
                const float in = c < input.numChannels() ? input.channel(c)[i] : 0.0f;
                const float side =
                    sidechain != nullptr && c < sidechain->numChannels() ? sidechain->channel(c)[i] : 0.0f;
                output.channel(c)[i] = in + sidechainWeight * side + rampStep * float(processed + i);
            }
        processed += n;
    }
    void setNextCallPosition(bool continuesPart, bool endsPart) override
    {
        record({Call::position, 0, continuesPart ? 1.0 : 0.0, endsPart ? 1.0 : 0.0});
    }
    int getLatencySamples() const override { return latency.load(); }
    void setTimeInSeconds(double s) override { record({Call::time, 0, s}); }
    void setPpqPositionAndBpm(double ppq, double bpm) override { record({Call::ppqAndBpm, 0, ppq, bpm}); }
    void setFrameRate(int code) override { record({Call::frameRate, 0, double(code)}); }
    void setNonRealtime(bool nr) override { record({Call::nonRealtime, 0, nr ? 1.0 : 0.0}); }
    ActiveDSPInfo getActiveDSPInfo() const override
    {
        return {true, config.maxBlockSize * (hqOn ? 2 : 1), config.sampleRate * (hqOn ? 2 : 1), {}};
    }
    const std::vector<float>& getHostMeterValues() const override { return meterValues; }
    RivetSignals::Signal<void()>& latencyChanged() override { return latencySignal; }
    RivetSignals::Signal<void()>& dspChanged() override { return dspSignal; }
    void forwardLinkedParameterChange(RivetMetaParameter&, RivetMetaParameter&) override {}

    /// A swap of the DSP object: the new latency, then both signals.
    void swapTo(int newLatency)
    {
        latency = newLatency;
        latencySignal.emit();
        dspSignal.emit();
    }

    /// The calls of one kind, in order.
    std::vector<Call> callsOf(Call::Kind kind) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    /// The values handed to parameter `index`, in order.
    std::vector<double> valuesOf(int index) const
    {
        std::vector<double> out;
        for (const Call& c : calls)
            if (c.kind == Call::parameter && c.index == index)
                out.push_back(c.a);
        return out;
    }

    TNWAbstractDSP::HostConfig config;
    bool hqOn;
    std::atomic<int> latency{0};
    bool playingState = false;
    std::vector<Call> calls;
    std::vector<float> meterValues;
    float rampStep = 0.0f;
    float sidechainWeight = 0.0f;
    /// What wantsRepeatedParameters answers.
    bool wantsRepeats = true;
    /// Not negative: the next processBlock first swaps to this latency.
    int swapInNextProcess = -1;
    /// awaitSwitchBuild waits while this is set; it says meanwhile that it waits.
    std::atomic<bool> holdSwitchBuild{false};
    std::atomic<bool> awaitingSwitchBuild{false};
    std::atomic<int> switchCompletions{0};
    unsigned long processed = 0;
    RivetSignals::Signal<void()> latencySignal;
    RivetSignals::Signal<void()> dspSignal;

private:
    void record(const Call& c) { calls.push_back(c); }
};

/// Builds fake hosts and keeps every one it built.
struct FakeFactory
{
    std::vector<std::shared_ptr<FakeDSPHost>> built;
    int initialLatency = 0;
    /// A build throws this message while set (the real host refuses a rate below 8000 Hz).
    std::string failWith;

    RivetDSPHostFactory factory()
    {
        return [this](const TNWAbstractDSP::HostConfig& config, bool hq) -> std::shared_ptr<RivetDSPHost> {
            if (!failWith.empty())
                throw std::runtime_error(failWith);
            auto host = std::make_shared<FakeDSPHost>(config, hq);
            host->latency = initialLatency;
            built.push_back(host);
            return host;
        };
    }
    FakeDSPHost& last() { return *built.back(); }
};

/// A play head whose position the test sets.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

/// Records what the processor tells the editor.
class RecordingEditor : public RivetProcessorEditorEvents
{
public:
    void hostPlayingChanged(bool playing) override { playingChanges.push_back(playing); }
    void hostPositionForTimer(double ppq, double bpm) override { timerPositions.push_back({ppq, bpm}); }
    void hostPositionForRender(double ppq, double bpm) override { renderPositions.push_back({ppq, bpm}); }
    void processorReset() override { ++resets; }

    std::vector<bool> playingChanges;
    std::vector<std::pair<double, double>> timerPositions, renderPositions;
    int resets = 0;
};

/// Restores `block` as a host would.
inline void restore(RivetAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), int(block.getSize()));
}

/// The 24 normalised values.
inline std::vector<float> valuesOf(const RivetAudioProcessor& p)
{
    std::vector<float> out;
    for (const RivetAudioParameter* parameter : p.parameters)
        out.push_back(parameter->getValue());
    return out;
}

/// Counts the emissions of a signal without arguments.
struct EmissionCounter : RivetSignals::Trackable
{
    explicit EmissionCounter(RivetSignals::Signal<void()>& signal) { signal.connect(&EmissionCounter::emitted, this); }
    void emitted() { ++count; }
    int count = 0;
};

/// A processor on fake hosts in a scratch home (no preset files unless the test writes some).
struct Fixture
{
    PresetTestSupport::ScratchHome home;
    FakeFactory fakes;
    std::unique_ptr<RivetAudioProcessor> processor;

    Fixture() { processor = std::make_unique<RivetAudioProcessor>(fakes.factory()); }

    /// Stereo in and out with a stereo sidechain, as the processor starts.
    void prepare(double rate = 48000.0, int block = 512) { processor->prepareToPlay(rate, block); }

    /// A buffer of `channels` x `n` with a different ramp in each channel.
    static juce::AudioBuffer<float> ramps(int channels, int n)
    {
        juce::AudioBuffer<float> b(channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample(c, i, float(c + 1) * 0.001f * float(i % 500) - 0.25f);
        return b;
    }

    FakeDSPHost& host() { return fakes.last(); }
};
} // namespace ProcessorTest
