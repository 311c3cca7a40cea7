// TNWPublicDSP: the DSP host, the one object through which the audio processor drives the product's
// signal processing. It owns the product DSP object and runs it at the host rate or, in HQ mode,
// oversampled between three sample-rate converters (main input up, sidechain up, main output
// down). Around the object it applies, per block part: flush-to-zero, the master on/off switch as
// a 50 ms linear crossfade to the dry input delayed by the active latency, the pre-process and
// post-process gains, the Reset Meters trigger, and the fade that hides an HQ switch.
//
// A block longer than the configuration's chunk length (HostConfig::chunkLength) runs as
// consecutive chunks of it: the DSP objects are built with the chunk as their largest block, and the
// host's own buffers, converters and ramps are sized by it, so that an instance's memory does not
// follow the host's maximum block. The object's meters still report once per block part: the host
// tells it where each call stands in the part (TNWAbstractDSP::setChunkPosition), and the caller
// may carry one part over several calls (setNextCallPosition).
//
// Only the object for the mode asked at construction is built then; the other mode's is built when
// a switch first asks for it.
//
// HQ switch: the object for the other mode is built on the host's worker thread while the active
// object keeps sounding. Once it is ready, input and output fade to silence, the new object is
// swapped in at the sample where the fade reaches exactly 0 (the block is processed in two parts
// there, so the swap never waits for the next block), taking over the old object's parameter slots
// and transport state; the new latency is announced through latencyChanged and then dspChanged,
// the fade rises again and the old object is released on the worker: the only silence is the
// fade's, whatever the block size. A request is never dropped: it records the mode wanted, and
// the block path moves the switch on. A request that returns to the running object's mode before
// the swap cancels the switch: the fade turns back to full, and once it is there the object built
// for the other mode is released (a request for that mode meanwhile takes it up again, without a
// new build). A request that comes while the worker still releases the last switch's object is
// taken up once that is done. A switch whose object is ready before any audio has gone through the
// host swaps at once, without a fade. Before the first block after construction or reset a request
// posts its build too (never building on the calling thread): the caller may await the build
// (awaitSwitchBuild, not holding up the audio thread) and then have it take over at once
// (completeSwitchBeforeFirstBlock); a block that comes first runs on the object that exists, and
// the new one takes over through the fade. A job the worker's queue refuses (it is full) is posted
// again at the next block part, so no request is lost.
//
// Switch states (pending, ready): idle (no, no), building (yes, no), ready (yes, yes), releasing
// (yes, no; the worker clears pending once it has taken the released objects over).
//
// HQ on, the sidechain's up-converter runs only while the active object listens to the sidechain
// (and it is active): otherwise the object gets silence in its place, and the converter starts
// again from silence when listening resumes (the key's blend ramps in from the main signal).
//
// When the host renders offline (setNonRealtime), the switch does not race the worker in wall-clock
// time: the block path waits for the worker's build (and for a release still running before it),
// so that the fade starts in the block part that asked for the switch on every run; a switch still
// pending when an offline render begins is completed before its first sample. Two offline renders
// of the same automation then switch at the same samples.
//
// A build that throws (on the worker) leaves the current mode running: the request is withdrawn,
// and the failed mode is not requested again until parameter 16 has shown the active mode, so a
// failing build is not retried every block part.
//
// Threads: constructed, reset and destroyed on the thread that prepares playback, never while a
// block runs; processBlock, setParameter, setIsPlaying and setNonRealtime on the audio thread
// (setParameterBeforeFirstBlock and completeSwitchBeforeFirstBlock on the preparing thread while no
// block runs); awaitSwitchBuild on any thread but the audio thread and the worker;
// getLatencySamples on any thread. The audio thread never builds or destroys a DSP object while
// audio runs; it allocates nothing and takes no lock: build and release jobs go to the worker
// through its lock-free hand-over. Only an offline render waits for the worker, as above. The
// signals' slots run on the thread that swaps (the audio thread while audio runs).
#pragma once

#include "platform/signals/RivetSignals.h"

#include "dsp/TNWAbstractDSP.h"
#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWCrossfaded.h"
#include "dsp/TNWDelay.h"
#include "dsp/TNWEasingFloat.h"
#include "dsp/TNWSRC.h"
#include "dsp/TNWSingleFunctionWorkThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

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
    /// `workerQueueLength` is how many jobs the worker may hold at once (tests shorten it).
    TNWPublicDSP(TNWAbstractDSP::HostConfig const& config, bool hqOn, DSPFactory factory = productFactory(),
                 std::uint32_t workerQueueLength = TNWSingleFunctionWorkThread::capacity);
    /// Stops the worker first (a running build finishes), then releases everything here.
    ~TNWPublicDSP();

    TNWPublicDSP(TNWPublicDSP const&) = delete;
    TNWPublicDSP& operator=(TNWPublicDSP const&) = delete;

    /// One block part of n samples (1 to the maximum block size), in chunks of at most the chunk
    /// length. `mainIn` may have fewer or more
    /// channels than configured (a mono input fills every channel); `out` has at least the
    /// configured main output channels and may be `mainIn` itself; `sidechain` is read only with
    /// sidechain channels configured and `sidechainActive`, and only while the active object
    /// listens to it (else it gets silence in its place). Non-finite and subnormal input samples
    /// count as 0, and every input sample is limited to +-1000 (+60 dBFS). Audio thread.
    void processBlock(TNWAudioBuffer<float> const& mainIn, TNWAudioBuffer<float>& out,
                      TNWAudioBuffer<float> const& sidechain, unsigned int n, bool sidechainActive);
    /// Where the next processBlock call stands in the caller's block part, for the meters that
    /// report once per part: whether it carries on the part the last call began, and whether it
    /// ends it. For that call only; a part of one call (false, true) unless set. Audio thread.
    void setNextCallPosition(bool continuesPart, bool endsPart) noexcept;

    /// Hands one parameter's plain value to the active object (Comp Stereo Link follows the
    /// layout for mono inputs); with ParameterTransform::apply the object maps the value through
    /// its parameter transform first. HQ Mode then runs the HQ request. Audio thread.
    void setParameter(int index, float plainValue, TNWAbstractDSP::ParameterTransform transform);
    /// Before the first block after construction or reset, what setParameter does (an HQ switch
    /// the value asks for has its build posted to the worker): so that a value the host set
    /// before playback (a restored state) holds from the first block. True when it was handed
    /// over; false, with nothing done, once a block has begun. The preparing thread, while no
    /// block runs.
    bool setParameterBeforeFirstBlock(int index, float plainValue, TNWAbstractDSP::ParameterTransform transform);
    /// Returns once the worker has done what was posted before the call (a switch's build among
    /// them). Blocks may run meanwhile. Any thread but the worker and the audio thread.
    void awaitSwitchBuild();
    /// Before the first block after construction or reset: a switch whose object is built takes
    /// over at once, here, without a fade (a built object no longer wanted is released). True when
    /// no block had begun; false, with nothing done, once one has. The preparing thread, while no
    /// block runs.
    bool completeSwitchBeforeFirstBlock();
    /// Records the host's playing state and hands it to the active object. Audio thread.
    void setIsPlaying(bool playing);
    /// The audio thread is about to hand over a block's parameters: from here on the values go
    /// over as while audio runs (setParameterBeforeFirstBlock and completeSwitchBeforeFirstBlock
    /// do nothing, and offline a request's build is awaited in the block). Audio thread.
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
    /// Whether HQ Mode handed over again as the active object holds it would change nothing: no
    /// switch pending, none built and waiting, no failed switch blocking requests, and the mode
    /// last requested is the parameter's. Audio thread.
    bool isHQRequestSettled() const noexcept;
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

    /// One part of a chunk: `n` samples from sample `offset` of the chunk's input and output and
    /// from sample `sidechainOffset` of the block's sidechain; `endsPart` when the object's meters
    /// report with it.
    void processInternal(unsigned int offset, unsigned int n, TNWAudioBuffer<float> const& sidechain,
                         unsigned int sidechainOffset, bool sidechainActive, bool endsPart);
    /// The sidechain's n samples from `offset` bounded into the part's host-rate input when
    /// `heard`, else silence there.
    void takeSidechain(TNWAudioBuffer<float> const& sidechain, unsigned int offset, unsigned int n, bool heard);
    /// The HQ request of parameter 16: records the mode wanted and moves the switch on.
    void requestHQ(bool wantHQ);
    /// Moves the switch on from what the worker has done and the mode wanted: posts a build, starts
    /// the fade (or, before anything sounded, swaps at once), releases an object no longer wanted
    /// once the fade is back at full. The audio thread, or the preparing thread before the first
    /// block. Offline on the audio thread it waits for the worker's build.
    void advanceSwitch();
    /// Posts the build and release jobs the worker's queue refused before; false while one still
    /// waits for room.
    bool retryOwedJobs();
    /// A build the worker reported as failed: the current mode stays, and requests for the failed
    /// one wait until parameter 16 shows the active mode.
    void takeFailedBuild();
    /// Waits until the worker has finished the switch's jobs (posting those it refused before).
    void awaitWorker();
    /// Offline, on the audio thread: awaitWorker while a switch's build or release runs.
    void awaitWorkerWhenOffline();
    /// A built switch takes over now without a fade, or is released when no longer wanted; the
    /// fade is full afterwards.
    void finishReadySwitchAtOnce();
    void initUpcomingDSP(bool hq);
    void swapInUpcomingDSP(bool checkFade, bool cleanupOnWorker);
    void cleanupInactiveDSP(bool onWorker);
    /// The built object, no longer wanted, goes to the worker to be released.
    void releaseUpcoming();
    /// The build of a switch failed (on the worker): the switch ends.
    void withdrawFailedSwitch();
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
    /// What the DSP objects are built for: mHostConfig with the chunk length as the largest block.
    TNWAbstractDSP::HostConfig mDSPConfig;
    /// The longest stretch of a block processed at once, host samples.
    unsigned int mChunkLength;
    std::uint32_t mOversamplingFactor;
    bool mIsPlaying = false;
    bool mNonRealtime = false;
    bool mAudioStarted = false;
    /// The active object's last call left its block part open: the next one carries it on.
    bool mPartOpen = false;
    /// setNextCallPosition's values for the next processBlock call.
    bool mNextCallContinuesPart = false;
    bool mNextCallEndsPart = true;
    /// A block part has gone through the host since construction or reset: a switch fades.
    bool mSounding = false;
    /// The fade is going down for the switch whose object is ready. Audio thread.
    bool mFadingForSwitch = false;
    /// A build or a release the worker's queue refused, posted again at the next block part.
    bool mBuildOwed = false;
    bool mCleanupOwed = false;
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
    /// The views of a block part: mHostInput's channels, its main and sidechain channels and
    /// mHostOutput's, each from the part's first sample.
    std::unique_ptr<TNWAudioBuffer<float>> mPartInput, mPartMainInput, mPartSidechainInput, mPartOutput;
    std::unique_ptr<DryPath> mDryPath;
    std::unique_ptr<TNWEasingFloat<float>> mPreGain, mPostGain;
    std::atomic<bool> mSwitchPending{false}, mUpcomingReady{false}, mHQActive{false}, mHQRequested{false};
    /// After a failed build: requests for the other mode wait until parameter 16 shows the active one.
    std::atomic<bool> mRetryBlocked{false};
    /// Set by the worker when a build failed, before it ends the switch; taken by the block path.
    std::atomic<bool> mBuildFailed{false};
    /// The sidechain's up-converter is not running; the oversampled sidechain holds silence.
    bool mSidechainIdle = false;
    /// The host-rate sidechain input holds silence (it is not heard).
    bool mHostSidechainSilent = false;
    std::unique_ptr<TNWAudioBuffer<float>> mOversampledMainInput, mOversampledSidechainInput;
    /// Declared last: destroyed first, so no job runs on a half-destroyed host.
    TNWSingleFunctionWorkThread mWorker;
};
