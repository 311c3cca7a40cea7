// lv2render: renders an audio file through one installed LV2 plug-in, headlessly.
//
//   lv2render [-b BLOCK] [-p PARAM=VALUE]... [--sidechain FILE] [--state FILE] [--save-state FOLDER]
//             URI INPUT OUTPUT
//
// The sample rate is the input file's. PARAM is a full property URI or, short for one of the
// plug-in's own, the part after "<URI>:" (JUCE's LV2s name their parameters "<URI>:<id>"); VALUE is
// the normalised value sent as a patch:Set before the first block. The sidechain inputs get the
// --sidechain file (or silence). The output file holds the plug-in's outputs as 32-bit float WAV.
// The render runs as fast as the machine allows, so the plug-in is told it renders offline (its
// lv2:freeWheeling port, where it has one): work it would otherwise leave to another thread while
// the audio goes on, it finishes before the audio that needs it.
//
// --state restores an LV2 state file of the plug-in (the state.ttl of a folder --save-state wrote)
// in the order a DAW loads a project: the instance, activated, runs one block of silence in real
// time (a DAW reads the latency there), the state is restored, and the instance is deactivated and
// activated again before the render; -p settings then go with the render's first block.
// --save-state writes the plug-in's state after the render into FOLDER (manifest.ttl, state.ttl).
//
// Exit codes: 0 done, 1 plug-in not found or not instantiable or a file error, 2 usage, 3 the
// plug-in produced a non-finite sample.
#include "tools/lv2render/Lv2Host.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr int exitDone = 0, exitFailure = 1, exitUsage = 2, exitNonFinite = 3;

int usage(char const* message)
{
    if (message)
        std::fprintf(stderr, "lv2render: %s\n", message);
    std::fprintf(stderr, "usage: lv2render [-b BLOCK] [-p PARAM=VALUE]... [--sidechain FILE] [--state FILE]\n"
                         "                 [--save-state FOLDER] URI INPUT OUTPUT\n");
    return exitUsage;
}

struct Audio
{
    int channels = 0;
    double rate = 0.0;
    std::vector<float> interleaved;
    std::size_t frames() const { return channels > 0 ? interleaved.size() / std::size_t(channels) : 0; }
};

bool readAudio(std::string const& path, Audio& audio)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        std::fprintf(stderr, "lv2render: cannot read %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.interleaved.resize(std::size_t(info.frames) * std::size_t(info.channels));
    sf_count_t const got = sf_readf_float(file, audio.interleaved.data(), info.frames);
    sf_close(file);
    if (got != info.frames || info.channels <= 0 || info.samplerate <= 0)
    {
        std::fprintf(stderr, "lv2render: cannot read %s completely\n", path.c_str());
        return false;
    }
    return true;
}

struct Level
{
    double peak = 0.0, sumSquares = 0.0;
    std::size_t count = 0;
    void add(float x)
    {
        peak = std::max(peak, double(std::fabs(x)));
        sumSquares += double(x) * double(x);
        ++count;
    }
    static std::string db(double v)
    {
        return v > 0.0 ? std::to_string(20.0 * std::log10(v)).substr(0, 7) + " dBFS" : "-inf dBFS";
    }
    std::string text() const
    {
        return "peak " + db(peak) + ", RMS " + db(count ? std::sqrt(sumSquares / double(count)) : 0.0);
    }
};
struct Options
{
    std::uint32_t block = 512;
    std::vector<std::pair<std::string, float>> parameters;
    std::string sidechainPath;
    std::string statePath;               ///< restored before the render
    std::string saveStateFolder;         ///< written after it
    std::vector<std::string> positional; ///< URI, INPUT, OUTPUT
};

/// The command line read into `options`; an exit code (after the usage text) when it is wrong.
std::optional<int> parseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string const arg = argv[i];
        auto next = [&]() -> char const* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "-b")
        {
            char const* v = next();
            char* end = nullptr;
            long const n = v ? std::strtol(v, &end, 10) : 0;
            if (!v || *end != '\0' || n < 1 || n > 1 << 20)
                return usage("-b needs a block size from 1 to 1048576");
            options.block = std::uint32_t(n);
        }
        else if (arg == "-p")
        {
            char const* v = next();
            std::string const setting = v ? v : "";
            auto const eq = setting.rfind('=');
            char* end = nullptr;
            float const value = eq == std::string::npos ? 0.0f : std::strtof(setting.c_str() + eq + 1, &end);
            if (eq == std::string::npos || eq == 0 || end == setting.c_str() + eq + 1 || *end != '\0'
                || !std::isfinite(value))
                return usage("-p needs PARAM=VALUE with a finite value");
            options.parameters.emplace_back(setting.substr(0, eq), value);
        }
        else if (arg == "--sidechain")
        {
            char const* v = next();
            if (!v)
                return usage("--sidechain needs a file");
            options.sidechainPath = v;
        }
        else if (arg == "--state" || arg == "--save-state")
        {
            char const* v = next();
            if (!v || *v == '\0')
                return usage(arg == "--state" ? "--state needs a file" : "--save-state needs a folder");
            (arg == "--state" ? options.statePath : options.saveStateFolder) = v;
        }
        else if (arg == "-h" || arg == "--help")
            return usage(nullptr);
        else if (!arg.empty() && arg[0] == '-')
            return usage(("unknown option " + arg).c_str());
        else
            options.positional.push_back(arg);
    }
    if (options.positional.size() != 3)
        return usage("expected URI INPUT OUTPUT");
    return std::nullopt;
}

/// Sends each -p setting before the first block and lists it.
void setParameters(HaldenLv2::Host& host, std::string const& uri,
                   std::vector<std::pair<std::string, float>> const& parameters)
{
    std::printf("parameters   %s\n", parameters.empty() ? "(all at their defaults)" : "");
    for (auto const& [name, value] : parameters)
    {
        std::string const property = name.find(':') == std::string::npos ? uri + ":" + name : name;
        std::string const label = host.labelOf(property);
        std::printf("  %-28s %s = %g (normalised)\n", label.empty() ? "(no label)" : label.c_str(), property.c_str(),
                    double(value));
        host.setProperty(property, value);
    }
}

struct Render
{
    std::vector<float> output; ///< interleaved, the plug-in's outputs
    Level inLevel, outLevel;
    double cpu = 0.0; ///< thread CPU seconds spent in run()
    bool finite = true;
    std::optional<float> firstLatency;
};

/// Restores the state file as a DAW loads a project: one block of silence run in real time (where a
/// DAW reads the plug-in's latency), the state, then deactivation and activation before the audio.
void restoreAsADawDoes(HaldenLv2::Host& host, std::string const& path, std::uint32_t block)
{
    host.setFreeWheeling(false);
    for (std::size_t c = 0; c < host.mainInputCount(); ++c)
        std::fill_n(host.mainInput(c), block, 0.0f);
    for (std::size_t c = 0; c < host.sidechainInputCount(); ++c)
        std::fill_n(host.sidechainInput(c), block, 0.0f);
    host.run(block);
    host.restoreStateFile(path);
    host.deactivate();
    host.activate();
    std::printf("state        %s (restored after one block of silence, then deactivated and activated)\n",
                path.c_str());
}

/// The input's channels into the main inputs (channel c from input channel c modulo its count)
/// and the sidechain's into the sidechain inputs (silence past its end) for one block.
void fillInputs(HaldenLv2::Host& host, Audio const& input, Audio const& sidechain, std::size_t start, std::uint32_t n)
{
    for (std::size_t c = 0; c < host.mainInputCount(); ++c)
    {
        float* dst = host.mainInput(c);
        auto const src = std::size_t(int(c) % input.channels);
        for (std::uint32_t k = 0; k < n; ++k)
            dst[k] = input.interleaved[(start + k) * std::size_t(input.channels) + src];
    }
    for (std::size_t c = 0; c < host.sidechainInputCount(); ++c)
    {
        float* dst = host.sidechainInput(c);
        for (std::uint32_t k = 0; k < n; ++k)
        {
            std::size_t const frame = start + k;
            dst[k] = sidechain.channels > 0 && frame < sidechain.frames()
                         ? sidechain.interleaved[frame * std::size_t(sidechain.channels)
                                                 + std::size_t(int(c) % sidechain.channels)]
                         : 0.0f;
        }
    }
}

Render render(HaldenLv2::Host& host, Audio const& input, Audio const& sidechain, std::uint32_t block)
{
    Render r;
    std::size_t const frames = input.frames();
    std::size_t const outs = host.outputCount();
    r.output.resize(frames * outs);
    for (float x : input.interleaved)
        r.inLevel.add(x);
    for (std::size_t start = 0; start < frames; start += block)
    {
        auto const n = std::uint32_t(std::min<std::size_t>(block, frames - start));
        fillInputs(host, input, sidechain, start, n);
        double const before = HaldenLv2::threadCpuSeconds();
        host.run(n);
        r.cpu += HaldenLv2::threadCpuSeconds() - before;
        if (!r.firstLatency)
            r.firstLatency = host.latency();
        for (std::size_t c = 0; c < outs; ++c)
        {
            float const* src = host.output(c);
            for (std::uint32_t k = 0; k < n; ++k)
            {
                r.finite = r.finite && std::isfinite(src[k]);
                r.output[(start + k) * outs + c] = src[k];
                r.outLevel.add(src[k]);
            }
        }
    }
    return r;
}

/// Writes `frames` frames of `channels` interleaved channels as 32-bit float WAV.
bool writeAudio(std::string const& path, std::vector<float> const& interleaved, std::size_t frames, int channels,
                double rate)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = int(std::lround(rate));
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        std::fprintf(stderr, "lv2render: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    sf_count_t const written = sf_writef_float(file, interleaved.data(), sf_count_t(frames));
    sf_close(file);
    if (written != sf_count_t(frames))
    {
        std::fprintf(stderr, "lv2render: cannot write %s completely\n", path.c_str());
        return false;
    }
    return true;
}

void printReport(HaldenLv2::Host& host, Audio const& input, std::uint32_t block, Render const& r,
                 std::string const& outputPath)
{
    std::size_t const frames = input.frames();
    double const seconds = double(frames) / input.rate;
    std::printf("audio        %zu frames at %g Hz, blocks of %u, %zu in / %zu sidechain / %zu out channels\n", frames,
                input.rate, block, host.mainInputCount(), host.sidechainInputCount(), host.outputCount());
    if (auto const latency = host.latency())
    {
        std::printf("latency      %g samples", double(*latency));
        if (r.firstLatency && *r.firstLatency != *latency)
            std::printf(" (%g after the first block)", double(*r.firstLatency));
        std::printf("\n");
    }
    else
        std::printf("latency      not reported\n");
    std::printf("input        %s\n", r.inLevel.text().c_str());
    std::printf("output       %s\n", r.outLevel.text().c_str());
    std::printf("CPU          %.1f ms of run() per second of audio, realtime factor %.0fx\n",
                seconds > 0.0 ? 1000.0 * r.cpu / seconds : 0.0, r.cpu > 0.0 ? seconds / r.cpu : 0.0);
    std::printf("written      %s\n", outputPath.c_str());
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> exitCode = parseArguments(argc, argv, options))
        return *exitCode;
    std::string const& uri = options.positional[0];

    Audio input, sidechain;
    if (!readAudio(options.positional[1], input))
        return exitFailure;
    if (!options.sidechainPath.empty() && !readAudio(options.sidechainPath, sidechain))
        return exitFailure;

    HaldenLv2::setFlushDenormalsToZero();
    try
    {
        HaldenLv2::Host host(uri, input.rate, options.block);
        if (host.mainInputCount() == 0 || host.outputCount() == 0)
        {
            std::fprintf(stderr, "lv2render: %s has no audio input or output\n", uri.c_str());
            return exitFailure;
        }
        std::printf("plug-in      %s\n", uri.c_str());
        std::printf("bundle       %s\n", host.bundlePath().c_str());
        if (!options.statePath.empty())
            restoreAsADawDoes(host, options.statePath, options.block);
        std::printf("rendering    %s\n", host.setFreeWheeling(true)
                                             ? "offline (lv2:freeWheeling on)"
                                             : "as fast as possible (the plug-in has no lv2:freeWheeling port)");
        setParameters(host, uri, options.parameters);

        Render const r = render(host, input, sidechain, options.block);
        if (!writeAudio(options.positional[2], r.output, input.frames(), int(host.outputCount()), input.rate))
            return exitFailure;
        printReport(host, input, options.block, r, options.positional[2]);
        if (!options.saveStateFolder.empty())
        {
            host.saveStateBundle(options.saveStateFolder);
            std::printf("state saved  %s\n", options.saveStateFolder.c_str());
        }
        if (!r.finite)
        {
            std::fprintf(stderr, "lv2render: the plug-in produced a non-finite sample\n");
            return exitNonFinite;
        }
        return exitDone;
    }
    catch (HaldenLv2::HostError const& e)
    {
        std::fprintf(stderr, "lv2render: %s\n", e.what());
        return exitFailure;
    }
}
