// The whole plug-in as a host sees it: the build tree's LV2 run through our LV2 host's core (never
// JUCE's host) beside three peers in the same run, 48 kHz stereo, flush-to-zero and
// denormals-are-zero set. tools/bench.sh pins this program to one core.
//
// CPU (BM_PluginCpu): 10.24 s of pink noise at -14 dBFS RMS with a 250 ms 1 kHz burst at -6 dBFS at
// the start of every second (seeded, made here; the sidechain inputs get the same programme), run
// by ours with default parameters (HQ off and HQ on) and by LSP Compressor Stereo (defaults), Calf
// Vinyl (drone and aging 0.5) and Calf Compressor (defaults), each at blocks of 16 to 2048 samples:
// one instance per plug-in and block, all interleaved chunk by chunk with the clock read once per
// chunk (InterleavedCpu.h), a warm-up pass, then several rounds. Every ratio is formed within a
// round and reported as the median (against its target) and the minimum of the rounds.
//
// Memory and instantiation (BM_PluginMemory): per plug-in a child process loads 1 and then 32
// instances (InstanceMemory.h) told a maximum block of 512: resident and proportional set size per
// extra instance, and the processor time to load the second and later instances. The same for ours
// alone at maximum blocks of 16 to 8192, HQ off and on (BM_PluginMemoryPerMaximumBlock), so that a
// host's long maximum block shows what it costs.
//
// The CPU runs twice: in this process, with the vector library's class the processor's best, and in a
// child process started with HALDEN_SIMD_MAX_CLASS=avx2 (docs/performance.md), where the processor
// has AVX2: most users' processors stop there. Each prints its table (per block: ours HQ off, LSP
// Compressor Stereo + Calf Vinyl, their ratio) and its figures.
//
// Targets, for both classes: ours HQ off at most 0.35 x (LSP Compressor Stereo + Calf Vinyl) at
// every block from 16 to 2048; a fixed cost per run() call (least squares over the blocks) of at
// most 0.6 us HQ off; HQ on at most 4.5 x HQ off at block 512. Memory and load: at most 1.2 MB
// resident per extra instance (3.5 MB with HQ on) at every maximum block; at most 10 ms of CPU to
// load the second and later instances.
#include "platform/maths/TNWPlatformCPU.h"

#include "bench/plugin/InstanceMemory.h"
#include "bench/plugin/InterleavedCpu.h"
#include "bench/plugin/PluginSet.h"
#include "bench/support/PeerComparisonSignal.h"
#include "bench/support/TargetReport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>

namespace
{
using namespace pluginbench;
using benchsupport::median;
using benchsupport::quantile;

constexpr std::uint32_t chunk = 24576; // 0.512 s: a whole number of every block below
constexpr std::size_t chunks = 20;
constexpr unsigned rounds = 9;
std::vector<std::uint32_t> const blocks{16, 32, 64, 128, 256, 512, 1024, 2048};

std::string format(char const* pattern, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

/// The rounds of every lane, by plug-in and block; a lane of a missing plug-in is absent.
class Rounds
{
public:
    void add(PluginId id, std::uint32_t block, InterleavedCpu::Lane const* lane)
    {
        if (lane != nullptr)
            lanes[{id, block}] = lane;
    }
    bool has(PluginId id) const { return lanes.count({id, blocks.front()}) != 0; }
    double at(PluginId id, std::uint32_t block, std::size_t round) const
    {
        return lanes.at({id, block})->usPerSecond.at(round);
    }
    /// A figure formed within each round.
    std::vector<double> perRound(std::size_t count, std::function<double(std::size_t)> const& figure) const
    {
        std::vector<double> values;
        for (std::size_t r = 0; r < count; ++r)
            values.push_back(figure(r));
        return values;
    }
    double fixedCost(PluginId id, std::size_t round) const
    {
        std::vector<double> us;
        for (std::uint32_t b : blocks)
            us.push_back(at(id, b, round));
        return fixedCostPerCall(blocks, us);
    }

private:
    std::map<std::pair<PluginId, std::uint32_t>, InterleavedCpu::Lane const*> lanes;
};

std::string spread(std::vector<double> const& values)
{
    return format("min %.3f, median %.3f, max %.3f", quantile(values, 0.0), median(values), quantile(values, 1.0));
}

constexpr double peerRatioTarget = 0.35;
constexpr double fixedCostTarget = 0.6; // us per run() call, HQ off
constexpr double hqRatioTarget = 4.5;
constexpr char const* cpuChildOption = "--cpu-figures-child";

/// One figure of the CPU run, against its target (or for information).
struct CpuFigure
{
    std::string name;
    double value = 0.0;
    double limit = 0.0;
    std::string unit;
    bool hasTarget = true;
    std::string detail;
};

/// The class our plug-in runs in this process: the processor's best, capped by the environment.
std::string classLabel()
{
    namespace P = tnw::platform;
    P::InstructionSet const best = P::instructionSetFor(P::processorLevel(), P::processorHasFMA3());
    P::InstructionSet const running = P::hostInstructionSet();
    return std::string(P::instructionSetName(running))
           + (running == best ? " (the processor's best)"
                              : std::string(" (capped; the processor's best: ") + P::instructionSetName(best) + ")");
}

/// Runs every lane, prints the table and returns the figures; none when our LV2 is missing.
std::vector<CpuFigure> measureCpu(std::size_t& recordedRounds)
{
    useBuildTreeLv2();
    HaldenLv2::setFlushDenormalsToZero();
    auto world = std::make_shared<HaldenLv2::World>();
    benchsupport::PeerComparisonSignal const programme(double(chunks * chunk) / rate, rate, 0.2f /* -14 dBFS RMS */, 11,
                                                       12);
    InterleavedCpu cpu(world, programme.left, programme.right, chunk);
    Rounds lanes;
    for (unsigned id = 0; id < pluginCount; ++id)
        for (std::uint32_t block : blocks)
            lanes.add(PluginId(id), block, cpu.add(plugins()[id], block));
    if (!lanes.has(oursHqOff) || !lanes.has(oursHqOn))
        return {};
    cpu.warmUp();
    for (unsigned r = 0; r < rounds; ++r)
        cpu.round();
    std::size_t const n = cpu.roundsRecorded();
    recordedRounds = n;
    auto medianOf = [&](PluginId id, std::uint32_t b) {
        return median(lanes.perRound(n, [&](std::size_t r) { return lanes.at(id, b, r); }));
    };

    // Every lane's CPU, for the record.
    std::printf("Class %s\n", classLabel().c_str());
    for (unsigned id = 0; id < pluginCount; ++id)
    {
        if (!lanes.has(PluginId(id)))
        {
            std::printf("%s (%s): not installed, skipped\n", plugins()[id].label, plugins()[id].uri);
            continue;
        }
        std::printf("%-22s us of CPU per s of audio, median of %zu rounds:", plugins()[id].label, n);
        for (std::uint32_t b : blocks)
            std::printf(" %u: %.0f", b, medianOf(PluginId(id), b));
        std::printf("\n");
    }

    std::vector<CpuFigure> figures;
    bool const pair = lanes.has(lspCompressor) && lanes.has(calfVinyl);
    auto peerPair = [&](std::uint32_t block, std::size_t r) {
        return lanes.at(lspCompressor, block, r) + lanes.at(calfVinyl, block, r);
    };
    if (pair)
    {
        std::printf("block  ours us/s  LSP + Calf Vinyl us/s  ours / peers (median, min of rounds)  target\n");
        for (std::uint32_t b : blocks)
        {
            auto const ratio =
                lanes.perRound(n, [&](std::size_t r) { return lanes.at(oursHqOff, b, r) / peerPair(b, r); });
            double const peers = median(lanes.perRound(n, [&](std::size_t r) { return peerPair(b, r); }));
            std::printf("%5u  %9.0f  %21.0f  %6.3f  %6.3f                       <= %.2f %s\n", b,
                        medianOf(oursHqOff, b), peers, median(ratio), quantile(ratio, 0.0), peerRatioTarget,
                        median(ratio) <= peerRatioTarget ? "met" : "NOT met");
            std::string detail = "ratio of the rounds: " + spread(ratio);
            if (b == 512 && lanes.has(calfCompressor))
                detail += "; ours / Calf Compressor: " + spread(lanes.perRound(n, [&](std::size_t r) {
                              return lanes.at(oursHqOff, 512, r) / lanes.at(calfCompressor, 512, r);
                          }));
            figures.push_back({"peer_ratio_" + std::to_string(b), median(ratio), peerRatioTarget, "x", true, detail});
        }
    }
    else
        std::printf("Peer ratios skipped: LSP Compressor Stereo or Calf Vinyl is not installed\n");

    std::string peersFixed;
    for (PluginId id : {lspCompressor, calfVinyl, calfCompressor})
        if (lanes.has(id))
            peersFixed +=
                std::string(peersFixed.empty() ? "" : "; ") + plugins()[id].label + " "
                + format("%.2f us", median(lanes.perRound(n, [&](std::size_t r) { return lanes.fixedCost(id, r); })));
    for (PluginId id : {oursHqOff, oursHqOn})
    {
        auto const fixed = lanes.perRound(n, [&](std::size_t r) { return lanes.fixedCost(id, r); });
        figures.push_back({id == oursHqOff ? "fixed_us_hq_off" : "fixed_us_hq_on", median(fixed), fixedCostTarget, "us",
                           id == oursHqOff,
                           "rounds: " + spread(fixed) + (peersFixed.empty() ? "" : "; peers " + peersFixed)});
    }

    auto const hq =
        lanes.perRound(n, [&](std::size_t r) { return lanes.at(oursHqOn, 512, r) / lanes.at(oursHqOff, 512, r); });
    figures.push_back(
        {"hq_on_over_off_512", median(hq), hqRatioTarget, "x", true, "ratio of the rounds: " + spread(hq)});
    return figures;
}

void report(benchmark::State& state, std::string const& run, std::vector<CpuFigure> const& figures,
            std::string const& suffix)
{
    for (CpuFigure const& f : figures)
    {
        if (f.hasTarget)
            benchsupport::reportTarget(state, run, f.name + suffix, f.value, f.limit, f.unit, f.detail);
        else
            benchsupport::reportFigure(state, run, f.name + suffix, f.value, f.unit);
    }
}

/// The child's side: the table on standard output, then one tab-separated line per figure.
int cpuFiguresChild()
{
    std::size_t rounds = 0;
    std::vector<CpuFigure> const figures = measureCpu(rounds);
    for (CpuFigure const& f : figures)
        std::printf("figure\t%s\t%.17g\t%.17g\t%s\t%d\t%s\n", f.name.c_str(), f.value, f.limit, f.unit.c_str(),
                    int(f.hasTarget), f.detail.c_str());
    std::fflush(stdout);
    return figures.empty() ? 1 : 0;
}

void BM_PluginCpu(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::size_t rounds = 0;
        std::vector<CpuFigure> const figures = measureCpu(rounds);
        if (figures.empty())
        {
            state.SkipWithError("our LV2 is not in the build tree: build HaldenCompressor3_LV2");
            return;
        }
        state.SetIterationTime(1e-3); // nominal: the figures are the run's counters
        report(state, "PluginCpu", figures, "");
    }
}
BENCHMARK(BM_PluginCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The same in a child process whose kernels and routines stop at AVX2.
void BM_PluginCpuAvx2(benchmark::State& state)
{
    namespace P = tnw::platform;
    for (auto _ : state)
    {
        if (P::instructionSetFor(P::processorLevel(), P::processorHasFMA3()) < P::InstructionSet::AVX2FMA)
        {
            state.SkipWithError("this processor has no AVX2 with FMA: nothing to cap");
            return;
        }
        char self[4096];
        ssize_t const length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
        {
            state.SkipWithError("cannot find this program to start its child");
            return;
        }
        self[length] = '\0';
        std::string const command = std::string(P::classCapVariable) + "=avx2 '" + self + "' " + cpuChildOption;
        FILE* pipe = popen(command.c_str(), "r");
        std::vector<CpuFigure> figures;
        char line[4096];
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr)
        {
            std::string text(line);
            if (text.rfind("figure\t", 0) != 0)
            {
                std::fputs(line, stdout);
                continue;
            }
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            std::istringstream fields(text);
            std::string tag, value, limit, hasTarget;
            CpuFigure f;
            std::getline(fields, tag, '\t');
            std::getline(fields, f.name, '\t');
            std::getline(fields, value, '\t');
            std::getline(fields, limit, '\t');
            std::getline(fields, f.unit, '\t');
            std::getline(fields, hasTarget, '\t');
            std::getline(fields, f.detail);
            f.value = std::strtod(value.c_str(), nullptr);
            f.limit = std::strtod(limit.c_str(), nullptr);
            f.hasTarget = hasTarget == "1";
            figures.push_back(f);
        }
        int const status = pipe != nullptr ? pclose(pipe) : -1;
        if (figures.empty() || status != 0)
        {
            state.SkipWithError("the AVX2 child measured nothing (is our LV2 built?)");
            return;
        }
        state.SetIterationTime(1e-3);
        report(state, "PluginCpuAvx2", figures, "_avx2");
    }
}
BENCHMARK(BM_PluginCpuAvx2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PluginMemory(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::map<unsigned, InstanceMemory> measured;
        for (unsigned id = 0; id < pluginCount; ++id)
        {
            if (auto m = measureInstanceMemory(id))
            {
                measured[id] = *m;
                std::printf("%-22s RSS %.1f MB with 1, %.1f MB with %u (%.2f MB per extra); PSS %.1f MB with 1, "
                            "%.1f MB with %u (%.2f MB per extra); load: first %.1f ms, then median %.1f ms (min "
                            "%.1f, CPU %.1f)\n",
                            plugins()[id].label, m->rssOneKb / 1024.0, m->rssManyKb / 1024.0, m->instances,
                            m->rssPerExtraMb(), m->pssOneKb / 1024.0, m->pssManyKb / 1024.0, m->instances,
                            m->pssPerExtraMb(), m->firstLoadMs, m->loadMedianMs, m->loadMinMs, m->loadCpuMedianMs);
            }
            else
                std::printf("%s (%s): not installed or its measurement failed, skipped\n", plugins()[id].label,
                            plugins()[id].uri);
        }
        if (measured.count(oursHqOff) == 0)
        {
            state.SkipWithError("our LV2 is not in the build tree: build HaldenCompressor3_LV2");
            return;
        }
        std::string peersMemory, peersLoad;
        for (PluginId id : {lspCompressor, calfVinyl, calfCompressor})
            if (measured.count(id) != 0)
            {
                InstanceMemory const& m = measured[id];
                peersMemory += std::string(peersMemory.empty() ? "" : "; ") + plugins()[id].label
                               + format(" %.2f MB", m.rssPerExtraMb());
                peersLoad += std::string(peersLoad.empty() ? "" : "; ") + plugins()[id].label
                             + format(" %.1f ms", m.loadCpuMedianMs);
            }
        InstanceMemory const& ours = measured[oursHqOff];
        std::string const run = "PluginMemory";
        std::string memoryDetail = format("PSS %.2f MB per extra instance; RSS %.1f MB with 1 and %.1f MB with 32",
                                          ours.pssPerExtraMb(), ours.rssOneKb / 1024.0, ours.rssManyKb / 1024.0);
        if (measured.count(oursHqOn) != 0)
            memoryDetail += format("; HQ on %.2f MB", measured[oursHqOn].rssPerExtraMb());
        benchsupport::reportTarget(state, run, "rss_mb_per_extra_instance", ours.rssPerExtraMb(), 1.2, "MB",
                                   memoryDetail + (peersMemory.empty() ? "" : "; peers " + peersMemory));
        // The CPU the process spends loading one (its threads included): on a machine shared with
        // other work the wall-clock time measures the machine's load as much as ours.
        benchsupport::reportTarget(state, run, "load_ms_second_on", ours.loadCpuMedianMs, 10.0, "ms",
                                   format("CPU, median of instances 2 to 32; wall clock median %.1f ms, min %.1f ms; "
                                          "the first %.1f ms",
                                          ours.loadMedianMs, ours.loadMinMs, ours.firstLoadMs)
                                       + (peersLoad.empty() ? "" : "; peers' CPU " + peersLoad));
    }
}
BENCHMARK(BM_PluginMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

/// Ours alone, HQ off and on, at each of these maximum blocks: a host's maximum block must not
/// make an instance dearer.
constexpr std::uint32_t memoryMaximumBlocks[] = {16, 512, 1024, 4096, 8192};

void BM_PluginMemoryPerMaximumBlock(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Each instance in our host has port buffers of its own, of the maximum block: resident
        // with it, but the host's (a real host shares them between its plug-ins). The targets are
        // on the plug-in's share, the RSS per extra instance less those buffers.
        std::printf("Memory per extra instance (32 instances) by the host's maximum block: the plug-in's share "
                    "(RSS less the host's port buffers) and the RSS:\n"
                    "  maximum block  host buffers   HQ off (<= 1.2 MB)     HQ on (<= 3.5 MB)\n");
        bool any = false;
        for (std::uint32_t const maxBlock : memoryMaximumBlocks)
        {
            std::optional<InstanceMemory> const off = measureInstanceMemory(oursHqOff, maxBlock);
            std::optional<InstanceMemory> const on = measureInstanceMemory(oursHqOn, maxBlock);
            auto cell = [](std::optional<InstanceMemory> const& m) {
                return m ? format("%.2f MB (RSS %.2f)", m->pluginPerExtraMb(), m->rssPerExtraMb())
                         : std::string("failed");
            };
            double const hostKb = off ? off->hostBuffersKb : on ? on->hostBuffersKb : 0.0;
            std::printf("  %13u  %9.0f kB   %19s   %19s\n", maxBlock, hostKb, cell(off).c_str(), cell(on).c_str());
            std::string const run = "PluginMemoryPerMaximumBlock";
            std::string const block = std::to_string(maxBlock);
            for (auto const& [m, name, limit] : {std::tuple{&off, "hq_off", 1.2}, std::tuple{&on, "hq_on", 3.5}})
                if (*m)
                    benchsupport::reportTarget(
                        state, run, std::string("mb_") + name + "_max_block_" + block, (*m)->pluginPerExtraMb(), limit,
                        "MB",
                        format("RSS %.2f MB per extra instance, the host's port buffers %.0f kB of it; PSS %.2f MB; "
                               "load CPU %.1f ms",
                               (*m)->rssPerExtraMb(), (*m)->hostBuffersKb, (*m)->pssPerExtraMb(),
                               (*m)->loadCpuMedianMs));
            any = any || off || on;
        }
        if (!any)
        {
            state.SkipWithError("our LV2 is not in the build tree: build HaldenCompressor3_LV2");
            return;
        }
    }
}
BENCHMARK(BM_PluginMemoryPerMaximumBlock)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // A measuring child of BM_PluginCpuAvx2 or of BM_PluginMemory.
    if (argc == 2 && std::strcmp(argv[1], cpuChildOption) == 0)
        return cpuFiguresChild();
    std::size_t const optionLength = std::strlen(instanceMemoryOption);
    if (argc == 2 && std::strncmp(argv[1], instanceMemoryOption, optionLength) == 0)
    {
        char* rest = nullptr;
        unsigned long const index = std::strtoul(argv[1] + optionLength, &rest, 10);
        std::uint32_t const maxBlock =
            *rest == ':' ? std::uint32_t(std::strtoul(rest + 1, nullptr, 10)) : defaultMaximumBlock;
        return instanceMemoryChild(unsigned(index), maxBlock);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchsupport::printTargetSummary();
    benchmark::Shutdown();
    return 0;
}
