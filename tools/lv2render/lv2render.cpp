// lv2render: renders an audio file through one installed LV2 plug-in, headlessly.
//
//   lv2render [-b BLOCK] [-p PARAM=VALUE]... [--sidechain FILE] URI INPUT OUTPUT
//
// The sample rate is the input file's. PARAM is a full property URI or, short for one of the
// plug-in's own, the part after "<URI>:" (JUCE's LV2s name their parameters "<URI>:<id>"); VALUE is
// the normalised value sent as a patch:Set before the first block. The sidechain inputs get the
// --sidechain file (or silence). The output file holds the plug-in's outputs as 32-bit float WAV.
//
// Exit codes: 0 done, 1 plug-in not found or not instantiable or a file error, 2 usage, 3 the
// plug-in produced a non-finite sample.
#include "Lv2Host.h"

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
    std::fprintf(stderr, "usage: lv2render [-b BLOCK] [-p PARAM=VALUE]... [--sidechain FILE] URI INPUT OUTPUT\n");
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
    static std::string db(double v) { return v > 0.0 ? std::to_string(20.0 * std::log10(v)).substr(0, 7) + " dBFS" : "-inf dBFS"; }
    std::string text() const
    {
        return "peak " + db(peak) + ", RMS " + db(count ? std::sqrt(sumSquares / double(count)) : 0.0);
    }
};
} // namespace

int main(int argc, char** argv)
{
    std::uint32_t block = 512;
    std::vector<std::pair<std::string, float>> parameters;
    std::string sidechainPath;
    std::vector<std::string> positional;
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
            block = std::uint32_t(n);
        }
        else if (arg == "-p")
        {
            char const* v = next();
            std::string const setting = v ? v : "";
            auto const eq = setting.rfind('=');
            char* end = nullptr;
            float const value = eq == std::string::npos ? 0.0f : std::strtof(setting.c_str() + eq + 1, &end);
            if (eq == std::string::npos || eq == 0 || end == setting.c_str() + eq + 1 || *end != '\0' ||
                !std::isfinite(value))
                return usage("-p needs PARAM=VALUE with a finite value");
            parameters.emplace_back(setting.substr(0, eq), value);
        }
        else if (arg == "--sidechain")
        {
            char const* v = next();
            if (!v)
                return usage("--sidechain needs a file");
            sidechainPath = v;
        }
        else if (arg == "-h" || arg == "--help")
            return usage(nullptr);
        else if (!arg.empty() && arg[0] == '-')
            return usage(("unknown option " + arg).c_str());
        else
            positional.push_back(arg);
    }
    if (positional.size() != 3)
        return usage("expected URI INPUT OUTPUT");
    std::string const& uri = positional[0];

    Audio input, sidechain;
    if (!readAudio(positional[1], input))
        return exitFailure;
    if (!sidechainPath.empty() && !readAudio(sidechainPath, sidechain))
        return exitFailure;

    HaldenLv2::setFlushDenormalsToZero();
    try
    {
        HaldenLv2::Host host(uri, input.rate, block);
        if (host.mainInputCount() == 0 || host.outputCount() == 0)
        {
            std::fprintf(stderr, "lv2render: %s has no audio input or output\n", uri.c_str());
            return exitFailure;
        }
        std::printf("plug-in      %s\n", uri.c_str());
        std::printf("bundle       %s\n", host.bundlePath().c_str());
        std::printf("parameters   %s\n", parameters.empty() ? "(all at their defaults)" : "");
        for (auto const& [name, value] : parameters)
        {
            std::string const property = name.find(':') == std::string::npos ? uri + ":" + name : name;
            std::string const label = host.labelOf(property);
            std::printf("  %-28s %s = %g (normalised)\n", label.empty() ? "(no label)" : label.c_str(),
                        property.c_str(), double(value));
            host.setProperty(property, value);
        }

        std::size_t const frames = input.frames();
        std::size_t const outs = host.outputCount();
        std::vector<float> output(frames * outs);
        Level inLevel, outLevel;
        for (float x : input.interleaved)
            inLevel.add(x);
        double cpu = 0.0;
        bool finite = true;
        std::optional<float> firstLatency;
        for (std::size_t start = 0; start < frames; start += block)
        {
            auto const n = std::uint32_t(std::min<std::size_t>(block, frames - start));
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
                                 ? sidechain.interleaved[frame * std::size_t(sidechain.channels) +
                                                         std::size_t(int(c) % sidechain.channels)]
                                 : 0.0f;
                }
            }
            double const before = HaldenLv2::threadCpuSeconds();
            host.run(n);
            cpu += HaldenLv2::threadCpuSeconds() - before;
            if (!firstLatency)
                firstLatency = host.latency();
            for (std::size_t c = 0; c < outs; ++c)
            {
                float const* src = host.output(c);
                for (std::uint32_t k = 0; k < n; ++k)
                {
                    finite = finite && std::isfinite(src[k]);
                    output[(start + k) * outs + c] = src[k];
                    outLevel.add(src[k]);
                }
            }
        }

        SF_INFO info{};
        info.channels = int(outs);
        info.samplerate = int(std::lround(input.rate));
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(positional[2].c_str(), SFM_WRITE, &info);
        if (!file)
        {
            std::fprintf(stderr, "lv2render: cannot write %s: %s\n", positional[2].c_str(), sf_strerror(nullptr));
            return exitFailure;
        }
        sf_count_t const written = sf_writef_float(file, output.data(), sf_count_t(frames));
        sf_close(file);
        if (written != sf_count_t(frames))
        {
            std::fprintf(stderr, "lv2render: cannot write %s completely\n", positional[2].c_str());
            return exitFailure;
        }

        double const seconds = double(frames) / input.rate;
        std::printf("audio        %zu frames at %g Hz, blocks of %u, %zu in / %zu sidechain / %zu out channels\n",
                    frames, input.rate, block, host.mainInputCount(), host.sidechainInputCount(), outs);
        if (auto const latency = host.latency())
        {
            std::printf("latency      %g samples", double(*latency));
            if (firstLatency && *firstLatency != *latency)
                std::printf(" (%g after the first block)", double(*firstLatency));
            std::printf("\n");
        }
        else
            std::printf("latency      not reported\n");
        std::printf("input        %s\n", inLevel.text().c_str());
        std::printf("output       %s\n", outLevel.text().c_str());
        std::printf("CPU          %.1f ms of run() per second of audio, realtime factor %.0fx\n",
                    seconds > 0.0 ? 1000.0 * cpu / seconds : 0.0, cpu > 0.0 ? seconds / cpu : 0.0);
        std::printf("written      %s\n", positional[2].c_str());
        if (!finite)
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
