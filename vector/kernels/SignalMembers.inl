// Signal kernels: member definitions of TNW_CLASS, forwarding to the templates of
// SignalKernels.inl in the class namespace TNW_NS. Included at global scope by each class source.
// Kernels still to be written raise TNW_KERNEL_PENDING so that nothing unfinished can
// pass for a result.

void TNW_CLASS::vBiquadProcess(double* /*p0*/, unsigned int /*p1*/, double const* /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vBiquadProcess"); }
void TNW_CLASS::vBiquadProcess(float* /*p0*/, unsigned int /*p1*/, float const* /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vBiquadProcess"); }
void TNW_CLASS::mean(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("mean"); }
void TNW_CLASS::mean(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("mean"); }
void TNW_CLASS::meanSq(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("meanSq"); }
void TNW_CLASS::meanSq(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("meanSq"); }
void TNW_CLASS::sumSq(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("sumSq"); }
void TNW_CLASS::sumSq(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("sumSq"); }
void TNW_CLASS::vComplexToReal(float const* /*p0*/, float* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vComplexToReal"); }
void TNW_CLASS::vComplexToReal(double const* /*p0*/, double* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vComplexToReal"); }
void TNW_CLASS::vComplexToReal(TNWComplex<float> const* /*p0*/, float* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vComplexToReal"); }
void TNW_CLASS::vComplexToReal(TNWComplex<double> const* /*p0*/, double* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vComplexToReal"); }
void TNW_CLASS::vConv(float const* /*p0*/, int /*p1*/, float const* /*p2*/, int /*p3*/, float* /*p4*/, int /*p5*/, unsigned int /*p6*/, unsigned int /*p7*/) const { TNW_KERNEL_PENDING("vConv"); }
void TNW_CLASS::vConv(double const* /*p0*/, int /*p1*/, double const* /*p2*/, int /*p3*/, double* /*p4*/, int /*p5*/, unsigned int /*p6*/, unsigned int /*p7*/) const { TNW_KERNEL_PENDING("vConv"); }
void TNW_CLASS::dotProduct(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("dotProduct"); }
void TNW_CLASS::dotProduct(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("dotProduct"); }
void TNW_CLASS::dotProduct2(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float* /*p3*/, float* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("dotProduct2"); }
void TNW_CLASS::dotProduct2(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double* /*p3*/, double* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("dotProduct2"); }
void TNW_CLASS::vDownsample(float const* /*p0*/, int /*p1*/, float const* /*p2*/, unsigned int /*p3*/, float* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("vDownsample"); }
void TNW_CLASS::vDownsample(double const* /*p0*/, int /*p1*/, double const* /*p2*/, unsigned int /*p3*/, double* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("vDownsample"); }
void TNW_CLASS::vDownsample2(float const* /*p0*/, float const* /*p1*/, int /*p2*/, float const* /*p3*/, unsigned int /*p4*/, float* /*p5*/, float* /*p6*/, unsigned int /*p7*/) const { TNW_KERNEL_PENDING("vDownsample2"); }
void TNW_CLASS::vDownsample2(double const* /*p0*/, double const* /*p1*/, int /*p2*/, double const* /*p3*/, unsigned int /*p4*/, double* /*p5*/, double* /*p6*/, unsigned int /*p7*/) const { TNW_KERNEL_PENDING("vDownsample2"); }
void TNW_CLASS::vMidSide(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, float* /*p3*/, unsigned int /*p4*/, bool /*p5*/) const { TNW_KERNEL_PENDING("vMidSide"); }
void TNW_CLASS::vMidSide(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, double* /*p3*/, unsigned int /*p4*/, bool /*p5*/) const { TNW_KERNEL_PENDING("vMidSide"); }
void TNW_CLASS::vSortIndex(float const* /*p0*/, int* /*p1*/, unsigned int /*p2*/, bool /*p3*/) const { TNW_KERNEL_PENDING("vSortIndex"); }
void TNW_CLASS::vSortIndex(double const* /*p0*/, int* /*p1*/, unsigned int /*p2*/, bool /*p3*/) const { TNW_KERNEL_PENDING("vSortIndex"); }
void TNW_CLASS::zvAdd(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float const* /*p3*/, float* /*p4*/, float* /*p5*/, unsigned int /*p6*/) const { TNW_KERNEL_PENDING("zvAdd"); }
void TNW_CLASS::zvAdd(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double const* /*p3*/, double* /*p4*/, double* /*p5*/, unsigned int /*p6*/) const { TNW_KERNEL_PENDING("zvAdd"); }
void TNW_CLASS::zvMul(TNWComplex<float> const* /*p0*/, TNWComplex<float> const* /*p1*/, TNWComplex<float>* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("zvMul"); }
void TNW_CLASS::zvMul(TNWComplex<double> const* /*p0*/, TNWComplex<double> const* /*p1*/, TNWComplex<double>* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("zvMul"); }
void TNW_CLASS::zvMul(TNWSplitComplex<float> const* /*p0*/, TNWSplitComplex<float> const* /*p1*/, TNWSplitComplex<float> const* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("zvMul"); }
void TNW_CLASS::zvMul(TNWSplitComplex<double> const* /*p0*/, TNWSplitComplex<double> const* /*p1*/, TNWSplitComplex<double> const* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("zvMul"); }
void TNW_CLASS::zvMul(TNWSplitComplex<float>* /*p0*/, TNWSplitComplex<float> const* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("zvMul"); }
void TNW_CLASS::zvMul(TNWSplitComplex<double>* /*p0*/, TNWSplitComplex<double> const* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("zvMul"); }
void TNW_CLASS::zvMulAdd(TNWComplex<float> const* /*p0*/, TNWComplex<float> const* /*p1*/, TNWComplex<float>* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("zvMulAdd"); }
void TNW_CLASS::zvMulAdd(TNWComplex<double> const* /*p0*/, TNWComplex<double> const* /*p1*/, TNWComplex<double>* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("zvMulAdd"); }
void TNW_CLASS::zvMulAdd(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float const* /*p3*/, float* /*p4*/, float* /*p5*/, unsigned int /*p6*/) const { TNW_KERNEL_PENDING("zvMulAdd"); }
void TNW_CLASS::zvMulAdd(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double const* /*p3*/, double* /*p4*/, double* /*p5*/, unsigned int /*p6*/) const { TNW_KERNEL_PENDING("zvMulAdd"); }
void TNW_CLASS::zvMulAdd2(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float const* /*p3*/, float const* /*p4*/, float const* /*p5*/, float* /*p6*/, float* /*p7*/, float* /*p8*/, float* /*p9*/, unsigned int /*p10*/) const { TNW_KERNEL_PENDING("zvMulAdd2"); }
void TNW_CLASS::zvMulAdd2(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double const* /*p3*/, double const* /*p4*/, double const* /*p5*/, double* /*p6*/, double* /*p7*/, double* /*p8*/, double* /*p9*/, unsigned int /*p10*/) const { TNW_KERNEL_PENDING("zvMulAdd2"); }
