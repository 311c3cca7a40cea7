// Stage kernels: member definitions of TNW_CLASS, forwarding to StageKernels.inl and
// SmoothingKernels.inl in the class namespace TNW_NS. Included at global scope by each class source.

void TNW_CLASS::vBoundedCopy(float const* in, float limit, float* out, unsigned int n) const
{
    TNW_NS::stage::boundedCopy(in, limit, out, n);
}
unsigned int TNW_CLASS::vRunFirsts(double const* x, double* firsts, unsigned int n) const
{
    return TNW_NS::stage::runFirsts(x, firsts, n);
}
void TNW_CLASS::vRunSpread(double* x, double const* firsts, unsigned int runs, unsigned int n) const
{
    TNW_NS::stage::runSpread(x, firsts, runs, n);
}
void TNW_CLASS::vReadSixPoint(double const* src, double const* p, double* out, unsigned int n) const
{
    TNW_NS::stage::readSixPoint(src, p, out, n);
}
void TNW_CLASS::vReadQuadratic(double const* src, double const* p, double* out, unsigned int n) const
{
    TNW_NS::stage::readQuadratic(src, p, out, n);
}
void TNW_CLASS::vCrunchPair(TNWCrunchPair* run, unsigned int n) const { TNW_NS::stage::crunchPair(*run, n); }
void TNW_CLASS::vWindowPeakLog(TNWWindowPeak const* peak) const { TNW_NS::stage::windowPeakLog(*peak); }
void TNW_CLASS::vHumAndNoise(TNWHumAndNoise const* block) const { TNW_NS::stage::humAndNoise(*block); }
void TNW_CLASS::vShapeDelayedGain(TNWDelayedGain const* gain) const { TNW_NS::stage::shapeDelayedGain(*gain); }
void TNW_CLASS::vWowRead(TNWWowRead const* read) const { TNW_NS::stage::wowRead(*read); }
double TNW_CLASS::vSmoothGain(TNWGainSmoothing const* block) const { return TNW_NS::smoothing::smoothGain(*block); }
double TNW_CLASS::smoothingDecay(double exponent, double const* decayTable) const
{
    return TNW_NS::smoothing::smoothingDecay(exponent, decayTable);
}
