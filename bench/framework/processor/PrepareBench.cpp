// Preparing the plug-in at every host rate from 8 kHz to 384 kHz, whole and fractional: the audio
// processor's prepareToPlay with the product's DSP host (stereo in and out, the mono sidechain, HQ
// on, blocks of 512), which builds both DSP objects and the three sample-rate converters.
//
// - BM_PrepareTime: rounds over all the rates in turn (interleaved, so a busy moment of the
//   machine spreads over every rate), one clock read before and after each preparation; min and
//   median per rate. Target: the slowest rate's median at most 100 ms. Beside it, each fractional
//   rate's median against the whole rate just below it (its peer: the same converters).
// - BM_PrepareMemory: once per rate in a child process of its own (so no page freed by an earlier
//   preparation is reused): the heap the preparation leaves allocated, touched or not (target: at
//   most 8 MB at every rate), and the resident growth from just before it to its peak, which also
//   holds the process's one-time set-up of tables and transforms (target: at most 16 MB).
#include "framework/processor/RivetAudioProcessor.h"

#include "plugin/RivetPublicDSPHost.h"

#include "bench/support/TargetReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int block = 512;

/// Whole rates and, after each, a fractional rate near it (its peer is the whole rate before).
const std::vector<double>& rates()
{
    static const std::vector<double> list{8000.0,   8000.5,   22050.0,  22050.3,  44100.0,  44100.5,  48000.0,
                                          48000.25, 88200.0,  88200.7,  96000.0,  95999.75, 176400.0, 176400.5,
                                          192000.0, 192000.3, 352800.0, 352800.9, 384000.0, 383999.9};
    return list;
}

std::string rateName(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", rate);
    return text;
}

/// A processor with HQ on, ready to be prepared.
std::unique_ptr<RivetAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<RivetAudioProcessor>(makePublicDSPHost);
    processor->getParameters()[param::hqMode]->setValue(1.0f);
    return processor;
}

double prepareMilliseconds(double rate)
{
    const auto processor = makeProcessor();
    const auto start = std::chrono::steady_clock::now();
    processor->prepareToPlay(rate, block);
    const auto end = std::chrono::steady_clock::now();
    if (processor->getPreparationError().isNotEmpty())
        return -1.0;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void BM_PrepareTime(benchmark::State& state)
{
    constexpr int rounds = 7;
    std::map<double, std::vector<double>> times;
    for (auto _ : state)
    {
        prepareMilliseconds(48000.0); // warm: tables, the vector library's dispatch
        for (int round = 0; round < rounds; ++round)
            for (double rate : rates())
                times[rate].push_back(prepareMilliseconds(rate));
    }

    double slowest = 0.0, worstRatio = 0.0;
    std::string slowestRate, worstRatioRate;
    for (std::size_t i = 0; i < rates().size(); ++i)
    {
        const double rate = rates()[i];
        const std::vector<double>& t = times[rate];
        if (*std::min_element(t.begin(), t.end()) < 0.0)
        {
            state.SkipWithError(("preparation refused at " + rateName(rate)).c_str());
            return;
        }
        const double med = benchsupport::median(t);
        std::printf("  prepare at %-10s min %7.2f ms  median %7.2f ms", rateName(rate).c_str(),
                    *std::min_element(t.begin(), t.end()), med);
        if (rate != std::floor(rate))
        {
            const double ratio = med / benchsupport::median(times[rates()[i - 1]]);
            std::printf("  (%.2f x the whole rate below)", ratio);
            if (ratio > worstRatio)
            {
                worstRatio = ratio;
                worstRatioRate = rateName(rate);
            }
        }
        std::printf("\n");
        if (med > slowest)
        {
            slowest = med;
            slowestRate = rateName(rate);
        }
    }
    std::fflush(stdout);
    state.counters["worst_fractional_to_whole"] = worstRatio;
    benchsupport::reportTarget(state, "PrepareTime", "slowest median (" + slowestRate + " Hz)", slowest, 100.0, "ms");
}

/// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long statusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

/// Bytes the allocator holds for the program (small blocks and mapped ones).
double heapBytes()
{
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

struct MemoryFigures
{
    double peakResidentMB = -1.0; ///< -1 when the peak cannot be reset or read
    double heapHeldMB = 0.0;      ///< allocated by the preparation and still held after it
};

/// In a child process: the peak resident growth of one preparation at `rate`, and the heap it
/// leaves allocated (touched or not), in MB.
MemoryFigures memoryOfOnePreparation(double rate)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(fds[0]);
        const auto processor = makeProcessor();
        MemoryFigures figures;
        // Writing 5 resets the peak to the present resident size.
        if (std::ofstream("/proc/self/clear_refs") << "5")
        {
            const long before = statusKilobytes("VmRSS");
            const double heapBefore = heapBytes();
            processor->prepareToPlay(rate, block);
            const long peak = statusKilobytes("VmHWM");
            figures.heapHeldMB = (heapBytes() - heapBefore) / 1048576.0;
            if (before >= 0 && peak >= 0 && processor->getPreparationError().isEmpty())
                figures.peakResidentMB = double(peak - before) / 1024.0;
        }
        (void)!::write(fds[1], &figures, sizeof figures);
        ::_exit(0);
    }
    ::close(fds[1]);
    MemoryFigures figures;
    if (child < 0 || ::read(fds[0], &figures, sizeof figures) != sizeof figures)
        figures = {};
    ::close(fds[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return figures;
}

void BM_PrepareMemory(benchmark::State& state)
{
    MemoryFigures largest{0.0, 0.0};
    std::string peakRate, heldRate;
    for (auto _ : state)
        for (double rate : rates())
        {
            const MemoryFigures figures = memoryOfOnePreparation(rate);
            if (figures.peakResidentMB < 0.0)
            {
                state.SkipWithError("the peak resident size cannot be measured here");
                return;
            }
            std::printf("  prepare at %-10s heap held after it %6.2f MB, peak resident growth %6.2f MB\n",
                        rateName(rate).c_str(), figures.heapHeldMB, figures.peakResidentMB);
            if (figures.heapHeldMB > largest.heapHeldMB)
            {
                largest.heapHeldMB = figures.heapHeldMB;
                heldRate = rateName(rate);
            }
            if (figures.peakResidentMB > largest.peakResidentMB)
            {
                largest.peakResidentMB = figures.peakResidentMB;
                peakRate = rateName(rate);
            }
        }
    std::fflush(stdout);
    benchsupport::reportTarget(state, "PrepareMemory", "largest heap held (" + heldRate + " Hz)", largest.heapHeldMB,
                               8.0, "MB");
    benchsupport::reportTarget(state, "PrepareMemory", "largest peak growth (" + peakRate + " Hz)",
                               largest.peakResidentMB, 16.0, "MB");
}
// Memory first, while this process has prepared nothing: its children start cold.
BENCHMARK(BM_PrepareMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareTime)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchsupport::printTargetSummary();
    benchmark::Shutdown();
    return 0;
}
