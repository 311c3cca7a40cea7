// Shaping kernels of every class against plain scalar loops built with the same class's flags
// (auto-vectorisation off), n = 1024:
//   double vTabi on a 2047-entry table (scale 511.5, offset 1023, as the gain computer reads it),
//   double vTri (peak 0.5, frequency 1), float vClip, vPoly with m = 4 (float and double).
// Target: every kernel at least twice as fast as its scalar loop on TNWAVX2FMA.
#include "vector/TNWDispatch.h"
#include "vector/TNWSIMD.h"

#include "bench/support/StaggeredArrays.h"
#include "bench/vector/shaping/ScalarLoops.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace
{
using shapingbench::ScalarLoops;

constexpr unsigned n = 1024;
constexpr unsigned tableLength = 2047;

struct ClassInfo
{
    char const* name;
    int level;
    bool fma;
    ScalarLoops const& (*scalar)();
};

ClassInfo const classes[] = {
    {"TNWSSE41", 5, false, shapingbench::scalarLoops_TNWSSE41},
    {"TNWAVX", 7, false, shapingbench::scalarLoops_TNWAVX},
    {"TNWAVXFMA", 7, true, shapingbench::scalarLoops_TNWAVXFMA},
    {"TNWAVX2FMA", 8, true, shapingbench::scalarLoops_TNWAVX2FMA},
    {"TNWAVX512F", 9, true, shapingbench::scalarLoops_TNWAVX512F},
};

bool runs(ClassInfo const& c)
{
    return TNWCPUDetect::instrset_detect() >= c.level && (!c.fma || TNWCPUDetect::hasFMA3());
}

/// Inputs and tables shared by every benchmark, each array at its own offset modulo 4 KiB.
struct Data
{
    benchsupport::StaggeredArrays<double> doubles{3, tableLength};
    benchsupport::StaggeredArrays<float> floats{2, n};
    double* const xd = doubles[0];
    double* const outd = doubles[1];
    double* const table = doubles[2];
    float* const xf = floats[0];
    float* const outf = floats[1];
    double cd[4] = {0.25, -0.5, 1.5, 0.125};
    float cf[4] = {0.25f, -0.5f, 1.5f, 0.125f};

    Data()
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> d(-2.0, 2.0); // positions 0 .. 2046 after the map
        for (unsigned i = 0; i < n; ++i)
        {
            xd[i] = d(rng);
            xf[i] = float(d(rng));
        }
        for (unsigned k = 0; k < tableLength; ++k)
            table[k] = 1.0 / (1.0 + 0.01 * k);
    }
};

Data& data()
{
    static Data d;
    return d;
}

using Kernel = void (*)(TNWSIMD const&, Data&);
using Scalar = void (*)(ScalarLoops const&, Data&);

void runKernel(benchmark::State& state, ClassInfo c, Kernel k)
{
    if (!runs(c))
    {
        state.SkipWithError((std::string(c.name) + " skipped: this processor does not support it").c_str());
        return;
    }
    std::unique_ptr<TNWSIMD> simd(GetSIMDFor(c.level, c.fma));
    Data& d = data();
    for (auto _ : state)
    {
        k(*simd, d);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void runScalar(benchmark::State& state, ClassInfo c, Scalar s)
{
    if (!runs(c))
    {
        state.SkipWithError((std::string(c.name) + " skipped: this processor does not support it").c_str());
        return;
    }
    ScalarLoops const& loops = c.scalar();
    Data& d = data();
    for (auto _ : state)
    {
        s(loops, d);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

/// Each kernel with its scalar loop, on the same arrays and arguments.
struct Op
{
    char const* name;
    Kernel kernel;
    Scalar scalar;
};

Op const ops[] = {
    {"vTabi<double>/L=2047",
     [](TNWSIMD const& s, Data& d) { s.vTabi(d.xd, 511.5, 1023.0, d.table, tableLength, d.outd, n); },
     [](ScalarLoops const& s, Data& d) { s.tabi(d.xd, 511.5, 1023.0, d.table, tableLength, d.outd, n); }},
    {"vTri<double>", [](TNWSIMD const& s, Data& d) { s.vTri(d.xd, 0.5, 1.0, d.outd, n); },
     [](ScalarLoops const& s, Data& d) { s.tri(d.xd, 0.5, 1.0, d.outd, n); }},
    {"vClip<float>", [](TNWSIMD const& s, Data& d) { s.vClip(d.xf, -0.5f, 0.75f, d.outf, n); },
     [](ScalarLoops const& s, Data& d) { s.clip(d.xf, -0.5f, 0.75f, d.outf, n); }},
    {"vPoly<float>/m=4", [](TNWSIMD const& s, Data& d) { s.vPoly(d.xf, d.cf, 4, d.outf, n); },
     [](ScalarLoops const& s, Data& d) { s.polyFloat(d.xf, d.cf, 4, d.outf, n); }},
    {"vPoly<double>/m=4", [](TNWSIMD const& s, Data& d) { s.vPoly(d.xd, d.cd, 4, d.outd, n); },
     [](ScalarLoops const& s, Data& d) { s.polyDouble(d.xd, d.cd, 4, d.outd, n); }},
};

int const registered = [] {
    for (std::size_t o = 0; o < std::size(ops); ++o)
        for (std::size_t c = 0; c < std::size(classes); ++c)
        {
            ClassInfo const ci = classes[c];
            std::string const base = std::string(ops[o].name) + "/" + ci.name;
            benchmark::RegisterBenchmark((base + "/kernel").c_str(),
                                         [ci, o](benchmark::State& s) { runKernel(s, ci, ops[o].kernel); });
            benchmark::RegisterBenchmark((base + "/scalar").c_str(),
                                         [ci, o](benchmark::State& s) { runScalar(s, ci, ops[o].scalar); });
        }
    return 0;
}();
} // namespace
