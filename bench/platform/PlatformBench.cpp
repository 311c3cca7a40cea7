// The platform routines on each instruction-set class the machine has, n = 512 and 4096, float
// and double. Each element-wise routine runs beside the class's kernel of the same operation
// ("kernel") or, where there is none, beside the same loop built with -O3 -march=native
// ("native"); the element-wise maths beside a plain loop over the C library ("libm"); the
// reductions on their own.
// The convolution runs a 256-tap filter backwards (the direct convolver's head) over n = 64 and
// 512 outputs, beside the class's vConv kernel; its items are multiply-adds.
// Targets: element-wise routines within 1.2x of their kernel or native loop; vTNW_max and vTNW_min
// at least 4x the plain scalar scan; float vTNW_vExp, vTNW_vLog and vTNW_vSin at least 4x the libm
// loop on TNWAVX2FMA and TNWAVX512F.
#include "vector/TNWDispatch.h"
#include "vector/TNWSIMD.h"
#include "vector/vTNW.h"

#include "bench/platform/NativeLoops.h"
#include "bench/support/StaggeredArrays.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
// One instruction-set class to measure. The level alone does not identify it: two entries below
// share level 7 and differ only in fma, so both values are needed to test for a class and to
// select it.
struct ClassInfo
{
    char const* name;
    int level;
    bool fma;
};

ClassInfo const classes[] = {
    {"TNWSSE41", 5, false},  {"TNWAVX", 7, false},    {"TNWAVXFMA", 7, true},
    {"TNWAVX2FMA", 8, true}, {"TNWAVX512F", 9, true},
};

// Levels are cumulative, FMA3 is a separate condition. A level 8 processor with FMA3 runs the
// first four classes; without FMA3 it would be left with the two whose fma is false.
bool runs(ClassInfo const& c)
{
    return TNWCPUDetect::instrset_detect() >= c.level && (!c.fma || TNWCPUDetect::hasFMA3());
}

// The largest n that registerAll uses. The constructor of Data fills just this many inputs, so a
// longer run needs this raised first.
constexpr unsigned maxN = 4096;

/// Inputs and outputs at staggered offsets (no two share their low 12 address bits), so that no
/// routine's figure depends on where the allocator put its arrays.
template <typename T>
struct Data
{
    // Twice maxN because vRealToComplex writes two values per element: 8192 at n = 4096. The
    // arrays must be declared before the pointers below, since members are initialised in
    // declaration order and the pointers are taken from them.
    benchsupport::StaggeredArrays<T> arrays{7, 2 * maxN + 2};
    benchsupport::StaggeredArrays<int> intArrays{1, maxN};
    T* a = arrays[0];
    T* b = arrays[1];
    T* pos = arrays[2];
    T* positive = arrays[3];
    T* table = arrays[4];
    T* out = arrays[5];
    T* out2 = arrays[6];
    int* ints = intArrays[0];

    Data()
    {
        // The fixed seed gives every run of the program the same inputs. All draws share one
        // generator, so adding or reordering a draw changes the values of every array after it.
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> d(-2.0, 2.0);
        for (unsigned i = 0; i < maxN; ++i)
        {
            a[i] = T(d(rng));
            b[i] = T(d(rng));
            // The draw is scaled to 0..1, so positions run from 1 to about maxN - 1 = 4095.
            // Interpolation at 4095 reads table entries 4095 and 4096, both filled by the loop
            // below.
            pos[i] = T(1 + (maxN - 2) * (d(rng) + 2) / 4);
            // From 0.001 to about 16, above zero so that the logarithm and the base of the power
            // stay in their real domain.
            positive[i] = T(0.001 + 4 * (d(rng) + 2));
            ints[i] = int(d(rng) * 1e6);
        }
        for (unsigned i = 0; i < maxN + 2; ++i)
            table[i] = T(std::sin(0.01 * i));
    }
};

// One set of arrays per element type, built at the first call and then shared by all benchmarks of
// that type. Cases overwrite the outputs, so none may rely on what an earlier one left there.
template <typename T>
Data<T>& data()
{
    static Data<T> d;
    return d;
}

template <typename T>
using Run = std::function<void(Data<T>&, unsigned n)>;

// One routine and what it is compared with. A null referenceKind goes with an empty reference:
// registerAll tests the kind before it registers the second benchmark, so the empty function is
// never called. The kind is also the last part of that benchmark's name.
template <typename T>
struct Case
{
    std::string name;
    Run<T> platform;
    char const* referenceKind; // "kernel", "native", "libm" or null
    Run<T> reference;
};

// The C library functions are overloaded for several types; these wrappers give libmLoop one
// function per type to take as its template argument.
template <typename T>
T libmExp(T v)
{
    return std::exp(v);
}
template <typename T>
T libmLog(T v)
{
    return std::log(v);
}
template <typename T>
T libmSin(T v)
{
    return std::sin(v);
}
template <typename T>
T libmCos(T v)
{
    return std::cos(v);
}

// F is a template argument, so the call in the loop is bound at compile time and adds no pointer
// call to the libm figure. The flag must match the input the platform routine gets: true for the
// logarithm, false for the others here.
template <typename T, T (*F)(T)>
Run<T> libmLoop(bool positive)
{
    return [positive](Data<T>& d, unsigned n) {
        T const* x = positive ? d.positive : d.a;
        T* y = d.out;
        for (unsigned i = 0; i < n; ++i)
            y[i] = F(x[i]);
    };
}

// Looked up at each call, because run() selects the class only after the cases have been built; a
// reference kept at registration would predate that choice.
TNWSIMD const& k() { return *vTNW_activeSIMD; }

// Both sides of a case must get the same inputs and constants, or their ratio means nothing.
template <typename T>
std::vector<Case<T>> cases()
{
    using D = Data<T>;
    return {
        {"vClip", [](D& d, unsigned n) { vTNW_vClip(d.a, T(-0.5), T(0.75), d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vClip(d.a, T(-0.5), T(0.75), d.out, n); }},
        {"vMax", [](D& d, unsigned n) { vTNW_vMax(d.a, d.b, d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vMax(d.a, d.b, d.out, n); }},
        {"vMaxMag", [](D& d, unsigned n) { vTNW_vMaxMag(d.a, d.b, d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vMaxMag(d.a, d.b, d.out, n); }},
        {"vDiv", [](D& d, unsigned n) { vTNW_vDiv(d.a, d.b, d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vDiv(d.a, d.b, d.out, n); }},
        {"vsDiv", [](D& d, unsigned n) { vTNW_vsDiv(d.a, T(3), d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vsDiv(d.a, T(3), d.out, n); }},
        {"vAbs", [](D& d, unsigned n) { vTNW_vAbs(d.a, d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vAbs(d.a, d.out, n); }},
        {"vNeg", [](D& d, unsigned n) { vTNW_vNeg(d.a, d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vNeg(d.a, d.out, n); }},
        {"vFrac", [](D& d, unsigned n) { vTNW_vFrac(d.a, d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vFrac(d.a, d.out, n); }},
        {"vFloor", [](D& d, unsigned n) { vTNW_vFloor(d.a, d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vFloor(d.a, d.out, n); }},
        {"vCopySign", [](D& d, unsigned n) { vTNW_vCopySign(d.a, d.b, d.out, n); }, "kernel",
         [](D& d, unsigned n) { k().vCopySign(d.a, d.b, d.out, n); }},
        {"vThreshold", [](D& d, unsigned n) { vTNW_vThreshold(d.a, T(0.25), d.out, n, false); }, "kernel",
         [](D& d, unsigned n) { k().vThreshold(d.a, T(0.25), d.out, n); }},
        {"vMin", [](D& d, unsigned n) { vTNW_vMin(d.a, d.b, d.out, n); }, "native",
         [](D& d, unsigned n) { native::min(d.a, d.b, d.out, n); }},
        {"vsCrossfade", [](D& d, unsigned n) { vTNW_vsCrossfade(d.a, d.b, T(0.25), d.out, n); }, "native",
         [](D& d, unsigned n) { native::crossfade(d.a, d.b, T(0.25), d.out, n); }},
        {"vCopy(T->int)", [](D& d, unsigned n) { vTNW_vCopy(d.a, 1, d.ints, 1, n); }, "native",
         [](D& d, unsigned n) { native::truncToInt(d.a, d.ints, n); }},
        {"vCopy(int->T)", [](D& d, unsigned n) { vTNW_vCopy(d.ints, d.out, n); }, "native",
         [](D& d, unsigned n) { native::intToFloating(d.ints, d.out, n); }},
        {"vInterp", [](D& d, unsigned n) { vTNW_vInterp(d.table, d.pos, d.out, n, 0); }, "native",
         [](D& d, unsigned n) { native::linearInterp(d.table, d.pos, d.out, n); }},
        {"vRamp", [](D& d, unsigned n) { vTNW_vRamp(T(0.5), T(0.25), d.out, n); }, "native",
         [](D& d, unsigned n) { native::ramp(T(0.5), T(0.25), d.out, n); }},
        {"vRealToComplex",
         [](D& d, unsigned n) { vTNW_vRealToComplex(d.a, d.b, reinterpret_cast<TNWComplex<T>*>(d.out), n); }, "native",
         [](D& d, unsigned n) { native::splitToInterleaved(d.a, d.b, d.out, n); }},
        {"max",
         [](D& d, unsigned n) {
             T r;
             vTNW_max(d.a, &r, n);
             // The result is a local that nothing else reads; without this the compiler could
             // treat the scan as having no effect. ClobberMemory in run() covers the arrays, not
             // this variable.
             benchmark::DoNotOptimize(r);
         },
         nullptr,
         {}},
        {"min",
         [](D& d, unsigned n) {
             T r;
             vTNW_min(d.a, &r, n);
             benchmark::DoNotOptimize(r);
         },
         nullptr,
         {}},
        {"maxMag",
         [](D& d, unsigned n) {
             T r;
             vTNW_maxMag(d.a, &r, n);
             benchmark::DoNotOptimize(r);
         },
         nullptr,
         {}},
        {"maxIndex",
         [](D& d, unsigned n) {
             T r;
             int i;
             vTNW_maxIndex(d.a, &r, &i, vTNW_Index_First, n);
             benchmark::DoNotOptimize(i);
         },
         nullptr,
         {}},
        {"vExp", [](D& d, unsigned n) { vTNW_vExp(d.a, d.out, n); }, "libm", libmLoop<T, libmExp<T>>(false)},
        {"vLog", [](D& d, unsigned n) { vTNW_vLog(d.positive, d.out, n); }, "libm", libmLoop<T, libmLog<T>>(true)},
        {"vSin", [](D& d, unsigned n) { vTNW_vSin(d.a, d.out, n); }, "libm", libmLoop<T, libmSin<T>>(false)},
        {"vCos", [](D& d, unsigned n) { vTNW_vCos(d.a, d.out, n); }, "libm", libmLoop<T, libmCos<T>>(false)},
        {"vPow", [](D& d, unsigned n) { vTNW_vPow(d.positive, d.a, d.out, n); }, nullptr, {}},
        {"vAtan2", [](D& d, unsigned n) { vTNW_vAtan2(d.a, d.b, d.out, n); }, nullptr, {}},
    };
}

// Measures one function on one class. Selecting the class and building the data happen before the
// loop, where Google Benchmark's timer is not yet running, so the first benchmark of a type does
// not pay for filling the arrays.
template <typename T>
void run(benchmark::State& state, ClassInfo c, Run<T> const& f, unsigned n, unsigned itemsPerElement = 1)
{
    // Must come before the class is selected: executing instructions the processor lacks would end
    // the whole program, while a skip lets the other benchmarks go on.
    if (!runs(c))
    {
        state.SkipWithError((std::string(c.name) + " skipped: this processor does not support it").c_str());
        return;
    }
    vTNW_vSSETestInit(c.level, c.fma); // kernels and platform routines of this class
    Data<T>& d = data<T>();
    for (auto _ : state)
    {
        f(d, n);
        // Makes the compiler assume the output arrays are read here, so the stores of each
        // iteration have to be carried out.
        benchmark::ClobberMemory();
    }
    // Pairs with vTNW_vSSETestInit above, so that the forced class does not outlast this
    // benchmark. The early return precedes both calls and needs no reset.
    vTNW_wrapperReset();
    // The cast comes first so that the product is formed in 64 bits: a convolution of 512 outputs
    // by 256 taps counts 131072 items per iteration and would pass 32 bits at 32768 iterations.
    state.SetItemsProcessed(int64_t(state.iterations()) * n * itemsPerElement);
}

template <typename T>
void registerAll(char const* typeName)
{
    // Static because the registered lambdas hold references to its elements and run long after
    // this function has returned. The class and n are captured by value.
    static std::vector<Case<T>> const all = cases<T>();
    for (Case<T> const& cs : all)
        for (ClassInfo const& c : classes)
            for (unsigned n : {512u, 4096u})
            {
                // Gives names such as vClip<float>/TNWAVX/n=512/platform; the reference differs in
                // the last part only, so a filter can select the pair.
                std::string const base = cs.name + "<" + typeName + ">/" + c.name + "/n=" + std::to_string(n) + "/";
                benchmark::RegisterBenchmark((base + "platform").c_str(),
                                             [&cs, c, n](benchmark::State& s) { run<T>(s, c, cs.platform, n); });
                if (cs.referenceKind != nullptr)
                    benchmark::RegisterBenchmark((base + cs.referenceKind).c_str(),
                                                 [&cs, c, n](benchmark::State& s) { run<T>(s, c, cs.reference, n); });
            }
}

constexpr unsigned convTaps = 256;

template <typename T>
void registerConv(char const* typeName)
{
    for (ClassInfo const& c : classes)
        for (unsigned n : {64u, 512u})
        {
            std::string const base = std::string("vConv<") + typeName + ">/" + c.name + "/n=" + std::to_string(n)
                                     + "/taps=" + std::to_string(convTaps) + "/";
            Run<T> const platform = [](Data<T>& d, unsigned n) {
                // The filter pointer starts at the last tap, b[255], and the stride of -1 walks it
                // down to b[0].
                vTNW_vConv(d.a, 1, d.b + convTaps - 1, -1, d.out, 1, n, convTaps);
            };
            Run<T> const kernel = [](Data<T>& d, unsigned n) {
                k().vConv(d.a, 1, d.b + convTaps - 1, -1, d.out, 1, n, convTaps);
            };
            // The function is captured by value because it is a local of this loop body. Passing
            // convTaps as items per element makes the rate count multiply-adds: 64 outputs count
            // as 16384.
            benchmark::RegisterBenchmark((base + "platform").c_str(), [c, n, platform](benchmark::State& s) {
                run<T>(s, c, platform, n, convTaps);
            });
            benchmark::RegisterBenchmark((base + "kernel").c_str(),
                                         [c, n, kernel](benchmark::State& s) { run<T>(s, c, kernel, n, convTaps); });
        }
}

// The initialiser registers everything before main looks for benchmarks to run. It stands after
// the class table, which it reads; the returned 0 merely gives the variable a value.
int const registered = [] {
    registerAll<float>("float");
    registerAll<double>("double");
    registerConv<float>("float");
    registerConv<double>("double");
    return 0;
}();
} // namespace
