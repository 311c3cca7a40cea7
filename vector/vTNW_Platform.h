// Exported vTNW_ functions computed by the platform's block routines (platform/), not by the
// instruction-set kernels. Several share a kernel's name (vDiv, vsDiv, vClip, vFrac, vFloor, vMax,
// vMaxMag, vCopySign, vAbs, vNeg, vConv, mean and the float vThreshSignedConst and vTabi): the
// function here is the platform's; the kernel stays reachable through the active object only.
//
// Common rules: float and double overloads; unit strides unless an argument says otherwise; n is
// the element count; scalars are copied before they are handed on, so the caller's variables are
// never written; output and input may be the same array for element-wise functions. Nothing is
// checked except the interpolation type of vTNW_vInterp.
//
// Threads: any thread; no state.
#pragma once

#include "vector/TNWTypes.h"

/// Which occurrence of an extreme the index functions report: 0 first, any other value last.
enum vTNW_Index_Location : int
{
    vTNW_Index_First = 0,
    vTNW_Index_Last = 1
};

/// Floating-to-integer conversion: 0 toward zero, any other value to the nearest integer
/// (halves away from zero). NaN converts to 0; values beyond the target range saturate.
enum vTNW_RoundingMode : int
{
    vTNW_Truncate = 0,
    vTNW_RoundNearest = 1
};

/// sin in[i].
void vTNW_vSin(float const* in, float* out, unsigned int n);
void vTNW_vSin(double const* in, double* out, unsigned int n);

/// cos in[i].
void vTNW_vCos(float const* in, float* out, unsigned int n);
void vTNW_vCos(double const* in, double* out, unsigned int n);

/// e to the power in[i].
void vTNW_vExp(float const* in, float* out, unsigned int n);
void vTNW_vExp(double const* in, double* out, unsigned int n);

/// Natural logarithm of in[i].
void vTNW_vLog(float const* in, float* out, unsigned int n);
void vTNW_vLog(double const* in, double* out, unsigned int n);

/// Arctangent of in[i].
void vTNW_vAtan(float const* in, float* out, unsigned int n);
void vTNW_vAtan(double const* in, double* out, unsigned int n);

/// Square root of in[i].
void vTNW_vSqrt(float const* in, float* out, unsigned int n);
void vTNW_vSqrt(double const* in, double* out, unsigned int n);

/// 1 / square root of in[i].
void vTNW_vInvSqrt(float const* in, float* out, unsigned int n);
void vTNW_vInvSqrt(double const* in, double* out, unsigned int n);

/// Largest whole number not above in[i].
void vTNW_vFloor(float const* in, float* out, unsigned int n);
void vTNW_vFloor(double const* in, double* out, unsigned int n);

/// Nearest integer as a floating value; halves go to the even neighbour.
void vTNW_vRound(float const* in, float* out, unsigned int n);
void vTNW_vRound(double const* in, double* out, unsigned int n);

/// sinOut[i] = sin in[i], cosOut[i] = cos in[i].
void vTNW_vSinCos(float const* in, float* sinOut, float* cosOut, unsigned int n);
void vTNW_vSinCos(double const* in, double* sinOut, double* cosOut, unsigned int n);

/// atan2(y[i], x[i]): the ordinates come first.
void vTNW_vAtan2(float const* y, float const* x, float* out, unsigned int n);
void vTNW_vAtan2(double const* y, double const* x, double* out, unsigned int n);

/// Magnitude of mag[i] with the sign of sign[i].
void vTNW_vCopySign(float const* mag, float const* sign, float* out, unsigned int n);
void vTNW_vCopySign(double const* mag, double const* sign, double* out, unsigned int n);

/// a[i] / b[i].
void vTNW_vDiv(float const* a, float const* b, float* out, unsigned int n);
void vTNW_vDiv(double const* a, double const* b, double* out, unsigned int n);

/// in[i] / s (true division).
void vTNW_vsDiv(float const* in, float s, float* out, unsigned int n);
void vTNW_vsDiv(double const* in, double s, double* out, unsigned int n);

/// out[i x so] = a[i x sa] + b[i x sb]; signed strides.
void vTNW_vAdd(float const* a, int sa, float const* b, int sb, float* out, int so, unsigned int n);
void vTNW_vAdd(double const* a, int sa, double const* b, int sb, double* out, int so, unsigned int n);

/// (a[i] + b[i]) x s.
void vTNW_vAddsMul(float const* a, float const* b, float s, float* out, unsigned int n);
void vTNW_vAddsMul(double const* a, double const* b, double s, double* out, unsigned int n);

/// in[i] x m + c.
void vTNW_vsMulsAdd(float const* in, float m, float c, float* out, unsigned int n);
void vTNW_vsMulsAdd(double const* in, double m, double c, double* out, unsigned int n);

/// -in[i].
void vTNW_vNeg(float const* in, float* out, unsigned int n);
void vTNW_vNeg(double const* in, double* out, unsigned int n);

/// Magnitude of in[i].
void vTNW_vAbs(float const* in, float* out, unsigned int n);
void vTNW_vAbs(double const* in, double* out, unsigned int n);

/// in[i] minus in[i] truncated toward zero (keeps the sign).
void vTNW_vFrac(float const* in, float* out, unsigned int n);
void vTNW_vFrac(double const* in, double* out, unsigned int n);

/// Larger of a[i] and b[i].
void vTNW_vMax(float const* a, float const* b, float* out, unsigned int n);
void vTNW_vMax(double const* a, double const* b, double* out, unsigned int n);

/// Larger of the magnitudes of a[i] and b[i].
void vTNW_vMaxMag(float const* a, float const* b, float* out, unsigned int n);
void vTNW_vMaxMag(double const* a, double const* b, double* out, unsigned int n);

/// Smaller of a[i] and b[i].
void vTNW_vMin(float const* a, float const* b, float* out, unsigned int n);
void vTNW_vMin(double const* a, double const* b, double* out, unsigned int n);

/// in[i] limited to [-1, 1].
void vTNW_vClip(float const* in, float* out, unsigned int n);
void vTNW_vClip(double const* in, double* out, unsigned int n);

/// in[i] limited to [lo, hi].
void vTNW_vClip(float const* in, float lo, float hi, float* out, unsigned int n);
void vTNW_vClip(double const* in, double lo, double hi, double* out, unsigned int n);

/// zeroFill: in[i] >= thr ? in[i] : 0; else in[i] >= thr ? in[i] : thr.
void vTNW_vThreshold(float const* in, float thr, float* out, unsigned int n, bool zeroFill);
void vTNW_vThreshold(double const* in, double thr, double* out, unsigned int n, bool zeroFill);

/// b[i] + t x (a[i] - b[i]): t = 1 gives a, t = 0 gives b.
void vTNW_vsCrossfade(float const* a, float const* b, float t, float* out, unsigned int n);
void vTNW_vsCrossfade(double const* a, double const* b, double t, double* out, unsigned int n);

/// sqrt(re[i]^2 + im[i]^2).
void vTNW_zvAbs(float const* re, float const* im, float* out, unsigned int n);
void vTNW_zvAbs(double const* re, double const* im, double* out, unsigned int n);

/// out[i x os] = sum over p < nFilter of signal[(i + p) x ss] x filter[p x fs].
void vTNW_vConv(float const* signal, int ss, float const* filter, int fs, float* out, int os, unsigned int nOut,
                unsigned int nFilter);
void vTNW_vConv(double const* signal, int ss, double const* filter, int fs, double* out, int os, unsigned int nOut,
                unsigned int nFilter);

/// The largest value.
void vTNW_max(float const* in, float* result, unsigned int n);
void vTNW_max(double const* in, double* result, unsigned int n);

/// The smallest value.
void vTNW_min(float const* in, float* result, unsigned int n);
void vTNW_min(double const* in, double* result, unsigned int n);

/// The largest magnitude.
void vTNW_maxMag(float const* in, float* result, unsigned int n);
void vTNW_maxMag(double const* in, double* result, unsigned int n);

/// The arithmetic mean.
void vTNW_mean(float const* in, float* result, unsigned int n);
void vTNW_mean(double const* in, double* result, unsigned int n);

/// Square root of the mean of the squares.
void vTNW_rms(float const* in, float* result, unsigned int n);
void vTNW_rms(double const* in, double* result, unsigned int n);

/// The sum.
void vTNW_sum(float const* in, float* result, unsigned int n);
void vTNW_sum(double const* in, double* result, unsigned int n);

/// The largest value and the index of its first or last occurrence.
void vTNW_maxIndex(float const* in, float* value, int* index, vTNW_Index_Location loc, unsigned int n);
void vTNW_maxIndex(double const* in, double* value, int* index, vTNW_Index_Location loc, unsigned int n);

/// The largest magnitude (as a magnitude) and the index of its first or last occurrence.
void vTNW_maxMagIndex(float const* in, float* value, int* index, vTNW_Index_Location loc, unsigned int n);
void vTNW_maxMagIndex(double const* in, double* value, int* index, vTNW_Index_Location loc, unsigned int n);

/// The smallest value and the index of its first occurrence.
void vTNW_minIndex(float const* in, float* value, int* index, unsigned int n);
void vTNW_minIndex(double const* in, double* value, int* index, unsigned int n);

/// 32-bit integers to floating values.
void vTNW_vCopy(int const* src, float* dst, unsigned int n);
void vTNW_vCopy(int const* src, double* dst, unsigned int n);

/// 32-bit integers to floating values, signed strides.
void vTNW_vCopy(int const* src, int srcStride, float* dst, int dstStride, unsigned int n);
void vTNW_vCopy(int const* src, int srcStride, double* dst, int dstStride, unsigned int n);

/// Floating values to 32-bit integers toward zero, signed strides.
void vTNW_vCopy(float const* src, int srcStride, int* dst, int dstStride, unsigned int n);
void vTNW_vCopy(double const* src, int srcStride, int* dst, int dstStride, unsigned int n);

/// To 32-bit integers, toward zero or to the nearest.
void vTNW_vCopy(float const* src, int* dst, unsigned int n, vTNW_RoundingMode mode);
void vTNW_vCopy(double const* src, int* dst, unsigned int n, vTNW_RoundingMode mode);

/// To 16-bit integers, toward zero or to the nearest.
void vTNW_vCopy(float const* src, short* dst, unsigned int n, vTNW_RoundingMode mode);
void vTNW_vCopy(double const* src, short* dst, unsigned int n, vTNW_RoundingMode mode);

/// 16-bit integers to floating values (exact).
void vTNW_vCopy(short const* src, float* dst, unsigned int n);
void vTNW_vCopy(short const* src, double* dst, unsigned int n);

/// Strided copy (unsigned strides).
void vTNW_vCopy(float const* src, unsigned int srcStride, float* dst, unsigned int dstStride, unsigned int n);
void vTNW_vCopy(double const* src, unsigned int srcStride, double* dst, unsigned int dstStride, unsigned int n);

/// type 0 linear, 1 quadratic interpolation at fractional positions; any other type throws
/// std::runtime_error("vTNW_vInterp: Unsupported Type") and writes nothing.
void vTNW_vInterp(float const* table, float const* pos, float* out, unsigned int n, int type);
void vTNW_vInterp(double const* table, double const* pos, double* out, unsigned int n, int type);

/// a[i] + b[i] on 32-bit integers (wrapping).
void vTNW_vAdd(int const* a, int const* b, int* out, unsigned int n);
/// in[i] >= thr ? c : -c.
void vTNW_vThreshSignedConst(float const* in, float thr, float c, float* out, unsigned int n);
/// Complex product of split arrays (plain product, no conjugation).
void vTNW_zvMul(TNWSplitComplex<float> const* a, TNWSplitComplex<float> const* b, TNWSplitComplex<float> const* out,
                unsigned int n);
void vTNW_zvMul(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm,
                unsigned int n);
/// q = x[i] x s + o: table[0] below 0, table[M - 1] from M - 1 on, linear interpolation between.
void vTNW_vTabi(float const* x, float s, float o, float const* table, unsigned int M, float* out, unsigned int n);
/// double to float (nearest) and float to double (exact).
void vTNW_vCopy(double const* src, float* dst, unsigned int n);
void vTNW_vCopy(float const* src, double* dst, unsigned int n);
