// The built plug-in as separate programs meet it: our LV2 host (lv2render) rendering the build
// tree's LV2, JUCE's LV2 manifest step on a machine without user folders, and the main job's install
// step and demo render with HOME in a temporary folder, and the Standalone started on a settings
// file whose saved state cannot be decoded. Nothing here links JUCE. (The Standalone's own test is a
// script: standalone_flows.sh.)
#include "product/defs/TNWParameterTable.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
const std::string uri = "urn:tarnwell:halden-compressor-3";

std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Result
{
    int exitCode = -1;
    std::string output;
};

// Runs a shell command line and returns its exit code and its standard output and error.
Result run(const std::string& command)
{
    Result r;
    const std::string line = command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> chunk{};
    while (std::fgets(chunk.data(), int(chunk.size()), pipe))
        r.output += chunk.data();
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct Audio
{
    int channels = 0, rate = 0;
    std::vector<float> samples; // interleaved
    std::size_t frames() const { return channels ? samples.size() / std::size_t(channels) : 0; }
};

Audio readAudio(const fs::path& path)
{
    Audio a;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return a;
    a.channels = info.channels;
    a.rate = info.samplerate;
    a.samples.resize(std::size_t(info.frames * info.channels));
    sf_readf_float(f, a.samples.data(), info.frames);
    sf_close(f);
    return a;
}

// A folder of the test's own, removed afterwards.
struct ScratchFolder
{
    fs::path path;
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "halden-plugin-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string lv2render(const std::string& arguments)
{
    return "LV2_PATH=" + quoted(HALDEN_BUILD_LV2_DIR) + " " + quoted(HALDEN_LV2RENDER) + " " + arguments;
}

fs::path makeInput(const fs::path& folder, double seconds = 1.0)
{
    const fs::path input = folder / "input.wav";
    EXPECT_EQ(run(quoted(HALDEN_DEMO_SIGNAL) + " " + quoted(input) + " " + std::to_string(seconds)).exitCode, 0);
    return input;
}

TEST(Lv2Render, RendersTheBuildTreeLv2)
{
    ScratchFolder scratch;
    const fs::path input = makeInput(scratch.path);
    const fs::path output = scratch.path / "output.wav";
    const auto r = run(lv2render("-b 256 -p 2=0.9 -p 14=1 " + uri + " " + quoted(input) + " " + quoted(output)));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Compression Amount"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("realtime factor"), std::string::npos) << r.output;
    const Audio in = readAudio(input), out = readAudio(output);
    EXPECT_EQ(out.frames(), in.frames());
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.rate, in.rate);
    bool finite = true, silent = true;
    for (float x : out.samples)
    {
        finite = finite && std::isfinite(x);
        silent = silent && x == 0.0f;
    }
    EXPECT_TRUE(finite);
    EXPECT_FALSE(silent);
}

TEST(Lv2Render, PowerOffGivesTheInputDelayedByThePrintedLatency)
{
    ScratchFolder scratch;
    const fs::path input = makeInput(scratch.path);
    const fs::path output = scratch.path / "output.wav";
    const auto r = run(lv2render("-b 512 -p 0=0 " + uri + " " + quoted(input) + " " + quoted(output)));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("latency +([0-9]+) samples"))) << r.output;
    const auto latency = std::size_t(std::stoul(m[1]));
    const Audio in = readAudio(input), out = readAudio(output);
    ASSERT_EQ(out.frames(), in.frames());
    float worst = 0.0f;
    // From 100 ms on: the parameter arrives with the first block and the switch fades for 50 ms.
    for (std::size_t i = std::size_t(in.rate / 10) + latency; i < in.frames(); ++i)
        for (int c = 0; c < 2; ++c)
            worst = std::max(
                worst, std::fabs(out.samples[i * 2 + std::size_t(c)] - in.samples[(i - latency) * 2 + std::size_t(c)]));
    EXPECT_LE(worst, 1e-5f) << "latency " << latency;
}

/// Writes `frames` stereo frames of a 300 Hz tone with a little noise (a fixed seed) as 32-bit
/// float WAV at `rate`; the interleaved samples.
std::vector<float> writeTone(const fs::path& path, int rate, std::size_t frames)
{
    std::vector<float> samples(frames * 2);
    std::uint32_t noise = 99u;
    for (std::size_t i = 0; i < frames; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const float hiss = float(int(noise >> 9) - (1 << 22)) / float(1 << 22) * 0.05f;
        samples[2 * i] = 0.2f * float(std::sin(2.0 * M_PI * 300.0 * double(i) / double(rate))) + hiss;
        samples[2 * i + 1] = 0.2f * float(std::sin(2.0 * M_PI * 450.0 * double(i) / double(rate))) - hiss;
    }
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << path;
    if (f)
    {
        EXPECT_EQ(sf_writef_float(f, samples.data(), sf_count_t(frames)), sf_count_t(frames));
        sf_close(f);
    }
    return samples;
}

/// The longest run of left-channel samples below -60 dBFS from frame `from` on.
std::size_t longestQuietRun(const Audio& a, std::size_t from)
{
    std::size_t longest = 0, run = 0;
    for (std::size_t i = from; i < a.frames(); ++i)
    {
        run = std::fabs(a.samples[i * std::size_t(a.channels)]) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

/// The RMS of the difference of two renders: the lo-fi noise, which every instance draws afresh,
/// keeps it near 1e-5 between renders of one setting.
double rmsDifference(const Audio& a, const Audio& b)
{
    if (a.samples.size() != b.samples.size() || a.samples.empty())
        return 1.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.samples.size(); ++i)
        sum += double(a.samples[i] - b.samples[i]) * double(a.samples[i] - b.samples[i]);
    return std::sqrt(sum / double(a.samples.size()));
}

/// The latency lv2render printed; -1 when it printed none.
int printedLatency(const std::string& report)
{
    std::smatch m;
    return std::regex_search(report, m, std::regex("latency +([0-9]+) samples")) ? std::stoi(m[1]) : -1;
}

// HQ Mode asked for on the command line, as a user renders with it: the render runs HQ from its
// first block (the plug-in, told it renders offline, builds the HQ object before the first sample),
// the latency port says so after that block, and no switch's dip comes later, at any block size.
TEST(Lv2Render, HqModeRunsFromTheFirstBlock)
{
    ScratchFolder scratch;
    const fs::path input = scratch.path / "tone.wav";
    writeTone(input, 48000, 48000);
    const fs::path plain = scratch.path / "plain.wav";
    const auto off = run(lv2render("-p 16=0 " + uri + " " + quoted(input) + " " + quoted(plain)));
    ASSERT_EQ(off.exitCode, 0) << off.output;
    const int hostRateLatency = printedLatency(off.output);
    for (const char* block : {"64", "512", "8192"})
    {
        SCOPED_TRACE(std::string("blocks of ") + block);
        const fs::path output = scratch.path / (std::string("hq-") + block + ".wav");
        const auto r =
            run(lv2render("-b " + std::string(block) + " -p 16=1 " + uri + " " + quoted(input) + " " + quoted(output)));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(printedLatency(r.output), hostRateLatency) << r.output;
        EXPECT_EQ(r.output.find("after the first block"), std::string::npos) << r.output;
        const Audio out = readAudio(output);
        ASSERT_EQ(out.frames(), 48000u);
        EXPECT_LT(longestQuietRun(out, 512), 8u) << "HQ did not run from the first block";
    }
}

// A rate the plug-in refuses (below 8 kHz, above 384 kHz): the render carries the input through
// untouched, rather than leaving the output buffers as they were (silence in the file).
TEST(Lv2Render, ARefusedRatePassesTheInputThrough)
{
    for (const int rate : {400000, 7000})
    {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        ScratchFolder scratch;
        const fs::path input = scratch.path / "tone.wav";
        const std::vector<float> in = writeTone(input, rate, std::size_t(rate / 4));
        const fs::path output = scratch.path / "output.wav";
        const auto r = run(lv2render("-b 512 " + uri + " " + quoted(input) + " " + quoted(output)));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const Audio out = readAudio(output);
        ASSERT_EQ(out.samples.size(), in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out.samples[i], in[i]) << "sample " << i / 2 << " of channel " << i % 2;
    }
}

// A project saved with HQ Mode on and rendered twice from its state file, restored as a DAW loads a
// project (a block before the restore, then deactivation and activation): both renders sound as
// the project did when it was made, HQ from the first sample (within the lo-fi noise, drawn afresh
// by every instance, below -80 dBFS).
TEST(Lv2Render, AProjectRestoredAsADawLoadsItRendersAsItWasMade)
{
    ScratchFolder scratch;
    const fs::path input = scratch.path / "tone.wav";
    writeTone(input, 48000, 48000);
    const fs::path project = scratch.path / "project";
    const fs::path made = scratch.path / "made.wav";
    const auto saved = run(lv2render("-p 16=1 -p 12=0.3 " + uri + " " + quoted(input) + " " + quoted(made)
                                     + " --save-state " + quoted(project)));
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    ASSERT_TRUE(fs::is_regular_file(project / "state.ttl")) << saved.output;
    std::vector<Audio> renders;
    for (const char* name : {"first.wav", "second.wav"})
    {
        const fs::path output = scratch.path / name;
        const auto r = run(lv2render("--state " + quoted(project / "state.ttl") + " " + uri + " " + quoted(input) + " "
                                     + quoted(output)));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("deactivated and activated"), std::string::npos) << r.output;
        EXPECT_EQ(printedLatency(r.output), printedLatency(saved.output)) << r.output;
        EXPECT_EQ(r.output.find("after the first block"), std::string::npos) << r.output;
        renders.push_back(readAudio(output));
    }
    const Audio reference = readAudio(made);
    EXPECT_LT(longestQuietRun(renders[0], 512), 8u);
    EXPECT_LT(rmsDifference(renders[0], reference), 1e-4);
    EXPECT_LT(rmsDifference(renders[1], reference), 1e-4);

    // A state file that is not there, or not a state, ends the render with a file error.
    const fs::path output = scratch.path / "none.wav";
    EXPECT_EQ(run(lv2render("--state " + quoted(scratch.path / "missing.ttl") + " " + uri + " " + quoted(input) + " "
                            + quoted(output)))
                  .exitCode,
              1);
    EXPECT_EQ(
        run(lv2render("--state " + quoted(input) + " " + uri + " " + quoted(input) + " " + quoted(output))).exitCode,
        1);
}

TEST(Lv2Render, ExitCodes)
{
    ScratchFolder scratch;
    const fs::path input = makeInput(scratch.path, 0.1);
    const fs::path output = scratch.path / "output.wav";
    EXPECT_EQ(run(lv2render("urn:tarnwell:no-such-plugin " + quoted(input) + " " + quoted(output))).exitCode, 1);
    EXPECT_EQ(run(lv2render(uri + " " + quoted(scratch.path / "missing.wav") + " " + quoted(output))).exitCode, 1);
    EXPECT_EQ(run(lv2render(uri + " " + quoted(input))).exitCode, 2);
    EXPECT_EQ(run(lv2render("-b 0 " + uri + " " + quoted(input) + " " + quoted(output))).exitCode, 2);
    EXPECT_EQ(run(lv2render("-p 2 " + uri + " " + quoted(input) + " " + quoted(output))).exitCode, 2);
}

// The README's own example names the bundle folder relative to the working folder.
TEST(Lv2Render, FindsThePluginOnARelativeLv2Path)
{
    ScratchFolder scratch;
    const fs::path input = makeInput(scratch.path, 0.1);
    const fs::path output = scratch.path / "output.wav";
    const fs::path folder = fs::path(HALDEN_BUILD_LV2_DIR);
    const std::string command = "cd " + quoted(folder.parent_path()) + " && LV2_PATH=" + quoted(folder.filename()) + " "
                                + quoted(HALDEN_LV2RENDER) + " " + uri + " " + quoted(input) + " " + quoted(output);
    const auto r = run(command);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// JUCE writes the LV2 manifest by loading the built plug-in; on a fresh machine there is no Music
// or config folder, and the constructor must still work and stop its threads.
TEST(Lv2Manifest, WrittenOnAMachineWithoutUserFolders)
{
    ScratchFolder scratch;
    const fs::path bundle = scratch.path / "bundle.lv2";
    fs::copy(HALDEN_BUILD_LV2_DIR "/Halden Compressor 3.lv2", bundle, fs::copy_options::recursive);
    fs::remove(bundle / "manifest.ttl");
    fs::remove(bundle / "dsp.ttl");
    const fs::path home = scratch.path / "home";
    fs::create_directory(home);
    const auto r = run("HOME=" + quoted(home) + " XDG_CONFIG_HOME=" + quoted(home / ".config") + " "
                       + quoted(HALDEN_LV2_HELPER) + " " + quoted(bundle / "libHalden Compressor 3.so"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream dsp(bundle / "dsp.ttl");
    const std::string text((std::istreambuf_iterator<char>(dsp)), std::istreambuf_iterator<char>());
    for (int k = 0; k < parameterCount; ++k)
        EXPECT_NE(text.find("plug:" + std::to_string(k) + "\n"), std::string::npos) << "parameter " << k;
    EXPECT_TRUE(fs::exists(bundle / "manifest.ttl"));
    EXPECT_FALSE(fs::exists(home / "Music")) << "loading the plug-in wrote into the user's folders";
}

// Each bundle carries the factory presets where the preset files look for them.
TEST(Bundles, CarryTheFactoryPresets)
{
    const fs::path artefacts = fs::path(HALDEN_BUILD_LV2_DIR).parent_path();
    for (const fs::path bundle : {artefacts / "VST3" / "Halden Compressor 3.vst3",
                                  artefacts / "LV2" / "Halden Compressor 3.lv2", artefacts / "Standalone"})
        EXPECT_TRUE(fs::exists(bundle / "Contents" / "Resources" / "RvPresets.json")) << bundle;
}

// The main job's install step and demo render, twice, with HOME in a temporary folder.
TEST(MainJob, InstallsReplacesAndRendersTheDemo)
{
    ScratchFolder scratch;
    const fs::path data = scratch.path / "data";
    const std::string env = "HOME=" + quoted(scratch.path) + " XDG_DATA_HOME=" + quoted(data) + " ";
    const std::string install =
        env + "bash " + quoted(HALDEN_SOURCE_DIR "/tools/install-plugin.sh") + " " + quoted(HALDEN_BUILD_DIR);
    // The translations of the labels go where the plug-in reads them.
    const fs::path translations = data / "Tarnwell" / "v3.15.0" / "0002_i18n.gz";
    const fs::path built =
        fs::path(HALDEN_BUILD_DIR) / "resources" / "generated" / "support" / "Tarnwell" / "v3.15.0" / "0002_i18n.gz";
    const fs::path vst3 = scratch.path / ".vst3" / "Halden Compressor 3.vst3";
    const fs::path lv2 = scratch.path / ".lv2" / "Halden Compressor 3.lv2";
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first install" : "second install");
        // A file only the previous install had must be gone after a replacement.
        if (round == 1)
            std::ofstream(lv2 / "stale") << "old";
        const auto r = run(install);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(fs::exists(vst3 / "Contents" / "x86_64-linux" / "Halden Compressor 3.so"));
        EXPECT_TRUE(fs::exists(vst3 / "Contents" / "Resources" / "RvPresets.json"));
        EXPECT_TRUE(fs::exists(lv2 / "manifest.ttl"));
        EXPECT_TRUE(fs::exists(lv2 / "Contents" / "Resources" / "RvPresets.json"));
        EXPECT_FALSE(fs::exists(lv2 / "stale"));
        ASSERT_TRUE(fs::exists(translations)) << r.output;
        EXPECT_EQ(fs::file_size(translations), fs::file_size(built));
        for (const auto& entry : fs::directory_iterator(translations.parent_path()))
            EXPECT_EQ(entry.path(), translations) << "left behind";
        for (const auto* folder : {".vst3", ".lv2"})
        {
            int entries = 0;
            for (const auto& entry : fs::directory_iterator(scratch.path / folder))
            {
                ++entries;
                EXPECT_EQ(entry.path().filename().string().rfind(".halden-install", 0), std::string::npos)
                    << "left behind: " << entry.path();
            }
            EXPECT_EQ(entries, 1) << folder;
        }
    }
    const fs::path demo = scratch.path / "demo";
    const auto r = run(env + "bash " + quoted(HALDEN_SOURCE_DIR "/tools/demo.sh") + " " + quoted(HALDEN_BUILD_DIR) + " "
                       + quoted(demo));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(lv2.string()), std::string::npos) << "the demo did not use the installed LV2\n" << r.output;
    const Audio in = readAudio(demo / "input.wav"), out = readAudio(demo / "output.wav");
    EXPECT_GT(in.frames(), 0u);
    EXPECT_EQ(out.frames(), in.frames());
}
// The main job's editor screenshots: the Standalone's window on a display of its own, written where
// asked and named in the output, without a trace in the user's preferences.
TEST(MainJob, TakesTheEditorScreenshot)
{
    for (const char* tool : {"xvfb-run", "xdotool", "import", "identify"})
        if (!TestEnvironment::check(run(std::string("command -v ") + tool).exitCode == 0,
                                    std::string("the tool ") + tool))
            GTEST_SKIP() << tool << " is missing (tools/setup.sh installs xvfb, xdotool and imagemagick)";
    ScratchFolder scratch;
    const fs::path shot = scratch.path / "demo" / "editor.png";
    const auto r = run("HOME=" + quoted(scratch.path) + " XDG_CONFIG_HOME= XDG_DATA_HOME= bash "
                       + quoted(HALDEN_SOURCE_DIR "/tools/editor-screenshot.sh") + " " + quoted(HALDEN_BUILD_DIR) + " "
                       + quoted(shot));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Editor screenshot: " + shot.string()), std::string::npos) << r.output;
    // The window: the editor of 457 by 402 inside JUCE's border, below its title bar and banner.
    const auto size = run("identify -format '%w %h' " + quoted(shot));
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(size.output.c_str(), "%d %d", &width, &height), 2) << size.output;
    EXPECT_EQ(width, 459);
    EXPECT_GT(height, 403);
    // The second: the advanced pane open (793 wide) in the light theme, a mostly light picture.
    const fs::path advanced = scratch.path / "demo" / "editor-advanced-light.png";
    EXPECT_NE(r.output.find("Editor screenshot: " + advanced.string()), std::string::npos) << r.output;
    const auto look = run("identify -format '%w %[fx:mean]' " + quoted(advanced));
    float mean = 0;
    ASSERT_EQ(std::sscanf(look.output.c_str(), "%d %f", &width, &mean), 2) << look.output;
    EXPECT_EQ(width, 795);
    EXPECT_GT(mean, 0.5f) << "not the light theme";
    EXPECT_FALSE(fs::exists(scratch.path / ".config")) << "the screenshot wrote into the user's preferences";
}
// A settings file whose saved plug-in state JUCE's decoder cannot take ("-1." makes it throw
// std::bad_alloc while the window is made): the Standalone reports it, keeps the file aside and
// runs until it is asked to end.
TEST(Standalone, AnUndecodableStateInItsSettingsIsReportedAndSetAside)
{
    if (!TestEnvironment::check(std::getenv("DISPLAY") != nullptr, "an X display"))
        GTEST_SKIP() << "no display: the Standalone needs an X server (tools/test.sh starts Xvfb)";
    ScratchFolder scratch;
    const fs::path settings = scratch.path / ".config" / "Halden Compressor 3.settings";
    fs::create_directories(settings.parent_path());
    const std::string damaged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                "  <VALUE name=\"filterState\" val=\"-1.\"/>\n</PROPERTIES>\n";
    std::ofstream(settings) << damaged;
    // Still running after 4 s, it is ended with SIGINT as a user ends it: timeout's status 124.
    const auto r =
        run("HOME=" + quoted(scratch.path) + " XDG_CONFIG_HOME= timeout -s INT 4 " + quoted(HALDEN_STANDALONE));
    EXPECT_EQ(r.exitCode, 124) << r.output;
    EXPECT_NE(r.output.find("holds a plug-in state that could not be read"), std::string::npos) << r.output;
    std::ifstream kept(settings.string() + ".damaged");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
}
} // namespace
