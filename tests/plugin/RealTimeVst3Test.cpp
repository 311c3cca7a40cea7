// The built VST3 in JUCE's hosting classes, with the real-time probe preloaded
// (LD_PRELOAD=libhalden_rt_probe.so, as CTest runs it):
// - the real-time scenario (RealTimeScenario.h) with the editor open in a window, host states
//   recalled and the plug-in reset from the message thread while blocks run: after the first
//   second nothing is allocated, locked, waited for or blocked on inside the plug-in's process
//   call. The probe marks exactly that call: the plug-in's IAudioProcessor::process is reached
//   through its virtual table, which this test points at a copy whose entry marks the thread
//   around the plug-in's own function, so that the work of JUCE's host around it is not counted;
//   The calls the plug-in makes into the host's interfaces meanwhile (events, parameter changes)
//   run unmarked: they are the host's work;
// - offline (JUCE's non-realtime flag), HQ switches take the same samples on every render, and HQ
//   on from the first block runs from it;
// - offline and rendered as fast as the machine runs without the flag, at blocks of 1 to 8192
//   samples, an HQ switch is never quiet for longer than its designed dip; HQ on in a state
//   restored before the first block (after preparation, or before a preparation that keeps the
//   configuration) runs from it, and three such renders agree.
// The sidechain bus of a VST3 is switched only while the plug-in is inactive: here "disconnected"
// is a silent sidechain.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

// After JUCE's headers: X11's macros (None, KeyPress, ...) would clash with names in them.
#include "tests/framework/graphics/WindowManagerAtoms.h"
#include "tests/plugin/RealTimeScenario.h"
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <memory>

namespace
{
using namespace RealTime;

std::unique_ptr<juce::VST3PluginFormat> vst3Format;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(int maxBlock)
{
    juce::OwnedArray<juce::PluginDescription> found;
    vst3Format->findAllTypesForFile(found, HALDEN_BUILD_VST3);
    if (found.isEmpty())
        throw std::runtime_error("the built VST3 was not found");
    juce::String error;
    auto instance = vst3Format->createInstanceFromDescription(*found[0], rate, maxBlock, error);
    if (!instance)
        throw std::runtime_error(("the built VST3 did not load: " + error).toStdString());
    return instance;
}

void pump(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

// ---- The plug-in's process call, marked -----------------------------------------------------

using ProcessFunction = Steinberg::tresult (*)(Steinberg::Vst::IAudioProcessor*, Steinberg::Vst::ProcessData&);
/// IAudioProcessor's slots: FUnknown's three, then setBusArrangements ... process is the tenth.
constexpr int processSlot = 9;
constexpr int audioProcessorSlots = 11;

ProcessFunction originalProcess = nullptr;

/// A call the plug-in makes into the host's interfaces during process: what JUCE's host does there
/// (its event list takes a lock, for one) is the host's, so the thread is unmarked for it.
class HostCall
{
public:
    HostCall() : switches((probe().mark(false), voluntarySwitches())) {}
    ~HostCall()
    {
        switchesAtEntry() += voluntarySwitches() - switches;
        probe().mark(true);
    }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

private:
    long switches;
};

using namespace Steinberg;

/// A stand-in for one of the host's process-time interfaces, each call forwarded unmarked; it
/// lives on the stack for one process call, so it counts no references.
template <typename Interface>
class OfHost : public Interface
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

protected:
    /// Calls the host's function unmarked.
    template <typename Call>
    static auto forward(Call&& call)
    {
        const HostCall unmarked;
        return call();
    }
};

class EventsOfHost : public OfHost<Vst::IEventList>
{
public:
    explicit EventsOfHost(Vst::IEventList* h) : host(h) {}
    int32 PLUGIN_API getEventCount() override
    {
        return forward([&] { return host->getEventCount(); });
    }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
    {
        return forward([&] { return host->getEvent(index, e); });
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override
    {
        return forward([&] { return host->addEvent(e); });
    }

private:
    Vst::IEventList* host;
};

class QueueOfHost : public OfHost<Vst::IParamValueQueue>
{
public:
    Vst::IParamValueQueue* host = nullptr;
    Vst::ParamID PLUGIN_API getParameterId() override
    {
        return forward([&] { return host->getParameterId(); });
    }
    int32 PLUGIN_API getPointCount() override
    {
        return forward([&] { return host->getPointCount(); });
    }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override
    {
        return forward([&] { return host->getPoint(index, offset, value); });
    }
    tresult PLUGIN_API addPoint(int32 offset, Vst::ParamValue value, int32& index) override
    {
        return forward([&] { return host->addPoint(offset, value, index); });
    }
};

class ChangesOfHost : public OfHost<Vst::IParameterChanges>
{
public:
    explicit ChangesOfHost(Vst::IParameterChanges* h) : host(h) {}
    int32 PLUGIN_API getParameterCount() override
    {
        return forward([&] { return host->getParameterCount(); });
    }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return wrap(forward([&] { return host->getParameterData(index); }));
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
    {
        return wrap(forward([&] { return host->addParameterData(id, index); }));
    }

private:
    Vst::IParamValueQueue* wrap(Vst::IParamValueQueue* queue)
    {
        if (queue == nullptr || used == queues.size())
            return queue;
        queues[used].host = queue;
        return &queues[used++];
    }
    Vst::IParameterChanges* host;
    std::array<QueueOfHost, 512> queues;
    std::size_t used = 0;
};

tresult markedProcess(Vst::IAudioProcessor* self, Vst::ProcessData& data)
{
    // The plug-in sees the host's data through stand-ins that unmark the thread in host calls.
    Vst::ProcessData seen = data;
    EventsOfHost events(data.inputEvents);
    ChangesOfHost inputChanges(data.inputParameterChanges), outputChanges(data.outputParameterChanges);
    if (data.inputEvents != nullptr)
        seen.inputEvents = &events;
    if (data.inputParameterChanges != nullptr)
        seen.inputParameterChanges = &inputChanges;
    if (data.outputParameterChanges != nullptr)
        seen.outputParameterChanges = &outputChanges;
    enterPlugin();
    const tresult result = originalProcess(self, seen);
    leavePlugin();
    return result;
}

/// Points the plug-in's IAudioProcessor at a copy of its virtual table whose process entry marks
/// the calling thread around the plug-in's own function. Every copy of the plug-in shares that
/// function, so one original serves all.
class MarkedProcessCall
{
public:
    explicit MarkedProcessCall(juce::AudioPluginInstance& instance)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            Steinberg::Vst::IAudioProcessor* processor = nullptr;
            void visitVST3Client(const VST3Client& client) override
            {
                if (auto* component = client.getIComponentPtr())
                    component->queryInterface(Steinberg::Vst::IAudioProcessor::iid,
                                              reinterpret_cast<void**>(&processor));
            }
        } visitor;
        instance.getExtensions(visitor);
        if (visitor.processor == nullptr)
            throw std::runtime_error("the VST3 has no IAudioProcessor");
        object = reinterpret_cast<void***>(visitor.processor);
        original = *object;
        // The two words before the entries (offset to top, type information) come along.
        std::copy(original - 2, original + audioProcessorSlots, table.begin());
        originalProcess = reinterpret_cast<ProcessFunction>(original[processSlot]);
        table[2 + processSlot] = reinterpret_cast<void*>(&markedProcess);
        *object = table.data() + 2;
        visitor.processor->release();
    }
    ~MarkedProcessCall() { *object = original; }
    MarkedProcessCall(const MarkedProcessCall&) = delete;
    MarkedProcessCall& operator=(const MarkedProcessCall&) = delete;

private:
    void*** object = nullptr;
    void** original = nullptr;
    std::array<void*, audioProcessorSlots + 2> table{};
};

// ---- The session --------------------------------------------------------------------------

/// The host's transport, written by the audio thread between blocks and read by JUCE's host
/// inside them.
class ScenarioPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing);
        info.setBpm(bpm);
        info.setPpqPosition(beat);
        info.setTimeInSamples(frame);
        info.setTimeInSeconds(double(frame) / rate);
        return info;
    }
    bool playing = false;
    double bpm = 120.0, beat = 0.0;
    std::int64_t frame = 0;
};

/// Counts the parameter changes the plug-in reports, with the latest value of each.
class ReportedChanges : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int index, float value) override
    {
        ++total;
        if (index >= 0 && index < parameterCount)
        {
            latest[std::size_t(index)] = value;
            ++counts[std::size_t(index)];
        }
    }
    void parameterGestureChanged(int, bool) override {}
    std::atomic<std::uint64_t> total{0};
    std::array<std::atomic<float>, parameterCount> latest{};
    std::array<std::atomic<std::uint64_t>, parameterCount> counts{};
};

class Vst3Session : public PluginSession
{
public:
    Vst3Session(int maxBlock_, bool withEditor) : maxBlock(maxBlock_), instance(loadPlugin(maxBlock_))
    {
        for (auto& value : reported.latest)
            value = -1.0f;
        // Ours come first, in index order, as JUCE's VST3 host lists them.
        const auto& hosted = instance->getParameters();
        for (int k = 0; k < parameterCount && k < hosted.size(); ++k)
        {
            parameters[std::size_t(k)] = hosted[k];
            hosted[k]->addListener(listener());
        }
        instance->setPlayHead(&playHead);
        instance->prepareToPlay(rate, maxBlock);
        marked = std::make_unique<MarkedProcessCall>(*instance);
        buffer.setSize(std::max(4, instance->getTotalNumInputChannels()), maxBlock);
        midi.ensureSize(4096);
        pump(20);
        if (withEditor)
        {
            editor.reset(instance->createEditorIfNeeded());
            if (editor == nullptr)
                throw std::runtime_error("the VST3's editor did not open");
            window = std::make_unique<juce::DocumentWindow>("Hosted editor", juce::Colours::black, 0, true);
            window->setUsingNativeTitleBar(false);
            window->setTitleBarHeight(0);
            window->setContentNonOwned(editor.get(), true);
            window->setTopLeftPosition(0, 0);
            window->setVisible(true);
        }
    }

    ~Vst3Session() override
    {
        if (window)
            window->clearContentComponent();
        window.reset();
        editor.reset();
        for (auto* parameter : parameters)
            if (parameter != nullptr)
                parameter->removeListener(listener());
        instance->releaseResources();
        marked.reset();
        pump(20);
    }

    void setParameter(int index, float normalised) override
    {
        if (auto* parameter = parameters[std::size_t(index)])
            parameter->setValue(normalised);
    }
    void sendController(int frame, int controller, int value) override
    {
        midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, value), frame);
    }
    void setTransport(bool playing, double beatsPerMinute, double beat, std::int64_t frame) override
    {
        playHead.playing = playing;
        playHead.bpm = beatsPerMinute;
        playHead.beat = beat;
        playHead.frame = frame;
    }
    void setSidechainConnected(bool connected) override { sidechainConnected = connected; }
    void process(const std::array<const float*, 4>& in, const std::array<float*, 2>& out, int n) override
    {
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        for (int c = 0; c < 4 && c < buffer.getNumChannels(); ++c)
        {
            if (c >= 2 && !sidechainConnected)
                buffer.clear(c, 0, n);
            else
                buffer.copyFrom(c, 0, in[std::size_t(c)], n);
        }
        instance->processBlock(buffer, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
            std::copy_n(buffer.getReadPointer(c), n, out[std::size_t(c)]);
    }

    void idle() override { pump(1); }
    Point editorOrigin() override
    {
        const auto p = editor != nullptr ? editor->getScreenPosition() : juce::Point<int>();
        return {p.x, p.y};
    }
    bool saveHostState(int slot) override
    {
        instance->getStateInformation(states[std::size_t(slot)]);
        return true;
    }
    bool recallHostState(int slot) override
    {
        const auto& state = states[std::size_t(slot)];
        instance->setStateInformation(state.getData(), int(state.getSize()));
        return true;
    }
    bool resetWhileRunning() override
    {
        instance->reset();
        return true;
    }
    std::uint64_t reportedChanges() override { return reported.total.load(); }
    float reportedValueOf(int index) override { return reported.latest[std::size_t(index)].load(); }
    std::uint64_t reportedCountOf(int index) override { return reported.counts[std::size_t(index)].load(); }
    int reportedLatency() override
    {
        pump(1); // the host takes the plug-in's latency change on its message thread
        return instance->getLatencySamples();
    }

    juce::AudioPluginInstance& plugin() { return *instance; }

private:
    juce::AudioProcessorParameter::Listener* listener() { return &reported; }

    int maxBlock;
    ReportedChanges reported;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<MarkedProcessCall> marked;
    std::array<juce::AudioProcessorParameter*, parameterCount> parameters{};
    ScenarioPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool sidechainConnected = true;
    std::array<juce::MemoryBlock, 2> states;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

} // namespace

TEST(Vst3RealTime, NothingInTheProcessCallAfterTheFirstSecond)
{
    ASSERT_TRUE(probeWorks()) << "run with LD_PRELOAD=libhalden_rt_probe.so: the probe is not counting";
    if (!TestEnvironment::check(std::getenv("DISPLAY") != nullptr && xDisplayAvailable(), "an X display"))
        GTEST_SKIP() << "no display: the editor needs an X server (tools/test.sh starts Xvfb)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (const RunSetup& setup : {RunSetup{"VST3, blocks of 512, then of other sizes up to 512", 512, 30.0, true},
                                  RunSetup{"VST3, blocks of 64", 64, 30.0, false}})
    {
        SCOPED_TRACE(setup.name);
        Vst3Session session(setup.maxBlock, true);
        pump(500); // the editor comes up
        const Report report = runScenario(session, display, setup, itemCentres(HALDEN_STANDALONE_PROBE));
        std::printf("%s\n", report.text().c_str());
        for (int k = 0; k < haldenRtKindCount; ++k)
            EXPECT_EQ(report.counts.count[k], 0u) << probe().kindName(k);
        EXPECT_EQ(report.firstSecond.count[haldenRtStaticInit], 0u) << "in the first second";
        EXPECT_EQ(report.voluntarySwitches, 0);
        EXPECT_TRUE(report.finite);
        EXPECT_GT(report.countedBlocks, 0);
        for (const char* action :
             {"next preset", "previous preset", "A", "B", "copy A/B", "undo", "redo", "host state", "reset"})
            EXPECT_GT(report.actions.count(action) != 0 ? report.actions.at(action) : 0, 10) << action;
        EXPECT_GT(report.reportedChanges, 100u);
        EXPECT_NEAR(report.learnedLow, 0.0f, 1e-3f);
        EXPECT_NEAR(report.learnedHigh, 1.0f, 1e-3f);
    }
    XCloseDisplay(display);
}

TEST(Vst3Offline, HqSwitchesTakeTheSameSamplesOnEveryRender)
{
    // On, off again during that switch's fade-in, on, and off at the end; JUCE's non-realtime flag.
    const std::vector<double> switches{0.5, 0.58, 1.5, 2.6};
    const auto render = [&switches] {
        Vst3Session session(512, false);
        session.plugin().setNonRealtime(true);
        return renderWithHqSwitches(session, switches, 3.5);
    };
    const std::vector<float> first = render();
    EXPECT_EQ(switchTimingDifference(first, render(), switches.size()), "");
    EXPECT_EQ(switchTimingDifference(first, render(), switches.size()), "");
    // HQ on with the first block, then switched.
    expectRendersAgree(
        [] {
            auto session = std::make_unique<Vst3Session>(512, false);
            session->plugin().setNonRealtime(true);
            return session;
        },
        {0.0, 0.5, 0.58, 1.5, 2.6}, false, 0.5, 3.5);
}

TEST(Vst3Offline, HqSwitchesAreQuietOnlyForTheirDipAtEveryBlockSize)
{
    expectOnlyTheDipAtEveryBlockSize([](int block) {
        auto session = std::make_unique<Vst3Session>(block, false);
        session->plugin().setNonRealtime(true);
        return session;
    });
}

TEST(Vst3Render, WithoutTheOfflineFlagHqSwitchesAreQuietOnlyForTheirDipAtEveryBlockSize)
{
    expectOnlyTheDipAtEveryBlockSize([](int block) { return std::make_unique<Vst3Session>(block, false); });
}

TEST(Vst3Render, HqInAStateRestoredBeforeTheFirstBlockRunsFromIt)
{
    juce::MemoryBlock state;
    {
        Vst3Session source(512, false);
        renderWithHqSwitches(source, {0.0}, 512.0 / rate);
        source.plugin().getStateInformation(state);
    }
    // Restored after the host prepared the plug-in, and restored while it was inactive, before a
    // preparation that keeps the configuration.
    for (const bool reprepared : {false, true})
    {
        SCOPED_TRACE(reprepared ? "restored before a preparation" : "restored after the preparation");
        expectRendersAgree(
            [&state, reprepared] {
                auto session = std::make_unique<Vst3Session>(512, false);
                if (reprepared)
                    session->plugin().releaseResources();
                session->plugin().setStateInformation(state.getData(), int(state.getSize()));
                if (reprepared)
                    session->plugin().prepareToPlay(rate, 512);
                return session;
            },
            {}, true, 3.0, 3.0);
    }
}

int main(int argc, char** argv)
{
    // A home of its own: the plug-in's preferences and user presets are never the user's.
    const juce::File home = juce::File::createTempFile("halden-realtime-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        vst3Format = std::make_unique<juce::VST3PluginFormat>();
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        vst3Format.reset();
    }
    home.deleteRecursively();
    return result;
}
