/*
 * Forwards array arithmetic in float, double and, for some operations, int to the kernels that
 * vTNW_activeSIMD points at. The public functions return nothing and write through their pointer
 * arguments; they check neither pointers nor array sizes, so vTNW_activeSIMD must be valid before
 * the first call and the arrays must cover the length passed. A few do work of their own: they
 * convert angles, turn an enum into a kernel flag, or skip a filter without stages. The packed
 * multiply-accumulates also save values before the kernel runs and use them to repair element 0
 * afterwards.
 */
#include "vector/vTNW_Functions.h"

#include "vector/TNWDispatch.h"

namespace
{
// Declared without a body, so only the two specialisations below can be used; another type fails
// to build instead of getting a constant of the wrong precision.
template <typename T>
constexpr T radiansToDegrees();
template <>
constexpr float radiansToDegrees<float>()
{
    return 57.29578f; // 180/pi in single precision, bits 0x42652EE1
}
// Has its own literal because widening the float one would carry its rounding along: that constant
// is about 57.29578018, not 57.29577951.
template <>
constexpr double radiansToDegrees<double>()
{
    return 57.29577951308232; // bits 0x404CA5DC1A63C1F8
}

// Element 0 of a packed real spectrum holds two independent reals (DC, Nyquist). The kernel
// multiplies it as one complex number; this puts each part's own real product in place. The
// products and sums are taken before the kernel call from the old accumulator, unfused.
template <typename T>
struct PackedCorrection
{
    // Product of the two imaginary parts, which is the Nyquist product of the packed form. It
    // serves twice: inside q, and to undo the kernel's subtraction in the real part.
    T p;
    // Final imaginary accumulator for element 0: the old value plus p.
    T q;
    // Members are initialised in the order of their declaration, so p must stay declared before q,
    // whose initialiser reads it.
    PackedCorrection(T aIm0, T bIm0, T accIm0) : p(aIm0 * bIm0), q(accIm0 + p) {}
    // Has to run after the kernel. With a = (2, 3), b = (5, 7) and an accumulator of (1, 1), the
    // kernel leaves (-10, 30); adding p = 21 gives 11 = 1 + 2 * 5, and q = 22 = 1 + 3 * 7 replaces
    // the 30.
    void apply(T* accRe, T* accIm) const
    {
        // A complex product subtracts aIm * bIm from the real part, so adding p back leaves only
        // the DC product. The kernel has already rounded its sum, so the last bits can differ from
        // those of a direct addition.
        accRe[0] = p + accRe[0];
        // Overwritten, not adjusted: the kernel's cross products have no meaning for two
        // independent reals.
        accIm[0] = q;
    }
};

// Accumulates a * b into acc. With packed set, only element 0 is treated differently; elements
// from 1 on keep the kernel's complex result.
template <typename T>
void zvMulAddPacked(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* accRe, T* accIm, unsigned int n,
                    bool packed)
{
    // With n = 0 there is no element 0 to correct: nothing may be read or written.
    if (!packed || n == 0)
    {
        vTNW_activeSIMD->zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, n);
        return;
    }
    // Must come before the kernel call, which overwrites accIm[0]; read afterwards, the old value
    // would be lost and q would include the cross products.
    PackedCorrection<T> const c(aIm[0], bIm[0], accIm[0]);
    vTNW_activeSIMD->zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, n);
    c.apply(accRe, accIm);
}

// Two accumulations in one kernel call, sharing the operand z: x * z goes to acc1 and z * y to
// acc2, as the pairs given to the two corrections show.
template <typename T>
void zvMulAdd2Packed(T const* xRe, T const* xIm, T const* yRe, T const* yIm, T const* zRe, T const* zIm, T* acc1Re,
                     T* acc1Im, T* acc2Re, T* acc2Im, unsigned int n, bool packed)
{
    if (!packed || n == 0)
    {
        vTNW_activeSIMD->zvMulAdd2(xRe, xIm, yRe, yIm, zRe, zIm, acc1Re, acc1Im, acc2Re, acc2Im, n);
        return;
    }
    PackedCorrection<T> const c1(xIm[0], zIm[0], acc1Im[0]);
    // Both corrections are captured before the single kernel call because that call updates both
    // accumulators.
    PackedCorrection<T> const c2(zIm[0], yIm[0], acc2Im[0]);
    vTNW_activeSIMD->zvMulAdd2(xRe, xIm, yRe, yIm, zRe, zIm, acc1Re, acc1Im, acc2Re, acc2Im, n);
    c1.apply(acc1Re, acc1Im);
    c2.apply(acc2Re, acc2Im);
}
// The cascade kernel is not reached at all without a stage.
template <typename T>
void biquadProcess(T* x, unsigned int n, T const* coefficients, T* delays, unsigned int stages)
{
    // Returning here leaves x and delays untouched, so a cascade without stages passes the signal
    // through.
    if (stages == 0)
        return;
    vTNW_activeSIMD->vBiquadProcess(x, n, coefficients, delays, stages);
}
} // namespace

// The pointer types choose between the float and double overloads, and the kernel call resolves
// the same way. The length is unsigned: a negative int passed as n would wrap to a huge count.
void vTNW_dotProduct(float const* a, float const* b, float* out, unsigned int n)
{
    vTNW_activeSIMD->dotProduct(a, b, out, n);
}
void vTNW_dotProduct(double const* a, double const* b, double* out, unsigned int n)
{
    vTNW_activeSIMD->dotProduct(a, b, out, n);
}

// One call fills both out1 and out2 from three inputs. All three have the same type, so arguments
// in the wrong order still compile.
void vTNW_dotProduct2(float const* a, float const* b, float const* c, float* out1, float* out2, unsigned int n)
{
    vTNW_activeSIMD->dotProduct2(a, b, c, out1, out2, n);
}
void vTNW_dotProduct2(double const* a, double const* b, double const* c, double* out1, double* out2, unsigned int n)
{
    vTNW_activeSIMD->dotProduct2(a, b, c, out1, out2, n);
}

// The result arrives through out and not as a return value, as with the dot products.
void vTNW_meanSq(float const* x, float* out, unsigned int n) { vTNW_activeSIMD->meanSq(x, out, n); }
void vTNW_meanSq(double const* x, double* out, unsigned int n) { vTNW_activeSIMD->meanSq(x, out, n); }

void vTNW_sumSq(float const* x, float* out, unsigned int n) { vTNW_activeSIMD->sumSq(x, out, n); }
void vTNW_sumSq(double const* x, double* out, unsigned int n) { vTNW_activeSIMD->sumSq(x, out, n); }

// The scalar comes first, ahead of the array, unlike in the vs functions below. Elements are not
// tested for zero before the kernel divides.
void vTNW_svDiv(float s, float const* a, float* out, unsigned int n) { vTNW_activeSIMD->svDiv(s, a, out, n); }
void vTNW_svDiv(double s, double const* a, double* out, unsigned int n) { vTNW_activeSIMD->svDiv(s, a, out, n); }

// In this form b is the only writable array, so it is both operand and destination, and its old
// contents are lost.
void vTNW_vAdd(float const* a, float* b, unsigned int n) { vTNW_activeSIMD->vAdd(a, b, n); }
void vTNW_vAdd(double const* a, double* b, unsigned int n) { vTNW_activeSIMD->vAdd(a, b, n); }

// This form leaves both inputs const and writes to out; the number of arguments tells it apart
// from the accumulating one above.
void vTNW_vAdd(float const* a, float const* b, float* out, unsigned int n) { vTNW_activeSIMD->vAdd(a, b, out, n); }
void vTNW_vAdd(double const* a, double const* b, double* out, unsigned int n) { vTNW_activeSIMD->vAdd(a, b, out, n); }

void vTNW_vAddMul(float const* a, float const* b, float const* c, float* out, unsigned int n)
{
    vTNW_activeSIMD->vAddMul(a, b, c, out, n);
}
void vTNW_vAddMul(double const* a, double const* b, double const* c, double* out, unsigned int n)
{
    vTNW_activeSIMD->vAddMul(a, b, c, out, n);
}

// Takes the source as plain numbers and reaches a kernel overload of its own; the pointer is not
// reinterpreted as TNWComplex on the way.
void vTNW_vComplexToReal(float const* src, float* re, float* im, unsigned int n)
{
    vTNW_activeSIMD->vComplexToReal(src, re, im, n);
}
void vTNW_vComplexToReal(double const* src, double* re, double* im, unsigned int n)
{
    vTNW_activeSIMD->vComplexToReal(src, re, im, n);
}

void vTNW_vComplexToReal(TNWComplex<float> const* src, float* re, float* im, unsigned int n)
{
    vTNW_activeSIMD->vComplexToReal(src, re, im, n);
}
void vTNW_vComplexToReal(TNWComplex<double> const* src, double* re, double* im, unsigned int n)
{
    vTNW_activeSIMD->vComplexToReal(src, re, im, n);
}

// The blend position t is an array like a and b, so it can change from element to element.
void vTNW_vCrossfade(float const* a, float const* b, float const* t, float* out, unsigned int n)
{
    vTNW_activeSIMD->vCrossfade(a, b, t, out, n);
}
void vTNW_vCrossfade(double const* a, double const* b, double const* t, double* out, unsigned int n)
{
    vTNW_activeSIMD->vCrossfade(a, b, t, out, n);
}

// The length passed is that of the output. The kernel is not told how long x is, so the caller
// must supply enough input for nOut results at this factor and lenH.
void vTNW_vDownsample(float const* x, int factor, float const* h, unsigned int lenH, float* out, unsigned int nOut)
{
    vTNW_activeSIMD->vDownsample(x, factor, h, lenH, out, nOut);
}
void vTNW_vDownsample(double const* x, int factor, double const* h, unsigned int lenH, double* out, unsigned int nOut)
{
    vTNW_activeSIMD->vDownsample(x, factor, h, lenH, out, nOut);
}

// Both signals share one factor, one filter h and one output length, so they have to be processed
// in step.
void vTNW_vDownsample2(float const* x1, float const* x2, int factor, float const* h, unsigned int lenH, float* out1,
                       float* out2, unsigned int nOut)
{
    vTNW_activeSIMD->vDownsample2(x1, x2, factor, h, lenH, out1, out2, nOut);
}
void vTNW_vDownsample2(double const* x1, double const* x2, int factor, double const* h, unsigned int lenH, double* out1,
                       double* out2, unsigned int nOut)
{
    vTNW_activeSIMD->vDownsample2(x1, x2, factor, h, lenH, out1, out2, nOut);
}

// Takes the same argument list as the downsampler, again with the length counted in output
// elements.
void vTNW_vUpsample(float const* x, int factor, float const* h, unsigned int lenH, float* out, unsigned int nOut)
{
    vTNW_activeSIMD->vUpsample(x, factor, h, lenH, out, nOut);
}

void vTNW_vFill(float* out, float value, unsigned int n) { vTNW_activeSIMD->vFill(out, value, n); }
void vTNW_vFill(double* out, double value, unsigned int n) { vTNW_activeSIMD->vFill(out, value, n); }

// As with the short form of vAdd, the product replaces the contents of b.
void vTNW_vMul(float const* a, float* b, unsigned int n) { vTNW_activeSIMD->vMul(a, b, n); }
void vTNW_vMul(double const* a, double* b, unsigned int n) { vTNW_activeSIMD->vMul(a, b, n); }

void vTNW_vMul(float const* a, float const* b, float* out, unsigned int n) { vTNW_activeSIMD->vMul(a, b, out, n); }
void vTNW_vMul(double const* a, double const* b, double* out, unsigned int n) { vTNW_activeSIMD->vMul(a, b, out, n); }

// Integer data with floating-point multipliers. The result goes back into int, so the conversion,
// including its rounding, is left to the kernel.
void vTNW_vMul(int const* a, float const* b, int* out, unsigned int n) { vTNW_activeSIMD->vMul(a, b, out, n); }
void vTNW_vMul(int const* a, double const* b, int* out, unsigned int n) { vTNW_activeSIMD->vMul(a, b, out, n); }

void vTNW_vMulAdd(float const* a, float const* b, float const* c, float* out, unsigned int n)
{
    vTNW_activeSIMD->vMulAdd(a, b, c, out, n);
}
void vTNW_vMulAdd(double const* a, double const* b, double const* c, double* out, unsigned int n)
{
    vTNW_activeSIMD->vMulAdd(a, b, c, out, n);
}

void vTNW_vMulMul(float const* a, float const* b, float const* c, float* out, unsigned int n)
{
    vTNW_activeSIMD->vMulMul(a, b, c, out, n);
}
void vTNW_vMulMul(double const* a, double const* b, double const* c, double* out, unsigned int n)
{
    vTNW_activeSIMD->vMulMul(a, b, c, out, n);
}

// Four input arrays of one type precede the output, so the compiler cannot catch a swapped pair.
void vTNW_vMulMulAdd(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n)
{
    vTNW_activeSIMD->vMulMulAdd(a, b, c, d, out, n);
}
void vTNW_vMulMulAdd(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n)
{
    vTNW_activeSIMD->vMulMulAdd(a, b, c, d, out, n);
}

// Subtraction depends on operand order, so a, b, c and d must reach the kernel exactly in the
// caller's order.
void vTNW_vMulMulSub(float const* a, float const* b, float const* c, float const* d, float* out, unsigned int n)
{
    vTNW_activeSIMD->vMulMulSub(a, b, c, d, out, n);
}
void vTNW_vMulMulSub(double const* a, double const* b, double const* c, double const* d, double* out, unsigned int n)
{
    vTNW_activeSIMD->vMulMulSub(a, b, c, d, out, n);
}

void vTNW_vMulSub(float const* a, float const* b, float const* c, float* out, unsigned int n)
{
    vTNW_activeSIMD->vMulSub(a, b, c, out, n);
}
void vTNW_vMulSub(double const* a, double const* b, double const* c, double* out, unsigned int n)
{
    vTNW_activeSIMD->vMulSub(a, b, c, out, n);
}

// Takes the number of coefficients, not the degree: a quadratic needs numCoeffs = 3. They are
// passed on in the caller's order, without reversal.
void vTNW_vPoly(float const* x, float const* coeffs, unsigned int numCoeffs, float* out, unsigned int n)
{
    vTNW_activeSIMD->vPoly(x, coeffs, numCoeffs, out, n);
}
void vTNW_vPoly(double const* x, double const* coeffs, unsigned int numCoeffs, double* out, unsigned int n)
{
    vTNW_activeSIMD->vPoly(x, coeffs, numCoeffs, out, n);
}

// Zero elements are not filtered out before the kernel takes reciprocals.
void vTNW_vRec(float const* a, float* out, unsigned int n) { vTNW_activeSIMD->vRec(a, out, n); }
void vTNW_vRec(double const* a, double* out, unsigned int n) { vTNW_activeSIMD->vRec(a, out, n); }

// The array type alone selects the overload, as pointers do not convert between number types; s is
// then converted to match, so a double scalar given with float arrays is narrowed to float.
void vTNW_vsAdd(float const* a, float s, float* out, unsigned int n) { vTNW_activeSIMD->vsAdd(a, s, out, n); }
void vTNW_vsAdd(double const* a, double s, double* out, unsigned int n) { vTNW_activeSIMD->vsAdd(a, s, out, n); }
void vTNW_vsAdd(int const* a, int s, int* out, unsigned int n) { vTNW_activeSIMD->vsAdd(a, s, out, n); }

// Kernels behind this call must accept out equal to a: the FFT code scales its results in place
// through the same vsMul entry.
void vTNW_vsMul(float const* a, float s, float* out, unsigned int n) { vTNW_activeSIMD->vsMul(a, s, out, n); }
void vTNW_vsMul(double const* a, double s, double* out, unsigned int n) { vTNW_activeSIMD->vsMul(a, s, out, n); }
void vTNW_vsMul(int const* a, int s, int* out, unsigned int n) { vTNW_activeSIMD->vsMul(a, s, out, n); }

// The scalar sits between the two arrays, so exchanging it with b does not compile.
void vTNW_vsMulAdd(float const* a, float s, float const* b, float* out, unsigned int n)
{
    vTNW_activeSIMD->vsMulAdd(a, s, b, out, n);
}
void vTNW_vsMulAdd(double const* a, double s, double const* b, double* out, unsigned int n)
{
    vTNW_activeSIMD->vsMulAdd(a, s, b, out, n);
}

// Each array is followed by its own scalar. Exchanging s and t compiles without complaint and
// gives the wrong mix.
void vTNW_vsMulsMulAdd(float const* a, float s, float const* b, float t, float* out, unsigned int n)
{
    vTNW_activeSIMD->vsMulsMulAdd(a, s, b, t, out, n);
}
void vTNW_vsMulsMulAdd(double const* a, double s, double const* b, double t, double* out, unsigned int n)
{
    vTNW_activeSIMD->vsMulsMulAdd(a, s, b, t, out, n);
}

// One threshold t applies to the whole block; it is passed by value and cannot vary per element.
void vTNW_vSignedThreshold(float const* a, float t, float* out, unsigned int n)
{
    vTNW_activeSIMD->vSignedThreshold(a, t, out, n);
}
void vTNW_vSignedThreshold(double const* a, double t, double* out, unsigned int n)
{
    vTNW_activeSIMD->vSignedThreshold(a, t, out, n);
}

// The magnitude flag comes after the length here and is passed on unchanged, so the kernel decides
// the sign convention of the two outputs.
void vTNW_vSignSplit(float const* a, float* pos, float* neg, unsigned int n, bool magnitude)
{
    vTNW_activeSIMD->vSignSplit(a, pos, neg, n, magnitude);
}
void vTNW_vSignSplit(double const* a, double* pos, double* neg, unsigned int n, bool magnitude)
{
    vTNW_activeSIMD->vSignSplit(a, pos, neg, n, magnitude);
}

// Squares in place: io is the only array, so the original values are gone afterwards.
void vTNW_vSq(float* io, unsigned int n) { vTNW_activeSIMD->vSq(io, n); }
void vTNW_vSq(double* io, unsigned int n) { vTNW_activeSIMD->vSq(io, n); }

void vTNW_vSq(float const* a, float* out, unsigned int n) { vTNW_activeSIMD->vSq(a, out, n); }
void vTNW_vSq(double const* a, double* out, unsigned int n) { vTNW_activeSIMD->vSq(a, out, n); }

void vTNW_vSub(float const* a, float const* b, float* out, unsigned int n) { vTNW_activeSIMD->vSub(a, b, out, n); }
void vTNW_vSub(double const* a, double const* b, double* out, unsigned int n) { vTNW_activeSIMD->vSub(a, b, out, n); }

void vTNW_vSubMul(float const* a, float const* b, float const* c, float* out, unsigned int n)
{
    vTNW_activeSIMD->vSubMul(a, b, c, out, n);
}
void vTNW_vSubMul(double const* a, double const* b, double const* c, double* out, unsigned int n)
{
    vTNW_activeSIMD->vSubMul(a, b, c, out, n);
}

// The factor s is one number for the block, where vSubMul takes an array c in that position.
void vTNW_vSubsMul(float const* a, float const* b, float s, float* out, unsigned int n)
{
    vTNW_activeSIMD->vSubsMul(a, b, s, out, n);
}
void vTNW_vSubsMul(double const* a, double const* b, double s, double* out, unsigned int n)
{
    vTNW_activeSIMD->vSubsMul(a, b, s, out, n);
}

// Both arrays are writable and both change; no scratch buffer is needed from the caller.
void vTNW_vSwap(float* a, float* b, unsigned int n) { vTNW_activeSIMD->vSwap(a, b, n); }
void vTNW_vSwap(double* a, double* b, unsigned int n) { vTNW_activeSIMD->vSwap(a, b, n); }

// The table pointer carries no size, so len must describe the real table; scale and offset go to
// the kernel separately, and x is not changed beforehand.
void vTNW_vTabiExtrp(float const* x, float scale, float offset, float const* table, unsigned int len, float* out,
                     unsigned int n)
{
    vTNW_activeSIMD->vTabiExtrp(x, scale, offset, table, len, out, n);
}
void vTNW_vTabiExtrp(double const* x, double scale, double offset, double const* table, unsigned int len, double* out,
                     unsigned int n)
{
    vTNW_activeSIMD->vTabiExtrp(x, scale, offset, table, len, out, n);
}

void vTNW_vTri(float const* x, float peak, float frequency, float* out, unsigned int n)
{
    vTNW_activeSIMD->vTri(x, peak, frequency, out, n);
}
void vTNW_vTri(double const* x, double peak, double frequency, double* out, unsigned int n)
{
    vTNW_activeSIMD->vTri(x, peak, frequency, out, n);
}

// Unlike vTri, this takes no peak or frequency, so callers have to bring x into the form the
// kernel expects beforehand.
void vTNW_vTriNorm(float const* x, float* out, unsigned int n) { vTNW_activeSIMD->vTriNorm(x, out, n); }
void vTNW_vTriNorm(double const* x, double* out, unsigned int n) { vTNW_activeSIMD->vTriNorm(x, out, n); }
// Exists for double only. A float array does not convert to the pointer types here, so such a call
// fails to compile.
void vTNW_vParabolaWave(double const* p, double scale, double const* add, double* out, unsigned int n)
{
    vTNW_activeSIMD->vParabolaWave(p, scale, add, out, n);
}
// Replaces the input array of vParabolaWave with a start and a step, so the caller need not fill a
// ramp first; add is still an array.
void vTNW_vParabolaWaveRamp(double start, double step, double scale, double const* add, double* out, unsigned int n)
{
    vTNW_activeSIMD->vParabolaWaveRamp(start, step, scale, add, out, n);
}

void vTNW_zvAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe, float* outIm,
                unsigned int n)
{
    vTNW_activeSIMD->zvAdd(aRe, aIm, bRe, bIm, outRe, outIm, n);
}
void vTNW_zvAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe,
                double* outIm, unsigned int n)
{
    vTNW_activeSIMD->zvAdd(aRe, aIm, bRe, bIm, outRe, outIm, n);
}

void vTNW_zvMul(TNWComplex<float> const* a, TNWComplex<float> const* b, TNWComplex<float>* out, unsigned int n)
{
    vTNW_activeSIMD->zvMul(a, b, out, n);
}
void vTNW_zvMul(TNWComplex<double> const* a, TNWComplex<double> const* b, TNWComplex<double>* out, unsigned int n)
{
    vTNW_activeSIMD->zvMul(a, b, out, n);
}

// The product replaces a, whose pointer is the only non-const one; b is left as it is.
void vTNW_zvMul(TNWSplitComplex<float>* a, TNWSplitComplex<float> const* b, unsigned int n)
{
    vTNW_activeSIMD->zvMul(a, b, n);
}
void vTNW_zvMul(TNWSplitComplex<double>* a, TNWSplitComplex<double> const* b, unsigned int n)
{
    vTNW_activeSIMD->zvMul(a, b, n);
}

// These interleaved forms have no packed option and treat element 0 as an ordinary complex number.
// Packed real spectra must go through the split forms further down.
void vTNW_zvMulAdd(TNWComplex<float> const* a, TNWComplex<float> const* b, TNWComplex<float>* acc, unsigned int n)
{
    vTNW_activeSIMD->zvMulAdd(a, b, acc, n);
}
void vTNW_zvMulAdd(TNWComplex<double> const* a, TNWComplex<double> const* b, TNWComplex<double>* acc, unsigned int n)
{
    vTNW_activeSIMD->zvMulAdd(a, b, acc, n);
}

void vTNW_vBiquadProcess(float* x, unsigned int n, float const* coefficients, float* delays, unsigned int stages)
{
    biquadProcess(x, n, coefficients, delays, stages);
}
void vTNW_vBiquadProcess(double* x, unsigned int n, double const* coefficients, double* delays, unsigned int stages)
{
    biquadProcess(x, n, coefficients, delays, stages);
}

// The enum is reduced to a bool: 0 sends true, while 1 or any other value sends false. Renumbering
// the enumerators would therefore change which branch the kernel takes.
void vTNW_vMidSide(float const* a, float const* b, float* out1, float* out2, unsigned int n, vTNW_vMidSide_Mode mode)
{
    vTNW_activeSIMD->vMidSide(a, b, out1, out2, n, mode == 0);
}
void vTNW_vMidSide(double const* a, double const* b, double* out1, double* out2, unsigned int n,
                   vTNW_vMidSide_Mode mode)
{
    vTNW_activeSIMD->vMidSide(a, b, out1, out2, n, mode == 0);
}

// The values are const and stay where they are; only idx is written. Type 0 sends true to the
// kernel, and every other type sends false.
void vTNW_vSortIndex(float const* v, int* idx, unsigned int n, vTNW_vSortIndex_Type type)
{
    vTNW_activeSIMD->vSortIndex(v, idx, n, type == 0);
}
void vTNW_vSortIndex(double const* v, int* idx, unsigned int n, vTNW_vSortIndex_Type type)
{
    vTNW_activeSIMD->vSortIndex(v, idx, n, type == 0);
}

// Uses the same kernel overload as the form with separate re and im pointers. The out structure is
// dereferenced before the call, so it must exist even when n = 0.
void vTNW_vComplexToReal(TNWComplex<float> const* in, TNWSplitComplex<float>* out, unsigned int n)
{
    vTNW_activeSIMD->vComplexToReal(in, out->realp, out->imagp, n);
}
void vTNW_vComplexToReal(TNWComplex<double> const* in, TNWSplitComplex<double>* out, unsigned int n)
{
    vTNW_activeSIMD->vComplexToReal(in, out->realp, out->imagp, n);
}

// A single multiplication without wrapping: pi/2 gives about 90, and 2 pi gives about 360, not 0.
void vTNW_vRad2Deg(float const* a, float* out, unsigned int n)
{
    vTNW_activeSIMD->vsMul(a, radiansToDegrees<float>(), out, n);
}
void vTNW_vRad2Deg(double const* a, double* out, unsigned int n)
{
    vTNW_activeSIMD->vsMul(a, radiansToDegrees<double>(), out, n);
}

// Set packed only when element 0 holds DC and Nyquist, as in the real spectra of vTNW_FFT; for
// complex spectra it would corrupt that element.
void vTNW_zvMulAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* accRe, float* accIm,
                   unsigned int n, bool packed)
{
    zvMulAddPacked(aRe, aIm, bRe, bIm, accRe, accIm, n, packed);
}
void vTNW_zvMulAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* accRe,
                   double* accIm, unsigned int n, bool packed)
{
    zvMulAddPacked(aRe, aIm, bRe, bIm, accRe, accIm, n, packed);
}

// Unpacks the structures and shares the code of the pointer form, so both give the same result.
// All three structures are read even when n = 0.
void vTNW_zvMulAdd(TNWSplitComplex<float> const* a, TNWSplitComplex<float> const* b, TNWSplitComplex<float>* acc,
                   unsigned int n, bool packed)
{
    zvMulAddPacked<float>(a->realp, a->imagp, b->realp, b->imagp, acc->realp, acc->imagp, n, packed);
}
void vTNW_zvMulAdd(TNWSplitComplex<double> const* a, TNWSplitComplex<double> const* b, TNWSplitComplex<double>* acc,
                   unsigned int n, bool packed)
{
    zvMulAddPacked<double>(a->realp, a->imagp, b->realp, b->imagp, acc->realp, acc->imagp, n, packed);
}

// The shared operand z comes last among the inputs, after x and y. One packed flag covers both
// products, so the spectra must all use the same layout.
void vTNW_zvMulAdd2(float const* xRe, float const* xIm, float const* yRe, float const* yIm, float const* zRe,
                    float const* zIm, float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im, unsigned int n,
                    bool packed)
{
    zvMulAdd2Packed(xRe, xIm, yRe, yIm, zRe, zIm, acc1Re, acc1Im, acc2Re, acc2Im, n, packed);
}
void vTNW_zvMulAdd2(double const* xRe, double const* xIm, double const* yRe, double const* yIm, double const* zRe,
                    double const* zIm, double* acc1Re, double* acc1Im, double* acc2Re, double* acc2Im, unsigned int n,
                    bool packed)
{
    zvMulAdd2Packed(xRe, xIm, yRe, yIm, zRe, zIm, acc1Re, acc1Im, acc2Re, acc2Im, n, packed);
}

// Double forms only; the float forms compute through the platform routines (vTNW_Platform.cpp).

void vTNW_vTabi(double const* x, double scale, double offset, double const* table, unsigned int len, double* out,
                unsigned int n)
{
    vTNW_activeSIMD->vTabi(x, scale, offset, table, len, out, n);
}

void vTNW_vThreshSignedConst(double const* x, double t, double c, double* out, unsigned int n)
{
    vTNW_activeSIMD->vThreshSignedConst(x, t, c, out, n);
}

// The const on out protects only the structure, not the arrays its pointers lead to, so the
// product can still be written through it.
void vTNW_zvMul(TNWSplitComplex<double> const* a, TNWSplitComplex<double> const* b, TNWSplitComplex<double> const* out,
                unsigned int n)
{
    vTNW_activeSIMD->zvMul(a, b, out, n);
}

void vTNW_zvMul(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe,
                double* outIm, unsigned int n)
{
    // The split type has mutable pointers, so const is cast away to describe the inputs; from here
    // on the compiler no longer guards them against writes.
    TNWSplitComplex<double> const a{const_cast<double*>(aRe), const_cast<double*>(aIm)};
    TNWSplitComplex<double> const b{const_cast<double*>(bRe), const_cast<double*>(bIm)};
    TNWSplitComplex<double> const out{outRe, outIm};
    // The three descriptors are locals that end with this function, so a kernel may use them
    // during the call but must not keep their addresses.
    vTNW_activeSIMD->zvMul(&a, &b, &out, n);
}
