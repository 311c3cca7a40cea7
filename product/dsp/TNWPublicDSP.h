// TNWPublicDSP: the DSP host, the one object through which the audio processor drives the product's
// signal processing. It owns the product DSP object and runs it at the host rate or, in HQ mode,
// oversampled between three sample-rate converters (main input up, sidechain up, main output
// down). Around the object it applies, per block part: flush-to-zero, the master on/off switch as
// a 50 ms linear crossfade to the dry input delayed by the active latency, the pre-process and
// post-process gains, the Reset Meters trigger, and the fade that hides an HQ switch.
//
// Only the object for the mode asked at construction is built then; the other mode's is built when
// a switch first asks for it.
//
// HQ switch: the object for the other mode is built on the host's worker thread while the active
// object keeps sounding. Once it is ready, input and output fade to silence, the new object is
// swapped in at the first block part in which the fade is exactly 0 (taking over the old object's
// parameter slots and transport state), the new latency is announced through latencyChanged and
// then dspChanged, the fade rises again and the old object is released on the worker: the only
// silence is the fade's. Before the first block after construction or reset a switch happens at
// once on the calling thread, unless that block has begun (blockStarting): the audio thread never
// builds. A switch whose object is ready before any audio has gone through the host swaps at once,
// without a fade. A request that arrives while a switch is pending is dropped; the processor hands
// parameter 16 over in every block part, so the mode follows the parameter again as soon as the
// switch has ended.
//
// Switch states (pending, ready): idle (no, no), building (yes, no), ready (yes, yes), cleaning
// (yes, no).
//
// HQ on, the sidechain's up-converter runs only while the active object listens to the sidechain
// (and it is active): otherwise the object gets silence in its place, and the converter starts
// again from silence when listening resumes (the key's blend ramps in from the main signal).
//
// When the host renders offline (setNonRealtime), the switch does not race the worker in wall-clock
// time: a request waits for the worker's build (and for a switch still pending before it), so that
// the fade starts in the block part that asked for the switch on every run; a switch still pending
// when an offline render begins is completed before its first sample. Two offline renders of the
// same automation then switch at the same samples.
//
// A build that throws (on the worker or on the calling thread) leaves the current mode running:
// the request is withdrawn, and the failed mode is not requested again until parameter 16 has
// shown the active mode, so a failing build is not retried every block part.
//
// Threads: constructed, reset and destroyed on the thread that prepares playback, never while a
// block runs; processBlock, setParameter, setIsPlaying and setNonRealtime on the audio thread
// (setParameterBeforeFirstBlock on the preparing thread while no block runs); getLatencySamples on
// any thread. The audio thread never builds or destroys a DSP object while audio runs; it
// allocates nothing and takes no lock: build and release jobs go to the worker through its
// lock-free hand-over. Only an offline render waits for the worker, as above. The signals' slots
// run on the thread that swaps (the audio thread while audio runs).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/signals/RivetSignals.h"
#include "dsp/TNWAbstractDSP.h"
#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWCrossfaded.h"
#include "dsp/TNWDelay.h"
#include "dsp/TNWEasingFloat.h"
#include "dsp/TNWSRC.h"
#include "dsp/TNWSingleFunctionWorkThread.h"

class TNWPublicDSP
{
public:
    /// Builds DSP objects for a host configuration and an oversampling factor (0: host rate).
    struct DSPFactory
    {
        /// Builds one. Called on the constructing thread and on the worker; it may throw.
        std::function<std::shared_ptr<TNWAbstractDSP>(TNWAbstractDSP::HostConfig const&, unsigned int)> build;
        /// The latency (at its own rate) an object built for the factor would report: the dry
        /// path is sized for both modes before the other mode's object exists.
        std::function<unsigned int(TNWAbstractDSP::HostConfig const&, unsigned int)> latency;
    };

    /// The product's factory: a TNW0002DSP.
    static DSPFactory productFactory();

    /// The highest host rate the product is made for.
    static constexpr double maxHostSampleRate = 384000.0;

    /// Builds everything for `config`; `hqOn` when the HQ parameter's plain value is 1. Throws
    /// std::runtime_error "TNWPublicDSP: host sample rate is out of bounds" for a host rate above
    /// maxHostSampleRate or not a number (before building anything), the converters'
    /// std::runtime_error for a host rate below 8000 Hz, and whatever the factory throws.
    TNWPublicDSP(TNWAbstractDSP::HostConfig const& config, bool hqOn, DSPFactory factory = productFactory());
    /// Stops the worker first (a running build finishes), then releases everything here.
    ~TNWPublicDSP();

    TNWPublicDSP(TNWPublicDSP const&) = delete;
    TNWPublicDSP& operator=(TNWPublicDSP const&) = delete;

    /// One block part of n samples (1 to the maximum block size). `mainIn` may have fewer or more
    /// channels than configured (a mono input fills every channel); `out` has at least the
    /// configured main output channels and may be `mainIn` itself; `sidechain` is read only with
    /// sidechain channels configured and `sidechainActive`, and only while the active object
    /// listens to it (else it gets silence in its place). Non-finite and subnormal input samples
    /// count as 0, and every input sample is limited to +-1000 (+60 dBFS). Audio thread.
    void processBlock(TNWAudioBuffer<float> const& mainIn, TNWAudioBuffer<float>& out,
                      TNWAudioBuffer<float> const& sidechain, unsigned int n, bool sidechainActive);

    /// Hands one parameter's plain value to the active object (Comp Stereo Link follows the
    /// layout for mono inputs); with ParameterTransform::apply the object maps the value through
    /// its parameter transform first. HQ Mode then runs the HQ request. Audio thread.
    void setParameter(int index, float plainValue, TNWAbstractDSP::ParameterTransform transform);
    /// Before the first block after construction or reset, what setParameter does (an HQ switch
    /// the value asks for is built and swapped in at once, here): so that a value the host set
    /// before playback (a restored state) holds from the first block. True when it was handed
    /// over; false, with nothing done, once a block has begun. The preparing thread, while no
    /// block runs.
    bool setParameterBeforeFirstBlock(int index, float plainValue, TNWAbstractDSP::ParameterTransform transform);
    /// Records the host's playing state and hands it to the active object. Audio thread.
    void setIsPlaying(bool playing);
    /// The audio thread is about to hand over a block's parameters: from here on a request goes to
    /// the worker, as while audio runs, rather than building an object at once on the thread that
    /// delivers it. Audio thread.
    void blockStarting() noexcept { mAudioStarted = true; }
    /// Whether the host renders offline (faster or slower than real time, every block awaited):
    /// recorded here for the switch and handed to the active object. Where an offline render
    /// begins, a pending switch is completed at once (waiting for the worker) and the fade is
    /// full. Audio thread, or the preparing thread.
    void setNonRealtime(bool nonRealtime);

    /// Prepares for playback with an unchanged configuration: waits for the worker, completes a
    /// built switch at once, sets the switch fade full, clears the converters, gains, power
    /// crossfade and dry delay, resets the active object. Not while a block runs.
    void reset();

    /// The latency to report to the host, in host samples: the upcoming object's while a built
    /// switch waits, else the active one's. Any thread.
    int getLatencySamples() const;

    /// The object that processes audio. Audio thread (and the preparing thread between blocks).
    std::shared_ptr<TNWAbstractDSP> const& getActiveDSP() const noexcept { return mActiveDSP; }
    TNWAbstractDSP::HostConfig const& getHostConfig() const noexcept { return mHostConfig; }
    unsigned int getOversamplingFactor() const noexcept { return mOversamplingFactor; }
    bool isPlaying() const noexcept { return mIsPlaying; }
    bool isNonRealtime() const noexcept { return mNonRealtime; }
    /// The mode of the active object, and the mode last requested.
    bool isHQActive() const noexcept { return mHQActive.load(); }
    bool isHQRequested() const noexcept { return mHQRequested.load(); }
    bool isSwitchPending() const noexcept { return mSwitchPending.load(); }
    bool isUpcomingReady() const noexcept { return mUpcomingReady.load(); }
    /// Latency of the up- plus the down-converter, host samples.
    double getConverterLatency() const noexcept { return mConverterLatency; }
    /// Delay capacity of the dry path, host samples.
    unsigned int getMaxLatency() const noexcept;

    /// A new object became active: first this (the processor reports the latency) ...
    RivetSignals::Signal<void()> latencyChanged;
    /// ... then this (the processor republishes the host information).
    RivetSignals::Signal<void()> dspChanged;

    /// The dry half of the power switch: the main input, delayed by the active latency, and the
    /// linear crossfade between it and the processed signal.
    class DryPath
    {
    public:
        DryPath(unsigned int numChannels, unsigned int maxBlockSize, double sampleRate, unsigned int maxLatency);

        /// Takes the block's dry main input (before any fade or gain) with the channel rule.
        void write(TNWAudioBuffer<float> const& mainInput, unsigned int n);
        /// Mixes the dry signal, `latency` samples back, into `out` by the crossfader's state.
        void apply(TNWAudioBuffer<float>& out, unsigned int n, unsigned int latency);
        /// Silence in the delay line.
        void clear();

        unsigned int getMaxLatency() const noexcept { return maxLatency; }
        /// State true: processed; false: dry.
        TNWCrossfaded<float, bool>& crossfader() noexcept { return fader; }

    private:
        unsigned int numChannels;
        unsigned int maxLatency;
        TNWAudioBuffer<float> dryBuffer;
        TNWCrossfaded<float, bool> fader;
        std::unique_ptr<TNWDelay<float>> delay;
    };

private:
    struct Converters
    {
        TNWSRC mUpConverter;
        TNWSRC mDownConverter;
        TNWSRC mSidechainUpConverter;
    };

    void processInternal(unsigned int n, TNWAudioBuffer<float> const& sidechain, bool sidechainActive);
    /// The sidechain's n samples bounded into the host-rate input when `heard`, else silence there.
    void takeSidechain(TNWAudioBuffer<float> const& sidechain, unsigned int n, bool heard);
    /// The HQ request of parameter 16.
    void requestHQ(bool wantHQ);
    void initUpcomingDSP();
    void swapInUpcomingDSP(bool checkFade, bool cleanupOnWorker);
    void cleanupInactiveDSP(bool onWorker);
    /// The build of a switch failed: the current mode stays.
    void withdrawFailedSwitch();
    /// Offline only: lets a pending switch's worker jobs finish before the caller goes on.
    void awaitWorkerWhenOffline();
    /// Block path: a switch whose object is ready starts its fade-out, or, before any audio has
    /// gone through the host, swaps at once.
    void beginReadySwitch();
    std::shared_ptr<TNWAbstractDSP> makeDSP(unsigned int factor) const;
    void resetConverters();
    /// Sets up the converters and the oversampled buffers, once: at construction with HQ on, else
    /// with the first oversampled object (on the worker, while the audio thread leaves them alone).
    void prepareOversampling();
    /// Latency of an up- and a down-converter pair by `factor` at `rate`, host samples (throws the
    /// converters' error for a rate they refuse).
    static double converterLatency(double rate, unsigned int factor);
    /// The host latency of an object of this factor that reports `own` samples.
    int hostLatency(unsigned int own, bool oversampled) const;
    /// In host samples: an oversampled object's latency / factor + the converters', truncated.
    int hostLatency(TNWAbstractDSP const& dsp) const;

    DSPFactory mFactory;
    TNWAbstractDSP::HostConfig mHostConfig;
    std::uint32_t mOversamplingFactor;
    bool mIsPlaying = false;
    bool mNonRealtime = false;
    bool mAudioStarted = false;
    /// A block part has gone through the host since construction or reset: a switch fades.
    bool mSounding = false;
    /// The fade is going down for the switch whose object is ready. Audio thread.
    bool mFadingForSwitch = false;
    std::atomic<std::int32_t> mUpcomingLatencySamples{0};
    std::atomic<std::int32_t> mLatencySamples{0};
    double mConverterLatency = 0.0;
    std::shared_ptr<TNWAbstractDSP> mUpcomingDSP, mActiveDSP, mInactiveDSP;
    std::unique_ptr<TNWEasingFloat<float>> mFade;
    std::unique_ptr<Converters> mConverters;
    std::unique_ptr<TNWAudioBuffer<float>> mOversampledInput;
    std::unique_ptr<TNWAudioBuffer<float>> mOversampledOutput;
    std::unique_ptr<TNWAudioBuffer<float>> mHostInput;
    std::unique_ptr<TNWAudioBuffer<float>> mHostMainInput, mHostSidechainInput;
    std::unique_ptr<TNWAudioBuffer<float>> mHostOutput;
    std::unique_ptr<DryPath> mDryPath;
    std::unique_ptr<TNWEasingFloat<float>> mPreGain, mPostGain;
    std::atomic<bool> mSwitchPending{false}, mUpcomingReady{false}, mHQActive{false}, mHQRequested{false};
    /// After a failed build: requests for the other mode wait until parameter 16 shows the active one.
    std::atomic<bool> mRetryBlocked{false};
    /// The sidechain's up-converter is not running; the oversampled sidechain holds silence.
    bool mSidechainIdle = false;
    /// The host-rate sidechain input holds silence (it is not heard).
    bool mHostSidechainSilent = false;
    std::unique_ptr<TNWAudioBuffer<float>> mOversampledMainInput, mOversampledSidechainInput;
    /// Declared last: destroyed first, so no job runs on a half-destroyed host.
    TNWSingleFunctionWorkThread mWorker;
};
