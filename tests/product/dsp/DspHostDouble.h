// A recording DSP double for the DSP host's tests, and a small driver that plays the processor's
// part (all 24 parameters handed over before every block part, then processBlock).
//
// The double delays its main input by a chosen latency (at its own rate) into each output channel
// (a mono input into every one) and adds the sidechain, so the host's alignment, fades and gains
// can be checked sample by sample. It records its first block's parameter slots, its transport
// state, its resetMeters calls and the threads it was built and destroyed on; its constructor can
// wait at a gate, take a while or throw.
#pragma once

#include "dsp/TNWAbstractDSP.h"

#include "product/defs/TNWParameterTable.h"
#include "product/dsp/TNWPublicDSP.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tnwtest
{

/// Shared by a test and every double its factory builds.
struct DoubleControl
{
    unsigned int hostRateLatency = 17;    ///< own latency of a host-rate double, samples
    unsigned int oversampledLatency = 56; ///< own latency of an oversampled double, samples at its rate
    std::atomic<bool> failHostRate{false};
    std::atomic<bool> failOversampled{false};
    /// A constructor takes this long (wall-clock), like a real build.
    std::atomic<int> buildMilliseconds{0};
    /// What the doubles answer when the host asks whether they listen to the sidechain.
    std::atomic<bool> listening{true};

    std::atomic<int> built{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> resetMetersCalls{0};

    /// While closed, a constructor waits (after announcing itself in `waiting`).
    void closeGate();
    void openGate();
    std::atomic<int> waiting{0};
    void passGate();
    /// While closed, a destructor waits (after announcing itself in `destroying`): the worker stays
    /// busy with a release.
    void closeDestroyGate();
    void openDestroyGate();
    std::atomic<int> destroying{0};
    void passDestroyGate();

    /// Threads on which doubles were destroyed, in order.
    std::vector<std::thread::id> destroyedOn() const;
    void recordDestruction();

private:
    mutable std::mutex mutex;
    std::condition_variable condition;
    bool gateClosed = false;
    bool destroyGateClosed = false;
    std::vector<std::thread::id> destructions;
};

class RecordingDSP : public TNWAbstractDSP
{
public:
    RecordingDSP(HostConfig const& config, unsigned int factor, std::shared_ptr<DoubleControl> control);
    ~RecordingDSP() override;

    void process(TNWAudioBuffer<float> const& input, TNWAudioBuffer<float>& output,
                 TNWAudioBuffer<float> const* sidechain, unsigned int numSamples, bool sidechainActive) override;
    void reset() override;
    void resetMeters() override;
    bool listensToSidechain() const override { return control->listening.load(); }

    /// Slots as the first block after construction or reset saw them.
    std::array<ParameterSlot, parameterCount> firstBlockSlots{};
    bool sawBlock = false;
    /// Largest |sidechain sample| seen, and whether process was told the sidechain is active.
    float sidechainPeak = 0.0f;
    bool lastSidechainActive = false;

    double getPpq() const { return ppqPosition; }
    double getBpm() const { return bpm; }
    bool getPlaying() const { return isPlaying.value; }
    bool getPlayingChanged() const { return isPlaying.changed; }
    double getTime() const { return timeInSeconds; }
    int getFrameRate() const { return frameRate; }
    bool getNonRealtime() const { return isNonRealtime; }

private:
    std::shared_ptr<DoubleControl> control;
    unsigned int delay;
    std::vector<std::vector<float>> lines; ///< one ring per output channel
    unsigned int position = 0;
};

/// Records the host's announcements: their order, thread and the latency reported meanwhile.
struct SignalRecorder : RivetSignals::Trackable
{
    void listen(TNWPublicDSP& host);
    void onLatencyChanged();
    void onDspChanged();

    TNWPublicDSP* host = nullptr;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    std::vector<int> latencies;
};

/// A control for doubles of the given own latencies (host rate, oversampled).
std::shared_ptr<DoubleControl> makeControl(unsigned int hostRateLatency = 17, unsigned int oversampledLatency = 56);

/// A factory building RecordingDSP objects on `control`.
TNWPublicDSP::DSPFactory recordingFactory(std::shared_ptr<DoubleControl> control);

/// The double behind the host's active object.
RecordingDSP& activeDouble(TNWPublicDSP& host);

/// A host configuration.
TNWAbstractDSP::HostConfig hostConfig(double rate, int maxBlock, int in, int out, int sidechain = 0);

/// Plays the processor: per block part blockStarting, all 24 parameters, then processBlock.
class HostDriver
{
public:
    HostDriver(TNWPublicDSP& host, unsigned int inChannels, unsigned int sidechainChannels);

    /// Plain values handed over before every part; start at the table's defaults.
    std::array<float, parameterCount> parameters;
    /// As the processor hands them over: after the first part only the values that changed, and
    /// HQ Mode again while the host's request is not settled.
    bool changesOnly = false;

    /// Runs n samples of `input` (one signal per channel) from `offset` into `output` (sized by
    /// the caller, one signal per main output channel).
    void run(std::vector<std::vector<float>> const& input, std::vector<std::vector<float>>& output, std::size_t offset,
             unsigned int n, std::vector<std::vector<float>> const* sidechain = nullptr, bool sidechainActive = true);

    /// Whole signals in parts of `part` samples.
    std::vector<std::vector<float>> render(std::vector<std::vector<float>> const& input, unsigned int part,
                                           std::vector<std::vector<float>> const* sidechain = nullptr,
                                           bool sidechainActive = true);

private:
    TNWPublicDSP& host;
    TNWAudioBuffer<float> in, out, sc;
    std::array<float, parameterCount> handed{};
    bool handedAny = false;
};

} // namespace tnwtest
