// RivetAudioProcessor: the plug-in instance the host creates, prepares and calls for every audio
// block. It owns the buses, the 24 host-visible parameters, the plug-in state, the undo and
// parameter managers, the preset controller, the rings that carry work between its threads, the
// block runner that does its audio-thread work (RivetBlockRunner.h) and, from the first
// preparation on, the DSP host that runs the signal chain.
//
// The DSP host is reached only through RivetDSPHost, built by the factory the constructor is
// given: the plug-in passes makePublicDSPHost (plugin/RivetPublicDSPHost.h), the editor's tests a
// stand-in (tests/support/StubDSPHost.h), the processor's tests a recording one.
//
// Threads: construction, teardown, preparation, layouts, host state and the slots of the
// managers' signals on the message thread; processBlock, processBlockBypassed and processPorts
// go to the block runner on the audio thread, reset to the block runner on any thread (see there).
// What the message thread must learn from a block goes through the asynchronous queue or a flag
// that the processor's message-thread timer reads (a latency changed by an HQ switch, a linked
// parameter's value).
#pragma once

#include "platform/signals/RivetSignals.h"

#include "dsp/TNWAudioBuffer.h"
#include "dsp/checked/TNWChecked.h"

#include "product/data/RivetParameterDescription.h"

#include "framework/processor/LockFreeAsyncUpdateQueue.h"
#include "framework/processor/LockFreeFunctionFifo.h"
#include "framework/processor/RivetAudioParameter.h"
#include "framework/processor/RivetBlockRunner.h"
#include "framework/processor/RivetDSPHost.h"
#include "framework/processor/RivetDrawingDocumentHold.h"
#include "framework/processor/RivetHostInfoHandOver.h"
#include "framework/processor/RivetMidiMap.h"
#include "framework/processor/RivetParameterManager.h"
#include "framework/processor/RivetPluginState.h"
#include "framework/processor/RivetPortBlock.h"
#include "framework/processor/RivetPresetController.h"
#include "framework/processor/RivetReleaseRing.h"
#include "framework/processor/RivetUndoManager.h"
#include "framework/processor/guards/RivetStateGuards.h"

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

    /// A processor whose DSP hosts come from `factory`.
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
    static const LayoutOverride*
    findLayoutRule(const std::map<std::pair<std::int32_t, std::int32_t>, LayoutOverride>& rules, int input, int output);
    /// The plain values of `availability` whose configurations lack (inputs, outputs).
    static std::unordered_set<float>
    excludedValuesFor(const std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>>& availability,
                      int inputs, int outputs);

    static int channelSetToLayoutIndex(const juce::AudioChannelSet& set);
    static juce::AudioChannelSet layoutIndexToChannelSet(int index);
    /// The default main-bus pair (input layout index, output layout index): (1, 1).
    static std::pair<int, int> chooseDefaultLayoutIndices();

    // Blocks.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processPorts(const Ports& ports, juce::MidiBuffer& midi, bool bypassed) override;
    int getPortLatencySamples() const noexcept override { return portLatency.load(std::memory_order_relaxed); }
    /// Clears the audio state for a new start (RivetBlockRunner::reset).
    void reset() override;
    /// The audio-thread half: what the blocks hold (the MIDI map, the transport, the buffers).
    RivetBlockRunner& runner() noexcept { return blockRunner; }
    const RivetBlockRunner& runner() const noexcept { return blockRunner; }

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
    /// The block runner reads the DSP host and posts learned entries and MIDI announcements.
    friend class RivetBlockRunner;

    void saveHostState(juce::MemoryBlock& destination);
    /// Sets the plug-in state and the parameters from a parsed document with the right root.
    void restoreHostState(const juce::XmlElement& root);
    static BusesProperties makeBuses();
    // The steps of construction, in order (message thread).
    void construct();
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
    /// Message thread: tells JUCE's listeners of the parameters MIDI changed in a block.
    void announceMidiChanges();
    /// Message thread: stores a learned entry in the plug-in state and hands the map over.
    void storeLearnedMidi(RivetBlockRunner::LearnedMidi learned);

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
    std::shared_ptr<RivetDSPHost> dspHost;
    /// Held where dspHost is replaced, and by a thread that copies it outside a block.
    std::mutex dspHostMutex;

public:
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
    LockFreeAsyncUpdateQueue asyncUpdateQueue;
    std::atomic<bool> midiLearnActive{false};
    std::atomic<std::int32_t> midiLearnTarget{-1};

private:
    /// Set on the audio thread when a swap changed the latency; the timer reports it.
    std::atomic<bool> latencyAnnouncementPending{false};
    /// The DSP host's latency as of the latest preparation or swap (getPortLatencySamples).
    std::atomic<int> portLatency{0};
    /// Meter registry references the audio thread's publications displaced: the last reference
    /// to a replaced DSP object's registry frees it, so the timer drops them.
    RivetReleaseRing<std::weak_ptr<MeterMessaging>, 128> displacedMeterReferences;
    /// After the parameters and the rings it reads; reset and blocks go to it.
    RivetBlockRunner blockRunner{*this};
    /// Declared last; detached in the destructor, before anything it reads goes.
    std::unique_ptr<Announcer> announcer = std::make_unique<Announcer>(*this);
};
