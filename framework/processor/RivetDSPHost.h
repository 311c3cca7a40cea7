// RivetDSPHost: what the audio processor uses of its DSP host, and nothing more. The plug-in drives
// the product's TNWPublicDSP through it (plugin/RivetPublicDSPHost.h); tests drive a recording stand-in
// with a latency they set, so that preparation, block splitting, MIDI and host state are checked
// without the signal chain.
//
// Threads: built, reset and released on the preparing thread, never while a block runs;
// setParameter, setIsPlaying, the transport setters and processBlock on the audio thread;
// getLatencySamples on any thread. The signals run their slots on the thread that swaps the DSP
// object (the audio thread while audio runs).
#pragma once

#include "platform/signals/RivetSignals.h"

#include "dsp/TNWAbstractDSP.h"
#include "dsp/TNWAudioBuffer.h"

#include "framework/processor/RivetAudioParameter.h"

#include <functional>
#include <memory>
#include <vector>

class MeterMessaging;

class RivetDSPHost : public RivetLinkedParameterHost
{
public:
    /// What the editor's configuration record needs of the active DSP object, read while the
    /// object is held.
    struct ActiveDSPInfo
    {
        bool present = false;
        /// The longest block a meter record holds, at the object's own rate: the host's maximum
        /// block x oversampling (the object itself works in shorter chunks, reporting per block).
        std::int32_t blockSize = 0;
        double sampleRate = 0.0; ///< the object's own rate, Hz
        std::weak_ptr<MeterMessaging> meterMessaging;
    };

    ~RivetDSPHost() override = default;

    /// The configuration the host was built from; the processor compares the next one with it.
    virtual const TNWAbstractDSP::HostConfig& getHostConfig() const = 0;
    /// Clears the audio state for a new start with the same configuration.
    virtual void reset() = 0;
    /// A block begins on the audio thread; its parameters follow. Nothing by default.
    virtual void blockStarting() {}
    /// Hands parameter `index`'s plain value to the active object.
    virtual void setParameter(int index, float plainValue) = 0;
    /// Whether a block part that polled nothing still hands over HQ Mode and the momentary values
    /// (as last handed): a host may drop a value it cannot act on yet and want it again. False
    /// once an unchanged value would change nothing. Audio thread; true by default.
    virtual bool wantsRepeatedParameters() const { return true; }
    /// Before the first block after preparation or reset, on the preparing thread while no block
    /// runs: setParameter (an HQ switch the value asks for has its object built off this call,
    /// see awaitSwitchBuild). False, with nothing done, once a block has begun (the block's
    /// hand-over brings the value).
    virtual bool setParameterBeforeFirstBlock(int, float) { return false; }
    /// Returns once the object an HQ switch asked for is built. Blocks may run meanwhile (on the
    /// object that exists); any thread but the audio thread. Nothing by default.
    virtual void awaitSwitchBuild() {}
    /// Before the first block after preparation or reset, on the preparing thread while no block
    /// runs: a built switch takes over at once. Nothing by default.
    virtual void completeSwitchBeforeFirstBlock() {}
    virtual void setIsPlaying(bool playing) = 0;
    /// The host's playing state as last handed over.
    virtual bool isPlaying() const = 0;
    /// One block part of `n` samples (1 to the maximum block size). `sidechain` is null when no
    /// sidechain is present. `output` may share its channels with `input` and `sidechain` (they are
    /// the host's buffer, which is processed in place): the host takes in the input and the
    /// sidechain before it writes the output.
    virtual void processBlock(const TNWAudioBuffer<float>& input, TNWAudioBuffer<float>& output,
                              const TNWAudioBuffer<float>* sidechain, unsigned int n, bool sidechainActive) = 0;
    /// Where the next processBlock call stands in the host's block part, when the processor runs
    /// a long part as several calls: whether it carries on the part the last call began, and
    /// whether it ends it. Meters that report once per part report once for all of its calls.
    /// For the next call only. Audio thread; nothing by default.
    virtual void setNextCallPosition(bool /*continuesPart*/, bool /*endsPart*/) {}
    /// The latency to report to the host, host samples.
    virtual int getLatencySamples() const = 0;

    // Transport and rendering mode of the active DSP object.
    virtual void setTimeInSeconds(double seconds) = 0;
    virtual void setPpqPositionAndBpm(double ppq, double bpm) = 0;
    virtual void setFrameRate(int code) = 0;
    virtual void setNonRealtime(bool nonRealtime) = 0;

    virtual ActiveDSPInfo getActiveDSPInfo() const = 0;
    /// The active object's values for the host's meter parameters; empty without an object.
    virtual const std::vector<float>& getHostMeterValues() const = 0;

    /// A new DSP object became active: first the latency ...
    virtual RivetSignals::Signal<void()>& latencyChanged() = 0;
    /// ... then the configuration.
    virtual RivetSignals::Signal<void()>& dspChanged() = 0;
};

/// Builds a DSP host for a configuration and the HQ flag; may throw (a refused rate, no memory).
/// The processor's constructor takes one.
using RivetDSPHostFactory = std::function<std::shared_ptr<RivetDSPHost>(const TNWAbstractDSP::HostConfig&, bool hqOn)>;
