// The diagnostics report: collect over fixed facts, the clipboard text against a golden text, the popup
// form's runs, the edge cases of the latency and usage texts, layout names and the preferences self-test.

#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/editor/core/RivetDiagnostic.h"
#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/processor/RivetPresetController.h"

#include "tests/framework/editor/EditorStoreFixture.h"
#include "tests/framework/editor/core/SystemFixture.h"
#include "tests/framework/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace RivetDiagnostic;

namespace
{
// A load record with only the load set. Tests pass a negative number or NaN for a load that has
// not been measured, which the report shows as "Loading...".
std::shared_ptr<Usage> usage(float percent)
{
    auto u = std::make_shared<Usage>();
    u->load.store(percent);
    return u;
}

// The layouts are indexes that layoutName turns into text. Both default to 1, Stereo, so a caller
// that cares only about rate, block or latency still gets the line "Channels: Stereo -> Stereo".
RivetAudioProcessor::AudioParamsForUI hostInfo(double rate, int block, int latency, int in = 1, int out = 1)
{
    RivetAudioProcessor::AudioParamsForUI info;
    info.hostSampleRate = rate;
    info.hostBlockSize = block;
    info.latencySamples = latency;
    info.inputLayoutIndex = in;
    info.outputLayoutIndex = out;
    return info;
}

// Drops the styles and keeps the text. A label and its value lie in separate runs, so a search for
// "Latency: 32 (0.7 ms)" can only succeed on the joined string.
juce::String joined(const std::vector<TextRun>& runs)
{
    juce::String s;
    for (const auto& r : runs)
        s += r.text;
    return s;
}

// Holds everything a report is made from. The facts keep raw pointers to the preferences, the
// processor and the system information, so those objects must stay alive for as long as a test
// composes reports.
class DiagnosticReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is emptied before the preferences object is built, so that values left by an
        // earlier test cannot reach the report.
        EditorStore::clearAll();
        system.writeTypical();
        info = std::make_unique<RivetSystemInfo>(system.info());
        prefs = std::make_unique<RivetUserPrefs>();
        auto controller = f.processor->presetController;
        // 40 factory and 2 user presets, as if both files had been read.
        controller->presets.clear();
        // Each entry here would add a line under "Files Not Read" and so break the comparison with
        // the golden text.
        controller->loadProblems.clear();
        // Indexes 0 to 39 become factory presets, 40 and 41 user presets, which the report counts
        // as "40 (Factory), 2 (User)".
        for (int i = 0; i < 42; ++i)
        {
            RivetPresetRecord record;
            record.sourceKind = i < 40 ? presetSourceFactory : presetSourceUser;
            controller->presets.push_back(record);
        }
        // setValue takes the normalised value, so the plain 3.0 is converted first. It comes back
        // in plain form at the end of the settings link, as "?in=3".
        f.processor->parameters[param::inputGain]->setValue(normalisedFromPlain(param::inputGain, 3.0f));
        // Type 2 is reported as "VST3".
        facts.wrapperType = 2;
        facts.hostInfo = hostInfo(48000, 512, 32);
        facts.scale = 1.5;
        facts.presetController = controller;
        facts.userPrefs = prefs.get();
        facts.processor = f.processor.get();
        facts.systemInfo = info.get();
    }
    // Collecting runs the preferences self-test, which leaves its value in the store, so the store
    // is emptied after each test as well.
    void TearDown() override { EditorStore::clearAll(); }

    // Members are destroyed in reverse order: the facts with their raw pointers go first, the
    // processor fixture last.
    ProcessorTest::Fixture f;
    SystemRootFixture system;
    std::unique_ptr<RivetSystemInfo> info;
    std::unique_ptr<RivetUserPrefs> prefs;
    EditorFacts facts;
};
} // namespace

TEST_F(DiagnosticReport, ClipboardTextForFixedFacts)
{
    // The generated id is seven lower-case hexadecimal digits; the report below uses a fixed one.
    EXPECT_EQ(std::string(buildId()).size(), 7u);
    EXPECT_EQ(std::string(buildId()).find_first_not_of("0123456789abcdef"), std::string::npos);
    // Replaces the id for the rest of the test, which is why the checks of the generated id come
    // before it.
    const ScopedBuildId fixedBuild("0f1e2d3");
    // The loads are chosen to show the rounding: DSP 3.24 keeps one decimal and gives "3.2%", GPU
    // 12.7 is cut to a whole number and gives "12%".
    const juce::String text = clipboardText(facts, usage(3.24f), usage(12.7f));
    // The host application and the core count are taken from the system information, so those two
    // lines check label and position, not a fixed value. The latency is 32 / 48000 s = 0.67 ms,
    // shown as 0.7.
    const std::string expected =
        std::string("# Halden Compressor Info\n") + "Architecture: x86_64\n" + "Build: 0f1e2d3\n"
        + "Channels: Stereo -> Stereo\n" + "DSP Usage: 3.2%\n" + "GPU Usage: 12%\n"
        + "DAW: " + info->hostApplicationDescription() + "\n" + "Format: VST3\n" + "HiDPI: 1.50x\n"
        + "Latency: 32 (0.7 ms)\n" + "Max Buffer Size: 512\n" + "Presets: 40 (Factory), 2 (User)\n"
        + "Version: 3.15.0\n" + "Sample Rate: 48 kHz\n" + "Settings: " + productPageUrl() + "/3.15.0?in=3\n" + "\n"
        + "### System Info\n" + "Model: Tarnwell Labs Bench 9\n"
        + "OS: Debian GNU/Linux 12 (bookworm), kernel 6.1.0-test\n" + "Processor: Test CPU @ 3.00GHz\n"
        + "Processor Cores: " + std::to_string(info->physicalCores()) + "\n" + "\n" + "### Preferences\n"
        + "Advanced Pane: Closed in New Instances\n" + "Control Granularity: Standard\n" + "Dark Mode: Auto\n"
        + "Enable Hover Markers: Enabled\n" + "Enable Metering: Enabled\n" + "Enable Scroll Input: Enabled\n"
        + "Enable Tooltips: Enabled\n" + "GPU Acceleration: Enabled\n" + "Keyboard Focus: Single-Click\n"
        + "Language: None\n" + "Window Size: Standard (1.0x)\n" + "\n" + "### Tests\n" + "Prefs Test: Passed\n";
    EXPECT_EQ(text.toStdString(), expected);
}

TEST_F(DiagnosticReport, FilesNotReadAreNamedWithTheirReason)
{
    // A folder where the maker's settings file should be, and a user preset file the controller
    // could not read at its last load.
    const std::string settings = tnw::platform::prefFileForDomain(EditorStore::maker());
    // A regular file at this path would make create_directories fail, so it goes first.
    std::filesystem::remove(settings);
    std::filesystem::create_directories(settings + "/inside");
    // Makes the store go back to the disk and meet the folder before the report is composed.
    tnw::platform::prefAppSynchronize(EditorStore::maker());
    // The report repeats the controller's messages word for word, after the problem with the
    // settings file.
    f.processor->presetController->loadProblems = {"/home/u/Music/Tarnwell/TnwUserPresets.json is larger than 4 MiB"};
    const std::string text = clipboardText(facts, nullptr, nullptr).toStdString();
    // The folder is removed and the store synchronised again before the checks, so that the second
    // report below and later tests find an ordinary path.
    std::filesystem::remove_all(settings);
    tnw::platform::prefAppSynchronize(EditorStore::maker());

    EXPECT_NE(text.find("\n### Files Not Read (kept as they are)\n" + settings
                        + " is a folder, not a file\n"
                          "/home/u/Music/Tarnwell/TnwUserPresets.json is larger than 4 MiB\n\n"),
              std::string::npos)
        << text;
    // The self-test's value reached memory only.
    EXPECT_NE(text.find("Prefs Test: Failed"), std::string::npos);
    // Without such files the section is not there.
    f.processor->presetController->loadProblems.clear();
    EXPECT_EQ(clipboardText(facts, nullptr, nullptr).indexOf("Files Not Read"), -1);
}

// A preferences file that was not valid JSON is named with the copy that keeps it; one that could
// not be written (a full disk) is named, with the reason, in a section of its own.
TEST_F(DiagnosticReport, DamagedAndUnwrittenFilesAreNamed)
{
    const std::string settings = tnw::platform::prefFileForDomain(EditorStore::maker());
    std::filesystem::remove_all(settings);
    // The stream is a temporary: it is closed, and the text flushed, at the end of this statement,
    // before the store reads the file. The JSON breaks off inside a key.
    std::ofstream(settings) << "{\"DarkMode\": 1, \"Lang";
    tnw::platform::prefAppSynchronize(EditorStore::maker());
    f.processor->presetController->loadProblems.clear();
    std::string text;
    {
        // The fault lasts to the end of this block. The report is composed inside it, so the
        // self-test's write fails too, while the synchronisation after the block succeeds.
        const tnw::platform::ScopedWriteFault full({settings, 10});
        // A changed value gives the synchronisation something to write, and so a write that can
        // fail.
        PrefType record(EditorStore::maker(), "Tooltips");
        record.setInt(0);
        synchronizePreferences(EditorStore::maker());
        text = clipboardText(facts, nullptr, nullptr).toStdString();
    }
    EXPECT_NE(text.find("\n### Files Not Read (kept as they are)\n" + settings + " is not valid JSON: it is kept as "
                        + settings + ".damaged, and the preferences start from their defaults\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n### Files Not Written (kept as they were)\n" + settings
                        + ": The disk is full. (writing the temporary file: No space left on device)\n"),
              std::string::npos)
        << text;
    // The self-test's value could not be written either.
    EXPECT_NE(text.find("Prefs Test: Failed"), std::string::npos);
    // Written at last, the file leaves that section.
    synchronizePreferences(EditorStore::maker());
    EXPECT_EQ(clipboardText(facts, nullptr, nullptr).indexOf("Files Not Written"), -1);
    // The kept copy has a path of its own beside the settings file, so it is removed separately.
    std::filesystem::remove(settings + ".damaged");
}

TEST_F(DiagnosticReport, QuickCollectionLeavesOutTheFullFormKeys)
{
    Map quick;
    collect(quick, facts, true);
    // Uses count because operator[] would insert the missing key.
    for (const char* key : {"daw", "setting", "model", "os", "processor", "cores", "preferences"})
        EXPECT_EQ(quick.count(key), 0u) << key;
    for (const char* key : {"architecture", "version", "format", "sampleRate", "bufferSize", "channels", "latency",
                            "scale", "numFactoryPresets", "numUserPresets", "prefsTest"})
        EXPECT_EQ(quick.count(key), 1u) << key;

    // A quick map in clipboard form shows "?" for what it lacks.
    std::vector<TextRun> runs;
    // The last argument chooses the form: false for the clipboard, true for the popup. Null load
    // records read as "Loading...".
    compose(runs, quick, nullptr, nullptr, false);
    EXPECT_TRUE(joined(runs).contains("\nDAW: ?\n"));
    EXPECT_TRUE(joined(runs).contains("\nDSP Usage: Loading...\n"));
}

// Pins the order of the runs as well as their text. The panel's tests read the load values by
// position, runs[11] for DSP and runs[14] for GPU, so a line added above them shifts both.
TEST_F(DiagnosticReport, PopupFormRuns)
{
    Map quick;
    collect(quick, facts, true);
    std::vector<TextRun> runs;
    compose(runs, quick, usage(0.04f), usage(0.4f), true);
    // Labels use font 0 and values font 2; the heading, the latency note and the hint use font 1.
    // Alignment 1 marks the heading and the hint, and the change of alignment is where the panel's
    // paragraphs divide.
    struct Expected
    {
        const char* text;
        int fontId;
        int alignment;
    };
    const Expected expected[] = {
        {"Halden Compressor Info\n", 1, 1},
        {"Architecture: ", 0, 0},
        {"x86_64", 2, 0},
        {"\n", 0, 0},
        {"Build: ", 0, 0},
        {buildId(), 2, 0},
        {"\n", 0, 0},
        {"Channels: ", 0, 0},
        {"Stereo -> Stereo", 2, 0},
        {"\n", 0, 0},
        {"DSP Usage: ", 0, 0},
        {"0.0%", 2, 0},
        {"\n", 0, 0},
        {"GPU Usage: ", 0, 0},
        {"< 1%", 2, 0},
        {"\n", 0, 0},
        {"Format: ", 0, 0},
        {"VST3", 2, 0},
        {"\n", 0, 0},
        {"HiDPI: ", 0, 0},
        {"1.50x", 2, 0},
        {"\n", 0, 0},
        {"Latency: ", 0, 0},
        {"32", 2, 0},
        {" (0.7 ms)", 1, 0},
        {"\n", 0, 0},
        {"Max Buffer Size: ", 0, 0},
        {"512", 2, 0},
        {"\n", 0, 0},
        {"Version: ", 0, 0},
        {"3.15.0", 2, 0},
        {"\n", 0, 0},
        {"Click to Copy to Clipboard", 1, 1},
    };
    // Stops the test on a different count, since the loop below would otherwise index past the end
    // of the expected rows.
    ASSERT_EQ(runs.size(), std::size(expected));
    for (size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(runs[i].text.toStdString(), expected[i].text) << i;
        EXPECT_EQ(runs[i].style.fontId, expected[i].fontId) << i;
        EXPECT_EQ(runs[i].style.alignment, expected[i].alignment) << i;
        EXPECT_EQ(runs[i].style.size, 14.0f);
        EXPECT_EQ(runs[i].style.colour, 0xff000000u);
        EXPECT_EQ(runs[i].style.strokeColour, 0xff111111u);
        EXPECT_EQ(runs[i].style.strokeWidth, 0);
    }
}

TEST_F(DiagnosticReport, EdgeCases)
{
    // Composes the popup text for one host state. Each call starts with an empty map, so no key
    // from an earlier row can hide a missing one; it also leaves facts.hostInfo changed.
    auto popupText = [&](const std::optional<RivetAudioProcessor::AudioParamsForUI>& host, std::shared_ptr<Usage> dsp,
                         std::shared_ptr<Usage> gpu) {
        facts.hostInfo = host;
        Map quick;
        collect(quick, facts, true);
        std::vector<TextRun> runs;
        compose(runs, quick, dsp, gpu, true);
        return joined(runs).toStdString();
    };
    // No host information: no Latency line, question marks.
    const std::string none = popupText(std::nullopt, nullptr, nullptr);
    EXPECT_EQ(none.find("Latency"), std::string::npos);
    EXPECT_NE(none.find("Channels: ?\n"), std::string::npos);
    EXPECT_NE(none.find("Max Buffer Size: ?\n"), std::string::npos);

    // At 48 kHz one millisecond is 48 samples. Below 1 ms one significant digit is kept (1 / 48 =
    // 0.0208 gives 0.02); from 1 ms on the value is rounded to a whole number (64 / 48 = 1.33
    // gives 1, 72 / 48 = 1.5 gives 2).
    const std::pair<int, const char*> latencies[] = {{32, "(0.7 ms)"}, {64, "(1 ms)"},     {0, "(0 ms)"},
                                                     {1, "(0.02 ms)"}, {4800, "(100 ms)"}, {72, "(2 ms)"}};
    for (const auto& [samples, note] : latencies)
        EXPECT_NE(popupText(hostInfo(48000, 256, samples), nullptr, nullptr)
                      .find(std::string("Latency: ") + std::to_string(samples) + " " + note),
                  std::string::npos)
            << samples;

    struct UsageRow
    {
        std::shared_ptr<Usage> dsp, gpu;
        const char* dspText;
        const char* gpuText;
    };
    // 3.25 is exact in binary, and the tie goes to the even digit, 3.2. The GPU load is cut, so
    // 1.9 gives 1%, anything under one reads "< 1%", and 250 is not capped. Null, negative and NaN
    // all mean no measurement yet.
    const UsageRow usages[] = {
        {usage(0.04f), usage(0.4f), "0.0%", "< 1%"},
        {usage(3.25f), usage(1.9f), "3.2%", "1%"},
        {usage(-1), usage(std::nanf("")), "Loading...", "Loading..."},
        {nullptr, usage(250.0f), "Loading...", "250%"},
        {usage(0), usage(0), "0.0%", "< 1%"},
    };
    for (const auto& u : usages)
    {
        const std::string text = popupText(hostInfo(44100, 64, 0), u.dsp, u.gpu);
        EXPECT_NE(text.find(std::string("DSP Usage: ") + u.dspText + "\n"), std::string::npos) << u.dspText;
        EXPECT_NE(text.find(std::string("GPU Usage: ") + u.gpuText + "\n"), std::string::npos) << u.gpuText;
    }

    // One map serves all the collections below, so these checks also show that collect replaces
    // the values of an earlier call.
    Map map;
    facts.hostInfo = hostInfo(44100, 64, 0);
    collect(map, facts, true);
    EXPECT_EQ(map["sampleRate"], "44.1");
    facts.hostInfo = hostInfo(96000, 64, 0, 4, 6);
    collect(map, facts, true);
    EXPECT_EQ(map["sampleRate"], "96");
    EXPECT_EQ(map["channels"], "Quad -> 5.1");
    // A type without a format name gives an empty text. The scale has two decimals in the map; the
    // "x" after it is added when the report is composed.
    facts.wrapperType = 9;
    facts.scale = 1.0;
    collect(map, facts, true);
    EXPECT_EQ(map["format"], "");
    EXPECT_EQ(map["scale"], "1.00");
}

TEST(DiagnosticLayoutNames, Rows)
{
    // Indexes without a layout, such as -1 and 999, fall back to "Disabled".
    const std::pair<int, const char*> rows[] = {{1, "Stereo"},    {0, "Mono"},      {4, "Quad"},      {6, "5.1"},
                                                {12, "7.0 SDDS"}, {-1, "Disabled"}, {999, "Disabled"}};
    for (const auto& [index, name] : rows)
        EXPECT_EQ(layoutName(index).toStdString(), name) << index;
}

TEST_F(DiagnosticReport, PreferencesSelfTest)
{
    Map map;
    collect(map, facts, true);
    EXPECT_EQ(map["prefsTest"], "Passed");
    // The value stays in the store: the current time in seconds.
    PrefType stored(makePreferenceDomain(""), "Diagnostic");
    const long long seconds = std::atoll(stored.getString().c_str());
    // Five seconds of tolerance cover the time between the self-test's write and this check.
    EXPECT_NEAR(double(seconds), double(juce::Time::currentTimeMillis() / 1000), 5.0);

    // A store that refuses writes.
    facts.preferences.setString = [](const std::string&, const std::string&, const std::string&) {};
    // Nothing comes back from this store, so the value read cannot match the one written.
    facts.preferences.getString = [](const std::string&, const std::string&) { return std::string(); };
    collect(map, facts, true);
    EXPECT_EQ(map["prefsTest"], "Failed");
    // Getting some text back is not enough: "12abc" starts with digits but is not the time handed
    // to the store.
    facts.preferences.getString = [](const std::string&, const std::string&) { return std::string("12abc"); };
    collect(map, facts, true);
    EXPECT_EQ(map["prefsTest"], "Failed");
}
