// Signal kernels: member definitions of TNW_CLASS, forwarding to the templates of
// SignalKernels.inl in the class namespace TNW_NS. Included at global scope by each class source.
// Register width belongs to the kernel: Vf/Vd are the class's widest vectors, VfN/VdN the ones
// that the widest class narrows to 256 bits for some kernels.

void TNW_CLASS::vBiquadProcess(double* x, unsigned int n, double const* coefficients, double* delays,
                               unsigned int stages) const
{
    TNW_NS::biquadProcess<TNW_NS::Class::fused>(x, n, coefficients, delays, stages);
}
void TNW_CLASS::vBiquadProcess(float* x, unsigned int n, float const* coefficients, float* delays,
                               unsigned int stages) const
{
    TNW_NS::biquadProcess<TNW_NS::Class::fused>(x, n, coefficients, delays, stages);
}
void TNW_CLASS::mean(float const* a, float* result, unsigned int n) const
{
    TNW_NS::meanKernel<TNW_NS::Class::VfN>(a, result, n);
}
void TNW_CLASS::mean(double const* a, double* result, unsigned int n) const
{
    TNW_NS::meanKernel<TNW_NS::Class::VdN>(a, result, n);
}
// The mean square is this object's own sum of squares, divided by the count afterwards.
void TNW_CLASS::meanSq(float const* a, float* result, unsigned int n) const
{
    sumSq(a, result, n);
    *result = *result / TNW_NS::countAs<float>(n);
}
void TNW_CLASS::meanSq(double const* a, double* result, unsigned int n) const
{
    sumSq(a, result, n);
    *result = *result / TNW_NS::countAs<double>(n);
}
void TNW_CLASS::sumSq(float const* a, float* result, unsigned int n) const
{
    TNW_NS::sumSqKernel<TNW_NS::Class::VfN>(a, result, n);
}
void TNW_CLASS::sumSq(double const* a, double* result, unsigned int n) const
{
    TNW_NS::sumSqKernel<TNW_NS::Class::VdN>(a, result, n);
}
void TNW_CLASS::vComplexToReal(float const* src, float* re, float* im, unsigned int n) const
{
    TNW_NS::complexToReal(src, re, im, n);
}
void TNW_CLASS::vComplexToReal(double const* src, double* re, double* im, unsigned int n) const
{
    TNW_NS::complexToReal(src, re, im, n);
}
void TNW_CLASS::vComplexToReal(TNWComplex<float> const* src, float* re, float* im, unsigned int n) const
{
    TNW_NS::complexToReal(src, re, im, n);
}
void TNW_CLASS::vComplexToReal(TNWComplex<double> const* src, double* re, double* im, unsigned int n) const
{
    TNW_NS::complexToReal(src, re, im, n);
}
// The signal is read and the output written with unit stride whatever their strides say.
void TNW_CLASS::vConv(float const* signal, int /*signalStride*/, float const* filter, int filterStride, float* out,
                      int /*outStride*/, unsigned int n, unsigned int taps) const
{
    TNW_NS::convKernel<TNW_NS::Class::VfN>(signal, filter, filterStride, out, n, taps);
}
void TNW_CLASS::vConv(double const* signal, int /*signalStride*/, double const* filter, int filterStride, double* out,
                      int /*outStride*/, unsigned int n, unsigned int taps) const
{
    TNW_NS::convKernel<TNW_NS::Class::VdN>(signal, filter, filterStride, out, n, taps);
}
void TNW_CLASS::dotProduct(float const* a, float const* b, float* result, unsigned int n) const
{
    TNW_NS::dotProductKernel<TNW_NS::Class::Vf>(a, b, result, n);
}
void TNW_CLASS::dotProduct(double const* a, double const* b, double* result, unsigned int n) const
{
    TNW_NS::dotProductKernel<TNW_NS::Class::Vd>(a, b, result, n);
}
void TNW_CLASS::dotProduct2(float const* a, float const* b, float const* c, float* resultA, float* resultB,
                            unsigned int n) const
{
    TNW_NS::dotProduct2Kernel<TNW_NS::Class::Vf>(a, b, c, resultA, resultB, n);
}
void TNW_CLASS::dotProduct2(double const* a, double const* b, double const* c, double* resultA, double* resultB,
                            unsigned int n) const
{
    TNW_NS::dotProduct2Kernel<TNW_NS::Class::Vd>(a, b, c, resultA, resultB, n);
}
void TNW_CLASS::vDownsample(float const* x, int factor, float const* h, unsigned int hLen, float* out,
                            unsigned int n) const
{
    float const* const xs[1] = {x};
    float* const outs[1] = {out};
    TNW_NS::downsampleKernel<TNW_NS::Class::Vf, 1>(xs, factor, h, hLen, outs, n);
}
void TNW_CLASS::vDownsample(double const* x, int factor, double const* h, unsigned int hLen, double* out,
                            unsigned int n) const
{
    double const* const xs[1] = {x};
    double* const outs[1] = {out};
    TNW_NS::downsampleKernel<TNW_NS::Class::Vd, 1>(xs, factor, h, hLen, outs, n);
}
void TNW_CLASS::vDownsample2(float const* x1, float const* x2, int factor, float const* h, unsigned int hLen,
                             float* out1, float* out2, unsigned int n) const
{
    float const* const xs[2] = {x1, x2};
    float* const outs[2] = {out1, out2};
    TNW_NS::downsampleKernel<TNW_NS::Class::Vf, 2>(xs, factor, h, hLen, outs, n);
}
void TNW_CLASS::vDownsample2(double const* x1, double const* x2, int factor, double const* h, unsigned int hLen,
                             double* out1, double* out2, unsigned int n) const
{
    double const* const xs[2] = {x1, x2};
    double* const outs[2] = {out1, out2};
    TNW_NS::downsampleKernel<TNW_NS::Class::Vd, 2>(xs, factor, h, hLen, outs, n);
}
void TNW_CLASS::vUpsample(float const* x, int factor, float const* h, unsigned int hLen, float* out,
                          unsigned int n) const
{
    TNW_NS::upsampleKernel<TNW_NS::Class::Vf>(x, factor, h, hLen, out, n);
}
void TNW_CLASS::vMidSide(float const* a, float const* b, float* out1, float* out2, unsigned int n, bool halve) const
{
    TNW_NS::midSideKernel<TNW_NS::Class::Vf>(a, b, out1, out2, n, halve);
}
void TNW_CLASS::vMidSide(double const* a, double const* b, double* out1, double* out2, unsigned int n, bool halve) const
{
    TNW_NS::midSideKernel<TNW_NS::Class::Vd>(a, b, out1, out2, n, halve);
}
void TNW_CLASS::vSortIndex(float const* values, int* indices, unsigned int n, bool ascending) const
{
    TNW_NS::sortIndex(values, indices, n, ascending);
}
void TNW_CLASS::vSortIndex(double const* values, int* indices, unsigned int n, bool ascending) const
{
    TNW_NS::sortIndex(values, indices, n, ascending);
}
void TNW_CLASS::zvAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* outRe,
                      float* outIm, unsigned int n) const
{
    TNW_NS::splitAddKernel<TNW_NS::Class::Vf>(aRe, aIm, bRe, bIm, outRe, outIm, n);
}
void TNW_CLASS::zvAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* outRe,
                      double* outIm, unsigned int n) const
{
    TNW_NS::splitAddKernel<TNW_NS::Class::Vd>(aRe, aIm, bRe, bIm, outRe, outIm, n);
}
void TNW_CLASS::zvMul(TNWComplex<float> const* a, TNWComplex<float> const* b, TNWComplex<float>* out,
                      unsigned int n) const
{
    TNW_NS::interleavedKernel<TNW_NS::Class::VfN, false>(a, b, out, n);
}
void TNW_CLASS::zvMul(TNWComplex<double> const* a, TNWComplex<double> const* b, TNWComplex<double>* out,
                      unsigned int n) const
{
    TNW_NS::interleavedKernel<TNW_NS::Class::VdN, false>(a, b, out, n);
}
void TNW_CLASS::zvMul(TNWSplitComplex<float> const* a, TNWSplitComplex<float> const* b,
                      TNWSplitComplex<float> const* out, unsigned int n) const
{
    TNW_NS::splitMulKernel<TNW_NS::Class::VfN>(a->realp, a->imagp, b->realp, b->imagp, out->realp, out->imagp, n);
}
void TNW_CLASS::zvMul(TNWSplitComplex<double> const* a, TNWSplitComplex<double> const* b,
                      TNWSplitComplex<double> const* out, unsigned int n) const
{
    TNW_NS::splitMulKernel<TNW_NS::Class::VdN>(a->realp, a->imagp, b->realp, b->imagp, out->realp, out->imagp, n);
}
void TNW_CLASS::zvMul(TNWSplitComplex<float>* a, TNWSplitComplex<float> const* b, unsigned int n) const
{
    TNW_NS::splitMulKernel<TNW_NS::Class::Vf>(a->realp, a->imagp, b->realp, b->imagp, a->realp, a->imagp, n);
}
void TNW_CLASS::zvMul(TNWSplitComplex<double>* a, TNWSplitComplex<double> const* b, unsigned int n) const
{
    TNW_NS::splitMulKernel<TNW_NS::Class::Vd>(a->realp, a->imagp, b->realp, b->imagp, a->realp, a->imagp, n);
}
void TNW_CLASS::zvMulAdd(TNWComplex<float> const* a, TNWComplex<float> const* b, TNWComplex<float>* acc,
                         unsigned int n) const
{
    TNW_NS::interleavedKernel<TNW_NS::Class::VfN, true>(a, b, acc, n);
}
void TNW_CLASS::zvMulAdd(TNWComplex<double> const* a, TNWComplex<double> const* b, TNWComplex<double>* acc,
                         unsigned int n) const
{
    TNW_NS::interleavedKernel<TNW_NS::Class::VdN, true>(a, b, acc, n);
}
// The double form takes two registers per pass, so both precisions cover the same elements per pass.
void TNW_CLASS::zvMulAdd(float const* aRe, float const* aIm, float const* bRe, float const* bIm, float* accRe,
                         float* accIm, unsigned int n) const
{
    TNW_NS::splitMulAddKernel<TNW_NS::Class::Vf, 1>(aRe, aIm, bRe, bIm, accRe, accIm, n);
}
void TNW_CLASS::zvMulAdd(double const* aRe, double const* aIm, double const* bRe, double const* bIm, double* accRe,
                         double* accIm, unsigned int n) const
{
    TNW_NS::splitMulAddKernel<TNW_NS::Class::Vd, 2>(aRe, aIm, bRe, bIm, accRe, accIm, n);
}
void TNW_CLASS::zvMulAdd2(float const* xRe, float const* xIm, float const* yRe, float const* yIm, float const* zRe,
                          float const* zIm, float* acc1Re, float* acc1Im, float* acc2Re, float* acc2Im,
                          unsigned int n) const
{
    TNW_NS::splitMulAdd2Kernel<TNW_NS::Class::Vf>(xRe, xIm, yRe, yIm, zRe, zIm, acc1Re, acc1Im, acc2Re, acc2Im, n);
}
void TNW_CLASS::zvMulAdd2(double const* xRe, double const* xIm, double const* yRe, double const* yIm, double const* zRe,
                          double const* zIm, double* acc1Re, double* acc1Im, double* acc2Re, double* acc2Im,
                          unsigned int n) const
{
    TNW_NS::splitMulAdd2Kernel<TNW_NS::Class::Vd>(xRe, xIm, yRe, yIm, zRe, zIm, acc1Re, acc1Im, acc2Re, acc2Im, n);
}
