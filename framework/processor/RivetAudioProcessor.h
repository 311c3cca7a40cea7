// RivetAudioProcessor: the plug-in instance the host creates, prepares and calls for every audio
// block. It owns the buses, the 24 host-visible parameters, the plug-in state, the undo and
// parameter managers, the preset controller, the rings that carry work between its threads and,
// from the first preparation on, the DSP host that runs the signal chain.
//
// Per block it runs the work queued for the audio thread, turns learned MIDI messages into
// parameter changes at their sample positions, reads the host's transport, splits the block at
// the positions of the changes, hands every parameter value and the transport to the DSP host at
// the start of each part, lets it process the part and measures the load. MIDI learn turns the
// next unmapped message into a mapping of the control under the editor's focus.
//
// The DSP host is reached only through RivetDSPHost, built by the factory given at construction;
// the plug-in always uses makePublicDSPHost. The default constructor, which passes it, is defined
// with it in plugin/RivetPublicDSPHost.cpp (the object library halden_dsp_host); the editor's tests
// link tests/support/StubDSPHost.cpp instead, which defines it with a stand-in host.
//
// Threads: construction, teardown, preparation, layouts, host state and the slots of the
// managers' signals on the message thread; processBlock on the audio thread, where it never
// allocates, locks, waits or tells JUCE's listeners anything (a block with more MIDI changes than
// its reserved list holds is the one exception): what the message thread must learn from a block
// goes through the asynchronous queue or a flag that the processor's message-thread timer reads
// (a latency changed by an HQ switch, a linked parameter's value). reset on any thread, also while
// blocks run on another: a reset waits for a running block to end, and a block that starts while a
// reset runs is silent instead of waiting.
#pragma once

#include "framework/processor/LockFreeAsyncUpdateQueue.h"
#include "framework/processor/LockFreeFunctionFifo.h"
#include "framework/processor/RivetAudioParameter.h"
#include "framework/processor/RivetDSPHost.h"
#include "framework/processor/RivetDrawingDocumentHold.h"
#include "framework/processor/RivetHostInfoHandOver.h"
#include "framework/processor/RivetMidiMap.h"
#include "product/data/RivetParameterDescription.h"
#include "framework/processor/RivetParameterManager.h"
#include "framework/processor/RivetPluginState.h"
#include "framework/processor/RivetPortBlock.h"
#include "framework/processor/RivetPresetController.h"
#include "framework/processor/RivetReleaseRing.h"
#include "platform/signals/RivetSignals.h"
#include "framework/processor/guards/RivetStateGuards.h"
#include "framework/processor/RivetUndoManager.h"
#include "dsp/TNWAudioBuffer.h"
#include "dsp/checked/TNWChecked.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class MeterMessaging;

/// What the processor tells its editor through the editor rings. The editor implements it and
/// drains the rings with itself.
class RivetProcessorEditorEvents
{
public:
    virtual ~RivetProcessorEditorEvents() = default;
    /// Render thread: the host's transport started (true) or stopped.
    virtual void hostPlayingChanged(bool playing) = 0;
    /// Timer (message thread): the host's position in quarter notes and its tempo, BPM.
    virtual void hostPositionForTimer(double ppqPosition, double bpm) = 0;
    /// Render thread: the same.
    virtual void hostPositionForRender(double ppqPosition, double bpm) = 0;
    /// Render thread: the processor was reset.
    virtual void processorReset() = 0;
};

/// The drawing-document hold is a base so that the editor's preload reaches the processor's own
/// `drawingDocumentOnce` and `drawingDocument`.
class RivetAudioProcessor : public juce::AudioProcessor,
                            public RivetSignals::Trackable,
                            public RivetDrawingDocumentHold,
                            public RivetStateGuards::CheckedRestore,
                            public RivetPortBlock
{
public:
    using RivetPluginState = ::RivetPluginState;
    using LockFreeAsyncUpdateQueue = ::LockFreeAsyncUpdateQueue;
    using MidiMessageType = ::MidiMessageType;
    using EditorFifo = LockFreeFunctionFifo<RivetProcessorEditorEvents>;

    /// The audio configuration the editor reads.
    struct AudioParamsForUI
    {
        std::int32_t dspBlockSize = 0;
        std::int32_t hostBlockSize = 0;
        double dspSampleRate = 0.0;
        double hostSampleRate = 0.0;
        std::int32_t numInputChannels = 0;
        std::int32_t numOutputChannels = 0;
        std::int32_t latencySamples = 0;
        std::int32_t inputLayoutIndex = -1;
        std::int32_t outputLayoutIndex = -1;
        std::weak_ptr<MeterMessaging> meterMessaging;
    };

    /// A load measurement the diagnostics panel asks for while it is open. The audio thread publishes
    /// a running mean of each block's processing time in percent of the block's real time; the render
    /// thread, whose frames come only on demand, adds up the time its frames take, and the panel
    /// publishes that as a share of the wall time since it restarted the measurement.
    struct CPUUsage
    {
        /// Written by the reader (the editor): measure while set.
        std::atomic<bool> enabled{false};
        /// The published percent; -1 until the first measurement. A reader writes -1 to restart.
        std::atomic<float> load{-1.0f};
        /// The reader's last restart, steady-clock nanoseconds since the clock's epoch (0: none yet).
        std::atomic<std::int64_t> restartedAt{0};
        /// Time the measured passes took since that restart, in nanoseconds (the render thread's frames).
        std::atomic<std::int64_t> busyNanoseconds{0};
        /// Set by the reader when a second passed after its restart without one pass measured.
        std::atomic<bool> idle{false};
        bool measuring = false;
        std::chrono::steady_clock::time_point startTime{};
        std::int64_t count = 0;
        double mean = 0.0;
        double meanCopy = 0.0;
        double m2 = 0.0;
        double m2Copy = 0.0;
    };

    /// 1 from processBlock, 0 from processBlockBypassed.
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

    /// The plug-in's processor, with the product's DSP host.
    RivetAudioProcessor();
    /// A processor whose DSP hosts come from `factory` (tests).
    explicit RivetAudioProcessor(RivetDSPHostFactory factory);
    ~RivetAudioProcessor() override;

    // Identity.
    const juce::String getName() const override;
    juce::StringArray getAlternateDisplayNames() const override;
    /// The page-table file an AAX host asks for.
    juce::String getPageFileName() const;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    /// The one program is the default preset. JUCE's LV2 wrapper lists it as the bundle's preset
    /// "Default" and applies it, when a host's user chooses that preset, through this call: it
    /// recalls the preset controller's default preset as the editor's browser recalls a preset
    /// (one undo step; locked parameters keep their values). Message thread.
    void setCurrentProgram(int index) override;
    /// The one program is named: VST3 validation fails a program without a name, and JUCE's LV2
    /// wrapper writes it as the label of the plug-in's preset.
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    CurveData getResponseCurve(CurveData::Type) const override { return {}; }
    /// The editor is made through a factory the program that holds the editor installs (the
    /// plug-in's entry point, an end-to-end test): this library cannot depend on the editor's,
    /// which depends on it. Without a factory the processor runs without an editor.
    using EditorFactory = juce::AudioProcessorEditor* (*)(RivetAudioProcessor&);
    /// Installs the factory for every processor of the program. Message thread, before hosts ask.
    static void setEditorFactory(EditorFactory factory) noexcept;
    static EditorFactory getEditorFactory() noexcept;
    bool hasEditor() const override { return getEditorFactory() != nullptr; }
    juce::AudioProcessorEditor* createEditor() override;

    // Preparation and layouts.
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    /// The host configuration of the current buses for a rate and a maximum block size.
    TNWAbstractDSP::HostConfig makeHostConfig(double sampleRate, int maximumBlockSize) const;
    /// Publishes the current configuration to both editor hand-overs. Any thread that prepares or
    /// swaps; on the audio thread what the hand-overs give back goes to the timer for release.
    void publishHostInfo();
    /// Reports the DSP host's latency to the host: at once, or, when the DSP host swapped inside a
    /// block (the audio thread), through the message-thread timer; the latency port of a format
    /// that reads it after each block (getPortLatencySamples) has it at once either way.
    void updateLatency();
    /// Message thread (the processor's timer): reports a latency and announces linked parameter
    /// values that changed off the message thread.
    void announcePendingChanges();

    /// The layout rule for (input, output) layout indices: the first of the keys (input, output),
    /// (input, -1), (-1, output), (-1, -1) that `rules` holds; null when none.
    static const LayoutOverride* findLayoutRule(const std::map<std::pair<std::int32_t, std::int32_t>, LayoutOverride>& rules,
                                                int input, int output);
    /// The plain values of `availability` whose configurations lack (inputs, outputs).
    static std::unordered_set<float> excludedValuesFor(
        const std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>>& availability, int inputs,
        int outputs);

    static int channelSetToLayoutIndex(const juce::AudioChannelSet& set);
    static juce::AudioChannelSet layoutIndexToChannelSet(int index);
    /// The default main-bus pair (input layout index, output layout index): (1, 1).
    static std::pair<int, int> chooseDefaultLayoutIndices();

    // Blocks.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlockInternal(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, BypassState state);
    void processPorts(const Ports& ports, juce::MidiBuffer& midi, bool bypassed) override;
    int getPortLatencySamples() const noexcept override { return portLatency.load(std::memory_order_relaxed); }
    /// Clears the audio state for a new start. An HQ switch that HQ Mode asks for is built while
    /// the processor is not held, so a block that comes meanwhile runs on the object that exists.
    void reset() override;

    // MIDI.
    /// Decodes one message of a block of `numSamples` samples at `position`.
    static MidiEvent decodeMidi(const juce::uint8* data, int numBytes, int position, int numSamples) noexcept;
    /// Turns a mapped event into a change in `changes`; false when the event maps to nothing or
    /// to a value the parameter does not take.
    bool applyMappedMidi(const MidiEvent& event, ChangeList& changes, const RivetMidiMap& map);

    // Host state. A blob that fails RivetStateGuards' checks, or that JUCE's parser or the root
    // tag refuses, changes nothing; the reason goes to JUCE's log. Neither lets an exception out:
    // a failed save leaves `destination` empty, a restore that failed part-way is logged.
    void getStateInformation(juce::MemoryBlock& destination) override;
    /// Restores a host state, or a session state: then the A/B comparison too.
    void setStateInformation(const void* data, int sizeInBytes) override;
    /// The host state and the A/B comparison, which a host does not keep between runs: what the
    /// Standalone keeps in its settings file. Message thread.
    void getSessionStateInformation(juce::MemoryBlock& destination);
    /// setStateInformation, saying whether the blob was taken (the patched format wrappers turn a
    /// refusal into the format's error status).
    bool restoreCheckedState(const void* data, std::size_t size) override;
    /// Slot of the plug-in state's restore: hands the restored map to the audio thread.
    void midiMapUpdated();

    /// Slot of the preset controller's default change: recomputes every parameter's default.
    void updateParameterDefaults();

    /// The DSP host, or none before the first successful preparation.
    std::shared_ptr<RivetDSPHost> getDSPHost() const { return dspHost; }
    /// Why the latest preparation built no DSP host; empty after a successful one.
    juce::String getPreparationError() const { return preparationError; }

private:
    // The steps of a block, in order (audio thread).
    struct BlockContext;
    /// The host's transport for this block, read afresh.
    void readHostTransport();
    /// The block on the host's channels; false, with nothing done, when a reset holds the
    /// processor (the caller silences the outputs).
    bool processPortsInternal(const Ports& ports, juce::MidiBuffer& midi, BypassState state);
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

    void saveHostState(juce::MemoryBlock& destination);
    /// Sets the plug-in state and the parameters from a parsed document with the right root.
    void restoreHostState(const juce::XmlElement& root);
    static BusesProperties makeBuses();
    // The steps of construction, in order (message thread).
    void construct();
    /// Reserves the block's list of MIDI changes and a spare map node, so that MIDI in an ordinary
    /// block allocates nothing.
    void reserveMidiLists();
    /// Fills momentaryParameters and repeatedParameters from the descriptions.
    void listRepeatedParameters();
    /// Gives the parameter manager the preset controller and connects the controller's and the
    /// plug-in state's signals to their slots.
    void connectPresetController();
    /// Stored normalised values by parameter index, empty where a preset holds none.
    using PresetValues = std::array<TNWChecked<float>, parameterCount>;
    /// The default preset's values (a copy); all empty when there is no default preset.
    PresetValues defaultPresetValues() const;
    /// Makes the parameters in index order, each with the description's default or, where the
    /// default preset holds a value, that value limited to the range, and hands them to JUCE.
    void createParameters(const PresetValues& presetValues);
    /// The links the descriptions ask for (none in this product's table), then each linked
    /// parameter told of its sources.
    void linkParameters();
    /// AAX only: one host meter parameter per entry of the product's host meter list.
    void addHostMeterParameters();
    void applyLayoutRules(const TNWAbstractDSP::HostConfig& config);
    void updateHostData();
    /// Decodes and maps the block's MIDI into `midiChanges`, learning when armed.
    void mapMidi(juce::MidiBuffer& midi, int numSamples);
    /// Reads every parameter into currentValues / latchedValues, a step of every block part.
    void pollParameters() noexcept;
    /// Hands the polled values that changed to the DSP host, a later step of the same part.
    void handParametersOver(RivetDSPHost& host) noexcept;
    /// HQ Mode's index: handed over in every part.
    static constexpr int hqModeParameter = param::hqMode;
    /// Before the first block after preparation or reset (a restored state, a value the host set
    /// before it prepared): hands HQ Mode's value to the DSP host at once and waits here, on the
    /// calling thread, for the object it asks for, so that the first block runs it. Nothing once a
    /// block has begun.
    void handHqModeOverBeforeFirstBlock();
    /// After HQ Mode went over before the first block: waits for the switch's object without
    /// holding the processor (a block meanwhile runs on the object that exists, and the new one
    /// takes over through the switch's fade), then, still before the first block, has it take
    /// over at once.
    void finishSwitchBeforeFirstBlock(RivetDSPHost& host);
    /// Outside the DSP host (a rate it refuses): the main inputs to the outputs, by the channel
    /// rule (a mono input into every output), whatever buffers the host's ports share.
    void passAudioThrough(const Ports& ports) noexcept;
    /// Whether this part must poll: a parameter was written since the last poll, the bypass
    /// state changed, or a new DSP host or a reset asks for it. Takes the write count.
    bool takeParameterPoll(BypassState state) noexcept;
    /// A part that polls nothing hands over again what goes over in every part (HQ Mode and the
    /// momentary values), as the values last handed, while the DSP host wants them.
    void handRepeatedParametersOver(RivetDSPHost& host) noexcept;
    float snappedThroughCache(RivetAudioParameter& parameter, float plain) noexcept;
    void announceMidiChanges();
    /// An entry learned on the audio thread, on its way to the plug-in state.
    struct LearnedMidi
    {
        std::int16_t type;
        std::int16_t number;
        std::int32_t target;
    };
    /// Message thread: stores a learned entry in the plug-in state and hands the map over.
    void storeLearnedMidi(LearnedMidi learned);
    /// Audio thread: posts a learned entry to the message thread, or keeps it for a later block
    /// while the queue is full or entries kept earlier still wait (they go first).
    void sendLearnedMidi(LearnedMidi learned) noexcept;
    /// Audio thread: posts the entries kept by sendLearnedMidi, as many as the queue takes.
    void sendUnsentLearnedMidi() noexcept;
    /// A map node for the audio thread to learn an entry into without allocating.
    static RivetMidiMap::node_type makeSpareMidiNode();

    /// Holds the processor for a block or a reset, never both (blockState).
    class BlockClaim;
    /// Calls announcePendingChanges on the message thread: every 20 ms while blocks come, every
    /// 500 ms once none has come for 200 ms (an idle instance barely wakes its message thread; what
    /// the first blocks after a rest change is reported within those 500 ms).
    ///
    /// Hosts destroy the processor on a thread of their own, while the message thread may be in
    /// the timer's callback or about to enter it (JUCE calls it outside its timer lock): the
    /// destructor detaches the announcer (waiting for a running callback; later ones do nothing)
    /// and the message thread deletes it, after whatever callback it has begun.
    class Announcer : public juce::Timer
    {
    public:
        explicit Announcer(RivetAudioProcessor& p) : processor(&p) {}
        void timerCallback() override;
        /// Stops the timer for good; from here on a callback does nothing.
        void detach();

    private:
        /// Held by the callback and by detach.
        std::mutex callbackMutex;
        /// Null once detached.
        RivetAudioProcessor* processor;
        std::uint32_t blocksSeen = 0;
        int ticksWithoutBlocks = 0;
    };

    RivetDSPHostFactory dspHostFactory;
    juce::String preparationError;
    /// The description's momentary flag by index (Reset Meters).
    std::array<bool, parameterCount> momentaryParameters{};
    /// The indices handRepeatedParametersOver hands over (HQ Mode, then the momentary ones in
    /// index order), the first repeatedParameterCount of them.
    std::array<int, parameterCount> repeatedParameters{};
    int repeatedParameterCount = 0;

public:
    std::shared_ptr<RivetDSPHost> dspHost;
    std::mutex dspHostMutex;
    /// The MIDI map changed (learned or restored).
    RivetSignals::Signal<void()> midiMapChanged;
    EditorFifo editorTimerFifo{true};
    /// The audio thread's work for the render thread; the audio thread is its only producer.
    EditorFifo editorRenderFifo{true};
    /// The reset notice for the render thread, from the thread that resets: a ring of its own, so
    /// that a reset on another thread never shares a producer side with the audio thread.
    EditorFifo editorResetFifo{true};
    LockFreeFunctionFifo<RivetAudioProcessor> audioThreadFifo{false};
    RivetHostInfoHandOver<AudioParamsForUI> timerHostInfo;
    RivetHostInfoHandOver<AudioParamsForUI> renderHostInfo;
    TNWAudioBuffer<float> stagingInput, stagingOutput, inputView, outputView, stagingSidechain, sidechainView;
    /// Views of the host buffer's channels for the current chunk of a block (main inputs, main
    /// outputs, sidechain), which the part views point into; stagingInput's silent channels stand
    /// in for inputs the buffer lacks, stagingOutput's for outputs it lacks.
    TNWAudioBuffer<float> blockInput, blockOutput, blockSidechain;
    /// A JUCE buffer's channels as the ports of processPortsInternal: every channel is an input
    /// and an output (processed in place).
    static constexpr int maxBufferChannels = 8;
    std::array<float*, maxBufferChannels> bufferChannels{};
    /// The plain value last handed to the DSP host per parameter (NaN: none yet to this host).
    std::array<float, parameterCount> handedValues{};
    /// Every parameter's setValueInternal counts here (any thread); the audio thread compares it
    /// with the count it last polled at.
    std::atomic<std::uint32_t> parameterWrites{0};
    std::uint32_t polledWrites = 0;
    /// The next part polls whether or not a parameter was written (a new DSP host, a reset);
    /// the bypass state of the last poll. Audio thread, and preparation between blocks.
    bool pollDue = true;
    BypassState polledState = processing;
    std::array<RivetAudioParameter*, parameterCount> parameters{};
    std::array<RivetAudioParameterUI*, parameterCount> parameterUIs{};
    RivetPluginState pluginState;
    /// The host's language code, from which the editor takes its language while the Language
    /// preference is "None". JUCE 7's processor base keeps none and no wrapper built here sets it,
    /// so it stays "en" unless a wrapper writes it.
    juce::String languageCode{"en"};
    RivetUndoManager undoManager;
    RivetParameterManager parameterManager;
    std::shared_ptr<RivetPresetController> presetController;
    std::shared_ptr<CPUUsage> audioCpuUsage;
    std::shared_ptr<CPUUsage> renderCpuUsage;
    TNWChecked<bool> hostIsPlaying;
    TNWChecked<double> hostBpm;
    TNWChecked<std::int32_t> hostFrameRate;
    TNWChecked<double> hostTimeInSeconds;
    TNWChecked<double> hostPpqPosition;
    std::array<TNWChecked<float>, parameterCount> currentValues{};
    std::array<TNWChecked<float>, parameterCount> latchedValues{};
    /// This block's MIDI changes (reserved at construction).
    ChangeList midiChanges;
    /// Parameters MIDI changed in this block.
    std::array<bool, parameterCount> midiChangedParameters{};
    /// Some entry of midiChangedParameters is set (most blocks have none to clear or announce).
    bool anyMidiChangedParameter = false;
    LockFreeAsyncUpdateQueue asyncUpdateQueue;
    std::atomic<bool> midiLearnActive{false};
    std::atomic<std::int32_t> midiLearnTarget{-1};
    RivetMidiMap audioMidiMap;
    /// Audio thread: the node the next learned entry goes into; replaced at each map hand-over.
    RivetMidiMap::node_type spareMidiNode;
    /// Audio thread: learned entries that found asyncUpdateQueue full, by key (pitch bend, control
    /// changes 0-255, notes 0-255), each the latest target learned for its key plus one (0: none).
    /// They are posted again at the start of every block until the queue takes them: the message
    /// thread's map, which replaces this thread's at every hand-over, must come to hold every entry
    /// learned.
    std::array<std::int32_t, 513> unsentLearnedTargets{};
    int unsentLearnedCount = 0;

    /// What holds the processor: nothing, a block (the audio thread) or a reset.
    enum BlockState : int
    {
        blockIdle = 0,
        blockProcessing = 1,
        blockResetting = 2
    };
    std::atomic<int> blockState{blockIdle};
    /// Resets waiting for a block to end; blocks stay out (silent) while it is not 0.
    std::atomic<int> resetsWaiting{0};
    /// Set on the audio thread when a swap changed the latency; the timer reports it.
    std::atomic<bool> latencyAnnouncementPending{false};
    /// The DSP host's latency as of the latest preparation or swap (getPortLatencySamples).
    std::atomic<int> portLatency{0};
    /// The main input and output channel counts of the latest preparation, and room for one part
    /// of the main inputs, for passAudioThrough (filled by a preparation the DSP host refused).
    int passThroughInputs = 0;
    int passThroughOutputs = 0;
    TNWAudioBuffer<float> passThroughInput;
    /// Block calls, counted for the timer's pace (wraps).
    std::atomic<std::uint32_t> blocksBegun{0};
    /// blocksBegun at the latest preparation or reset: equal while no block has begun since.
    std::atomic<std::uint32_t> blocksBegunAtPreparation{0};
    /// Meter registry references the audio thread's publications displaced: the last reference
    /// to a replaced DSP object's registry frees it, so the timer drops them.
    RivetReleaseRing<std::weak_ptr<MeterMessaging>, 128> displacedMeterReferences;
    /// The non-realtime flag as last handed to the DSP host (preparing thread, then audio thread).
    bool dspNonRealtime = false;

private:
    /// Declared last; detached in the destructor, before anything it reads goes.
    std::unique_ptr<Announcer> announcer = std::make_unique<Announcer>(*this);
};

/// The frame-rate code of a host frame rate (0 for a base rate outside the table).
std::int32_t frameRateCode(const juce::AudioPlayHead::FrameRate& rate) noexcept;
