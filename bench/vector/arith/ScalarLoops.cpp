// One copy per class: TNW_SCALAR_LOOPS names its accessor. Everything else sits in an anonymous
// namespace so that the copies built with different flags cannot be merged by the linker.
#include "bench/vector/arith/ScalarLoops.h"

namespace
{
// Same rounding as the kernels of the class: fused where the class fuses.
template <typename T>
inline T mulAdd(T a, T b, T c)
{
#ifdef __FMA__
    return __builtin_fma(a, b, c);
#else
    return a * b + c;
#endif
}
inline float mulAdd(float a, float b, float c)
{
#ifdef __FMA__
    return __builtin_fmaf(a, b, c);
#else
    return a * b + c;
#endif
}

template <typename T>
void add(T const* a, T const* b, T* c, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        c[i] = a[i] + b[i];
}
template <typename T>
void mul(T const* a, T const* b, T* c, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        c[i] = a[i] * b[i];
}
template <typename T>
void mulAddLoop(T const* a, T const* b, T const* c, T* d, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        d[i] = mulAdd(a[i], b[i], c[i]);
}
template <typename T>
void sMulAdd(T const* a, T s, T const* b, T* d, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        d[i] = mulAdd(a[i], s, b[i]);
}
template <typename T>
void crossfade(T const* a, T const* b, T const* x, T* d, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T const p = x[i] * b[i];
        d[i] = b[i] + mulAdd(x[i], a[i], -p);
    }
}
} // namespace

arithbench::ScalarLoops const& arithbench::TNW_SCALAR_LOOPS()
{
    static ScalarLoops const loops{
        {add<float>, mul<float>, mulAddLoop<float>, sMulAdd<float>, crossfade<float>},
        {add<double>, mul<double>, mulAddLoop<double>, sMulAdd<double>, crossfade<double>},
    };
    return loops;
}
