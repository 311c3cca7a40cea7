// One element at a time. One copy per class: TNW_SCALAR_LOOPS names its accessor. Everything else
// sits in an anonymous namespace so that the copies built with different flags cannot be merged by
// the linker.
#include "bench/vector/signal/ScalarLoops.h"

namespace
{
// Runs each sample through the whole cascade before the next sample starts, filtering x in place.
// Stage j owns six coefficients at c + 6 * j and two delays at d + 2 * j; the delays stay in d, so
// a later call continues from where this one ended.
void biquad(double* x, unsigned n, double const* c, double* d, unsigned stages)
{
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < stages; ++j)
        {
            // The stride is six although k[3] is not read here.
            double const* k = c + 6 * j;
            double* s = d + 2 * j;
            double const v = x[i];
            double const y = k[0] * v + s[0];
            // s[0] needs the previous s[1], so it must be updated before s[1] is overwritten.
            s[0] = k[1] * v + s[1] - k[4] * y;
            s[1] = k[2] * v - k[5] * y;
            x[i] = y;
        }
}

void downsample2(float const* x1, float const* x2, int factor, float const* h, unsigned hLen, float* out1, float* out2,
                 unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        // The cast keeps the product signed; unsigned times int would be computed as unsigned.
        // With n = 512, factor = 4 and hLen = 64 the last window covers elements 2044 to 2107.
        float const* w1 = x1 + static_cast<long>(i) * factor;
        float const* w2 = x2 + static_cast<long>(i) * factor;
        float s1 = 0, s2 = 0;
        for (unsigned j = 0; j < hLen; ++j)
        {
            s1 += w1[j] * h[j];
            s2 += w2[j] * h[j];
        }
        out1[i] = s1;
        out2[i] = s2;
    }
}

float dotProduct(float const* a, float const* b, unsigned n)
{
    float s = 0;
    for (unsigned i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

void mulAdd2(float const* xRe, float const* xIm, float const* yRe, float const* yIm, float const* zRe, float const* zIm,
             float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        // Both accumulators add a complex product with the same z, real and imaginary parts held
        // in separate arrays.
        acc1Re[i] += xRe[i] * zRe[i] - xIm[i] * zIm[i];
        acc1Im[i] += xRe[i] * zIm[i] + xIm[i] * zRe[i];
        acc2Re[i] += yRe[i] * zRe[i] - yIm[i] * zIm[i];
        acc2Im[i] += yRe[i] * zIm[i] + yIm[i] * zRe[i];
    }
}
} // namespace

signalbench::ScalarLoops const& signalbench::TNW_SCALAR_LOOPS()
{
    static ScalarLoops const loops{biquad, downsample2, dotProduct, mulAdd2};
    return loops;
}
