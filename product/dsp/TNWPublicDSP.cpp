#include "product/dsp/TNWPublicDSP.h"

#include "vector/TNWDispatch.h"
#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Sequences.h"

#include "product/defs/TNWParameterTable.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

namespace
{
/// Every target change of the host ramps with this factor (a ramp lasts at least a quarter of the
/// value's full-range time).
constexpr float rampFactor = 0.25f;

unsigned int count(std::int32_t n) { return n > 0 ? static_cast<unsigned int>(n) : 0u; }

/// The configuration's chunk length (what every buffer of a block is sized by) and channel counts
/// (a negative one as 0).
struct Sizes
{
    explicit Sizes(TNWAbstractDSP::HostConfig const& c)
        : chunk(count(c.chunkLength())),
          numIn(count(c.numInputChannels)),
          numOut(count(c.numOutputChannels)),
          numSidechain(count(c.numSidechainChannels))
    {
    }
    unsigned int chunk, numIn, numOut, numSidechain;
};

/// The configuration a DSP object is built for: the host's, with the chunk as its largest block.
TNWAbstractDSP::HostConfig chunkConfig(TNWAbstractDSP::HostConfig config)
{
    config.maxBlockSize = config.chunkLength();
    return config;
}

/// Takes n samples of every channel by the channel rule (equal counts one to one, a mono source
/// into every channel, else the smaller count), each through copy(in, out, n); channels the source
/// cannot fill become silent rather than keeping an older block.
template <typename CopyChannel>
void byChannelRule(TNWAudioBuffer<float>& dest, TNWAudioBuffer<float> const& source, unsigned int n, CopyChannel copy,
                   unsigned int sourceOffset = 0)
{
    unsigned int const numSource = source.numChannels();
    for (unsigned int c = 0; c < dest.numChannels(); ++c)
    {
        if (numSource == 1 || c < numSource)
            copy(source.channel(numSource == 1 ? 0 : c) + sourceOffset, dest.channel(c), n);
        else
            std::memset(dest.channel(c), 0, sizeof(float) * n);
    }
}

void copyByChannelRule(TNWAudioBuffer<float>& dest, TNWAudioBuffer<float> const& source, unsigned int n)
{
    byChannelRule(dest, source, n, [](float const* in, float* out, unsigned int count) {
        if (in != out && count != 0)
            std::memcpy(out, in, sizeof(float) * count);
    });
}

/// The largest input magnitude the chain takes: +60 dBFS, far above any real signal. Beyond it the
/// converters' sums can overflow to infinities, and the compressor's memory of the level would
/// hold the sound down for a second or more after a burst; within it every state settles within
/// a fifth of a second.
constexpr float inputLimit = 1000.0f;

/// copyByChannelRule with every sample bounded: NaN, infinities and subnormals become +0 and samples
/// beyond +-inputLimit are limited to it; every other sample, -0 included, stays as it is. A NaN
/// would otherwise live on in the chain's filter states until a reset.
void takeBoundedInput(TNWAudioBuffer<float>& dest, TNWAudioBuffer<float> const& source, unsigned int n,
                      unsigned int sourceOffset = 0)
{
    byChannelRule(
        dest, source, n,
        [](float const* in, float* out, unsigned int count) { vTNW_vBoundedCopy(in, inputLimit, out, count); },
        sourceOffset);
}

/// Multiplies n samples of every channel by an eased value: per sample while it ramps, by its
/// value otherwise (nothing when that is exactly 1).
void applyEased(TNWAudioBuffer<float>& io, TNWEasingFloat<float> const& value, unsigned int n)
{
    if (value.isRamping())
    {
        for (unsigned int c = 0; c < io.numChannels(); ++c)
            vTNW_vMul(value.buffer(), io.channel(c), n);
    }
    else if (value.value() != 1.0f)
    {
        for (unsigned int c = 0; c < io.numChannels(); ++c)
            vTNW_vsMul(io.channel(c), value.value(), io.channel(c), n);
    }
}

/// An eased value of the host: at the host rate and block size, a ramp of the full range lasting
/// range / slope seconds.
std::unique_ptr<TNWEasingFloat<float>> makeEased(unsigned int blockSize, double rate, float range, float slopePerSecond)
{
    auto value = std::make_unique<TNWEasingFloat<float>>(TNWAudioConfig{blockSize, rate, nullptr, 1});
    value->span = range;
    value->rate = static_cast<float>(slopePerSecond / rate);
    return value;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// DryPath

TNWPublicDSP::DryPath::DryPath(unsigned int channels, unsigned int maxBlockSize, double sampleRate,
                               unsigned int maxLatency_)
    : numChannels(channels),
      maxLatency(maxLatency_),
      dryBuffer(channels, maxBlockSize),
      fader(maxBlockSize, sampleRate, 0)
{
    // 50 ms for the whole transition: range 1 at 20 per second.
    fader.setSwitchTime(50.0f);
    fader.reset(true);
    if (maxLatency != 0)
    {
        delay = std::make_unique<TNWDelay<float>>();
        delay->prepare(numChannels, maxBlockSize, maxLatency);
    }
}

void TNWPublicDSP::DryPath::write(TNWAudioBuffer<float> const& mainInput, unsigned int n)
{
    if (delay && mainInput.numChannels() == numChannels)
    {
        delay->write(mainInput, n);
        return;
    }
    copyByChannelRule(dryBuffer, mainInput, n);
    if (delay)
        delay->write(dryBuffer, n);
}

void TNWPublicDSP::DryPath::apply(TNWAudioBuffer<float>& out, unsigned int n, unsigned int latency)
{
    latency = std::min(latency, maxLatency);
    if (!fader.isTransitioning())
    {
        if (fader.getState())
            return;
        if (delay)
            delay->read(latency, out, n);
        else
            copyByChannelRule(out, dryBuffer, n);
        return;
    }

    if (delay)
        delay->read(latency, dryBuffer, n);
    bool const fromOn = fader.getState();
    TNWEasingFloat<float> const& x = fader.crossfade();
    for (unsigned int c = 0; c < numChannels; ++c)
    {
        float* o = out.channel(c);
        float const* d = dryBuffer.channel(c);
        // The weight x belongs to the signal the transition heads for.
        float const* towards = fromOn ? d : o;
        float const* from = fromOn ? o : d;
        if (x.isRamping())
            vTNW_vCrossfade(towards, from, x.buffer(), o, n);
        else if (x.value() == 0.0f)
        {
            if (!fromOn)
                std::memcpy(o, d, sizeof(float) * n);
        }
        else if (x.value() == 1.0f)
        {
            if (fromOn)
                std::memcpy(o, d, sizeof(float) * n);
        }
        else
            vTNW_vsMulsMulAdd(towards, x.value(), from, 1.0f - x.value(), o, n);
    }
}

void TNWPublicDSP::DryPath::clear()
{
    if (delay)
        delay->clear();
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

TNWPublicDSP::TNWPublicDSP(TNWAbstractDSP::HostConfig const& config, bool hqOn, DSPFactory factory,
                           std::uint32_t workerQueueLength)
    : mFactory(std::move(factory)),
      mHostConfig(config),
      mDSPConfig(chunkConfig(config)),
      mChunkLength(count(config.chunkLength())),
      mOversamplingFactor(config.sampleRate <= 96000.0 ? 4u : 2u),
      mWorker(workerQueueLength)
{
    // Above the product's rates its delay lines, tables and filters would only grow.
    if (!(config.sampleRate <= maxHostSampleRate))
        throw std::runtime_error("TNWPublicDSP: host sample rate is out of bounds");

    // The worker (a member) already runs: it is needed by the first switch only.
    auto const [chunk, numIn, numOut, numSidechain] = Sizes(config);
    double const rate = config.sampleRate;
    unsigned int const F = mOversamplingFactor;

    // The object for the mode asked now; the other one is built when a switch asks for it.
    mActiveDSP = makeDSP(hqOn ? F : 0);

    // The converters' latency (their design's, known without setting them up for blocks); a rate
    // the converters cannot take ends the construction with their message. The converters and the
    // oversampled buffers themselves are set up with the first oversampled object.
    mConverters = std::make_unique<Converters>();
    mConverterLatency = converterLatency(rate, F);
    if (hqOn)
        prepareOversampling();

    // The dry path holds the larger latency of the two modes, the other one's as its object would
    // report it.
    unsigned int const otherFactor = hqOn ? 0u : F;
    int const otherLatency = hostLatency(mFactory.latency(mHostConfig, otherFactor), otherFactor != 0);
    unsigned int const maxLatency = static_cast<unsigned int>(std::max({hostLatency(*mActiveDSP), otherLatency, 0}));

    mFade = makeEased(chunk, rate, 1.0f, 20.0f);
    mFade->lowerLimit = 0.0f;
    mFade->upperLimit = 1.0f;
    mFade->jumpTo(1.0f);

    mUpcomingReady = false;
    mHQActive = hqOn;
    mHQRequested = hqOn;
    mSwitchPending = false;

    mLatencySamples = hostLatency(*mActiveDSP);
    mUpcomingLatencySamples = mLatencySamples.load();

    mHostInput = std::make_unique<TNWAudioBuffer<float>>(numIn + numSidechain, chunk);
    mHostMainInput = std::make_unique<TNWAudioBuffer<float>>(*mHostInput, 0, numIn);
    if (numSidechain != 0)
        mHostSidechainInput = std::make_unique<TNWAudioBuffer<float>>(*mHostInput, numIn, numIn + numSidechain);
    mHostOutput = std::make_unique<TNWAudioBuffer<float>>(TNWAudioBuffer<float>::unboundView(numOut));
    mPartInput = std::make_unique<TNWAudioBuffer<float>>(*mHostInput, 0, numIn + numSidechain);
    mPartMainInput = std::make_unique<TNWAudioBuffer<float>>(*mHostInput, 0, numIn);
    if (numSidechain != 0)
        mPartSidechainInput = std::make_unique<TNWAudioBuffer<float>>(*mHostInput, numIn, numIn + numSidechain);
    mPartOutput = std::make_unique<TNWAudioBuffer<float>>(TNWAudioBuffer<float>::unboundView(numOut));

    mDryPath = std::make_unique<DryPath>(numOut, chunk, rate, maxLatency);

    // 0 dB at first; the first targets are taken at once, as after a reset.
    mPreGain = makeEased(chunk, rate, 12.0f, 240.0f);
    mPostGain = makeEased(chunk, rate, 12.0f, 240.0f);
    for (auto* gain : {mPreGain.get(), mPostGain.get()})
    {
        gain->addOperation(0);
        gain->jumpTo(0.0f);
        gain->reset();
    }
}

TNWPublicDSP::~TNWPublicDSP() = default;

std::shared_ptr<TNWAbstractDSP> TNWPublicDSP::makeDSP(unsigned int factor) const
{
    std::shared_ptr<TNWAbstractDSP> dsp = mFactory.build(mDSPConfig, factor);
    dsp->reset();
    return dsp;
}

double TNWPublicDSP::converterLatency(double rate, unsigned int factor)
{
    // The same at every block length and channel count: learned once per rate and factor from a
    // pair set up for one-sample blocks.
    static std::mutex mutex;
    static std::map<std::pair<double, unsigned int>, double> known;
    std::lock_guard<std::mutex> const lock(mutex);
    auto const found = known.find({rate, factor});
    if (found != known.end())
        return found->second;
    TNWSRC up, down;
    unsigned int upSource = 1, downSource = factor;
    up.setup(&upSource, nullptr, 1, 0, 0, rate, rate * factor);
    down.setup(&downSource, nullptr, 1, 0, 0, rate * factor, rate);
    double const latency = up.getLatency() / factor + down.getLatency();
    known.emplace(std::make_pair(rate, factor), latency);
    return latency;
}

void TNWPublicDSP::prepareOversampling()
{
    if (mConverters->mUpConverter.isSetUp())
        return;
    auto const [chunk, numIn, numOut, numSidechain] = Sizes(mHostConfig);
    double const rate = mHostConfig.sampleRate;
    unsigned int const F = mOversamplingFactor;
    {
        unsigned int source = chunk;
        mConverters->mUpConverter.setup(&source, nullptr, numIn, 0, 0, rate, rate * F);
    }
    if (numSidechain != 0)
    {
        unsigned int source = chunk;
        // The key reaches the output only through the gain, so its converter's rounding may
        // differ from the main path's: it takes the cheaper branches at every block length.
        mConverters->mSidechainUpConverter.setUpConversionByBranches(true);
        mConverters->mSidechainUpConverter.setup(&source, nullptr, numSidechain, 0, 0, rate, rate * F);
    }
    {
        unsigned int source = chunk * F;
        mConverters->mDownConverter.setup(&source, nullptr, numOut, 0, 0, rate * F, rate);
    }
    resetConverters();

    mOversampledInput = std::make_unique<TNWAudioBuffer<float>>(numIn + numSidechain, chunk * F);
    mOversampledOutput = std::make_unique<TNWAudioBuffer<float>>(numOut, chunk * F);
    mOversampledMainInput = std::make_unique<TNWAudioBuffer<float>>(*mOversampledInput, 0, numIn);
    if (numSidechain != 0)
        mOversampledSidechainInput =
            std::make_unique<TNWAudioBuffer<float>>(*mOversampledInput, numIn, numIn + numSidechain);
}

void TNWPublicDSP::resetConverters()
{
    mConverters->mUpConverter.reset(false);
    mConverters->mDownConverter.reset(false);
    mConverters->mSidechainUpConverter.reset(true);
}

int TNWPublicDSP::hostLatency(TNWAbstractDSP const& dsp) const
{
    return hostLatency(dsp.getLatencySamples(), dsp.isOversampled);
}

int TNWPublicDSP::hostLatency(unsigned int own, bool oversampled) const
{
    if (!oversampled)
        return static_cast<int>(own);
    return static_cast<int>(std::trunc(double(own) / mOversamplingFactor + mConverterLatency));
}

unsigned int TNWPublicDSP::getMaxLatency() const noexcept { return mDryPath->getMaxLatency(); }

int TNWPublicDSP::getLatencySamples() const
{
    // A built object that is no longer wanted (its switch cancelled) is not the one to come.
    if (mSwitchPending.load() && mUpcomingReady.load() && mHQRequested.load() != mHQActive.load())
        return mUpcomingLatencySamples.load();
    return mLatencySamples.load();
}

// ---------------------------------------------------------------------------------------------
// Block path

void TNWPublicDSP::processBlock(TNWAudioBuffer<float> const& mainIn, TNWAudioBuffer<float>& out,
                                TNWAudioBuffer<float> const& sidechain, unsigned int n, bool sidechainActive)
{
    assert(n <= count(mHostConfig.maxBlockSize));
    // A block has begun: from here on a request's build is awaited only offline, never built here.
    mAudioStarted = true;
    bool const callContinuesPart = mNextCallContinuesPart;
    bool const callEndsPart = mNextCallEndsPart;
    mNextCallContinuesPart = false;
    mNextCallEndsPart = true;
    if (!callContinuesPart)
        mPartOpen = false;
    // In chunks of at most the chunk length, each taken in just before it is processed: the output
    // may be the input, and a chunk writes only where it was read. Within a chunk, in parts: a
    // switch's fade-out ends a part at the sample where it reaches 0, so that the next part starts
    // with the swap rather than the next block.
    for (unsigned int chunkStart = 0; chunkStart < n; chunkStart += mChunkLength)
    {
        unsigned int const length = std::min(mChunkLength, n - chunkStart);
        takeBoundedInput(*mHostMainInput, mainIn, length, chunkStart);
        mHostOutput->pointAt(out, 0, length);
        if (chunkStart != 0)
            mHostOutput->pointIntoAt(out, chunkStart);
        unsigned int done = 0;
        while (done < length)
        {
            advanceSwitch();
            unsigned int part = length - done;
            bool fadeEnds = false;
            if (mFadingForSwitch)
                if (unsigned int const left = mFade->rampSamplesLeft(); left != 0 && left <= part)
                {
                    part = left;
                    fadeEnds = true;
                }
            // The object's meters report once for the host's part: where the fade-out ends the
            // part ends too (the swap may follow), as it does with the call's last chunk unless
            // the next call carries it on.
            bool const last = chunkStart + done + part == n;
            processInternal(done, part, sidechain, chunkStart + done, sidechainActive,
                            fadeEnds || (last && callEndsPart));
            done += part;
        }
    }
}

void TNWPublicDSP::setNextCallPosition(bool continuesPart, bool endsPart) noexcept
{
    mNextCallContinuesPart = continuesPart;
    mNextCallEndsPart = endsPart;
}

void TNWPublicDSP::takeSidechain(TNWAudioBuffer<float> const& sidechain, unsigned int offset, unsigned int n,
                                 bool heard)
{
    // Unheard (inactive, or the object does not listen) the sidechain is silence, written once.
    if (heard)
    {
        takeBoundedInput(*mPartSidechainInput, sidechain, n, offset);
        mHostSidechainSilent = false;
    }
    else if (!mHostSidechainSilent)
    {
        for (unsigned int c = 0; c < mHostSidechainInput->numChannels(); ++c)
            std::memset(mHostSidechainInput->channel(c), 0, sizeof(float) * mHostInput->length());
        mHostSidechainSilent = true;
    }
}

void TNWPublicDSP::processInternal(unsigned int offset, unsigned int n, TNWAudioBuffer<float> const& sidechain,
                                   unsigned int sidechainOffset, bool sidechainActive, bool endsPart)
{
    vTNW_dazftzSentry const dazftz;

    mPartInput->pointIntoAt(*mHostInput, offset);
    mPartMainInput->pointIntoAt(*mHostMainInput, offset);
    if (mPartSidechainInput)
        mPartSidechainInput->pointIntoAt(*mHostSidechainInput, offset);
    mPartOutput->pointIntoAt(*mHostOutput, offset);
    TNWAudioBuffer<float>& input = *mPartInput;
    TNWAudioBuffer<float>& mainInput = *mPartMainInput;
    TNWAudioBuffer<float>& output = *mPartOutput;

    {
        TNWAbstractDSP& dsp = *mActiveDSP;
        auto const& slots = dsp.getParameterSlots();
        float const power = slots[param::masterOnOff].value;
        if (slots[param::masterOnOff].changed)
            mDryPath->crossfader().setTarget(power != 0.0f);
        if (slots[param::masterOnOff].changed || slots[param::preprocessInputGain].changed)
            mPreGain->setTarget(power * slots[param::preprocessInputGain].value, rampFactor);
        if (slots[param::masterOnOff].changed || slots[param::postprocessOutputGain].changed)
            mPostGain->setTarget(slots[param::postprocessOutputGain].value * power, rampFactor);
        if (slots[param::resetMeters].rose)
            dsp.resetMeters();
    }
    mAudioStarted = true;
    mSounding = true;

    mDryPath->write(mainInput, n);

    TNWCrossfaded<float, bool>& crossfader = mDryPath->crossfader();
    crossfader.update();
    crossfader.crossfade().process(n);

    swapInUpcomingDSP(true, true);

    // Held for the part: a swap happens only above.
    TNWAbstractDSP& dsp = *mActiveDSP;
    dsp.setChunkPosition(mPartOpen, endsPart);
    mPartOpen = !endsPart;
    dsp.beginBlock();
    // Taken in only once the part's object is known: it says whether it listens.
    if (mHostSidechainInput)
        takeSidechain(sidechain, sidechainOffset, n, sidechainActive && dsp.listensToSidechain());

    mFade->process(n);
    bool const fadeInUse = mFade->isRamping() || mFade->value() != 1.0f;
    if (fadeInUse)
        applyEased(input, *mFade, n);

    mPreGain->process(n);
    applyEased(mainInput, *mPreGain, n);

    unsigned int processed = n;
    if (mHQActive.load())
    {
        TNWSRC& up = mConverters->mUpConverter;
        TNWSRC& down = mConverters->mDownConverter;
        TNWSRC& sidechainUp = mConverters->mSidechainUpConverter;
        unsigned int m = 0;
        processed = 0;
        if (up.isSetUp() && n <= up.getMaxSourceLength())
            up.processSrc(mainInput, n, *mOversampledMainInput, &m);
        if (mPartSidechainInput && sidechainUp.isSetUp() && n <= sidechainUp.getMaxSourceLength())
        {
            // Nothing hears the sidechain: silence takes its place, and the converter rests.
            if (!sidechainActive || !dsp.listensToSidechain())
            {
                if (!mSidechainIdle)
                    for (unsigned int c = 0; c < mOversampledSidechainInput->numChannels(); ++c)
                        std::memset(mOversampledSidechainInput->channel(c), 0,
                                    sizeof(float) * mOversampledInput->length());
                mSidechainIdle = true;
            }
            else
            {
                // Back from rest: the converter starts from silence, as a sidechain coming in would.
                if (mSidechainIdle)
                    sidechainUp.reset(true);
                mSidechainIdle = false;
                unsigned int sidechainLength = 0;
                sidechainUp.processSrc(*mPartSidechainInput, n, *mOversampledSidechainInput, &sidechainLength, true);
            }
        }
        dsp.process(*mOversampledMainInput, *mOversampledOutput, mOversampledSidechainInput.get(), m, sidechainActive);
        if (auto* sanitizer = dsp.getLatencySanitizer())
            sanitizer->process(*mOversampledOutput, m);
        if (down.isSetUp() && m <= down.getMaxSourceLength())
            down.processSrc(*mOversampledOutput, m, output, &processed);
        dsp.processPostDownsample(output, processed);
    }
    else
    {
        dsp.process(mainInput, output, mPartSidechainInput.get(), n, sidechainActive);
        dsp.processPostDownsample(output, n);
    }

    mPostGain->process(n);
    applyEased(output, *mPostGain, n);

    mDryPath->apply(output, n, static_cast<unsigned int>(std::max(mLatencySamples.load(), 0)));

    if (fadeInUse)
        applyEased(output, *mFade, processed);

    dsp.endBlock();
}

// ---------------------------------------------------------------------------------------------
// Parameters

void TNWPublicDSP::setParameter(int index, float plainValue, TNWAbstractDSP::ParameterTransform transform)
{
    TNWAbstractDSP& dsp = *mActiveDSP;
    if (index == param::compStereoLink)
    {
        // A mono input has nothing to link: mono out unlinked, stereo out fed the same detector.
        float value = plainValue;
        if (mHostConfig.numInputChannels == 1 && mHostConfig.numOutputChannels == 1)
            value = 0.0f;
        else if (mHostConfig.numInputChannels == 1 && mHostConfig.numOutputChannels == 2)
            value = 1.0f;
        dsp.setParameter(param::compStereoLink, value, transform);
        return;
    }
    dsp.setParameter(static_cast<unsigned int>(index), plainValue, transform);
    if (index == param::hqMode)
        requestHQ(dsp.getParameterSlots()[param::hqMode].value == 1.0f);
}

void TNWPublicDSP::setIsPlaying(bool playing)
{
    mIsPlaying = playing;
    mActiveDSP->setIsPlaying(playing);
}

bool TNWPublicDSP::isHQRequestSettled() const noexcept
{
    return !mSwitchPending.load() && !mUpcomingReady.load() && !mRetryBlocked.load() && !mBuildFailed.load()
           && mHQRequested.load() == (mActiveDSP->getParameterSlots()[param::hqMode].value == 1.0f);
}

bool TNWPublicDSP::setParameterBeforeFirstBlock(int index, float plainValue,
                                                TNWAbstractDSP::ParameterTransform transform)
{
    if (mAudioStarted)
        return false;
    setParameter(index, plainValue, transform);
    return true;
}

void TNWPublicDSP::awaitSwitchBuild() { mWorker.waitUntilIdle(); }

bool TNWPublicDSP::completeSwitchBeforeFirstBlock()
{
    if (mAudioStarted)
        return false;
    takeFailedBuild();
    finishReadySwitchAtOnce();
    return true;
}

void TNWPublicDSP::setNonRealtime(bool nonRealtime)
{
    bool const renderBegins = nonRealtime && !mNonRealtime;
    mNonRealtime = nonRealtime;
    mActiveDSP->setNonRealtime(nonRealtime);
    if (!renderBegins)
        return;
    // A switch asked for while the host ran in real time would otherwise land wherever the worker
    // happens to finish it, and a fade left half-way would start the render: both end here,
    // before the render's first sample.
    awaitWorker();
    takeFailedBuild();
    if (!mSwitchPending.load() && !mRetryBlocked.load() && mHQRequested.load() != mHQActive.load())
    {
        mSwitchPending = true;
        mBuildOwed = true;
        awaitWorker();
        takeFailedBuild();
    }
    finishReadySwitchAtOnce();
}

// ---------------------------------------------------------------------------------------------
// Switching
//
// The block path owns the switch. A request records the mode wanted (mHQRequested); advanceSwitch,
// before every block part and after every request, moves the switch on:
//   nothing pending, the other mode wanted   -> the build job posted (building)
//   built, the other mode wanted             -> the fade heads for 0 (before any sound: the swap)
//   the fade at exactly 0                    -> the swap, in processInternal; the fade heads for 1
//   built, the running mode wanted again     -> once the fade is back at 1, the object released
// The worker reports through atomics alone: mUpcomingReady once a build is done, mSwitchPending
// cleared once it has taken over the objects to release (or a build failed, mBuildFailed first).

bool TNWPublicDSP::retryOwedJobs()
{
    if (mCleanupOwed)
    {
        mCleanupOwed = !mWorker.post([this] { cleanupInactiveDSP(false); });
        if (mCleanupOwed)
            return false;
    }
    if (mBuildOwed)
    {
        // The object for the mode that is not running: a build is started only while nothing of a
        // switch is left, so the running mode cannot change before it is done.
        bool const hq = !mHQActive.load();
        mBuildOwed = !mWorker.post([this, hq] {
            try
            {
                initUpcomingDSP(hq);
            }
            catch (...)
            {
                withdrawFailedSwitch();
            }
        });
    }
    return !mBuildOwed;
}

void TNWPublicDSP::awaitWorker()
{
    // Twice at most: a job the queue refused goes in once the worker is idle.
    for (int round = 0; round < 2 && (mBuildOwed || mCleanupOwed || mWorker.isBusy()); ++round)
    {
        retryOwedJobs();
        mWorker.waitUntilIdle();
    }
}

void TNWPublicDSP::awaitWorkerWhenOffline()
{
    // Offline, samples do not pace the worker: the block path waits for a build or a release
    // instead of going on without it.
    if (mNonRealtime && mAudioStarted && mSwitchPending.load() && !mUpcomingReady.load())
        awaitWorker();
}

void TNWPublicDSP::takeFailedBuild()
{
    // The worker sets the flag before it ends the switch: once the switch is seen ended, a failure
    // is seen too.
    if (mSwitchPending.load() || !mBuildFailed.exchange(false))
        return;
    mRetryBlocked = true;
    mHQRequested = mHQActive.load();
}

void TNWPublicDSP::requestHQ(bool wantHQ)
{
    if (mRetryBlocked.load())
    {
        if (wantHQ != mHQActive.load())
            return;
        mRetryBlocked = false;
    }
    if (wantHQ != mHQRequested.load())
    {
        mHQRequested = wantHQ;
        // Back to the running object before the swap: its fade turns back to full.
        if (mFadingForSwitch && wantHQ == mHQActive.load())
        {
            mFade->setTarget(1.0f, rampFactor);
            mFadingForSwitch = false;
        }
    }
    advanceSwitch();
}

void TNWPublicDSP::advanceSwitch()
{
    retryOwedJobs();
    awaitWorkerWhenOffline();
    takeFailedBuild();
    if (!mSwitchPending.load() && !mRetryBlocked.load() && mHQRequested.load() != mHQActive.load())
    {
        // The active object keeps sounding meanwhile; the fade starts once the new one is ready.
        mSwitchPending = true;
        mBuildOwed = true;
        retryOwedJobs();
        // Offline the fade starts in this block part, whatever the worker's pace.
        awaitWorkerWhenOffline();
        takeFailedBuild();
    }
    if (!mUpcomingReady.load())
        return;
    if (mHQRequested.load() != mHQActive.load())
    {
        if (mFadingForSwitch)
            return;
        if (!mSounding)
        {
            // Nothing has sounded yet: the new object takes over from the first sample.
            swapInUpcomingDSP(false, true);
            return;
        }
        mFade->setTarget(0.0f, rampFactor);
        mFadingForSwitch = true;
    }
    else if (!mFade->isRamping() && mFade->value() == 1.0f)
    {
        // The switch was called off and the running object sounds in full again.
        releaseUpcoming();
    }
}

void TNWPublicDSP::finishReadySwitchAtOnce()
{
    if (mUpcomingReady.load())
    {
        if (mHQRequested.load() != mHQActive.load())
            swapInUpcomingDSP(false, true);
        else
            releaseUpcoming();
    }
    mFade->jumpTo(1.0f);
    mFadingForSwitch = false;
}

void TNWPublicDSP::initUpcomingDSP(bool hq)
{
    // The audio thread runs the other mode's object meanwhile and leaves the converters alone
    // while it runs at the host rate.
    if (hq)
        prepareOversampling();
    mUpcomingDSP = makeDSP(hq ? mOversamplingFactor : 0);
    if (hq)
        resetConverters();
    mUpcomingLatencySamples = hostLatency(*mUpcomingDSP);
    mUpcomingReady = true;
}

void TNWPublicDSP::withdrawFailedSwitch()
{
    // Runs where the build ran, before anyone sees the switch end: the active object never
    // stopped sounding, and the block path takes the failure up.
    mUpcomingDSP.reset();
    mBuildFailed = true;
    mSwitchPending = false;
}

void TNWPublicDSP::swapInUpcomingDSP(bool checkFade, bool cleanupOnWorker)
{
    if (!mSwitchPending.load())
        return;
    // With the fade check, only a fade-out that has just reached exactly 0 swaps.
    if (checkFade && (!mFadingForSwitch || mFade->value() != 0.0f))
        return;
    // Called off meanwhile: the built object is released instead (advanceSwitch).
    if (mHQRequested.load() == mHQActive.load())
        return;
    if (!mUpcomingReady.exchange(false))
        return;

    mHQActive = mHQRequested.load();
    if (mUpcomingDSP != mActiveDSP)
        mUpcomingDSP->takeOverStateFrom(*mActiveDSP);
    mInactiveDSP = mActiveDSP;
    mActiveDSP = mUpcomingDSP;
    // The new object's first call begins a part of its own.
    mPartOpen = false;
    mLatencySamples = hostLatency(*mActiveDSP);

    latencyChanged.emit();
    dspChanged.emit();

    if (mFadingForSwitch)
        mFade->setTarget(1.0f, rampFactor);
    else
        mFade->jumpTo(1.0f);
    mFadingForSwitch = false;
    cleanupInactiveDSP(cleanupOnWorker);
}

void TNWPublicDSP::releaseUpcoming()
{
    if (mUpcomingReady.exchange(false))
        cleanupInactiveDSP(true);
}

void TNWPublicDSP::cleanupInactiveDSP(bool onWorker)
{
    if (onWorker)
    {
        // Lock-free. A queue with no room now takes the job at a later block part; the switch
        // stays pending until then.
        mCleanupOwed = true;
        retryOwedJobs();
        return;
    }
    // The switch ends as soon as the objects are taken over here; they go at the end of the scope,
    // on this thread, while the next switch's build may already wait behind this job.
    std::shared_ptr<TNWAbstractDSP> const upcoming = std::move(mUpcomingDSP);
    std::shared_ptr<TNWAbstractDSP> const inactive = std::move(mInactiveDSP);
    mUpcomingDSP.reset();
    mInactiveDSP.reset();
    mSwitchPending = false;
}

void TNWPublicDSP::reset()
{
    awaitWorker();
    takeFailedBuild();
    mAudioStarted = false;
    mSounding = false;
    mPartOpen = false;
    mNextCallContinuesPart = false;
    mNextCallEndsPart = true;
    resetConverters();
    finishReadySwitchAtOnce();

    mDryPath->crossfader().crossfade().reset();
    mPreGain->reset();
    mPostGain->reset();
    mDryPath->clear();

    mActiveDSP->reset();
}
