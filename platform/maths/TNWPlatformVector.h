// Platform vector routines: the narrow set of block routines (arithmetic, reductions, conversions,
// interpolation, table lookup, running and sliding sums, split and interleave, windows, fills and
// strided copies) that the vector library and the DSP call beside their own kernels.
//
// Conventions shared by every routine here:
// - Each exists for float and for double (overloads of one name); integer forms are named so.
// - Every array argument is followed by its stride in elements (signed: -1 walks backwards from
//   the address given, 2 reads or writes interleaved pairs); the count comes last.
// - Scalar operands are taken by address and only read.
// - n = 0 reads and writes nothing, except the reductions, which still store their result.
// - Routines keep no state and report nothing; they may run on any number of threads at once.
//   Element-wise routines allow an output to be the very same array as an input.
#pragma once

#include "platform/maths/TNWPlatformRoutines.h"

namespace tnw::platform
{
/// Makes the class's routines the active ones (for every thread). The load chooses the
/// processor's class before main; tests and benchmarks may switch to any class the processor has,
/// never while other threads run platform routines.
void useInstructionSet(InstructionSet set);

/// The class whose routines run now.
InstructionSet activeInstructionSet();

// ---- Element-wise arithmetic -----------------------------------------------------------------

/// c[i] = a[i] + b[i].
template <typename T>
inline void add(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    active<T>().add(a, sa, b, sb, c, sc, n);
}
/// c[i] = a[i] + b[i] on 32-bit integers, wrapping.
inline void addInt(int const* a, Stride sa, int const* b, Stride sb, int* c, Stride sc, Length n)
{
    activeRoutines->addInt(a, sa, b, sb, c, sc, n);
}
/// c[i] = a[i] * b[i].
template <typename T>
inline void mul(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    active<T>().mul(a, sa, b, sb, c, sc, n);
}
/// c[i] = a[i] / b[i]. The divisor array comes FIRST: div(b, sb, a, sa, c, sc, n).
template <typename T>
inline void div(T const* divisor, Stride sb, T const* dividend, Stride sa, T* c, Stride sc, Length n)
{
    active<T>().div(divisor, sb, dividend, sa, c, sc, n);
}
/// c[i] = a[i] / *s.
template <typename T>
inline void divScalar(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n)
{
    active<T>().divScalar(a, sa, s, c, sc, n);
}
/// c[i] = a[i] * *s.
template <typename T>
inline void mulScalar(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n)
{
    active<T>().mulScalar(a, sa, s, c, sc, n);
}
/// d[i] = (a[i] + b[i]) * *s.
template <typename T>
inline void addThenScale(T const* a, Stride sa, T const* b, Stride sb, T const* s, T* d, Stride sd, Length n)
{
    active<T>().addThenScale(a, sa, b, sb, s, d, sd, n);
}
/// d[i] = a[i] * *m + *c.
template <typename T>
inline void scaleThenAdd(T const* a, Stride sa, T const* m, T const* c, T* d, Stride sd, Length n)
{
    active<T>().scaleThenAdd(a, sa, m, c, d, sd, n);
}
/// e[i] = a[i] * b[i] - c[i].
template <typename T>
inline void mulThenSub(T const* a, Stride sa, T const* b, Stride sb, T const* c, Stride sc, T* e, Stride se, Length n)
{
    active<T>().mulThenSub(a, sa, b, sb, c, sc, e, se, n);
}
/// c[i] = -a[i] (sign bit flipped).
template <typename T>
inline void neg(T const* a, Stride sa, T* c, Stride sc, Length n)
{
    active<T>().neg(a, sa, c, sc, n);
}
/// c[i] = |a[i]| (sign bit cleared).
template <typename T>
inline void abs(T const* a, Stride sa, T* c, Stride sc, Length n)
{
    active<T>().abs(a, sa, c, sc, n);
}
/// c[i] = a[i] - trunc(a[i]); keeps the sign of a[i].
template <typename T>
inline void frac(T const* a, Stride sa, T* c, Stride sc, Length n)
{
    active<T>().frac(a, sa, c, sc, n);
}
/// c[i] = larger of a[i], b[i] (b[i] when they are equal or either is NaN).
template <typename T>
inline void max(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    active<T>().max(a, sa, b, sb, c, sc, n);
}
/// c[i] = larger of |a[i]|, |b[i]| as a magnitude.
template <typename T>
inline void maxMag(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    active<T>().maxMag(a, sa, b, sb, c, sc, n);
}
/// c[i] = smaller of a[i], b[i] (b[i] when they are equal or either is NaN).
template <typename T>
inline void min(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    active<T>().min(a, sa, b, sb, c, sc, n);
}
/// d[i] = a[i] limited to [*lo, *hi].
template <typename T>
inline void clip(T const* a, Stride sa, T const* lo, T const* hi, T* d, Stride sd, Length n)
{
    active<T>().clip(a, sa, lo, hi, d, sd, n);
}
/// c[i] = a[i] >= *t ? a[i] : 0.
template <typename T>
inline void thresholdToZero(T const* a, Stride sa, T const* t, T* c, Stride sc, Length n)
{
    active<T>().thresholdToZero(a, sa, t, c, sc, n);
}
/// c[i] = a[i] >= *t ? a[i] : *t.
template <typename T>
inline void threshold(T const* a, Stride sa, T const* t, T* c, Stride sc, Length n)
{
    active<T>().threshold(a, sa, t, c, sc, n);
}
/// d[i] = a[i] >= *t ? *c : -*c.
template <typename T>
inline void thresholdSignedConstant(T const* a, Stride sa, T const* t, T const* c, T* d, Stride sd, Length n)
{
    active<T>().thresholdSignedConstant(a, sa, t, c, d, sd, n);
}
/// d[i] = a[i] + *t * (b[i] - a[i]): *t = 0 gives a, *t = 1 gives b.
template <typename T>
inline void interpolateScalar(T const* a, Stride sa, T const* b, Stride sb, T const* t, T* d, Stride sd, Length n)
{
    active<T>().interpolateScalar(a, sa, b, sb, t, d, sd, n);
}
/// c[i] = sqrt(re[i]^2 + im[i]^2) of a split complex array.
template <typename T>
inline void complexAbs(SplitComplex<T> const* a, Stride sa, T* c, Stride sc, Length n)
{
    active<T>().complexAbs(a, sa, c, sc, n);
}
/// c[i] = a[i] * b[i] (complex). conjugate -1 uses the conjugate of a[i]; any other value gives
/// the plain product.
template <typename T>
inline void complexMul(SplitComplex<T> const* a, Stride sa, SplitComplex<T> const* b, Stride sb,
                       SplitComplex<T> const* c, Stride sc, Length n, int conjugate)
{
    active<T>().complexMul(a, sa, b, sb, c, sc, n, conjugate);
}
/// c[i x sc] = sum over p < nf of a[(i + p) x sa] x f[p x sf], for i < nc. A negative filter
/// stride with f on the filter's last element gives a convolution.
template <typename T>
inline void convolve(T const* a, Stride sa, T const* f, Stride sf, T* c, Stride sc, Length nc, Length nf)
{
    active<T>().convolve(a, sa, f, sf, c, sc, nc, nf);
}
/// d[i] = sqrt(a[i]^2 + b[i]^2).
template <typename T>
inline void distance(T const* a, Stride sa, T const* b, Stride sb, T* d, Stride sd, Length n)
{
    active<T>().distance(a, sa, b, sb, d, sd, n);
}

// ---- Reductions ------------------------------------------------------------------------------
// For n = 0: max gives -inf, min +inf, maxMag 0, mean and rms NaN, sum 0; the index forms give 0.
// NaN elements are skipped by the comparisons.

template <typename T>
inline void maxValue(T const* a, Stride sa, T* result, Length n)
{
    active<T>().maxValue(a, sa, result, n);
}
template <typename T>
inline void minValue(T const* a, Stride sa, T* result, Length n)
{
    active<T>().minValue(a, sa, result, n);
}
template <typename T>
inline void maxMagValue(T const* a, Stride sa, T* result, Length n)
{
    active<T>().maxMagValue(a, sa, result, n);
}
template <typename T>
inline void meanValue(T const* a, Stride sa, T* result, Length n)
{
    active<T>().meanValue(a, sa, result, n);
}
template <typename T>
inline void rmsValue(T const* a, Stride sa, T* result, Length n)
{
    active<T>().rmsValue(a, sa, result, n);
}
template <typename T>
inline void sumValue(T const* a, Stride sa, T* result, Length n)
{
    active<T>().sumValue(a, sa, result, n);
}
/// Largest value and the offset of its first occurrence in scanning order, counted as
/// position x stride (so a negative stride gives a zero or negative offset).
template <typename T>
inline void maxValueIndex(T const* a, Stride sa, T* result, long* offset, Length n)
{
    active<T>().maxValueIndex(a, sa, result, offset, n);
}
/// Largest magnitude (as a magnitude) and the offset of its first occurrence, as maxValueIndex.
template <typename T>
inline void maxMagValueIndex(T const* a, Stride sa, T* result, long* offset, Length n)
{
    active<T>().maxMagValueIndex(a, sa, result, offset, n);
}
/// Smallest value and the offset of its first occurrence, as maxValueIndex.
template <typename T>
inline void minValueIndex(T const* a, Stride sa, T* result, long* offset, Length n)
{
    active<T>().minValueIndex(a, sa, result, offset, n);
}

// ---- Conversions and copies ------------------------------------------------------------------
// Floating to integer: NaN gives 0, values beyond the target range saturate; the nearest form
// rounds halves away from zero.

template <typename T>
inline void intToFloating(int const* a, Stride sa, T* c, Stride sc, Length n)
{
    active<T>().intToFloating(a, sa, c, sc, n);
}
template <typename T>
inline void floatingToIntTrunc(T const* a, Stride sa, int* c, Stride sc, Length n)
{
    active<T>().floatingToIntTrunc(a, sa, c, sc, n);
}
template <typename T>
inline void floatingToIntNearest(T const* a, Stride sa, int* c, Stride sc, Length n)
{
    active<T>().floatingToIntNearest(a, sa, c, sc, n);
}
template <typename T>
inline void floatingToShortTrunc(T const* a, Stride sa, short* c, Stride sc, Length n)
{
    active<T>().floatingToShortTrunc(a, sa, c, sc, n);
}
template <typename T>
inline void floatingToShortNearest(T const* a, Stride sa, short* c, Stride sc, Length n)
{
    active<T>().floatingToShortNearest(a, sa, c, sc, n);
}
/// double to float, rounded to nearest.
inline void doubleToFloat(double const* a, Stride sa, float* c, Stride sc, Length n)
{
    activeRoutines->doubleToFloat(a, sa, c, sc, n);
}
/// float to double (exact).
inline void floatToDouble(float const* a, Stride sa, double* c, Stride sc, Length n)
{
    activeRoutines->floatToDouble(a, sa, c, sc, n);
}
/// Strided copy; argument order count, source, its stride, destination, its stride.
template <typename T>
inline void copyStrided(int n, T const* x, int incx, T* y, int incy)
{
    active<T>().copyStrided(n, x, incx, y, incy);
}
/// Interleaved pairs to a split array: z.realp[i x sz] = c[i x sc], z.imagp[i x sz] = c[i x sc + 1].
/// The interleaved stride counts values (2 for packed pairs).
template <typename T>
inline void interleavedToSplit(T const* c, Stride sc, SplitComplex<T> const* z, Stride sz, Length n)
{
    active<T>().interleavedToSplit(c, sc, z, sz, n);
}
/// Split array to interleaved pairs: c[i x sc] = z.realp[i x sz], c[i x sc + 1] = z.imagp[i x sz].
template <typename T>
inline void splitToInterleaved(SplitComplex<T> const* z, Stride sz, T* c, Stride sc, Length n)
{
    active<T>().splitToInterleaved(z, sz, c, sc, n);
}

// ---- Interpolation and lookup ----------------------------------------------------------------

/// c[i] = a[k] + f x (a[k + 1] - a[k]), k = trunc(b[i]), f = b[i] - k. m: table length (the
/// caller keeps every position inside the table).
template <typename T>
inline void linearInterp(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n, Length m)
{
    active<T>().linearInterp(a, b, sb, c, sc, n, m);
}
/// c[i] = a[k-1] (f^2 - f)/2 + a[k] (1 - f^2) + a[k+1] (f^2 + f)/2, k = trunc(b[i]), f = b[i] - k.
template <typename T>
inline void quadraticInterp(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n, Length m)
{
    active<T>().quadraticInterp(a, b, sb, c, sc, n, m);
}
/// q = a[i] x *s + *o; q < 0 gives table[0], q >= m - 1 gives table[m - 1], else the linear
/// interpolation between table[trunc(q)] and its successor.
template <typename T>
inline void tableInterp(T const* a, Stride sa, T const* s, T const* o, T const* table, Length m, T* d, Stride sd,
                        Length n)
{
    active<T>().tableInterp(a, sa, s, o, table, m, d, sd, n);
}
/// c[i] = a[trunc(b[i])].
template <typename T>
inline void indexLookup(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n)
{
    active<T>().indexLookup(a, b, sb, c, sc, n);
}

// ---- Scans, ramps, fills and windows ---------------------------------------------------------

/// c[0] = 0, c[m] = c[m - 1] + *s x a[m] for m >= 1 (a[0] is not read).
template <typename T>
inline void runningSum(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n)
{
    active<T>().runningSum(a, sa, s, c, sc, n);
}
/// c[i] = a[i] + ... + a[i + w - 1]; a needs n + w - 1 elements.
template <typename T>
inline void slidingSum(T const* a, Stride sa, T* c, Stride sc, Length n, Length w)
{
    active<T>().slidingSum(a, sa, c, sc, n, w);
}
/// Reverses the n elements in place.
template <typename T>
inline void reverse(T* c, Stride sc, Length n)
{
    active<T>().reverse(c, sc, n);
}
/// c[i] = *start + i x *step.
template <typename T>
inline void ramp(T const* start, T const* step, T* c, Stride sc, Length n)
{
    active<T>().ramp(start, step, c, sc, n);
}
/// c[i x sc] = 0.
template <typename T>
inline void clear(T* c, Stride sc, Length n)
{
    active<T>().clear(c, sc, n);
}
/// c[i x sc] = *v.
inline void fillInt(int const* v, int* c, Stride sc, Length n) { activeRoutines->fillInt(v, c, sc, n); }
/// c[i] = 0.5 x (1 - cos(2 pi i / n)) for i < n (periodic window, peak 1).
template <typename T>
inline void hannWindow(T* c, Length n)
{
    active<T>().hannWindow(c, n);
}

// ---- Element-wise mathematical functions -----------------------------------------------------
// Output first, then the input(s), then the count by address.
// Accuracy contract of sin, cos, sincos, exp, log, atan, atan2 and pow: every result lies at most
// 1 ulp from the correctly rounded result, over each function's whole domain. Special values are
// the C library's: NaN stays NaN, log(0) = -inf, log(x < 0) = NaN, exp overflows to +inf and
// underflows to 0, pow follows the special cases of C99 Annex F. Callers must not rely on
// bit-identity with the C library, nor between instruction-set classes; an element's result does
// not depend on its position in the array.
// sqrt, rsqrt (1 / sqrt, a true division), floor, nearest and copy-sign are exact: bit for bit the
// C library's results.

template <typename T>
inline void vecSin(T* y, T const* x, int const* n)
{
    active<T>().vecSin(y, x, n);
}
template <typename T>
inline void vecCos(T* y, T const* x, int const* n)
{
    active<T>().vecCos(y, x, n);
}
template <typename T>
inline void vecSinCos(T* s, T* c, T const* x, int const* n)
{
    active<T>().vecSinCos(s, c, x, n);
}
template <typename T>
inline void vecExp(T* y, T const* x, int const* n)
{
    active<T>().vecExp(y, x, n);
}
template <typename T>
inline void vecLog(T* y, T const* x, int const* n)
{
    active<T>().vecLog(y, x, n);
}
template <typename T>
inline void vecAtan(T* y, T const* x, int const* n)
{
    active<T>().vecAtan(y, x, n);
}
/// y[i] = atan2(a[i], b[i]): the first input array holds the ordinates.
template <typename T>
inline void vecAtan2(T* y, T const* a, T const* b, int const* n)
{
    active<T>().vecAtan2(y, a, b, n);
}
template <typename T>
inline void vecSqrt(T* y, T const* x, int const* n)
{
    active<T>().vecSqrt(y, x, n);
}
template <typename T>
inline void vecRsqrt(T* y, T const* x, int const* n)
{
    active<T>().vecRsqrt(y, x, n);
}
template <typename T>
inline void vecFloor(T* y, T const* x, int const* n)
{
    active<T>().vecFloor(y, x, n);
}
/// Nearest integer as a floating value; halves round to even.
template <typename T>
inline void vecNearest(T* y, T const* x, int const* n)
{
    active<T>().vecNearest(y, x, n);
}
/// y[i] = magnitude of mag[i] with the sign of sign[i].
template <typename T>
inline void vecCopySign(T* y, T const* mag, T const* sign, int const* n)
{
    active<T>().vecCopySign(y, mag, sign, n);
}
/// y[i] = base[i] to the power exponent[i]: the exponents come BEFORE the bases.
template <typename T>
inline void vecPow(T* y, T const* exponent, T const* base, int const* n)
{
    active<T>().vecPow(y, exponent, base, n);
}

} // namespace tnw::platform
