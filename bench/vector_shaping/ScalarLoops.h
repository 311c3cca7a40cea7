// Plain scalar loops for the shaping benchmarks, one set per instruction-set class (namespace
// scalar_<Class>), each built with that class's flags and -fno-tree-vectorize.
#pragma once

// Declares one full set of loops inside namespace NS. The signatures must match the definitions,
// which are compiled into the namespace given by SCALAR_NS; a mismatch shows up only at link time.
// Separate namespaces give each class's copy its own symbols, so the linker cannot merge them.
#define SHAPING_SCALAR_DECLARE(NS)                                                                        \
    namespace NS                                                                                          \
    {                                                                                                     \
    void tabi(double const* x, double scale, double offset, double const* t, unsigned len, double* out,   \
              unsigned n);                                                                                \
    void tri(double const* x, double peak, double frequency, double* out, unsigned n);                    \
    void clip(float const* a, float lo, float hi, float* out, unsigned n);                                \
    void poly(float const* x, float const* c, unsigned m, float* out, unsigned n);                        \
    void poly(double const* x, double const* c, unsigned m, double* out, unsigned n);                     \
    }

// A further class needs a line here and a build of the definitions with SCALAR_NS set to the same
// name.
SHAPING_SCALAR_DECLARE(scalar_TNWSSE41)
SHAPING_SCALAR_DECLARE(scalar_TNWAVX)
SHAPING_SCALAR_DECLARE(scalar_TNWAVXFMA)
SHAPING_SCALAR_DECLARE(scalar_TNWAVX2FMA)
SHAPING_SCALAR_DECLARE(scalar_TNWAVX512F)
