// Plain C++ block routines behind TNWPlatformVector.h. Unit-stride calls take a separate loop so
// that the compiler can vectorise them; every other stride walks element by element.
#include "TNWPlatformVector.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace tnw::platform
{
namespace
{
using Index = std::ptrdiff_t;

// The cast to the signed Index comes before the multiplication, so a negative stride gives a
// negative offset: element 3 at stride -2 lands at -6.
inline Index at(Length i, Stride s)
{
    return static_cast<Index>(i) * s;
}

// Element i is read before result i is written, so c may be the same array as a when both strides
// match. With n of 0 nothing is touched.
template <typename T, typename F>
inline void map1(T const* a, Stride sa, T* c, Stride sc, Length n, F f)
{
    // Both branches compute the same values; only the indexing differs, so a change to one has to
    // be made in the other as well.
    if (sa == 1 && sc == 1)
        for (Length i = 0; i < n; ++i)
            c[i] = f(a[i]);
    else
        for (Length i = 0; i < n; ++i)
            c[at(i, sc)] = f(a[at(i, sa)]);
}

// Calls f with the element of a first and that of b second. The order matters to callers whose
// function is not symmetric, such as div and interpolateScalar.
template <typename T, typename F>
inline void map2(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n, F f)
{
    if (sa == 1 && sb == 1 && sc == 1)
        for (Length i = 0; i < n; ++i)
            c[i] = f(a[i], b[i]);
    else
        for (Length i = 0; i < n; ++i)
            c[at(i, sc)] = f(a[at(i, sa)], b[at(i, sb)]);
}

// Subtracting from zero would not do here, because 0 - 0 is +0, while negating +0 gives -0.
template <typename T>
inline T signFlip(T v)
{
    return -v; // negation flips the sign bit only
}

// Floating to integer of type I: NaN gives 0, out-of-range values saturate.
template <typename I, typename T>
inline I saturate(T v)
{
    // Every int and short fits in a double exactly, so the limit tests below compare against the
    // true bounds of those types.
    double const d = static_cast<double>(v);
    // Only NaN differs from itself. The test has to come first, since NaN fails both range
    // comparisons and would otherwise reach the cast. It depends on IEEE comparison rules, which
    // fast-math compiler options may drop.
    if (d != d)
        return 0;
    // The limits are checked before the cast because converting an out-of-range floating value to
    // an integer is undefined in C++. For short, 40000 returns 32767 here.
    if (d >= static_cast<double>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    if (d <= static_cast<double>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    // For example, 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<I>(d); // in range: truncates toward zero
}

template <typename I, typename T>
inline I saturateNearest(T v)
{
    return saturate<I>(std::round(static_cast<double>(v)));
}

// Shared loop of the one-input vec functions, which take their length through a pointer. A zero or
// negative count does nothing, and y may be the same array as x.
template <typename T, typename F>
inline void forEach(T* y, T const* x, int const* n, F f)
{
    int const count = *n;
    for (int i = 0; i < count; ++i)
        y[i] = f(x[i]);
}
} // namespace

// ---- Element-wise arithmetic -----------------------------------------------------------------

template <typename T>
void add(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) { return x + y; });
}

// The sum is formed in unsigned arithmetic because signed overflow is undefined in C++. An
// overflowing sum wraps instead, so INT_MAX + 1 gives INT_MIN.
void addInt(int const* a, Stride sa, int const* b, Stride sb, int* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = static_cast<int>(static_cast<unsigned>(a[at(i, sa)]) + static_cast<unsigned>(b[at(i, sb)]));
}

template <typename T>
void mul(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) { return x * y; });
}

// The divisor is the first argument and the dividend the second, so the two are swapped on the way
// into map2. With divisor 2 and dividend 10 the result is 5.
template <typename T>
void div(T const* divisor, Stride sb, T const* dividend, Stride sa, T* c, Stride sc, Length n)
{
    map2(dividend, sa, divisor, sb, c, sc, n, [](T x, T y) { return x / y; });
}

template <typename T>
void divScalar(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n)
{
    // The scalar is read once before the loop, so the result stays consistent even if c overlaps
    // the place s points to. The other routines that take scalars by pointer do the same.
    T const d = *s;
    map1(a, sa, c, sc, n, [d](T x) { return x / d; });
}

template <typename T>
void mulScalar(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n)
{
    T const m = *s;
    map1(a, sa, c, sc, n, [m](T x) { return x * m; });
}

// Computes (a + b) * s: with a = 1, b = 2 and s = 10 the result is 30.
template <typename T>
void addThenScale(T const* a, Stride sa, T const* b, Stride sb, T const* s, T* d, Stride sd, Length n)
{
    T const m = *s;
    map2(a, sa, b, sb, d, sd, n, [m](T x, T y) { return (x + y) * m; });
}

// Computes a * m + c with the same m and c for the whole block: a = 3, m = 2 and c = 1 give 7.
template <typename T>
void scaleThenAdd(T const* a, Stride sa, T const* m, T const* c, T* d, Stride sd, Length n)
{
    T const mv = *m, cv = *c;
    map1(a, sa, d, sd, n, [mv, cv](T x) { return x * mv + cv; });
}

// Computes a * b - c. Three inputs do not fit map1 or map2, so the loop is written out here. All
// inputs of element i are read before e is written.
template <typename T>
void mulThenSub(T const* a, Stride sa, T const* b, Stride sb, T const* c, Stride sc, T* e, Stride se, Length n)
{
    for (Length i = 0; i < n; ++i)
        e[at(i, se)] = a[at(i, sa)] * b[at(i, sb)] - c[at(i, sc)];
}

template <typename T>
void neg(T const* a, Stride sa, T* c, Stride sc, Length n)
{
    map1(a, sa, c, sc, n, [](T x) { return signFlip(x); });
}

template <typename T>
void abs(T const* a, Stride sa, T* c, Stride sc, Length n)
{
    map1(a, sa, c, sc, n, [](T x) { return std::fabs(x); });
}

// The fraction keeps the sign of the input because trunc rounds toward zero: 2.75 gives 0.75 and
// -2.75 gives -0.75.
template <typename T>
void frac(T const* a, Stride sa, T* c, Stride sc, Length n)
{
    map1(a, sa, c, sc, n, [](T x) { return x - std::trunc(x); });
}

// The comparison is false when either value is NaN, and then y is taken. A NaN in a is therefore
// replaced by the element of b, while a NaN in b is passed on. min behaves the same way.
template <typename T>
void max(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) { return x > y ? x : y; });
}

// Returns the larger magnitude, not the element that had it, so the sign is lost: -5 and 3 give 5.
template <typename T>
void maxMag(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) {
        T const p = std::fabs(x), q = std::fabs(y);
        return p > q ? p : q;
    });
}

template <typename T>
void min(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) { return x < y ? x : y; });
}

template <typename T>
void clip(T const* a, Stride sa, T const* lo, T const* hi, T* d, Stride sd, Length n)
{
    T const l = *lo, h = *hi;
    // NaN fails both comparisons and passes through unchanged. With limits -1 and 1, an input of 3
    // gives 1 and -0.5 stays as it is.
    map1(a, sa, d, sd, n, [l, h](T x) { return x < l ? l : (x > h ? h : x); });
}

template <typename T>
void thresholdToZero(T const* a, Stride sa, T const* t, T* c, Stride sc, Length n)
{
    T const thr = *t;
    // A value equal to the threshold is kept. NaN fails the comparison and becomes 0.
    map1(a, sa, c, sc, n, [thr](T x) { return x >= thr ? x : T(0); });
}

template <typename T>
void threshold(T const* a, Stride sa, T const* t, T* c, Stride sc, Length n)
{
    T const thr = *t;
    // Works as a lower limit: values below the threshold are raised to it, and NaN becomes the
    // threshold too.
    map1(a, sa, c, sc, n, [thr](T x) { return x >= thr ? x : thr; });
}

// The output holds only +c or -c, and the input merely picks the sign. With t = 0 and c = 1,
// inputs 0.2, 0 and -3 give 1, 1 and -1.
template <typename T>
void thresholdSignedConstant(T const* a, Stride sa, T const* t, T const* c, T* d, Stride sd, Length n)
{
    T const thr = *t, k = *c;
    map1(a, sa, d, sd, n, [thr, k](T x) { return x >= thr ? k : signFlip(k); });
}

// A weight of 0 gives a, and larger weights move toward b: a = 10, b = 20 and t = 0.25 give 12.5.
// The weight is not limited to 0..1, so values outside that range extrapolate.
template <typename T>
void interpolateScalar(T const* a, Stride sa, T const* b, Stride sb, T const* t, T* d, Stride sd, Length n)
{
    T const w = *t;
    map2(a, sa, b, sb, d, sd, n, [w](T x, T y) { return x + w * (y - x); });
}

// The real and imaginary arrays are walked with the same stride sa. For 3 + 4i the result is 5.
template <typename T>
void complexAbs(SplitComplex<T> const* a, Stride sa, T* c, Stride sc, Length n)
{
    map2<T>(a->realp, sa, a->imagp, sa, c, sc, n, [](T x, T y) { return std::sqrt(x * x + y * y); });
}

// A conjugate value of -1 multiplies the conjugate of a by b; every other value gives the plain
// product. With a = 1 + 2i and b = 3 + 4i the plain product is -5 + 10i and the conjugated one is
// 11 - 2i.
template <typename T>
void complexMul(SplitComplex<T> const* a, Stride sa, SplitComplex<T> const* b, Stride sb,
                SplitComplex<T> const* c, Stride sc, Length n, int conjugate)
{
    T const* ar = a->realp;
    T const* ai = a->imagp;
    T const* br = b->realp;
    T const* bi = b->imagp;
    T* cr = c->realp;
    T* ci = c->imagp;
    if (conjugate == -1)
    {
        for (Length i = 0; i < n; ++i)
        {
            // All four parts are loaded before either output is written. Both outputs need xr and
            // xi, so writing cr first would spoil ci whenever c shares storage with a or b.
            T const xr = ar[at(i, sa)], xi = ai[at(i, sa)], yr = br[at(i, sb)], yi = bi[at(i, sb)];
            cr[at(i, sc)] = xr * yr + xi * yi;
            ci[at(i, sc)] = xr * yi - xi * yr;
        }
        return;
    }
    for (Length i = 0; i < n; ++i)
    {
        // As in the branch above, the inputs are copied to locals first so that an in-place
        // product stays correct.
        T const xr = ar[at(i, sa)], xi = ai[at(i, sa)], yr = br[at(i, sb)], yi = bi[at(i, sb)];
        cr[at(i, sc)] = xr * yr - xi * yi;
        ci[at(i, sc)] = xr * yi + xi * yr;
    }
}

// Each output is the sum of nf products of a and f, starting at element i of a, with f not
// reversed. With a = 1, 2, 3, 4, f = 1, 10 and nc = 3, the result is 21, 32, 43. A caller gets a
// reversed filter by pointing f at its last element and passing a negative sf. The input must hold
// nc + nf - 1 elements.
template <typename T>
void convolve(T const* a, Stride sa, T const* f, Stride sf, T* c, Stride sc, Length nc, Length nf)
{
    for (Length i = 0; i < nc; ++i)
    {
        // The window start moves by one input element per output. Later windows never reach back
        // before it, so c may be a itself if the strides match.
        T const* x = a + at(i, sa);
        T s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        Length p = 0;
        // Four running sums so the loop is not one long dependency chain.
        for (; p + 4 <= nf; p += 4)
        {
            s0 += x[at(p, sa)] * f[at(p, sf)];
            s1 += x[at(p + 1, sa)] * f[at(p + 1, sf)];
            s2 += x[at(p + 2, sa)] * f[at(p + 2, sf)];
            s3 += x[at(p + 3, sa)] * f[at(p + 3, sf)];
        }
        // Takes the up to three coefficients left over when nf is not a multiple of four; with nf
        // below 4 it does all the work.
        for (; p < nf; ++p)
            s0 += x[at(p, sa)] * f[at(p, sf)];
        // The order in which the partial sums are joined affects the last bits of the result, so
        // regrouping them can change outputs slightly.
        c[at(i, sc)] = (s0 + s1) + (s2 + s3);
    }
}

// Treats a and b as the two coordinates of a point and returns its distance from the origin, not
// the distance between a and b: 3 and 4 give 5.
template <typename T>
void distance(T const* a, Stride sa, T const* b, Stride sb, T* d, Stride sd, Length n)
{
    map2(a, sa, b, sb, d, sd, n, [](T x, T y) { return std::sqrt(x * x + y * y); });
}

// ---- Reductions ------------------------------------------------------------------------------

template <typename T>
void maxValue(T const* a, Stride sa, T* result, Length n)
{
    // Starting at minus infinity lets any larger element replace it, and it is also the result for
    // an empty block. NaN elements lose every comparison and are skipped.
    T m = -std::numeric_limits<T>::infinity();
    for (Length i = 0; i < n; ++i)
        if (a[at(i, sa)] > m)
            m = a[at(i, sa)];
    *result = m;
}

template <typename T>
void minValue(T const* a, Stride sa, T* result, Length n)
{
    // Mirror image of maxValue: an empty block gives plus infinity, and NaN elements are skipped.
    T m = std::numeric_limits<T>::infinity();
    for (Length i = 0; i < n; ++i)
        if (a[at(i, sa)] < m)
            m = a[at(i, sa)];
    *result = m;
}

template <typename T>
void maxMagValue(T const* a, Stride sa, T* result, Length n)
{
    // Magnitudes are never negative, so 0 is a sufficient start and the result for an empty block.
    T m = 0;
    for (Length i = 0; i < n; ++i)
        if (std::fabs(a[at(i, sa)]) > m)
            m = std::fabs(a[at(i, sa)]);
    *result = m;
}

template <typename T>
void sumValue(T const* a, Stride sa, T* result, Length n)
{
    T s = 0;
    for (Length i = 0; i < n; ++i)
        s += a[at(i, sa)];
    *result = s;
}

// Builds on sumValue, so a single NaN makes the mean NaN. With n of 0 the division is 0 / 0, which
// also gives NaN.
template <typename T>
void meanValue(T const* a, Stride sa, T* result, Length n)
{
    T s;
    sumValue(a, sa, &s, n);
    *result = s / static_cast<T>(n);
}

// Divides the sum of squares by n before taking the root: 1 and 7 give sqrt(50 / 2) = 5. As with
// meanValue, an n of 0 gives NaN.
template <typename T>
void rmsValue(T const* a, Stride sa, T* result, Length n)
{
    T s = 0;
    for (Length i = 0; i < n; ++i)
        s += a[at(i, sa)] * a[at(i, sa)];
    *result = std::sqrt(s / static_cast<T>(n));
}

namespace
{
// Common search behind the three ...ValueIndex functions: key transforms each element, and better
// decides whether it replaces the current best. The offset is already multiplied by the stride, so
// it indexes a directly: with values 3, 7, 8 at stride 2 the maximum is element 2 and the offset
// is 4. If the block is empty or all NaN, the result is start and the offset 0.
template <typename T, typename Key, typename Better>
void extremeIndex(T const* a, Stride sa, T* result, long* offset, Length n, T start, Key key, Better better)
{
    T best = start;
    Length where = 0;
    bool found = false;
    for (Length i = 0; i < n; ++i)
    {
        T const v = key(a[at(i, sa)]);
        // The first element that is not NaN is taken without comparing it to start. Otherwise a
        // block holding only minus infinity would never count as found in a maximum search. After
        // that a NaN loses the comparison, and a strict better keeps the first of equal elements.
        if (!found ? (v == v) : better(v, best))
        {
            best = v;
            where = i;
            found = true;
        }
    }
    *result = best;
    *offset = static_cast<long>(at(where, sa));
}
} // namespace

template <typename T>
void maxValueIndex(T const* a, Stride sa, T* result, long* offset, Length n)
{
    extremeIndex(a, sa, result, offset, n, -std::numeric_limits<T>::infinity(), [](T v) { return v; },
                 [](T v, T b) { return v > b; });
}

template <typename T>
void maxMagValueIndex(T const* a, Stride sa, T* result, long* offset, Length n)
{
    // The key is the magnitude, so the reported result is not signed: if -9 is the extreme
    // element, the result is 9 and the offset still points at the -9.
    extremeIndex(a, sa, result, offset, n, T(0), [](T v) { return std::fabs(v); },
                 [](T v, T b) { return v > b; });
}

template <typename T>
void minValueIndex(T const* a, Stride sa, T* result, long* offset, Length n)
{
    extremeIndex(a, sa, result, offset, n, std::numeric_limits<T>::infinity(), [](T v) { return v; },
                 [](T v, T b) { return v < b; });
}

// ---- Conversions and copies ------------------------------------------------------------------

template <typename T>
void intToFloating(int const* a, Stride sa, T* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = static_cast<T>(a[at(i, sa)]);
}

template <typename T>
void floatingToIntTrunc(T const* a, Stride sa, int* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = saturate<int>(a[at(i, sa)]);
}

// Rounds halves away from zero, unlike vecNearest, which follows the current rounding mode. For
// 2.5 this gives 3, whereas vecNearest gives 2 in the default mode.
template <typename T>
void floatingToIntNearest(T const* a, Stride sa, int* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = saturateNearest<int>(a[at(i, sa)]);
}

template <typename T>
void floatingToShortTrunc(T const* a, Stride sa, short* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = saturate<short>(a[at(i, sa)]);
}

template <typename T>
void floatingToShortNearest(T const* a, Stride sa, short* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = saturateNearest<short>(a[at(i, sa)]);
}

void doubleToFloat(double const* a, Stride sa, float* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = static_cast<float>(a[at(i, sa)]);
}

void floatToDouble(float const* a, Stride sa, double* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = static_cast<double>(a[at(i, sa)]);
}

// Increments may be zero or negative. An incx of 0 repeats x[0] across y, which makes this usable
// as a fill.
template <typename T>
void copyStrided(int n, T const* x, int incx, T* y, int incy)
{
    if (n <= 0)
        return;
    if (incx == 1 && incy == 1)
    {
        // memmove rather than memcpy, so x and y may overlap in the contiguous case.
        std::memmove(y, x, static_cast<std::size_t>(n) * sizeof(T));
        return;
    }
    // A negative increment starts at the far end of the array, as strided copies do.
    Index ix = incx < 0 ? static_cast<Index>(1 - n) * incx : 0;
    // With n = 4 and an increment of -2 the start is (1 - 4) * -2 = 6, and the walk visits 6, 4,
    // 2, 0. The pointer passed in is thus still the lowest address used.
    Index iy = incy < 0 ? static_cast<Index>(1 - n) * incy : 0;
    for (int i = 0; i < n; ++i, ix += incx, iy += incy)
        y[iy] = x[ix];
}

// The stride sc counts single values, not pairs, so tightly packed pairs need sc = 2. With c = 1,
// 2, 3, 4, sc = 2 and sz = 1, the real parts are 1, 3 and the imaginary parts 2, 4.
template <typename T>
void interleavedToSplit(T const* c, Stride sc, SplitComplex<T> const* z, Stride sz, Length n)
{
    T* re = z->realp;
    T* im = z->imagp;
    for (Length i = 0; i < n; ++i)
    {
        re[at(i, sz)] = c[at(i, sc)];
        im[at(i, sz)] = c[at(i, sc) + 1];
    }
}

// Inverse of interleavedToSplit, with the same rule that sc counts single values, so packed output
// needs sc = 2.
template <typename T>
void splitToInterleaved(SplitComplex<T> const* z, Stride sz, T* c, Stride sc, Length n)
{
    T const* re = z->realp;
    T const* im = z->imagp;
    for (Length i = 0; i < n; ++i)
    {
        c[at(i, sc)] = re[at(i, sz)];
        c[at(i, sc) + 1] = im[at(i, sz)];
    }
}

// ---- Interpolation and lookup ----------------------------------------------------------------

template <typename T>
void linearInterp(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n, Length /*m*/)
{
    for (Length i = 0; i < n; ++i)
    {
        T const p = b[at(i, sb)];
        T const k = std::trunc(p);
        T const f = p - k;
        Index const j = static_cast<Index>(k);
        // Entry j + 1 is read even when the fraction is 0, so a position on the last entry would
        // read one past it.
        c[at(i, sc)] = a[j] + f * (a[j + 1] - a[j]);
    }
}

// Fits a parabola through entries j - 1, j and j + 1. At a fraction of 0.5 the weights are -0.125,
// 0.75 and 0.375, which add up to 1; at 0 only a[j] counts. Positions must be at least 1 because
// a[j - 1] is read, and entry j + 1 must exist.
template <typename T>
void quadraticInterp(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n, Length /*m*/)
{
    for (Length i = 0; i < n; ++i)
    {
        T const p = b[at(i, sb)];
        T const k = std::trunc(p);
        T const f = p - k;
        Index const j = static_cast<Index>(k);
        T const f2 = f * f;
        c[at(i, sc)] = a[j - 1] * ((f2 - f) * T(0.5)) + a[j] * (T(1) - f2) + a[j + 1] * ((f2 + f) * T(0.5));
    }
}

// Maps each input to a table position with a * s + o, then interpolates linearly. Positions
// outside the table take its first or last entry.
template <typename T>
void tableInterp(T const* a, Stride sa, T const* s, T const* o, T const* table, Length m,
                 T* d, Stride sd, Length n)
{
    T const scale = *s, offset = *o;
    // Positions at or beyond the last entry are handled before interpolating, so table[j + 1]
    // stays inside the table. With m = 5, position 3.5 blends entries 3 and 4, and position 4
    // returns entry 4 directly.
    T const last = static_cast<T>(m - 1);
    for (Length i = 0; i < n; ++i)
    {
        T const q = a[at(i, sa)] * scale + offset;
        T r;
        if (q < T(0))
            r = table[0];
        else if (q >= last)
            r = table[m - 1];
        else
        {
            T const k = std::trunc(q);
            Index const j = static_cast<Index>(k);
            r = table[j] + (q - k) * (table[j + 1] - table[j]);
        }
        d[at(i, sd)] = r;
    }
}

// Picks entries without blending: the fraction is dropped, so 2.9 selects a[2]. The values in b
// are not range-checked and must be valid indices of a.
template <typename T>
void indexLookup(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = a[static_cast<Index>(std::trunc(b[at(i, sb)]))];
}

// ---- Scans, ramps, fills and windows ---------------------------------------------------------

template <typename T>
void runningSum(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n)
{
    // Needed because c[0] is written before the loop, which would touch an empty output.
    if (n == 0)
        return;
    T const w = *s;
    T acc = 0;
    c[0] = acc;
    for (Length i = 1; i < n; ++i)
    {
        acc = acc + w * a[at(i, sa)];
        c[at(i, sc)] = acc;
    }
}

// Each output sums w consecutive inputs, so a must hold n + w - 1 elements. With a = 1, 2, 3, 4, w
// = 2 and n = 3 the result is 3, 5, 7. Every window is summed afresh, which costs n * w additions
// but keeps rounding errors from carrying over between outputs.
template <typename T>
void slidingSum(T const* a, Stride sa, T* c, Stride sc, Length n, Length w)
{
    for (Length i = 0; i < n; ++i)
    {
        T s = 0;
        for (Length j = 0; j < w; ++j)
            s += a[at(i + j, sa)];
        c[at(i, sc)] = s;
    }
}

template <typename T>
void reverse(T* c, Stride sc, Length n)
{
    // j starts one past the end and is lowered inside the loop, so n - 1 is never formed and an n
    // of 0 cannot wrap around. With n = 5 the swaps are 0 with 4 and 1 with 3; the middle element
    // stays.
    for (Length i = 0, j = n; i + 1 < j; ++i)
    {
        --j;
        T const t = c[at(i, sc)];
        c[at(i, sc)] = c[at(j, sc)];
        c[at(j, sc)] = t;
    }
}

template <typename T>
void ramp(T const* start, T const* step, T* c, Stride sc, Length n)
{
    T const a = *start, b = *step;
    // Multiplies by the index instead of adding the step repeatedly, so rounding errors do not
    // build up along the block.
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = a + static_cast<T>(i) * b;
}

template <typename T>
void clear(T* c, Stride sc, Length n)
{
    // An all-zero bit pattern is +0 in IEEE floating point, so a contiguous block can be cleared
    // bytewise. Other strides write only their own elements and leave those in between untouched.
    if (sc == 1)
    {
        // memset requires a valid pointer even for zero bytes, so an empty block skips the call.
        if (n != 0)
            std::memset(c, 0, n * sizeof(T));
        return;
    }
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = T(0);
}

void fillInt(int const* v, int* c, Stride sc, Length n)
{
    int const x = *v;
    for (Length i = 0; i < n; ++i)
        c[at(i, sc)] = x;
}

// Produces the periodic form: the divisor is n, not n - 1, so the closing zero is left out. With n
// = 4 the window is 0, 0.5, 1, 0.5.
template <typename T>
void hannWindow(T* c, Length n)
{
    // Extended precision keeps the window's exact points exact (0.5 at a quarter, 1 at the middle)
    // after rounding to T.
    long double const w = 2.0L * 3.14159265358979323846264338327950288L / static_cast<long double>(n);
    for (Length i = 0; i < n; ++i)
        c[i] = static_cast<T>(0.5L * (1.0L - std::cos(w * static_cast<long double>(i))));
}

// ---- Element-wise mathematical functions -----------------------------------------------------

template <typename T>
void vecSin(T* y, T const* x, int const* n)
{
    forEach(y, x, n, [](T v) { return std::sin(v); });
}
template <typename T>
void vecCos(T* y, T const* x, int const* n)
{
    forEach(y, x, n, [](T v) { return std::cos(v); });
}
template <typename T>
void vecSinCos(T* s, T* c, T const* x, int const* n)
{
    int const count = *n;
    for (int i = 0; i < count; ++i)
    {
        // The input is copied first because s or c may be the same array as x; without the copy
        // the cosine could be taken of the sine just written.
        T const v = x[i];
        s[i] = std::sin(v);
        c[i] = std::cos(v);
    }
}
template <typename T>
void vecExp(T* y, T const* x, int const* n)
{
    forEach(y, x, n, [](T v) { return std::exp(v); });
}
template <typename T>
void vecLog(T* y, T const* x, int const* n)
{
    forEach(y, x, n, [](T v) { return std::log(v); });
}
template <typename T>
void vecAtan(T* y, T const* x, int const* n)
{
    forEach(y, x, n, [](T v) { return std::atan(v); });
}
// The first input a is the ordinate and b the abscissa, as in std::atan2, so the signs of both
// select the quadrant: a = 1 and b = -1 give three quarters of pi.
template <typename T>
void vecAtan2(T* y, T const* a, T const* b, int const* n)
{
    int const count = *n;
    for (int i = 0; i < count; ++i)
        y[i] = std::atan2(a[i], b[i]);
}
template <typename T>
void vecSqrt(T* y, T const* x, int const* n)
{
    forEach(y, x, n, [](T v) { return std::sqrt(v); });
}
// An input of +0 gives plus infinity, and a negative input gives NaN.
template <typename T>
void vecRsqrt(T* y, T const* x, int const* n)
{
    forEach(y, x, n, [](T v) { return T(1) / std::sqrt(v); });
}
template <typename T>
void vecFloor(T* y, T const* x, int const* n)
{
    forEach(y, x, n, [](T v) { return std::floor(v); });
}
// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
template <typename T>
void vecNearest(T* y, T const* x, int const* n)
{
    forEach(y, x, n, [](T v) { return std::nearbyint(v); });
}
template <typename T>
void vecCopySign(T* y, T const* mag, T const* sign, int const* n)
{
    int const count = *n;
    for (int i = 0; i < count; ++i)
        y[i] = std::copysign(mag[i], sign[i]);
}
// The exponent array comes before the base array, the reverse of std::pow. With exponent 3 and
// base 2 the result is 8.
template <typename T>
void vecPow(T* y, T const* exponent, T const* base, int const* n)
{
    int const count = *n;
    for (int i = 0; i < count; ++i)
        y[i] = std::pow(base[i], exponent[i]);
}

// ---- Instances -------------------------------------------------------------------------------

#define TNW_PLATFORM_INSTANCES(T)                                                                                   \
    template void add<T>(T const*, Stride, T const*, Stride, T*, Stride, Length);                                  \
    template void mul<T>(T const*, Stride, T const*, Stride, T*, Stride, Length);                                  \
    template void div<T>(T const*, Stride, T const*, Stride, T*, Stride, Length);                                  \
    template void divScalar<T>(T const*, Stride, T const*, T*, Stride, Length);                                    \
    template void mulScalar<T>(T const*, Stride, T const*, T*, Stride, Length);                                    \
    template void addThenScale<T>(T const*, Stride, T const*, Stride, T const*, T*, Stride, Length);               \
    template void scaleThenAdd<T>(T const*, Stride, T const*, T const*, T*, Stride, Length);                       \
    template void mulThenSub<T>(T const*, Stride, T const*, Stride, T const*, Stride, T*, Stride, Length);         \
    template void neg<T>(T const*, Stride, T*, Stride, Length);                                                    \
    template void abs<T>(T const*, Stride, T*, Stride, Length);                                                    \
    template void frac<T>(T const*, Stride, T*, Stride, Length);                                                   \
    template void max<T>(T const*, Stride, T const*, Stride, T*, Stride, Length);                                  \
    template void maxMag<T>(T const*, Stride, T const*, Stride, T*, Stride, Length);                               \
    template void min<T>(T const*, Stride, T const*, Stride, T*, Stride, Length);                                  \
    template void clip<T>(T const*, Stride, T const*, T const*, T*, Stride, Length);                               \
    template void thresholdToZero<T>(T const*, Stride, T const*, T*, Stride, Length);                              \
    template void threshold<T>(T const*, Stride, T const*, T*, Stride, Length);                                    \
    template void thresholdSignedConstant<T>(T const*, Stride, T const*, T const*, T*, Stride, Length);            \
    template void interpolateScalar<T>(T const*, Stride, T const*, Stride, T const*, T*, Stride, Length);          \
    template void complexAbs<T>(SplitComplex<T> const*, Stride, T*, Stride, Length);                               \
    template void complexMul<T>(SplitComplex<T> const*, Stride, SplitComplex<T> const*, Stride,                    \
                                SplitComplex<T> const*, Stride, Length, int);                                      \
    template void convolve<T>(T const*, Stride, T const*, Stride, T*, Stride, Length, Length);                     \
    template void distance<T>(T const*, Stride, T const*, Stride, T*, Stride, Length);                             \
    template void maxValue<T>(T const*, Stride, T*, Length);                                                       \
    template void minValue<T>(T const*, Stride, T*, Length);                                                       \
    template void maxMagValue<T>(T const*, Stride, T*, Length);                                                    \
    template void meanValue<T>(T const*, Stride, T*, Length);                                                      \
    template void rmsValue<T>(T const*, Stride, T*, Length);                                                       \
    template void sumValue<T>(T const*, Stride, T*, Length);                                                       \
    template void maxValueIndex<T>(T const*, Stride, T*, long*, Length);                                           \
    template void maxMagValueIndex<T>(T const*, Stride, T*, long*, Length);                                        \
    template void minValueIndex<T>(T const*, Stride, T*, long*, Length);                                           \
    template void intToFloating<T>(int const*, Stride, T*, Stride, Length);                                        \
    template void floatingToIntTrunc<T>(T const*, Stride, int*, Stride, Length);                                   \
    template void floatingToIntNearest<T>(T const*, Stride, int*, Stride, Length);                                 \
    template void floatingToShortTrunc<T>(T const*, Stride, short*, Stride, Length);                               \
    template void floatingToShortNearest<T>(T const*, Stride, short*, Stride, Length);                             \
    template void copyStrided<T>(int, T const*, int, T*, int);                                                     \
    template void interleavedToSplit<T>(T const*, Stride, SplitComplex<T> const*, Stride, Length);                 \
    template void splitToInterleaved<T>(SplitComplex<T> const*, Stride, T*, Stride, Length);                       \
    template void linearInterp<T>(T const*, T const*, Stride, T*, Stride, Length, Length);                         \
    template void quadraticInterp<T>(T const*, T const*, Stride, T*, Stride, Length, Length);                      \
    template void tableInterp<T>(T const*, Stride, T const*, T const*, T const*, Length, T*, Stride, Length);       \
    template void indexLookup<T>(T const*, T const*, Stride, T*, Stride, Length);                                  \
    template void runningSum<T>(T const*, Stride, T const*, T*, Stride, Length);                                   \
    template void slidingSum<T>(T const*, Stride, T*, Stride, Length, Length);                                     \
    template void reverse<T>(T*, Stride, Length);                                                                  \
    template void ramp<T>(T const*, T const*, T*, Stride, Length);                                                 \
    template void clear<T>(T*, Stride, Length);                                                                    \
    template void hannWindow<T>(T*, Length);                                                                       \
    template void vecSin<T>(T*, T const*, int const*);                                                             \
    template void vecCos<T>(T*, T const*, int const*);                                                             \
    template void vecSinCos<T>(T*, T*, T const*, int const*);                                                      \
    template void vecExp<T>(T*, T const*, int const*);                                                             \
    template void vecLog<T>(T*, T const*, int const*);                                                             \
    template void vecAtan<T>(T*, T const*, int const*);                                                            \
    template void vecAtan2<T>(T*, T const*, T const*, int const*);                                                 \
    template void vecSqrt<T>(T*, T const*, int const*);                                                            \
    template void vecRsqrt<T>(T*, T const*, int const*);                                                           \
    template void vecFloor<T>(T*, T const*, int const*);                                                           \
    template void vecNearest<T>(T*, T const*, int const*);                                                         \
    template void vecCopySign<T>(T*, T const*, T const*, int const*);                                              \
    template void vecPow<T>(T*, T const*, T const*, int const*);

// The template bodies exist only in this source file, so other files can link only to the
// instances made here. A new public template needs its own line in the macro; the plain functions
// such as addInt and fillInt do not.
TNW_PLATFORM_INSTANCES(float)
TNW_PLATFORM_INSTANCES(double)
#undef TNW_PLATFORM_INSTANCES

} // namespace tnw::platform
