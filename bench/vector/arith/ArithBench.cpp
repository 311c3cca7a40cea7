// Throughput of the element-wise arithmetic kernels in every class the processor runs, aligned and
// with every array one element off, for n = 64, 1024 and 16384, against a plain scalar loop built
// with the class's flags. After the runs a summary prints elements per nanosecond, the ratio to
// the scalar loop, and the checks on the speed targets (at n = 1024, aligned, float vAdd and vMul
// at least 4x the scalar loop on TNWAVX2FMA and TNWAVX512F and 2x on TNWSSE41; no wider class more
// than 10% slower than a narrower one on the same kernel). With --benchmark_repetitions the summary
// keeps each benchmark's best repetition, which filters out the load of a shared machine.
#include "vector/TNWDispatch.h"
#include "vector/TNWSIMD.h"

#include "bench/support/StaggeredArrays.h"
#include "bench/vector/arith/ScalarLoops.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace arithbench;

// The level is compared with the detected instruction set and, together with fma, picks the kernel
// object in main. The scalar member returns the loops compiled with the same class's flags, so
// each ratio compares like with like.
struct ClassInfo
{
    char const* name;
    int level;
    bool fma;
    ScalarLoops const& (*scalar)();
};

// The order carries meaning. The index also selects the entry in main's objects vector, and
// printSummary treats a later row as wider than an earlier one, so a new class goes in at its
// place by width.
ClassInfo const classes[] = {
    {"TNWSSE41", 5, false, scalarLoops_TNWSSE41},    {"TNWAVX", 7, false, scalarLoops_TNWAVX},
    {"TNWAVXFMA", 7, true, scalarLoops_TNWAVXFMA},   {"TNWAVX2FMA", 8, true, scalarLoops_TNWAVX2FMA},
    {"TNWAVX512F", 9, true, scalarLoops_TNWAVX512F},
};

char const* const kernels[] = {"vAdd", "vMul", "vMulAdd", "vsMulAdd", "vCrossfade"};
unsigned const sizes[] = {64, 1024, 16384};

// The level alone cannot tell TNWAVX from TNWAVXFMA, as both have level 7, so the classes that
// fuse also need the FMA3 check.
bool processorRuns(ClassInfo const& c)
{
    return TNWCPUDetect::instrset_detect() >= c.level && (!c.fma || TNWCPUDetect::hasFMA3());
}

/// Four arrays of n + 16 elements with ordinary values, staggered so that no two alias.
template <typename T>
struct Arrays
{
    // The 16 spare elements leave room for the offset: with offset 1 a kernel touches indices 1 to
    // n.
    explicit Arrays(unsigned n) : mem(4, n + 16)
    {
        // The values run from 0.25 (i = 0) to 1.0 (i = 96) and then start again at i = 97. They
        // are multiples of 1/128, exact in float and double, and none is small enough to bring in
        // slow denormal arithmetic.
        for (unsigned k = 0; k < 4; ++k)
            for (unsigned i = 0; i < n + 16; ++i)
                mem[k][i] = T(0.25) + T(i % 97) / T(128);
    }
    // There is no range check: offset plus the length used must stay within n + 16.
    T* at(unsigned k, unsigned offset) { return mem[k] + offset; }
    benchsupport::StaggeredArrays<T> mem;
};

// Gives the five kernels one signature, so that runKernel can time them all; an operand a kernel
// does not take is ignored. The lambdas hold the raw pointer, so the object must outlive the
// benchmark run. A name that matches no test falls through to vCrossfade, so a new kernel needs
// its own branch.
template <typename T>
std::function<void(T const*, T const*, T const*, T*, unsigned)> kernelCall(TNWSIMD const* simd, std::string const& k)
{
    if (k == "vAdd")
        return [simd](T const* a, T const* b, T const*, T* d, unsigned n) { simd->vAdd(a, b, d, n); };
    if (k == "vMul")
        return [simd](T const* a, T const* b, T const*, T* d, unsigned n) { simd->vMul(a, b, d, n); };
    if (k == "vMulAdd")
        return [simd](T const* a, T const* b, T const* c, T* d, unsigned n) { simd->vMulAdd(a, b, c, d, n); };
    // The factor 0.75 takes the place of the second operand and b becomes the addend. scalarCall
    // must use the same factor.
    if (k == "vsMulAdd")
        return [simd](T const* a, T const* b, T const*, T* d, unsigned n) { simd->vsMulAdd(a, T(0.75), b, d, n); };
    return [simd](T const* a, T const* b, T const* c, T* d, unsigned n) { simd->vCrossfade(a, b, c, d, n); };
}

// Mirrors kernelCall branch for branch, so both sides pay for the same std::function call. The
// function pointer is copied into the lambda, which therefore does not depend on s.
template <typename T>
std::function<void(T const*, T const*, T const*, T*, unsigned)> scalarCall(ScalarLoopsOf<T> const& s,
                                                                           std::string const& k)
{
    if (k == "vAdd")
        return [f = s.vAdd](T const* a, T const* b, T const*, T* d, unsigned n) { f(a, b, d, n); };
    if (k == "vMul")
        return [f = s.vMul](T const* a, T const* b, T const*, T* d, unsigned n) { f(a, b, d, n); };
    if (k == "vMulAdd")
        return [f = s.vMulAdd](T const* a, T const* b, T const* c, T* d, unsigned n) { f(a, b, c, d, n); };
    if (k == "vsMulAdd")
        return [f = s.vsMulAdd](T const* a, T const* b, T const*, T* d, unsigned n) { f(a, T(0.75), b, d, n); };
    return [f = s.vCrossfade](T const* a, T const* b, T const* c, T* d, unsigned n) { f(a, b, c, d, n); };
}

// Allocation and filling happen before the timed loop. The destination is a separate array, so
// every iteration reads the same inputs.
template <typename T>
void runKernel(benchmark::State& state, std::function<void(T const*, T const*, T const*, T*, unsigned)> call,
               unsigned n, unsigned offset)
{
    Arrays<T> arrays(n);
    T const* a = arrays.at(0, offset);
    T const* b = arrays.at(1, offset);
    T const* c = arrays.at(2, offset);
    T* d = arrays.at(3, offset);
    for (auto _ : state)
    {
        call(a, b, c, d, n);
        // Makes the compiler assume the results are read, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    // The product is formed in 64 bits. This call creates the items_per_second counter; without it
    // ReportRuns would skip the run and the summary would stay empty.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

/// Collects elements per nanosecond by name while printing the usual console output.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (auto const& r : runs)
        {
            auto const it = r.counters.find("items_per_second");
            // Aggregates such as the mean or standard deviation are left out, as they are not
            // measured runs and would spoil the maximum.
            if (it == r.counters.end() || r.run_type != Run::RT_Iteration)
                continue;
            // With repetitions, keep the best: the machine is shared and slow runs are its load.
            double& best = rate[r.run_name.str()];
            // A new name starts at 0.0, so its first run is kept. Dividing by 1e9 turns items per
            // second into items per nanosecond: 8e9 becomes 8.0.
            best = std::max(best, it->second.value / 1e9);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rate;
};

// Builds the key that joins registration and summary, for example
// vAdd/float/scalar-TNWAVX/aligned/1024. Both sides must use it, because a name that differs is
// simply not found in the map.
std::string benchName(char const* kernel, char const* type, char const* who, bool aligned, unsigned n)
{
    return std::string(kernel) + "/" + type + "/" + who + (aligned ? "/aligned/" : "/offset1/") + std::to_string(n);
}

/// Registers every benchmark of element type T. The classes and their scalar loops are interleaved
/// innermost so that a change in the machine's load during the run hits all of them alike.
template <typename T>
void registerAll(char const* type, std::vector<std::unique_ptr<TNWSIMD>> const& objects)
{
    for (char const* k : kernels)
        for (bool aligned : {true, false})
            for (unsigned n : sizes)
                for (std::size_t c = 0; c < std::size(classes); ++c)
                {
                    TNWSIMD const* simd = objects[c].get();
                    // Also keeps the scalar loops of this class from running, since their flags
                    // may have produced instructions the processor lacks.
                    if (simd == nullptr)
                        continue;
                    ScalarLoopsOf<T> const& scalar = [&]() -> ScalarLoopsOf<T> const& {
                        if constexpr (std::is_same_v<T, float>)
                            return classes[c].scalar().f;
                        else
                            return classes[c].scalar().d;
                    }();
                    std::string const scalarName = std::string("scalar-") + classes[c].name;
                    unsigned const offset = aligned ? 0 : 1;
                    // The lambda runs long after this function has returned, so it captures
                    // everything by value.
                    benchmark::RegisterBenchmark(benchName(k, type, classes[c].name, aligned, n).c_str(),
                                                 [call = kernelCall<T>(simd, k), n, offset](benchmark::State& s) {
                                                     runKernel<T>(s, call, n, offset);
                                                 });
                    benchmark::RegisterBenchmark(benchName(k, type, scalarName.c_str(), aligned, n).c_str(),
                                                 [call = scalarCall<T>(scalar, k), n, offset](benchmark::State& s) {
                                                     runKernel<T>(s, call, n, offset);
                                                 });
                }
}

void printSummary(std::map<std::string, double> const& rate)
{
    std::printf("\nElements per ns (ratio to the scalar loop of the same class)\n");
    for (char const* type : {"float", "double"})
        for (char const* k : kernels)
            for (bool aligned : {true, false})
                for (unsigned n : sizes)
                {
                    std::printf("%-10s %-6s %-8s n=%-6u", k, type, aligned ? "aligned" : "offset1", n);
                    for (auto const& cls : classes)
                    {
                        auto const v = rate.find(benchName(k, type, cls.name, aligned, n));
                        auto const s =
                            rate.find(benchName(k, type, (std::string("scalar-") + cls.name).c_str(), aligned, n));
                        // A class is absent if the processor cannot run it or a benchmark filter
                        // left it out; the row is then printed without it.
                        if (v == rate.end() || s == rate.end())
                            continue;
                        std::printf("  %s %6.2f (%4.1fx)", cls.name, v->second, v->second / s->second);
                    }
                    std::printf("\n");
                }

    std::printf("\nTargets at n = 1024, aligned, float\n");
    struct Target
    {
        char const* cls;
        double factor;
    };
    for (char const* k : {"vAdd", "vMul"})
        for (Target t : {Target{"TNWSSE41", 2.0}, Target{"TNWAVX2FMA", 4.0}, Target{"TNWAVX512F", 4.0}})
        {
            auto const v = rate.find(benchName(k, "float", t.cls, true, 1024));
            auto const s = rate.find(benchName(k, "float", (std::string("scalar-") + t.cls).c_str(), true, 1024));
            if (v == rate.end() || s == rate.end())
                continue;
            double const r = v->second / s->second;
            // The test uses the unrounded ratio: 3.96 against a target of 4 prints as 4.0x and
            // still counts as MISSED.
            std::printf("  %-5s %-10s %5.1fx scalar (target %.0fx): %s\n", k, t.cls, r, t.factor,
                        r >= t.factor ? "met" : "MISSED");
        }
    std::printf("\nWider classes against narrower ones (more than 10%% slower is flagged)\n");
    unsigned flagged = 0;
    for (char const* type : {"float", "double"})
        for (char const* k : kernels)
            for (bool aligned : {true, false})
                for (unsigned n : sizes)
                    for (std::size_t w = 1; w < std::size(classes); ++w)
                        for (std::size_t m = 0; m < w; ++m)
                        {
                            auto const wide = rate.find(benchName(k, type, classes[w].name, aligned, n));
                            auto const narrow = rate.find(benchName(k, type, classes[m].name, aligned, n));
                            if (wide == rate.end() || narrow == rate.end())
                                continue;
                            // With the narrower class at 10.0 elements per ns, 8.9 is flagged and
                            // 9.1 is not.
                            if (wide->second < 0.9 * narrow->second)
                            {
                                ++flagged;
                                std::printf("  %-10s %-6s %-8s n=%-6u %s %.2f < %s %.2f\n", k, type,
                                            aligned ? "aligned" : "offset1", n, classes[w].name, wide->second,
                                            classes[m].name, narrow->second);
                            }
                        }
    // Pairs without figures are passed over above, so this also appears when nothing could be
    // compared.
    if (flagged == 0)
        std::printf("  none\n");
}
} // namespace

// The objects are declared first because the registered lambdas point into them until the run
// ends. The summary comes after the run, when the reporter's map is full.
int main(int argc, char** argv)
{
    // One object per class the processor runs (null for the others).
    std::vector<std::unique_ptr<TNWSIMD>> objects;
    for (auto const& cls : classes)
    {
        if (processorRuns(cls))
            objects.emplace_back(GetSIMDFor(cls.level, cls.fma));
        else
        {
            std::printf("%s skipped: this processor does not support it\n", cls.name);
            // The null entry keeps the indices of objects and classes in step.
            objects.emplace_back();
        }
    }
    registerAll<float>("float", objects);
    registerAll<double>("double", objects);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    // The reporter passed here replaces the default one, which is why it also prints the console
    // output.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter.rate);
    benchmark::Shutdown();
    return 0;
}
