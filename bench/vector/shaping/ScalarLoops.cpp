// One element at a time, the straightforward way a caller would write each operation. One copy
// per class: TNW_SCALAR_LOOPS names its accessor. Everything else sits in an anonymous namespace so
// that the copies built with different flags cannot be merged by the linker.
#include "bench/vector/shaping/ScalarLoops.h"

namespace
{
void tabi(double const* x, double scale, double offset, double const* t, unsigned len, double* out, unsigned n)
{
    double const hi = double(len - 1);
    for (unsigned i = 0; i < n; ++i)
    {
        double const v = x[i] * scale + offset;
        if (v < 0.0)
            out[i] = t[0];
        else if (v < hi)
        {
            unsigned const k = static_cast<unsigned>(v);
            double const f = v - double(k);
            out[i] = t[k] + f * (t[k + 1] - t[k]);
        }
        else
            out[i] = t[len - 1];
    }
}

void tri(double const* x, double peak, double frequency, double* out, unsigned n)
{
    double const h = peak + peak;
    for (unsigned i = 0; i < n; ++i)
    {
        double const y = x[i] * frequency;
        out[i] = h * __builtin_fabs(y - __builtin_nearbyint(y));
    }
}

void clip(float const* a, float lo, float hi, float* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        float const m = a[i] > lo ? a[i] : lo;
        out[i] = m < hi ? m : hi;
    }
}

template <typename T>
void poly(T const* x, T const* c, unsigned m, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T const xs = x[i];
        T acc = c[m - 1];
        T p = xs;
        for (unsigned k = 1; k < m; ++k)
        {
            acc = acc + p * c[m - 1 - k];
            p = xs * p;
        }
        out[i] = acc;
    }
}
} // namespace

shapingbench::ScalarLoops const& shapingbench::TNW_SCALAR_LOOPS()
{
    static ScalarLoops const loops{tabi, tri, clip, poly<float>, poly<double>};
    return loops;
}
