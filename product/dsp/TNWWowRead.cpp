#include "product/dsp/TNWWowRead.h"

#include "dsp/TNWDoubleLanes.h"
#include "platform/maths/TNWPlatformCPU.h"

namespace tnw::wowread
{
namespace
{
using tnw::DoublePair;
using tnw::DoubleQuad;
using tnw::quadAt;

// The wow read: six points y[0..5] around the position (y[2] at its integer part, f the fraction),
// the fifth-order interpolation with its constant as given. Always inlined, so that the four-lane
// form takes the instruction set of the function that reads with it.
// Vectors pass by reference: by value, a 32-byte one would take a calling convention that differs
// with and without AVX.
template <typename V>
[[gnu::always_inline]] inline void interpolateSixPoints(V const (&y)[6], V const& f, V& result)
{
    V const c1 = 16.0 * (y[3] - y[1]) + 2.0 * (y[0] - y[4]);
    V const c2 = 16.0 * (y[3] + y[1]) - y[0] - 30.0 * y[2] - y[4];
    V const c3 = -9.0 * y[0] + 39.0 * y[1] - 70.0 * y[2] + 66.0 * y[3] - 33.0 * y[4] + 7.0 * y[5];
    V const c4 = 13.0 * y[0] - 64.0 * y[1] + 126.0 * y[2] - 124.0 * y[3] + 61.0 * y[4] - 12.0 * y[5];
    V const c5 = 5.0 * (y[5] - y[0]) + 50.0 * (y[3] - y[2]) + 25.0 * (y[1] - y[4]);
    result = y[2] + (f * 0.04166666666) * ((((c5 * f + c4) * f + c3) * f + c2) * f + c1);
}

/// Output samples from `i` on, two at a time; returns where it stopped.
unsigned interpolateWowPairs(double const* src, double const* p, double* out, unsigned i, unsigned n)
{
    for (; i + 2 <= n; i += 2)
    {
        int const k0 = int(p[i]), k1 = int(p[i + 1]);
        DoublePair const f = DoublePair{p[i], p[i + 1]} - DoublePair{double(k0), double(k1)};
        double const* y0 = src + k0 + int(i) - 2;
        double const* y1 = src + k1 + int(i) - 1;
        DoublePair y[6];
        if (k1 == k0)
            // The usual case: the second window is the first moved on by one sample, so each
            // pair of points is two neighbours in the line.
            for (unsigned j = 0; j < 6; ++j)
                y[j] = tnw::loadPair(y0 + j);
        else
            for (unsigned j = 0; j < 6; ++j)
                y[j] = DoublePair{y0[j], y1[j]};
        DoublePair r;
        interpolateSixPoints(y, f, r);
        out[i] = r[0];
        out[i + 1] = r[1];
    }
    return i;
}

/// The same four at a time with AVX (no fused operations: each lane's arithmetic, and so every
/// result, is bit for bit that of the two-lane form) where the four windows are one window moving
/// on by a sample each, as nearly always; other groups of four go through the two-lane form.
[[gnu::target("avx")]] unsigned interpolateWowQuads(double const* src, double const* p, double* out, unsigned n)
{
    unsigned i = 0;
    for (; i + 4 <= n; i += 4)
    {
        int const k = int(p[i]);
        if (int(p[i + 1]) != k || int(p[i + 2]) != k || int(p[i + 3]) != k)
        {
            interpolateWowPairs(src, p, out, i, i + 4);
            continue;
        }
        DoubleQuad const f = quadAt(p + i) - double(k);
        double const* y0 = src + k + int(i) - 2;
        DoubleQuad const y[6] = {quadAt(y0),     quadAt(y0 + 1), quadAt(y0 + 2),
                                 quadAt(y0 + 3), quadAt(y0 + 4), quadAt(y0 + 5)};
        DoubleQuad r;
        interpolateSixPoints(y, f, r);
        quadAt(out + i) = r;
    }
    return i;
}

} // namespace

void interpolate(double const* src, double const* p, double* out, unsigned n, bool fourAtATime)
{
    unsigned i = fourAtATime ? interpolateWowQuads(src, p, out, n) : 0;
    i = interpolateWowPairs(src, p, out, i, n);
    if (i < n)
    {
        // The last sample of an odd count in both lanes.
        int const k = int(p[i]);
        double const* y0 = src + k + int(i) - 2;
        DoublePair y[6];
        for (unsigned j = 0; j < 6; ++j)
            y[j] = DoublePair{y0[j], y0[j]};
        DoublePair r;
        interpolateSixPoints(y, DoublePair{p[i] - double(k), p[i] - double(k)}, r);
        out[i] = r[0];
    }
}

bool fourAtATime()
{
    return tnw::platform::processorLevel() >= 7;
}
} // namespace tnw::wowread
