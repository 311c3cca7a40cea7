// The built LV2 in our host core (tools/lv2render), with the real-time probe preloaded
// (LD_PRELOAD=libhalden_rt_probe.so, as CTest runs it):
// - the real-time scenario (RealTimeScenario.h) with the editor open in a window of our own: after
//   the first second nothing is allocated, locked, waited for or blocked on inside run();
// - a block longer than the size the plug-in was told runs without allocating;
// - offline (freeWheeling), HQ switches take the same samples on every render, and HQ on from the
//   first block runs from it;
// - offline and rendered as fast as the machine runs without freeWheeling, at blocks of 1 to 8192
//   samples, an HQ switch is never quiet for longer than its designed dip; HQ on in a state
//   restored before the first block runs from it, and three such renders agree.
// LV2 has no reset while running and its host-state restore may not run beside run(): those parts
// of the scenario are the VST3's.
#include <gtest/gtest.h>

// After gtest: X11's macros (None, Bool, ...) would clash with names in it.
#include "product/defs/TNWParameterTable.h"

#include "tests/framework/graphics/WindowManagerAtoms.h"
#include "tests/plugin/Lv2EditorHost.h"
#include "tests/plugin/RealTimeScenario.h"
#include "tests/support/TestEnvironment.h"
#include "tools/lv2render/Lv2Host.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace RealTime;

constexpr const char* pluginUri = "urn:tarnwell:halden-compressor-3";

std::string property(int index) { return std::string(pluginUri) + ":" + std::to_string(index); }

class Lv2Session : public PluginSession
{
public:
    /// `offline`: the host says so through the freeWheeling port.
    Lv2Session(int maxBlock, Display* display, bool offline = false) : host(pluginUri, rate, std::uint32_t(maxBlock))
    {
        if (!host.setFreeWheeling(offline))
            throw std::runtime_error("the plug-in has no lv2:freeWheeling port");
        for (int k = 0; k < parameterCount; ++k)
            properties.push_back(property(k));
        host.setRunHooks(&enterPlugin, &leavePlugin);
        if (display != nullptr)
            editor = std::make_unique<Lv2EditorHost>(host, display);
    }

    void setParameter(int index, float normalised) override
    {
        host.setProperty(properties[std::size_t(index)], normalised);
    }
    void sendController(int frame, int controller, int value) override
    {
        host.queueMidi(std::uint32_t(frame), 0xB0, std::uint8_t(controller), std::uint8_t(value));
    }
    void setTransport(bool playing, double beatsPerMinute, double beat, std::int64_t frame) override
    {
        host.queueTransport(playing, beatsPerMinute, beat, frame);
    }
    void setSidechainConnected(bool connected) override { host.connectSidechain(connected); }
    void process(const std::array<const float*, 4>& in, const std::array<float*, 2>& out, int n) override
    {
        for (std::size_t c = 0; c < 2 && c < host.mainInputCount(); ++c)
            std::copy_n(in[c], n, host.mainInput(c));
        for (std::size_t c = 0; c < 2 && c < host.sidechainInputCount(); ++c)
            std::copy_n(in[2 + c], n, host.sidechainInput(c));
        host.run(std::uint32_t(n));
        for (std::size_t c = 0; c < 2 && c < host.outputCount(); ++c)
            std::copy_n(host.output(c), n, out[c]);
    }

    void idle() override
    {
        if (editor)
            editor->idle();
    }
    Point editorOrigin() override
    {
        Point p;
        if (editor)
            editor->origin(p.x, p.y);
        return p;
    }
    bool saveHostState(int) override { return false; }
    bool recallHostState(int) override { return false; }
    bool resetWhileRunning() override { return false; }
    std::uint64_t reportedChanges() override { return host.outputSetCount(); }
    float reportedValueOf(int index) override
    {
        float value = 0.0f;
        std::uint64_t count = 0;
        return host.outputValue(properties[std::size_t(index)], value, count) ? value : -1.0f;
    }
    std::uint64_t reportedCountOf(int index) override
    {
        float value = 0.0f;
        std::uint64_t count = 0;
        return host.outputValue(properties[std::size_t(index)], value, count) ? count : 0;
    }
    int reportedLatency() override { return int(host.latency().value_or(-1.0f)); }

    HaldenLv2::Host host;
    std::vector<std::string> properties;
    std::unique_ptr<Lv2EditorHost> editor;
};

struct DisplayConnection
{
    Display* display = nullptr;
    DisplayConnection() : display(std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr) {}
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

void expectNothingCounted(const Report& report)
{
    for (int k = 0; k < haldenRtKindCount; ++k)
        EXPECT_EQ(report.counts.count[k], 0u) << probe().kindName(k);
    EXPECT_EQ(report.firstSecond.count[haldenRtStaticInit], 0u) << "in the first second";
    EXPECT_EQ(report.voluntarySwitches, 0);
}
} // namespace

TEST(Lv2RealTime, NothingOnTheAudioThreadAfterTheFirstSecond)
{
    ASSERT_TRUE(probeWorks()) << "run with LD_PRELOAD=libhalden_rt_probe.so: the probe is not counting";
    DisplayConnection x;
    if (!TestEnvironment::check(x.display != nullptr && xDisplayAvailable(), "an X display"))
        GTEST_SKIP() << "no display: the editor needs an X server (tools/test.sh starts Xvfb)";
    for (const RunSetup& setup : {RunSetup{"LV2, blocks of 512, then of other sizes up to 512", 512, 30.0, true},
                                  RunSetup{"LV2, blocks of 64", 64, 30.0, false}})
    {
        SCOPED_TRACE(setup.name);
        Lv2Session session(setup.maxBlock, x.display);
        ASSERT_EQ(session.editor->width(), 457) << "the editor is not at 100 %: the click points would miss";
        for (int i = 0; i < 250; ++i) // the editor comes up
        {
            session.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const Report report = runScenario(session, x.display, setup, itemCentres(HALDEN_STANDALONE_PROBE));
        std::printf("%s\n", report.text().c_str());
        expectNothingCounted(report);
        EXPECT_TRUE(report.finite);
        EXPECT_GT(report.countedBlocks, 0);
        // The editor's work happened: its preset, A/B and undo clicks changed parameters, which the
        // plug-in reported, and the learned controller moves its control from end to end.
        for (const char* action : {"next preset", "previous preset", "A", "B", "copy A/B", "undo", "redo"})
            EXPECT_GT(report.actions.count(action) != 0 ? report.actions.at(action) : 0, 10) << action;
        EXPECT_GT(report.reportedChanges, 100u);
        EXPECT_NEAR(report.learnedLow, 0.0f, 1e-3f);
        EXPECT_NEAR(report.learnedHigh, 1.0f, 1e-3f);
    }
}

TEST(Lv2RealTime, ABlockLongerThanPreparedAllocatesNothing)
{
    ASSERT_TRUE(probeWorks()) << "run with LD_PRELOAD=libhalden_rt_probe.so: the probe is not counting";
    // Told 256, given 1024: a host breaking the bound (JUCE's own LV2 host does).
    HaldenLv2::Host host(pluginUri, rate, 256, {}, 1024);
    host.setRunHooks(&enterPlugin, &leavePlugin);
    host.setProperty(property(0), 0.0f); // Master off: the output is the input, delayed
    std::vector<float> input(std::size_t(rate * 2.0)), output(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.25f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / rate));
    std::size_t at = 0;
    const auto run = [&](std::uint32_t n) {
        for (std::size_t c = 0; c < host.mainInputCount(); ++c)
            std::copy_n(input.data() + at, n, host.mainInput(c));
        host.run(n);
        std::copy_n(host.output(0), n, output.data() + at);
        at += n;
    };
    while (at < std::size_t(rate))
        run(256);
    probe().clear();
    switchesInside() = 0;
    while (at + 1024 <= input.size())
        run(1024);
    const HaldenRtCounts counts = probe().read();
    if (rtProbeTotal(counts) != 0)
        probe().report(2);
    EXPECT_EQ(rtProbeTotal(counts), 0u);
    EXPECT_EQ(switchesInside(), 0);
    const auto latency = host.latency();
    ASSERT_TRUE(latency.has_value());
    const std::size_t delay = std::size_t(*latency);
    float worst = 0.0f;
    for (std::size_t i = std::size_t(rate); i < at; ++i)
        worst = std::max(worst, std::abs(output[i] - input[i - delay]));
    EXPECT_LT(worst, 1e-5f) << "the parts of the long blocks do not join up";
}

TEST(Lv2RealTime, PortsProcessedInPlaceAllocateNothingAndSoundAsSeparateOnes)
{
    // A host may connect each output to its input's buffer: the plug-in reads the block before it
    // writes it. Power off the output is the input delayed; on, it matches an instance given
    // buffers of its own (the lo-fi noise off: each instance seeds its own afresh).
    ASSERT_TRUE(probeWorks()) << "run with LD_PRELOAD=libhalden_rt_probe.so: the probe is not counting";
    for (const float power : {0.0f, 1.0f})
    {
        HaldenLv2::Host inPlace(pluginUri, rate, 64), apart(pluginUri, rate, 64);
        inPlace.processInPlace(true);
        inPlace.setRunHooks(&enterPlugin, &leavePlugin);
        std::vector<float> input(static_cast<std::size_t>(rate)), sidechain(input.size()), outIn(input.size()),
            outApart(input.size());
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            input[i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / rate));
            sidechain[i] = 0.5f * float(std::sin(2.0 * M_PI * 97.0 * double(i) / rate));
        }
        for (HaldenLv2::Host* host : {&inPlace, &apart})
        {
            host->setProperty(property(param::masterOnOff), power);
            host->setProperty(property(param::sidechainExternal), 50.0f); // half the key from the sidechain
            host->setProperty(property(param::loFiNoiseGain), -96.0f);
        }
        for (std::size_t at = 0; at + 64 <= input.size(); at += 64)
        {
            if (at == std::size_t(rate / 4))
                probe().clear();
            for (auto [host, out] : {std::pair{&inPlace, &outIn}, std::pair{&apart, &outApart}})
            {
                for (std::size_t c = 0; c < host->mainInputCount(); ++c)
                    std::copy_n(input.data() + at, 64, host->mainInput(c));
                for (std::size_t c = 0; c < host->sidechainInputCount(); ++c)
                    std::copy_n(sidechain.data() + at, 64, host->sidechainInput(c));
                host->run(64);
                std::copy_n(host->output(0), 64, out->data() + at);
            }
        }
        const HaldenRtCounts counts = probe().read();
        if (rtProbeTotal(counts) != 0)
            probe().report(2);
        EXPECT_EQ(rtProbeTotal(counts), 0u);
        const std::size_t delay = std::size_t(inPlace.latency().value_or(0.0f));
        float fromInput = 0.0f, fromApart = 0.0f, loudest = 0.0f;
        for (std::size_t i = std::size_t(rate / 4); i < input.size(); ++i)
        {
            fromInput = std::max(fromInput, std::abs(outIn[i] - input[i - delay]));
            fromApart = std::max(fromApart, std::abs(outIn[i] - outApart[i]));
            loudest = std::max(loudest, std::abs(outIn[i]));
        }
        EXPECT_GT(loudest, 0.01f) << "power " << power;
        if (power == 0.0f)
        {
            EXPECT_LT(fromInput, 1e-5f);
        }
        std::printf("power %g: in place and apart differ by at most %g\n", double(power), double(fromApart));
        // What is left is the noise's glide to silence from its default level (7.3e-6 at most).
        EXPECT_LT(fromApart, 2e-5f) << "power " << power;
    }
}

TEST(Lv2Offline, HqSwitchesTakeTheSameSamplesOnEveryRender)
{
    // On, off again during that switch's fade-in, on, and off at the end; freeWheeling on.
    const std::vector<double> switches{0.5, 0.58, 1.5, 2.6};
    const auto render = [&switches] {
        Lv2Session session(512, nullptr, true);
        return renderWithHqSwitches(session, switches, 3.5);
    };
    const std::vector<float> first = render();
    EXPECT_EQ(switchTimingDifference(first, render(), switches.size()), "");
    EXPECT_EQ(switchTimingDifference(first, render(), switches.size()), "");
    // HQ on with the first block (as lv2render -p 16=1 asks for it), then switched.
    expectRendersAgree([] { return std::make_unique<Lv2Session>(512, nullptr, true); }, {0.0, 0.5, 0.58, 1.5, 2.6},
                       false, 0.5, 3.5);
}

TEST(Lv2Offline, HqSwitchesAreQuietOnlyForTheirDipAtEveryBlockSize)
{
    expectOnlyTheDipAtEveryBlockSize([](int block) { return std::make_unique<Lv2Session>(block, nullptr, true); });
}

TEST(Lv2Render, WithoutTheOfflineFlagHqSwitchesAreQuietOnlyForTheirDipAtEveryBlockSize)
{
    expectOnlyTheDipAtEveryBlockSize([](int block) { return std::make_unique<Lv2Session>(block, nullptr); });
}

TEST(Lv2Render, HqInAStateRestoredBeforeTheFirstBlockRunsFromIt)
{
    std::vector<HaldenLv2::Host::StateValue> state;
    {
        Lv2Session source(512, nullptr);
        renderWithHqSwitches(source, {0.0}, 512.0 / rate);
        state = source.host.saveState();
    }
    ASSERT_FALSE(state.empty());
    expectRendersAgree(
        [&state] {
            auto session = std::make_unique<Lv2Session>(512, nullptr);
            EXPECT_EQ(session->host.restoreState(state), 0); // LV2_STATE_SUCCESS
            return session;
        },
        {}, true, 3.0, 3.0);
}
