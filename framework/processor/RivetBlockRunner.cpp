#include "framework/processor/RivetBlockRunner.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/processor/RivetAudioProcessor.h"
#include "framework/processor/RivetCPUUsage.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
template <typename T>
void clearChecked(TNWChecked<T>& value) noexcept
{
    value = TNWChecked<T>();
}
} // namespace

std::int32_t frameRateCode(const juce::AudioPlayHead::FrameRate& rate) noexcept
{
    const bool pullDown = rate.isPullDown();
    const bool drop = rate.isDrop();
    switch (rate.getBaseRate())
    {
    case 24:
        return pullDown ? 1 : 2;
    case 25:
        return 3;
    case 30:
        return pullDown ? (drop ? 5 : 4) : (drop ? 7 : 6);
    case 48:
        return pullDown ? 8 : 9;
    case 50:
        return 10;
    case 60:
        return pullDown ? (drop ? 12 : 11) : (drop ? 14 : 13);
    case 100:
        return 15;
    case 120:
        return pullDown ? (drop ? 17 : 16) : (drop ? 19 : 18);
    default:
        return 0;
    }
}

/// Takes the runner for a block (the audio thread: never waits, fails while a reset holds or
/// wants it) or for a reset (waits until no block runs). Released at the end of the scope.
class RivetBlockRunner::BlockClaim
{
public:
    static BlockClaim forBlock(RivetBlockRunner& p) noexcept
    {
        int idle = blockIdle;
        const bool held = p.resetsWaiting.load(std::memory_order_acquire) == 0
                          && p.blockState.compare_exchange_strong(idle, blockProcessing, std::memory_order_acquire);
        return BlockClaim(p, held);
    }

    static BlockClaim forReset(RivetBlockRunner& p)
    {
        // From here on no block starts; a block that runs now is waited for.
        p.resetsWaiting.fetch_add(1, std::memory_order_acq_rel);
        for (int idle = blockIdle; !p.blockState.compare_exchange_weak(idle, blockResetting, std::memory_order_acquire);
             idle = blockIdle)
            std::this_thread::yield();
        p.resetsWaiting.fetch_sub(1, std::memory_order_acq_rel);
        return BlockClaim(p, true);
    }

    BlockClaim(BlockClaim&& other) noexcept : runner(other.runner), held(other.held) { other.held = false; }
    BlockClaim(const BlockClaim&) = delete;
    BlockClaim& operator=(const BlockClaim&) = delete;
    ~BlockClaim()
    {
        if (held)
            runner.blockState.store(blockIdle, std::memory_order_release);
    }
    explicit operator bool() const noexcept { return held; }

private:
    BlockClaim(RivetBlockRunner& p, bool h) noexcept : runner(p), held(h) {}
    RivetBlockRunner& runner;
    bool held;
};

RivetBlockRunner::RivetBlockRunner(RivetAudioProcessor& owner) : processor(owner), parameters(owner.parameters)
{
    // A block's changes live in a list reserved once, so that MIDI in an ordinary block does not
    // allocate; only a block with more mapped messages than this grows it.
    midiChanges.reserve(1024);
    spareMidiNode = makeSpareMidiNode();

    for (int k = 0; k < parameterCount; ++k)
        momentaryParameters[std::size_t(k)] = parameterDescriptions().at(std::size_t(k)).momentary == 1;
    repeatedParameterCount = 0;
    for (int k = 0; k < parameterCount; ++k)
        if (k == hqModeParameter || momentaryParameters[std::size_t(k)])
            repeatedParameters[std::size_t(repeatedParameterCount++)] = k;
}

// ---------------------------------------------------------------------------------------------
// Preparation

void RivetBlockRunner::prepare(const TNWAbstractDSP::HostConfig& config)
{
    // Sized by the chunk: a longer block goes to the DSP host in chunks (processPortsInternal).
    const auto length = static_cast<unsigned int>(config.chunkLength());
    staging.input = TNWAudioBuffer<float>(static_cast<unsigned int>(config.numInputChannels), length);
    staging.output = TNWAudioBuffer<float>(static_cast<unsigned int>(config.numOutputChannels), length);
    staging.sidechain = TNWAudioBuffer<float>(static_cast<unsigned int>(config.numSidechainChannels), length);
    inputView = TNWAudioBuffer<float>(staging.input, 0, staging.input.numChannels());
    outputView = TNWAudioBuffer<float>(staging.output, 0, staging.output.numChannels());
    sidechainView = TNWAudioBuffer<float>(staging.sidechain, 0, staging.sidechain.numChannels());
    blockInput = TNWAudioBuffer<float>::unboundView(staging.input.numChannels());
    blockOutput = TNWAudioBuffer<float>::unboundView(staging.output.numChannels());
    blockSidechain = TNWAudioBuffer<float>::unboundView(staging.sidechain.numChannels());
    // A new DSP host has its own slots: every value goes over at its first block.
    handedValues.fill(std::numeric_limits<float>::quiet_NaN());
    pollDue = true;
}

void RivetBlockRunner::preparePassThrough(const TNWAbstractDSP::HostConfig& config)
{
    // Blocks pass the main inputs through: room for them, a chunk at a time.
    passThroughInputs = std::max(0, config.numInputChannels);
    passThroughOutputs = std::max(0, config.numOutputChannels);
    passThroughInput = TNWAudioBuffer<float>(static_cast<unsigned int>(passThroughInputs),
                                             static_cast<unsigned int>(std::max(config.chunkLength(), 1)));
}

void RivetBlockRunner::handNonRealtimeOver(RivetDSPHost& host)
{
    dspNonRealtime = processor.isNonRealtime();
    host.setNonRealtime(dspNonRealtime);
}

void RivetBlockRunner::markPreparation() noexcept
{
    blocksBegunAtPreparation.store(blocksBegun.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void RivetBlockRunner::countWritesOf(RivetAudioParameter& parameter) noexcept
{
    parameter.countWritesIn(parameterWrites);
}

bool RivetBlockRunner::inBlock() const noexcept
{
    return blockState.load(std::memory_order_relaxed) == blockProcessing;
}

bool RivetBlockRunner::resetHolds() const noexcept { return blockState.load() == blockResetting; }

std::uint32_t RivetBlockRunner::blockCount() const noexcept { return blocksBegun.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------------
// Blocks

/// What every part of one host block shares.
struct RivetBlockRunner::BlockContext
{
    RivetDSPHost& host;
    BypassState state;
    double rate;
    /// The host's time and musical position at the block's start.
    TNWChecked<double> startTime;
    TNWChecked<double> startPpq;
    bool sidechainPresent;
    /// The next of midiChanges to apply.
    std::size_t nextChange = 0;
    /// The total length of the block, samples.
    int length = 0;
    /// The last call to the DSP host left its part open: the next call carries it on.
    bool partOpen = false;
};

void RivetBlockRunner::process(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, BypassState state)
{
    // The buffer is processed in place: each channel is an input and an output. Layouts have far
    // fewer channels than maxBufferChannels; those beyond are never read.
    const int channels = std::min(buffer.getNumChannels(), maxBufferChannels);
    float* const* data = buffer.getArrayOfWritePointers();
    for (int c = 0; c < channels; ++c)
        bufferChannels[std::size_t(c)] = data[c];
    const Ports ports{bufferChannels.data(), channels, bufferChannels.data(), channels, buffer.getNumSamples()};
    if (!processPortsInternal(ports, midi, state))
        buffer.clear();
}

void RivetBlockRunner::processPorts(const Ports& ports, juce::MidiBuffer& midi, BypassState state)
{
    if (processPortsInternal(ports, midi, state))
        return;
    for (int c = 0; c < ports.numOutputs; ++c)
        if (float* out = ports.outputs[c])
            std::fill(out, out + ports.numSamples, 0.0f);
}

bool RivetBlockRunner::processPortsInternal(const Ports& ports, juce::MidiBuffer& midi, BypassState state)
{
    // The audio thread is the only writer: a plain increment, without a locked instruction.
    blocksBegun.store(blocksBegun.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // A reset on another thread holds the runner: this block is silence rather than a wait.
    const BlockClaim claim = BlockClaim::forBlock(*this);
    if (!claim)
        return false;

    processor.audioThreadFifo.drain(&processor);

    // Read without the mutex: preparation never runs while a block does.
    RivetDSPHost* host = processor.dspHost.get();
    if (host == nullptr)
    {
        // Not prepared, or at a rate the DSP host refuses: the audio goes through untouched.
        passAudioThrough(ports);
        return true;
    }

    // An HQ switch this block's parameters ask for is built on the worker, never here.
    host->blockStarting();
    // The wrappers tell the processor per block whether the host renders offline.
    if (processor.isNonRealtime() != dspNonRealtime)
    {
        dspNonRealtime = processor.isNonRealtime();
        host->setNonRealtime(dspNonRealtime);
    }

    const int n = ports.numSamples;
    mapMidi(midi, n);
    readHostTransport();

    const TNWAbstractDSP::HostConfig& config = host->getHostConfig();
    if (n > 0 && config.maxBlockSize > 0)
    {
        startCpuMeasurement();
        BlockContext block{*host,
                           state,
                           config.sampleRate,
                           hostTransport.timeInSeconds,
                           hostTransport.ppqPosition,
                           sidechainPresentIn(ports)};
        block.length = n;
        // In chunks of at most the configuration's chunk length (a block longer than the prepared
        // maximum, outside the host contract but passed on by some wrappers, too), so that the
        // buffers that stand in for missing channels are sized by the chunk; the DSP host's
        // meters still report once for each part of the block.
        const int chunk = config.chunkLength();
        for (int chunkStart = 0; chunkStart < n; chunkStart += chunk)
        {
            const int length = std::min(chunk, n - chunkStart);
            pointChunkAt(ports, chunkStart, block.sidechainPresent);
            processChunk(block, chunkStart, length);
        }
        finishCpuMeasurement(n, config.sampleRate);
    }

    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AAX)
        publishAaxMeters(*host);
    queueMidiChangeAnnouncements();
    return true;
}

void RivetBlockRunner::passAudioThrough(const Ports& ports) noexcept
{
    const int numIn = std::min(passThroughInputs, ports.numInputs);
    const int numOut = std::min(passThroughOutputs, ports.numOutputs);
    const int room = numIn > 0 ? int(passThroughInput.length()) : ports.numSamples;
    for (int start = 0; start < ports.numSamples && room > 0; start += room)
    {
        const int n = std::min(room, ports.numSamples - start);
        // Every input is taken before any output is written: an output may be any input's buffer
        // (processed in place, or with the channels crossed).
        for (int c = 0; c < numIn; ++c)
        {
            float* const kept = passThroughInput.channel(unsigned(c));
            if (const float* in = ports.inputs[c])
                std::copy_n(in + start, n, kept);
            else
                std::fill_n(kept, n, 0.0f);
        }
        for (int c = 0; c < numOut; ++c)
        {
            float* const out = ports.outputs[c];
            if (out == nullptr)
                continue;
            const int source = numIn == 1 ? 0 : c;
            if (source < numIn)
                std::copy_n(passThroughInput.channel(unsigned(source)), n, out + start);
            else
                std::fill_n(out + start, n, 0.0f);
        }
    }
}

void RivetBlockRunner::readHostTransport()
{
    clearChecked(hostTransport.isPlaying);
    clearChecked(hostTransport.bpm);
    clearChecked(hostTransport.frameRate);
    clearChecked(hostTransport.timeInSeconds);
    clearChecked(hostTransport.ppqPosition);
    updateHostData();
}

bool RivetBlockRunner::sidechainPresentIn(const Ports& ports) const
{
    // Fewer input channels than prepared are never read beyond their end: missing main inputs
    // are silence, a missing sidechain is absent.
    const int numIn = static_cast<int>(staging.input.numChannels());
    const int numSidechain = static_cast<int>(staging.sidechain.numChannels());
    return processor.getBusCount(true) >= 2 && processor.getBus(true, 1) != nullptr && numSidechain > 0
           && numIn + numSidechain <= ports.numInputs;
}

void RivetBlockRunner::pointChunkAt(const Ports& ports, int chunkStart, bool sidechainPresent)
{
    // The DSP host reads the host's channels where they are and writes its output over the
    // host's output channels (it takes in the input and the sidechain before it writes, so an
    // output may be an input): nothing is copied on the way in or out but by the DSP host. A
    // channel missing or not connected is silence on the way in, and goes to a scratch channel
    // on the way out.
    const int numIn = static_cast<int>(staging.input.numChannels());
    const int numOut = static_cast<int>(staging.output.numChannels());
    const int numSidechain = static_cast<int>(staging.sidechain.numChannels());
    auto input = [&](int c, float* silence) {
        const float* in = c < ports.numInputs ? ports.inputs[c] : nullptr;
        return in != nullptr ? const_cast<float*>(in + chunkStart) : silence;
    };
    for (int c = 0; c < numIn; ++c)
        blockInput.pointChannelAt(unsigned(c), input(c, staging.input.channel(unsigned(c))));
    for (int c = 0; c < numOut; ++c)
    {
        float* out = c < ports.numOutputs ? ports.outputs[c] : nullptr;
        blockOutput.pointChannelAt(unsigned(c),
                                   out != nullptr ? out + chunkStart : staging.output.channel(unsigned(c)));
    }
    if (sidechainPresent)
        for (int c = 0; c < numSidechain; ++c)
            blockSidechain.pointChannelAt(unsigned(c), input(numIn + c, staging.sidechain.channel(unsigned(c))));
}

void RivetBlockRunner::processChunk(BlockContext& block, int chunkStart, int length)
{
    // In parts that end where a MIDI-mapped change falls.
    int s = 0;
    while (s < length)
    {
        const int blockPosition = chunkStart + s;
        // A part from the chunk's start is the chunk itself: its views need no second binding.
        TNWAudioBuffer<float>& partInput = s == 0 ? blockInput : inputView;
        TNWAudioBuffer<float>& partOutput = s == 0 ? blockOutput : outputView;
        TNWAudioBuffer<float>& partSidechain = s == 0 ? blockSidechain : sidechainView;
        if (s != 0)
        {
            inputView.pointIntoAt(blockInput, unsigned(s));
            outputView.pointIntoAt(blockOutput, unsigned(s));
            sidechainView.pointIntoAt(blockSidechain, unsigned(s));
        }

        while (block.nextChange < midiChanges.size() && midiChanges[block.nextChange].position == blockPosition)
        {
            const PositionedChange& change = midiChanges[block.nextChange++];
            parameters[std::size_t(change.parameterIndex)]->setValue(change.normalisedValue);
        }
        const int end = block.nextChange < midiChanges.size()
                            ? std::min(length, midiChanges[block.nextChange].position - chunkStart)
                            : length;

        // Without a write since the last poll every polled value would equal the one handed
        // over: nothing to read.
        const bool poll = takeParameterPoll(block.state);
        if (poll)
        {
            pollParameters();
            if (block.state == bypassed)
            {
                // Master On/Off goes out as off for every part of a bypassed block.
                clearChecked(latchedValues[param::masterOnOff]);
                currentValues[param::masterOnOff] = 0.0f;
            }
        }

        handTransportOver(block, blockPosition);
        if (poll)
            handParametersOver(block.host);
        else if (block.host.wantsRepeatedParameters())
            handRepeatedParametersOver(block.host);

        if (end > s)
        {
            // A part that runs on into the next chunk (no change where this one ends) is one part
            // for the DSP host's meters.
            const int next = chunkStart + end;
            const bool runsOn =
                end == length && next < block.length
                && !(block.nextChange < midiChanges.size() && midiChanges[block.nextChange].position == next);
            if (block.partOpen || runsOn)
                block.host.setNextCallPosition(block.partOpen, !runsOn);
            block.partOpen = runsOn;
            block.host.processBlock(partInput, partOutput, block.sidechainPresent ? &partSidechain : nullptr,
                                    unsigned(end - s), block.sidechainPresent);
        }
        s = end;
    }
}

void RivetBlockRunner::handTransportOver(const BlockContext& block, int blockPosition)
{
    // A later part's time and position move on from the block's start; its frame rate and
    // playing state are the block's start's only.
    if (blockPosition > 0)
    {
        const double offset = double(blockPosition) / block.rate;
        if (block.startTime.isValid())
            hostTransport.timeInSeconds = block.startTime.get() + offset;
        if (block.startPpq.isValid() && hostTransport.bpm.isValid())
            hostTransport.ppqPosition = block.startPpq.get() + offset * hostTransport.bpm.get() / 60.0;
        clearChecked(hostTransport.frameRate);
        clearChecked(hostTransport.isPlaying);
    }
    RivetDSPHost& host = block.host;
    if (hostTransport.timeInSeconds.isValid())
        host.setTimeInSeconds(hostTransport.timeInSeconds.get());
    if (hostTransport.ppqPosition.isValid() && hostTransport.bpm.isValid())
        host.setPpqPositionAndBpm(hostTransport.ppqPosition.get(), hostTransport.bpm.get());
    if (hostTransport.frameRate.isValid())
        host.setFrameRate(hostTransport.frameRate.get());
    if (hostTransport.isPlaying.isValid())
        host.setIsPlaying(hostTransport.isPlaying.get());
}

void RivetBlockRunner::startCpuMeasurement()
{
    RivetAudioProcessor::CPUUsage& cpu = *processor.audioCpuUsage;
    if (cpu.enabled.load(std::memory_order_relaxed))
    {
        if (cpu.load.load(std::memory_order_relaxed) == -1.0f)
            cpu.count = 0;
        cpu.startTime = std::chrono::steady_clock::now();
        cpu.measuring = true;
    }
}

void RivetBlockRunner::finishCpuMeasurement(int n, double rate)
{
    RivetAudioProcessor::CPUUsage& cpu = *processor.audioCpuUsage;
    if (cpu.measuring)
    {
        cpu.measuring = false;
        const auto elapsed = std::chrono::steady_clock::now() - cpu.startTime;
        const double nanoseconds = double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        addUsageSample(cpu, nanoseconds * 1e-6 / double(n) * rate * 0.1);
    }
}

void RivetBlockRunner::publishAaxMeters(RivetDSPHost& host)
{
    const std::vector<float>& meters = host.getHostMeterValues();
    const auto& hostParameters = processor.getParameters();
    for (std::size_t k = 0; k < meters.size(); ++k)
    {
        const int position = parameterCount + int(k);
        if (position >= hostParameters.size())
            break;
        const bool powered = parameters[param::masterOnOff]->getValue() != 0.0f;
        const float value = powered ? std::clamp(meters[k], 0.0f, 1.0f) : 0.0f;
        hostParameters[position]->setValue(value);
        hostParameters[position]->sendValueChangedMessageToListeners(value);
    }
}

void RivetBlockRunner::queueMidiChangeAnnouncements()
{
    if (!anyMidiChangedParameter)
        return;
    bool anyMidiChange = false;
    for (int i = 0; i < parameterCount; ++i)
        if (midiChangedParameters[std::size_t(i)])
        {
            parameters[std::size_t(i)]->midiChangePending = true;
            anyMidiChange = true;
        }
    if (anyMidiChange)
        processor.asyncUpdateQueue.push(
            [owner = &processor](LockFreeAsyncUpdateQueue*) { owner->announceMidiChanges(); });
}

void RivetBlockRunner::updateHostData()
{
    juce::AudioPlayHead* playHead = processor.getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return;

    const bool playing = position->getIsPlaying();
    hostTransport.isPlaying = playing;
    if (playing != processor.dspHost->isPlaying())
        processor.editorRenderFifo.push(
            [playing](RivetProcessorEditorEvents* editor) { editor->hostPlayingChanged(playing); });
    if (const auto frameRate = position->getFrameRate())
        hostTransport.frameRate = frameRateCode(*frameRate);
    if (const auto seconds = position->getTimeInSeconds())
        hostTransport.timeInSeconds = *seconds;
    const auto bpm = position->getBpm();
    const auto ppq = position->getPpqPosition();
    if (bpm.hasValue() && ppq.hasValue())
    {
        hostTransport.ppqPosition = *ppq;
        hostTransport.bpm = *bpm;
        // Two plain doubles: small enough for std::function to keep in place, without allocating.
        const double q = *ppq;
        const double t = *bpm;
        processor.editorTimerFifo.push(
            [q, t](RivetProcessorEditorEvents* editor) { editor->hostPositionForTimer(q, t); });
        processor.editorRenderFifo.push(
            [q, t](RivetProcessorEditorEvents* editor) { editor->hostPositionForRender(q, t); });
    }
}

void RivetBlockRunner::pollParameters() noexcept
{
    for (int i = 0; i < parameterCount; ++i)
    {
        RivetAudioParameter& p = *parameters[std::size_t(i)];
        if (momentaryParameters[std::size_t(i)])
        {
            // The value before the latest change goes out once, so a press between two blocks is
            // not lost.
            latchedValues[std::size_t(i)] = p.takeAudioPreviousValue();
        }
        else
        {
            clearChecked(latchedValues[std::size_t(i)]);
        }
        currentValues[std::size_t(i)] = p.audioValue();
    }
}

bool RivetBlockRunner::takeParameterPoll(BypassState state) noexcept
{
    // Acquire: a count that moved comes with the values written before it moved. A write whose
    // count is not seen yet is polled in the next part.
    const std::uint32_t writes = parameterWrites.load(std::memory_order_acquire);
    const bool poll = pollDue || writes != polledWrites || state != polledState;
    polledWrites = writes;
    polledState = state;
    pollDue = false;
    return poll;
}

void RivetBlockRunner::handRepeatedParametersOver(RivetDSPHost& host) noexcept
{
    for (int k = 0; k < repeatedParameterCount; ++k)
    {
        const int i = repeatedParameters[std::size_t(k)];
        host.setParameter(i, handedValues[std::size_t(i)]);
    }
}

void RivetBlockRunner::handParametersOver(RivetDSPHost& host) noexcept
{
    // A value goes over when it differs from the one the DSP host has (which ignores a value
    // equal to its slot's anyway). Two go over every time: HQ Mode, which a DSP host whose build
    // failed takes up again only once it shows the running mode, and the momentary Reset Meters
    // with its latched value, so that a press between two blocks arrives as the pair.
    auto handOver = [&](int i, float value) {
        if (value != handedValues[std::size_t(i)] || i == hqModeParameter || momentaryParameters[std::size_t(i)])
        {
            host.setParameter(i, value);
            handedValues[std::size_t(i)] = value;
        }
    };
    for (int i = 0; i < parameterCount; ++i)
    {
        TNWChecked<float>& latched = latchedValues[std::size_t(i)];
        TNWChecked<float>& current = currentValues[std::size_t(i)];
        if (latched.isValid() && current.isValid() && latched.get() != current.get())
            handOver(i, latched.get());
        if (current.isValid())
            handOver(i, current.get());
        clearChecked(latched);
        clearChecked(current);
    }
}

void RivetBlockRunner::reset()
{
    std::shared_ptr<RivetDSPHost> host;
    {
        const std::lock_guard<std::mutex> lock(processor.dspHostMutex);
        host = processor.dspHost;
    }
    {
        const BlockClaim claim = BlockClaim::forReset(*this);
        if (host != nullptr)
        {
            pollParameters();
            // Master On/Off is not handed over by a reset.
            clearChecked(latchedValues[param::masterOnOff]);
            clearChecked(currentValues[param::masterOnOff]);
            // HQ Mode goes over after the DSP host's reset, which waits for the worker: the object
            // a switch asks for is then built while the runner is not held (below).
            const TNWChecked<float> hq = currentValues[hqModeParameter];
            clearChecked(currentValues[hqModeParameter]);
            clearChecked(latchedValues[hqModeParameter]);
            handParametersOver(*host);
            pollDue = true;
            host->reset();
            blocksBegunAtPreparation.store(blocksBegun.load(std::memory_order_relaxed), std::memory_order_relaxed);
            if (hq.isValid())
            {
                host->setParameter(hqModeParameter, hq.get());
                handedValues[hqModeParameter] = hq.get();
            }
        }
    }
    if (host != nullptr)
        finishSwitchBeforeFirstBlock(*host);
    processor.editorResetFifo.push([](RivetProcessorEditorEvents* editor) { editor->processorReset(); });
}

void RivetBlockRunner::handHqModeOverBeforeFirstBlock()
{
    // Once blocks run, the next block's hand-over brings the value (building on the worker).
    if (blocksBegun.load(std::memory_order_relaxed) != blocksBegunAtPreparation.load(std::memory_order_relaxed))
        return;
    std::shared_ptr<RivetDSPHost> host;
    {
        const std::lock_guard<std::mutex> lock(processor.dspHostMutex);
        host = processor.dspHost;
    }
    if (host == nullptr)
        return;
    {
        const BlockClaim claim = BlockClaim::forReset(*this);
        if (!host->setParameterBeforeFirstBlock(hqModeParameter, parameters[hqModeParameter]->plainValue()))
            return;
    }
    finishSwitchBeforeFirstBlock(*host);
}

void RivetBlockRunner::finishSwitchBeforeFirstBlock(RivetDSPHost& host)
{
    // Not held meanwhile: a block that comes now is not silenced for the build's 50 ms; it runs on
    // the object that exists, and the new object takes over through the switch's fade.
    host.awaitSwitchBuild();
    const BlockClaim claim = BlockClaim::forReset(*this);
    host.completeSwitchBeforeFirstBlock();
}

// ---------------------------------------------------------------------------------------------
// MIDI

RivetMidiMap::node_type RivetBlockRunner::makeSpareMidiNode()
{
    RivetMidiMap source{{{MidiMessageType(3), 0}, -1}};
    return source.extract(source.begin());
}

void RivetBlockRunner::swapMidiMap(RivetMidiMap& map) noexcept { std::swap(audioMidiMap, map); }

void RivetBlockRunner::swapSpareMidiNode(RivetMidiMap::node_type& node) noexcept { std::swap(spareMidiNode, node); }

RivetBlockRunner::MidiEvent RivetBlockRunner::decodeMidi(const juce::uint8* data, int numBytes, int position,
                                                         int numSamples) noexcept
{
    MidiEvent event;
    event.samplePosition = std::clamp(position, 0, std::max(0, numSamples - 1));
    // A status byte whose data bytes are missing is no message we can map.
    if (data == nullptr || numBytes < 3)
        return event;

    const int status = data[0];
    const int d1 = data[1];
    const int d2 = data[2];
    auto fraction = [](int v) { return std::clamp(float(v) / 127.0f, 0.0f, 1.0f); };
    if ((status & 0xF0) == 0xE0)
    {
        event.type = MidiMessageType::pitchBend;
        event.number = -1;
        event.value = std::clamp(float(d2 * 128 + d1) / 16383.0f, 0.0f, 1.0f);
    }
    else if ((status & 0xF0) == 0xB0)
    {
        event.type = MidiMessageType::controlChange;
        event.number = d1;
        event.value = fraction(d2);
    }
    else if ((status & 0xE0) == 0x80)
    {
        event.type = MidiMessageType::note;
        event.number = d1;
        event.value = fraction(d2);
        event.isNote = true;
        event.noteOn = (status & 0xF0) == 0x90 && d2 != 0;
    }
    else if ((status & 0xF0) == 0xA0)
    {
        event.type = MidiMessageType::note;
        event.number = d1;
        event.value = fraction(d2);
    }
    return event;
}

bool RivetBlockRunner::applyMappedMidi(const MidiEvent& event, ChangeList& changes, const RivetMidiMap& map)
{
    // Restored maps are not checked: an entry of another kind of message or for a parameter index
    // outside the table maps nothing.
    if (static_cast<int>(event.type) < 0 || static_cast<int>(event.type) > 2)
        return false;
    const auto found = map.find({event.type, event.number});
    if (found == map.end())
        return false;
    const int p = found->second;
    if (p < 0 || p >= parameterCount)
        return false;
    RivetAudioParameter& parameter = *parameters[std::size_t(p)];

    float plain = 0.0f;
    bool applies = true;
    if (event.type == MidiMessageType::note && parameter.getNumSteps() == 2)
    {
        plain = event.noteOn ? 1.0f : 0.0f;
        applies = event.isNote;
    }
    else if (event.isNote && !event.noteOn)
    {
        plain = 0.0f;
    }
    else
    {
        plain = snapToDisplayPrecision(p, plainFromNormalised(p, event.value));
    }

    if (!parameter.isValueAllowed(plain))
        return false;
    const float normalised = normalisedFromPlain(p, plain);
    if (!applies)
        return false;

    const auto at = std::upper_bound(changes.begin(), changes.end(), event.samplePosition,
                                     [](int position, const PositionedChange& c) { return position < c.position; });
    changes.insert(at, PositionedChange{event.samplePosition, normalised, p});
    midiChangedParameters[std::size_t(p)] = true;
    anyMidiChangedParameter = true;
    return true;
}

void RivetBlockRunner::mapMidi(juce::MidiBuffer& midi, int numSamples)
{
    if (unsentLearnedCount > 0)
        sendUnsentLearnedMidi();
    midiChanges.clear();
    if (anyMidiChangedParameter)
        midiChangedParameters.fill(false);
    anyMidiChangedParameter = false;

    const bool learning = processor.midiLearnActive.load();
    const int target = processor.midiLearnTarget.load();
    bool hasCandidate = false;
    MidiEvent candidate;
    for (const juce::MidiMessageMetadata message : midi)
    {
        const MidiEvent event = decodeMidi(message.data, message.numBytes, message.samplePosition, numSamples);
        if (!applyMappedMidi(event, midiChanges, audioMidiMap) && learning && target != -1)
        {
            candidate = event;
            hasCandidate = true;
        }
    }

    // HQ Mode cannot be learned; a target outside the table learns nothing.
    if (!hasCandidate || candidate.type == MidiMessageType(3) || target == param::hqMode || target < 0
        || target >= parameterCount)
        return;

    // The map takes the entry without allocating: an existing entry is overwritten, a new one goes
    // into the node the message thread keeps ready. Without a node at hand (its replacement is
    // still on its way) the entry reaches this map with the message thread's next hand-over.
    const RivetMidiMap::key_type key{candidate.type, candidate.number};
    if (const auto found = audioMidiMap.find(key); found != audioMidiMap.end())
        found->second = target;
    else if (!spareMidiNode.empty())
    {
        spareMidiNode.key() = key;
        spareMidiNode.mapped() = target;
        audioMidiMap.insert(std::move(spareMidiNode));
    }
    // Small enough for std::function to keep in place: the entry goes as three narrow numbers.
    sendLearnedMidi({static_cast<std::int16_t>(candidate.type), static_cast<std::int16_t>(candidate.number),
                     static_cast<std::int32_t>(target)});
    applyMappedMidi(candidate, midiChanges, audioMidiMap);
}

namespace
{
/// The slot of a learned entry's key among RivetBlockRunner::unsentLearnedTargets: a decoded
/// control change or note carries a data byte as its number, pitch bend -1.
std::size_t unsentSlot(std::int16_t type, std::int16_t number) noexcept
{
    if (type == std::int16_t(MidiMessageType::pitchBend))
        return 0;
    const std::size_t byte = std::size_t(number) & 0xFF;
    return type == std::int16_t(MidiMessageType::controlChange) ? 1 + byte : 257 + byte;
}
} // namespace

void RivetBlockRunner::sendLearnedMidi(LearnedMidi learned) noexcept
{
    // Small enough for std::function to keep in place: the entry goes as three narrow numbers.
    if (unsentLearnedCount == 0
        && processor.asyncUpdateQueue.push(
            [owner = &processor, learned](LockFreeAsyncUpdateQueue*) { owner->storeLearnedMidi(learned); }))
        return;
    // The queue is full (its drain is on its way: a dropped push still sends the update), or
    // entries kept before wait: this one waits behind them, and replaces one of its own key.
    std::int32_t& slot = unsentLearnedTargets[unsentSlot(learned.type, learned.number)];
    if (slot == 0)
        ++unsentLearnedCount;
    slot = learned.target + 1;
}

void RivetBlockRunner::sendUnsentLearnedMidi() noexcept
{
    for (std::size_t i = 0; i < unsentLearnedTargets.size() && unsentLearnedCount > 0; ++i)
    {
        if (unsentLearnedTargets[i] == 0)
            continue;
        const auto type =
            i == 0 ? MidiMessageType::pitchBend : (i <= 256 ? MidiMessageType::controlChange : MidiMessageType::note);
        const LearnedMidi learned{static_cast<std::int16_t>(type),
                                  static_cast<std::int16_t>(i == 0 ? -1 : int((i - 1) % 256)),
                                  unsentLearnedTargets[i] - 1};
        if (!processor.asyncUpdateQueue.push(
                [owner = &processor, learned](LockFreeAsyncUpdateQueue*) { owner->storeLearnedMidi(learned); }))
            return;
        unsentLearnedTargets[i] = 0;
        --unsentLearnedCount;
    }
}
