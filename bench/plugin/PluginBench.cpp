// CPU cost of the whole plug-in as a host sees it: the build tree's LV2 run through our LV2 host's
// core (never JUCE's host), against two peer plug-ins in the same run.
//
// Signal: ten seconds of 48 kHz stereo pink noise at -14 dBFS RMS with a 250 ms 1 kHz burst at
// -6 dBFS at the start of every second (seeded, made here), the sidechain fed the same programme.
// Each row runs one warm-up pass, then times run() per block with the thread CPU clock and reports
// microseconds of CPU per second of audio ("us_per_s"), with flush-to-zero and denormals-are-zero
// set. tools/bench.sh pins this program to one core.
//
// Rows, blocks of 512 and 64: ours with default parameters, HQ off and HQ on; LSP Compressor Stereo
// (defaults) and Calf Vinyl (drone 0.5, aging 0.5). A peer that is not installed is skipped with a
// message. Targets: ours with HQ off at most 0.5 x the sum of the two peers; ours at blocks of 64
// within 1.2 x blocks of 512; HQ on at most 4 x HQ off.
#include "Lv2Host.h"
#include "PeerComparisonSignal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr double seconds = 10.0;
char const* const oursUri = "urn:tarnwell:halden-compressor-3";
char const* const hqProperty = "urn:tarnwell:halden-compressor-3:16";
char const* const lspUri = "http://lsp-plug.in/plugins/lv2/compressor_stereo";
char const* const calfUri = "http://calf.sourceforge.net/plugins/Vinyl";

using Programme = benchsupport::PeerComparisonSignal;

Programme const& programme()
{
    static Programme const p(seconds, rate, 0.2f /* -14 dBFS RMS */, 11, 12);
    return p;
}

// Our LV2 from the build tree first, then the system folders where Debian installs the peers; the
// user's ~/.lv2 is left out, so an installed copy of ours is never measured instead.
void useBuildTreeLv2()
{
    static bool const done = [] {
        setenv("LV2_PATH", HALDEN_BUILD_LV2_DIR ":/usr/local/lib/lv2:/usr/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2", 1);
        return true;
    }();
    (void)done;
}

struct Row
{
    char const* uri;
    std::map<std::string, float> controls;
    std::optional<float> hq; // our HQ Mode, sent as a parameter
};

double pass(HaldenLv2::Host& host, std::uint32_t block)
{
    auto const& p = programme();
    double cpu = 0.0;
    for (std::size_t offset = 0; offset + block <= p.left.size(); offset += block)
    {
        float const* src[2] = {p.left.data() + offset, p.right.data() + offset};
        for (std::size_t c = 0; c < host.mainInputCount(); ++c)
            std::copy_n(src[c % 2], block, host.mainInput(c));
        for (std::size_t c = 0; c < host.sidechainInputCount(); ++c)
            std::copy_n(src[c % 2], block, host.sidechainInput(c));
        double const start = HaldenLv2::threadCpuSeconds();
        host.run(block);
        cpu += HaldenLv2::threadCpuSeconds() - start;
    }
    benchmark::DoNotOptimize(host.output(0)[0]);
    return cpu * 1e6 / seconds;
}

// Microseconds of CPU per second of audio, or nothing when the plug-in is not installed.
std::optional<double> measure(Row const& row, std::uint32_t block)
{
    useBuildTreeLv2();
    HaldenLv2::setFlushDenormalsToZero();
    if (!HaldenLv2::Host::isInstalled(row.uri))
        return std::nullopt;
    HaldenLv2::Host host(row.uri, rate, block, row.controls);
    if (row.hq)
        host.setProperty(hqProperty, *row.hq);
    pass(host, block); // warm-up (and, with HQ on, the switch to the oversampled object)
    return pass(host, block);
}

void BM_Plugin(benchmark::State& state)
{
    auto const block = std::uint32_t(state.range(0));
    for (auto _ : state)
    {
        auto const off = measure({oursUri, {}, 0.0f}, block);
        auto const on = measure({oursUri, {}, 1.0f}, block);
        auto const lsp = measure({lspUri, {}, std::nullopt}, block);
        auto const calf = measure({calfUri, {{"drone", 0.5f}, {"aging", 0.5f}}, std::nullopt}, block);
        if (!off || !on)
        {
            state.SkipWithError("our LV2 is not in the build tree: build HaldenCompressor3_LV2");
            return;
        }
        state.SetIterationTime(*off * seconds * 1e-6);
        state.counters["ours_hq_off_us_per_s"] = *off;
        state.counters["ours_hq_on_us_per_s"] = *on;
        state.counters["hq_ratio"] = *on / *off;
        std::string label = *on / *off <= 4.0 ? "HQ within 4x" : "HQ OVER 4x";
        if (lsp)
            state.counters["lsp_us_per_s"] = *lsp;
        if (calf)
            state.counters["calf_us_per_s"] = *calf;
        if (lsp && calf)
        {
            double const ratio = *off / (*lsp + *calf);
            state.counters["peer_ratio"] = ratio;
            label += ratio <= 0.5 ? "; peers within target (ratio <= 0.5)" : "; peers OVER TARGET (ratio > 0.5)";
        }
        else
            label += std::string("; peer comparison skipped:") + (lsp ? "" : " LSP Compressor Stereo") +
                     (calf ? "" : " Calf Vinyl") + " not installed";
        state.SetLabel(label);
    }
}
BENCHMARK(BM_Plugin)->Arg(512)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Blocks of 64 against blocks of 512, HQ off, measured back to back.
void BM_PluginBlockRatio(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto const small = measure({oursUri, {}, 0.0f}, 64);
        auto const large = measure({oursUri, {}, 0.0f}, 512);
        if (!small || !large)
        {
            state.SkipWithError("our LV2 is not in the build tree: build HaldenCompressor3_LV2");
            return;
        }
        state.SetIterationTime(*small * seconds * 1e-6);
        double const ratio = *small / *large;
        state.counters["block_ratio"] = ratio;
        state.SetLabel(ratio <= 1.2 ? "within 1.2x" : "OVER 1.2x");
    }
}
BENCHMARK(BM_PluginBlockRatio)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
