// RivetBlockRunner: the audio-thread half of the audio processor, which owns one and forwards its
// blocks, its preparation's buffers and its resets to it.
//
// Per block it runs the work queued for the audio thread, turns learned MIDI messages into
// parameter changes at their sample positions, reads the host's transport, splits the block at
// the positions of the changes, hands every parameter value and the transport to the DSP host at
// the start of each part, lets it process the part and measures the load. MIDI learn turns the
// next unmapped message into a mapping of the control under the editor's focus.
//
// Threads: the audio thread only, except reset, which runs on any thread, also while blocks run
// on another: a reset waits for a running block to end, and a block that starts while a reset runs
// is silent instead of waiting. The processor's preparation (prepare, preparePassThrough,
// handNonRealtimeOver, markPreparation and handHqModeOverBeforeFirstBlock) runs while no block
// does, as the host contract has it. On the audio thread it never allocates, locks, waits or tells
// JUCE's listeners anything (a block with more MIDI changes than its reserved list holds is the
// one exception): what the message thread must learn from a block goes through the processor's
// asynchronous queue or its editor rings.
#pragma once

#include "dsp/TNWAbstractDSP.h"
#include "dsp/TNWAudioBuffer.h"
#include "dsp/checked/TNWChecked.h"

#include "product/defs/TNWParameterTable.h"

#include "framework/processor/RivetMidiMap.h"
#include "framework/processor/RivetPortBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class RivetAudioParameter;
class RivetAudioProcessor;
class RivetDSPHost;

class RivetBlockRunner
{
public:
    using Ports = RivetPortBlock::Ports;

    /// processing from processBlock, bypassed from processBlockBypassed.
    enum BypassState : int
    {
        bypassed = 0,
        processing = 1
    };

    /// One decoded MIDI message.
    struct MidiEvent
    {
        std::int32_t samplePosition = 0;
        MidiMessageType type = MidiMessageType(3);
        std::int32_t number = 0;
        float value = 0.0f;
        bool noteOn = false;
        bool isNote = false;
    };

    /// A parameter change from MIDI at a sample position of the block.
    struct PositionedChange
    {
        std::int32_t position = 0;
        float normalisedValue = 0.0f;
        std::int32_t parameterIndex = 0;
    };

    /// The change list of a block: ordered by position, and by arrival within a position.
    using ChangeList = std::vector<PositionedChange>;

    /// An entry learned on the audio thread, on its way to the plug-in state.
    struct LearnedMidi
    {
        std::int16_t type;
        std::int16_t number;
        std::int32_t target;
    };

    /// The host's transport as read for this block and moved on for its later parts.
    struct Transport
    {
        TNWChecked<bool> isPlaying;
        TNWChecked<double> bpm;
        TNWChecked<std::int32_t> frameRate;
        TNWChecked<double> timeInSeconds;
        TNWChecked<double> ppqPosition;
    };

    /// Silent channels for inputs the host's buffer lacks and scratch channels for outputs it
    /// lacks, one chunk long (HostConfig::chunkLength).
    struct Staging
    {
        TNWAudioBuffer<float> input, output, sidechain;
    };

    /// A runner for `processor`'s parameters, DSP host, play head and rings. Reserves the block's
    /// list of MIDI changes and a spare map node, so that MIDI in an ordinary block allocates
    /// nothing.
    explicit RivetBlockRunner(RivetAudioProcessor& processor);
    RivetBlockRunner(const RivetBlockRunner&) = delete;
    RivetBlockRunner& operator=(const RivetBlockRunner&) = delete;

    // Preparation (the processor's, while no block runs).
    /// Room for the parts of a block of the configuration; a new DSP host has its own slots, so
    /// every value goes over at its first block.
    void prepare(const TNWAbstractDSP::HostConfig& config);
    /// Room for the main inputs that blocks pass through while there is no DSP host (a rate it
    /// refused): a chunk at a time.
    void preparePassThrough(const TNWAbstractDSP::HostConfig& config);
    /// Hands the processor's non-realtime flag to `host`.
    void handNonRealtimeOver(RivetDSPHost& host);
    /// From here on no block has begun since the latest preparation or reset.
    void markPreparation() noexcept;
    /// Before the first block after preparation or reset (a restored state, a value the host set
    /// before it prepared): hands HQ Mode's value to the DSP host at once and waits here, on the
    /// calling thread, for the object it asks for, so that the first block runs it. Nothing once a
    /// block has begun.
    void handHqModeOverBeforeFirstBlock();
    /// Has `parameter` count its writes here, so that a part polls only after one. Before the
    /// parameter is shared.
    void countWritesOf(RivetAudioParameter& parameter) noexcept;

    // Blocks.
    /// A block in JUCE's buffer, processed in place; silence while a reset holds the runner.
    void process(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, BypassState state);
    /// A block on the host's own port buffers; silent outputs while a reset holds the runner.
    void processPorts(const Ports& ports, juce::MidiBuffer& midi, BypassState state);
    /// Clears the audio state for a new start. An HQ switch that HQ Mode asks for is built while
    /// the runner is not held, so a block that comes meanwhile runs on the object that exists.
    void reset();

    // What other threads read.
    /// A block holds the runner (read by what a DSP swap inside a block calls).
    bool inBlock() const noexcept;
    /// A reset holds the runner.
    bool resetHolds() const noexcept;
    /// Blocks begun, for the announcement timer's pace (wraps).
    std::uint32_t blockCount() const noexcept;

    // MIDI.
    /// Decodes one message of a block of `numSamples` samples at `position`.
    static MidiEvent decodeMidi(const juce::uint8* data, int numBytes, int position, int numSamples) noexcept;
    /// The map the blocks apply. Audio thread: the message thread hands a new one over through the
    /// processor's audio-thread ring (swapMidiMap).
    RivetMidiMap& midiMap() noexcept { return audioMidiMap; }
    /// Exchanges the blocks' map with `map`, which takes the old one back to the message thread.
    void swapMidiMap(RivetMidiMap& map) noexcept;
    /// Exchanges the node the next learned entry goes into with `node`.
    void swapSpareMidiNode(RivetMidiMap::node_type& node) noexcept;
    /// A map node for the audio thread to learn an entry into without allocating.
    static RivetMidiMap::node_type makeSpareMidiNode();
    /// Learned entries that found the asynchronous queue full and wait for a later block.
    int learnedEntriesWaiting() const noexcept { return unsentLearnedCount; }

    /// The transport as last handed over.
    const Transport& transport() const noexcept { return hostTransport; }
    /// The buffers of the latest preparation.
    const Staging& stagingBuffers() const noexcept { return staging; }

private:
    /// Holds the runner for a block or a reset, never both (blockState).
    class BlockClaim;
    /// What every part of one host block shares.
    struct BlockContext;

    /// HQ Mode's index: handed over in every part.
    static constexpr int hqModeParameter = param::hqMode;
    /// A JUCE buffer's channels as the ports: every channel is an input and an output.
    static constexpr int maxBufferChannels = 8;

    // The steps of a block, in order.
    /// The block on the host's channels; false, with nothing done, when a reset holds the
    /// runner (the caller silences the outputs).
    bool processPortsInternal(const Ports& ports, juce::MidiBuffer& midi, BypassState state);
    /// Decodes and maps the block's MIDI into `midiChanges`, learning when armed.
    void mapMidi(juce::MidiBuffer& midi, int numSamples);
    /// The host's transport for this block, read afresh.
    void readHostTransport();
    void updateHostData();
    bool sidechainPresentIn(const Ports& ports) const;
    /// Points the block views at a chunk of the host's channels (at most the chunk length).
    void pointChunkAt(const Ports& ports, int chunkStart, bool sidechainPresent);
    /// One chunk in parts between MIDI-mapped changes: parameters, transport, the DSP host.
    void processChunk(BlockContext& block, int chunkStart, int length);
    void handTransportOver(const BlockContext& block, int blockPosition);
    void startCpuMeasurement();
    void finishCpuMeasurement(int n, double rate);
    /// AAX only: the DSP's meter values as the host's meter parameters.
    void publishAaxMeters(RivetDSPHost& host);
    /// Marks the parameters that MIDI changed in this block and has them announced.
    void queueMidiChangeAnnouncements();
    /// Outside the DSP host (a rate it refuses): the main inputs to the outputs, by the channel
    /// rule (a mono input into every output), whatever buffers the host's ports share.
    void passAudioThrough(const Ports& ports) noexcept;

    // Parameters.
    /// Reads every parameter into currentValues / latchedValues, a step of every block part.
    void pollParameters() noexcept;
    /// Hands the polled values that changed to the DSP host, a later step of the same part.
    void handParametersOver(RivetDSPHost& host) noexcept;
    /// Whether this part must poll: a parameter was written since the last poll, the bypass
    /// state changed, or a new DSP host or a reset asks for it. Takes the write count.
    bool takeParameterPoll(BypassState state) noexcept;
    /// A part that polls nothing hands over again what goes over in every part (HQ Mode and the
    /// momentary values), as the values last handed, while the DSP host wants them.
    void handRepeatedParametersOver(RivetDSPHost& host) noexcept;
    /// After HQ Mode went over before the first block: waits for the switch's object without
    /// holding the runner (a block meanwhile runs on the object that exists, and the new one
    /// takes over through the switch's fade), then, still before the first block, has it take
    /// over at once.
    void finishSwitchBeforeFirstBlock(RivetDSPHost& host);

    // MIDI.
    /// Turns a mapped event into a change in `changes`; false when the event maps to nothing or
    /// to a value the parameter does not take.
    bool applyMappedMidi(const MidiEvent& event, ChangeList& changes, const RivetMidiMap& map);
    /// Posts a learned entry to the message thread, or keeps it for a later block while the queue
    /// is full or entries kept earlier still wait (they go first).
    void sendLearnedMidi(LearnedMidi learned) noexcept;
    /// Posts the entries kept by sendLearnedMidi, as many as the queue takes.
    void sendUnsentLearnedMidi() noexcept;

    RivetAudioProcessor& processor;
    const std::array<RivetAudioParameter*, parameterCount>& parameters;

    /// The description's momentary flag by index (Reset Meters).
    std::array<bool, parameterCount> momentaryParameters{};
    /// The indices handRepeatedParametersOver hands over (HQ Mode, then the momentary ones in
    /// index order), the first repeatedParameterCount of them.
    std::array<int, parameterCount> repeatedParameters{};
    int repeatedParameterCount = 0;

    Staging staging;
    /// Views of the staging buffers from a part's start, for the parts after a chunk's first.
    TNWAudioBuffer<float> inputView, outputView, sidechainView;
    /// Views of the host buffer's channels for the current chunk of a block (main inputs, main
    /// outputs, sidechain), which the part views point into; staging's silent channels stand in
    /// for inputs the buffer lacks, its scratch channels for outputs it lacks.
    TNWAudioBuffer<float> blockInput, blockOutput, blockSidechain;
    /// A JUCE buffer's channels as ports.
    std::array<float*, maxBufferChannels> bufferChannels{};

    /// The plain value last handed to the DSP host per parameter (NaN: none yet to this host).
    std::array<float, parameterCount> handedValues{};
    /// Every parameter's setValueInternal counts here (any thread); a part compares it with the
    /// count it last polled at.
    std::atomic<std::uint32_t> parameterWrites{0};
    std::uint32_t polledWrites = 0;
    /// The next part polls whether or not a parameter was written (a new DSP host, a reset);
    /// the bypass state of the last poll.
    bool pollDue = true;
    BypassState polledState = processing;
    std::array<TNWChecked<float>, parameterCount> currentValues{};
    std::array<TNWChecked<float>, parameterCount> latchedValues{};
    Transport hostTransport;

    /// This block's MIDI changes (reserved at construction).
    ChangeList midiChanges;
    /// Parameters MIDI changed in this block.
    std::array<bool, parameterCount> midiChangedParameters{};
    /// Some entry of midiChangedParameters is set (most blocks have none to clear or announce).
    bool anyMidiChangedParameter = false;
    RivetMidiMap audioMidiMap;
    /// The node the next learned entry goes into; replaced at each map hand-over.
    RivetMidiMap::node_type spareMidiNode;
    /// Learned entries that found the asynchronous queue full, by key (pitch bend, control changes
    /// 0-255, notes 0-255), each the latest target learned for its key plus one (0: none). They
    /// are posted again at the start of every block until the queue takes them: the message
    /// thread's map, which replaces this thread's at every hand-over, must come to hold every entry
    /// learned.
    std::array<std::int32_t, 513> unsentLearnedTargets{};
    int unsentLearnedCount = 0;

    /// What holds the runner: nothing, a block (the audio thread) or a reset.
    enum BlockState : int
    {
        blockIdle = 0,
        blockProcessing = 1,
        blockResetting = 2
    };
    std::atomic<int> blockState{blockIdle};
    /// Resets waiting for a block to end; blocks stay out (silent) while it is not 0.
    std::atomic<int> resetsWaiting{0};

    /// The main input and output channel counts of the latest preparation, and room for one part
    /// of the main inputs, for passAudioThrough (filled by a preparation the DSP host refused).
    int passThroughInputs = 0;
    int passThroughOutputs = 0;
    TNWAudioBuffer<float> passThroughInput;
    /// Block calls (wraps). The audio thread is the only writer.
    std::atomic<std::uint32_t> blocksBegun{0};
    /// blocksBegun at the latest preparation or reset: equal while no block has begun since.
    std::atomic<std::uint32_t> blocksBegunAtPreparation{0};
    /// The non-realtime flag as last handed to the DSP host (preparing thread, then audio thread).
    bool dspNonRealtime = false;
};

/// The frame-rate code of a host frame rate (0 for a base rate outside the table).
std::int32_t frameRateCode(const juce::AudioPlayHead::FrameRate& rate) noexcept;
