// Sequence kernels: member definitions of TNW_CLASS, forwarding to SequenceKernels.inl in the class
// namespace TNW_NS. Included at global scope by each class source.

void TNW_CLASS::vBoundedCopy(float const* in, float limit, float* out, unsigned int n) const
{
    TNW_NS::sequence::boundedCopy(in, limit, out, n);
}
unsigned int TNW_CLASS::vRunFirsts(double const* x, double* firsts, unsigned int n) const
{
    return TNW_NS::sequence::runFirsts(x, firsts, n);
}
void TNW_CLASS::vRunSpread(double* x, double const* firsts, unsigned int runs, unsigned int n) const
{
    TNW_NS::sequence::runSpread(x, firsts, runs, n);
}
void TNW_CLASS::vReadSixPoint(double const* src, double const* p, double* out, unsigned int n) const
{
    TNW_NS::sequence::readSixPoint(src, p, out, n);
}
void TNW_CLASS::vReadQuadratic(double const* src, double const* p, double* out, unsigned int n) const
{
    TNW_NS::sequence::readQuadratic(src, p, out, n);
}
