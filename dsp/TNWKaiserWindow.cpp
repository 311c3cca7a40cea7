/*
 * Fills a Kaiser window point by point: besselI0Series gives each value, and its reciprocal at
 * beta scales them all.
 */
#include "dsp/TNWKaiserWindow.h"

#include <cassert>
#include <cmath>

namespace
{
// The 33-term series of the modified Bessel function of order 0, in long double.
long double besselI0Series(long double x)
{
    long double const halfX = x / 2.0L;
    long double term = 1.0L; // (x/2)^k / k!
    long double sum = 1.0L;
    for (int k = 1; k <= 32; ++k)
    {
        term *= halfX / static_cast<long double>(k);
        // Squaring the running term avoids separate factorials: x = 2 adds 1, then 0.25 for k = 2.
        sum += term * term;
    }
    return sum;
}
} // namespace

void kaiserWindow(double* out, unsigned n, bool halfWindow, double beta)
{
    assert(n >= 2 && "a Kaiser window needs at least two values");
    if (n < 2)
        return;
    long double const b = beta;
    long double const m = static_cast<long double>(n - 1);
    // Normalising with the same truncated series keeps the peak at 1 even where 33 terms fall
    // short.
    long double const norm = 1.0L / besselI0Series(b);
    for (unsigned i = 0; i < n; ++i)
    {
        long double const u = halfWindow ? static_cast<long double>(i) / 2.0L : static_cast<long double>(i);
        long double r = m * u - u * u;
        // A negative r would turn the square root into NaN.
        if (r < 0.0L)
            r = 0.0L;
        long double const w = besselI0Series(b * (2.0L / m) * std::sqrt(r)) * norm;
        if (halfWindow)
            out[n - 1 - i] = static_cast<double>(w);
        else
            out[i] = static_cast<double>(w);
    }
}
