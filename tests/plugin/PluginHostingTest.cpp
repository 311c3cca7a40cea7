// The built plug-in in a real host: JUCE's own VST3 and LV2 hosting classes load the build tree's
// VST3 bundle and LV2 bundle and drive them the way a host does, on JUCE's message thread, with
// HOME and XDG_CONFIG_HOME in a temporary folder. Each check runs for both formats.
//
// The checks: the identity a host sees; finite output at odd rates and block sizes; the dry path
// (Master On/Off at 0, and the host's own bypass) giving the input delayed by the reported latency;
// the HQ switch changing that latency; state round trips, damaged states and crafted ones that
// JUCE's readers cannot take; random automation; processing on a thread of its own while the
// message thread saves, restores and sets parameters; blocks larger than prepared (LV2); a
// sidechain the host leaves out; a render without an editor that outlives its X server.
#include "product/defs/TNWParameterTable.h"

#include "tests/framework/graphics/WindowManagerAtoms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestSignals.h"
#include "tests/support/XmlStateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
enum class Format
{
    VST3,
    LV2
};

constexpr const char* lv2Uri = "urn:tarnwell:halden-compressor-3";

// The formats live between JUCE's initialisation and shutdown (main below).
std::unique_ptr<juce::VST3PluginFormat> vst3Format;
std::unique_ptr<juce::LV2PluginFormat> lv2Format;

const juce::PluginDescription& descriptionOf(Format format)
{
    static std::map<Format, juce::PluginDescription> cache;
    if (auto it = cache.find(format); it != cache.end())
        return it->second;
    juce::OwnedArray<juce::PluginDescription> found;
    if (format == Format::VST3)
        vst3Format->findAllTypesForFile(found, HALDEN_BUILD_VST3);
    else
    {
        // JUCE's LV2 host reads ~/.lv2 and the system folders, never LV2_PATH: the build's folder
        // is searched explicitly.
        lv2Format->searchPathsForPlugins(juce::FileSearchPath(HALDEN_BUILD_LV2_DIR), true, false);
        lv2Format->findAllTypesForFile(found, lv2Uri);
    }
    if (found.isEmpty())
        throw std::runtime_error("the built plug-in was not found");
    return cache[format] = *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> load(Format format, double rate, int block)
{
    juce::String error;
    juce::AudioPluginFormat& f = format == Format::VST3 ? static_cast<juce::AudioPluginFormat&>(*vst3Format)
                                                        : static_cast<juce::AudioPluginFormat&>(*lv2Format);
    auto instance = f.createInstanceFromDescription(descriptionOf(format), rate, block, error);
    if (!instance)
        throw std::runtime_error(("the built plug-in did not load: " + error).toStdString());
    return instance;
}

void pumpMessages(int ms = 1) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

struct Stereo
{
    std::vector<float> left, right;
    std::size_t size() const { return left.size(); }
};

// Half a second (by default) of a generated programme: a chord over pink noise, about -12 dBFS.
Stereo programme(double rate, double seconds = 0.5)
{
    auto const n = std::size_t(rate * seconds);
    Stereo s{tnwtest::multiSine(n, {110.0, 440.0, 1250.0}, rate, 0.12f), tnwtest::pinkNoise(n, 7, 0.1f)};
    auto const noise = tnwtest::pinkNoise(n, 8, 0.1f);
    for (std::size_t i = 0; i < n; ++i)
    {
        s.right[i] += s.left[i];
        s.left[i] += noise[i];
    }
    return s;
}

struct Rendered
{
    Stereo out;
    bool finite = true;
};

// Runs `in` through the prepared instance in blocks whose sizes `nextBlock` chooses; the sidechain
// channels (and any further input channels) are silent. `between` runs before each block with the
// block's first frame.
Rendered render(juce::AudioPluginInstance& p, const Stereo& in, const std::function<int()>& nextBlock,
                const std::function<void(std::size_t)>& between = {})
{
    const int channels = std::max({p.getTotalNumInputChannels(), p.getTotalNumOutputChannels(), 2});
    const int outputs = p.getTotalNumOutputChannels();
    Rendered r;
    r.out.left.assign(in.size(), 0.0f);
    r.out.right.assign(in.size(), 0.0f);
    juce::AudioBuffer<float> buffer(channels, 8192);
    juce::MidiBuffer midi;
    for (std::size_t start = 0; start < in.size();)
    {
        const int n = int(std::min<std::size_t>(std::size_t(nextBlock()), in.size() - start));
        if (between)
            between(start);
        buffer.setSize(channels, n, false, false, true);
        buffer.clear();
        std::copy_n(in.left.data() + start, n, buffer.getWritePointer(0));
        std::copy_n(in.right.data() + start, n, buffer.getWritePointer(1));
        p.processBlock(buffer, midi);
        midi.clear();
        for (int c = 0; c < outputs; ++c)
            for (int i = 0; i < n; ++i)
                r.finite = r.finite && std::isfinite(buffer.getSample(c, i));
        std::copy_n(buffer.getReadPointer(0), n, r.out.left.data() + start);
        std::copy_n(buffer.getReadPointer(1), n, r.out.right.data() + start);
        start += std::size_t(n);
    }
    return r;
}

// The latency the plug-in itself reports now, through its VST3 audio processor interface (what
// JUCE's host reads when the plug-in announces a change); -1 for a plug-in of another format.
int latencyThePluginReports(juce::AudioPluginInstance& p)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        int latency = -1;
        void visitVST3Client(const VST3Client& client) override
        {
            Steinberg::Vst::IComponent* component = client.getIComponentPtr();
            Steinberg::Vst::IAudioProcessor* processor = nullptr;
            if (component != nullptr
                && component->queryInterface(Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor))
                       == Steinberg::kResultOk
                && processor != nullptr)
            {
                latency = int(processor->getLatencySamples());
                processor->release();
            }
        }
    } visitor;
    p.getExtensions(visitor);
    return visitor.latency;
}

// Prepares as a host does, then lets the message loop run until the host has the plug-in's
// latency. JUCE's VST3 host reads the latency before it activates the plug-in, and JUCE's VST3
// wrapper prepares the plug-in only in that activation. The plug-in then announces its latency
// with restartComponent from its own message thread (on Linux a thread inside the plug-in until
// an editor attaches the host's run loop), and the host takes the announcement over on its
// message thread: two hops, each as late as a loaded machine makes it. A real host keeps its
// message loop running and compensates from the announcement on, so the checks start there: when
// the host's latency is the one the plug-in reports, or after 20 s of waiting, which fails. JUCE's
// LV2 host reads the latency port after every block.
void prepare(juce::AudioPluginInstance& p, double rate, int block)
{
    p.prepareToPlay(rate, block);
    pumpMessages(20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int reported = latencyThePluginReports(p);
    while (reported >= 0 && p.getLatencySamples() != reported && std::chrono::steady_clock::now() < deadline)
    {
        pumpMessages(5);
        reported = latencyThePluginReports(p);
    }
    if (reported >= 0)
        EXPECT_EQ(p.getLatencySamples(), reported) << "the host did not hear the plug-in's latency";
}

std::function<int()> fixedBlocks(int n)
{
    return [n] { return n; };
}

// The largest difference between the output and the input delayed by `latency` samples, from
// frame `from` on.
float delayedInputError(const Stereo& out, const Stereo& in, int latency, std::size_t from)
{
    float worst = 0.0f;
    for (std::size_t i = from; i < in.size(); ++i)
    {
        const bool inside = i >= std::size_t(latency);
        const float l = inside ? in.left[i - std::size_t(latency)] : 0.0f;
        const float r = inside ? in.right[i - std::size_t(latency)] : 0.0f;
        worst = std::max({worst, std::fabs(out.left[i] - l), std::fabs(out.right[i] - r)});
    }
    return worst;
}

// After the 50 ms fade (and the latency), with a margin.
std::size_t afterFade(double rate, int latency) { return std::size_t(0.1 * rate) + std::size_t(latency); }

constexpr float dryTolerance = 1e-5f;

// Our parameter `index` as the host lists it. JUCE's VST3 host keeps the plug-in's order; its LV2
// host lists the properties in the order of their URIs ("<URI>:0", "<URI>:1", "<URI>:10", ...) and
// the "enabled" port among them, so there the identifier decides.
juce::AudioProcessorParameter& parameter(juce::AudioPluginInstance& p, int index)
{
    const auto& params = p.getParameters();
    const juce::String property = juce::String(lv2Uri) + ":" + juce::String(index);
    for (auto* param : params)
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(param))
            if (hosted->getParameterID().endsWith(property))
                return *param;
    return *params[index];
}

std::string formatName(const testing::TestParamInfo<Format>& info)
{
    return info.param == Format::VST3 ? "VST3" : "LV2";
}

class Hosted : public testing::TestWithParam<Format>
{};

TEST_P(Hosted, IdentityAsTheHostSeesIt)
{
    auto p = load(GetParam(), 48000.0, 512);
    EXPECT_EQ(p->getPluginDescription().manufacturerName, "Tarnwell");
    EXPECT_TRUE(p->getName().contains("Halden Compressor"));
    const auto& params = p->getParameters();
    const char* names[parameterCount] = {"Master On/Off",
                                         "Input Gain",
                                         "Compression Amount",
                                         "Wow/Flutter Amount",
                                         "Lo-Fi Amount",
                                         "Output Gain",
                                         "Master Mix",
                                         "Comp Attack Time Constant",
                                         "Comp Release Time Constant",
                                         "Comp Stereo Link",
                                         "Wow/Flutter Mix",
                                         "Wow/Flutter Speed",
                                         "Wow/Flutter Phase",
                                         "Lo-Fi Noise Gain",
                                         "Lo-Fi Type",
                                         "Lo-Fi Crunch",
                                         "HQ Mode",
                                         "Digital Ref Level",
                                         "Sidechain Listen",
                                         "Sidechain External",
                                         "Sidechain Tilt",
                                         "Reset Meters",
                                         "Preprocess Input Gain",
                                         "Postprocess Output Gain"};
    ASSERT_GE(params.size(), parameterCount + 1);
    for (int k = 0; k < parameterCount; ++k)
        EXPECT_EQ(parameter(*p, k).getName(128), juce::String(names[k])) << "parameter " << k;
    auto* bypass = p->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    if (GetParam() == Format::VST3)
    {
        // Ours in index order, then JUCE's own bypass; after it come the parameters by which JUCE's
        // VST3 wrapper receives MIDI controllers (VST3 has no controller events), which MIDI learn
        // needs.
        for (int k = 0; k < parameterCount; ++k)
            EXPECT_EQ(params[k], &parameter(*p, k));
        EXPECT_EQ(params[parameterCount], bypass);
        EXPECT_EQ(bypass->getName(128), "Bypass");
        for (int k = parameterCount + 1; k < params.size(); ++k)
            ASSERT_TRUE(params[k]->getName(128).startsWith("MIDI CC")) << params[k]->getName(128);
    }
    else
    {
        // Ours, each the property "<URI>:<index>", and the "enabled" port as the bypass.
        ASSERT_EQ(params.size(), parameterCount + 1);
        for (int k = 0; k < parameterCount; ++k)
        {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(&parameter(*p, k));
            ASSERT_NE(hosted, nullptr);
            // JUCE's LV2 host marks a property's identifier with "des:".
            EXPECT_EQ(hosted->getParameterID(), "des:" + juce::String(lv2Uri) + ":" + juce::String(k));
        }
        EXPECT_TRUE(params.contains(bypass));
    }
    ASSERT_EQ(p->getBusCount(true), 2);
    ASSERT_EQ(p->getBusCount(false), 1);
    EXPECT_EQ(p->getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(p->getBus(true, 1)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(p->getBus(true, 1)->isEnabled());
    EXPECT_EQ(p->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(p->hasEditor());
}

// The editor a host opens: three times in a window and closed again, without a crash, its content
// 457 by 402 at the default preferences. Where JUCE's LV2 host offers no UI, the LV2 case checks
// nothing more.
TEST_P(Hosted, EditorOpensAndClosesThreeTimes)
{
    if (!TestEnvironment::check(std::getenv("DISPLAY") != nullptr && xDisplayAvailable(), "an X display"))
        GTEST_SKIP() << "no display: the editor needs an X server (tools/test.sh starts Xvfb)";
    auto p = load(GetParam(), 48000.0, 512);
    prepare(*p, 48000.0, 512);
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(p->createEditorIfNeeded());
        if (editor == nullptr)
        {
            ASSERT_EQ(GetParam(), Format::LV2) << "the VST3's editor did not open";
            GTEST_SKIP() << "JUCE's LV2 host offers no UI for this plug-in";
        }
        EXPECT_EQ(editor->getWidth(), 457);
        EXPECT_EQ(editor->getHeight(), 402);
        {
            juce::DocumentWindow window("Hosted editor", juce::Colours::black, 0, true);
            window.setContentNonOwned(editor.get(), true);
            window.setVisible(true);
            pumpMessages(300);
            window.clearContentComponent();
        }
        editor.reset();
        pumpMessages(50);
    }
}

// Rates and block sizes: finite output with the defaults, then the dry path through Master On/Off
// and through the host's bypass, each the input delayed by the reported latency.
TEST_P(Hosted, RatesAndBlockSizesWithTheDryPaths)
{
    struct Case
    {
        double rate;
        int block;
    };
    std::vector<Case> cases;
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (int block : {61, 512, 4096})
            cases.push_back({rate, block});
    cases.push_back({22050.0, 512});
    cases.push_back({384000.0, 512});
    cases.push_back({48000.0, 1});
    // The rest of the range the product takes, 8 kHz to 384 kHz, whole or fractional, with blocks
    // from 1 to 8192.
    for (const Case& c : std::initializer_list<Case>{{8000.0, 1},
                                                     {8000.0, 8192},
                                                     {11025.0, 7},
                                                     {16000.0, 64},
                                                     {32000.0, 1000},
                                                     {88200.0, 8192},
                                                     {176400.0, 256},
                                                     {352800.0, 64},
                                                     {384000.0, 8192},
                                                     {44100.5, 512},
                                                     {48000.25, 61},
                                                     {96000.5, 4096}})
        cases.push_back(c);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.block);
        auto p = load(GetParam(), c.rate, c.block);
        prepare(*p, c.rate, c.block);
        const Stereo in = programme(c.rate);
        const auto processed = render(*p, in, fixedBlocks(c.block));
        EXPECT_TRUE(processed.finite);

        parameter(*p, param::masterOnOff).setValue(0.0f);
        const auto off = render(*p, in, fixedBlocks(c.block));
        const int latency = p->getLatencySamples();
        EXPECT_TRUE(off.finite);
        EXPECT_LE(delayedInputError(off.out, in, latency, afterFade(c.rate, latency)), dryTolerance)
            << "Master On/Off at 0, latency " << latency;

        parameter(*p, param::masterOnOff).setValue(1.0f);
        auto* bypass = p->getBypassParameter();
        ASSERT_NE(bypass, nullptr);
        bypass->setValue(1.0f);
        const auto bypassed = render(*p, in, fixedBlocks(c.block));
        EXPECT_TRUE(bypassed.finite);
        EXPECT_LE(delayedInputError(bypassed.out, in, latency, afterFade(c.rate, latency)), dryTolerance)
            << "host bypass, latency " << latency;
        p->releaseResources();
    }
}

TEST_P(Hosted, HqModeChangesTheLatencyAndKeepsTheDryPathAligned)
{
    constexpr double rate = 48000.0;
    auto p = load(GetParam(), rate, 512);
    prepare(*p, rate, 512);
    // An LV2 plug-in reports its latency through an output port, which its first block writes.
    const Stereo chunk = programme(rate, 0.1);
    render(*p, chunk, fixedBlocks(512));
    const int hostRateLatency = p->getLatencySamples();
    const Stereo in = programme(rate, 1.0);
    parameter(*p, param::hqMode).setValue(1.0f);
    // The switch builds the oversampled object on the worker and swaps it behind a fade; the new
    // latency reaches the host through its message thread.
    // Audio keeps running until it arrives (or 20 s of waiting on a slow machine have passed).
    int latency = hostRateLatency;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (latency == hostRateLatency && std::chrono::steady_clock::now() < deadline)
    {
        render(*p, chunk, fixedBlocks(512));
        pumpMessages(5);
        latency = p->getLatencySamples();
    }
    EXPECT_NE(latency, hostRateLatency) << "host rate: " << hostRateLatency;

    parameter(*p, param::masterOnOff).setValue(0.0f);
    const auto off = render(*p, in, fixedBlocks(512));
    EXPECT_TRUE(off.finite);
    EXPECT_LE(delayedInputError(off.out, in, latency, afterFade(rate, latency)), dryTolerance) << latency;
}

// A host's saved state keeps the plug-in's own bytes inside a container of the host's. VST3:
// JUCE's binary XML with the component's state as base64 in "IComponent"; LV2: a Turtle text with
// the plug-in's state string (JUCE's base64 of its state) in the "StateString" property. Damage is
// put into the inner part with the host's container intact, so that it reaches the plug-in instead
// of the host's own parsing (JUCE's LV2 host itself crashes on a damaged Turtle text).
juce::String lv2StateString(const juce::MemoryBlock& state, int* start = nullptr, int* end = nullptr)
{
    const auto* bytes = static_cast<const char*>(state.getData());
    const bool terminated = state.getSize() > 0 && bytes[state.getSize() - 1] == 0;
    const juce::String text = juce::String::fromUTF8(bytes, int(state.getSize()) - (terminated ? 1 : 0));
    const juce::String key = "StateString> \"";
    const int from = text.indexOf(key);
    const int to = from < 0 ? -1 : text.indexOf(from + key.length(), "\"");
    if (to < 0)
        throw std::runtime_error("unexpected LV2 host state");
    if (start != nullptr)
        *start = from + key.length();
    if (end != nullptr)
        *end = to;
    return text.substring(from + key.length(), to);
}

/// The LV2 host state `state` with its state string replaced by `string`, as it stands.
juce::MemoryBlock withLv2StateString(const juce::MemoryBlock& state, const juce::String& string)
{
    int start = 0, end = 0;
    lv2StateString(state, &start, &end);
    const auto* bytes = static_cast<const char*>(state.getData());
    const bool terminated = state.getSize() > 0 && bytes[state.getSize() - 1] == 0;
    const juce::String text = juce::String::fromUTF8(bytes, int(state.getSize()) - (terminated ? 1 : 0));
    const juce::String changed = text.substring(0, start) + string + text.substring(end);
    juce::MemoryBlock result(changed.toRawUTF8(), changed.getNumBytesAsUTF8());
    if (terminated)
        result.append("", 1);
    return result;
}

/// The plug-in's own bytes inside a host's saved state.
juce::MemoryBlock innerOf(Format format, const juce::MemoryBlock& state)
{
    juce::MemoryBlock inner;
    if (format == Format::VST3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), int(state.getSize()));
        auto* component = xml ? xml->getChildByName("IComponent") : nullptr;
        if (!component || !inner.fromBase64Encoding(component->getAllSubText()))
            throw std::runtime_error("unexpected VST3 host state");
    }
    else if (!inner.fromBase64Encoding(lv2StateString(state)))
        throw std::runtime_error("unexpected LV2 host state");
    return inner;
}

/// `state` with the plug-in's own bytes replaced by `inner`.
juce::MemoryBlock withInner(Format format, const juce::MemoryBlock& state, const juce::MemoryBlock& inner)
{
    if (format == Format::LV2)
        return withLv2StateString(state, inner.toBase64Encoding());
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), int(state.getSize()));
    auto* component = xml->getChildByName("IComponent");
    component->deleteAllTextElements();
    component->addTextElement(inner.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}

/// A copy of a host's saved state whose inner part `damage` changed.
juce::MemoryBlock withDamagedInner(Format format, const juce::MemoryBlock& state,
                                   const std::function<void(juce::MemoryBlock&)>& damage)
{
    juce::MemoryBlock inner = innerOf(format, state);
    damage(inner);
    return withInner(format, state, inner);
}

// JUCE's VST3 wrapper appends its private section to the plug-in's own blob: a zero int64, the
// section (a ValueTree in JUCE's binary form), the section's size as int64 and this identifier.
constexpr const char* privateSectionIdentifier = "JUCEPrivateData";

/// The plug-in's own blob at the start of a VST3 component state.
juce::MemoryBlock blobOfComponentState(const juce::MemoryBlock& component)
{
    const auto tail = std::strlen(privateSectionIdentifier) + sizeof(juce::int64);
    const auto* bytes = static_cast<const char*>(component.getData());
    juce::int64 section = 0;
    std::memcpy(&section, bytes + component.getSize() - tail, sizeof(section));
    return {bytes, component.getSize() - tail - std::size_t(section) - sizeof(juce::int64)};
}

juce::MemoryBlock componentState(const juce::MemoryBlock& blob, const juce::MemoryBlock& section)
{
    juce::MemoryOutputStream out;
    out.write(blob.getData(), blob.getSize());
    out.writeInt64(0);
    out.write(section.getData(), section.getSize());
    out.writeInt64(juce::int64(section.getSize()));
    out << privateSectionIdentifier;
    return out.getMemoryBlock();
}

juce::MemoryBlock wrappedXml(const std::string& text)
{
    const auto blob = XmlStateBlob::wrap(text);
    return {blob.data(), blob.size()};
}

/// Ends the test program when a call it guards has not returned within `seconds` (a hang).
class HangGuard
{
public:
    HangGuard(int seconds, std::string what)
        : thread([this, seconds, what = std::move(what)] {
              std::unique_lock lock(mutex);
              if (!finished.wait_for(lock, std::chrono::seconds(seconds), [this] { return done; }))
              {
                  std::fprintf(stderr, "%s did not return within %d s (hang)\n", what.c_str(), seconds);
                  std::_Exit(1);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};

std::vector<float> valuesOf(juce::AudioPluginInstance& p)
{
    std::vector<float> v;
    for (int k = 0; k < parameterCount; ++k)
        v.push_back(parameter(p, k).getValue());
    return v;
}

TEST_P(Hosted, StateRoundTripAndDamagedStates)
{
    constexpr double rate = 48000.0;
    const Stereo in = programme(rate, 0.05);
    auto a = load(GetParam(), rate, 512);
    prepare(*a, rate, 512);
    const std::pair<int, float> moves[] = {{param::compressionAmount, 0.8f},
                                           {param::wowFlutterAmount, 0.3f},
                                           {param::loFiAmount, 0.6f},
                                           {param::loFiType, 1.0f},
                                           {param::masterMix, 0.5f}};
    for (auto [index, value] : moves)
        parameter(*a, index).setValue(value);
    render(*a, in, fixedBlocks(512)); // a host's next block delivers the changes
    pumpMessages(10);
    const auto expected = valuesOf(*a);
    for (auto [index, value] : moves)
        EXPECT_NEAR(expected[std::size_t(index)], value, 0.02f) << index;
    juce::MemoryBlock state;
    a->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    auto b = load(GetParam(), rate, 512);
    prepare(*b, rate, 512);
    b->setStateInformation(state.getData(), int(state.getSize()));
    render(*b, in, fixedBlocks(512));
    pumpMessages(10);
    const auto restored = valuesOf(*b);
    for (int k = 0; k < parameterCount; ++k)
        EXPECT_NEAR(restored[std::size_t(k)], expected[std::size_t(k)], 1e-6f) << "parameter " << k;
    juce::MemoryBlock again;
    b->getStateInformation(again);
    EXPECT_TRUE(again == state) << "saving the restored instance gives another state";

    // Damaged copies: truncations and bit flips of the plug-in's bytes, seeded. None may crash; the
    // valid state still restores afterwards.
    std::mt19937 random(424242u);
    for (int round = 0; round < 300; ++round)
    {
        const juce::MemoryBlock damaged = withDamagedInner(GetParam(), state, [&](juce::MemoryBlock& inner) {
            if (inner.getSize() == 0)
                return;
            if (round % 2 == 0)
                inner.setSize(std::uniform_int_distribution<std::size_t>(0, inner.getSize() - 1)(random));
            else
            {
                auto* bytes = static_cast<std::uint8_t*>(inner.getData());
                const int flips = std::uniform_int_distribution<int>(1, 8)(random);
                for (int f = 0; f < flips; ++f)
                    bytes[std::uniform_int_distribution<std::size_t>(0, inner.getSize() - 1)(random)] ^=
                        std::uint8_t(1u << std::uniform_int_distribution<int>(0, 7)(random));
            }
        });
        b->setStateInformation(damaged.getData(), int(damaged.getSize()));
        if (round % 25 == 0)
        {
            EXPECT_TRUE(render(*b, in, fixedBlocks(512)).finite) << "after damaged state " << round;
            pumpMessages(0);
        }
    }
    b->setStateInformation(state.getData(), int(state.getSize()));
    render(*b, in, fixedBlocks(512));
    pumpMessages(10);
    const auto recovered = valuesOf(*b);
    for (int k = 0; k < parameterCount; ++k)
        EXPECT_NEAR(recovered[std::size_t(k)], expected[std::size_t(k)], 1e-6f) << "parameter " << k;
}

// States crafted in the shapes that crash, hang or exhaust a host through JUCE's readers: each is
// refused whole, the instance keeps the state it had and goes on rendering, and a real state still
// restores afterwards. Each crafted state carries values other than the instance's, so that one
// read in spite of its fault shows.
TEST_P(Hosted, CraftedStatesLeaveTheStateAsItWas)
{
    constexpr double rate = 48000.0;
    const Stereo in = programme(rate, 0.05);
    auto a = load(GetParam(), rate, 512);
    prepare(*a, rate, 512);
    parameter(*a, param::compressionAmount).setValue(0.8f);
    render(*a, in, fixedBlocks(512));
    pumpMessages(10);
    juce::MemoryBlock kept;
    a->getStateInformation(kept);
    parameter(*a, param::compressionAmount).setValue(0.1f);
    parameter(*a, param::masterMix).setValue(0.3f);
    render(*a, in, fixedBlocks(512));
    pumpMessages(10);
    juce::MemoryBlock other;
    a->getStateInformation(other);

    auto b = load(GetParam(), rate, 512);
    prepare(*b, rate, 512);
    b->setStateInformation(kept.getData(), int(kept.getSize()));
    render(*b, in, fixedBlocks(512));
    pumpMessages(10);
    const auto expected = valuesOf(*b);
    ASSERT_NEAR(expected[std::size_t(param::compressionAmount)], 0.8f, 0.02f);

    const std::string open = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS _2=\"0.1\" _6=\"0.3\">";
    std::string deep = open;
    for (int i = 0; i < 30000; ++i)
        deep += "<a>";
    const std::string cutShort = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS _2=\"0.1\xF4";
    // JUCE's parser reads it as a root whose "_5" (Output Gain) is empty, which reads as 0.
    const std::string cutAfterQuote = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS _2=\"0.1\" _5=\"";
    std::vector<std::pair<std::string, juce::MemoryBlock>> blobs{
        {"30,000 nested elements", wrappedXml(deep)},
        {"a character cut short at the end of the text", wrappedXml(cutShort)},
        {"a text cut right after an attribute's opening quote", wrappedXml(cutAfterQuote)}};
    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    if (GetParam() == Format::VST3)
    {
        const juce::MemoryBlock otherComponent = innerOf(Format::VST3, other);
        const juce::MemoryBlock otherBlob = blobOfComponentState(otherComponent);
        juce::MemoryOutputStream type;
        type.writeString(privateSectionIdentifier);
        auto section = [&](std::initializer_list<int> tail) {
            juce::MemoryBlock b(type.getData(), type.getDataSize());
            for (int v : tail)
            {
                const char byte = char(v);
                b.append(&byte, 1);
            }
            return b;
        };
        // JUCE's ValueTree reader loops over 2^31 - 1 properties on an exhausted stream, and
        // allocates for an array of 2^31 - 1 values.
        cases.push_back(
            {"a private section declaring 2^31 - 1 properties",
             withInner(Format::VST3, other, componentState(otherBlob, section({4, 0xFF, 0xFF, 0xFF, 0x7F, 0})))});
        cases.push_back({"a private section declaring an array of 2^31 - 1 values",
                         withInner(Format::VST3, other,
                                   componentState(otherBlob, section({1, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 1, 6, 7, 4,
                                                                      0xFF, 0xFF, 0xFF, 0x7F})))});
        const juce::MemoryBlock realSection = juce::MemoryBlock(
            static_cast<const char*>(otherComponent.getData()) + otherBlob.getSize() + sizeof(juce::int64),
            otherComponent.getSize() - otherBlob.getSize() - 2 * sizeof(juce::int64)
                - std::strlen(privateSectionIdentifier));
        for (const auto& [what, blob] : blobs)
            cases.push_back({what, withInner(Format::VST3, other, componentState(blob, realSection))});
    }
    else
    {
        // JUCE's base64 reader allocates the declared length: "-1." throws std::bad_alloc through
        // the host's C callback, the twenty digits overflow.
        cases.push_back({"the state string \"-1.\"", withLv2StateString(other, "-1.")});
        cases.push_back(
            {"the state string \"99999999999999999999.\"", withLv2StateString(other, "99999999999999999999.")});
        for (const auto& [what, blob] : blobs)
            cases.push_back({what, withInner(Format::LV2, other, blob)});
    }

    for (const auto& [what, state] : cases)
    {
        SCOPED_TRACE(what);
        {
            const HangGuard guard(60, "restoring " + what);
            b->setStateInformation(state.getData(), int(state.getSize()));
        }
        EXPECT_TRUE(render(*b, in, fixedBlocks(512)).finite);
        pumpMessages(10);
        const auto values = valuesOf(*b);
        for (int k = 0; k < parameterCount; ++k)
            EXPECT_NEAR(values[std::size_t(k)], expected[std::size_t(k)], 1e-6f) << "parameter " << k;
    }
    b->setStateInformation(other.getData(), int(other.getSize()));
    render(*b, in, fixedBlocks(512));
    pumpMessages(10);
    EXPECT_NEAR(valuesOf(*b)[std::size_t(param::compressionAmount)], 0.1f, 0.02f);
}

namespace
{
/// A host's stream over a state in memory, as a VST3 host hands one to setState.
class StateStream : public Steinberg::IBStream
{
public:
    explicit StateStream(const juce::MemoryBlock& state) : bytes(state) {}

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::IBStream::iid)
            || Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
        {
            *object = this;
            addRef();
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 wanted, Steinberg::int32* done) override
    {
        const auto n = std::min<Steinberg::int64>(std::max(wanted, 0), Steinberg::int64(bytes.getSize()) - position);
        std::memcpy(buffer, static_cast<const char*>(bytes.getData()) + position, std::size_t(n));
        position += n;
        if (done != nullptr)
            *done = Steinberg::int32(n);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API write(void*, Steinberg::int32, Steinberg::int32*) override
    {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 to, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const Steinberg::int64 base = mode == kIBSeekSet   ? 0
                                      : mode == kIBSeekCur ? position
                                                           : Steinberg::int64(bytes.getSize());
        position = std::clamp<Steinberg::int64>(base + to, 0, Steinberg::int64(bytes.getSize()));
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* at) override
    {
        if (at != nullptr)
            *at = position;
        return Steinberg::kResultOk;
    }

private:
    juce::MemoryBlock bytes;
    Steinberg::int64 position = 0;
    Steinberg::uint32 references = 1;
};

/// The bypass the plug-in itself holds, read from the private section of the state it saves.
bool bypassInItsState(juce::AudioPluginInstance& p)
{
    juce::MemoryBlock saved;
    p.getStateInformation(saved);
    const juce::MemoryBlock component = innerOf(Format::VST3, saved);
    const juce::MemoryBlock blob = blobOfComponentState(component);
    const auto* section = static_cast<const char*>(component.getData()) + blob.getSize() + sizeof(juce::int64);
    const std::size_t size =
        component.getSize() - blob.getSize() - 2 * sizeof(juce::int64) - std::strlen(privateSectionIdentifier);
    return bool(juce::ValueTree::readFromData(section, size).getProperty("Bypass", false));
}

/// The plug-in's own bytes of the state it saves now (without JUCE's private section).
juce::MemoryBlock ownStateOf(juce::AudioPluginInstance& p)
{
    juce::MemoryBlock saved;
    p.getStateInformation(saved);
    return blobOfComponentState(innerOf(Format::VST3, saved));
}

/// What the plug-in's own setState returns for `componentState` (its VST3 component's state).
Steinberg::tresult setComponentState(juce::AudioPluginInstance& p, const juce::MemoryBlock& componentState)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor(const juce::MemoryBlock& s) : state(s) {}
        void visitVST3Client(const VST3Client& client) override
        {
            if (Steinberg::Vst::IComponent* component = client.getIComponentPtr())
            {
                StateStream stream(state);
                result = component->setState(&stream);
            }
        }
        const juce::MemoryBlock& state;
        Steinberg::tresult result = Steinberg::kInternalError;
    } visitor(componentState);
    p.getExtensions(visitor);
    return visitor.result;
}
} // namespace

// VST3's setState answers kResultFalse for a state the plug-in refuses (a value that is not a
// number, XML that is not well-formed), and nothing of it is taken: not the parameters, and not
// the bypass from JUCE's private section that follows the plug-in's own bytes. A real state
// answers kResultTrue and is taken whole, its bypass with it.
TEST(HostedVst3, SetStateRefusesADamagedStateWhole)
{
    constexpr double rate = 48000.0;
    auto a = load(Format::VST3, rate, 512);
    prepare(*a, rate, 512);
    parameter(*a, param::compressionAmount).setValue(0.8f);
    render(*a, programme(rate, 0.05), fixedBlocks(512));
    pumpMessages(10);
    juce::MemoryBlock saved;
    a->getStateInformation(saved);
    const juce::MemoryBlock component = innerOf(Format::VST3, saved); // not bypassed
    const juce::MemoryBlock blob = blobOfComponentState(component);
    const juce::MemoryBlock section(
        static_cast<const char*>(component.getData()) + blob.getSize() + sizeof(juce::int64),
        component.getSize() - blob.getSize() - 2 * sizeof(juce::int64) - std::strlen(privateSectionIdentifier));

    auto b = load(Format::VST3, rate, 512);
    prepare(*b, rate, 512);
    juce::AudioProcessorParameter* bypass = b->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    bypass->setValueNotifyingHost(1.0f);
    render(*b, programme(rate, 0.05), fixedBlocks(512));
    pumpMessages(10);
    ASSERT_TRUE(bypassInItsState(*b));
    const juce::MemoryBlock before = ownStateOf(*b);

    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const std::pair<const char*, std::string> refused[] = {
        {"Output Gain \"abc\"", declaration + "<MYPLUGINSETTINGS _2=\"0.1\" _5=\"abc\"/>"},
        {"Output Gain \"1,5\"", declaration + "<MYPLUGINSETTINGS _2=\"0.1\" _5=\"1,5\"/>"},
        {"a control character",
         declaration + "<MYPLUGINSETTINGS _2=\"0.1\"><PluginState A=\"\x01\"/></MYPLUGINSETTINGS>"},
        {"&Quot;", declaration + "<MYPLUGINSETTINGS _2=\"0.1\"><PluginState A=\"&Quot;\"/></MYPLUGINSETTINGS>"},
    };
    for (const auto& [what, text] : refused)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(setComponentState(*b, componentState(wrappedXml(text), section)), Steinberg::kResultFalse);
        render(*b, programme(rate, 0.05), fixedBlocks(512));
        pumpMessages(10);
        EXPECT_TRUE(ownStateOf(*b) == before) << "a refused state was taken in part";
        EXPECT_TRUE(bypassInItsState(*b)) << "the bypass of a refused state was taken";
    }

    EXPECT_EQ(setComponentState(*b, component), Steinberg::kResultTrue);
    render(*b, programme(rate, 0.05), fixedBlocks(512));
    pumpMessages(10);
    EXPECT_FALSE(bypassInItsState(*b));
    const juce::MemoryBlock taken = ownStateOf(*b);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(taken.getData(), int(taken.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_NEAR(xml->getDoubleAttribute("_" + juce::String(int(param::compressionAmount))), 0.8, 1e-6);
}

// Every cut of the plug-in's own state text, wrapped whole as JUCE wraps a text and put into the
// host's state: the instance either takes the whole state or keeps the one it had. It starts from
// another state, so that a state taken in part shows in the next save.
TEST_P(Hosted, EveryCutOfTheStateIsTakenWholeOrRefused)
{
    constexpr double rate = 48000.0;
    auto a = load(GetParam(), rate, 512);
    prepare(*a, rate, 512);
    for (auto [index, value] : {std::pair{param::compressionAmount, 0.8f},
                                {param::wowFlutterAmount, 0.3f},
                                {param::outputGain, 0.25f},
                                {param::masterMix, 0.5f}})
        parameter(*a, index).setValue(value);
    render(*a, programme(rate, 0.05), fixedBlocks(512));
    pumpMessages(10);
    juce::MemoryBlock state;
    a->getStateInformation(state);
    auto b = load(GetParam(), rate, 512);
    prepare(*b, rate, 512);
    juce::MemoryBlock other;
    b->getStateInformation(other);

    // The plug-in's XML blob inside the host's state, and for the VST3 the private section after it.
    const juce::MemoryBlock inner = innerOf(GetParam(), state);
    const juce::MemoryBlock blob = GetParam() == Format::VST3 ? blobOfComponentState(inner) : inner;
    const auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), int(blob.getSize()));
    ASSERT_NE(xml, nullptr);
    const std::string text = xml->toString(juce::XmlElement::TextFormat().singleLine()).toStdString();
    const juce::MemoryBlock section =
        GetParam() == Format::VST3 ? juce::MemoryBlock(
            static_cast<const char*>(inner.getData()) + blob.getSize() + sizeof(juce::int64),
            inner.getSize() - blob.getSize() - 2 * sizeof(juce::int64) - std::strlen(privateSectionIdentifier))
                                   : juce::MemoryBlock();
    auto withText = [&](const std::string& t) {
        const juce::MemoryBlock cut = wrappedXml(t);
        return withInner(GetParam(), state, GetParam() == Format::VST3 ? componentState(cut, section) : cut);
    };
    auto saved = [&] {
        juce::MemoryBlock m;
        b->getStateInformation(m);
        return m;
    };
    b->setStateInformation(state.getData(), int(state.getSize()));
    const juce::MemoryBlock whole = saved();
    ASSERT_FALSE(whole == other);

    int taken = 0;
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
    {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(text.size()) + " bytes");
        b->setStateInformation(other.getData(), int(other.getSize()));
        ASSERT_TRUE(saved() == other);
        const juce::MemoryBlock damaged = withText(text.substr(0, cut));
        b->setStateInformation(damaged.getData(), int(damaged.getSize()));
        const juce::MemoryBlock after = saved();
        if (after == whole)
            ++taken;
        else
            ASSERT_TRUE(after == other) << "a state taken in part";
    }
    EXPECT_EQ(taken, 1) << "only the whole text is a whole state";
    pumpMessages(10);
}

TEST_P(Hosted, RandomAutomationWithRandomBlockSizes)
{
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 512;
    auto p = load(GetParam(), rate, maxBlock);
    prepare(*p, rate, maxBlock);
    const Stereo in = programme(rate, 10.0);
    std::mt19937 random(777u);
    std::uniform_int_distribution<int> blockSize(1, maxBlock), whichParameter(0, parameterCount - 1), howMany(0, 3);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    int blocks = 0;
    const auto r = render(
        *p, in, [&] { return blockSize(random); },
        [&](std::size_t) {
            for (int n = howMany(random); n > 0; --n)
                parameter(*p, whichParameter(random)).setValue(value(random));
            if (++blocks % 64 == 0)
                pumpMessages(0);
        });
    EXPECT_TRUE(r.finite);
}

// A real host processes on its own thread while the message thread saves and restores the state,
// reads parameter texts and sets parameters.
TEST_P(Hosted, ProcessingThreadAgainstTheMessageThread)
{
    constexpr double rate = 48000.0;
    auto p = load(GetParam(), rate, 512);
    prepare(*p, rate, 512);
    juce::MemoryBlock state;
    p->getStateInformation(state);
    const Stereo in = programme(rate, 0.5);

    // The processing thread runs until the message thread has done its rounds.
    std::atomic<bool> finite{true}, stop{false};
    std::atomic<int> blocks{0};
    auto audio = std::async(std::launch::async, [&] {
        while (!stop)
        {
            const auto r = render(*p, in, fixedBlocks(512), [&](std::size_t) { ++blocks; });
            if (!r.finite)
                finite = false;
        }
    });
    std::mt19937 random(99u);
    std::uniform_int_distribution<int> whichParameter(0, parameterCount - 1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < 200; ++round)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "the message thread's work did not finish within 60 s (deadlock?)";
            std::_Exit(1);
        }
        juce::MemoryBlock saved;
        p->getStateInformation(saved);
        EXPECT_GT(saved.getSize(), 0u);
        if (round % 4 == 0)
            p->setStateInformation(state.getData(), int(state.getSize()));
        for (int k = 0; k < parameterCount; ++k)
        {
            auto& param = parameter(*p, k);
            EXPECT_FALSE(param.getText(param.getValue(), 32).isEmpty()) << k;
        }
        // HQ Mode stays off here: its rebuilds are covered by the random automation.
        const int k = whichParameter(random);
        if (k != param::hqMode && k != param::masterOnOff)
            parameter(*p, k).setValue(value(random));
        pumpMessages(1);
    }
    stop = true;
    if (audio.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the processing thread did not stop within 30 s (deadlock?)";
        std::_Exit(1);
    }
    audio.get();
    EXPECT_TRUE(finite);
    EXPECT_GT(blocks.load(), 200);
}

TEST_P(Hosted, BlocksLargerThanPrepared)
{
    if (GetParam() == Format::VST3)
        GTEST_SKIP() << "JUCE 7.0.5's VST3 wrapper sizes its scratch buffers at preparation, and VST3 forbids "
                        "larger blocks";
    constexpr double rate = 48000.0;
    for (int block : {1024, 4096})
    {
        SCOPED_TRACE(block);
        auto p = load(GetParam(), rate, 256);
        prepare(*p, rate, 256);
        const Stereo in = programme(rate);
        parameter(*p, param::masterOnOff).setValue(0.0f);
        const auto r = render(*p, in, fixedBlocks(block));
        const int latency = p->getLatencySamples();
        EXPECT_TRUE(r.finite);
        EXPECT_LE(delayedInputError(r.out, in, latency, afterFade(rate, latency) + std::size_t(block)), dryTolerance);
    }
}

TEST_P(Hosted, MissingSidechain)
{
    constexpr double rate = 48000.0;
    auto p = load(GetParam(), rate, 512);
    auto* sidechain = p->getBus(true, 1);
    ASSERT_NE(sidechain, nullptr);
    // Where the format lets the host switch the bus off, it is off; otherwise its channels stay
    // silent, which is what JUCE's VST3 wrapper passes for a bus the host disabled.
    const bool switchedOff = sidechain->enable(false);
    if (GetParam() == Format::VST3)
        EXPECT_TRUE(switchedOff);
    if (switchedOff)
        EXPECT_EQ(p->getTotalNumInputChannels(), 2);
    prepare(*p, rate, 512);
    const Stereo in = programme(rate);
    EXPECT_TRUE(render(*p, in, fixedBlocks(512)).finite);
    parameter(*p, param::masterOnOff).setValue(0.0f);
    const auto r = render(*p, in, fixedBlocks(512));
    const int latency = p->getLatencySamples();
    EXPECT_TRUE(r.finite);
    EXPECT_LE(delayedInputError(r.out, in, latency, afterFade(rate, latency)), dryTolerance);
}

// A headless render (no editor) outlives the X server that DISPLAY names: the plug-in makes no
// display connection until an editor opens, so the server's end (Xlib ends a process whose
// connection breaks) does not end the host. The render runs in a child process of this program
// (headlessChild below) against an Xvfb started here, which is stopped half-way.
constexpr const char* headlessChildFlag = "--headless-render-child";

TEST_P(Hosted, HeadlessRenderOutlivesTheDisplay)
{
    const juce::File xvfb("/usr/bin/Xvfb");
    if (!TestEnvironment::check(xvfb.existsAsFile(), "Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";

    Spawned server;
    const std::string display =
        startXvfb(xvfb.getFullPathName().toStdString(), {"-nolisten", "tcp", "-screen", "0", "320x240x24"}, server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    // The child: this program in its child mode, without DISPLAY in its environment (so that
    // nothing of the test program connects before main), told the server's display instead.
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const ChildEnvironment environment("HALDEN_HEADLESS_DISPLAY=" + display);
    const std::string self =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
    const char* childArgs[] = {self.c_str(), headlessChildFlag, GetParam() == Format::VST3 ? "VST3" : "LV2", nullptr};
    posix_spawn_file_actions_t childFiles;
    posix_spawn_file_actions_init(&childFiles);
    posix_spawn_file_actions_adddup2(&childFiles, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&childFiles, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&childFiles, toChild[1]);
    posix_spawn_file_actions_addclose(&childFiles, fromChild[0]);
    Spawned child;
    ASSERT_EQ(posix_spawn(&child.pid, self.c_str(), &childFiles, nullptr, const_cast<char* const*>(childArgs),
                          const_cast<char* const*>(environment.pointers.data())),
              0);
    posix_spawn_file_actions_destroy(&childFiles);
    close(toChild[0]);
    close(fromChild[1]);

    EXPECT_EQ(readLine(fromChild[0], 120), "rendered");
    server.stop(SIGTERM);
    EXPECT_EQ(write(toChild[1], "g", 1), 1);
    close(toChild[1]);
    EXPECT_EQ(readLine(fromChild[0], 120), "done") << "the render ended with the display";
    close(fromChild[0]);
    EXPECT_EQ(child.waitForExit(60), 0);
}

/// headlessChild's render: the instance renders, reports "rendered", waits for the parent to stop
/// the X server, renders on for a second with the message loop running, and reports "done". A
/// plug-in connected to the server is ended by Xlib on the way.
int headlessChild(Format format)
{
    constexpr double rate = 48000.0;
    const Stereo in = programme(rate, 0.1);
    auto p = load(format, rate, 512);
    prepare(*p, rate, 512);
    render(*p, in, fixedBlocks(512));
    std::puts("rendered");
    std::fflush(stdout);
    char go = 0;
    if (std::fread(&go, 1, 1, stdin) != 1)
        return 2;
    for (int i = 0; i < 20; ++i)
    {
        if (!render(*p, in, fixedBlocks(512)).finite)
            return 3;
        pumpMessages(50);
    }
    p.reset();
    std::puts("done");
    std::fflush(stdout);
    return 0;
}

INSTANTIATE_TEST_SUITE_P(Formats, Hosted, testing::Values(Format::VST3, Format::LV2), formatName);
} // namespace

int main(int argc, char** argv)
{
    // The child of HeadlessRenderOutlivesTheDisplay sees the parent's X server only now.
    const bool headless = argc == 3 && std::strcmp(argv[1], headlessChildFlag) == 0;
    if (const char* display = std::getenv("HALDEN_HEADLESS_DISPLAY"); headless && display != nullptr)
        setenv("DISPLAY", display, 1);
    // A home of its own: the plug-in's preferences and user presets, and JUCE's ~/.lv2, are never
    // the user's.
    const juce::File home = juce::File::createTempFile("halden-hosting-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        vst3Format = std::make_unique<juce::VST3PluginFormat>();
        lv2Format = std::make_unique<juce::LV2PluginFormat>();
        if (headless)
            result = headlessChild(std::strcmp(argv[2], "VST3") == 0 ? Format::VST3 : Format::LV2);
        else
        {
            testing::InitGoogleTest(&argc, argv);
            result = RUN_ALL_TESTS();
        }
        vst3Format.reset();
        lv2Format.reset();
    }
    home.deleteRecursively();
    return result;
}
