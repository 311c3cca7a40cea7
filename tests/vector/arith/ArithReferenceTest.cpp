// Every arithmetic kernel of every class against a scalar reference of its element formula, bit for
// bit, through the shared harness: all lengths around the block size, aligned and unaligned paths,
// in place and out of place, guards around the written range.
#include "tests/vector/arith/ArithTestSupport.h"

using namespace arithtest;

namespace
{
// Sets only the name and the block size. The caller must add run and ref before checkElementwise;
// other fields keep their defaults unless set. T and NIn can't be deduced from the arguments, so
// calls spell them out.
template <typename T, std::size_t NIn>
ElementwiseCase<T, NIn> makeCase(std::string name, unsigned B)
{
    ElementwiseCase<T, NIn> c;
    c.name = std::move(name);
    c.B = B;
    return c;
}

template <typename T>
std::string withScalar(char const* name, T s)
{
    return std::string(name) + " s=" + describe(s);
}
} // namespace

// Each helper pairs a kernel call (run) with a formula for one element (ref) and hands both to
// checkElementwise. Results are compared by bits, so a formula must round in the same order as its
// kernel. Lambdas that capture by reference use the helper's locals, so a case has to be checked
// before the helper returns.
class ArithReference : public ArithTest
{
protected:
    template <typename T>
    void binary()
    {
        unsigned const W = wide<T>();
        {
            auto c = makeCase<T, 2>("vAdd in place", W);
            // The result replaces the second operand, so writesInput is index 1 and the out
            // pointer goes unused. Inputs arrive as const pointers, hence the cast.
            c.writesInput = 1;
            c.run = [&](auto in, auto, unsigned n) { simd->vAdd(in[0], const_cast<T*>(in[1]), n); };
            c.ref = [](auto const& v, bool) { return std::array<T, 1>{v[0] + v[1]}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 2>("vAdd", W);
            c.run = [&](auto in, auto out, unsigned n) { simd->vAdd(in[0], in[1], out[0], n); };
            c.ref = [](auto const& v, bool) { return std::array<T, 1>{v[0] + v[1]}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 2>("vSub", W);
            c.run = [&](auto in, auto out, unsigned n) { simd->vSub(in[0], in[1], out[0], n); };
            c.ref = [](auto const& v, bool) { return std::array<T, 1>{v[0] - v[1]}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 2>("vMul in place", W);
            c.writesInput = 1;
            c.run = [&](auto in, auto, unsigned n) { simd->vMul(in[0], const_cast<T*>(in[1]), n); };
            c.ref = [](auto const& v, bool) { return std::array<T, 1>{v[0] * v[1]}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 2>("vMul", W);
            c.run = [&](auto in, auto out, unsigned n) { simd->vMul(in[0], in[1], out[0], n); };
            c.ref = [](auto const& v, bool) { return std::array<T, 1>{v[0] * v[1]}; };
            checkElementwise(cls(), c);
        }
        {
            // Division is checked with narrow blocks, unlike the cases above: at 64-byte alignment
            // that is 32 / 4 = 8 floats or 32 / 8 = 4 doubles.
            auto c = makeCase<T, 2>("vDiv", narrow<T>());
            c.run = [&](auto in, auto out, unsigned n) { simd->vDiv(in[0], in[1], out[0], n); };
            c.ref = [](auto const& v, bool) { return std::array<T, 1>{v[0] / v[1]}; };
            checkElementwise(cls(), c);
        }
    }

    // Covers both operand orders: svDiv divides the scalar by each element, vsDiv each element by
    // the scalar. Only svDiv picks its block size by type.
    template <typename T>
    void scalarDivision(T s)
    {
        unsigned const Bsv = std::is_same_v<T, float> ? wide<T>() : narrow<T>();
        auto c = makeCase<T, 1>(withScalar("svDiv", s), Bsv);
        c.run = [&](auto in, auto out, unsigned n) { simd->svDiv(s, in[0], out[0], n); };
        c.ref = [&](auto const& v, bool) { return std::array<T, 1>{s / v[0]}; };
        checkElementwise(cls(), c);

        auto d = makeCase<T, 1>(withScalar("vsDiv", s), wide<T>());
        d.run = [&](auto in, auto out, unsigned n) { simd->vsDiv(in[0], s, out[0], n); };
        // A true division is expected, not a product with 1 / s: in double, 3 / 10 gives 0.3 but 3
        // * 0.1 gives 0.30000000000000004.
        d.ref = [&](auto const& v, bool) { return std::array<T, 1>{v[0] / s}; };
        checkElementwise(cls(), d);
    }

    template <typename T>
    void scalarOperand(T s)
    {
        bool const isFloat = std::is_same_v<T, float>;
        bool const is512 = cls().alignment == 64;
        // Double addition uses four narrow vectors per block: 4 * 2 = 8 elements at 16-byte
        // alignment, 4 * 4 = 16 at 32 and 64. Float addition uses two wide ones.
        unsigned const addB = isFloat ? 2 * wide<T>() : 4 * narrow<T>();
        unsigned const mulB = isFloat ? (is512 ? 2 : 4) * wide<T>() : 4 * wide<T>();
        auto c = makeCase<T, 1>(withScalar("vsAdd", s), addB);
        c.run = [&](auto in, auto out, unsigned n) { simd->vsAdd(in[0], s, out[0], n); };
        // The sign of a zero scalar matters: -0.0 + -0.0 stays -0.0, while -0.0 + 0.0 gives +0.0,
        // so adding +0.0 is not a plain copy.
        c.ref = [&](auto const& v, bool) { return std::array<T, 1>{v[0] + s}; };
        checkElementwise(cls(), c);

        auto d = makeCase<T, 1>(withScalar("vsMul", s), mulB);
        d.run = [&](auto in, auto out, unsigned n) { simd->vsMul(in[0], s, out[0], n); };
        d.ref = [&](auto const& v, bool) { return std::array<T, 1>{v[0] * s}; };
        checkElementwise(cls(), d);
    }

    void integerScalarOperand(int s)
    {
        // The lane count depends on the class level, not on its alignment: 4 * 4 = 16 elements
        // below level 8, 4 * 8 = 32 from there on.
        unsigned const B = 4 * intLanes();
        auto c = makeCase<int, 1>(withScalar("vsAdd", s), B);
        c.run = [&](auto in, auto out, unsigned n) { simd->vsAdd(in[0], s, out[0], n); };
        // The sum goes through unsigned because signed overflow is undefined in C++. An element of
        // 1 with s = INT_MAX gives INT_MIN.
        c.ref = [&](auto const& v, bool) { return std::array<int, 1>{wrapAdd(v[0], s)}; };
        checkElementwise(cls(), c);

        auto d = makeCase<int, 1>(withScalar("vsMul", s), B);
        d.run = [&](auto in, auto out, unsigned n) { simd->vsMul(in[0], s, out[0], n); };
        // Only the low 32 bits of the product count: 65536 * 65536 is 2^32 and gives 0, and
        // INT_MIN * -1 gives INT_MIN again.
        d.ref = [&](auto const& v, bool) { return std::array<int, 1>{wrapMul(v[0], s)}; };
        checkElementwise(cls(), d);
    }

    template <typename T>
    void unary()
    {
        using U = typename Bits<T>::U;
        // Mask of the sign bit alone: bit 31 for float, bit 63 for double. The one must have type
        // U, as shifting a 32-bit int by 63 is undefined.
        U const sign = U{1} << (sizeof(T) * 8 - 1);
        for (bool specials : {false, true})
        {
            auto input = specials ? specialInput<T> : defaultInput<T>;
            {
                auto c = makeCase<T, 1>("vAbs", narrow<T>());
                c.input = input;
                c.anyNaN = false; // bit operations: payloads must survive
                c.run = [&](auto in, auto out, unsigned n) { simd->vAbs(in[0], out[0], n); };
                // Clearing the bit applies to NaNs too: 0xFFA05678 must become 0x7FA05678.
                // Negating only when v < 0 would leave -0.0 and negative NaNs unchanged.
                c.ref = [&](auto const& v, bool) { return std::array<T, 1>{fromBits<T>(bitsOf(v[0]) & ~sign)}; };
                checkElementwise(cls(), c);
            }
            {
                auto c = makeCase<T, 1>("vNeg", narrow<T>());
                c.input = input;
                c.anyNaN = false;
                c.run = [&](auto in, auto out, unsigned n) { simd->vNeg(in[0], out[0], n); };
                // Flipping the bit differs from 0 - x, which gives +0.0 for +0.0 instead of -0.0.
                c.ref = [&](auto const& v, bool) { return std::array<T, 1>{fromBits<T>(bitsOf(v[0]) ^ sign)}; };
                checkElementwise(cls(), c);
            }
            {
                auto c = makeCase<T, 1>("vSq in place", wide<T>());
                c.input = input;
                c.writesInput = 0;
                c.run = [&](auto in, auto, unsigned n) { simd->vSq(const_cast<T*>(in[0]), n); };
                c.ref = [](auto const& v, bool) { return std::array<T, 1>{v[0] * v[0]}; };
                checkElementwise(cls(), c);
            }
            {
                auto c = makeCase<T, 1>("vSq", wide<T>());
                c.input = input;
                c.run = [&](auto in, auto out, unsigned n) { simd->vSq(in[0], out[0], n); };
                c.ref = [](auto const& v, bool) { return std::array<T, 1>{v[0] * v[0]}; };
                checkElementwise(cls(), c);
            }
            {
                unsigned const B = std::is_same_v<T, float> ? wide<T>() : narrow<T>();
                auto c = makeCase<T, 1>("vRec", B);
                c.input = input;
                c.run = [&](auto in, auto out, unsigned n) { simd->vRec(in[0], out[0], n); };
                // The reference is a correctly rounded division, so a raw reciprocal estimate
                // would fail. Among the special inputs, -0.0 gives -infinity and the smallest
                // denormal overflows to infinity.
                c.ref = [](auto const& v, bool) { return std::array<T, 1>{T(1) / v[0]}; };
                checkElementwise(cls(), c);
            }
        }
    }

    template <typename T>
    void multiplyAdd()
    {
        // With fused instructions a * b + c is rounded once, otherwise after the product and again
        // after the sum. The flag passes that choice to the reference helpers.
        bool const f = fused();
        unsigned const N = narrow<T>();
        {
            auto c = makeCase<T, 3>("vMulAdd", N);
            c.run = [&](auto in, auto out, unsigned n) { simd->vMulAdd(in[0], in[1], in[2], out[0], n); };
            c.ref = [f](auto const& v, bool) { return std::array<T, 1>{refMulAdd(v[0], v[1], v[2], f)}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 3>("vMulSub", N); // plain loop: B only picks the lengths
            c.run = [&](auto in, auto out, unsigned n) { simd->vMulSub(in[0], in[1], in[2], out[0], n); };
            c.ref = [f](auto const& v, bool) { return std::array<T, 1>{refMulSub(v[0], v[1], v[2], f)}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 3>("vAddMul", wide<T>());
            c.run = [&](auto in, auto out, unsigned n) { simd->vAddMul(in[0], in[1], in[2], out[0], n); };
            // No flag here: the sum is rounded before the multiplication. Expanding to a * c + b *
            // c could change the last bits.
            c.ref = [](auto const& v, bool) { return std::array<T, 1>{(v[0] + v[1]) * v[2]}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 3>("vSubMul", 2 * N);
            c.run = [&](auto in, auto out, unsigned n) { simd->vSubMul(in[0], in[1], in[2], out[0], n); };
            c.ref = [](auto const& v, bool) { return std::array<T, 1>{(v[0] - v[1]) * v[2]}; };
            checkElementwise(cls(), c);
        }
        for (T s : {T(1.75), T(-0.0), std::numeric_limits<T>::infinity()})
        {
            auto c = makeCase<T, 2>(withScalar("vSubsMul", s), N);
            c.run = [&](auto in, auto out, unsigned n) { simd->vSubsMul(in[0], in[1], s, out[0], n); };
            c.ref = [s](auto const& v, bool) { return std::array<T, 1>{(v[0] - v[1]) * s}; };
            checkElementwise(cls(), c);
        }
    }

    template <typename T>
    void crossfade()
    {
        bool const f = fused();
        auto c = makeCase<T, 3>("vCrossfade", 2 * narrow<T>());
        c.run = [&](auto in, auto out, unsigned n) { simd->vCrossfade(in[0], in[1], in[2], out[0], n); };
        c.ref = [f](auto const& v, bool inMain) {
            T const a = v[0], b = v[1], x = v[2];
            // Both branches compute b + x * (a - b) but round differently. The main part takes a *
            // x + b, then subtracts b * x: for a = 3, b = 1, x = 0.5 that is 2.5 - 0.5 = 2.
            if (inMain)
                return std::array<T, 1>{refNegMulAdd(b, x, refMulAdd(a, x, b, f), f)};
            // The tail rounds x * b first, subtracts it from x * a and adds b last: 1 + (1.5 -
            // 0.5) = 2 for the same numbers. One formula for both parts could break the bit
            // comparison.
            return std::array<T, 1>{b + refMulSub(x, a, x * b, f)};
        };
        checkElementwise(cls(), c);
        // Weights as a fade uses them: a ramp over 0 .. 1, where main part and tail differ in the last bit.
        c.name = "vCrossfade (ramp weights)";
        // Only array 2, the weights, changes; run and ref carry over. The period of 41 reaches
        // both ends, 0 at i = 0 and 1 at i = 40, and being odd it shifts each weight to another
        // lane on the next round.
        c.input = [](unsigned i, unsigned array) { return array == 2 ? T(i % 41) / T(40) : defaultInput<T>(i, array); };
        checkElementwise(cls(), c);
    }

    template <typename T>
    void tripleProducts()
    {
        bool const f = fused();
        unsigned const N = narrow<T>();
        {
            auto c = makeCase<T, 3>("vMulMul", 2 * N);
            c.run = [&](auto in, auto out, unsigned n) { simd->vMulMul(in[0], in[1], in[2], out[0], n); };
            // The grouping matters: with floats 1e30, 1e30 and 1e-30 the first product overflows
            // to infinity, while 1e30 * (1e30 * 1e-30) stays finite.
            c.ref = [](auto const& v, bool) { return std::array<T, 1>{(v[0] * v[1]) * v[2]}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 4>("vMulMulAdd", N);
            c.run = [&](auto in, auto out, unsigned n) { simd->vMulMulAdd(in[0], in[1], in[2], in[3], out[0], n); };
            // Only the first product can take part in the fused step; v[2] * v[3] is rounded
            // beforehand. Swapping the pairs can therefore change the last bit when fused.
            c.ref = [f](auto const& v, bool) { return std::array<T, 1>{refMulAdd(v[0], v[1], v[2] * v[3], f)}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 4>("vMulMulSub", N);
            c.run = [&](auto in, auto out, unsigned n) { simd->vMulMulSub(in[0], in[1], in[2], in[3], out[0], n); };
            c.ref = [f](auto const& v, bool) { return std::array<T, 1>{refMulSub(v[0], v[1], v[2] * v[3], f)}; };
            checkElementwise(cls(), c);
        }
    }

    template <typename T>
    void scalarMultiplyAdd(T s, T t)
    {
        bool const f = fused();
        unsigned const N = narrow<T>();
        {
            auto c = makeCase<T, 2>(withScalar("vsMulAdd", s), std::is_same_v<T, float> ? 2 * N : N);
            c.run = [&](auto in, auto out, unsigned n) { simd->vsMulAdd(in[0], s, in[1], out[0], n); };
            c.ref = [f, s](auto const& v, bool) { return std::array<T, 1>{refMulAdd(v[0], s, v[1], f)}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 1>(withScalar("vsMulsAdd", s) + " t=" + describe(t), N);
            c.run = [&](auto in, auto out, unsigned n) { simd->vsMulsAdd(in[0], s, t, out[0], n); };
            // With s = 1 + e and t = -(1 + e), where e is the type's epsilon, an element of 1 + e
            // tells the roundings apart: fused gives e + e^2, separate steps give e because the
            // product was already rounded to 1 + 2e.
            c.ref = [f, s, t](auto const& v, bool) { return std::array<T, 1>{refMulAdd(v[0], s, t, f)}; };
            checkElementwise(cls(), c);
        }
        {
            auto c = makeCase<T, 2>(withScalar("vsMulsMulAdd", s) + " t=" + describe(t), N);
            c.run = [&](auto in, auto out, unsigned n) { simd->vsMulsMulAdd(in[0], s, in[1], t, out[0], n); };
            c.ref = [f, s, t](auto const& v, bool) { return std::array<T, 1>{refMulAdd(v[0], s, v[1] * t, f)}; };
            checkElementwise(cls(), c);
        }
    }
};

TEST_P(ArithReference, BinaryOperations)
{
    binary<float>();
    binary<double>();
}

TEST_P(ArithReference, DivisionByAndOfAScalar)
{
    for (float s : {3.0f, 10.0f, -0.0f, std::numeric_limits<float>::infinity()})
        scalarDivision(s);
    for (double s : {3.0, 10.0, 0.0, -std::numeric_limits<double>::infinity()})
        scalarDivision(s);
}

TEST_P(ArithReference, ScalarOperand)
{
    for (float s : {0.3f, -0.0f, 0.0f, -std::numeric_limits<float>::infinity()})
        scalarOperand(s);
    for (double s : {0.3, -0.0, 0.0, std::numeric_limits<double>::quiet_NaN()})
        scalarOperand(s);
}

TEST_P(ArithReference, IntegerScalarOperandWraps)
{
    // 65536 pushes products past 32 bits; INT_MAX makes sums with positive elements wrap, INT_MIN
    // those with negative ones.
    for (int s : {1, -1, 65536, INT_MAX, INT_MIN, -5})
        integerScalarOperand(s);
}

TEST_P(ArithReference, UnaryOperations)
{
    unary<float>();
    unary<double>();
}

TEST_P(ArithReference, MultiplyAddFamily)
{
    multiplyAdd<float>();
    multiplyAdd<double>();
}

TEST_P(ArithReference, CrossfadeMainPartAndTail)
{
    crossfade<float>();
    crossfade<double>();
}

TEST_P(ArithReference, TripleProducts)
{
    tripleProducts<float>();
    tripleProducts<double>();
}

TEST_P(ArithReference, ScalarMultiplyAddFamily)
{
    // The argument type selects the kernels: float in the first two calls, double in the last two.
    scalarMultiplyAdd(1.25f, -0.7f);
    scalarMultiplyAdd(1.0f + FLT_EPSILON, -(1.0f + FLT_EPSILON));
    scalarMultiplyAdd(-3.5, 0.1);
    scalarMultiplyAdd(1.0 + DBL_EPSILON, -(1.0 + DBL_EPSILON));
}

// TEST_P bodies run only once instantiated, so the fixture must be named here.
TNW_INSTANTIATE_FOR_ALL_CLASSES(ArithReference);
