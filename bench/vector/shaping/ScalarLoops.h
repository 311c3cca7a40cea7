// Plain scalar loops of the benchmarked shaping kernels, built once per instruction-set class with
// that class's compiler flags and -fno-tree-vectorize: the baseline each class's kernels are
// measured against.
#pragma once

namespace shapingbench
{
struct ScalarLoops
{
    void (*tabi)(double const* x, double scale, double offset, double const* t, unsigned len, double* out, unsigned n);
    void (*tri)(double const* x, double peak, double frequency, double* out, unsigned n);
    void (*clip)(float const* a, float lo, float hi, float* out, unsigned n);
    void (*polyFloat)(float const* x, float const* c, unsigned m, float* out, unsigned n);
    void (*polyDouble)(double const* x, double const* c, unsigned m, double* out, unsigned n);
};

ScalarLoops const& scalarLoops_TNWSSE41();
ScalarLoops const& scalarLoops_TNWAVX();
ScalarLoops const& scalarLoops_TNWAVXFMA();
ScalarLoops const& scalarLoops_TNWAVX2FMA();
ScalarLoops const& scalarLoops_TNWAVX512F();
} // namespace shapingbench
