// The signal kernels of every instruction-set class against plain scalar loops: double biquad
// cascade (4 stages, 512 samples), float decimating FIR on two channels (factor 4, 64 taps, 512
// outputs), float dot product (1024) and float split multiply-add on two accumulators (1024).
// Arrays come from TNWArray, aligned for the widest class.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "ScalarLoops.h"
#include "TNWArray.h"
#include "TNWDispatch.h"
#include "TNWSIMD.h"

namespace
{
/// The class object, or null (and the benchmark skipped) when the processor lacks it.
std::unique_ptr<TNWSIMD> classFor(benchmark::State& state, int level, bool fma)
{
    // Tested before the class is requested. FMA3 counts only when asked for, so a level 7
    // processor without it still runs the (7, false) class.
    if (TNWCPUDetect::instrset_detect() < level || (fma && !TNWCPUDetect::hasFMA3()))
    {
        state.SkipWithError("this processor does not support the class");
        return nullptr;
    }
    return std::unique_ptr<TNWSIMD>(GetSIMDFor(level, fma));
}

// Fills the whole array, taking the length from the array itself, with a sine whose frequency
// rises with the seed. Seed 1 starts at sin(0.02), seed 2 at sin(0.03), so arrays differ while
// every run gets the same values.
template <typename T>
void fillSignal(TNWArray<T>& a, unsigned seed)
{
    for (unsigned i = 0; i < a.size(); ++i)
        a[i] = static_cast<T>(std::sin(0.01 * (i + 1) * (seed + 1)));
}

constexpr unsigned biquadN = 512, biquadStages = 4;
constexpr unsigned firOut = 512, firFactor = 4, firTaps = 64;
constexpr unsigned dotN = 1024, cmaN = 1024;

// Input for one biquad run: 512 samples, 6 * 4 = 24 coefficients and 2 * 4 = 8 delays, each array
// with exactly the length used.
struct BiquadData
{
    TNWArray<double> x{biquadN, true}, c{6 * biquadStages, true}, d{2 * biquadStages, true};
    BiquadData()
    {
        fillSignal(x, 1);
        for (unsigned s = 0; s < biquadStages; ++s)
        {
            // The same six values go to every stage, stage s starting at c[6 * s].
            double const cs[6] = {0.2, 0.3, 0.2, 1.0, -0.9, 0.4};
            for (unsigned k = 0; k < 6; ++k)
                c[6 * s + k] = cs[k];
        }
        // The delays are the filter's starting state; zeros make each benchmark begin from
        // silence.
        for (unsigned k = 0; k < d.size(); ++k)
            d[k] = 0;
    }
};

struct FirData
{
    // Exactly enough input for the last window: 511 * 4 + 64 = 2108 samples, the final window
    // starting at 2044.
    TNWArray<float> x1{(firOut - 1) * firFactor + firTaps, true}, x2{(firOut - 1) * firFactor + firTaps, true};
    TNWArray<float> h{firTaps, true}, out1{firOut, true}, out2{firOut, true};
    FirData()
    {
        // Seeds differ between the channels and the taps, so no two of the arrays hold the same
        // series.
        fillSignal(x1, 2);
        fillSignal(x2, 3);
        fillSignal(h, 4);
    }
};

struct DotData
{
    TNWArray<float> a{dotN, true}, b{dotN, true};
    DotData()
    {
        fillSignal(a, 5);
        fillSignal(b, 6);
    }
};

// Ten arrays in the argument order of the multiply-add calls below: the first six are inputs, the
// last four are accumulated into. All are filled, so the sums start from non-zero values.
struct CmaData
{
    TNWArray<float> v[10];
    CmaData()
    {
        for (unsigned k = 0; k < 10; ++k)
        {
            // The elements of v start default-built, so the sized array must be assigned before
            // the fill, which loops up to size().
            v[k] = TNWArray<float>(cmaN, true);
            fillSignal(v[k], 7 + k);
        }
    }
};

// Times one class's kernel. Class object and data are ready before the loop, so construction is
// not measured, and the data is built only if the class can run.
void Biquad(benchmark::State& state, int level, bool fma)
{
    auto simd = classFor(state, level, fma);
    if (!simd)
        return;
    BiquadData data;
    for (auto _ : state)
    {
        simd->vBiquadProcess(data.x.data(), biquadN, data.c.data(), data.d.data(), biquadStages);
        // Forces the compiler to assume the results are read, so the writes stay in each
        // iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * biquadN);
}

// Takes no level or FMA flag and makes no processor check: a single scalar loop serves as the
// baseline for all five classes. Data and item count equal those of the kernel version, so the
// rates can be compared.
void BiquadScalar(benchmark::State& state)
{
    BiquadData data;
    for (auto _ : state)
    {
        scalarloops::biquad(data.x.data(), biquadN, data.c.data(), data.d.data(), biquadStages);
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
        simd->vDownsample2(data.x1.data(), data.x2.data(), firFactor, data.h.data(), firTaps, data.out1.data(),
                           data.out2.data(), firOut);
        benchmark::ClobberMemory();
    }
    // Counts output positions; each one yields a sample on both channels, so 512 items stand for
    // 1024 results.
    state.SetItemsProcessed(state.iterations() * firOut);
}

void Downsample2Scalar(benchmark::State& state)
{
    FirData data;
    for (auto _ : state)
    {
        scalarloops::downsample2(data.x1.data(), data.x2.data(), firFactor, data.h.data(), firTaps, data.out1.data(),
                                 data.out2.data(), firOut);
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
    // Receives the sum through the pointer argument; DoNotOptimize then marks it as used, which
    // keeps the result from being treated as dead.
    float r = 0;
    for (auto _ : state)
    {
        simd->dotProduct(data.a.data(), data.b.data(), &r, dotN);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * dotN);
}

void DotProductScalar(benchmark::State& state)
{
    DotData data;
    // The returned sum is consumed at once, otherwise the call could be removed as having no
    // effect.
    for (auto _ : state)
        benchmark::DoNotOptimize(scalarloops::dotProduct(data.a.data(), data.b.data(), dotN));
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
        // Arguments go in pairs, real before imaginary: x, y, the shared z, then the first and
        // second accumulator. The scalar version must pass the same order to do the same work.
        simd->zvMulAdd2(d.v[0].data(), d.v[1].data(), d.v[2].data(), d.v[3].data(), d.v[4].data(), d.v[5].data(),
                        d.v[6].data(), d.v[7].data(), d.v[8].data(), d.v[9].data(), cmaN);
        benchmark::ClobberMemory();
    }
    // One item is one index, covering a complex multiply-add on each of the two accumulators.
    state.SetItemsProcessed(state.iterations() * cmaN);
}

void MulAdd2Scalar(benchmark::State& state)
{
    CmaData d;
    for (auto _ : state)
    {
        scalarloops::mulAdd2(d.v[0].data(), d.v[1].data(), d.v[2].data(), d.v[3].data(), d.v[4].data(), d.v[5].data(),
                             d.v[6].data(), d.v[7].data(), d.v[8].data(), d.v[9].data(), cmaN);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * cmaN);
}
} // namespace

// Registers six benchmarks for F: the scalar baseline once, then the kernel for each class with
// its level and FMA flag. The baseline is found by pasting Scalar onto F, so that function must
// exist. The missing final semicolon is supplied at the point of use.
#define SIGNAL_BENCH_ALL_CLASSES(F)                \
    BENCHMARK(F##Scalar);                          \
    BENCHMARK_CAPTURE(F, TNWSSE41, 5, false);      \
    BENCHMARK_CAPTURE(F, TNWAVX, 7, false);        \
    BENCHMARK_CAPTURE(F, TNWAVXFMA, 7, true);      \
    BENCHMARK_CAPTURE(F, TNWAVX2FMA, 8, true);     \
    BENCHMARK_CAPTURE(F, TNWAVX512F, 9, true)

SIGNAL_BENCH_ALL_CLASSES(Biquad);
SIGNAL_BENCH_ALL_CLASSES(Downsample2);
SIGNAL_BENCH_ALL_CLASSES(DotProduct);
SIGNAL_BENCH_ALL_CLASSES(MulAdd2);
