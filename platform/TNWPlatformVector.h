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

#include <cstddef>

namespace tnw::platform
{
using Stride = long;
using Length = unsigned long;

/// Split complex record: real parts first, imaginary parts second (not owned).
template <typename T>
struct SplitComplex
{
    T* realp;
    T* imagp;
};

// ---- Element-wise arithmetic -----------------------------------------------------------------

/// c[i] = a[i] + b[i].
template <typename T>
void add(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n);
/// c[i] = a[i] + b[i] on 32-bit integers, wrapping.
void addInt(int const* a, Stride sa, int const* b, Stride sb, int* c, Stride sc, Length n);
/// c[i] = a[i] * b[i].
template <typename T>
void mul(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n);
/// c[i] = a[i] / b[i]. The divisor array comes FIRST: div(b, sb, a, sa, c, sc, n).
template <typename T>
void div(T const* divisor, Stride sb, T const* dividend, Stride sa, T* c, Stride sc, Length n);
/// c[i] = a[i] / *s.
template <typename T>
void divScalar(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n);
/// c[i] = a[i] * *s.
template <typename T>
void mulScalar(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n);
/// d[i] = (a[i] + b[i]) * *s.
template <typename T>
void addThenScale(T const* a, Stride sa, T const* b, Stride sb, T const* s, T* d, Stride sd, Length n);
/// d[i] = a[i] * *m + *c.
template <typename T>
void scaleThenAdd(T const* a, Stride sa, T const* m, T const* c, T* d, Stride sd, Length n);
/// e[i] = a[i] * b[i] - c[i].
template <typename T>
void mulThenSub(T const* a, Stride sa, T const* b, Stride sb, T const* c, Stride sc, T* e, Stride se, Length n);
/// c[i] = -a[i] (sign bit flipped).
template <typename T>
void neg(T const* a, Stride sa, T* c, Stride sc, Length n);
/// c[i] = |a[i]| (sign bit cleared).
template <typename T>
void abs(T const* a, Stride sa, T* c, Stride sc, Length n);
/// c[i] = a[i] - trunc(a[i]); keeps the sign of a[i].
template <typename T>
void frac(T const* a, Stride sa, T* c, Stride sc, Length n);
/// c[i] = larger of a[i], b[i] (b[i] when they are equal or either is NaN).
template <typename T>
void max(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n);
/// c[i] = larger of |a[i]|, |b[i]| as a magnitude.
template <typename T>
void maxMag(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n);
/// c[i] = smaller of a[i], b[i] (b[i] when they are equal or either is NaN).
template <typename T>
void min(T const* a, Stride sa, T const* b, Stride sb, T* c, Stride sc, Length n);
/// d[i] = a[i] limited to [*lo, *hi].
template <typename T>
void clip(T const* a, Stride sa, T const* lo, T const* hi, T* d, Stride sd, Length n);
/// c[i] = a[i] >= *t ? a[i] : 0.
template <typename T>
void thresholdToZero(T const* a, Stride sa, T const* t, T* c, Stride sc, Length n);
/// c[i] = a[i] >= *t ? a[i] : *t.
template <typename T>
void threshold(T const* a, Stride sa, T const* t, T* c, Stride sc, Length n);
/// d[i] = a[i] >= *t ? *c : -*c.
template <typename T>
void thresholdSignedConstant(T const* a, Stride sa, T const* t, T const* c, T* d, Stride sd, Length n);
/// d[i] = a[i] + *t * (b[i] - a[i]): *t = 0 gives a, *t = 1 gives b.
template <typename T>
void interpolateScalar(T const* a, Stride sa, T const* b, Stride sb, T const* t, T* d, Stride sd, Length n);
/// c[i] = sqrt(re[i]^2 + im[i]^2) of a split complex array.
template <typename T>
void complexAbs(SplitComplex<T> const* a, Stride sa, T* c, Stride sc, Length n);
/// c[i] = a[i] * b[i] (complex). conjugate -1 uses the conjugate of a[i]; any other value gives
/// the plain product.
template <typename T>
void complexMul(SplitComplex<T> const* a, Stride sa, SplitComplex<T> const* b, Stride sb,
                SplitComplex<T> const* c, Stride sc, Length n, int conjugate);
/// c[i x sc] = sum over p < nf of a[(i + p) x sa] x f[p x sf], for i < nc. A negative filter
/// stride with f on the filter's last element gives a convolution.
template <typename T>
void convolve(T const* a, Stride sa, T const* f, Stride sf, T* c, Stride sc, Length nc, Length nf);
/// d[i] = sqrt(a[i]^2 + b[i]^2).
template <typename T>
void distance(T const* a, Stride sa, T const* b, Stride sb, T* d, Stride sd, Length n);

// ---- Reductions ------------------------------------------------------------------------------
// For n = 0: max gives -inf, min +inf, maxMag 0, mean and rms NaN, sum 0; the index forms give 0.
// NaN elements are skipped by the comparisons.

template <typename T>
void maxValue(T const* a, Stride sa, T* result, Length n);
template <typename T>
void minValue(T const* a, Stride sa, T* result, Length n);
template <typename T>
void maxMagValue(T const* a, Stride sa, T* result, Length n);
template <typename T>
void meanValue(T const* a, Stride sa, T* result, Length n);
template <typename T>
void rmsValue(T const* a, Stride sa, T* result, Length n);
template <typename T>
void sumValue(T const* a, Stride sa, T* result, Length n);
/// Largest value and the offset of its first occurrence in scanning order, counted as
/// position x stride (so a negative stride gives a zero or negative offset).
template <typename T>
void maxValueIndex(T const* a, Stride sa, T* result, long* offset, Length n);
/// Largest magnitude (as a magnitude) and the offset of its first occurrence, as maxValueIndex.
template <typename T>
void maxMagValueIndex(T const* a, Stride sa, T* result, long* offset, Length n);
/// Smallest value and the offset of its first occurrence, as maxValueIndex.
template <typename T>
void minValueIndex(T const* a, Stride sa, T* result, long* offset, Length n);

// ---- Conversions and copies ------------------------------------------------------------------
// Floating to integer: NaN gives 0, values beyond the target range saturate; the nearest form
// rounds halves away from zero.

template <typename T>
void intToFloating(int const* a, Stride sa, T* c, Stride sc, Length n);
template <typename T>
void floatingToIntTrunc(T const* a, Stride sa, int* c, Stride sc, Length n);
template <typename T>
void floatingToIntNearest(T const* a, Stride sa, int* c, Stride sc, Length n);
template <typename T>
void floatingToShortTrunc(T const* a, Stride sa, short* c, Stride sc, Length n);
template <typename T>
void floatingToShortNearest(T const* a, Stride sa, short* c, Stride sc, Length n);
/// double to float, rounded to nearest.
void doubleToFloat(double const* a, Stride sa, float* c, Stride sc, Length n);
/// float to double (exact).
void floatToDouble(float const* a, Stride sa, double* c, Stride sc, Length n);
/// Strided copy; argument order count, source, its stride, destination, its stride.
template <typename T>
void copyStrided(int n, T const* x, int incx, T* y, int incy);
/// Interleaved pairs to a split array: z.realp[i x sz] = c[i x sc], z.imagp[i x sz] = c[i x sc + 1].
/// The interleaved stride counts values (2 for packed pairs).
template <typename T>
void interleavedToSplit(T const* c, Stride sc, SplitComplex<T> const* z, Stride sz, Length n);
/// Split array to interleaved pairs: c[i x sc] = z.realp[i x sz], c[i x sc + 1] = z.imagp[i x sz].
template <typename T>
void splitToInterleaved(SplitComplex<T> const* z, Stride sz, T* c, Stride sc, Length n);

// ---- Interpolation and lookup ----------------------------------------------------------------

/// c[i] = a[k] + f x (a[k + 1] - a[k]), k = trunc(b[i]), f = b[i] - k. m: table length (the
/// caller keeps every position inside the table).
template <typename T>
void linearInterp(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n, Length m);
/// c[i] = a[k-1] (f^2 - f)/2 + a[k] (1 - f^2) + a[k+1] (f^2 + f)/2, k = trunc(b[i]), f = b[i] - k.
template <typename T>
void quadraticInterp(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n, Length m);
/// q = a[i] x *s + *o; q < 0 gives table[0], q >= m - 1 gives table[m - 1], else the linear
/// interpolation between table[trunc(q)] and its successor.
template <typename T>
void tableInterp(T const* a, Stride sa, T const* s, T const* o, T const* table, Length m,
                 T* d, Stride sd, Length n);
/// c[i] = a[trunc(b[i])].
template <typename T>
void indexLookup(T const* a, T const* b, Stride sb, T* c, Stride sc, Length n);

// ---- Scans, ramps, fills and windows ---------------------------------------------------------

/// c[0] = 0, c[m] = c[m - 1] + *s x a[m] for m >= 1 (a[0] is not read).
template <typename T>
void runningSum(T const* a, Stride sa, T const* s, T* c, Stride sc, Length n);
/// c[i] = a[i] + ... + a[i + w - 1]; a needs n + w - 1 elements.
template <typename T>
void slidingSum(T const* a, Stride sa, T* c, Stride sc, Length n, Length w);
/// Reverses the n elements in place.
template <typename T>
void reverse(T* c, Stride sc, Length n);
/// c[i] = *start + i x *step.
template <typename T>
void ramp(T const* start, T const* step, T* c, Stride sc, Length n);
/// c[i x sc] = 0.
template <typename T>
void clear(T* c, Stride sc, Length n);
/// c[i x sc] = *v.
void fillInt(int const* v, int* c, Stride sc, Length n);
/// c[i] = 0.5 x (1 - cos(2 pi i / n)) for i < n (periodic window, peak 1).
template <typename T>
void hannWindow(T* c, Length n);

// ---- Element-wise mathematical functions -----------------------------------------------------
// Output first, then the input(s), then the count by address. Results are those of the C library
// function of the same meaning, element by element.

template <typename T>
void vecSin(T* y, T const* x, int const* n);
template <typename T>
void vecCos(T* y, T const* x, int const* n);
template <typename T>
void vecSinCos(T* s, T* c, T const* x, int const* n);
template <typename T>
void vecExp(T* y, T const* x, int const* n);
template <typename T>
void vecLog(T* y, T const* x, int const* n);
template <typename T>
void vecAtan(T* y, T const* x, int const* n);
/// y[i] = atan2(a[i], b[i]): the first input array holds the ordinates.
template <typename T>
void vecAtan2(T* y, T const* a, T const* b, int const* n);
template <typename T>
void vecSqrt(T* y, T const* x, int const* n);
template <typename T>
void vecRsqrt(T* y, T const* x, int const* n);
template <typename T>
void vecFloor(T* y, T const* x, int const* n);
/// Nearest integer as a floating value; halves round to even.
template <typename T>
void vecNearest(T* y, T const* x, int const* n);
/// y[i] = magnitude of mag[i] with the sign of sign[i].
template <typename T>
void vecCopySign(T* y, T const* mag, T const* sign, int const* n);
/// y[i] = base[i] to the power exponent[i]: the exponents come BEFORE the bases.
template <typename T>
void vecPow(T* y, T const* exponent, T const* base, int const* n);

} // namespace tnw::platform
