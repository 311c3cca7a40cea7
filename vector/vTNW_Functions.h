// The exported vTNW_ functions that hand their arguments to the active instruction-set object.
//
// Each call loads vTNW_activeSIMD and calls the same-named kernel with the arguments unchanged and
// in the same order; nothing is checked. What a kernel computes is the kernel's contract (see
// TNWSIMD.h). A few functions do a little more than forward: the biquad with no stages returns at
// once, the option enumerations become the kernels' flags, vTNW_vRad2Deg multiplies by 180/pi, and
// the packed forms of vTNW_zvMulAdd/vTNW_zvMulAdd2 correct element 0 of a packed real spectrum.
//
// Threads: any thread; no state. Must not run while vTNW_vSSETestInit or vTNW_wrapperReset
// replaces the active object.
#pragma once

#include "TNWTypes.h"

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

#define TNW_DECLARE_FORWARDERS(T)                                                                                  \
    void vTNW_dotProduct(T const* a, T const* b, T* out, unsigned int n);                                          \
    void vTNW_dotProduct2(T const* a, T const* b, T const* c, T* out1, T* out2, unsigned int n);                   \
    void vTNW_meanSq(T const* x, T* out, unsigned int n);                                                          \
    void vTNW_sumSq(T const* x, T* out, unsigned int n);                                                           \
    void vTNW_svDiv(T s, T const* a, T* out, unsigned int n);                                                      \
    void vTNW_vAdd(T const* a, T* b, unsigned int n);                                                              \
    void vTNW_vAdd(T const* a, T const* b, T* out, unsigned int n);                                                \
    void vTNW_vAddMul(T const* a, T const* b, T const* c, T* out, unsigned int n);                                 \
    void vTNW_vComplexToReal(T const* src, T* re, T* im, unsigned int n);                                          \
    void vTNW_vComplexToReal(TNWComplex<T> const* src, T* re, T* im, unsigned int n);                              \
    void vTNW_vCrossfade(T const* a, T const* b, T const* t, T* out, unsigned int n);                              \
    void vTNW_vDownsample(T const* x, int factor, T const* h, unsigned int lenH, T* out, unsigned int nOut);        \
    void vTNW_vDownsample2(T const* x1, T const* x2, int factor, T const* h, unsigned int lenH, T* out1, T* out2,   \
                           unsigned int nOut);                                                                      \
    void vTNW_vFill(T* out, T value, unsigned int n);                                                              \
    void vTNW_vMul(T const* a, T* b, unsigned int n);                                                              \
    void vTNW_vMul(T const* a, T const* b, T* out, unsigned int n);                                                \
    void vTNW_vMul(int const* a, T const* b, int* out, unsigned int n);                                            \
    void vTNW_vMulAdd(T const* a, T const* b, T const* c, T* out, unsigned int n);                                 \
    void vTNW_vMulMul(T const* a, T const* b, T const* c, T* out, unsigned int n);                                 \
    void vTNW_vMulMulAdd(T const* a, T const* b, T const* c, T const* d, T* out, unsigned int n);                  \
    void vTNW_vMulMulSub(T const* a, T const* b, T const* c, T const* d, T* out, unsigned int n);                  \
    void vTNW_vMulSub(T const* a, T const* b, T const* c, T* out, unsigned int n);                                 \
    void vTNW_vPoly(T const* x, T const* coeffs, unsigned int numCoeffs, T* out, unsigned int n);                  \
    void vTNW_vRec(T const* a, T* out, unsigned int n);                                                            \
    void vTNW_vsAdd(T const* a, T s, T* out, unsigned int n);                                                      \
    void vTNW_vsMul(T const* a, T s, T* out, unsigned int n);                                                      \
    void vTNW_vsMulAdd(T const* a, T s, T const* b, T* out, unsigned int n);                                       \
    void vTNW_vsMulsMulAdd(T const* a, T s, T const* b, T t, T* out, unsigned int n);                              \
    void vTNW_vSignedThreshold(T const* a, T t, T* out, unsigned int n);                                           \
    void vTNW_vSignSplit(T const* a, T* pos, T* neg, unsigned int n, bool magnitude);                              \
    void vTNW_vSq(T* io, unsigned int n);                                                                          \
    void vTNW_vSq(T const* a, T* out, unsigned int n);                                                             \
    void vTNW_vSub(T const* a, T const* b, T* out, unsigned int n);                                                \
    void vTNW_vSubMul(T const* a, T const* b, T const* c, T* out, unsigned int n);                                 \
    void vTNW_vSubsMul(T const* a, T const* b, T s, T* out, unsigned int n);                                       \
    void vTNW_vSwap(T* a, T* b, unsigned int n);                                                                   \
    void vTNW_vTabiExtrp(T const* x, T scale, T offset, T const* table, unsigned int len, T* out, unsigned int n); \
    void vTNW_vTri(T const* x, T peak, T frequency, T* out, unsigned int n);                                       \
    void vTNW_vTriNorm(T const* x, T* out, unsigned int n);                                                        \
    void vTNW_zvAdd(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* outRe, T* outIm, unsigned int n);   \
    void vTNW_zvMul(TNWComplex<T> const* a, TNWComplex<T> const* b, TNWComplex<T>* out, unsigned int n);           \
    /** a = a * b (complex, split arrays). */                                                                      \
    void vTNW_zvMul(TNWSplitComplex<T>* a, TNWSplitComplex<T> const* b, unsigned int n);                           \
    void vTNW_zvMulAdd(TNWComplex<T> const* a, TNWComplex<T> const* b, TNWComplex<T>* acc, unsigned int n);        \
    /** Nothing when stages is 0; else the cascade kernel on caller-held coefficient and delay arrays. */         \
    void vTNW_vBiquadProcess(T* x, unsigned int n, T const* coefficients, T* delays, unsigned int stages);         \
    void vTNW_vMidSide(T const* a, T const* b, T* out1, T* out2, unsigned int n, vTNW_vMidSide_Mode mode);         \
    void vTNW_vSortIndex(T const* v, int* idx, unsigned int n, vTNW_vSortIndex_Type type);                         \
    void vTNW_vComplexToReal(TNWComplex<T> const* in, TNWSplitComplex<T>* out, unsigned int n);                    \
    /** out = a x 180/pi (K rounded to T). */                                                                      \
    void vTNW_vRad2Deg(T const* a, T* out, unsigned int n);                                                        \
    /** acc += a x b (complex); packed: element 0 holds two reals, each multiplied on its own. */                \
    void vTNW_zvMulAdd(T const* aRe, T const* aIm, T const* bRe, T const* bIm, T* accRe, T* accIm, unsigned int n, \
                       bool packed);                                                                                \
    void vTNW_zvMulAdd(TNWSplitComplex<T> const* a, TNWSplitComplex<T> const* b, TNWSplitComplex<T>* acc,         \
                       unsigned int n, bool packed);                                                                \
    /** acc1 += x z and acc2 += y z (complex) in one pass; packed as vTNW_zvMulAdd. */                             \
    void vTNW_zvMulAdd2(T const* xRe, T const* xIm, T const* yRe, T const* yIm, T const* zRe, T const* zIm,        \
                        T* acc1Re, T* acc1Im, T* acc2Re, T* acc2Im, unsigned int n, bool packed);

TNW_DECLARE_FORWARDERS(float)
TNW_DECLARE_FORWARDERS(double)
#undef TNW_DECLARE_FORWARDERS

void vTNW_vsAdd(int const* a, int s, int* out, unsigned int n);
void vTNW_vsMul(int const* a, int s, int* out, unsigned int n);
void vTNW_vTabi(double const* x, double scale, double offset, double const* table, unsigned int len, double* out,
                unsigned int n);
void vTNW_vThreshSignedConst(double const* x, double t, double c, double* out, unsigned int n);
void vTNW_zvMul(TNWSplitComplex<double> const* a, TNWSplitComplex<double> const* b,
                TNWSplitComplex<double> const* out, unsigned int n);
/// The six arrays wrapped into three split records for the three-record form.
void vTNW_zvMul(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe,
                double* outIm, unsigned int n);
