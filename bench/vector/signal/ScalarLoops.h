// Plain scalar loops of the benchmarked signal kernels, built once per instruction-set class with
// that class's compiler flags and -fno-tree-vectorize: the baseline each class's kernels are
// measured against.
#pragma once

namespace signalbench
{
struct ScalarLoops
{
    void (*biquad)(double* x, unsigned n, double const* c, double* d, unsigned stages);
    void (*downsample2)(float const* x1, float const* x2, int factor, float const* h, unsigned hLen, float* out1,
                        float* out2, unsigned n);
    float (*dotProduct)(float const* a, float const* b, unsigned n);
    void (*mulAdd2)(float const* xRe, float const* xIm, float const* yRe, float const* yIm, float const* zRe,
                    float const* zIm, float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im, unsigned n);
};

ScalarLoops const& scalarLoops_TNWSSE41();
ScalarLoops const& scalarLoops_TNWAVX();
ScalarLoops const& scalarLoops_TNWAVXFMA();
ScalarLoops const& scalarLoops_TNWAVX2FMA();
ScalarLoops const& scalarLoops_TNWAVX512F();
} // namespace signalbench
