#include "vTNW_Functions.h"

#include "TNWDispatch.h"

namespace
{
template <typename T>
constexpr T radiansToDegrees();
template <>
constexpr float radiansToDegrees<float>()
{
    return 57.29578f; // 180/pi in single precision, bits 0x42652EE1
}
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
    T p;
    T q;
    PackedCorrection(T aIm0, T bIm0, T accIm0) : p(aIm0 * bIm0), q(accIm0 + p) {}
    void apply(T* accRe, T* accIm) const
    {
        accRe[0] = p + accRe[0];
        accIm[0] = q;
    }
};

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
    PackedCorrection<T> const c(aIm[0], bIm[0], accIm[0]);
    vTNW_activeSIMD->zvMulAdd(aRe, aIm, bRe, bIm, accRe, accIm, n);
    c.apply(accRe, accIm);
}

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
    PackedCorrection<T> const c2(zIm[0], yIm[0], acc2Im[0]);
    vTNW_activeSIMD->zvMulAdd2(xRe, xIm, yRe, yIm, zRe, zIm, acc1Re, acc1Im, acc2Re, acc2Im, n);
    c1.apply(acc1Re, acc1Im);
    c2.apply(acc2Re, acc2Im);
}
} // namespace

#define TNW_DEFINE_FORWARDERS(T)                                                                                   \
    void vTNW_dotProduct(T const* a, T const* b, T* out, unsigned int n)                                           \
    {                                                                                                              \
        vTNW_activeSIMD->dotProduct(a, b, out, n);                                                                 \
    }                                                                                                              \
    void vTNW_dotProduct2(T const* a, T const* b, T const* c, T* out1, T* out2, unsigned int n)                    \
    {                                                                                                              \
        vTNW_activeSIMD->dotProduct2(a, b, c, out1, out2, n);                                                      \
    }                                                                                                              \
    void vTNW_meanSq(T const* x, T* out, unsigned int n) { vTNW_activeSIMD->meanSq(x, out, n); }                   \
    void vTNW_sumSq(T const* x, T* out, unsigned int n) { vTNW_activeSIMD->sumSq(x, out, n); }                     \
    void vTNW_svDiv(T s, T const* a, T* out, unsigned int n) { vTNW_activeSIMD->svDiv(s, a, out, n); }             \
    void vTNW_vAdd(T const* a, T* b, unsigned int n) { vTNW_activeSIMD->vAdd(a, b, n); }                           \
    void vTNW_vAdd(T const* a, T const* b, T* out, unsigned int n) { vTNW_activeSIMD->vAdd(a, b, out, n); }        \
    void vTNW_vAddMul(T const* a, T const* b, T const* c, T* out, unsigned int n)                                  \
    {                                                                                                              \
        vTNW_activeSIMD->vAddMul(a, b, c, out, n);                                                                 \
    }                                                                                                              \
    void vTNW_vComplexToReal(T const* src, T* re, T* im, unsigned int n)                                           \
    {                                                                                                              \
        vTNW_activeSIMD->vComplexToReal(src, re, im, n);                                                           \
    }                                                                                                              \
    void vTNW_vComplexToReal(TNWComplex<T> const* src, T* re, T* im, unsigned int n)                               \
    {                                                                                                              \
        vTNW_activeSIMD->vComplexToReal(src, re, im, n);                                                           \
    }                                                                                                              \
    void vTNW_vCrossfade(T const* a, T const* b, T const* t, T* out, unsigned int n)                               \
    {                                                                                                              \
        vTNW_activeSIMD->vCrossfade(a, b, t, out, n);                                                              \
    }                                                                                                              \
    void vTNW_vDownsample(T const* x, int factor, T const* h, unsigned int lenH, T* out, unsigned int nOut)         \
    {                                                                                                              \
        vTNW_activeSIMD->vDownsample(x, factor, h, lenH, out, nOut);                                               \
    }                                                                                                              \
    void vTNW_vDownsample2(T const* x1, T const* x2, int factor, T const* h, unsigned int lenH, T* out1, T* out2,   \
                           unsigned int nOut)                                                                       \
    {                                                                                                              \
        vTNW_activeSIMD->vDownsample2(x1, x2, factor, h, lenH, out1, out2, nOut);                                  \
    }                                                                                                              \
    void vTNW_vFill(T* out, T value, unsigned int n) { vTNW_activeSIMD->vFill(out, value, n); }                    \
    void vTNW_vMul(T const* a, T* b, unsigned int n) { vTNW_activeSIMD->vMul(a, b, n); }                           \
    void vTNW_vMul(T const* a, T const* b, T* out, unsigned int n) { vTNW_activeSIMD->vMul(a, b, out, n); }        \
    void vTNW_vMul(int const* a, T const* b, int* out, unsigned int n) { vTNW_activeSIMD->vMul(a, b, out, n); }    \
    void vTNW_vMulAdd(T const* a, T const* b, T const* c, T* out, unsigned int n)                                  \
    {                                                                                                              \
        vTNW_activeSIMD->vMulAdd(a, b, c, out, n);                                                                 \
    }                                                                                                              \
    void vTNW_vMulMul(T const* a, T const* b, T const* c, T* out, unsigned int n)                                  \
    {                                                                                                              \
        vTNW_activeSIMD->vMulMul(a, b, c, out, n);                                                                 \
    }                                                                                                              \
    void vTNW_vMulMulAdd(T const* a, T const* b, T const* c, T const* d, T* out, unsigned int n)                   \
    {                                                                                                              \
        vTNW_activeSIMD->vMulMulAdd(a, b, c, d, out, n);                                                           \
    }                                                                                                              \
    void vTNW_vMulMulSub(T const* a, T const* b, T const* c, T const* d, T* out, unsigned int n)                   \
    {                                                                                                              \
        vTNW_activeSIMD->vMulMulSub(a, b, c, d, out, n);                                                           \
    }                                                                                                              \
    void vTNW_vMulSub(T const* a, T const* b, T const* c, T* out, unsigned int n)                                  \
    {                                                                                                              \
        vTNW_activeSIMD->vMulSub(a, b, c, out, n);                                                                 \
    }                                                                                                              \
    void vTNW_vPoly(T const* x, T const* coeffs, unsigned int numCoeffs, T* out, unsigned int n)                   \
    {                                                                                                              \
        vTNW_activeSIMD->vPoly(x, coeffs, numCoeffs, out, n);                                                      \
    }                                                                                                              \
    void vTNW_vRec(T const* a, T* out, unsigned int n) { vTNW_activeSIMD->vRec(a, out, n); }                       \
    void vTNW_vsAdd(T const* a, T s, T* out, unsigned int n) { vTNW_activeSIMD->vsAdd(a, s, out, n); }             \
    void vTNW_vsMul(T const* a, T s, T* out, unsigned int n) { vTNW_activeSIMD->vsMul(a, s, out, n); }             \
    void vTNW_vsMulAdd(T const* a, T s, T const* b, T* out, unsigned int n)                                        \
    {                                                                                                              \
        vTNW_activeSIMD->vsMulAdd(a, s, b, out, n);                                                                \
    }                                                                                                              \
    void vTNW_vsMulsMulAdd(T const* a, T s, T const* b, T t, T* out, unsigned int n)                               \
    {                                                                                                              \
        vTNW_activeSIMD->vsMulsMulAdd(a, s, b, t, out, n);                                                         \
    }                                                                                                              \
    void vTNW_vSignedThreshold(T const* a, T t, T* out, unsigned int n)                                            \
    {                                                                                                              \
        vTNW_activeSIMD->vSignedThreshold(a, t, out, n);                                                           \
    }                                                                                                              \
    void vTNW_vSignSplit(T const* a, T* pos, T* neg, unsigned int n, bool magnitude)                               \
    {                                                                                                              \
        vTNW_activeSIMD->vSignSplit(a, pos, neg, n, magnitude);                                                    \
    }                                                                                                              \
    void vTNW_vSq(T* io, unsigned int n) { vTNW_activeSIMD->vSq(io, n); }                                          \
    void vTNW_vSq(T const* a, T* out, unsigned int n) { vTNW_activeSIMD->vSq(a, out, n); }                         \
    void vTNW_vSub(T const* a, T const* b, T* out, unsigned int n) { vTNW_activeSIMD->vSub(a, b, out, n); }        \
    void vTNW_vSubMul(T const* a, T const* b, T const* c, T* out, unsigned int n)                                  \
    {                                                                                                              \
        vTNW_activeSIMD->vSubMul(a, b, c, out, n);                                                                 \
    }                                                                                                              \
    void vTNW_vSubsMul(T const* a, T const* b, T s, T* out, unsigned int n)                                        \
    {                                                                                                              \
        vTNW_activeSIMD->vSubsMul(a, b, s, out, n);                                                                \
    }                                                                                                              \
    void vTNW_vSwap(T* a, T* b, unsigned int n) { vTNW_activeSIMD->vSwap(a, b, n); }                               \
    void vTNW_vTabiExtrp(T const* x, T scale, T offset, T const* table, unsigned int len, T* out, unsigned int n)  \
    {                                                                                                              \
        vTNW_activeSIMD->vTabiExtrp(x, scale, offset, table, len, out, n);                                         \
    }                                                                                                              \
    void vTNW_vTri(T const* x, T peak, T frequency, T* out, unsigned int n)                                        \
    {                                                                                                              \
        vTNW_activeSIMD->vTri(x, peak, frequency, out, n);                                                         \
    }                                                                                                              \
    void vTNW_vTriNorm(T const* x, T* out, unsigned int n) { vTNW_activeSIMD->vTriNorm(x, out, n); }               \
    void vTNW_zvAdd(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* outRe, T* outIm, unsigned int n)    \
    {                                                                                                              \
        vTNW_activeSIMD->zvAdd(aRe, aIm, bRe, bIm, outRe, outIm, n);                                               \
    }                                                                                                              \
    void vTNW_zvMul(TNWComplex<T> const* a, TNWComplex<T> const* b, TNWComplex<T>* out, unsigned int n)            \
    {                                                                                                              \
        vTNW_activeSIMD->zvMul(a, b, out, n);                                                                      \
    }                                                                                                              \
    void vTNW_zvMul(TNWSplitComplex<T>* a, TNWSplitComplex<T> const* b, unsigned int n)                            \
    {                                                                                                              \
        vTNW_activeSIMD->zvMul(a, b, n);                                                                           \
    }                                                                                                              \
    void vTNW_zvMulAdd(TNWComplex<T> const* a, TNWComplex<T> const* b, TNWComplex<T>* acc, unsigned int n)         \
    {                                                                                                              \
        vTNW_activeSIMD->zvMulAdd(a, b, acc, n);                                                                   \
    }                                                                                                              \
    void vTNW_vBiquadProcess(T* x, unsigned int n, T const* coefficients, T* delays, unsigned int stages)          \
    {                                                                                                              \
        if (stages == 0)                                                                                           \
            return;                                                                                                \
        vTNW_activeSIMD->vBiquadProcess(x, n, coefficients, delays, stages);                                       \
    }                                                                                                              \
    void vTNW_vMidSide(T const* a, T const* b, T* out1, T* out2, unsigned int n, vTNW_vMidSide_Mode mode)          \
    {                                                                                                              \
        vTNW_activeSIMD->vMidSide(a, b, out1, out2, n, mode == 0);                                                 \
    }                                                                                                              \
    void vTNW_vSortIndex(T const* v, int* idx, unsigned int n, vTNW_vSortIndex_Type type)                          \
    {                                                                                                              \
        vTNW_activeSIMD->vSortIndex(v, idx, n, type == 0);                                                         \
    }                                                                                                              \
    void vTNW_vComplexToReal(TNWComplex<T> const* in, TNWSplitComplex<T>* out, unsigned int n)                     \
    {                                                                                                              \
        vTNW_activeSIMD->vComplexToReal(in, out->realp, out->imagp, n);                                            \
    }                                                                                                              \
    void vTNW_vRad2Deg(T const* a, T* out, unsigned int n)                                                         \
    {                                                                                                              \
        vTNW_activeSIMD->vsMul(a, radiansToDegrees<T>(), out, n);                                                  \
    }                                                                                                              \
    void vTNW_zvMulAdd(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* accRe, T* accIm, unsigned int n, \
                       bool packed)                                                                                 \
    {                                                                                                              \
        zvMulAddPacked(aRe, aIm, bRe, bIm, accRe, accIm, n, packed);                                               \
    }                                                                                                              \
    void vTNW_zvMulAdd(TNWSplitComplex<T> const* a, TNWSplitComplex<T> const* b, TNWSplitComplex<T>* acc,         \
                       unsigned int n, bool packed)                                                                 \
    {                                                                                                              \
        zvMulAddPacked<T>(a->realp, a->imagp, b->realp, b->imagp, acc->realp, acc->imagp, n, packed);              \
    }                                                                                                              \
    void vTNW_zvMulAdd2(T const* xRe, T const* xIm, T const* yRe, T const* yIm, T const* zRe, T const* zIm,        \
                        T* acc1Re, T* acc1Im, T* acc2Re, T* acc2Im, unsigned int n, bool packed)                   \
    {                                                                                                              \
        zvMulAdd2Packed(xRe, xIm, yRe, yIm, zRe, zIm, acc1Re, acc1Im, acc2Re, acc2Im, n, packed);                  \
    }

TNW_DEFINE_FORWARDERS(float)
TNW_DEFINE_FORWARDERS(double)
#undef TNW_DEFINE_FORWARDERS

void vTNW_vsAdd(int const* a, int s, int* out, unsigned int n)
{
    vTNW_activeSIMD->vsAdd(a, s, out, n);
}

void vTNW_vsMul(int const* a, int s, int* out, unsigned int n)
{
    vTNW_activeSIMD->vsMul(a, s, out, n);
}

void vTNW_vTabi(double const* x, double scale, double offset, double const* table, unsigned int len, double* out,
                unsigned int n)
{
    vTNW_activeSIMD->vTabi(x, scale, offset, table, len, out, n);
}

void vTNW_vThreshSignedConst(double const* x, double t, double c, double* out, unsigned int n)
{
    vTNW_activeSIMD->vThreshSignedConst(x, t, c, out, n);
}

void vTNW_zvMul(TNWSplitComplex<double> const* a, TNWSplitComplex<double> const* b,
                TNWSplitComplex<double> const* out, unsigned int n)
{
    vTNW_activeSIMD->zvMul(a, b, out, n);
}

void vTNW_zvMul(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe,
                double* outIm, unsigned int n)
{
    TNWSplitComplex<double> const a{const_cast<double*>(aRe), const_cast<double*>(aIm)};
    TNWSplitComplex<double> const b{const_cast<double*>(bRe), const_cast<double*>(bIm)};
    TNWSplitComplex<double> const out{outRe, outIm};
    vTNW_activeSIMD->zvMul(&a, &b, &out, n);
}
