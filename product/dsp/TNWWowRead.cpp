#include "product/dsp/TNWWowRead.h"

#include <algorithm>
#include <immintrin.h>

#include "dsp/TNWDoubleLanes.h"
#include "platform/maths/TNWPlatformCPU.h"

namespace tnw::wowread
{
namespace
{
using tnw::DoublePair;

// The wow read: six points y[0..5] around the position (y[2] at its integer part, f the fraction),
// the fifth-order interpolation with its constant as given. Always inlined, so that the wide
// forms take the instruction set of the function that reads with them (which flattens every call
// it makes, the lane helpers below included).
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

/// The oversampled read: three points around the position, f its fraction.
template <typename V>
[[gnu::always_inline]] inline void interpolateThreePoints(V const& below, V const& at, V const& above, V const& f,
                                                          V& result)
{
    V const f2 = f * f;
    result = below * ((f2 - f) * 0.5) + at * (1.0 - f2) + above * ((f2 + f) * 0.5);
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

/// The oversampled read from `i` on, two at a time; returns where it stopped.
unsigned quadraticPairs(double const* src, double const* p, double* out, unsigned i, unsigned n)
{
    for (; i + 2 <= n; i += 2)
    {
        DoublePair const q = DoublePair{p[i], p[i + 1]} + DoublePair{double(i), double(i + 1)};
        int const j0 = int(q[0]), j1 = int(q[1]);
        DoublePair const f = q - DoublePair{double(j0), double(j1)};
        DoublePair const below{src[j0 - 1], src[j1 - 1]}, at{src[j0], src[j1]}, above{src[j0 + 1], src[j1 + 1]};
        DoublePair r;
        interpolateThreePoints(below, at, above, f, r);
        out[i] = r[0];
        out[i + 1] = r[1];
    }
    return i;
}

// The wide forms. Their lane helpers return wide vectors by value: every call is flattened into a
// function compiled for the width's instruction set, so no such value crosses a call. GCC's
// AVX-512 conversions pass an undefined vector as their unused merge operand, which its
// uninitialised-use warning takes for a read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// A group of W samples reads W windows at once when they are one window moving
// on by a sample per lane, give or take one sample: the lanes whose integer part is one above the
// group's lowest take the next sample of the line (a blend of two neighbouring loads). A group
// spread wider, or not in order, returns false and goes two at a time.

/// Four lanes with AVX.
struct Quad
{
    using V = __m256d;
    using Mask = __m256d;
    static constexpr unsigned lanes = 4;
    [[gnu::target("avx")]] static V load(double const* p) { return _mm256_loadu_pd(p); }
    [[gnu::target("avx")]] static void store(double* p, V const& v) { _mm256_storeu_pd(p, v); }
    /// double(int(v)) in every lane.
    [[gnu::target("avx")]] static V truncated(V const& v)
    {
        return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(v));
    }
    [[gnu::target("avx")]] static V lane() { return _mm256_set_pd(3.0, 2.0, 1.0, 0.0); }
    [[gnu::target("avx")]] static V splat(double v) { return _mm256_set1_pd(v); }
    [[gnu::target("avx")]] static Mask equal(V const& a, V const& b)
    {
        return _mm256_cmp_pd(a, b, _CMP_EQ_OQ);
    }
    [[gnu::target("avx")]] static bool all(Mask const& a, Mask const& b)
    {
        return _mm256_movemask_pd(_mm256_or_pd(a, b)) == 0xF;
    }
    [[gnu::target("avx")]] static bool none(Mask const& m) { return _mm256_movemask_pd(m) == 0; }
    [[gnu::target("avx")]] static V blend(Mask const& m, V const& a, V const& b)
    {
        return _mm256_blendv_pd(a, b, m);
    }
};

/// Eight lanes with AVX-512F.
struct Oct
{
    using V = __m512d;
    using Mask = __mmask8;
    static constexpr unsigned lanes = 8;
    [[gnu::target("avx512f")]] static V load(double const* p) { return _mm512_loadu_pd(p); }
    [[gnu::target("avx512f")]] static void store(double* p, V const& v) { _mm512_storeu_pd(p, v); }
    /// double(int(v)) in every lane.
    [[gnu::target("avx512f")]] static V truncated(V const& v)
    {
        return _mm512_cvtepi32_pd(_mm512_cvttpd_epi32(v));
    }
    [[gnu::target("avx512f")]] static V lane()
    {
        return _mm512_set_pd(7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.0);
    }
    [[gnu::target("avx512f")]] static V splat(double v) { return _mm512_set1_pd(v); }
    [[gnu::target("avx512f")]] static Mask equal(V const& a, V const& b)
    {
        return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ);
    }
    [[gnu::target("avx512f")]] static bool all(Mask a, Mask b) { return Mask(a | b) == 0xFF; }
    [[gnu::target("avx512f")]] static bool none(Mask m) { return m == 0; }
    [[gnu::target("avx512f")]] static V blend(Mask m, V const& a, V const& b)
    {
        return _mm512_mask_blend_pd(m, a, b);
    }
};

/// `count` windows of W samples from `first` on, window j at first + j, the lanes in `step` taking
/// window j + 1 instead (one more load when any lane steps).
template <typename W, unsigned count>
inline void loadWindows(double const* first, typename W::Mask const& step,
                                               typename W::V (&y)[count])
{
    if (W::none(step))
        for (unsigned j = 0; j < count; ++j)
            y[j] = W::load(first + j);
    else
    {
        typename W::V below = W::load(first);
        for (unsigned j = 0; j < count; ++j)
        {
            typename W::V const above = W::load(first + j + 1);
            y[j] = W::blend(step, below, above);
            below = above;
        }
    }
}

/// The host-rate read of W samples from i; false (nothing written) when the group is spread wider.
template <typename W>
inline bool sixPointGroup(double const* src, double const* p, double* out, unsigned i)
{
    using V = typename W::V;
    V const position = W::load(p + i);
    V const whole = W::truncated(position);
    int const k = std::min(int(p[i]), int(p[i + W::lanes - 1]));
    auto const step = W::equal(whole, W::splat(double(k) + 1.0));
    if (!W::all(step, W::equal(whole, W::splat(double(k)))))
        return false;
    V y[6];
    loadWindows<W>(src + k + int(i) - 2, step, y);
    V r;
    interpolateSixPoints(y, V(position - whole), r);
    W::store(out + i, r);
    return true;
}

/// The oversampled read of W samples from i; false (nothing written) when the group is spread wider.
template <typename W>
inline bool quadraticGroup(double const* src, double const* p, double* out, unsigned i)
{
    using V = typename W::V;
    // Lane l reads at p[i + l] + (i + l), the sum rounded; k is its integer part less i + l.
    V const index = W::splat(double(i)) + W::lane();
    V const position = W::load(p + i) + index;
    V const whole = W::truncated(position);
    unsigned const last = i + W::lanes - 1;
    int const k = std::min(int(p[i] + double(i)) - int(i), int(p[last] + double(last)) - int(last));
    V const expected = W::splat(double(k)) + index;
    auto const step = W::equal(whole, expected + 1.0);
    if (!W::all(step, W::equal(whole, expected)))
        return false;
    V y[3];
    loadWindows<W>(src + k + int(i) - 1, step, y);
    V r;
    interpolateThreePoints(y[0], y[1], y[2], V(position - whole), r);
    W::store(out + i, r);
    return true;
}

/// The host-rate read: its wide group and its two-at-a-time form.
struct SixPoint
{
    template <typename W>
    static bool group(double const* src, double const* p, double* out, unsigned i)
    {
        return sixPointGroup<W>(src, p, out, i);
    }
    static unsigned pairs(double const* src, double const* p, double* out, unsigned i, unsigned n)
    {
        return interpolateWowPairs(src, p, out, i, n);
    }
};

/// The oversampled read: its wide group and its two-at-a-time form.
struct Quadratic
{
    template <typename W>
    static bool group(double const* src, double const* p, double* out, unsigned i)
    {
        return quadraticGroup<W>(src, p, out, i);
    }
    static unsigned pairs(double const* src, double const* p, double* out, unsigned i, unsigned n)
    {
        return quadraticPairs(src, p, out, i, n);
    }
};

/// Whole groups of W samples from i, a group spread too wide two at a time; returns where it
/// stopped.
template <typename W, typename Read>
inline unsigned readGroups(double const* src, double const* p, double* out, unsigned i, unsigned n)
{
    for (; i + W::lanes <= n; i += W::lanes)
        if (!Read::template group<W>(src, p, out, i))
            Read::pairs(src, p, out, i, i + W::lanes);
    return i;
}

template <typename Read>
[[gnu::target("avx"), gnu::flatten]] unsigned readQuads(double const* src, double const* p, double* out, unsigned i,
                                                       unsigned n)
{
    return readGroups<Quad, Read>(src, p, out, i, n);
}

template <typename Read>
[[gnu::target("avx512f"), gnu::flatten]] unsigned readOcts(double const* src, double const* p, double* out,
                                                          unsigned i, unsigned n)
{
    return readGroups<Oct, Read>(src, p, out, i, n);
}

/// Eight, then four, then two at a time as far as `lanes` allows; returns where it stopped (n, or
/// n - 1 for an odd count).
template <typename Read>
unsigned readWide(double const* src, double const* p, double* out, unsigned n, unsigned lanes)
{
    unsigned i = lanes >= 8 ? readOcts<Read>(src, p, out, 0, n) : 0;
    if (lanes >= 4)
        i = readQuads<Read>(src, p, out, i, n);
    return Read::pairs(src, p, out, i, n);
}
#pragma GCC diagnostic pop
} // namespace

void interpolate(double const* src, double const* p, double* out, unsigned n, unsigned lanes)
{
    unsigned const i = readWide<SixPoint>(src, p, out, n, lanes);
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

void interpolateQuadratic(double const* src, double const* p, double* out, unsigned n, unsigned lanes)
{
    unsigned const i = readWide<Quadratic>(src, p, out, n, lanes);
    if (i < n)
    {
        double const q = p[i] + double(i);
        int const j = int(q);
        interpolateThreePoints(src[j - 1], src[j], src[j + 1], q - double(j), out[i]);
    }
}

unsigned widestLanes()
{
    int const level = tnw::platform::processorLevel();
    return level >= 9 ? 8u : level >= 7 ? 4u : 2u;
}
} // namespace tnw::wowread
