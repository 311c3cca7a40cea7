#include "vTNW_Platform.h"

#include <stdexcept>

#include "TNWPlatformVector.h"

namespace P = tnw::platform;

namespace
{
template <typename T>
P::SplitComplex<T> split(TNWSplitComplex<T> const* z)
{
    return {z->realp, z->imagp};
}

template <typename T>
P::SplitComplex<T> split(T const* re, T const* im)
{
    return {const_cast<T*>(re), const_cast<T*>(im)};
}

inline int count(unsigned int n)
{
    return static_cast<int>(n);
}

// First or last occurrence of an extreme: the last is found by scanning backwards from the end,
// where the routine reports a zero or negative offset.
template <typename T, typename Routine>
void extremeIndex(Routine routine, T const* in, T* value, int* index, vTNW_Index_Location loc, unsigned int n)
{
    T v;
    long offset = 0;
    if (loc == vTNW_Index_First || n == 0)
    {
        routine(in, 1, &v, &offset, n);
        *index = static_cast<int>(offset);
    }
    else
    {
        routine(in + (n - 1), -1, &v, &offset, n);
        *index = static_cast<int>(static_cast<long>(n - 1) + offset);
    }
    *value = v;
}
} // namespace

#define TNW_DEFINE_PLATFORM_WRAPPERS(T)                                                                            \
    void vTNW_vSin(T const* in, T* out, unsigned int n)                                                            \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecSin(out, in, &c);                                                                                    \
    }                                                                                                              \
    void vTNW_vCos(T const* in, T* out, unsigned int n)                                                            \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecCos(out, in, &c);                                                                                    \
    }                                                                                                              \
    void vTNW_vExp(T const* in, T* out, unsigned int n)                                                            \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecExp(out, in, &c);                                                                                    \
    }                                                                                                              \
    void vTNW_vLog(T const* in, T* out, unsigned int n)                                                            \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecLog(out, in, &c);                                                                                    \
    }                                                                                                              \
    void vTNW_vAtan(T const* in, T* out, unsigned int n)                                                           \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecAtan(out, in, &c);                                                                                   \
    }                                                                                                              \
    void vTNW_vSqrt(T const* in, T* out, unsigned int n)                                                           \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecSqrt(out, in, &c);                                                                                   \
    }                                                                                                              \
    void vTNW_vInvSqrt(T const* in, T* out, unsigned int n)                                                        \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecRsqrt(out, in, &c);                                                                                  \
    }                                                                                                              \
    void vTNW_vFloor(T const* in, T* out, unsigned int n)                                                          \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecFloor(out, in, &c);                                                                                  \
    }                                                                                                              \
    void vTNW_vRound(T const* in, T* out, unsigned int n)                                                          \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecNearest(out, in, &c);                                                                                \
    }                                                                                                              \
    void vTNW_vSinCos(T const* in, T* sinOut, T* cosOut, unsigned int n)                                           \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecSinCos(sinOut, cosOut, in, &c);                                                                      \
    }                                                                                                              \
    void vTNW_vAtan2(T const* y, T const* x, T* out, unsigned int n)                                               \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecAtan2(out, y, x, &c);                                                                                \
    }                                                                                                              \
    void vTNW_vCopySign(T const* mag, T const* sign, T* out, unsigned int n)                                       \
    {                                                                                                              \
        int const c = count(n);                                                                                    \
        P::vecCopySign(out, mag, sign, &c);                                                                        \
    }                                                                                                              \
    void vTNW_vDiv(T const* a, T const* b, T* out, unsigned int n) { P::div(b, 1, a, 1, out, 1, n); }              \
    void vTNW_vsDiv(T const* in, T s, T* out, unsigned int n)                                                      \
    {                                                                                                              \
        T const d = s;                                                                                             \
        P::divScalar(in, 1, &d, out, 1, n);                                                                        \
    }                                                                                                              \
    void vTNW_vAdd(T const* a, int sa, T const* b, int sb, T* out, int so, unsigned int n)                         \
    {                                                                                                              \
        P::add(a, sa, b, sb, out, so, n);                                                                          \
    }                                                                                                              \
    void vTNW_vAddsMul(T const* a, T const* b, T s, T* out, unsigned int n)                                        \
    {                                                                                                              \
        T const m = s;                                                                                             \
        P::addThenScale(a, 1, b, 1, &m, out, 1, n);                                                                \
    }                                                                                                              \
    void vTNW_vsMulsAdd(T const* in, T m, T c, T* out, unsigned int n)                                             \
    {                                                                                                              \
        T const mv = m, cv = c;                                                                                    \
        P::scaleThenAdd(in, 1, &mv, &cv, out, 1, n);                                                               \
    }                                                                                                              \
    void vTNW_vNeg(T const* in, T* out, unsigned int n) { P::neg(in, 1, out, 1, n); }                              \
    void vTNW_vAbs(T const* in, T* out, unsigned int n) { P::abs(in, 1, out, 1, n); }                              \
    void vTNW_vFrac(T const* in, T* out, unsigned int n) { P::frac(in, 1, out, 1, n); }                            \
    void vTNW_vMax(T const* a, T const* b, T* out, unsigned int n) { P::max(a, 1, b, 1, out, 1, n); }              \
    void vTNW_vMaxMag(T const* a, T const* b, T* out, unsigned int n) { P::maxMag(a, 1, b, 1, out, 1, n); }        \
    void vTNW_vMin(T const* a, T const* b, T* out, unsigned int n) { P::min(a, 1, b, 1, out, 1, n); }              \
    void vTNW_vClip(T const* in, T* out, unsigned int n)                                                           \
    {                                                                                                              \
        T const lo = -1, hi = 1;                                                                                   \
        P::clip(in, 1, &lo, &hi, out, 1, n);                                                                       \
    }                                                                                                              \
    void vTNW_vClip(T const* in, T lo, T hi, T* out, unsigned int n)                                               \
    {                                                                                                              \
        T const l = lo, h = hi;                                                                                    \
        P::clip(in, 1, &l, &h, out, 1, n);                                                                         \
    }                                                                                                              \
    void vTNW_vThreshold(T const* in, T thr, T* out, unsigned int n, bool zeroFill)                                \
    {                                                                                                              \
        T const t = thr;                                                                                           \
        if (zeroFill)                                                                                              \
            P::thresholdToZero(in, 1, &t, out, 1, n);                                                              \
        else                                                                                                       \
            P::threshold(in, 1, &t, out, 1, n);                                                                    \
    }                                                                                                              \
    void vTNW_vsCrossfade(T const* a, T const* b, T t, T* out, unsigned int n)                                     \
    {                                                                                                              \
        T const w = t;                                                                                             \
        P::interpolateScalar(b, 1, a, 1, &w, out, 1, n);                                                           \
    }                                                                                                              \
    void vTNW_zvAbs(T const* re, T const* im, T* out, unsigned int n)                                              \
    {                                                                                                              \
        auto const z = split(re, im);                                                                              \
        P::complexAbs(&z, 1, out, 1, n);                                                                           \
    }                                                                                                              \
    void vTNW_vConv(T const* signal, int ss, T const* filter, int fs, T* out, int os, unsigned int nOut,           \
                    unsigned int nFilter)                                                                           \
    {                                                                                                              \
        P::convolve(signal, ss, filter, fs, out, os, nOut, nFilter);                                               \
    }                                                                                                              \
    void vTNW_max(T const* in, T* result, unsigned int n) { P::maxValue(in, 1, result, n); }                       \
    void vTNW_min(T const* in, T* result, unsigned int n) { P::minValue(in, 1, result, n); }                       \
    void vTNW_maxMag(T const* in, T* result, unsigned int n) { P::maxMagValue(in, 1, result, n); }                 \
    void vTNW_mean(T const* in, T* result, unsigned int n) { P::meanValue(in, 1, result, n); }                     \
    void vTNW_rms(T const* in, T* result, unsigned int n) { P::rmsValue(in, 1, result, n); }                       \
    void vTNW_sum(T const* in, T* result, unsigned int n) { P::sumValue(in, 1, result, n); }                       \
    void vTNW_maxIndex(T const* in, T* value, int* index, vTNW_Index_Location loc, unsigned int n)                 \
    {                                                                                                              \
        extremeIndex(P::maxValueIndex<T>, in, value, index, loc, n);                                               \
    }                                                                                                              \
    void vTNW_maxMagIndex(T const* in, T* value, int* index, vTNW_Index_Location loc, unsigned int n)              \
    {                                                                                                              \
        extremeIndex(P::maxMagValueIndex<T>, in, value, index, loc, n);                                            \
    }                                                                                                              \
    void vTNW_minIndex(T const* in, T* value, int* index, unsigned int n)                                          \
    {                                                                                                              \
        extremeIndex(P::minValueIndex<T>, in, value, index, vTNW_Index_First, n);                                  \
    }                                                                                                              \
    void vTNW_vCopy(int const* src, T* dst, unsigned int n) { P::intToFloating(src, 1, dst, 1, n); }               \
    void vTNW_vCopy(int const* src, int srcStride, T* dst, int dstStride, unsigned int n)                          \
    {                                                                                                              \
        P::intToFloating(src, srcStride, dst, dstStride, n);                                                       \
    }                                                                                                              \
    void vTNW_vCopy(T const* src, int srcStride, int* dst, int dstStride, unsigned int n)                          \
    {                                                                                                              \
        P::floatingToIntTrunc(src, srcStride, dst, dstStride, n);                                                  \
    }                                                                                                              \
    void vTNW_vCopy(T const* src, int* dst, unsigned int n, vTNW_RoundingMode mode)                                \
    {                                                                                                              \
        if (mode == vTNW_Truncate)                                                                                 \
            P::floatingToIntTrunc(src, 1, dst, 1, n);                                                              \
        else                                                                                                       \
            P::floatingToIntNearest(src, 1, dst, 1, n);                                                            \
    }                                                                                                              \
    void vTNW_vCopy(T const* src, short* dst, unsigned int n, vTNW_RoundingMode mode)                              \
    {                                                                                                              \
        if (mode == vTNW_Truncate)                                                                                 \
            P::floatingToShortTrunc(src, 1, dst, 1, n);                                                            \
        else                                                                                                       \
            P::floatingToShortNearest(src, 1, dst, 1, n);                                                          \
    }                                                                                                              \
    void vTNW_vCopy(short const* src, T* dst, unsigned int n)                                                      \
    {                                                                                                              \
        for (unsigned int i = 0; i < n; ++i)                                                                       \
            dst[i] = static_cast<T>(src[i]);                                                                       \
    }                                                                                                              \
    void vTNW_vCopy(T const* src, unsigned int srcStride, T* dst, unsigned int dstStride, unsigned int n)          \
    {                                                                                                              \
        P::copyStrided(count(n), src, static_cast<int>(srcStride), dst, static_cast<int>(dstStride));             \
    }                                                                                                              \
    void vTNW_vInterp(T const* table, T const* pos, T* out, unsigned int n, int type)                              \
    {                                                                                                              \
        /* The table's length is not known here; the caller keeps every position inside it. */                    \
        constexpr P::Length unknownLength = 2147483647;                                                            \
        if (type == 0)                                                                                             \
            P::linearInterp(table, pos, 1, out, 1, n, unknownLength);                                              \
        else if (type == 1)                                                                                        \
            P::quadraticInterp(table, pos, 1, out, 1, n, unknownLength);                                           \
        else                                                                                                       \
            throw std::runtime_error("vTNW_vInterp: Unsupported Type");                                            \
    }

TNW_DEFINE_PLATFORM_WRAPPERS(float)
TNW_DEFINE_PLATFORM_WRAPPERS(double)
#undef TNW_DEFINE_PLATFORM_WRAPPERS

void vTNW_vAdd(int const* a, int const* b, int* out, unsigned int n)
{
    P::addInt(a, 1, b, 1, out, 1, n);
}

void vTNW_vThreshSignedConst(float const* in, float thr, float c, float* out, unsigned int n)
{
    float const t = thr, k = c;
    P::thresholdSignedConstant(in, 1, &t, &k, out, 1, n);
}

void vTNW_zvMul(TNWSplitComplex<float> const* a, TNWSplitComplex<float> const* b, TNWSplitComplex<float> const* out,
                unsigned int n)
{
    auto const x = split(a), y = split(b), z = split(out);
    // The plain product, as the kernels compute it: no conjugation of either operand.
    P::complexMul(&x, 1, &y, 1, &z, 1, n, 1);
}

void vTNW_zvMul(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm,
                unsigned int n)
{
    TNWSplitComplex<float> const a{const_cast<float*>(aRe), const_cast<float*>(aIm)};
    TNWSplitComplex<float> const b{const_cast<float*>(bRe), const_cast<float*>(bIm)};
    TNWSplitComplex<float> const out{outRe, outIm};
    vTNW_zvMul(&a, &b, &out, n);
}

void vTNW_vTabi(float const* x, float s, float o, float const* table, unsigned int M, float* out, unsigned int n)
{
    float const scale = s, offset = o;
    P::tableInterp(x, 1, &scale, &offset, table, M, out, 1, n);
}

void vTNW_vCopy(double const* src, float* dst, unsigned int n)
{
    P::doubleToFloat(src, 1, dst, 1, n);
}

void vTNW_vCopy(float const* src, double* dst, unsigned int n)
{
    P::floatToDouble(src, 1, dst, 1, n);
}
