// The exported vTNW_ functions that hand their arguments to the active instruction-set object.
//
// Each call loads vTNW_activeSIMD and calls the same-named kernel with the arguments unchanged and
// in the same order; nothing is checked. What a kernel computes is the kernel's contract (see
// TNWSIMD.h); the one-line summaries below give the element formula. A few functions do a little
// more than forward: the biquad with no stages returns at once, the option enumerations become the
// kernels' flags, vTNW_vRad2Deg multiplies by 180/pi, and the packed forms of vTNW_zvMulAdd and
// vTNW_zvMulAdd2 correct element 0 of a packed real spectrum.
//
// Common rules: n is the element count and n = 0 touches no memory; an output may be the very same
// array as an input, while arrays that overlap at other starting points are not allowed (the
// exceptions are noted).
//
// Threads: any thread; no state. Must not run while vTNW_vSSETestInit or vTNW_wrapperReset
// replaces the active object.
#pragma once

#include "vector/TNWTypes.h"

/// Direction of vTNW_vMidSide: 0 left/right to mid/side (halved), any other value back.
enum vTNW_vMidSide_Mode : int
{
    vTNW_vMidSide_LRtoMS = 0,
    vTNW_vMidSide_MStoLR = 1
};

/// Order of vTNW_vSortIndex: 0 ascending, any other value descending.
enum vTNW_vSortIndex_Type : int
{
    vTNW_vSortIndex_Ascending = 0,
    vTNW_vSortIndex_Descending = 1
};

/// *out = sum of a[i] x b[i].
void vTNW_dotProduct(float const* a, float const* b, float* out, unsigned int n);
void vTNW_dotProduct(double const* a, double const* b, double* out, unsigned int n);

/// *out1 = sum of a[i] x c[i] and *out2 = sum of b[i] x c[i], in one pass.
void vTNW_dotProduct2(float const* a, float const* b, float const* c, float* out1, float* out2, unsigned int n);
void vTNW_dotProduct2(double const* a, double const* b, double const* c, double* out1, double* out2, unsigned int n);

/// *out = sum of x[i]^2 divided by n (NaN for n = 0).
void vTNW_meanSq(float const* x, float* out, unsigned int n);
void vTNW_meanSq(double const* x, double* out, unsigned int n);

/// *out = sum of x[i]^2.
void vTNW_sumSq(float const* x, float* out, unsigned int n);
void vTNW_sumSq(double const* x, double* out, unsigned int n);

/// out[i] = s / a[i] (true division).
void vTNW_svDiv(float s, float const* a, float* out, unsigned int n);
void vTNW_svDiv(double s, double const* a, double* out, unsigned int n);

/// b[i] = a[i] + b[i] (in place), or out[i] = a[i] + b[i].
void vTNW_vAdd(float const* a, float* b, unsigned int n);
void vTNW_vAdd(double const* a, double* b, unsigned int n);
void vTNW_vAdd(float const* a, float const* b, float* out, unsigned int n);
void vTNW_vAdd(double const* a, double const* b, double* out, unsigned int n);

/// out[i] = (a[i] + b[i]) x c[i]; the sum is rounded first.
void vTNW_vAddMul(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vTNW_vAddMul(double const* a, double const* b, double const* c, double* out, unsigned int n);

/// Interleaved (real, imaginary) pairs, as plain values or complex records, to split arrays.
void vTNW_vComplexToReal(float const* src, float* re, float* im, unsigned int n);
void vTNW_vComplexToReal(double const* src, double* re, double* im, unsigned int n);
void vTNW_vComplexToReal(TNWComplex<float> const* src, float* re, float* im, unsigned int n);
void vTNW_vComplexToReal(TNWComplex<double> const* src, double* re, double* im, unsigned int n);

/// out[i] = t[i] x a[i] + (1 - t[i]) x b[i], without forming 1 - t[i].
void vTNW_vCrossfade(float const* a, float const* b, float const* t, float* out, unsigned int n);
void vTNW_vCrossfade(double const* a, double const* b, double const* t, double* out, unsigned int n);

/// out[i] = sum over j < lenH of x[i x factor + j] x h[j]; x holds (nOut - 1) x factor + lenH values.
void vTNW_vDownsample(float const* x, int factor, float const* h, unsigned int lenH, float* out, unsigned int nOut);
void vTNW_vDownsample(double const* x, int factor, double const* h, unsigned int lenH, double* out, unsigned int nOut);

/// vTNW_vDownsample of x1 into out1 and of x2 into out2 with the same filter, in one pass.
void vTNW_vDownsample2(float const* x1, float const* x2, int factor, float const* h, unsigned int lenH, float* out1,
                       float* out2, unsigned int nOut);
void vTNW_vDownsample2(double const* x1, double const* x2, int factor, double const* h, unsigned int lenH, double* out1,
                       double* out2, unsigned int nOut);

/// The zero-stuffed x (x[i] at every factor-th place, zeros between) correlated with h, without
/// the products with the zeros: out[j] = sum over p < lenH with (j + p) a multiple of factor of
/// h[p] * x[(j + p) / factor], for j < nOut; reads x[0] to x[(nOut + lenH - 2) / factor]. Each
/// output is the sequential sum of its products in the order of p, from +0.
void vTNW_vUpsample(float const* x, int factor, float const* h, unsigned int lenH, float* out, unsigned int nOut);

/// out[i] = value (the bits of value stored unchanged).
void vTNW_vFill(float* out, float value, unsigned int n);
void vTNW_vFill(double* out, double value, unsigned int n);

/// b[i] = a[i] x b[i] (in place), out[i] = a[i] x b[i], or, with integer a and out,
/// out[i] = a[i] x b[i] truncated toward zero.
void vTNW_vMul(float const* a, float* b, unsigned int n);
void vTNW_vMul(double const* a, double* b, unsigned int n);
void vTNW_vMul(float const* a, float const* b, float* out, unsigned int n);
void vTNW_vMul(double const* a, double const* b, double* out, unsigned int n);
void vTNW_vMul(int const* a, float const* b, int* out, unsigned int n);
void vTNW_vMul(int const* a, double const* b, int* out, unsigned int n);

/// out[i] = a[i] x b[i] + c[i] (fused in the FMA classes).
void vTNW_vMulAdd(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vTNW_vMulAdd(double const* a, double const* b, double const* c, double* out, unsigned int n);

/// out[i] = (a[i] x b[i]) x c[i].
void vTNW_vMulMul(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vTNW_vMulMul(double const* a, double const* b, double const* c, double* out, unsigned int n);

/// out[i] = a[i] x b[i] + c[i] x d[i].
void vTNW_vMulMulAdd(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n);
void vTNW_vMulMulAdd(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n);

/// out[i] = a[i] x b[i] - c[i] x d[i].
void vTNW_vMulMulSub(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n);
void vTNW_vMulMulSub(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n);

/// out[i] = a[i] x b[i] - c[i] (fused in the FMA classes).
void vTNW_vMulSub(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vTNW_vMulSub(double const* a, double const* b, double const* c, double* out, unsigned int n);

/// out[i] = the polynomial with numCoeffs coefficients (highest power first) at x[i].
void vTNW_vPoly(float const* x, float const* coeffs, unsigned int numCoeffs, float* out, unsigned int n);
void vTNW_vPoly(double const* x, double const* coeffs, unsigned int numCoeffs, double* out, unsigned int n);

/// out[i] = 1 / a[i] (true division).
void vTNW_vRec(float const* a, float* out, unsigned int n);
void vTNW_vRec(double const* a, double* out, unsigned int n);

/// out[i] = a[i] + s; integers wrap.
void vTNW_vsAdd(float const* a, float s, float* out, unsigned int n);
void vTNW_vsAdd(double const* a, double s, double* out, unsigned int n);
void vTNW_vsAdd(int const* a, int s, int* out, unsigned int n);

/// out[i] = a[i] x s; integers keep the low 32 bits.
void vTNW_vsMul(float const* a, float s, float* out, unsigned int n);
void vTNW_vsMul(double const* a, double s, double* out, unsigned int n);
void vTNW_vsMul(int const* a, int s, int* out, unsigned int n);

/// out[i] = a[i] x s + b[i].
void vTNW_vsMulAdd(float const* a, float s, float const* b, float* out, unsigned int n);
void vTNW_vsMulAdd(double const* a, double s, double const* b, double* out, unsigned int n);

/// out[i] = a[i] x s + b[i] x t.
void vTNW_vsMulsMulAdd(float const* a, float s, float const* b, float t, float* out, unsigned int n);
void vTNW_vsMulsMulAdd(double const* a, double s, double const* b, double t, double* out, unsigned int n);

/// Magnitudes below t raised to t, each element keeping its sign.
void vTNW_vSignedThreshold(float const* a, float t, float* out, unsigned int n);
void vTNW_vSignedThreshold(double const* a, double t, double* out, unsigned int n);

/// a[i] >= 0: pos[i] = a[i], neg[i] = +0; else pos[i] = +0, neg[i] = a[i] (sign flipped when
/// magnitude is true). pos or neg may be the input array.
void vTNW_vSignSplit(float const* a, float* pos, float* neg, unsigned int n, bool magnitude);
void vTNW_vSignSplit(double const* a, double* pos, double* neg, unsigned int n, bool magnitude);

/// io[i] = io[i]^2 (in place), or out[i] = a[i]^2.
void vTNW_vSq(float* io, unsigned int n);
void vTNW_vSq(double* io, unsigned int n);
void vTNW_vSq(float const* a, float* out, unsigned int n);
void vTNW_vSq(double const* a, double* out, unsigned int n);

/// out[i] = a[i] - b[i].
void vTNW_vSub(float const* a, float const* b, float* out, unsigned int n);
void vTNW_vSub(double const* a, double const* b, double* out, unsigned int n);

/// out[i] = (a[i] - b[i]) x c[i]; the difference is rounded first.
void vTNW_vSubMul(float const* a, float const* b, float const* c, float* out, unsigned int n);
void vTNW_vSubMul(double const* a, double const* b, double const* c, double* out, unsigned int n);

/// out[i] = (a[i] - b[i]) x s.
void vTNW_vSubsMul(float const* a, float const* b, float s, float* out, unsigned int n);
void vTNW_vSubsMul(double const* a, double const* b, double s, double* out, unsigned int n);

/// a[i] and b[i] exchange their values bit for bit, element by element in increasing order (so
/// overlapping arrays are allowed).
void vTNW_vSwap(float* a, float* b, unsigned int n);
void vTNW_vSwap(double* a, double* b, unsigned int n);

/// Table read at x[i] x scale + offset, the first and last segments continued beyond the ends
/// (len >= 2); out must not overlap the table.
void vTNW_vTabiExtrp(float const* x, float scale, float offset, float const* table, unsigned int len, float* out,
                     unsigned int n);
void vTNW_vTabiExtrp(double const* x, double scale, double offset, double const* table, unsigned int len, double* out,
                     unsigned int n);

/// out[i] = 2 x peak x |y - r|, y = x[i] x frequency and r the whole number nearest to y.
void vTNW_vTri(float const* x, float peak, float frequency, float* out, unsigned int n);
void vTNW_vTri(double const* x, double peak, double frequency, double* out, unsigned int n);

/// out[i] = 2 x |x[i] - r|, r the whole number nearest to x[i].
void vTNW_vTriNorm(float const* x, float* out, unsigned int n);
void vTNW_vTriNorm(double const* x, double* out, unsigned int n);

/// out[i] = scale x w(p[i]) (+ add[i] when add is not null), w the periodic two-parabola wave of
/// p: with t = |p - nearest(p)| and m = |2p - nearest(2p)|, w = t (2 + 4m) - m, that is 8t^2 for
/// t <= 1/4 and 1 - 2(1 - 2t)^2 above (0 at whole numbers, 1 at halves, continuous in slope). The
/// result equals, bit for bit, m' = vTri(p, -0.5, 2), t = vTri(p, 0.5, 1), u = vsMulsAdd(m', -4, 2),
/// w = vMulAdd(t, u, m'), then vsMul(w, scale) or vsMulAdd(w, scale, add). out may be p or add.
void vTNW_vParabolaWave(double const* p, double scale, double const* add, double* out, unsigned int n);
/// vTNW_vParabolaWave of the wrapped ramp p[i] = r - trunc(r), r = start + i x step, which vTNW_vRamp
/// and vTNW_vFrac give, bit for bit, without the phase array.
void vTNW_vParabolaWaveRamp(double start, double step, double scale, double const* add, double* out, unsigned int n);

/// out = a + b (complex, split arrays).
void vTNW_zvAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm,
                unsigned int n);
void vTNW_zvAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe,
                double* outIm, unsigned int n);

/// out = a x b (complex, interleaved records).
void vTNW_zvMul(TNWComplex<float> const* a, TNWComplex<float> const* b, TNWComplex<float>* out, unsigned int n);
void vTNW_zvMul(TNWComplex<double> const* a, TNWComplex<double> const* b, TNWComplex<double>* out, unsigned int n);

/// a = a x b (complex, split arrays).
void vTNW_zvMul(TNWSplitComplex<float>* a, TNWSplitComplex<float> const* b, unsigned int n);
void vTNW_zvMul(TNWSplitComplex<double>* a, TNWSplitComplex<double> const* b, unsigned int n);

/// acc = acc + a x b (complex, interleaved records).
void vTNW_zvMulAdd(TNWComplex<float> const* a, TNWComplex<float> const* b, TNWComplex<float>* acc, unsigned int n);
void vTNW_zvMulAdd(TNWComplex<double> const* a, TNWComplex<double> const* b, TNWComplex<double>* acc, unsigned int n);

/// Nothing when stages is 0; else the cascade kernel on caller-held coefficient (6 per stage:
/// b0, b1, b2, a0, a1, a2) and delay (2 per stage) arrays, x filtered in place.
void vTNW_vBiquadProcess(float* x, unsigned int n, float const* coefficients, float* delays, unsigned int stages);
void vTNW_vBiquadProcess(double* x, unsigned int n, double const* coefficients, double* delays, unsigned int stages);

/// Left/right to mid/side (out1 = (a + b) / 2, out2 = (a - b) / 2) when mode is 0, else back
/// (out1 = a + b, out2 = a - b). Each element is read before its outputs are written.
void vTNW_vMidSide(float const* a, float const* b, float* out1, float* out2, unsigned int n, vTNW_vMidSide_Mode mode);
void vTNW_vMidSide(double const* a, double const* b, double* out1, double* out2, unsigned int n,
                   vTNW_vMidSide_Mode mode);

/// idx = 0 .. n - 1, sorted (not stably) by v[idx[k]]: ascending when type is 0, else descending.
void vTNW_vSortIndex(float const* v, int* idx, unsigned int n, vTNW_vSortIndex_Type type);
void vTNW_vSortIndex(double const* v, int* idx, unsigned int n, vTNW_vSortIndex_Type type);

/// Complex records to the arrays of a split record.
void vTNW_vComplexToReal(TNWComplex<float> const* in, TNWSplitComplex<float>* out, unsigned int n);
void vTNW_vComplexToReal(TNWComplex<double> const* in, TNWSplitComplex<double>* out, unsigned int n);

/// out = a x 180/pi (K rounded to T).
void vTNW_vRad2Deg(float const* a, float* out, unsigned int n);
void vTNW_vRad2Deg(double const* a, double* out, unsigned int n);

/// acc += a x b (complex, split arrays or split records); packed: element 0 holds two reals, each
/// multiplied on its own (n >= 1).
void vTNW_zvMulAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* accRe, float* accIm,
                   unsigned int n, bool packed);
void vTNW_zvMulAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* accRe,
                   double* accIm, unsigned int n, bool packed);
void vTNW_zvMulAdd(TNWSplitComplex<float> const* a, TNWSplitComplex<float> const* b, TNWSplitComplex<float>* acc,
                   unsigned int n, bool packed);
void vTNW_zvMulAdd(TNWSplitComplex<double> const* a, TNWSplitComplex<double> const* b, TNWSplitComplex<double>* acc,
                   unsigned int n, bool packed);

/// acc1 += x z and acc2 += y z (complex) in one pass; packed as vTNW_zvMulAdd.
void vTNW_zvMulAdd2(float const* xRe, float const* xIm, float const* yRe, float const* yIm, float const* zRe,
                    float const* zIm, float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im, unsigned int n,
                    bool packed);
void vTNW_zvMulAdd2(double const* xRe, double const* xIm, double const* yRe, double const* yIm, double const* zRe,
                    double const* zIm, double* acc1Re, double* acc1Im, double* acc2Re, double* acc2Im, unsigned int n,
                    bool packed);

// Double forms only: the float forms of these names compute through the platform routines
// (vTNW_Platform.h).

/// Table read at x[i] x scale + offset, holding the end entries outside the table (len >= 1); out
/// must not overlap the table.
void vTNW_vTabi(double const* x, double scale, double offset, double const* table, unsigned int len, double* out,
                unsigned int n);
/// x[i] >= t ? c : -c.
void vTNW_vThreshSignedConst(double const* x, double t, double c, double* out, unsigned int n);
/// out = a x b (complex, split records; the arrays of out receive the result).
void vTNW_zvMul(TNWSplitComplex<double> const* a, TNWSplitComplex<double> const* b, TNWSplitComplex<double> const* out,
                unsigned int n);
/// The six arrays wrapped into three split records for the three-record form.
void vTNW_zvMul(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe,
                double* outIm, unsigned int n);
