// One forward and one inverse real transform per iteration through the FFT classes, against the
// same transforms made with FFTW directly (real-to-complex into FFTW's interleaved bins and back,
// the caller's arrays planned in place). The "normalised" pair scales the result by 1/N as execute
// does; the "raw" pair does not.
//
// Targets: the classes' pair within 15 % of FFTW called directly with the same planning flag
// (estimated plans: Direct*); the comparison with measured plans (DirectMeasured*) is a reported
// figure only. Setup times (Setup*: a forward and an inverse real transform object made and
// destroyed, which is what a DSP object pays per length) at most 5 ms for every length up to 16384.
#include "platform/maths/TNWPlatformFFT.h"

#include "vector/vTNW.h"

#include "bench/support/StaggeredArrays.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fftw3.h>
#include <vector>

namespace
{
// The direct plans below come from the program's one copy of FFTW, whose planner the platform
// releases when its last setup of a precision goes: a setup of each precision held for the whole
// run keeps it in place under them (and keeps the Setup figures free of the planner's own set-up,
// as a DSP object, built while another one holds FFTW, meets it).
tnw::platform::FFTSetup<float> const floatPlannerHold(1);
tnw::platform::FFTSetup<double> const doublePlannerHold(1);

template <typename T>
struct DirectPair;

template <>
struct DirectPair<float>
{
    fftwf_plan forward, inverse;
    fftwf_complex* bins;
    DirectPair(int n, float* x, float* y, unsigned flags) : bins(fftwf_alloc_complex(n / 2 + 1))
    {
        forward = fftwf_plan_dft_r2c_1d(n, x, bins, flags);
        inverse = fftwf_plan_dft_c2r_1d(n, bins, y, flags);
    }
    ~DirectPair()
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(bins);
    }
    void run() const
    {
        fftwf_execute(forward);
        fftwf_execute(inverse);
    }
};

template <>
struct DirectPair<double>
{
    fftw_plan forward, inverse;
    fftw_complex* bins;
    DirectPair(int n, double* x, double* y, unsigned flags) : bins(fftw_alloc_complex(n / 2 + 1))
    {
        forward = fftw_plan_dft_r2c_1d(n, x, bins, flags);
        inverse = fftw_plan_dft_c2r_1d(n, bins, y, flags);
    }
    ~DirectPair()
    {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(inverse);
        fftw_free(bins);
    }
    void run() const
    {
        fftw_execute(forward);
        fftw_execute(inverse);
    }
};

template <typename T>
std::vector<T> signal(unsigned n)
{
    std::vector<T> x(n);
    for (unsigned i = 0; i < n; ++i)
        x[i] = T(std::sin(0.01 * i) + 0.25 * std::cos(0.37 * i));
    return x;
}

/// Forward then inverse real transform through the library's classes: execute (the inverse
/// scaled by 1/N) or, with Raw, executeRaw (unscaled).
template <typename T, bool Raw>
void Classes(benchmark::State& state)
{
    unsigned const n = static_cast<unsigned>(state.range(0));
    benchsupport::StaggeredArrays<T> arrays(4, n);
    T* const x = arrays[0];
    T* const re = arrays[1];
    T* const im = arrays[2];
    T* const y = arrays[3];
    auto const s = signal<T>(n);
    std::copy(s.begin(), s.end(), x);
    vTNW_FFT::Fwd_RtoC<T> f(n);
    vTNW_FFT::Inv_CtoR<T> i(n);
    for (auto _ : state)
    {
        if constexpr (Raw)
        {
            f.executeRaw(x, re, im);
            i.executeRaw(re, im, y);
        }
        else
        {
            f.execute(x, re, im);
            i.execute(re, im, y);
        }
        benchmark::ClobberMemory();
    }
}

/// The same pair on FFTW directly; without Raw the result is scaled by 1/N in a plain loop.
template <typename T, bool Raw, unsigned Flags = FFTW_ESTIMATE>
void Direct(benchmark::State& state)
{
    unsigned const n = static_cast<unsigned>(state.range(0));
    benchsupport::StaggeredArrays<T> arrays(2, n);
    T* const x = arrays[0];
    T* const y = arrays[1];
    DirectPair<T> d(static_cast<int>(n), x, y, Flags);
    auto const s = signal<T>(n);
    std::copy(s.begin(), s.end(), x);
    T const scale = T(1) / T(n);
    for (auto _ : state)
    {
        d.run();
        if constexpr (!Raw)
            for (unsigned k = 0; k < n; ++k)
                y[k] *= scale;
        benchmark::ClobberMemory();
    }
}

template <typename T>
void ClassesNormalised(benchmark::State& state)
{
    Classes<T, false>(state);
}
template <typename T>
void DirectNormalised(benchmark::State& state)
{
    Direct<T, false>(state);
}
template <typename T>
void ClassesRaw(benchmark::State& state)
{
    Classes<T, true>(state);
}
template <typename T>
void DirectRaw(benchmark::State& state)
{
    Direct<T, true>(state);
}
template <typename T>
void DirectMeasuredNormalised(benchmark::State& state)
{
    Direct<T, false, FFTW_MEASURE>(state);
}

/// Making and destroying the forward and inverse real transform objects of one length.
template <typename T>
void Setup(benchmark::State& state)
{
    unsigned const n = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
    {
        vTNW_FFT::Fwd_RtoC<T> f(n);
        vTNW_FFT::Inv_CtoR<T> i(n);
        benchmark::DoNotOptimize(f.getData());
        benchmark::DoNotOptimize(i.getData());
    }
}
} // namespace

// The machine is shared: the best of several repetitions is the figure to compare
// (run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true).
double best(std::vector<double> const& v) { return *std::min_element(v.begin(), v.end()); }
#define TNW_FFT_BENCH(F) \
    BENCHMARK_TEMPLATE(F, float)->RangeMultiplier(2)->Range(256, 16384)->ComputeStatistics("min", best); \
    BENCHMARK_TEMPLATE(F, double)->RangeMultiplier(2)->Range(256, 16384)->ComputeStatistics("min", best)
TNW_FFT_BENCH(ClassesNormalised);
TNW_FFT_BENCH(DirectNormalised);
TNW_FFT_BENCH(ClassesRaw);
TNW_FFT_BENCH(DirectRaw);
TNW_FFT_BENCH(DirectMeasuredNormalised);
BENCHMARK_TEMPLATE(Setup, float)->RangeMultiplier(2)->Range(256, 16384)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Setup, double)->RangeMultiplier(2)->Range(256, 16384)->Unit(benchmark::kMillisecond);
