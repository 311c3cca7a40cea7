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

#include "TNWTypes.h"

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

#define TNW_DECLARE_PLATFORM_WRAPPERS(T)                                                                           \
    void vTNW_vSin(T const* in, T* out, unsigned int n);                                                           \
    void vTNW_vCos(T const* in, T* out, unsigned int n);                                                           \
    void vTNW_vExp(T const* in, T* out, unsigned int n);                                                           \
    void vTNW_vLog(T const* in, T* out, unsigned int n);                                                           \
    void vTNW_vAtan(T const* in, T* out, unsigned int n);                                                          \
    void vTNW_vSqrt(T const* in, T* out, unsigned int n);                                                          \
    void vTNW_vInvSqrt(T const* in, T* out, unsigned int n);                                                       \
    void vTNW_vFloor(T const* in, T* out, unsigned int n);                                                         \
    /** Nearest integer as a floating value; halves go to the even neighbour. */                                  \
    void vTNW_vRound(T const* in, T* out, unsigned int n);                                                         \
    void vTNW_vSinCos(T const* in, T* sinOut, T* cosOut, unsigned int n);                                          \
    /** atan2(y[i], x[i]): the ordinates come first. */                                                            \
    void vTNW_vAtan2(T const* y, T const* x, T* out, unsigned int n);                                              \
    /** Magnitude of mag[i] with the sign of sign[i]. */                                                           \
    void vTNW_vCopySign(T const* mag, T const* sign, T* out, unsigned int n);                                      \
    /** a[i] / b[i]. */                                                                                            \
    void vTNW_vDiv(T const* a, T const* b, T* out, unsigned int n);                                                \
    void vTNW_vsDiv(T const* in, T s, T* out, unsigned int n);                                                     \
    /** out[i x so] = a[i x sa] + b[i x sb]; signed strides. */                                                   \
    void vTNW_vAdd(T const* a, int sa, T const* b, int sb, T* out, int so, unsigned int n);                        \
    /** (a[i] + b[i]) x s. */                                                                                      \
    void vTNW_vAddsMul(T const* a, T const* b, T s, T* out, unsigned int n);                                       \
    /** in[i] x m + c. */                                                                                          \
    void vTNW_vsMulsAdd(T const* in, T m, T c, T* out, unsigned int n);                                           \
    void vTNW_vNeg(T const* in, T* out, unsigned int n);                                                           \
    void vTNW_vAbs(T const* in, T* out, unsigned int n);                                                           \
    /** in[i] minus in[i] truncated toward zero (keeps the sign). */                                              \
    void vTNW_vFrac(T const* in, T* out, unsigned int n);                                                          \
    void vTNW_vMax(T const* a, T const* b, T* out, unsigned int n);                                                \
    void vTNW_vMaxMag(T const* a, T const* b, T* out, unsigned int n);                                             \
    void vTNW_vMin(T const* a, T const* b, T* out, unsigned int n);                                                \
    /** in[i] limited to [-1, 1]. */                                                                               \
    void vTNW_vClip(T const* in, T* out, unsigned int n);                                                          \
    void vTNW_vClip(T const* in, T lo, T hi, T* out, unsigned int n);                                              \
    /** zeroFill: in[i] >= thr ? in[i] : 0; else in[i] >= thr ? in[i] : thr. */                                   \
    void vTNW_vThreshold(T const* in, T thr, T* out, unsigned int n, bool zeroFill);                               \
    /** b[i] + t x (a[i] - b[i]): t = 1 gives a, t = 0 gives b. */                                                 \
    void vTNW_vsCrossfade(T const* a, T const* b, T t, T* out, unsigned int n);                                    \
    void vTNW_zvAbs(T const* re, T const* im, T* out, unsigned int n);                                             \
    /** out[i x os] = sum over p < nFilter of signal[(i + p) x ss] x filter[p x fs]. */                           \
    void vTNW_vConv(T const* signal, int ss, T const* filter, int fs, T* out, int os, unsigned int nOut,           \
                    unsigned int nFilter);                                                                          \
    void vTNW_max(T const* in, T* result, unsigned int n);                                                         \
    void vTNW_min(T const* in, T* result, unsigned int n);                                                         \
    void vTNW_maxMag(T const* in, T* result, unsigned int n);                                                      \
    void vTNW_mean(T const* in, T* result, unsigned int n);                                                        \
    void vTNW_rms(T const* in, T* result, unsigned int n);                                                         \
    void vTNW_sum(T const* in, T* result, unsigned int n);                                                         \
    void vTNW_maxIndex(T const* in, T* value, int* index, vTNW_Index_Location loc, unsigned int n);                \
    /** The largest magnitude (as a magnitude) and its index. */                                                   \
    void vTNW_maxMagIndex(T const* in, T* value, int* index, vTNW_Index_Location loc, unsigned int n);             \
    /** The smallest value and the index of its first occurrence. */                                               \
    void vTNW_minIndex(T const* in, T* value, int* index, unsigned int n);                                         \
    void vTNW_vCopy(int const* src, T* dst, unsigned int n);                                                       \
    void vTNW_vCopy(int const* src, int srcStride, T* dst, int dstStride, unsigned int n);                         \
    /** Toward zero, signed strides. */                                                                            \
    void vTNW_vCopy(T const* src, int srcStride, int* dst, int dstStride, unsigned int n);                         \
    void vTNW_vCopy(T const* src, int* dst, unsigned int n, vTNW_RoundingMode mode);                               \
    void vTNW_vCopy(T const* src, short* dst, unsigned int n, vTNW_RoundingMode mode);                             \
    void vTNW_vCopy(short const* src, T* dst, unsigned int n);                                                     \
    /** Strided copy (unsigned strides). */                                                                        \
    void vTNW_vCopy(T const* src, unsigned int srcStride, T* dst, unsigned int dstStride, unsigned int n);         \
    /** type 0 linear, 1 quadratic interpolation at fractional positions; any other type throws                 \
        std::runtime_error("vTNW_vInterp: Unsupported Type") and writes nothing. */                                \
    void vTNW_vInterp(T const* table, T const* pos, T* out, unsigned int n, int type);

TNW_DECLARE_PLATFORM_WRAPPERS(float)
TNW_DECLARE_PLATFORM_WRAPPERS(double)
#undef TNW_DECLARE_PLATFORM_WRAPPERS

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
