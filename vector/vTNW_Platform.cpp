/*
 * Carries out the vTNW_ array operations by rearranging the caller's arguments into the form the
 * tnw::platform routines take. Contiguous arrays get stride 1, scalars go in by address, and the
 * count is passed by value or as the address of an int. Where an operation needs more than one
 * statement, its float and double overloads share one template from the unnamed namespace. The
 * file holds no state and checks neither pointers nor counts, so results for n = 0 or special
 * values are those of the routine called.
 */
#include "vector/vTNW_Platform.h"

#include "platform/maths/TNWPlatformVector.h"

#include <stdexcept>

namespace P = tnw::platform;

namespace
{
// Builds a shallow view: only the two pointers are copied, so writing through the view changes the
// caller's arrays. The const on the record protects its pointers, not the data, which is why
// vTNW_zvMul can pass its output through here as well.
template <typename T>
P::SplitComplex<T> split(TNWSplitComplex<T> const* z)
{
    return {z->realp, z->imagp};
}

// The platform record holds non-const pointers, so the const has to be cast away. Use this form
// for inputs only, as complexAbs does; writing through the view would modify data the caller
// passed as const.
template <typename T>
P::SplitComplex<T> split(T const* re, T const* im)
{
    return {const_cast<T*>(re), const_cast<T*>(im)};
}

// The platform takes these counts as a signed int, so n must not exceed 2147483647.
inline int count(unsigned int n) { return static_cast<int>(n); }

// First or last occurrence of an extreme: the last is found by scanning backwards from the end,
// where the routine reports a zero or negative offset.
template <typename T, typename Routine>
void extremeIndex(Routine routine, T const* in, T* value, int* index, vTNW_Index_Location loc, unsigned int n)
{
    // The result is collected in a local and copied to *value at the end, so both scan directions
    // share one store.
    T v;
    long offset = 0;
    // An empty array takes the forward path even when the last occurrence is wanted: n - 1 would
    // wrap to 4294967295 and the start pointer would lie far outside the array.
    if (loc == vTNW_Index_First || n == 0)
    {
        routine(in, 1, &v, &offset, n);
        *index = static_cast<int>(offset);
    }
    else
    {
        // For the maximum of {3, 7, 7, 1} the scan starts at element 3 and meets a 7 one step
        // back, so the offset is -1 and the index 3 - 1 = 2; the forward scan would give 1.
        // Casting n - 1 to long keeps the sum signed when the offset is negative.
        routine(in + (n - 1), -1, &v, &offset, n);
        *index = static_cast<int>(static_cast<long>(n - 1) + offset);
    }
    *value = v;
}
// The element-wise routines take the count by address, as an int, and the output first.
template <typename T>
void elementwise(void (*routine)(T*, T const*, int const*), T const* in, T* out, unsigned int n)
{
    // The routine wants an address, so the count needs a named variable that lives until the call
    // returns.
    int const c = count(n);
    routine(out, in, &c);
}

// Two-input form. The inputs keep their order behind the output, which matters for routines such
// as vecAtan2 and vecCopySign where the operands play different parts.
template <typename T>
void elementwise(void (*routine)(T*, T const*, T const*, int const*), T const* a, T const* b, T* out, unsigned int n)
{
    int const c = count(n);
    routine(out, a, b, &c);
}

// The other bodies of more than one statement, one template each; the float and double overloads
// below call them.

template <typename T>
void sinCos(T const* in, T* sinOut, T* cosOut, unsigned int n)
{
    // Both outputs come from one call, sine array first; they have the same type, so exchanging
    // them would compile and silently swap the results.
    int const c = count(n);
    P::vecSinCos(sinOut, cosOut, in, &c);
}

template <typename T>
void clipToUnit(T const* in, T* out, unsigned int n)
{
    T const lo = -1, hi = 1;
    P::clip(in, 1, &lo, &hi, out, 1, n);
}

// Both routines get identical arguments; zeroFill only picks which one runs. The P:: prefix is
// needed because the plain name would find this template instead.
template <typename T>
void threshold(T const* in, T thr, T* out, unsigned int n, bool zeroFill)
{
    if (zeroFill)
        P::thresholdToZero(in, 1, &thr, out, 1, n);
    else
        P::threshold(in, 1, &thr, out, 1, n);
}

// Wraps the two arrays in a view, since the platform routine takes a complex input as one record;
// out receives one real value per element.
template <typename T>
void complexAbs(T const* re, T const* im, T* out, unsigned int n)
{
    auto const z = split(re, im);
    P::complexAbs(&z, 1, out, 1, n);
}

// Only vTNW_Truncate selects truncation; any other mode value rounds to nearest. So 2.7 gives 2
// when truncated and 3 otherwise, and -2.7 gives -2 or -3.
template <typename T>
void toInt(T const* src, int* dst, unsigned int n, vTNW_RoundingMode mode)
{
    if (mode == vTNW_Truncate)
        P::floatingToIntTrunc(src, 1, dst, 1, n);
    else
        P::floatingToIntNearest(src, 1, dst, 1, n);
}

// Chooses the rounding as toInt does, but the result must fit -32768 to 32767; what happens to
// larger values is up to the platform routine.
template <typename T>
void toShort(T const* src, short* dst, unsigned int n, vTNW_RoundingMode mode)
{
    if (mode == vTNW_Truncate)
        P::floatingToShortTrunc(src, 1, dst, 1, n);
    else
        P::floatingToShortNearest(src, 1, dst, 1, n);
}

// Every short is exactly representable in float and double, so nothing is rounded. The destination
// elements are wider than the source elements, so the arrays must not overlap: writing dst[0]
// would already overwrite src[1] before it is read.
template <typename T>
void fromShort(short const* src, T* dst, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        dst[i] = static_cast<T>(src[i]);
}

// Since the length handed on is 2147483647, the routine cannot use it to keep a position inside
// the real table. A position outside the table therefore reads foreign memory.
template <typename T>
void interpolate(T const* table, T const* pos, T* out, unsigned int n, int type)
{
    // The table's length is not known here; the caller keeps every position inside it.
    constexpr P::Length unknownLength = 2147483647;
    // Type 0 is linear and 1 quadratic. Any other value throws before out is touched, even when n
    // is 0.
    if (type == 0)
        P::linearInterp(table, pos, 1, out, 1, n, unknownLength);
    else if (type == 1)
        P::quadraticInterp(table, pos, 1, out, 1, n, unknownLength);
    else
        throw std::runtime_error("vTNW_vInterp: Unsupported Type");
}
} // namespace

// In this group the element type of the arrays selects the float or double version of the platform
// routine, and elementwise moves the output to the front.
void vTNW_vSin(float const* in, float* out, unsigned int n) { elementwise(P::vecSin, in, out, n); }
void vTNW_vSin(double const* in, double* out, unsigned int n) { elementwise(P::vecSin, in, out, n); }

void vTNW_vCos(float const* in, float* out, unsigned int n) { elementwise(P::vecCos, in, out, n); }
void vTNW_vCos(double const* in, double* out, unsigned int n) { elementwise(P::vecCos, in, out, n); }

void vTNW_vExp(float const* in, float* out, unsigned int n) { elementwise(P::vecExp, in, out, n); }
void vTNW_vExp(double const* in, double* out, unsigned int n) { elementwise(P::vecExp, in, out, n); }

void vTNW_vLog(float const* in, float* out, unsigned int n) { elementwise(P::vecLog, in, out, n); }
void vTNW_vLog(double const* in, double* out, unsigned int n) { elementwise(P::vecLog, in, out, n); }

void vTNW_vAtan(float const* in, float* out, unsigned int n) { elementwise(P::vecAtan, in, out, n); }
void vTNW_vAtan(double const* in, double* out, unsigned int n) { elementwise(P::vecAtan, in, out, n); }

void vTNW_vSqrt(float const* in, float* out, unsigned int n) { elementwise(P::vecSqrt, in, out, n); }
void vTNW_vSqrt(double const* in, double* out, unsigned int n) { elementwise(P::vecSqrt, in, out, n); }

void vTNW_vInvSqrt(float const* in, float* out, unsigned int n) { elementwise(P::vecRsqrt, in, out, n); }
void vTNW_vInvSqrt(double const* in, double* out, unsigned int n) { elementwise(P::vecRsqrt, in, out, n); }

void vTNW_vFloor(float const* in, float* out, unsigned int n) { elementwise(P::vecFloor, in, out, n); }
void vTNW_vFloor(double const* in, double* out, unsigned int n) { elementwise(P::vecFloor, in, out, n); }

// Halfway cases follow the platform's nearest routine, which need not agree with std::round.
void vTNW_vRound(float const* in, float* out, unsigned int n) { elementwise(P::vecNearest, in, out, n); }
void vTNW_vRound(double const* in, double* out, unsigned int n) { elementwise(P::vecNearest, in, out, n); }

void vTNW_vSinCos(float const* in, float* sinOut, float* cosOut, unsigned int n) { sinCos(in, sinOut, cosOut, n); }
void vTNW_vSinCos(double const* in, double* sinOut, double* cosOut, unsigned int n) { sinCos(in, sinOut, cosOut, n); }

// The order is y, then x, as in std::atan2; swapping them would measure the angle from the other
// axis.
void vTNW_vAtan2(float const* y, float const* x, float* out, unsigned int n) { elementwise(P::vecAtan2, y, x, out, n); }
void vTNW_vAtan2(double const* y, double const* x, double* out, unsigned int n)
{
    elementwise(P::vecAtan2, y, x, out, n);
}

// The magnitude source comes first and the sign source second: 3 with -0.5 gives -3.
void vTNW_vCopySign(float const* mag, float const* sign, float* out, unsigned int n)
{
    elementwise(P::vecCopySign, mag, sign, out, n);
}
void vTNW_vCopySign(double const* mag, double const* sign, double* out, unsigned int n)
{
    elementwise(P::vecCopySign, mag, sign, out, n);
}

// The platform routine takes the divisor first, so b is passed before a: a = 6 and b = 3 give 2.
// Putting the arguments in the usual order would yield b / a.
void vTNW_vDiv(float const* a, float const* b, float* out, unsigned int n) { P::div(b, 1, a, 1, out, 1, n); }
void vTNW_vDiv(double const* a, double const* b, double* out, unsigned int n) { P::div(b, 1, a, 1, out, 1, n); }

// The scalar is a by-value parameter, so the address passed on is valid only during the call.
void vTNW_vsDiv(float const* in, float s, float* out, unsigned int n) { P::divScalar(in, 1, &s, out, 1, n); }
void vTNW_vsDiv(double const* in, double s, double* out, unsigned int n) { P::divScalar(in, 1, &s, out, 1, n); }

// Each array has its own stride, counted in elements: with stride 2 and n = 3, elements 0, 2 and 4
// are used.
void vTNW_vAdd(float const* a, int sa, float const* b, int sb, float* out, int so, unsigned int n)
{
    P::add(a, sa, b, sb, out, so, n);
}
void vTNW_vAdd(double const* a, int sa, double const* b, int sb, double* out, int so, unsigned int n)
{
    P::add(a, sa, b, sb, out, so, n);
}

// The sum is formed before scaling: a = 1, b = 2 and s = 10 give 30.
void vTNW_vAddsMul(float const* a, float const* b, float s, float* out, unsigned int n)
{
    P::addThenScale(a, 1, b, 1, &s, out, 1, n);
}
void vTNW_vAddsMul(double const* a, double const* b, double s, double* out, unsigned int n)
{
    P::addThenScale(a, 1, b, 1, &s, out, 1, n);
}

void vTNW_vsMulsAdd(float const* in, float m, float c, float* out, unsigned int n)
{
    P::scaleThenAdd(in, 1, &m, &c, out, 1, n);
}
// The result of vTNW_vParabolaWave is defined as bit-equal to a chain that runs through this
// function with m = -4 and c = 2, where an input of -0.5 gives 4. A change in rounding here would
// break that equality.
void vTNW_vsMulsAdd(double const* in, double m, double c, double* out, unsigned int n)
{
    P::scaleThenAdd(in, 1, &m, &c, out, 1, n);
}

void vTNW_vNeg(float const* in, float* out, unsigned int n) { P::neg(in, 1, out, 1, n); }
void vTNW_vNeg(double const* in, double* out, unsigned int n) { P::neg(in, 1, out, 1, n); }

void vTNW_vAbs(float const* in, float* out, unsigned int n) { P::abs(in, 1, out, 1, n); }
void vTNW_vAbs(double const* in, double* out, unsigned int n) { P::abs(in, 1, out, 1, n); }

// The fraction keeps the sign of its input, matching r - trunc(r) in the description of
// vTNW_vParabolaWaveRamp: -1.25 gives -0.25, not 0.75.
void vTNW_vFrac(float const* in, float* out, unsigned int n) { P::frac(in, 1, out, 1, n); }
void vTNW_vFrac(double const* in, double* out, unsigned int n) { P::frac(in, 1, out, 1, n); }

void vTNW_vMax(float const* a, float const* b, float* out, unsigned int n) { P::max(a, 1, b, 1, out, 1, n); }
void vTNW_vMax(double const* a, double const* b, double* out, unsigned int n) { P::max(a, 1, b, 1, out, 1, n); }

void vTNW_vMaxMag(float const* a, float const* b, float* out, unsigned int n) { P::maxMag(a, 1, b, 1, out, 1, n); }
void vTNW_vMaxMag(double const* a, double const* b, double* out, unsigned int n) { P::maxMag(a, 1, b, 1, out, 1, n); }

void vTNW_vMin(float const* a, float const* b, float* out, unsigned int n) { P::min(a, 1, b, 1, out, 1, n); }
void vTNW_vMin(double const* a, double const* b, double* out, unsigned int n) { P::min(a, 1, b, 1, out, 1, n); }

void vTNW_vClip(float const* in, float* out, unsigned int n) { clipToUnit(in, out, n); }
void vTNW_vClip(double const* in, double* out, unsigned int n) { clipToUnit(in, out, n); }

void vTNW_vClip(float const* in, float lo, float hi, float* out, unsigned int n)
{
    P::clip(in, 1, &lo, &hi, out, 1, n);
}
void vTNW_vClip(double const* in, double lo, double hi, double* out, unsigned int n)
{
    P::clip(in, 1, &lo, &hi, out, 1, n);
}

void vTNW_vThreshold(float const* in, float thr, float* out, unsigned int n, bool zeroFill)
{
    threshold(in, thr, out, n, zeroFill);
}
void vTNW_vThreshold(double const* in, double thr, double* out, unsigned int n, bool zeroFill)
{
    threshold(in, thr, out, n, zeroFill);
}

// b is passed first because the routine starts from its first array and moves toward the second by
// t. So t = 0 gives b and t = 1 gives a, as in vTNW_vCrossfade: a = 10, b = 2, t = 0.25 give 2 +
// 0.25 x 8 = 4.
void vTNW_vsCrossfade(float const* a, float const* b, float t, float* out, unsigned int n)
{
    P::interpolateScalar(b, 1, a, 1, &t, out, 1, n);
}
void vTNW_vsCrossfade(double const* a, double const* b, double t, double* out, unsigned int n)
{
    P::interpolateScalar(b, 1, a, 1, &t, out, 1, n);
}

void vTNW_zvAbs(float const* re, float const* im, float* out, unsigned int n) { complexAbs(re, im, out, n); }
void vTNW_zvAbs(double const* re, double const* im, double* out, unsigned int n) { complexAbs(re, im, out, n); }

// The output count comes before the filter length. Both are unsigned int, so a caller who swaps
// them gets no compiler error.
void vTNW_vConv(float const* signal, int ss, float const* filter, int fs, float* out, int os, unsigned int nOut,
                unsigned int nFilter)
{
    P::convolve(signal, ss, filter, fs, out, os, nOut, nFilter);
}
void vTNW_vConv(double const* signal, int ss, double const* filter, int fs, double* out, int os, unsigned int nOut,
                unsigned int nFilter)
{
    P::convolve(signal, ss, filter, fs, out, os, nOut, nFilter);
}

void vTNW_max(float const* in, float* result, unsigned int n) { P::maxValue(in, 1, result, n); }
void vTNW_max(double const* in, double* result, unsigned int n) { P::maxValue(in, 1, result, n); }

void vTNW_min(float const* in, float* result, unsigned int n) { P::minValue(in, 1, result, n); }
void vTNW_min(double const* in, double* result, unsigned int n) { P::minValue(in, 1, result, n); }

void vTNW_maxMag(float const* in, float* result, unsigned int n) { P::maxMagValue(in, 1, result, n); }
void vTNW_maxMag(double const* in, double* result, unsigned int n) { P::maxMagValue(in, 1, result, n); }

void vTNW_mean(float const* in, float* result, unsigned int n) { P::meanValue(in, 1, result, n); }
void vTNW_mean(double const* in, double* result, unsigned int n) { P::meanValue(in, 1, result, n); }

void vTNW_rms(float const* in, float* result, unsigned int n) { P::rmsValue(in, 1, result, n); }
void vTNW_rms(double const* in, double* result, unsigned int n) { P::rmsValue(in, 1, result, n); }

void vTNW_sum(float const* in, float* result, unsigned int n) { P::sumValue(in, 1, result, n); }
void vTNW_sum(double const* in, double* result, unsigned int n) { P::sumValue(in, 1, result, n); }

// When the maximum occurs more than once, loc decides which index is reported. The routine is
// named with its element type because extremeIndex accepts any callable and could not choose an
// overload itself.
void vTNW_maxIndex(float const* in, float* value, int* index, vTNW_Index_Location loc, unsigned int n)
{
    extremeIndex(P::maxValueIndex<float>, in, value, index, loc, n);
}
void vTNW_maxIndex(double const* in, double* value, int* index, vTNW_Index_Location loc, unsigned int n)
{
    extremeIndex(P::maxValueIndex<double>, in, value, index, loc, n);
}

void vTNW_maxMagIndex(float const* in, float* value, int* index, vTNW_Index_Location loc, unsigned int n)
{
    extremeIndex(P::maxMagValueIndex<float>, in, value, index, loc, n);
}
void vTNW_maxMagIndex(double const* in, double* value, int* index, vTNW_Index_Location loc, unsigned int n)
{
    extremeIndex(P::maxMagValueIndex<double>, in, value, index, loc, n);
}

// There is no location parameter here: ties report the first occurrence, so {4, 1, 1} gives index
// 1.
void vTNW_minIndex(float const* in, float* value, int* index, unsigned int n)
{
    extremeIndex(P::minValueIndex<float>, in, value, index, vTNW_Index_First, n);
}
void vTNW_minIndex(double const* in, double* value, int* index, unsigned int n)
{
    extremeIndex(P::minValueIndex<double>, in, value, index, vTNW_Index_First, n);
}

// A float holds whole numbers exactly only up to 2^24, so 16777217 cannot survive this conversion;
// the double form is exact for every int.
void vTNW_vCopy(int const* src, float* dst, unsigned int n) { P::intToFloating(src, 1, dst, 1, n); }
void vTNW_vCopy(int const* src, double* dst, unsigned int n) { P::intToFloating(src, 1, dst, 1, n); }

void vTNW_vCopy(int const* src, int srcStride, float* dst, int dstStride, unsigned int n)
{
    P::intToFloating(src, srcStride, dst, dstStride, n);
}
void vTNW_vCopy(int const* src, int srcStride, double* dst, int dstStride, unsigned int n)
{
    P::intToFloating(src, srcStride, dst, dstStride, n);
}

// The strided forms have no rounding mode and truncate: 2.9 gives 2. Rounding to nearest is
// offered only by the contiguous forms.
void vTNW_vCopy(float const* src, int srcStride, int* dst, int dstStride, unsigned int n)
{
    P::floatingToIntTrunc(src, srcStride, dst, dstStride, n);
}
void vTNW_vCopy(double const* src, int srcStride, int* dst, int dstStride, unsigned int n)
{
    P::floatingToIntTrunc(src, srcStride, dst, dstStride, n);
}

void vTNW_vCopy(float const* src, int* dst, unsigned int n, vTNW_RoundingMode mode) { toInt(src, dst, n, mode); }
void vTNW_vCopy(double const* src, int* dst, unsigned int n, vTNW_RoundingMode mode) { toInt(src, dst, n, mode); }

void vTNW_vCopy(float const* src, short* dst, unsigned int n, vTNW_RoundingMode mode) { toShort(src, dst, n, mode); }
void vTNW_vCopy(double const* src, short* dst, unsigned int n, vTNW_RoundingMode mode) { toShort(src, dst, n, mode); }

void vTNW_vCopy(short const* src, float* dst, unsigned int n) { fromShort(src, dst, n); }
void vTNW_vCopy(short const* src, double* dst, unsigned int n) { fromShort(src, dst, n); }

// Here the routine wants the count first. The strides arrive unsigned but are passed on as int, so
// they must not exceed 2147483647.
void vTNW_vCopy(float const* src, unsigned int srcStride, float* dst, unsigned int dstStride, unsigned int n)
{
    P::copyStrided(count(n), src, static_cast<int>(srcStride), dst, static_cast<int>(dstStride));
}
void vTNW_vCopy(double const* src, unsigned int srcStride, double* dst, unsigned int dstStride, unsigned int n)
{
    P::copyStrided(count(n), src, static_cast<int>(srcStride), dst, static_cast<int>(dstStride));
}

void vTNW_vInterp(float const* table, float const* pos, float* out, unsigned int n, int type)
{
    interpolate(table, pos, out, n, type);
}
void vTNW_vInterp(double const* table, double const* pos, double* out, unsigned int n, int type)
{
    interpolate(table, pos, out, n, type);
}

// One element type only.

void vTNW_vAdd(int const* a, int const* b, int* out, unsigned int n) { P::addInt(a, 1, b, 1, out, 1, n); }

// Threshold first, constant second; both are floats, so a swap would compile unnoticed.
void vTNW_vThreshSignedConst(float const* in, float thr, float c, float* out, unsigned int n)
{
    P::thresholdSignedConstant(in, 1, &thr, &c, out, 1, n);
}

void vTNW_zvMul(TNWSplitComplex<float> const* a, TNWSplitComplex<float> const* b, TNWSplitComplex<float> const* out,
                unsigned int n)
{
    // The views share the callers' arrays, so the product lands directly in the arrays that out
    // points to.
    auto const x = split(a), y = split(b), z = split(out);
    // The plain product, as the kernels compute it: no conjugation of either operand.
    P::complexMul(&x, 1, &y, 1, &z, 1, n, 1);
}

// Wraps the six arrays into records and calls the three-record form above. The casts only satisfy
// the record's non-const pointers; a and b are read, never written. As a check, (1 + 2i) x (3 +
// 4i) gives -5 + 10i, while conjugating the first operand would give 11 - 2i.
void vTNW_zvMul(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm,
                unsigned int n)
{
    TNWSplitComplex<float> const a{const_cast<float*>(aRe), const_cast<float*>(aIm)};
    TNWSplitComplex<float> const b{const_cast<float*>(bRe), const_cast<float*>(bIm)};
    TNWSplitComplex<float> const out{outRe, outIm};
    vTNW_zvMul(&a, &b, &out, n);
}

// The lookup position is x x s + o: x = 0.5, s = 10 and o = 1 give position 6. Unlike
// vTNW_vInterp, the real table length M is passed on.
void vTNW_vTabi(float const* x, float s, float o, float const* table, unsigned int M, float* out, unsigned int n)
{
    P::tableInterp(x, 1, &s, &o, table, M, out, 1, n);
}

// Narrowing loses precision: a double such as 0.1 comes back slightly different after a round trip
// through float.
void vTNW_vCopy(double const* src, float* dst, unsigned int n) { P::doubleToFloat(src, 1, dst, 1, n); }

// Widening is exact, since every float value is also a double.
void vTNW_vCopy(float const* src, double* dst, unsigned int n) { P::floatToDouble(src, 1, dst, 1, n); }
