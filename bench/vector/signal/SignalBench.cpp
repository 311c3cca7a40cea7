// The signal kernels of every instruction-set class against plain scalar loops built with the same
// class's flags: double biquad cascade (4 stages, 512 samples), float decimating FIR on two
// channels (factor 4, 64 taps, 512 outputs), float dot product (1024) and float split multiply-add
// on two accumulators (1024). Arrays are aligned for the widest class and staggered modulo 4 KiB.
#include "vector/TNWDispatch.h"
#include "vector/TNWSIMD.h"

#include "bench/support/StaggeredArrays.h"
#include "bench/vector/signal/ScalarLoops.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using benchsupport::StaggeredArrays;
using signalbench::ScalarLoops;

// Level and FMA3 are tested separately because two classes share level 7: a processor at level 7
// without FMA3 runs (7, false) but skips (7, true). On failure the state is already marked as
// skipped, so the caller only has to return.
bool processorRuns(benchmark::State& state, int level, bool fma)
{
    if (TNWCPUDetect::instrset_detect() < level || (fma && !TNWCPUDetect::hasFMA3()))
    {
        state.SkipWithError("this processor does not support the class");
        return false;
    }
    return true;
}

/// The class object, or null (and the benchmark skipped) when the processor lacks it.
std::unique_ptr<TNWSIMD> classFor(benchmark::State& state, int level, bool fma)
{
    // The check comes first, so no class object is requested for a processor that cannot run it.
    if (!processorRuns(state, level, fma))
        return nullptr;
    return std::unique_ptr<TNWSIMD>(GetSIMDFor(level, fma));
}

// Writes a repeatable sine whose frequency grows with the seed, so a kernel and its scalar loop
// start from identical data while arrays with different seeds differ. With seed 4 the first
// element is sin(0.05); i + 1 keeps the series from starting at sin(0).
template <typename T>
void fillSignal(T* a, std::size_t length, unsigned seed)
{
    for (std::size_t i = 0; i < length; ++i)
        a[i] = static_cast<T>(std::sin(0.01 * (i + 1) * (seed + 1)));
}

constexpr unsigned biquadN = 512, biquadStages = 4;
constexpr unsigned firOut = 512, firFactor = 4, firTaps = 64;
// Input length that exactly covers the last FIR window: 511 * 4 + 64 = 2108. Changing the factor,
// the taps or the output count moves this with them.
constexpr unsigned firIn = (firOut - 1) * firFactor + firTaps;
constexpr unsigned dotN = 1024, cmaN = 1024;

// The pointers are initialised from `arrays`, so `arrays` must stay declared before them. All
// three arrays have biquadN elements, of which the cascade uses 6 * 4 = 24 in c and 2 * 4 = 8 in
// d.
struct BiquadData
{
    StaggeredArrays<double> arrays{3, biquadN};
    double* const x = arrays[0];
    double* const c = arrays[1];
    double* const d = arrays[2]; // delays, zero
    BiquadData()
    {
        fillSignal(x, biquadN, 1);
        for (unsigned s = 0; s < biquadStages; ++s)
        {
            // Every stage gets the same six values. The scalar loop uses slots 0 to 2 on the input
            // and 4 and 5 on the output, and skips slot 3.
            double const cs[6] = {0.2, 0.3, 0.2, 1.0, -0.9, 0.4};
            for (unsigned k = 0; k < 6; ++k)
                c[6 * s + k] = cs[k];
        }
    }
};

struct FirData
{
    // All five arrays take the longest length needed, 2108, although h uses only 64 elements and
    // each output 512.
    StaggeredArrays<float> arrays{5, firIn};
    float* const x1 = arrays[0];
    float* const x2 = arrays[1];
    float* const h = arrays[2];
    float* const out1 = arrays[3];
    float* const out2 = arrays[4];
    FirData()
    {
        // Different seeds give the two channels different content, so their sums are not the same
        // calculation twice.
        fillSignal(x1, firIn, 2);
        fillSignal(x2, firIn, 3);
        fillSignal(h, firTaps, 4);
    }
};

struct DotData
{
    StaggeredArrays<float> arrays{2, dotN};
    float* const a = arrays[0];
    float* const b = arrays[1];
    DotData()
    {
        fillSignal(a, dotN, 5);
        fillSignal(b, dotN, 6);
    }
};

// Ten equally long arrays in the argument order of the multiply-add: 0 and 1 are x, 2 and 3 are y,
// 4 and 5 the shared z, 6 to 9 the two accumulators, real part before imaginary in each pair.
struct CmaData
{
    StaggeredArrays<float> arrays{10, cmaN};
    // k must be below 10, the number of arrays built above.
    float* v(unsigned k) const { return arrays[k]; }
    CmaData()
    {
        for (unsigned k = 0; k < 10; ++k)
            fillSignal(arrays[k], cmaN, 7 + k);
    }
};

// Times the class's kernel. The object and the data are built before the loop, so neither is part
// of the measured time; the other kernel benchmarks below follow the same pattern.
void Biquad(benchmark::State& state, int level, bool fma)
{
    auto simd = classFor(state, level, fma);
    if (!simd)
        return;
    BiquadData data;
    for (auto _ : state)
    {
        simd->vBiquadProcess(data.x, biquadN, data.c, data.d, biquadStages);
        // Makes the compiler treat the written arrays as observed, so the stores of an iteration
        // cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Counts samples, not samples times stages: 512 per iteration.
    state.SetItemsProcessed(state.iterations() * biquadN);
}

// Scalar counterpart of Biquad with the same data and item count, so the two rates compare
// directly. `scalar` returns the table of loops built for the class.
void BiquadScalar(benchmark::State& state, int level, bool fma, ScalarLoops const& (*scalar)())
{
    // Plain loops need the check too, since they are built with the class's flags and may contain
    // its instructions.
    if (!processorRuns(state, level, fma))
        return;
    // Called only after the check, because the accessor is compiled with those flags as well.
    // Fetching the table here also keeps the lookup out of the timed loop.
    ScalarLoops const& loops = scalar();
    BiquadData data;
    for (auto _ : state)
    {
        loops.biquad(data.x, biquadN, data.c, data.d, biquadStages);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * biquadN);
}

void Downsample2(benchmark::State& state, int level, bool fma)
{
    auto simd = classFor(state, level, fma);
    if (!simd)
        return;
    FirData data;
    for (auto _ : state)
    {
        simd->vDownsample2(data.x1, data.x2, firFactor, data.h, firTaps, data.out1, data.out2, firOut);
        benchmark::ClobberMemory();
    }
    // One item is one output position, which yields a value on both channels; 512 are counted, not
    // 1024.
    state.SetItemsProcessed(state.iterations() * firOut);
}

void Downsample2Scalar(benchmark::State& state, int level, bool fma, ScalarLoops const& (*scalar)())
{
    if (!processorRuns(state, level, fma))
        return;
    ScalarLoops const& loops = scalar();
    FirData data;
    for (auto _ : state)
    {
        loops.downsample2(data.x1, data.x2, firFactor, data.h, firTaps, data.out1, data.out2, firOut);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * firOut);
}

void DotProduct(benchmark::State& state, int level, bool fma)
{
    auto simd = classFor(state, level, fma);
    if (!simd)
        return;
    DotData data;
    float r = 0;
    for (auto _ : state)
    {
        simd->dotProduct(data.a, data.b, &r, dotN);
        // The kernel delivers its sum through a pointer, so r itself has to be marked as used.
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * dotN);
}

void DotProductScalar(benchmark::State& state, int level, bool fma, ScalarLoops const& (*scalar)())
{
    if (!processorRuns(state, level, fma))
        return;
    ScalarLoops const& loops = scalar();
    DotData data;
    // The loop returns its sum by value; passing it straight on keeps the call from being
    // discarded as unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(loops.dotProduct(data.a, data.b, dotN));
    state.SetItemsProcessed(state.iterations() * dotN);
}

void MulAdd2(benchmark::State& state, int level, bool fma)
{
    auto simd = classFor(state, level, fma);
    if (!simd)
        return;
    CmaData d;
    for (auto _ : state)
    {
        simd->zvMulAdd2(d.v(0), d.v(1), d.v(2), d.v(3), d.v(4), d.v(5), d.v(6), d.v(7), d.v(8), d.v(9), cmaN);
        benchmark::ClobberMemory();
    }
    // One item is one index, at which two complex products are accumulated.
    state.SetItemsProcessed(state.iterations() * cmaN);
}

void MulAdd2Scalar(benchmark::State& state, int level, bool fma, ScalarLoops const& (*scalar)())
{
    if (!processorRuns(state, level, fma))
        return;
    ScalarLoops const& loops = scalar();
    CmaData d;
    for (auto _ : state)
    {
        loops.mulAdd2(d.v(0), d.v(1), d.v(2), d.v(3), d.v(4), d.v(5), d.v(6), d.v(7), d.v(8), d.v(9), cmaN);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * cmaN);
}
} // namespace

// Registers ten benchmarks for kernel F, each class's scalar loop directly before its kernel so
// that they are neighbours in the report. F##Scalar pastes the name, so both functions must exist
// under that naming. Level and FMA flag must be the same within a pair, and the scalar accessor
// must belong to the same class. The last line has no semicolon because the use supplies it.
#define SIGNAL_BENCH_ALL_CLASSES(F) \
    BENCHMARK_CAPTURE(F##Scalar, TNWSSE41, 5, false, signalbench::scalarLoops_TNWSSE41); \
    BENCHMARK_CAPTURE(F, TNWSSE41, 5, false); \
    BENCHMARK_CAPTURE(F##Scalar, TNWAVX, 7, false, signalbench::scalarLoops_TNWAVX); \
    BENCHMARK_CAPTURE(F, TNWAVX, 7, false); \
    BENCHMARK_CAPTURE(F##Scalar, TNWAVXFMA, 7, true, signalbench::scalarLoops_TNWAVXFMA); \
    BENCHMARK_CAPTURE(F, TNWAVXFMA, 7, true); \
    BENCHMARK_CAPTURE(F##Scalar, TNWAVX2FMA, 8, true, signalbench::scalarLoops_TNWAVX2FMA); \
    BENCHMARK_CAPTURE(F, TNWAVX2FMA, 8, true); \
    BENCHMARK_CAPTURE(F##Scalar, TNWAVX512F, 9, true, signalbench::scalarLoops_TNWAVX512F); \
    BENCHMARK_CAPTURE(F, TNWAVX512F, 9, true)

SIGNAL_BENCH_ALL_CLASSES(Biquad);
SIGNAL_BENCH_ALL_CLASSES(Downsample2);
SIGNAL_BENCH_ALL_CLASSES(DotProduct);
SIGNAL_BENCH_ALL_CLASSES(MulAdd2);
