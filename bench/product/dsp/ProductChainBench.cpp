// CPU cost of the product chain: 48 kHz, stereo, blocks of 512, HQ off, every parameter at its
// default, on the peers' test signal (ten seconds of independent pink noise on L and R with a
// 250 ms 1 kHz burst at -6 dBFS every second, about -15 dBFS RMS overall), with flush-to-zero and
// denormals-are-zero set, after one warm-up pass, in thread CPU time. Reported as microseconds of
// CPU per second of audio ("us_per_s"), for the whole chain, for its heaviest stages alone, and at
// blocks of 64 (no target there: unaligned calls run the tone equaliser's 256-tap head directly).
//
// Target: at most half of the two peers together, LSP Compressor Stereo (defaults) plus Calf Vinyl
// (drone 0.5, aging 0.5), measured in the same run through a small LV2 host: five rounds, each
// running ours and the two peers back to back on one pinned core; the figure is the median of the
// per-round ratios. Without the peer plug-ins the comparison
// reports our figure and says it was skipped.
//
// Through the DSP host (TNWPublicDSP) the same chain must stay within 5 % of the bare object with HQ
// off (same run, median of per-round ratios) and meet the same target against the peers; HQ on is
// reported with the converters' share; building and resetting the x4 object, the work of an HQ
// switch's worker, must end within the 50 ms fade-out (target 25 ms, median of ten, the first build
// included).
#include "vector/TNWDispatch.h"

#include "dsp/TNWSRC.h"

#include "product/defs/TNWParameterTable.h"
#include "product/dsp/TNW0002DSP.h"
#include "product/dsp/TNWPublicDSP.h"

#include "bench/support/PeerComparisonSignal.h"
#include "tests/support/TestSignals.h"
#include "tools/lv2render/Lv2Host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <sched.h>
#include <vector>

// Runs single stages of the chain on the current block.
struct TNW0002DSPStageAccess
{
    static void load(TNW0002DSP& d, TNWAudioBuffer<float> const& in, unsigned n)
    {
        d.setTargets(n);
        d.convertInput(in, nullptr, n);
    }
    static void compressor(TNW0002DSP& d, unsigned n) { d.compressorStage(n); }
    static void crunch(TNW0002DSP& d, unsigned n) { d.crunch(n); }
    static void humAndNoise(TNW0002DSP& d, unsigned n) { d.addHumAndNoise(n); }
    static void tone(TNW0002DSP& d, unsigned n) { d.toneStage(n); }
    static void wow(TNW0002DSP& d, unsigned n) { d.wowStage(n); }
    static void lofi(TNW0002DSP& d, unsigned n) { d.lofiStage(n); }
    static void end(TNW0002DSP& d) { d.endBlock(); }
};

namespace
{
using Access = TNW0002DSPStageAccess;
constexpr double rate = 48000.0;
constexpr double seconds = 10.0;

using HaldenLv2::threadCpuSeconds;

// The peers' test signal, made once.
using TestSignal = benchsupport::PeerComparisonSignal;

TestSignal const& testSignal()
{
    static TestSignal const signal(seconds, rate, 0.056f /* -25 dBFS RMS */, 1, 2);
    return signal;
}

TNWAbstractDSP::HostConfig stereo(unsigned block)
{
    TNWAbstractDSP::HostConfig c;
    c.maxBlockSize = int(block);
    c.sampleRate = rate;
    c.numInputChannels = 2;
    c.numOutputChannels = 2;
    return c;
}

// Walks the signal in blocks of `block`: each block is copied into `left` and `right`, then `step`
// processes it. Ours and the peers are fed by this one loop.
template <typename Step>
void overSignal(unsigned block, float* left, float* right, Step&& step)
{
    auto const& s = testSignal();
    for (std::size_t offset = 0; offset + block <= s.left.size(); offset += block)
    {
        std::copy_n(s.left.data() + offset, block, left);
        std::copy_n(s.right.data() + offset, block, right);
        step();
    }
}

// The whole chain over the signal in blocks of `block`, driven as the DSP host drives it.
struct ChainRun
{
    explicit ChainRun(unsigned block_) : block(block_), dsp(stereo(block_), 0), in(2, block_), out(2, block_)
    {
        vTNW_dazftzSentry sentry;
        dsp.reset();
    }
    void pass()
    {
        vTNW_dazftzSentry sentry;
        overSignal(block, in.channel(0), in.channel(1), [this] {
            for (unsigned i = 0; i < unsigned(parameterCount); ++i)
                dsp.setParameter(i, parameterSpecs[i].defaultValue, TNWAbstractDSP::ParameterTransform::none);
            dsp.beginBlock();
            dsp.process(in, out, nullptr, block, false);
            dsp.endBlock();
        });
        benchmark::DoNotOptimize(out.channel(0)[0]);
    }
    unsigned block;
    TNW0002DSP dsp;
    TNWAudioBuffer<float> in, out;
};

// The chain through the DSP host, as the processor drives it.
struct HostRun
{
    HostRun(unsigned block_, bool hq_)
        : block(block_),
          hq(hq_),
          host(stereo(block_), hq_),
          in(2, block_),
          out(2, block_),
          sidechain(1, block_)
    {
        host.reset();
    }
    void pass()
    {
        overSignal(block, in.channel(0), in.channel(1), [this] {
            for (int i = 0; i < parameterCount; ++i)
            {
                const float value =
                    i == param::hqMode ? (hq ? 1.0f : 0.0f) : parameterSpecs[std::size_t(i)].defaultValue;
                host.setParameter(i, value, TNWAbstractDSP::ParameterTransform::none);
            }
            host.processBlock(in, out, sidechain, block, false);
        });
        benchmark::DoNotOptimize(out.channel(0)[0]);
    }
    unsigned block;
    bool hq;
    TNWPublicDSP host;
    TNWAudioBuffer<float> in, out, sidechain;
};

// The host's three converters alone at its HQ settings (x4 up, x4 down; no sidechain).
struct ConverterRun
{
    ConverterRun() : in(2, 512), up(2, 512 * 4), out(2, 512)
    {
        unsigned source = 512;
        upConverter.setup(&source, nullptr, 2, 0, 0, rate, rate * 4);
        source = 512 * 4;
        downConverter.setup(&source, nullptr, 2, 0, 0, rate * 4, rate);
    }
    void pass()
    {
        vTNW_dazftzSentry sentry;
        overSignal(512, in.channel(0), in.channel(1), [this] {
            unsigned m = 0, k = 0;
            upConverter.processSrc(in, 512, up, &m);
            downConverter.processSrc(up, m, out, &k);
        });
        benchmark::DoNotOptimize(out.channel(0)[0]);
    }
    TNWAudioBuffer<float> in, up, out;
    TNWSRC upConverter, downConverter;
};

// One stage alone, on the signal as it enters the chain.
struct StageRun
{
    StageRun(std::function<void(TNW0002DSP&, unsigned)> stage_, std::vector<std::pair<unsigned, float>> settings)
        : stage(std::move(stage_)),
          dsp(stereo(512), 0),
          in(2, 512)
    {
        for (auto const& [index, value] : settings)
            dsp.setParameter(index, value, TNWAbstractDSP::ParameterTransform::none);
        vTNW_dazftzSentry sentry;
        dsp.reset();
    }
    void pass()
    {
        vTNW_dazftzSentry sentry;
        overSignal(512, in.channel(0), in.channel(1), [this] {
            Access::load(dsp, in, 512);
            stage(dsp, 512);
            Access::end(dsp);
        });
    }
    std::function<void(TNW0002DSP&, unsigned)> stage;
    TNW0002DSP dsp;
    TNWAudioBuffer<float> in;
};

// Thread CPU microseconds per second of audio for one pass.
template <typename Run>
double microsPerSecond(Run& run)
{
    double const start = threadCpuSeconds();
    run.pass();
    return (threadCpuSeconds() - start) * 1e6 / seconds;
}

template <typename Run>
void measure(benchmark::State& state, Run& run)
{
    run.pass(); // warm-up
    double total = 0.0;
    for (auto _ : state)
    {
        double const us = microsPerSecond(run);
        total += us;
        state.SetIterationTime(us * seconds * 1e-6);
    }
    state.counters["us_per_s"] = total / double(state.iterations());
}

void BM_Chain(benchmark::State& state)
{
    ChainRun run(unsigned(state.range(0)));
    measure(state, run);
}
BENCHMARK(BM_Chain)->Arg(512)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// HQ off: the host against the bare object, five rounds back to back, median of the ratios.
void BM_HostOverhead(benchmark::State& state)
{
    ChainRun bare(512);
    HostRun host(512, false);
    bare.pass();
    host.pass();
    for (auto _ : state)
    {
        std::vector<double> hostUs, bareUs, ratios;
        for (int round = 0; round < 5; ++round)
        {
            bareUs.push_back(microsPerSecond(bare));
            hostUs.push_back(microsPerSecond(host));
            ratios.push_back(hostUs.back() / bareUs.back());
        }
        state.SetIterationTime(median(hostUs) * seconds * 1e-6);
        state.counters["host_us_per_s"] = median(hostUs);
        state.counters["bare_us_per_s"] = median(bareUs);
        double const ratio = median(ratios);
        state.counters["ratio"] = ratio;
        state.SetLabel(ratio <= 1.05 ? "within target (ratio <= 1.05)" : "OVER TARGET (ratio > 1.05)");
    }
}
BENCHMARK(BM_HostOverhead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// HQ on: the whole host, and the converters' part of it.
void BM_HostHQ(benchmark::State& state)
{
    HostRun host(512, true);
    ConverterRun converters;
    host.pass();
    converters.pass();
    for (auto _ : state)
    {
        std::vector<double> hostUs, converterUs;
        for (int round = 0; round < 3; ++round)
        {
            hostUs.push_back(microsPerSecond(host));
            converterUs.push_back(microsPerSecond(converters));
        }
        state.SetIterationTime(median(hostUs) * seconds * 1e-6);
        state.counters["us_per_s"] = median(hostUs);
        state.counters["converters_us_per_s"] = median(converterUs);
        state.counters["converter_share"] = median(converterUs) / median(hostUs);
    }
}
BENCHMARK(BM_HostHQ)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The worker's part of a switch to HQ at 48 kHz: build and reset the x4 object.
void BM_BuildOversampled(benchmark::State& state)
{
    for (auto _ : state)
    {
        double const start = threadCpuSeconds();
        auto dsp = std::make_shared<TNW0002DSP>(stereo(512), 4u);
        dsp->reset();
        double const elapsed = threadCpuSeconds() - start;
        state.SetIterationTime(elapsed);
        benchmark::DoNotOptimize(dsp.get());
    }
}
BENCHMARK(BM_BuildOversampled)
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("max", [](std::vector<double> const& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Stage(benchmark::State& state, std::function<void(TNW0002DSP&, unsigned)> stage,
              std::vector<std::pair<unsigned, float>> settings)
{
    StageRun run(std::move(stage), std::move(settings));
    measure(state, run);
}
BENCHMARK_CAPTURE(BM_Stage, InputOnly, [](TNW0002DSP&, unsigned) {}, {})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stage, GainComputer, Access::compressor, {})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stage, Crunch, Access::crunch, {})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stage, HumAndNoise, Access::humAndNoise, {})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stage, ToneEqualiser, Access::tone, {})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stage, WowFlutter, Access::wow, {})->UseManualTime()->Unit(benchmark::kMillisecond);
// At the default "Analog" the decimators only keep their history; "1980's Digital" runs them.
BENCHMARK_CAPTURE(BM_Stage, LofiAnalog, Access::lofi, {})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Stage, LofiEighties, Access::lofi, {{14u, 2.0f}})->UseManualTime()->Unit(benchmark::kMillisecond);

char const* const lspUri = "http://lsp-plug.in/plugins/lv2/compressor_stereo";
char const* const calfUri = "http://calf.sourceforge.net/plugins/Vinyl";

struct PeerRun
{
    PeerRun(char const* uri, std::map<std::string, float> const& controls) : host(uri, rate, 512, controls) {}
    void pass()
    {
        vTNW_dazftzSentry sentry;
        overSignal(512, host.mainInput(0), host.mainInput(1), [this] { host.run(512); });
        benchmark::DoNotOptimize(host.output(0)[0]);
    }
    HaldenLv2::Host host;
};

template <typename Run>
void peerComparison(benchmark::State& state, Run& ours)
{
    // One core for the whole comparison, so that ours and the peers meet the same caches and clock.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(sched_getcpu(), &set);
    sched_setaffinity(0, sizeof(set), &set);

    ours.pass();
    bool const peers = HaldenLv2::Host::isInstalled(lspUri) && HaldenLv2::Host::isInstalled(calfUri);
    for (auto _ : state)
    {
        std::vector<double> oursUs, ratios, lspUs, calfUs;
        std::unique_ptr<PeerRun> lsp, calf;
        if (peers)
        {
            lsp = std::make_unique<PeerRun>(lspUri, std::map<std::string, float>{});
            calf = std::make_unique<PeerRun>(calfUri, std::map<std::string, float>{{"drone", 0.5f}, {"aging", 0.5f}});
            lsp->pass();
            calf->pass();
        }
        for (int round = 0; round < 5; ++round)
        {
            oursUs.push_back(microsPerSecond(ours));
            if (peers)
            {
                lspUs.push_back(microsPerSecond(*lsp));
                calfUs.push_back(microsPerSecond(*calf));
                ratios.push_back(oursUs.back() / (lspUs.back() + calfUs.back()));
            }
        }
        state.SetIterationTime(median(oursUs) * seconds * 1e-6);
        state.counters["ours_us_per_s"] = median(oursUs);
        if (peers)
        {
            double const ratio = median(ratios);
            state.counters["lsp_us_per_s"] = median(lspUs);
            state.counters["calf_us_per_s"] = median(calfUs);
            state.counters["ratio"] = ratio;
            state.SetLabel(ratio <= 0.5 ? "within target (ratio <= 0.5)" : "OVER TARGET (ratio > 0.5)");
        }
        else
            state.SetLabel("comparison skipped: LSP Compressor Stereo or Calf Vinyl (LV2) not available");
    }
}
void BM_PeerComparison(benchmark::State& state)
{
    ChainRun ours(512);
    peerComparison(state, ours);
}
BENCHMARK(BM_PeerComparison)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same target with the chain running inside the DSP host (HQ off).
void BM_PeerComparisonThroughHost(benchmark::State& state)
{
    HostRun ours(512, false);
    peerComparison(state, ours);
}
BENCHMARK(BM_PeerComparisonThroughHost)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
