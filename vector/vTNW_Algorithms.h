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

#include "vector/TNWTypes.h"

#include <stdexcept>

/// Window scaling of vTNW_vHann: 0 multiplies the window by 2 (mean 1), any other value keeps
/// the plain window (peak 1).
enum vTNW_vHann_Type : int
{
    vTNW_vHann_UnitMean = 0,
    vTNW_vHann_UnitPeak = 1
};

// ---- Tests, scans and copies ----

/// Every a[i] == 0 (-0 counts as zero, NaN does not); true for n = 0.
bool vTNW_isZero(float const* a, unsigned int n);
bool vTNW_isZero(double const* a, unsigned int n);

/// Every a[i] == b[i]; true for n = 0.
bool vTNW_equals(float const* a, float const* b, unsigned int n);
bool vTNW_equals(double const* a, double const* b, unsigned int n);

/// Some a[i] is NaN; false for n = 0.
bool vTNW_containsNaN(float const* a, unsigned int n);
bool vTNW_containsNaN(double const* a, unsigned int n);

/// out[0] = 0, out[m] = out[m - 1] + s x in[m].
void vTNW_vRunningSum(float const* in, float s, float* out, unsigned int n);
void vTNW_vRunningSum(double const* in, double s, double* out, unsigned int n);

/// In place inclusive running sum: a[m] = a[0] + ... + a[m].
void vTNW_vrsumMod(float* a, unsigned int n);
void vTNW_vrsumMod(double* a, unsigned int n);

/// Running maximum from the start, or from the end when reverse is true; a value replaces the
/// running maximum only when strictly greater.
void vTNW_vRunningMax(float const* in, float* out, unsigned int n, bool reverse);
void vTNW_vRunningMax(double const* in, double* out, unsigned int n, bool reverse);

/// vTNW_vRunningMax over the magnitudes of the values.
void vTNW_vRunningMaxMag(float const* in, float* out, unsigned int n, bool reverse);
void vTNW_vRunningMaxMag(double const* in, double* out, unsigned int n, bool reverse);

/// out[i] = in[i] + ... + in[i + w - 1]; in needs n + w - 1 elements.
void vTNW_vSlideWinSum(float const* in, float* out, unsigned int n, unsigned int w);
void vTNW_vSlideWinSum(double const* in, double* out, unsigned int n, unsigned int w);

/// Zero and subnormal values become +0; everything else passes.
void vTNW_vUndenormalize(float const* in, float* out, unsigned int n);
void vTNW_vUndenormalize(double const* in, double* out, unsigned int n);

/// Reverses the order of the n elements in place.
void vTNW_vReverse(float* a, unsigned int n);
void vTNW_vReverse(double* a, unsigned int n);

/// out[i] = table[trunc(idx[i])].
void vTNW_vIndex(float const* table, float const* idx, float* out, unsigned int n);
void vTNW_vIndex(double const* table, double const* idx, double* out, unsigned int n);

/// out[i] = (re[i], im[i]).
void vTNW_vRealToComplex(float const* re, float const* im, TNWComplex<float>* out, unsigned int n);
void vTNW_vRealToComplex(double const* re, double const* im, TNWComplex<double>* out, unsigned int n);

/// sqrt(a[i]^2 + b[i]^2).
void vTNW_vDist(float const* a, float const* b, float* out, unsigned int n);
void vTNW_vDist(double const* a, double const* b, double* out, unsigned int n);

/// out[i] = start + i x step.
void vTNW_vRamp(float start, float step, float* out, unsigned int n);
void vTNW_vRamp(double start, double step, double* out, unsigned int n);

/// n values from r.start to r.end; n = 1 gives r.start.
void vTNW_vLinSpace(float* out, TNWRange<float> r, unsigned int n);
void vTNW_vLinSpace(double* out, TNWRange<double> r, unsigned int n);

/// in[i] < s ? in[i] : s (NaN and ties give s).
void vTNW_vsMin(float const* in, float s, float* out, unsigned int n);
void vTNW_vsMin(double const* in, double s, double* out, unsigned int n);

/// in[i] >= s ? in[i] : s.
void vTNW_vsMax(float const* in, float s, float* out, unsigned int n);
void vTNW_vsMax(double const* in, double s, double* out, unsigned int n);

/// Block move; the arrays may overlap.
void vTNW_vMove(float const* src, float* dst, unsigned int n);
void vTNW_vMove(double const* src, double* dst, unsigned int n);

/// a[i x stride] = 0.
void vTNW_vClr(float* a, int stride, unsigned int n);
void vTNW_vClr(double* a, int stride, unsigned int n);

// ---- Shaping and conversions ----

/// 20 log10(in[i]), as ln(in[i]) x 20 / ln 10.
void vTNW_vAmpToDecibels(float const* in, float* out, unsigned int n);
void vTNW_vAmpToDecibels(double const* in, double* out, unsigned int n);

/// 10^(in[i] / 20), as e^(in[i] x ln 10 / 20).
void vTNW_vDecibelsToAmp(float const* in, float* out, unsigned int n);
void vTNW_vDecibelsToAmp(double const* in, double* out, unsigned int n);

/// log2(in[i]), as ln(in[i]) / ln 2.
void vTNW_vLog2(float const* in, float* out, unsigned int n);
void vTNW_vLog2(double const* in, double* out, unsigned int n);

/// 2^in[i], as e^(in[i] x ln 2).
void vTNW_vExp2(float const* in, float* out, unsigned int n);
void vTNW_vExp2(double const* in, double* out, unsigned int n);

/// base to the power in[i].
void vTNW_vExpConstBase(float base, float const* in, float* out, unsigned int n);
void vTNW_vExpConstBase(double base, double const* in, double* out, unsigned int n);

/// base[i] to the power exponent[i].
void vTNW_vPow(float const* base, float const* exponent, float* out, unsigned int n);
void vTNW_vPow(double const* base, double const* exponent, double* out, unsigned int n);

/// in[i] to the power p (p = 0 gives 1, p = 1 copies, otherwise exp(p log in)).
void vTNW_vConstantPow(float const* in, float p, float* out, unsigned int n);
void vTNW_vConstantPow(double const* in, double p, double* out, unsigned int n);

/// Remainder of in / period toward zero, as period x frac(in / period).
void vTNW_vPhaseWrap(float const* in, float period, float* out, unsigned int n);
void vTNW_vPhaseWrap(double const* in, double period, double* out, unsigned int n);

/// Same as vTNW_vPhaseWrap.
void vTNW_vConstantMod(float const* in, float period, float* out, unsigned int n);
void vTNW_vConstantMod(double const* in, double period, double* out, unsigned int n);

/// in[i] minus in[i] truncated toward zero: wraps into (-1, 1).
void vTNW_vClipWrapI(float const* in, float* out, unsigned int n);
void vTNW_vClipWrapI(double const* in, double* out, unsigned int n);

/// in[i] - 2 nint(in[i] / 2): wraps into [-1, 1] with period 2.
void vTNW_vClipWrapII(float const* in, float* out, unsigned int n);
void vTNW_vClipWrapII(double const* in, double* out, unsigned int n);

/// sign(in[i]) x |in[i] - 2 nint(in[i] / 2)|: values beyond [-1, 1] are folded back.
void vTNW_vClipMirror(float const* in, float* out, unsigned int n);
void vTNW_vClipMirror(double const* in, double* out, unsigned int n);

/// out = x + *w - 2 max(x, *thr): with *w = 2 *thr values above thr are reflected about it.
/// x and the scalars are only read.
void vTNW_vWrapGreaterThan(float* x, float* thr, float* w, float* out, unsigned int n);
void vTNW_vWrapGreaterThan(double* x, double* thr, double* w, double* out, unsigned int n);

/// Square wave of 0 and 1 over the phase in cycles (phase only read).
void vTNW_vSquareNorm(float* phase, float* out, unsigned int n);
void vTNW_vSquareNorm(double* phase, double* out, unsigned int n);

/// Pulse wave whose duty cycle the exponents set (phase and exponent only read).
void vTNW_vSquareNormBiased(float* phase, float* out, float* exponent, unsigned int n);
void vTNW_vSquareNormBiased(double* phase, double* out, double* exponent, unsigned int n);

/// (1 - cos(2 pi phase)) / 2.
void vTNW_vSineNorm(float const* phase, float* out, unsigned int n);
void vTNW_vSineNorm(double const* phase, double* out, unsigned int n);

/// Periodic Hann window of n points.
void vTNW_vHann(float* w, unsigned int n, vTNW_vHann_Type type);
void vTNW_vHann(double* w, unsigned int n, vTNW_vHann_Type type);

/// sin(pi x) / (pi x), 1 at 0; x is left holding pi x (1 where it was 0).
void vTNW_vSincD(float* x, float* out, unsigned int n);
void vTNW_vSincD(double* x, double* out, unsigned int n);

// ---- Polar forms, range maps and filter responses ----

/// mag = e^re; outRe + i outIm = e^(re + i im).
void vTNW_vExpComplex(float const* re, float const* im, float* mag, float* outRe, float* outIm, unsigned int n);
void vTNW_vExpComplex(double const* re, double const* im, double* mag, double* outRe, double* outIm, unsigned int n);

/// mag = sqrt(re^2 + im^2), phase = atan2(im, re); mag may be re or im.
void vTNW_vCartToPolar(float const* re, float const* im, float* mag, float* phase, unsigned int n);
void vTNW_vCartToPolar(double const* re, double const* im, double* mag, double* phase, unsigned int n);

/// re and im must differ from mag.
void vTNW_vPolarToCart(float const* mag, float const* phase, float* re, float* im, unsigned int n);
void vTNW_vPolarToCart(double const* mag, double const* phase, double* re, double* im, unsigned int n);

/// Same as vTNW_vPolarToCart.
void vTNW_vRect(float const* mag, float const* phase, float* re, float* im, unsigned int n);
void vTNW_vRect(double const* mag, double const* phase, double* re, double* im, unsigned int n);

/// 1 - in[i].
void vTNW_vOneMinus(float const* in, float* out, unsigned int n);
void vTNW_vOneMinus(double const* in, double* out, unsigned int n);

/// a[i] x (1 - b[i]).
void vTNW_vMulOneMinus(float const* a, float const* b, float* out, unsigned int n);
void vTNW_vMulOneMinus(double const* a, double const* b, double* out, unsigned int n);

/// Linear map of the range from onto the range to.
void vTNW_vScale(float const* in, TNWRange<float> from, float* out, TNWRange<float> to, unsigned int n);
void vTNW_vScale(double const* in, TNWRange<double> from, double* out, TNWRange<double> to, unsigned int n);

/// 1 / sqrt(1 + r^(2 order)), r = f / fc (low-pass) or fc / f (high-pass).
void vTNW_vButterworthResp(float fc, float order, bool highpass, float const* f, float* out, unsigned int n);
void vTNW_vButterworthResp(double fc, double order, bool highpass, double const* f, double* out, unsigned int n);

/// 1 / (1 + r^order).
void vTNW_vLinkwitzRileyResp(float fc, float order, bool highpass, float const* f, float* out, unsigned int n);
void vTNW_vLinkwitzRileyResp(double fc, double order, bool highpass, double const* f, double* out, unsigned int n);

/// Table read at positions x mapped from the range from onto the table positions to.
void vTNW_vTabi(float const* x, TNWRange<float> from, TNWRange<float> to, float const* table, unsigned int M,
                float* out, unsigned int n);
void vTNW_vTabi(double const* x, TNWRange<double> from, TNWRange<double> to, double const* table, unsigned int M,
                double* out, unsigned int n);

/// Table read as vTNW_vTabi, the first and last segments continued beyond the ends (M >= 2).
void vTNW_vTabiExtrp(float const* x, TNWRange<float> from, TNWRange<float> to, float const* table, unsigned int M,
                     float* out, unsigned int n);
void vTNW_vTabiExtrp(double const* x, TNWRange<double> from, TNWRange<double> to, double const* table, unsigned int M,
                     double* out, unsigned int n);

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
/// Kept for the interface: the same function as vTNW_vCartToPolar.
void vTNW_vCartToPolarFast(float const* re, float const* im, float* mag, float* phase, unsigned int n);
/// Kept for the interface: the same function as vTNW_vPolarToCart.
void vTNW_vRectFast(float const* mag, float const* phase, float* re, float* im, unsigned int n);

/// Rotation to the right: out[(i + shift) mod n] = in[i]. Nothing is written when n <= shift.
/// Throws std::runtime_error("Overlapping arrays in vTNW_vCircShift") when in and out are the
/// same array; other overlaps are not detected.
template <typename T>
void vTNW_vCircShift(T const* in, unsigned int shift, T* out, unsigned int n);

/// Kept for the interface: present for both element types, always true.
template <typename T>
bool vTNW_vsMulsMulAdd()
{
    return true;
}

extern template void vTNW_vCircShift<float>(float const*, unsigned int, float*, unsigned int);
extern template void vTNW_vCircShift<double>(double const*, unsigned int, double*, unsigned int);
