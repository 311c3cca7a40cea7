// One element at a time, the straightforward way a caller would write each operation.
#include "ScalarLoops.h"

namespace SCALAR_NS
{
// Maps x to a table position and interpolates linearly between the two neighbouring entries;
// positions outside the table take the end entries. With scale 511.5 and offset 1023, x = 1 gives
// 1534.5, halfway between entries 1534 and 1535.
void tabi(double const* x, double scale, double offset, double const* t, unsigned len, double* out, unsigned n)
{
    // len must be at least 1, since len - 1 is unsigned and would wrap at 0.
    double const hi = double(len - 1);
    for (unsigned i = 0; i < n; ++i)
    {
        double const v = x[i] * scale + offset;
        if (v < 0.0)
            out[i] = t[0];
        else if (v < hi)
        {
            // Here 0 <= v < len - 1, so the conversion is defined and k + 1 is still a valid
            // index. A NaN fails both comparisons and takes the last entry.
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
        // The distance to the nearest integer lies in 0 to 0.5, so the result lies in 0 to peak.
        // For peak 0.5 and y = 0.75 it is 1 * 0.25 = 0.25.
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

// Coefficients run from the highest power down, and m must be at least 1 because c[m - 1] is read
// first. For c = {0.25, -0.5, 1.5, 0.125} and x = 2 the sum is 0.125 + 3 - 2 + 2 = 3.125.
template <typename T>
static void polyT(T const* x, T const* c, unsigned m, T* out, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        T const xs = x[i];
        T acc = c[m - 1];
        T p = xs;
        for (unsigned k = 1; k < m; ++k)
        {
            // p holds x to the power k at this point, so it is raised only after use.
            acc = acc + p * c[m - 1 - k];
            p = xs * p;
        }
        out[i] = acc;
    }
}

void poly(float const* x, float const* c, unsigned m, float* out, unsigned n) { polyT(x, c, m, out, n); }
void poly(double const* x, double const* c, unsigned m, double* out, unsigned n) { polyT(x, c, m, out, n); }
} // namespace SCALAR_NS
