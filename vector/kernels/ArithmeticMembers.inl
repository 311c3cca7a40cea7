// Element-wise arithmetic kernels: member definitions of TNW_CLASS, forwarding to the templates of
// ArithmeticKernels.inl in the class namespace TNW_NS. Included at global scope by each class source.
// Kernels still to be written raise TNW_KERNEL_PENDING so that nothing unfinished can
// pass for a result.

void TNW_CLASS::svDiv(float /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("svDiv"); }
void TNW_CLASS::svDiv(double /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("svDiv"); }
void TNW_CLASS::vAbs(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vAbs"); }
void TNW_CLASS::vAbs(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vAbs"); }
void TNW_CLASS::vAdd(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vAdd"); }
void TNW_CLASS::vAdd(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vAdd"); }
void TNW_CLASS::vAdd(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vAdd"); }
void TNW_CLASS::vAdd(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vAdd"); }
void TNW_CLASS::vAddMul(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vAddMul"); }
void TNW_CLASS::vAddMul(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vAddMul"); }
void TNW_CLASS::vCrossfade(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vCrossfade"); }
void TNW_CLASS::vCrossfade(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vCrossfade"); }
void TNW_CLASS::vDiv(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vDiv"); }
void TNW_CLASS::vDiv(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vDiv"); }
void TNW_CLASS::vClr(float* x, unsigned int n) const { TNW_NS::clear<TNW_NS::Class::Vf>(x, n); }
void TNW_CLASS::vClr(double* x, unsigned int n) const { TNW_NS::clear<TNW_NS::Class::Vd>(x, n); }
void TNW_CLASS::vFill(float* x, float v, unsigned int n) const { TNW_NS::fill<TNW_NS::Class::Vf>(x, v, n); }
void TNW_CLASS::vFill(double* x, double v, unsigned int n) const { TNW_NS::fill<TNW_NS::Class::Vd>(x, v, n); }
void TNW_CLASS::vMul(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vMul"); }
void TNW_CLASS::vMul(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vMul"); }
void TNW_CLASS::vMul(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vMul"); }
void TNW_CLASS::vMul(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vMul"); }
void TNW_CLASS::vMul(int const* /*p0*/, float const* /*p1*/, int* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vMul"); }
void TNW_CLASS::vMul(int const* /*p0*/, double const* /*p1*/, int* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vMul"); }
void TNW_CLASS::vMulAdd(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vMulAdd"); }
void TNW_CLASS::vMulAdd(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vMulAdd"); }
void TNW_CLASS::vMulMul(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vMulMul"); }
void TNW_CLASS::vMulMul(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vMulMul"); }
void TNW_CLASS::vMulMulAdd(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float const* /*p3*/, float* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("vMulMulAdd"); }
void TNW_CLASS::vMulMulAdd(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double const* /*p3*/, double* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("vMulMulAdd"); }
void TNW_CLASS::vMulMulSub(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float const* /*p3*/, float* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("vMulMulSub"); }
void TNW_CLASS::vMulMulSub(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double const* /*p3*/, double* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("vMulMulSub"); }
void TNW_CLASS::vMulSub(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vMulSub"); }
void TNW_CLASS::vMulSub(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vMulSub"); }
void TNW_CLASS::vNeg(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vNeg"); }
void TNW_CLASS::vNeg(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vNeg"); }
void TNW_CLASS::vRec(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vRec"); }
void TNW_CLASS::vRec(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vRec"); }
void TNW_CLASS::vsDiv(float const* /*p0*/, float /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vsDiv"); }
void TNW_CLASS::vsDiv(double const* /*p0*/, double /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vsDiv"); }
void TNW_CLASS::vSub(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vSub"); }
void TNW_CLASS::vSub(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vSub"); }
void TNW_CLASS::vsAdd(float const* /*p0*/, float /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vsAdd"); }
void TNW_CLASS::vsAdd(double const* /*p0*/, double /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vsAdd"); }
void TNW_CLASS::vsAdd(int const* /*p0*/, int /*p1*/, int* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vsAdd"); }
void TNW_CLASS::vsMul(float const* /*p0*/, float /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vsMul"); }
void TNW_CLASS::vsMul(double const* /*p0*/, double /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vsMul"); }
void TNW_CLASS::vsMul(int const* /*p0*/, int /*p1*/, int* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vsMul"); }
void TNW_CLASS::vsMulAdd(float const* /*p0*/, float /*p1*/, float const* /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vsMulAdd"); }
void TNW_CLASS::vsMulAdd(double const* /*p0*/, double /*p1*/, double const* /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vsMulAdd"); }
void TNW_CLASS::vsMulsAdd(float const* /*p0*/, float /*p1*/, float /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vsMulsAdd"); }
void TNW_CLASS::vsMulsAdd(double const* /*p0*/, double /*p1*/, double /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vsMulsAdd"); }
void TNW_CLASS::vsMulsMulAdd(float const* /*p0*/, float /*p1*/, float const* /*p2*/, float /*p3*/, float* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("vsMulsMulAdd"); }
void TNW_CLASS::vsMulsMulAdd(double const* /*p0*/, double /*p1*/, double const* /*p2*/, double /*p3*/, double* /*p4*/, unsigned int /*p5*/) const { TNW_KERNEL_PENDING("vsMulsMulAdd"); }
void TNW_CLASS::vSubMul(float const* /*p0*/, float const* /*p1*/, float const* /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vSubMul"); }
void TNW_CLASS::vSubMul(double const* /*p0*/, double const* /*p1*/, double const* /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vSubMul"); }
void TNW_CLASS::vSubsMul(float const* /*p0*/, float const* /*p1*/, float /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vSubsMul"); }
void TNW_CLASS::vSubsMul(double const* /*p0*/, double const* /*p1*/, double /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vSubsMul"); }
void TNW_CLASS::vSq(float* /*p0*/, unsigned int /*p1*/) const { TNW_KERNEL_PENDING("vSq"); }
void TNW_CLASS::vSq(double* /*p0*/, unsigned int /*p1*/) const { TNW_KERNEL_PENDING("vSq"); }
void TNW_CLASS::vSq(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vSq"); }
void TNW_CLASS::vSq(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vSq"); }
void TNW_CLASS::vSwap(float* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vSwap"); }
void TNW_CLASS::vSwap(double* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vSwap"); }
