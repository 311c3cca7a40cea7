// Shaping kernels of every class against plain scalar loops built with the same class's flags
// (auto-vectorisation off), n = 1024:
//   double vTabi on a 2047-entry table (scale 511.5, offset 1023, as the gain computer reads it),
//   double vTri (peak 0.5, frequency 1), float vClip, vPoly with m = 4 (float and double).
// Target: every kernel at least twice as fast as its scalar loop on TNWAVX2FMA.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ScalarLoops.h"
#include "TNWArray.h"
#include "TNWDispatch.h"
#include "TNWSIMD.h"

namespace
{
// Length of every input and output array, and the item count per iteration.
constexpr unsigned n = 1024;

struct ClassInfo
{
    char const* name;
    int level;
    bool fma;
};

// The order matters: the position of a class here selects its row in `scalars`.
ClassInfo const classes[] = {
    {"TNWSSE41", 5, false}, {"TNWAVX", 7, false}, {"TNWAVXFMA", 7, true}, {"TNWAVX2FMA", 8, true}, {"TNWAVX512F", 9, true},
};

// FMA3 is required only where the class asks for it, which is what separates the two entries at
// level 7.
bool runs(ClassInfo const& c)
{
    return TNWCPUDetect::instrset_detect() >= c.level && (!c.fma || TNWCPUDetect::hasFMA3());
}

/// Inputs and tables shared by every benchmark; aligned as TNWArray allocates them.
struct Data
{
    TNWArray<double> xd{n, true}, outd{n, true}, table{2047, true};
    TNWArray<float> xf{n, true}, outf{n, true};
    // Highest power first, as the scalar poly reads them: 0.25x^3 - 0.5x^2 + 1.5x + 0.125. The
    // float set holds the same values.
    double cd[4] = {0.25, -0.5, 1.5, 0.125};
    float cf[4] = {0.25f, -0.5f, 1.5f, 0.125f};

    Data()
    {
        // The fixed seed gives the same inputs in every run.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> d(-2.0, 2.0);  // positions 0 .. 2046 after the map
        for (unsigned i = 0; i < n; ++i)
        {
            // Both arrays draw from one generator in turn, so xf is not a rounded copy of xd.
            // Reordering these draws changes both inputs.
            xd[i] = d(rng);
            xf[i] = float(d(rng));
        }
        // Falls smoothly from 1 at entry 0 to about 0.047 at entry 2046, so neighbouring entries
        // differ and the interpolation has a real slope to follow.
        for (unsigned k = 0; k < 2047; ++k)
            table[k] = 1.0 / (1.0 + 0.01 * k);
    }
};

// Built on the first call and then shared, so benchmarks reuse the same inputs and overwrite one
// another's outputs. No operation may depend on what outd or outf held before.
Data& data()
{
    static Data d;
    return d;
}

using Scalar = std::function<void(Data&)>;
using Kernel = std::function<void(TNWSIMD const&, Data&)>;

// Times one kernel on the shared data. The call goes through a std::function, as it does in
// runScalar, so both sides carry that kind of overhead once per 1024 elements.
void runKernel(benchmark::State& state, ClassInfo c, Kernel const& k)
{
    if (!runs(c))
    {
        state.SkipWithError((std::string(c.name) + " skipped: this processor does not support it").c_str());
        return;
    }
    // Created only after the check above, and outside the timed loop.
    std::unique_ptr<TNWSIMD> simd(GetSIMDFor(c.level, c.fma));
    Data& d = data();
    for (auto _ : state)
    {
        k(*simd, d);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// Makes the same processor check as runKernel, because the scalar loops are compiled with the
// class's flags and could use instructions the processor lacks.
void runScalar(benchmark::State& state, ClassInfo c, Scalar const& s)
{
    if (!runs(c))
    {
        state.SkipWithError((std::string(c.name) + " skipped: this processor does not support it").c_str());
        return;
    }
    Data& d = data();
    for (auto _ : state)
    {
        s(d);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// Expands to one row of `scalars`: five calls into namespace NS, in the order of `ops` and with
// the same arguments. It is a macro because a namespace cannot be a template argument.
#define SHAPING_SCALARS(NS)                                                                                     \
    {                                                                                                           \
        [](Data& d) { NS::tabi(d.xd.data(), 511.5, 1023.0, d.table.data(), 2047, d.outd.data(), n); },          \
            [](Data& d) { NS::tri(d.xd.data(), 0.5, 1.0, d.outd.data(), n); },                                  \
            [](Data& d) { NS::clip(d.xf.data(), -0.5f, 0.75f, d.outf.data(), n); },                             \
            [](Data& d) { NS::poly(d.xf.data(), d.cf, 4, d.outf.data(), n); },                                  \
            [](Data& d) { NS::poly(d.xd.data(), d.cd, 4, d.outd.data(), n); },                                  \
    }

struct Op
{
    char const* name;
    Kernel kernel;
};

// The position of an entry selects the column in `scalars`, so a new operation must be added at
// the same place in SHAPING_SCALARS. Arguments must also agree there, or the pair would time
// different work.
Op const ops[] = {
    {"vTabi<double>/L=2047",
     [](TNWSIMD const& s, Data& d) { s.vTabi(d.xd.data(), 511.5, 1023.0, d.table.data(), 2047, d.outd.data(), n); }},
    {"vTri<double>", [](TNWSIMD const& s, Data& d) { s.vTri(d.xd.data(), 0.5, 1.0, d.outd.data(), n); }},
    {"vClip<float>", [](TNWSIMD const& s, Data& d) { s.vClip(d.xf.data(), -0.5f, 0.75f, d.outf.data(), n); }},
    {"vPoly<float>/m=4", [](TNWSIMD const& s, Data& d) { s.vPoly(d.xf.data(), d.cf, 4, d.outf.data(), n); }},
    {"vPoly<double>/m=4", [](TNWSIMD const& s, Data& d) { s.vPoly(d.xd.data(), d.cd, 4, d.outd.data(), n); }},
};

// Indexed as [class][operation]; rows follow `classes`.
std::vector<std::vector<Scalar>> const scalars = {
    SHAPING_SCALARS(scalar_TNWSSE41), SHAPING_SCALARS(scalar_TNWAVX), SHAPING_SCALARS(scalar_TNWAVXFMA),
    SHAPING_SCALARS(scalar_TNWAVX2FMA), SHAPING_SCALARS(scalar_TNWAVX512F),
};

// The lambda runs during static initialisation and registers 5 * 5 * 2 = 50 benchmarks before
// main. It stays last because objects in one source file are initialised top to bottom, and it
// relies on `ops` for the names.
int const registered = [] {
    for (std::size_t o = 0; o < std::size(ops); ++o)
        for (std::size_t c = 0; c < std::size(classes); ++c)
        {
            ClassInfo const ci = classes[c];
            // Gives names such as "vTri<double>/TNWAVX/kernel", which keep the two halves of a
            // pair side by side and easy to filter.
            std::string const base = std::string(ops[o].name) + "/" + ci.name;
            benchmark::RegisterBenchmark((base + "/kernel").c_str(),
                                         [ci, o](benchmark::State& s) { runKernel(s, ci, ops[o].kernel); });
            // Captures only the class and the indices; the scalar loop is looked up when the
            // benchmark runs.
            benchmark::RegisterBenchmark((base + "/scalar").c_str(),
                                         [ci, o, c](benchmark::State& s) { runScalar(s, ci, scalars[c][o]); });
        }
    return 0;
}();
} // namespace
