// The vector library's own small algorithms: whole-array tests, scans, rearrangements, ramps,
// copies and fills; level, exponential and phase conversions, waveforms and windows; polar forms,
// range maps, filter responses and range-based table reads.
//
// Each composite function is a fixed sequence of whole-array passes over the platform routines
// (vTNW_Platform.h) and the active object's kernels; that sequence and its constants fix the
// floating-point result. Common rules: float and double overloads unless noted; unit strides; n is
// the element count; nothing is checked except the same-array test of vTNW_vCircShift.
//
// Threads: any thread; no state. Functions that write an argument named x use it as working
// space, so that array must not be shared with a concurrent call.
#pragma once

#include <stdexcept>

#include "TNWTypes.h"

/// Window scaling of vTNW_vHann: 0 multiplies the window by 2 (mean 1), any other value keeps
/// the plain window (peak 1).
enum vTNW_vHann_Type : int
{
    vTNW_vHann_UnitMean = 0,
    vTNW_vHann_UnitPeak = 1
};

#define TNW_DECLARE_ALGORITHMS(T)                                                                                  \
    /* ---- tests, scans and copies ---- */                                                                        \
    /** Every a[i] == 0 (-0 counts as zero, NaN does not); true for n = 0. */                                      \
    bool vTNW_isZero(T const* a, unsigned int n);                                                                  \
    /** Every a[i] == b[i]; true for n = 0. */                                                                     \
    bool vTNW_equals(T const* a, T const* b, unsigned int n);                                                      \
    bool vTNW_containsNaN(T const* a, unsigned int n);                                                             \
    /** out[0] = 0, out[m] = out[m - 1] + s x in[m]. */                                                            \
    void vTNW_vRunningSum(T const* in, T s, T* out, unsigned int n);                                               \
    /** In place inclusive running sum: a[m] = a[0] + ... + a[m]. */                                               \
    void vTNW_vrsumMod(T* a, unsigned int n);                                                                      \
    /** Running maximum from the start, or from the end when reverse is true; a value replaces the               \
        running maximum only when strictly greater. */                                                             \
    void vTNW_vRunningMax(T const* in, T* out, unsigned int n, bool reverse);                                      \
    void vTNW_vRunningMaxMag(T const* in, T* out, unsigned int n, bool reverse);                                   \
    /** out[i] = in[i] + ... + in[i + w - 1]; in needs n + w - 1 elements. */                                      \
    void vTNW_vSlideWinSum(T const* in, T* out, unsigned int n, unsigned int w);                                   \
    /** Zero and subnormal values become +0; everything else passes. */                                           \
    void vTNW_vUndenormalize(T const* in, T* out, unsigned int n);                                                 \
    void vTNW_vReverse(T* a, unsigned int n);                                                                      \
    /** out[i] = table[trunc(idx[i])]. */                                                                          \
    void vTNW_vIndex(T const* table, T const* idx, T* out, unsigned int n);                                        \
    void vTNW_vRealToComplex(T const* re, T const* im, TNWComplex<T>* out, unsigned int n);                        \
    /** sqrt(a[i]^2 + b[i]^2). */                                                                                  \
    void vTNW_vDist(T const* a, T const* b, T* out, unsigned int n);                                               \
    void vTNW_vRamp(T start, T step, T* out, unsigned int n);                                                      \
    /** n values from r.start to r.end; n = 1 gives r.start. */                                                    \
    void vTNW_vLinSpace(T* out, TNWRange<T> r, unsigned int n);                                                    \
    /** in[i] < s ? in[i] : s (NaN and ties give s). */                                                            \
    void vTNW_vsMin(T const* in, T s, T* out, unsigned int n);                                                     \
    /** in[i] >= s ? in[i] : s. */                                                                                 \
    void vTNW_vsMax(T const* in, T s, T* out, unsigned int n);                                                     \
    /** Block move; the arrays may overlap. */                                                                     \
    void vTNW_vMove(T const* src, T* dst, unsigned int n);                                                         \
    /** a[i x stride] = 0. */                                                                                      \
    void vTNW_vClr(T* a, int stride, unsigned int n);                                                              \
    /* ---- shaping and conversions ---- */                                                                        \
    void vTNW_vAmpToDecibels(T const* in, T* out, unsigned int n);                                                 \
    void vTNW_vDecibelsToAmp(T const* in, T* out, unsigned int n);                                                 \
    void vTNW_vLog2(T const* in, T* out, unsigned int n);                                                          \
    void vTNW_vExp2(T const* in, T* out, unsigned int n);                                                          \
    /** base to the power in[i]. */                                                                                \
    void vTNW_vExpConstBase(T base, T const* in, T* out, unsigned int n);                                          \
    /** base[i] to the power exponent[i]. */                                                                       \
    void vTNW_vPow(T const* base, T const* exponent, T* out, unsigned int n);                                      \
    /** in[i] to the power p (p = 0 gives 1, p = 1 copies, otherwise exp(p log in)). */                            \
    void vTNW_vConstantPow(T const* in, T p, T* out, unsigned int n);                                              \
    /** Remainder of in / period toward zero, as period x frac(in / period). */                                    \
    void vTNW_vPhaseWrap(T const* in, T period, T* out, unsigned int n);                                           \
    void vTNW_vConstantMod(T const* in, T period, T* out, unsigned int n);                                         \
    void vTNW_vClipWrapI(T const* in, T* out, unsigned int n);                                                     \
    void vTNW_vClipWrapII(T const* in, T* out, unsigned int n);                                                    \
    void vTNW_vClipMirror(T const* in, T* out, unsigned int n);                                                    \
    /** out = x + *w - 2 max(x, *thr): with *w = 2 *thr values above thr are reflected about it.               \
        x and the scalars are only read. */                                                                        \
    void vTNW_vWrapGreaterThan(T* x, T* thr, T* w, T* out, unsigned int n);                                        \
    /** Square wave of 0 and 1 over the phase in cycles (phase only read). */                                      \
    void vTNW_vSquareNorm(T* phase, T* out, unsigned int n);                                                       \
    /** Pulse wave whose duty cycle the exponents set (phase and exponent only read). */                           \
    void vTNW_vSquareNormBiased(T* phase, T* out, T* exponent, unsigned int n);                                    \
    /** (1 - cos(2 pi phase)) / 2. */                                                                              \
    void vTNW_vSineNorm(T const* phase, T* out, unsigned int n);                                                   \
    /** Periodic Hann window of n points. */                                                                       \
    void vTNW_vHann(T* w, unsigned int n, vTNW_vHann_Type type);                                                   \
    /** sin(pi x) / (pi x), 1 at 0; x is left holding pi x (1 where it was 0). */                                  \
    void vTNW_vSincD(T* x, T* out, unsigned int n);                                                                \
    /* ---- polar forms, range maps and filter responses ---- */                                                   \
    /** mag = e^re; outRe + i outIm = e^(re + i im). */                                                            \
    void vTNW_vExpComplex(T const* re, T const* im, T* mag, T* outRe, T* outIm, unsigned int n);                   \
    void vTNW_vCartToPolar(T const* re, T const* im, T* mag, T* phase, unsigned int n);                            \
    /** re and im must differ from mag. */                                                                         \
    void vTNW_vPolarToCart(T const* mag, T const* phase, T* re, T* im, unsigned int n);                            \
    void vTNW_vRect(T const* mag, T const* phase, T* re, T* im, unsigned int n);                                   \
    /** 1 - in[i]. */                                                                                              \
    void vTNW_vOneMinus(T const* in, T* out, unsigned int n);                                                      \
    /** a[i] x (1 - b[i]). */                                                                                      \
    void vTNW_vMulOneMinus(T const* a, T const* b, T* out, unsigned int n);                                        \
    /** Linear map of the range from onto the range to. */                                                         \
    void vTNW_vScale(T const* in, TNWRange<T> from, T* out, TNWRange<T> to, unsigned int n);                       \
    /** 1 / sqrt(1 + r^(2 order)), r = f / fc (low-pass) or fc / f (high-pass). */                                  \
    void vTNW_vButterworthResp(T fc, T order, bool highpass, T const* f, T* out, unsigned int n);                  \
    /** 1 / (1 + r^order). */                                                                                      \
    void vTNW_vLinkwitzRileyResp(T fc, T order, bool highpass, T const* f, T* out, unsigned int n);                \
    /** Table read at positions x mapped from the range from onto the table positions to. */                       \
    void vTNW_vTabi(T const* x, TNWRange<T> from, TNWRange<T> to, T const* table, unsigned int M, T* out,          \
                    unsigned int n);                                                                                \
    void vTNW_vTabiExtrp(T const* x, TNWRange<T> from, TNWRange<T> to, T const* table, unsigned int M, T* out,     \
                         unsigned int n);

TNW_DECLARE_ALGORITHMS(float)
TNW_DECLARE_ALGORITHMS(double)
#undef TNW_DECLARE_ALGORITHMS

/// Block copy of n elements; the arrays must not overlap.
void vTNW_vCopy(float const* src, float* dst, unsigned int n);
void vTNW_vCopy(double const* src, double* dst, unsigned int n);
void vTNW_vCopy(int const* src, int* dst, unsigned int n);
void vTNW_vCopy(unsigned int const* src, unsigned int* dst, unsigned int n);
void vTNW_vCopy(unsigned long const* src, unsigned long* dst, unsigned int n);
void vTNW_vCopy(bool const* src, bool* dst, unsigned int n);
void vTNW_vCopy(char const* src, char* dst, unsigned int n);
void vTNW_vCopy(short const* src, short* dst, unsigned int n);

/// All n elements set to zero bytes.
void vTNW_vClr(float* a, unsigned int n);
void vTNW_vClr(double* a, unsigned int n);
void vTNW_vClr(unsigned int* a, unsigned int n);
void vTNW_vClr(int* a, unsigned int n);
void vTNW_vClr(char* a, unsigned int n);
void vTNW_vClr(short* a, unsigned int n);

/// Every element = v (float and double fills are the kernels, in vTNW_Functions.h).
void vTNW_vFill(unsigned int* a, unsigned int v, unsigned int n);
void vTNW_vFill(int* a, int v, unsigned int n);
void vTNW_vFill(char* a, char v, unsigned int n);
void vTNW_vFill(short* a, short v, unsigned int n);

/// The processor's spin-wait hint, once.
void vTNW_pause();

/// k' atan(in / k') with k' = k x 2/pi: slope 1 at 0, limits -k and +k.
void vTNW_vWaveshapeAtan(double const* in, double k, double* out, unsigned int n);
/// Same as vTNW_vCartToPolar.
void vTNW_vCartToPolarFast(float const* re, float const* im, float* mag, float* phase, unsigned int n);
/// Same as vTNW_vPolarToCart.
void vTNW_vRectFast(float const* mag, float const* phase, float* re, float* im, unsigned int n);

/// Rotation to the right: out[(i + shift) mod n] = in[i]. Nothing is written when n <= shift.
/// Throws std::runtime_error("Overlapping arrays in vTNW_vCircShift") when in and out are the
/// same array; other overlaps are not detected.
template <typename T>
void vTNW_vCircShift(T const* in, unsigned int shift, T* out, unsigned int n);

/// Present for both element types; always true.
template <typename T>
bool vTNW_vsMulsMulAdd()
{
    return true;
}

extern template void vTNW_vCircShift<float>(float const*, unsigned int, float*, unsigned int);
extern template void vTNW_vCircShift<double>(double const*, unsigned int, double*, unsigned int);
