// Shaping kernels: member definitions of TNW_CLASS, forwarding to the templates of
// ShapingKernels.inl in the class namespace TNW_NS. Included at global scope by each class source.
// Kernels still to be written raise TNW_KERNEL_PENDING so that nothing unfinished can
// pass for a result.

void TNW_CLASS::vCopySign(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vCopySign"); }
void TNW_CLASS::vCopySign(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vCopySign"); }
void TNW_CLASS::vClip(float const* /*p0*/, float /*p1*/, float /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vClip"); }
void TNW_CLASS::vClip(double const* /*p0*/, double /*p1*/, double /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vClip"); }
void TNW_CLASS::vFloor(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vFloor"); }
void TNW_CLASS::vFloor(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vFloor"); }
void TNW_CLASS::vFrac(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vFrac"); }
void TNW_CLASS::vFrac(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vFrac"); }
void TNW_CLASS::vInterpQuad(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vInterpQuad"); }
void TNW_CLASS::vInterpQuad(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vInterpQuad"); }
void TNW_CLASS::vMax(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vMax"); }
void TNW_CLASS::vMax(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vMax"); }
void TNW_CLASS::vMaxMag(float const* /*p0*/, float const* /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vMaxMag"); }
void TNW_CLASS::vMaxMag(double const* /*p0*/, double const* /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vMaxMag"); }
void TNW_CLASS::vPoly(float const* /*p0*/, float const* /*p1*/, unsigned int /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vPoly"); }
void TNW_CLASS::vPoly(double const* /*p0*/, double const* /*p1*/, unsigned int /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vPoly"); }
void TNW_CLASS::vSignSplit(float const* /*p0*/, float* /*p1*/, float* /*p2*/, unsigned int /*p3*/, bool /*p4*/) const { TNW_KERNEL_PENDING("vSignSplit"); }
void TNW_CLASS::vSignSplit(double const* /*p0*/, double* /*p1*/, double* /*p2*/, unsigned int /*p3*/, bool /*p4*/) const { TNW_KERNEL_PENDING("vSignSplit"); }
void TNW_CLASS::vTabi(float const* /*p0*/, float /*p1*/, float /*p2*/, float const* /*p3*/, unsigned int /*p4*/, float* /*p5*/, unsigned int /*p6*/) const { TNW_KERNEL_PENDING("vTabi"); }
void TNW_CLASS::vTabi(double const* /*p0*/, double /*p1*/, double /*p2*/, double const* /*p3*/, unsigned int /*p4*/, double* /*p5*/, unsigned int /*p6*/) const { TNW_KERNEL_PENDING("vTabi"); }
void TNW_CLASS::vTabiExtrp(float const* /*p0*/, float /*p1*/, float /*p2*/, float const* /*p3*/, unsigned int /*p4*/, float* /*p5*/, unsigned int /*p6*/) const { TNW_KERNEL_PENDING("vTabiExtrp"); }
void TNW_CLASS::vTabiExtrp(double const* /*p0*/, double /*p1*/, double /*p2*/, double const* /*p3*/, unsigned int /*p4*/, double* /*p5*/, unsigned int /*p6*/) const { TNW_KERNEL_PENDING("vTabiExtrp"); }
void TNW_CLASS::vThreshold(float const* /*p0*/, float /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vThreshold"); }
void TNW_CLASS::vThreshold(double const* /*p0*/, double /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vThreshold"); }
void TNW_CLASS::vThreshSignedConst(float const* /*p0*/, float /*p1*/, float /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vThreshSignedConst"); }
void TNW_CLASS::vThreshSignedConst(double const* /*p0*/, double /*p1*/, double /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vThreshSignedConst"); }
void TNW_CLASS::vSignedThreshold(float const* /*p0*/, float /*p1*/, float* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vSignedThreshold"); }
void TNW_CLASS::vSignedThreshold(double const* /*p0*/, double /*p1*/, double* /*p2*/, unsigned int /*p3*/) const { TNW_KERNEL_PENDING("vSignedThreshold"); }
void TNW_CLASS::vTri(float const* /*p0*/, float /*p1*/, float /*p2*/, float* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vTri"); }
void TNW_CLASS::vTri(double const* /*p0*/, double /*p1*/, double /*p2*/, double* /*p3*/, unsigned int /*p4*/) const { TNW_KERNEL_PENDING("vTri"); }
void TNW_CLASS::vTriNorm(float const* /*p0*/, float* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vTriNorm"); }
void TNW_CLASS::vTriNorm(double const* /*p0*/, double* /*p1*/, unsigned int /*p2*/) const { TNW_KERNEL_PENDING("vTriNorm"); }
