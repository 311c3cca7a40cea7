// The element-wise functions at n = 1024 against a plain loop over the C library's functions.
#include "vector/vTNW.h"

#include "bench/support/StaggeredArrays.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr unsigned n = 1024;

// Starts at 0.001, so the logarithm is finite, and ends near 7.264 at i = 1023, just past one sine
// period and far from overflow in the exponential.
template <typename T>
void fillInput(T* x)
{
    for (unsigned i = 0; i < n; ++i)
        x[i] = T(0.001) + T(i) * T(0.0071); // positive, within a few periods
}

// The function is a template argument, and its signature in T selects the float or double overload
// of the vTNW function.
template <typename T, void (*F)(T const*, T*, unsigned int)>
void Vector(benchmark::State& state)
{
    benchsupport::StaggeredArrays<T> arrays(2, n);
    T* const x = arrays[0];
    T* const y = arrays[1];
    fillInput(x);
    for (auto _ : state)
    {
        F(x, y, n);
        benchmark::ClobberMemory();
    }
}

// Uses the same input and array layout as Vector, so only the way the elements are computed
// differs.
template <typename T, T (*F)(T)>
void Scalar(benchmark::State& state)
{
    benchsupport::StaggeredArrays<T> arrays(2, n);
    T* const x = arrays[0];
    T* const y = arrays[1];
    fillInput(x);
    for (auto _ : state)
    {
        for (unsigned i = 0; i < n; ++i)
            y[i] = F(x[i]);
        benchmark::ClobberMemory();
    }
}

// These wrappers give each overloaded std function one fixed signature to pass as F. The float
// versions call the float overload, with no detour through double.
float sinF(float v) { return std::sin(v); }
double sinD(double v) { return std::sin(v); }
float expF(float v) { return std::exp(v); }
double expD(double v) { return std::exp(v); }
float logF(float v) { return std::log(v); }
double logD(double v) { return std::log(v); }
} // namespace

// Each vector benchmark is followed by its library loop. No item count is set, so compare the
// times per iteration, each covering 1024 elements.
BENCHMARK_TEMPLATE(Vector, float, vTNW_vSin)->Name("vTNW_vSin<float>");
BENCHMARK_TEMPLATE(Scalar, float, sinF)->Name("libm sinf loop");
BENCHMARK_TEMPLATE(Vector, double, vTNW_vSin)->Name("vTNW_vSin<double>");
BENCHMARK_TEMPLATE(Scalar, double, sinD)->Name("libm sin loop");
BENCHMARK_TEMPLATE(Vector, float, vTNW_vExp)->Name("vTNW_vExp<float>");
BENCHMARK_TEMPLATE(Scalar, float, expF)->Name("libm expf loop");
BENCHMARK_TEMPLATE(Vector, double, vTNW_vExp)->Name("vTNW_vExp<double>");
BENCHMARK_TEMPLATE(Scalar, double, expD)->Name("libm exp loop");
BENCHMARK_TEMPLATE(Vector, float, vTNW_vLog)->Name("vTNW_vLog<float>");
BENCHMARK_TEMPLATE(Scalar, float, logF)->Name("libm logf loop");
BENCHMARK_TEMPLATE(Vector, double, vTNW_vLog)->Name("vTNW_vLog<double>");
BENCHMARK_TEMPLATE(Scalar, double, logD)->Name("libm log loop");
