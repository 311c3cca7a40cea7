// Element-wise arithmetic kernels: member definitions of TNW_CLASS, forwarding to the templates of
// ArithmeticKernels.inl in the class namespace TNW_NS. Included at global scope by each class source.
//
// Vector types (TNW_NS::arith): F, D the class's widest vectors; FN, DN the vectors of the kernels
// that the AVX-512 class keeps on 256 bits with a 32-byte test (the same as F, D elsewhere); I, IA
// the integer vectors and their alignment test. A number after a type is the vectors per step.

// Binary element-wise operations.
void TNW_CLASS::vAdd(float const* a, float* b, unsigned int n) const
{
    TNW_NS::arith::add<TNW_NS::arith::F>(a, b, b, n);
}
void TNW_CLASS::vAdd(double const* a, double* b, unsigned int n) const
{
    TNW_NS::arith::add<TNW_NS::arith::D>(a, b, b, n);
}
void TNW_CLASS::vAdd(float const* a, float const* b, float* c, unsigned int n) const
{
    TNW_NS::arith::add<TNW_NS::arith::F>(a, b, c, n);
}
void TNW_CLASS::vAdd(double const* a, double const* b, double* c, unsigned int n) const
{
    TNW_NS::arith::add<TNW_NS::arith::D>(a, b, c, n);
}
void TNW_CLASS::vSub(float const* a, float const* b, float* c, unsigned int n) const
{
    TNW_NS::arith::sub<TNW_NS::arith::F>(a, b, c, n);
}
void TNW_CLASS::vSub(double const* a, double const* b, double* c, unsigned int n) const
{
    TNW_NS::arith::sub<TNW_NS::arith::D>(a, b, c, n);
}
void TNW_CLASS::vMul(float const* a, float* b, unsigned int n) const
{
    TNW_NS::arith::mul<TNW_NS::arith::F>(a, b, b, n);
}
void TNW_CLASS::vMul(double const* a, double* b, unsigned int n) const
{
    TNW_NS::arith::mul<TNW_NS::arith::D>(a, b, b, n);
}
void TNW_CLASS::vMul(float const* a, float const* b, float* c, unsigned int n) const
{
    TNW_NS::arith::mul<TNW_NS::arith::F>(a, b, c, n);
}
void TNW_CLASS::vMul(double const* a, double const* b, double* c, unsigned int n) const
{
    TNW_NS::arith::mul<TNW_NS::arith::D>(a, b, c, n);
}
void TNW_CLASS::vMul(int const* a, float const* b, int* c, unsigned int n) const { TNW_NS::arith::mulInt(a, b, c, n); }
void TNW_CLASS::vMul(int const* a, double const* b, int* c, unsigned int n) const { TNW_NS::arith::mulInt(a, b, c, n); }
void TNW_CLASS::vDiv(float const* a, float const* b, float* c, unsigned int n) const
{
    TNW_NS::arith::div<TNW_NS::arith::FN>(a, b, c, n);
}
void TNW_CLASS::vDiv(double const* a, double const* b, double* c, unsigned int n) const
{
    TNW_NS::arith::div<TNW_NS::arith::DN>(a, b, c, n);
}

// Division by and of a scalar.
void TNW_CLASS::svDiv(float s, float const* a, float* c, unsigned int n) const
{
    TNW_NS::arith::svDiv<TNW_NS::arith::F>(s, a, c, n);
}
void TNW_CLASS::svDiv(double s, double const* a, double* c, unsigned int n) const
{
    TNW_NS::arith::svDiv<TNW_NS::arith::DN>(s, a, c, n);
}
void TNW_CLASS::vsDiv(float const* a, float s, float* c, unsigned int n) const
{
    TNW_NS::arith::vsDiv<TNW_NS::arith::F>(a, s, c, n);
}
void TNW_CLASS::vsDiv(double const* a, double s, double* c, unsigned int n) const
{
    TNW_NS::arith::vsDiv<TNW_NS::arith::D>(a, s, c, n);
}

// Scalar-operand operations.
void TNW_CLASS::vsAdd(float const* a, float s, float* out, unsigned int n) const
{
    TNW_NS::arith::sAdd<TNW_NS::arith::F, 2>(a, s, out, n);
}
void TNW_CLASS::vsAdd(double const* a, double s, double* out, unsigned int n) const
{
    TNW_NS::arith::sAdd<TNW_NS::arith::DN, 4>(a, s, out, n);
}
void TNW_CLASS::vsAdd(int const* a, int s, int* out, unsigned int n) const
{
    TNW_NS::arith::sAdd<TNW_NS::arith::I, 4, TNW_NS::arith::IA>(a, s, out, n);
}
void TNW_CLASS::vsMul(float const* a, float s, float* out, unsigned int n) const
{
    TNW_NS::arith::sMul<TNW_NS::arith::F, TNW_NS::arith::wideClass ? 2 : 4>(a, s, out, n);
}
void TNW_CLASS::vsMul(double const* a, double s, double* out, unsigned int n) const
{
    TNW_NS::arith::sMul<TNW_NS::arith::D, 4>(a, s, out, n);
}
void TNW_CLASS::vsMul(int const* a, int s, int* out, unsigned int n) const
{
    TNW_NS::arith::sMul<TNW_NS::arith::I, 4, TNW_NS::arith::IA>(a, s, out, n);
}

// Unary operations and block fills.
void TNW_CLASS::vAbs(float const* a, float* out, unsigned int n) const
{
    TNW_NS::arith::abs<TNW_NS::arith::FN>(a, out, n);
}
void TNW_CLASS::vAbs(double const* a, double* out, unsigned int n) const
{
    TNW_NS::arith::abs<TNW_NS::arith::DN>(a, out, n);
}
void TNW_CLASS::vNeg(float const* a, float* out, unsigned int n) const
{
    TNW_NS::arith::neg<TNW_NS::arith::FN>(a, out, n);
}
void TNW_CLASS::vNeg(double const* a, double* out, unsigned int n) const
{
    TNW_NS::arith::neg<TNW_NS::arith::DN>(a, out, n);
}
void TNW_CLASS::vSq(float* x, unsigned int n) const { TNW_NS::arith::sq<TNW_NS::arith::F>(x, x, n); }
void TNW_CLASS::vSq(double* x, unsigned int n) const { TNW_NS::arith::sq<TNW_NS::arith::D>(x, x, n); }
void TNW_CLASS::vSq(float const* a, float* out, unsigned int n) const
{
    TNW_NS::arith::sq<TNW_NS::arith::F>(a, out, n);
}
void TNW_CLASS::vSq(double const* a, double* out, unsigned int n) const
{
    TNW_NS::arith::sq<TNW_NS::arith::D>(a, out, n);
}
void TNW_CLASS::vRec(float const* a, float* out, unsigned int n) const
{
    TNW_NS::arith::rec<TNW_NS::arith::F>(a, out, n);
}
void TNW_CLASS::vRec(double const* a, double* out, unsigned int n) const
{
    TNW_NS::arith::rec<TNW_NS::arith::DN>(a, out, n);
}
void TNW_CLASS::vClr(float* x, unsigned int n) const { TNW_NS::clear<TNW_NS::Class::Vf>(x, n); }
void TNW_CLASS::vClr(double* x, unsigned int n) const { TNW_NS::clear<TNW_NS::Class::Vd>(x, n); }
void TNW_CLASS::vFill(float* x, float v, unsigned int n) const { TNW_NS::fill<TNW_NS::Class::Vf>(x, v, n); }
void TNW_CLASS::vFill(double* x, double v, unsigned int n) const { TNW_NS::fill<TNW_NS::Class::Vd>(x, v, n); }
void TNW_CLASS::vSwap(float* x, float* y, unsigned int n) const { TNW_NS::arith::swap(x, y, n); }
void TNW_CLASS::vSwap(double* x, double* y, unsigned int n) const { TNW_NS::arith::swap(x, y, n); }

// Multiply-add family.
void TNW_CLASS::vMulAdd(float const* a, float const* b, float const* c, float* d, unsigned int n) const
{
    TNW_NS::arith::mulAdd<TNW_NS::arith::FN>(a, b, c, d, n);
}
void TNW_CLASS::vMulAdd(double const* a, double const* b, double const* c, double* d, unsigned int n) const
{
    TNW_NS::arith::mulAdd<TNW_NS::arith::DN>(a, b, c, d, n);
}
void TNW_CLASS::vMulSub(float const* a, float const* b, float const* c, float* d, unsigned int n) const
{
    TNW_NS::arith::mulSub(a, b, c, d, n);
}
void TNW_CLASS::vMulSub(double const* a, double const* b, double const* c, double* d, unsigned int n) const
{
    TNW_NS::arith::mulSub(a, b, c, d, n);
}
void TNW_CLASS::vAddMul(float const* a, float const* b, float const* c, float* d, unsigned int n) const
{
    TNW_NS::arith::addMul<TNW_NS::arith::F>(a, b, c, d, n);
}
void TNW_CLASS::vAddMul(double const* a, double const* b, double const* c, double* d, unsigned int n) const
{
    TNW_NS::arith::addMul<TNW_NS::arith::D>(a, b, c, d, n);
}
void TNW_CLASS::vSubMul(float const* a, float const* b, float const* c, float* d, unsigned int n) const
{
    TNW_NS::arith::subMul<TNW_NS::arith::FN, 2>(a, b, c, d, n);
}
void TNW_CLASS::vSubMul(double const* a, double const* b, double const* c, double* d, unsigned int n) const
{
    TNW_NS::arith::subMul<TNW_NS::arith::DN, 2>(a, b, c, d, n);
}
void TNW_CLASS::vSubsMul(float const* a, float const* b, float s, float* d, unsigned int n) const
{
    TNW_NS::arith::subsMul<TNW_NS::arith::FN>(a, b, s, d, n);
}
void TNW_CLASS::vSubsMul(double const* a, double const* b, double s, double* d, unsigned int n) const
{
    TNW_NS::arith::subsMul<TNW_NS::arith::DN>(a, b, s, d, n);
}

// Crossfade: two vectors per step.
void TNW_CLASS::vCrossfade(float const* a, float const* b, float const* x, float* d, unsigned int n) const
{
    TNW_NS::arith::crossfade<TNW_NS::arith::FN, 2>(a, b, x, d, n);
}
void TNW_CLASS::vCrossfade(double const* a, double const* b, double const* x, double* d, unsigned int n) const
{
    TNW_NS::arith::crossfade<TNW_NS::arith::DN, 2>(a, b, x, d, n);
}

// Triple products.
void TNW_CLASS::vMulMul(float const* a, float const* b, float const* c, float* d, unsigned int n) const
{
    TNW_NS::arith::mulMul<TNW_NS::arith::FN, 2>(a, b, c, d, n);
}
void TNW_CLASS::vMulMul(double const* a, double const* b, double const* c, double* d, unsigned int n) const
{
    TNW_NS::arith::mulMul<TNW_NS::arith::DN, 2>(a, b, c, d, n);
}
void TNW_CLASS::vMulMulAdd(float const* a, float const* b, float const* c, float const* d, float* e,
                           unsigned int n) const
{
    TNW_NS::arith::mulMulAdd<TNW_NS::arith::FN>(a, b, c, d, e, n);
}
void TNW_CLASS::vMulMulAdd(double const* a, double const* b, double const* c, double const* d, double* e,
                           unsigned int n) const
{
    TNW_NS::arith::mulMulAdd<TNW_NS::arith::DN>(a, b, c, d, e, n);
}
void TNW_CLASS::vMulMulSub(float const* a, float const* b, float const* c, float const* d, float* e,
                           unsigned int n) const
{
    TNW_NS::arith::mulMulSub(a, b, c, d, e, n);
}
void TNW_CLASS::vMulMulSub(double const* a, double const* b, double const* c, double const* d, double* e,
                           unsigned int n) const
{
    TNW_NS::arith::mulMulSub(a, b, c, d, e, n);
}

// Scalar multiply-add family: float vsMulAdd runs two vectors per step, the others one.
void TNW_CLASS::vsMulAdd(float const* a, float s, float const* b, float* d, unsigned int n) const
{
    TNW_NS::arith::sMulAdd<TNW_NS::arith::FN, 2>(a, s, b, d, n);
}
void TNW_CLASS::vsMulAdd(double const* a, double s, double const* b, double* d, unsigned int n) const
{
    TNW_NS::arith::sMulAdd<TNW_NS::arith::DN, 1>(a, s, b, d, n);
}
void TNW_CLASS::vsMulsAdd(float const* a, float s, float t, float* d, unsigned int n) const
{
    TNW_NS::arith::sMulsAdd<TNW_NS::arith::FN>(a, s, t, d, n);
}
void TNW_CLASS::vsMulsAdd(double const* a, double s, double t, double* d, unsigned int n) const
{
    TNW_NS::arith::sMulsAdd<TNW_NS::arith::DN>(a, s, t, d, n);
}
void TNW_CLASS::vsMulsMulAdd(float const* a, float s, float const* b, float t, float* d, unsigned int n) const
{
    TNW_NS::arith::sMulsMulAdd<TNW_NS::arith::FN>(a, s, b, t, d, n);
}
void TNW_CLASS::vsMulsMulAdd(double const* a, double s, double const* b, double t, double* d, unsigned int n) const
{
    TNW_NS::arith::sMulsMulAdd<TNW_NS::arith::DN>(a, s, b, t, d, n);
}
