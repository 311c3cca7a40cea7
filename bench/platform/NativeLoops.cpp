/*
 * Scalar loops over n elements, written as templates whose bodies stay in this source file and are
 * explicitly instantiated at its end for float and double. Callers see declarations alone, so a
 * further element type links only once it is added to that list. No loop checks its pointers or
 * bounds; n = 0 writes nothing.
 */
#include "bench/platform/NativeLoops.h"

#include <cmath>
#include <limits>

namespace native
{
template <typename T>
void min(T const* a, T const* b, T* out, unsigned n)
{
    // A false comparison picks b, so NaN is not symmetric: a = NaN, b = 1 gives 1, but a = 1, b =
    // NaN gives NaN.
    for (unsigned i = 0; i < n; ++i)
        out[i] = a[i] < b[i] ? a[i] : b[i];
}

template <typename T>
void crossfade(T const* a, T const* b, T t, T* out, unsigned n)
{
    // t is the weight of a: a = 4, b = 0, t = 0.25 gives 1.
    for (unsigned i = 0; i < n; ++i)
        out[i] = b[i] + t * (a[i] - b[i]);
}

template <typename T>
void truncToInt(T const* in, int* out, unsigned n)
{
    // Saturating, NaN to 0: the platform routine's rule.
    for (unsigned i = 0; i < n; ++i)
    {
        T const v = in[i];
        // NaN goes first: it fails both range tests and would reach the cast, which is undefined
        // for it. As a float the upper bound rounds to 2147483648, the first value that does not
        // fit.
        out[i] = v != v                  ? 0
                 : v >= T(2147483647.0)  ? std::numeric_limits<int>::max()
                 : v <= T(-2147483648.0) ? std::numeric_limits<int>::min()
                                         : static_cast<int>(v);
    }
}

template <typename T>
void intToFloating(int const* in, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        out[i] = static_cast<T>(in[i]);
}

template <typename T>
void linearInterp(T const* table, T const* pos, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        // Position 2.25 gives table[2] + 0.25 * (table[3] - table[2]). Entry j + 1 is read even
        // when the fraction is zero, so the table must extend one past the last whole position.
        T const k = std::trunc(pos[i]);
        int const j = static_cast<int>(k);
        out[i] = table[j] + (pos[i] - k) * (table[j + 1] - table[j]);
    }
}

template <typename T>
void ramp(T start, T step, T* out, unsigned n)
{
    // Computed from the index, not by repeated addition, so rounding errors do not accumulate.
    for (unsigned i = 0; i < n; ++i)
        out[i] = start + static_cast<T>(i) * step;
}

template <typename T>
void splitToInterleaved(T const* re, T const* im, T* out, unsigned n)
{
    // out must hold 2n elements.
    for (unsigned i = 0; i < n; ++i)
    {
        out[2 * i] = re[i];
        out[2 * i + 1] = im[i];
    }
}

template void min(float const*, float const*, float*, unsigned);
template void min(double const*, double const*, double*, unsigned);
template void crossfade(float const*, float const*, float, float*, unsigned);
template void crossfade(double const*, double const*, double, double*, unsigned);
template void truncToInt(float const*, int*, unsigned);
template void truncToInt(double const*, int*, unsigned);
template void intToFloating(int const*, float*, unsigned);
template void intToFloating(int const*, double*, unsigned);
template void linearInterp(float const*, float const*, float*, unsigned);
template void linearInterp(double const*, double const*, double*, unsigned);
template void ramp(float, float, float*, unsigned);
template void ramp(double, double, double*, unsigned);
template void splitToInterleaved(float const*, float const*, float*, unsigned);
template void splitToInterleaved(double const*, double const*, double*, unsigned);
} // namespace native
