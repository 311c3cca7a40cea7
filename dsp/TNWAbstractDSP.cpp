/*
 * Keeps the bookkeeping around a DSP object's blocks, while the audio processing itself is left to
 * derived classes. Setters store values and raise change flags, beginBlock turns a transport or
 * render start into one onPlaybackStarted call, and endBlock lowers the flags again, so a skipped
 * endBlock would carry them into the next block. Transport values, block calls and reset act on
 * this object first and then go down to its children; parameter values stay with the object they
 * were set on.
 */
#include "dsp/TNWAbstractDSP.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace
{
/// A count from the host: a negative one is taken as none.
std::uint32_t count(std::int32_t n) { return n > 0 ? static_cast<std::uint32_t>(n) : 0u; }
// Lets factor 0 (not oversampled) multiply sizes and rates as 1 instead of wiping them out.
std::uint32_t factorOrOne(unsigned int f) { return f == 0 ? 1u : f; }
} // namespace

// Flags add up within a block: false to true to false leaves rose and fell both set, previous true
// and value false.
void TNWAbstractDSP::TrackedFlag::update(bool v) noexcept
{
    if (v == value)
        return;
    previous = value;
    value = v;
    rose |= v && !previous;
    fell |= previous && !v;
    changed = true;
}

void TNWAbstractDSP::TrackedFlag::endBlock() noexcept
{
    changed = rose = fell = false;
    previous = value;
}

// Members initialise in the header's declaration order, which the list relies on: the host sizes
// divide blockSize and sampleRate, and the configurations share the resetter. With a maximum block
// of 512 at 48000 Hz and factor 4, blockSize is 2048, sampleRate 192000 and hostBlockSize 512
// again. `specs` is read only during construction.
TNWAbstractDSP::TNWAbstractDSP(HostConfig const& config, unsigned int factor, TNWParameterSpec const* specs,
                               unsigned int numParameters_, unsigned int numHostMeterValues, unsigned int numMeters,
                               ParameterFunction transform, ParameterFunction normalise)
    : hostConfig(config),
      oversamplingFactor(factor),
      blockSize(count(config.maxBlockSize) * factorOrOne(factor)),
      sampleRate(config.sampleRate * factorOrOne(factor)),
      numInputChannels(count(config.numInputChannels)),
      numOutputChannels(count(config.numOutputChannels)),
      numSidechainChannels(count(config.numSidechainChannels)),
      hostBlockSize(factor != 0 ? blockSize / factor : blockSize),
      hostSampleRate(factor != 0 ? sampleRate / factor : config.sampleRate),
      numParameters(numParameters_),
      isOversampled(factor != 0),
      resetter(std::make_shared<TNWResetter>()),
      configMain{blockSize, sampleRate, resetter, std::max(numInputChannels, numOutputChannels)},
      configInput{blockSize, sampleRate, resetter, numInputChannels},
      configMono{blockSize, sampleRate, resetter, 1},
      configStereo{blockSize, sampleRate, resetter, 2},
      configHost{hostBlockSize, hostSampleRate, resetter, std::max(numInputChannels, numOutputChannels)},
      meterMessaging(std::make_shared<MeterMessaging>(numMeters)),
      transformParameter(std::move(transform)),
      normaliseParameter(std::move(normalise)),
      hostMeterValues(numHostMeterValues, 0.0f)
{
    parameterSlots.reserve(numParameters);
    for (unsigned int i = 0; i < numParameters; ++i)
    {
        ParameterSlot slot;
        slot.value = slot.previous = specs[i].defaultValue;
        slot.changed = true;
        parameterSlots.push_back(slot);
    }
    // At the first block playing reports a change (to false), and the metering flag its state.
    isPlaying.changed = true;
    meteringActive.changed = true;
}

TNWAbstractDSP::~TNWAbstractDSP() = default;

void TNWAbstractDSP::processDouble(TNWAudioBuffer<double> const&, TNWAudioBuffer<double>&,
                                   TNWAudioBuffer<double> const*, unsigned int, bool)
{
    throw std::runtime_error("Unimplemented 64-bit process function!");
}

void TNWAbstractDSP::processPostDownsample(TNWAudioBuffer<float>&, unsigned int) {}

void TNWAbstractDSP::resetMeters() {}

void TNWAbstractDSP::onLinkedParameterChange(RivetMetaParameter&, RivetMetaParameter&) {}

void TNWAbstractDSP::onPlaybackStarted() {}

bool TNWAbstractDSP::listensToSidechain() const { return true; }

void TNWAbstractDSP::reset()
{
    // Building blocks go first, so an onPlaybackStarted override works on state that is already
    // reset.
    resetter->resetAll();
    onPlaybackStarted();
    for (auto const& child : children)
        child->reset();
}

unsigned int TNWAbstractDSP::getLatencySamples() const
{
    unsigned int total = latencySamples;
    for (auto const& child : children)
        total += child->getLatencySamples();
    return total;
}

// The children's latency enters the sum, so children must be in place before this call. With F =
// 4, 10 samples here and 3 in a child, r is 1 and extra 3: 13 is stored and the total of 16 makes
// exactly 4 host samples. Factors 0 and 1 need no alignment.
void TNWAbstractDSP::setLatency(unsigned int samples)
{
    unsigned int const F = oversamplingFactor;
    if (F >= 2)
    {
        // The DSP host reports the latency in host samples, the DSP latency divided by F and
        // truncated; the output is delayed by what is missing to the next multiple of F so that
        // the report is exact.
        unsigned int const r = (samples + getLatencySamples()) % F;
        if (r != 0)
        {
            unsigned int const extra = F - r;
            auto sanitizer = std::make_unique<TNWLatencySanitizer<float>>(configMain, F);
            sanitizer->setExtraDelay(extra);
            latencySanitizer = std::move(sanitizer);
            latencySanitizer->reset();
            // The added delay is part of what this object reports.
            samples += extra;
        }
    }
    if (!latencySet)
    {
        latencySamples = samples;
        latencySet = true;
    }
}

void TNWAbstractDSP::beginBlock()
{
    meteringActive.update(meterMessaging != nullptr && meterMessaging->isActive());
    // An offline render starts where playback would: a host that bounces without transport, or
    // renders a stopped pre-roll before it starts its transport, gets what playback from the same
    // position sounded like.
    if (renderStarting || (isPlaying.changed && isPlaying.value))
        onPlaybackStarted();
    // Cleared once used, so a render reports its start in one block only.
    renderStarting = false;
    for (auto const& child : children)
        child->beginBlock();
}

void TNWAbstractDSP::endBlock()
{
    // The loop is skipped when no slot was touched, so code that raises a slot's flags must set
    // slotsChanged too.
    if (slotsChanged)
        for (ParameterSlot& slot : parameterSlots)
        {
            slot.changed = slot.rose = slot.fell = false;
            slot.previous = slot.value;
        }
    slotsChanged = false;
    isPlaying.endBlock();
    meteringActive.endBlock();
    tempoChanged = false;
    for (auto const& child : children)
        child->endBlock();
}

void TNWAbstractDSP::setParameter(unsigned int index, float value, ParameterTransform transform)
{
    assert(index < numParameters);
    if (index >= numParameters)
        return;
    ParameterSlot& slot = parameterSlots[index];
    // Compared as unordered: a NaN is never equal, so it always counts as a change.
    if (value == slot.value)
        return;
    if (transform == ParameterTransform::apply)
    {
        value = transformParameter(index, value); // empty: std::bad_function_call, slot untouched
        // The transform can map a different input onto the stored value, which is no change.
        if (value == slot.value)
            return;
    }
    const float old = slot.value;
    slot.previous = old;
    slot.value = value;
    // Moving 1 to 3 to 2 in one block sets rose and fell and leaves previous at 3 until endBlock.
    // A NaN sets changed but neither direction.
    slot.rose |= value > old;
    slot.fell |= value < old;
    slot.changed = true;
    slotsChanged = true;
}

void TNWAbstractDSP::takeOverStateFrom(TNWAbstractDSP const& previous) noexcept
{
    assert(previous.parameterSlots.size() == parameterSlots.size());
    // Copies into slots that already exist, so nothing is allocated; the smaller count bounds the
    // copy where asserts are compiled out.
    std::size_t const n = std::min(previous.parameterSlots.size(), parameterSlots.size());
    std::copy_n(previous.parameterSlots.begin(), n, parameterSlots.begin());
    for (ParameterSlot& slot : parameterSlots)
        slot.changed = true;
    slotsChanged = true;
    ppqPosition = previous.ppqPosition;
    bpm = previous.bpm;
    tempoChanged = previous.tempoChanged;
    // The flags come along, so a start the old object has not yet reported is reported by this
    // one's beginBlock. meteringActive is left alone, as it follows this object's own registry.
    isPlaying = previous.isPlaying;
    timeInSeconds = previous.timeInSeconds;
    frameRate = previous.frameRate;
    isNonRealtime = previous.isNonRealtime;
    renderStarting = previous.renderStarting;
}

void TNWAbstractDSP::setPpqPositionAndBpm(double ppq, double newBpm)
{
    // Overwritten, not accumulated: going from 120 to 125 sets it, and a second call with 125
    // clears it. A NaN tempo counts as different.
    tempoChanged = !(newBpm == bpm);
    ppqPosition = ppq;
    bpm = newBpm;
    for (auto const& child : children)
        child->setPpqPositionAndBpm(ppq, newBpm);
}

void TNWAbstractDSP::setIsPlaying(bool playing)
{
    isPlaying.update(playing);
    for (auto const& child : children)
        child->setIsPlaying(playing);
}

void TNWAbstractDSP::setTimeInSeconds(double seconds)
{
    timeInSeconds = seconds;
    for (auto const& child : children)
        child->setTimeInSeconds(seconds);
}

void TNWAbstractDSP::setNonRealtime(bool nonRealtime)
{
    // Needs the old isNonRealtime, so it runs before the assignment below. Once set, it holds
    // until beginBlock, even if the host returns to realtime first.
    renderStarting = renderStarting || (nonRealtime && !isNonRealtime);
    isNonRealtime = nonRealtime;
    for (auto const& child : children)
        child->setNonRealtime(nonRealtime);
}

void TNWAbstractDSP::setFrameRate(int code)
{
    frameRate = code;
    for (auto const& child : children)
        child->setFrameRate(code);
}
