// The plug-in's LV2 state interface as a C host calls it, through our LV2 host on lilv (JUCE's own
// LV2 host drops what restore returns): the status restore returns for the plug-in's own state
// string, for strings JUCE's reader cannot take, for those of states the plug-in refuses (a value
// that is not a number, XML that is not well-formed), for a program index outside the plug-in's
// programs and for a value of the wrong type; a restore that fails leaves the state as it was, so
// that the next save gives the same string; every preset the bundle lists applies when a host
// applies it; and a project's state file restored in a DAW's order (a block, the restore,
// deactivation and activation) renders as the project sounds, where without the reset at
// activation HQ Mode would come in through a switch after the render's start; and exports in
// Ardour's order, the transport sent only where Ardour sends it on an audio track, agree wherever
// freeWheeling comes on.
#include "framework/processor/guards/RivetStateGuards.h"

#include "tests/support/XmlStateBlob.h"
#include "tools/lv2render/Lv2Host.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* pluginUri = "urn:tarnwell:halden-compressor-3";
const std::string stateKey = std::string(pluginUri) + ":StateString";

using Values = std::vector<HaldenLv2::Host::StateValue>;

/// JUCE's state-string form of `bytes`, as its LV2 wrapper stores a state: the length, '.', then
/// the bits six to a character, lowest first, in JUCE's own alphabet.
std::string stateString(const std::string& bytes)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string s = std::to_string(bytes.size()) + ".";
    const std::size_t bits = bytes.size() * 8;
    for (std::size_t at = 0; at < bits; at += 6)
    {
        unsigned value = 0;
        for (std::size_t k = 0; k < 6 && at + k < bits; ++k)
            value |= unsigned((std::uint8_t(bytes[(at + k) / 8]) >> ((at + k) % 8)) & 1u) << k;
        s += alphabet[value];
    }
    return s;
}

std::string wrappedXml(const std::string& text)
{
    const auto blob = XmlStateBlob::wrap(text);
    return {blob.begin(), blob.end()};
}

HaldenLv2::Host::StateValue stringValue(const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return {stateKey, LV2_ATOM__String, bytes};
}

/// The program index a host stores for a program preset (JUCE's LV2 wrapper's "Program" key).
HaldenLv2::Host::StateValue programValue(std::int32_t index)
{
    const std::vector<char> bytes(reinterpret_cast<const char*>(&index),
                                  reinterpret_cast<const char*>(&index) + sizeof(index));
    return {std::string(pluginUri) + ":Program", LV2_ATOM__Int, bytes};
}

std::string savedString(HaldenLv2::Host& host)
{
    for (const auto& value : host.saveState())
        if (value.key == stateKey)
            return std::string(value.bytes.data());
    return {};
}
/// The normalised value of parameter `index` in the state the plug-in saves now.
double savedParameter(HaldenLv2::Host& host, int index)
{
    const std::string string = savedString(host);
    std::string refusal;
    const auto bytes = RivetStateGuards::decodeStateString(string.c_str(), string.size() + 1, refusal);
    const std::string text(bytes.begin() + std::min<std::size_t>(8, bytes.size()), bytes.end());
    const std::string name = " _" + std::to_string(index) + "=\"";
    const std::size_t at = text.find(name);
    if (!refusal.empty() || at == std::string::npos)
        throw std::runtime_error("no parameter " + std::to_string(index) + " in the saved state: " + refusal);
    return std::stod(text.substr(at + name.size()));
}
} // namespace

// The presets the bundle lists (JUCE's LV2 wrapper lists the plug-in's one program, "Default", as a
// preset whose state names the program), applied as a host applies the one a user chooses: each
// applies the preset it names, the default preset, from parameters moved away from it.
TEST(Lv2State, EveryListedPresetApplies)
{
    HaldenLv2::Host host(pluginUri, 48000.0, 512);
    const auto presets = host.presets();
    ASSERT_FALSE(presets.empty());
    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.uri + " \"" + preset.label + "\"");
        host.setProperty(std::string(pluginUri) + ":2", 0.9f);
        host.setProperty(std::string(pluginUri) + ":3", 0.8f);
        host.run(512);
        ASSERT_NEAR(savedParameter(host, 2), 0.9, 1e-6);
        EXPECT_TRUE(host.applyPreset(preset.uri));
        host.run(512);
        // The factory default: Compression Amount 50 %, Wow/Flutter Amount 15 %.
        EXPECT_NEAR(savedParameter(host, 2), 0.5, 1e-6);
        EXPECT_NEAR(savedParameter(host, 3), 0.15, 1e-6);
    }
}

TEST(Lv2State, RestoreReportsWhatItRefusesAndKeepsTheState)
{
    HaldenLv2::Host host(pluginUri, 48000.0, 512);
    host.setProperty(std::string(pluginUri) + ":2", 0.8f);
    host.run(512);
    const std::string own = savedString(host);
    ASSERT_FALSE(own.empty());

    std::string deep = "<MYPLUGINSETTINGS _2=\"0.1\">";
    for (int i = 0; i < 30000; ++i)
        deep += "<a>";
    const std::int32_t number = 5;
    const std::vector<char> numberBytes(reinterpret_cast<const char*>(&number),
                                        reinterpret_cast<const char*>(&number) + sizeof(number));
    struct Case
    {
        const char* what;
        Values values;
        int status;
    };
    const Case cases[] = {
        {"its own state string", {stringValue(own)}, LV2_STATE_SUCCESS},
        // JUCE's reader allocates the declared length: std::bad_alloc, or an overflow.
        {"\"-1.\"", {stringValue("-1.")}, LV2_STATE_ERR_UNKNOWN},
        {"\"99999999999999999999.\"", {stringValue("99999999999999999999.")}, LV2_STATE_ERR_UNKNOWN},
        {"a length the text does not carry", {stringValue("2147483647.AAAA")}, LV2_STATE_ERR_UNKNOWN},
        {"the string of a state nested 30,000 deep",
         {stringValue(stateString(wrappedXml(deep)))},
         LV2_STATE_ERR_UNKNOWN},
        {"the string of bytes that are no state", {stringValue(stateString("not a state"))}, LV2_STATE_ERR_UNKNOWN},
        // JUCE's parser reads a root whose "_5" (Output Gain) is empty: taken, it would set 0.
        {"the string of a state cut right after an attribute's opening quote",
         {stringValue(
             stateString(wrappedXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS _2=\"0.9\" _5=\"")))},
         LV2_STATE_ERR_UNKNOWN},
        {"a number in place of the string", {{stateKey, LV2_ATOM__Int, numberBytes}}, LV2_STATE_ERR_BAD_TYPE},
        {"no state string", {}, LV2_STATE_ERR_NO_PROPERTY},
        // JUCE's reader takes "abc" for 0: Output Gain at -24 dB.
        {"the string of a state whose Output Gain is not a number",
         {stringValue(stateString(wrappedXml("<MYPLUGINSETTINGS _2=\"0.9\" _5=\"abc\"/>")))},
         LV2_STATE_ERR_UNKNOWN},
        {"the string of a state that is not well-formed XML",
         {stringValue(stateString(wrappedXml("<MYPLUGINSETTINGS _2=\"0.9\"><PluginState LastPresetRecorded=\"&Quot;\"/>"
                                             "</MYPLUGINSETTINGS>")))},
         LV2_STATE_ERR_UNKNOWN},
        // The plug-in has one program: an index outside the list is damage, not "nothing to do".
        {"program index -1", {programValue(-1)}, LV2_STATE_ERR_UNKNOWN},
        {"program index 999", {programValue(999)}, LV2_STATE_ERR_UNKNOWN},
        {"program index 2^31", {programValue(std::int32_t(std::uint32_t(1) << 31))}, LV2_STATE_ERR_UNKNOWN},
        {"program index 1", {programValue(1)}, LV2_STATE_ERR_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host.restoreState(c.values), c.status);
        host.run(512);
        EXPECT_EQ(savedString(host), own);
    }
}

namespace
{
/// A second of a 300 Hz tone at 48 kHz through `host` in blocks of 512, freeWheeling on (as a DAW
/// exports); the left output.
std::vector<float> renderTone(HaldenLv2::Host& host)
{
    host.setFreeWheeling(true);
    std::vector<float> out;
    for (std::size_t frame = 0; frame < 48000; frame += 512)
    {
        for (std::size_t c = 0; c < host.mainInputCount(); ++c)
            for (std::size_t i = 0; i < 512; ++i)
                host.mainInput(c)[i] = 0.2f * float(std::sin(2.0 * M_PI * 300.0 * double(frame + i) / 48000.0));
        host.run(512);
        out.insert(out.end(), host.output(0), host.output(0) + 512);
    }
    return out;
}

std::size_t longestQuietRun(const std::vector<float>& signal, std::size_t from)
{
    std::size_t longest = 0, run = 0;
    for (std::size_t i = from; i < signal.size(); ++i)
    {
        run = std::abs(signal[i]) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}
} // namespace

TEST(Lv2State, AProjectRestoredInADawsOrderRendersAsItSounds)
{
    // The project: HQ Mode on, saved as a state bundle.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halden-lv2-project-" + std::to_string(::getpid()));
    {
        HaldenLv2::Host source(pluginUri, 48000.0, 512);
        source.setProperty(std::string(pluginUri) + ":16", 1.0f);
        renderTone(source);
        source.saveStateBundle(folder.string());
    }
    const std::string stateFile = (folder / "state.ttl").string();
    ASSERT_TRUE(std::filesystem::is_regular_file(stateFile));

    // A DAW's order: a block of silence in real time, the restore, then (with `reactivate`)
    // deactivation and activation before the export.
    const auto restoredRender = [&](bool reactivate) {
        HaldenLv2::Host host(pluginUri, 48000.0, 512);
        host.setFreeWheeling(false);
        host.run(512);
        host.restoreStateFile(stateFile);
        if (reactivate)
        {
            host.deactivate();
            host.activate();
        }
        return renderTone(host);
    };
    const std::vector<float> first = restoredRender(true), second = restoredRender(true);
    // HQ from the first sample past the latency: no switch's dip in the render.
    EXPECT_LT(longestQuietRun(first, 512), 8u);
    // Apart from the lo-fi noise, which every instance draws afresh (below -80 dBFS).
    double sum = 0.0;
    for (std::size_t i = 0; i < first.size(); ++i)
        sum += double(first[i] - second[i]) * double(first[i] - second[i]);
    EXPECT_LT(std::sqrt(sum / double(first.size())), 1e-4) << "two exports of one project differ";

    // Without the reset at activation the block before the restore has sounded, and the state's
    // HQ Mode comes in through a switch after the export has begun.
    const std::vector<float> unreset = restoredRender(false);
    EXPECT_GT(longestQuietRun(unreset, 512), 100u);
    std::filesystem::remove_all(folder);
}

namespace
{
/// One export of a project with Wow/Flutter at 0.35 in the order Ardour 7.3 runs it on an audio
/// track (blocks of 1024): at the project's load a block, deactivation and activation, another
/// block, deactivation and activation again; then `beforeFreeWheeling` blocks in real time and
/// freeWheeling on (the cycle varies between exports), the transport stopped until block
/// `transportBlock`, and the latency's pre-roll (`preroll` samples, then the latency, 17) before
/// the transport starts at the project's frame 0 in the rest of that cycle, where a second of a
/// 1 kHz tone begins. The transport goes where Ardour sends it (sendTransportAsArdour), or nowhere
/// (`transport` false). The left output from frame 0 on.
std::vector<float> ardourExport(int beforeFreeWheeling, int transportBlock, std::uint32_t preroll = 751,
                                bool transport = true)
{
    constexpr std::uint32_t cycle = 1024;
    HaldenLv2::Host host(pluginUri, 48000.0, cycle);
    host.sendTransportAsArdour(true);
    host.setProperty(std::string(pluginUri) + ":3", 0.35f); // Wow/Flutter Amount
    const auto block = [&](std::uint32_t n, bool playing, std::int64_t frame) {
        if (transport)
            host.queueTransport(playing, 120.0, double(frame) / 24000.0, frame);
        for (std::size_t c = 0; c < host.mainInputCount(); ++c)
            for (std::uint32_t i = 0; i < n; ++i)
                host.mainInput(c)[i] =
                    frame + i >= 0 ? 0.2f * float(std::sin(2.0 * M_PI * 1000.0 * double(frame + i) / 48000.0)) : 0.0f;
        host.run(n);
    };
    host.setFreeWheeling(false);
    block(cycle, false, -2000);
    host.deactivate();
    host.activate();
    block(cycle, false, -2000);
    host.deactivate();
    host.activate();
    for (int b = 0; b < transportBlock; ++b)
    {
        host.setFreeWheeling(b >= beforeFreeWheeling);
        block(cycle, false, -2000);
    }
    block(preroll, false, -std::int64_t(preroll) - 17);
    block(17, false, -17);
    std::vector<float> out;
    for (std::int64_t frame = 0; frame < 48000;)
    {
        const std::uint32_t n = frame == 0 ? cycle - preroll - 17 : cycle;
        block(n, true, frame);
        out.insert(out.end(), host.output(0), host.output(0) + n);
        frame += n;
    }
    out.resize(48000);
    return out;
}

double rmsDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += double(a[i] - b[i]) * double(a[i] - b[i]);
    return std::sqrt(sum / double(a.size()));
}
} // namespace

// Ardour 7.3 turns freeWheeling on at a cycle that varies between exports of one project (the
// second to the ninth after the last activation, seen in its Dummy backend's exports), the
// transport starts a few cycles later or earlier too, and the pre-roll is 751 or 735 samples; the
// wow and flutter restart where the transport starts, which Ardour tells the plug-in's own
// transport input.
TEST(Lv2Export, ExportsInArdoursOrderAgreeWhereverFreeWheelingComesOn)
{
    struct Case
    {
        int beforeFreeWheeling;
        int transportBlock;
        std::uint32_t preroll;
    };
    const std::vector<float> first = ardourExport(2, 100);
    for (const Case& c : {Case{3, 100, 751}, Case{4, 100, 751}, Case{9, 104, 751}, Case{3, 100, 735}})
        EXPECT_LT(rmsDifference(first, ardourExport(c.beforeFreeWheeling, c.transportBlock, c.preroll)), 1e-4)
            << "freeWheeling on after " << c.beforeFreeWheeling << " blocks, the transport started after "
            << c.transportBlock << ", a pre-roll of " << c.preroll;
    // Without the transport the wow counts from freeWheeling: the exports differ.
    EXPECT_GT(rmsDifference(ardourExport(2, 100, 751, false), ardourExport(3, 100, 751, false)), 1e-2);
}
