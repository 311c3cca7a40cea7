// The reference renders: the signal chain through the DSP host, at 48 kHz stereo, for one second
// of a fixed input, compared with the renders kept in tests/reference/renders/ within 1e-6 (-120
// dBFS) on every instruction-set class the processor runs. Three settings (the defaults; heavy
// compression with an external key and the sidechain tilt; wow and flutter with the lo-fi types,
// noise and crunch), each at the host rate and in HQ, in blocks of 512 and of 37. The lo-fi noise
// comes from a fixed seed (the chain's test-only constructor), so a render repeats sample for
// sample. The noise's generators run per sample of a block and the lo-fi types' hold restarts at
// every block, so each block size has its own reference.
//
// The references are written only on request, from the SSE4.1 class (which every processor that
// runs the product has), never by a plain test run:
//
//   cmake --build build --target reference_render_tests
//   HALDEN_WRITE_RENDER_REFERENCES=1 build/tests/product/dsp/reference_render_tests
//
// (docs/testing.md). Each comparison prints its largest difference and where it is.
#include "vector/TNWDispatch.h"

#include "product/defs/TNWParameterTable.h"
#include "product/dsp/TNW0002DSP.h"
#include "product/dsp/TNWPublicDSP.h"

#include "tests/product/dsp/DspHostDouble.h"
#include "tests/support/KernelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
using Signals = std::vector<std::vector<float>>;

constexpr double hostRate = 48000.0;
constexpr std::size_t frames = 48000;
constexpr unsigned maxBlock = 512;
constexpr std::uint32_t noiseSeed = 20240611u;
/// The largest absolute difference a render may have from its reference.
constexpr double tolerance = 1e-6;

/// A parameter value handed over from a sample on (the render cuts its block there, as a host
/// with sample-accurate automation does).
struct Change
{
    std::size_t at;
    param::Index index;
    float value;
};

struct Setting
{
    char const* name;
    std::vector<Change> changes; ///< those at sample 0 are the setting itself
};

std::vector<Setting> const& settings()
{
    static std::vector<Setting> const all{
        {"default", {}},
        {"compression_tilt",
         {{0, param::compressionAmount, 100.0f},
          {0, param::compAttack, 0.4f},
          {0, param::compRelease, 2.5f},
          {0, param::compStereoLink, 0.0f},
          {0, param::inputGain, 6.0f},
          {0, param::sidechainExternal, 35.0f},
          {0, param::sidechainTilt, 70.0f}}},
        {"wow_lofi_crunch",
         {{0, param::wowFlutterAmount, 70.0f},
          {0, param::wowFlutterSpeed, 2.0f},
          {0, param::wowFlutterPhase, 90.0f},
          {0, param::loFiAmount, 80.0f},
          {0, param::loFiType, 1.0f}, // 1990's Digital ...
          {0, param::loFiNoiseGain, 6.0f},
          {0, param::loFiCrunch, 60.0f},
          {frames / 2, param::loFiType, 2.0f}}}, // ... then 1980's Digital
    };
    return all;
}

struct Case
{
    std::size_t setting;
    bool hq;
    unsigned block;
};

std::string caseName(Case const& c)
{
    return std::string(settings()[c.setting].name) + (c.hq ? "_hq" : "") + "_" + std::to_string(c.block);
}

std::string referencePath(Case const& c)
{
    return std::string(HALDEN_RENDER_REFERENCE_DIR) + "/" + caseName(c) + ".wav";
}

/// Raw 32-bit words of a seeded Mersenne Twister (the same on every standard library) to [-1, 1).
double white(std::mt19937& engine) { return double(engine()) * 0x1p-31 - 1.0; }

/// The main input: a kick every half second, a snare between, an eighth-note hat, a bass line and a
/// quiet sweep from 200 Hz to 16 kHz; the channels mix them differently.
Signals const& mainInput()
{
    static Signals const signal = [] {
        Signals s(2, std::vector<float>(frames));
        std::mt19937 engine(7u);
        constexpr double twoPi = 2.0 * std::numbers::pi;
        constexpr double bassNotes[] = {55.0, 65.41, 73.42, 49.0};
        double kickPhase = 0.0, bassPhase = 0.0, sweepPhase = 0.0, previousNoise = 0.0;
        for (std::size_t i = 0; i < frames; ++i)
        {
            double const t = double(i) / hostRate;
            auto const beat = std::size_t(t / 0.25);
            double const inBeat = t - double(beat) * 0.25;
            double const inEighth = std::fmod(t, 0.125);
            double const noise = white(engine);
            kickPhase += twoPi * (45.0 + 95.0 * std::exp(-inBeat * 30.0)) / hostRate;
            double const kick = beat % 2 == 0 ? std::sin(kickPhase) * std::exp(-inBeat * 9.0) : 0.0;
            double const snare =
                beat % 2 == 1 ? (0.7 * noise + 0.5 * std::sin(twoPi * 190.0 * inBeat)) * std::exp(-inBeat * 18.0) : 0.0;
            double const hat = 0.35 * (noise - previousNoise) * std::exp(-inEighth * 60.0);
            previousNoise = noise;
            bassPhase += twoPi * bassNotes[beat % std::size(bassNotes)] / hostRate;
            double const bass =
                0.45 * std::tanh(2.5 * std::sin(bassPhase)) * std::min(1.0, inBeat * 200.0) * std::exp(-inBeat * 2.5);
            sweepPhase += twoPi * 200.0 * std::pow(80.0, t) / hostRate;
            double const sweep = 0.05 * std::sin(sweepPhase);
            double const body = 0.55 * kick + 0.35 * snare + bass;
            s[0][i] = float(0.5 * (body + 0.8 * hat + sweep));
            s[1][i] = float(0.5 * (0.9 * body + 1.2 * hat - sweep));
        }
        return s;
    }();
    return signal;
}

/// The external key: a low thump every 3/8 s, off the main input's beat.
Signals const& keyInput()
{
    static Signals const signal = [] {
        Signals s(2, std::vector<float>(frames));
        for (std::size_t i = 0; i < frames; ++i)
        {
            double const t = double(i) / hostRate;
            double const inPulse = std::fmod(t + 0.1, 0.375);
            double const thump = std::sin(2.0 * std::numbers::pi * 70.0 * inPulse) * std::exp(-inPulse * 12.0);
            s[0][i] = float(0.6 * thump);
            s[1][i] = float(0.4 * thump);
        }
        return s;
    }();
    return signal;
}

/// The product's own factory, or one whose objects draw their noise from the fixed seed.
TNWPublicDSP::DSPFactory factory(bool seeded)
{
    if (!seeded)
        return TNWPublicDSP::productFactory();
    return {[](TNWAbstractDSP::HostConfig const& config, unsigned int factor) -> std::shared_ptr<TNWAbstractDSP> {
                return std::make_shared<TNW0002DSP>(config, factor, TNW0002DSP::NoiseSeed{noiseSeed});
            },
            [](TNWAbstractDSP::HostConfig const& config, unsigned int factor) {
                return TNW0002DSP::latencyFor(config, factor);
            }};
}

/// The case's setting through a fresh DSP host (stereo main, stereo sidechain) in blocks of
/// c.block, cut where a change lands.
Signals render(Case const& c, bool seeded = true)
{
    TNWPublicDSP host(tnwtest::hostConfig(hostRate, int(maxBlock), 2, 2, 2), c.hq, factory(seeded));
    tnwtest::HostDriver driver(host, 2, 2);
    driver.parameters[param::hqMode] = c.hq ? 1.0f : 0.0f;
    std::vector<Change> const& changes = settings()[c.setting].changes;
    Signals out(2, std::vector<float>(frames, 0.0f));
    std::size_t next = 0;
    for (std::size_t offset = 0; offset < frames;)
    {
        for (; next < changes.size() && changes[next].at <= offset; ++next)
            driver.parameters[changes[next].index] = changes[next].value;
        std::size_t end = std::min(frames, offset + c.block);
        if (next < changes.size())
            end = std::min(end, changes[next].at);
        driver.run(mainInput(), out, offset, unsigned(end - offset), &keyInput());
        offset = end;
    }
    return out;
}

// A WAV file of 32-bit float samples (format 3), channels interleaved.
void put16(std::string& b, unsigned v)
{
    b.push_back(char(v & 0xff));
    b.push_back(char((v >> 8) & 0xff));
}

void put32(std::string& b, std::uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

std::uint32_t get32(unsigned char const* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool writeWav(std::string const& path, Signals const& s)
{
    auto const channels = unsigned(s.size());
    std::size_t const n = s[0].size();
    auto const dataBytes = std::uint32_t(n * channels * 4);
    std::string b = "RIFF";
    put32(b, 36 + dataBytes);
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 3);
    put16(b, channels);
    put32(b, std::uint32_t(hostRate));
    put32(b, std::uint32_t(hostRate) * channels * 4);
    put16(b, channels * 4);
    put16(b, 32);
    b += "data";
    put32(b, dataBytes);
    for (std::size_t i = 0; i < n; ++i)
        for (unsigned c = 0; c < channels; ++c)
        {
            std::uint32_t word;
            std::memcpy(&word, &s[c][i], 4);
            put32(b, word);
        }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(b.data(), std::streamsize(b.size()));
    file.close();
    return bool(file);
}

/// The file's channels, or a reason it cannot be read as a 48 kHz float WAV.
std::optional<Signals> readWav(std::string const& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> const bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    {
        error = bytes.empty() ? "missing or empty" : "not a WAV file";
        return std::nullopt;
    }
    unsigned channels = 0, format = 0, bits = 0;
    std::uint32_t rate = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        std::uint32_t const size = get32(&bytes[at + 4]);
        unsigned char const* body = &bytes[at + 8];
        if (at + 8 + std::size_t(size) > bytes.size())
            break;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16)
        {
            format = unsigned(body[0] | body[1] << 8);
            channels = unsigned(body[2] | body[3] << 8);
            rate = get32(body + 4);
            bits = unsigned(body[14] | body[15] << 8);
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            if (format != 3 || bits != 32 || channels == 0 || rate != std::uint32_t(hostRate))
            {
                error = "not 32-bit float at 48 kHz";
                return std::nullopt;
            }
            std::size_t const n = size / (4 * channels);
            Signals s(channels, std::vector<float>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (unsigned c = 0; c < channels; ++c)
                {
                    std::uint32_t const word = get32(body + 4 * (i * channels + c));
                    std::memcpy(&s[c][i], &word, 4);
                }
            return s;
        }
        at += 8 + size + (size & 1);
    }
    error = "no data";
    return std::nullopt;
}

struct Difference
{
    double largest = 0.0;
    unsigned channel = 0;
    std::size_t sample = 0;
};

Difference largestDifference(Signals const& actual, Signals const& reference)
{
    Difference d;
    for (unsigned c = 0; c < actual.size(); ++c)
        for (std::size_t i = 0; i < actual[c].size(); ++i)
        {
            double const e = std::abs(double(actual[c][i]) - double(reference[c][i]));
            if (!(e <= d.largest)) // a NaN is the largest difference of all
            {
                d = {e, c, i};
                if (std::isnan(e))
                    return d;
            }
        }
    return d;
}

/// The class's kernels and routines active for the scope; the processor's own again at its end.
struct ActiveClass
{
    explicit ActiveClass(tnwtest::SimdClass const& c) { EXPECT_TRUE(vTNW_vSSETestInit(c.level, c.fma)) << c.name; }
    ~ActiveClass() { EXPECT_TRUE(vTNW_wrapperReset()); }
    ActiveClass(ActiveClass const&) = delete;
    ActiveClass& operator=(ActiveClass const&) = delete;
};

bool writeRequested()
{
    char const* v = std::getenv("HALDEN_WRITE_RENDER_REFERENCES");
    return v != nullptr && std::string(v) == "1";
}

class ReferenceRender : public testing::TestWithParam<Case>
{};

TEST_P(ReferenceRender, EveryClassRendersTheReference)
{
    Case const c = GetParam();
    std::string const path = referencePath(c);
    if (writeRequested())
    {
        ActiveClass const active(tnwtest::simdClasses()[0]);
        ASSERT_TRUE(writeWav(path, render(c))) << "could not write " << path;
        std::printf("%s written\n", path.c_str());
    }
    std::string error;
    std::optional<Signals> const reference = readWav(path, error);
    ASSERT_TRUE(reference.has_value())
        << path << ": " << error
        << " (HALDEN_WRITE_RENDER_REFERENCES=1 build/tests/product/dsp/reference_render_tests writes it)";
    ASSERT_EQ(reference->size(), 2u) << path;
    ASSERT_EQ((*reference)[0].size(), frames) << path;
    for (tnwtest::SimdClass const& cls : tnwtest::simdClasses())
    {
        if (!tnwtest::processorRuns(cls))
        {
            std::printf("%s %s: skipped, this processor does not support it\n", caseName(c).c_str(), cls.name);
            continue;
        }
        ActiveClass const active(cls);
        Difference const d = largestDifference(render(c), *reference);
        std::printf("%s %s: largest difference %.3g at channel %u, sample %zu (tolerance %.0e)\n", caseName(c).c_str(),
                    cls.name, d.largest, d.channel, d.sample, tolerance);
        EXPECT_LE(d.largest, tolerance) << caseName(c) << " " << cls.name << ": channel " << d.channel << ", sample "
                                        << d.sample;
    }
}

TEST(ReferenceRenderSeed, OnlyTheTestsSeedTheNoise)
{
    // The seeded chain repeats itself; the product's draws fresh noise for every object, which at
    // the default settings lies well above the tolerance.
    Case const defaults{0, false, maxBlock};
    EXPECT_EQ(largestDifference(render(defaults), render(defaults)).largest, 0.0);
    Difference const fresh = largestDifference(render(defaults, false), render(defaults, false));
    EXPECT_GT(fresh.largest, 10 * tolerance);
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (std::size_t s = 0; s < settings().size(); ++s)
        for (bool hq : {false, true})
            for (unsigned block : {512u, 37u})
                cases.push_back({s, hq, block});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Settings, ReferenceRender, testing::ValuesIn(allCases()),
                         [](testing::TestParamInfo<Case> const& info) { return caseName(info.param); });

} // namespace
