// Shaping kernels: member definitions of TNW_CLASS, forwarding to the templates of
// ShapingKernels.inl in the class namespace TNW_NS. Included at global scope by each class source.
//
// Vector widths: vPoly, vTabi, vTabiExtrp and the vParabolaWave pair compute with the class's widest
// registers (Vf/Vd, 512 bits in TNWAVX512F); every other shaping kernel uses VfN/VdN, which
// TNWAVX512F maps to 256-bit registers with the 32-byte alignment test.

#define TNW_SH TNW_NS::shaping
#define TNW_VF TNW_NS::Class::Vf
#define TNW_VD TNW_NS::Class::Vd
#define TNW_VFN TNW_NS::Class::VfN
#define TNW_VDN TNW_NS::Class::VdN

void TNW_CLASS::vCopySign(float const* a, float const* b, float* out, unsigned int n) const
{
    TNW_SH::copySign<TNW_VFN>(a, b, out, n);
}
void TNW_CLASS::vCopySign(double const* a, double const* b, double* out, unsigned int n) const
{
    TNW_SH::copySign<TNW_VDN>(a, b, out, n);
}
void TNW_CLASS::vClip(float const* a, float lo, float hi, float* out, unsigned int n) const
{
    TNW_SH::clip<TNW_VFN>(a, lo, hi, out, n);
}
void TNW_CLASS::vClip(double const* a, double lo, double hi, double* out, unsigned int n) const
{
    TNW_SH::clip<TNW_VDN>(a, lo, hi, out, n);
}
void TNW_CLASS::vFloor(float const* a, float* out, unsigned int n) const { TNW_SH::floorKernel<TNW_VFN>(a, out, n); }
void TNW_CLASS::vFloor(double const* a, double* out, unsigned int n) const { TNW_SH::floorKernel<TNW_VDN>(a, out, n); }
void TNW_CLASS::vFrac(float const* a, float* out, unsigned int n) const { TNW_SH::frac<TNW_VFN>(a, out, n); }
void TNW_CLASS::vFrac(double const* a, double* out, unsigned int n) const { TNW_SH::frac<TNW_VDN>(a, out, n); }
void TNW_CLASS::vInterpQuad(float const* t, float const* p, float* out, unsigned int n) const
{
    TNW_SH::interpQuad<TNW_VFN>(t, p, out, n);
}
void TNW_CLASS::vInterpQuad(double const* t, double const* p, double* out, unsigned int n) const
{
    TNW_SH::interpQuad<TNW_VDN>(t, p, out, n);
}
void TNW_CLASS::vMax(float const* a, float const* b, float* out, unsigned int n) const
{
    TNW_SH::maxKernel<TNW_VFN>(a, b, out, n);
}
void TNW_CLASS::vMax(double const* a, double const* b, double* out, unsigned int n) const
{
    TNW_SH::maxKernel<TNW_VDN>(a, b, out, n);
}
void TNW_CLASS::vMaxMag(float const* a, float const* b, float* out, unsigned int n) const
{
    TNW_SH::maxMag<TNW_VFN>(a, b, out, n);
}
void TNW_CLASS::vMaxMag(double const* a, double const* b, double* out, unsigned int n) const
{
    TNW_SH::maxMag<TNW_VDN>(a, b, out, n);
}
void TNW_CLASS::vPoly(float const* x, float const* c, unsigned int m, float* out, unsigned int n) const
{
    TNW_SH::poly<TNW_VF>(x, c, m, out, n);
}
void TNW_CLASS::vPoly(double const* x, double const* c, unsigned int m, double* out, unsigned int n) const
{
    TNW_SH::poly<TNW_VD>(x, c, m, out, n);
}
void TNW_CLASS::vSignSplit(float const* a, float* pos, float* neg, unsigned int n, bool magnitude) const
{
    TNW_SH::signSplit<TNW_VFN>(a, pos, neg, n, magnitude);
}
void TNW_CLASS::vSignSplit(double const* a, double* pos, double* neg, unsigned int n, bool magnitude) const
{
    TNW_SH::signSplit<TNW_VDN>(a, pos, neg, n, magnitude);
}
void TNW_CLASS::vTabi(float const* x, float scale, float offset, float const* t, unsigned int len, float* out,
                      unsigned int n) const
{
    TNW_SH::tabi<TNW_VF>(x, scale, offset, t, len, out, n);
}
void TNW_CLASS::vTabi(double const* x, double scale, double offset, double const* t, unsigned int len, double* out,
                      unsigned int n) const
{
    TNW_SH::tabi<TNW_VD>(x, scale, offset, t, len, out, n);
}
void TNW_CLASS::vTabiExtrp(float const* x, float scale, float offset, float const* t, unsigned int len, float* out,
                           unsigned int n) const
{
    TNW_SH::tabiExtrp<TNW_VF>(x, scale, offset, t, len, out, n);
}
void TNW_CLASS::vTabiExtrp(double const* x, double scale, double offset, double const* t, unsigned int len, double* out,
                           unsigned int n) const
{
    TNW_SH::tabiExtrp<TNW_VD>(x, scale, offset, t, len, out, n);
}
void TNW_CLASS::vThreshold(float const* a, float t, float* out, unsigned int n) const
{
    TNW_SH::threshold<TNW_VFN>(a, t, out, n);
}
void TNW_CLASS::vThreshold(double const* a, double t, double* out, unsigned int n) const
{
    TNW_SH::threshold<TNW_VDN>(a, t, out, n);
}
void TNW_CLASS::vThreshSignedConst(float const* a, float t, float c, float* out, unsigned int n) const
{
    TNW_SH::threshSignedConst<TNW_VFN>(a, t, c, out, n);
}
void TNW_CLASS::vThreshSignedConst(double const* a, double t, double c, double* out, unsigned int n) const
{
    TNW_SH::threshSignedConst<TNW_VDN>(a, t, c, out, n);
}
void TNW_CLASS::vSignedThreshold(float const* a, float t, float* out, unsigned int n) const
{
    TNW_SH::signedThreshold<TNW_VFN>(a, t, out, n);
}
void TNW_CLASS::vSignedThreshold(double const* a, double t, double* out, unsigned int n) const
{
    TNW_SH::signedThreshold<TNW_VDN>(a, t, out, n);
}
void TNW_CLASS::vTri(float const* x, float peak, float frequency, float* out, unsigned int n) const
{
    TNW_SH::tri<TNW_VFN>(x, peak, frequency, out, n);
}
void TNW_CLASS::vTri(double const* x, double peak, double frequency, double* out, unsigned int n) const
{
    TNW_SH::tri<TNW_VDN>(x, peak, frequency, out, n);
}
void TNW_CLASS::vTriNorm(float const* x, float* out, unsigned int n) const { TNW_SH::triNorm<TNW_VFN>(x, out, n); }
void TNW_CLASS::vTriNorm(double const* x, double* out, unsigned int n) const { TNW_SH::triNorm<TNW_VDN>(x, out, n); }
void TNW_CLASS::vParabolaWave(double const* p, double scale, double const* add, double* out, unsigned int n) const
{
    TNW_SH::parabolaWave<TNW_VD>(p, scale, add, out, n);
}
void TNW_CLASS::vParabolaWaveRamp(double start, double step, double scale, double const* add, double* out,
                                  unsigned int n) const
{
    TNW_SH::parabolaWaveRamp<TNW_VD>(start, step, scale, add, out, n);
}

#undef TNW_SH
#undef TNW_VF
#undef TNW_VD
#undef TNW_VFN
#undef TNW_VDN
