// Plain scalar loops of the benchmarked kernels, built once per instruction-set class with that
// class's compiler flags and -fno-tree-vectorize: the baseline each class's kernels are measured
// against.
#pragma once

namespace arithbench
{
template <typename T>
struct ScalarLoopsOf
{
    void (*vAdd)(T const*, T const*, T*, unsigned);
    void (*vMul)(T const*, T const*, T*, unsigned);
    void (*vMulAdd)(T const*, T const*, T const*, T*, unsigned);
    void (*vsMulAdd)(T const*, T, T const*, T*, unsigned);
    void (*vCrossfade)(T const*, T const*, T const*, T*, unsigned);
};

struct ScalarLoops
{
    ScalarLoopsOf<float> f;
    ScalarLoopsOf<double> d;
};

ScalarLoops const& scalarLoops_TNWSSE41();
ScalarLoops const& scalarLoops_TNWAVX();
ScalarLoops const& scalarLoops_TNWAVXFMA();
ScalarLoops const& scalarLoops_TNWAVX2FMA();
ScalarLoops const& scalarLoops_TNWAVX512F();
} // namespace arithbench
