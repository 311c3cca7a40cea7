// Telling cases of the arithmetic kernels: values where fused and separate multiply-adds part
// ways, where the crossfade's main part and tail differ, where the order of operations shows,
// integer wrap-around, special values, and the behaviour around MXCSR, overlap and alignment.
#include "tests/vector/arith/ArithTestSupport.h"

#include <cfenv>

using namespace arithtest;

namespace
{
// The values index the name table in kernelName, so a new entry must go at the same position in
// both, and runCase needs a case that calls it.
enum class Kernel
{
    vMulAdd,
    vMulSub,
    vAddMul,
    vSubMul,
    vSubsMul,
    vCrossfade,
    vMulMul,
    vMulMulAdd,
    vMulMulSub,
    vsMulAdd,
    vsMulsAdd,
    vsMulsMulAdd,
    vSub,
    vDiv,
    vsDiv,
    svDiv,
    vRec,
    vSq,
    vsAdd,
    vsMul
};

char const* kernelName(Kernel k)
{
    static char const* const names[] = {"vMulAdd",    "vMulSub",      "vAddMul",    "vSubMul",    "vSubsMul",
                                        "vCrossfade", "vMulMul",      "vMulMulAdd", "vMulMulSub", "vsMulAdd",
                                        "vsMulsAdd",  "vsMulsMulAdd", "vSub",       "vDiv",       "vsDiv",
                                        "svDiv",      "vRec",         "vSq",        "vsAdd",      "vsMul"};
    return names[static_cast<int>(k)];
}

/// One kernel call with every input array holding one value. Arrays are taken in formula order;
/// s and t are the scalars (in formula order too). Expected values per group of classes and per
/// part of the call (main part, tail); a NaN expectation matches any NaN.
template <typename T>
struct Telling
{
    char const* what;
    Kernel kernel;
    // A row may list fewer values than four; aggregate initialisation sets the others to zero. For
    // vsMulAdd the second entry is the addend, since the scalar stands between the two arrays.
    std::array<T, 4> arrays; ///< values of the input arrays, in argument order
    T s, t;
    // The separate values hold for classes that round a product before adding to it, the fused
    // ones for classes that round once; check picks between them with fused(). The tail pair is
    // consulted for the crossfade alone.
    T separateMain, fusedMain;
    T separateTail, fusedTail;
};

// 2^e, computed in double and then converted, so it is exact wherever T can hold the power:
// p2<float>(-128) is a subnormal float, p2<double>(-1024) a subnormal double.
template <typename T>
constexpr T p2(int e)
{
    return static_cast<T>(std::ldexp(1.0, e));
}

// Values of the fused-against-separate cases: a * b has a rounding error of exactly 2^-24
// (float) or 2^-54 (double) that only a fused multiply-add keeps.
constexpr float f12 = 1.000244140625f; // 1 + 2^-12
// f12 * f12 is exactly 1 + 2^-11 + 2^-24. Floats just above 1 are 2^-23 apart, so the last term is
// a tie and goes to the even neighbour, which is f11. Subtracting f11 therefore leaves 0 after a
// separate product and 2^-24 after a fused one.
constexpr float f11 = 1.00048828125f;  // 1 + 2^-11
// d27 * d27 is exactly 1 + 2^-26 + 2^-54. Doubles just above 1 are 2^-52 apart, so the last term
// is a quarter of a step and is rounded away, leaving d26; only a fused operation still has the
// 2^-54 to return.
double const d27 = 1.0 + std::ldexp(1.0, -27);
double const d26 = 1.0 + std::ldexp(1.0, -26);

template <typename T>
T inf()
{
    return std::numeric_limits<T>::infinity();
}
template <typename T>
T nan()
{
    return std::numeric_limits<T>::quiet_NaN();
}

// Each row reads: description, kernel, array values, s, t, then the expected results as separate
// main, fused main, separate tail, fused tail. Except for the crossfade, the tail columns repeat
// the main ones. In the kernels with two products, the fused results come from rounding the second
// product first and keeping the first one exact. That is why exchanging the pairs changes the
// answer: f12 * f12 - 1 * f11 gives 2^-24, but 1 * f11 - f12 * f12 gives 0.
std::vector<Telling<float>> floatCases()
{
    // e is the error that rounding f12 * f12 loses. It is also half a float step above 1, so in
    // the vAddMul row 1 + e goes back to 1 and the result is exactly 3.
    float const e = p2<float>(-24), z = 0.0f;
    // The crossfade rows agree with (a * x + b) - b * x in the main part and (a - b) * x + b in
    // the tail. With a = 2^-30, b = 1 and x = 1 both lose a against b and give 0 instead of a. big
    // * big is 2^200, beyond float: separately rounded it becomes infinite and inf - inf is NaN,
    // while a fused first product stays finite and the infinite second term decides the result.
    float const x06 = 0.6f, big = p2<float>(100), I = inf<float>(), N = nan<float>();
    return {
        {"rounding error of a*b kept only when fused", Kernel::vMulAdd, {f12, f12, -f11}, 0, 0, z, e, z, e},
        {"fused multiply-subtract", Kernel::vMulSub, {f12, f12, f11}, 0, 0, z, e, z, e},
        {"sum rounded before the product", Kernel::vAddMul, {1.0f, e, 3.0f}, 0, 0, 3.0f, 3.0f, 3.0f, 3.0f},
        {"inf - inf times anything", Kernel::vSubMul, {I, I, 2.0f}, 0, 0, N, N, N, N},
        {"zero scalar times infinite difference", Kernel::vSubsMul, {I, 1.0f}, 0.0f, 0, N, N, N, N},
        {"main part against tail",
         Kernel::vCrossfade,
         {7.0f, 7.0f, x06},
         0,
         0,
         7.0f + p2<float>(-21),
         7.0f - p2<float>(-21),
         7.0f,
         7.0f},
        {"weight 1 need not give a", Kernel::vCrossfade, {p2<float>(-30), 1.0f, 1.0f}, 0, 0, z, z, z, z},
        {"weights extrapolate", Kernel::vCrossfade, {1.0f, 0.0f, 2.0f}, 0, 0, 2.0f, 2.0f, 2.0f, 2.0f},
        {"weight 0 with infinite a", Kernel::vCrossfade, {I, 3.0f, 0.0f}, 0, 0, N, N, N, N},
        {"weight 0 turns b = -0 into +0", Kernel::vCrossfade, {5.0f, -0.0f, 0.0f}, 0, 0, z, z, z, z},
        {"a*b overflows before c", Kernel::vMulMul, {big, big, p2<float>(-100)}, 0, 0, I, I, I, I},
        {"fused first pair", Kernel::vMulMulAdd, {f12, f12, -f12, f12}, 0, 0, z, e, z, e},
        {"fused product stays finite", Kernel::vMulMulAdd, {big, big, -big, big}, 0, 0, N, -I, N, -I},
        {"fused first pair, subtract", Kernel::vMulMulSub, {f12, f12, f12, f12}, 0, 0, z, e, z, e},
        {"pair order: a*b fused", Kernel::vMulMulSub, {f12, f12, 1.0f, f11}, 0, 0, z, e, z, e},
        {"pair order exchanged", Kernel::vMulMulSub, {1.0f, f11, f12, f12}, 0, 0, z, z, z, z},
        {"inf - inf", Kernel::vMulMulSub, {I, 1.0f, I, 1.0f}, 0, 0, N, N, N, N},
        {"scalar product fused", Kernel::vsMulAdd, {f12, -f11}, f12, 0, z, e, z, e},
        {"scalar product overflows unless fused", Kernel::vsMulAdd, {big, -I}, big, 0, N, -I, N, -I},
        {"two scalars, fused", Kernel::vsMulsAdd, {f12}, f12, -f11, z, e, z, e},
        {"two scalars, overflow unless fused", Kernel::vsMulsAdd, {big}, big, -I, N, -I, N, -I},
        {"inf - inf with scalars", Kernel::vsMulsAdd, {I}, 1.0f, -I, N, N, N, N},
        {"first pair (a, s) fused", Kernel::vsMulsMulAdd, {f12, f12}, f12, -f12, z, e, z, e},
        {"pairs exchanged", Kernel::vsMulsMulAdd, {f12, f12}, -f12, f12, z, -e, z, -e},
        {"a - a is +0", Kernel::vSub, {2.5f, 2.5f}, 0, 0, z, z, z, z},
        {"divides the first by the second", Kernel::vDiv, {1.0f, 4.0f}, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f},
        {"1 / +0", Kernel::vDiv, {1.0f, 0.0f}, 0, 0, I, I, I, I},
        {"-1 / +0", Kernel::vDiv, {-1.0f, 0.0f}, 0, 0, -I, -I, -I, -I},
        {"0 / 0", Kernel::vDiv, {0.0f, 0.0f}, 0, 0, N, N, N, N},
        {"true division, not 9 * 0.1f", Kernel::vsDiv, {9.0f}, 10.0f, 0, 0.9f, 0.9f, 0.9f, 0.9f},
        {"negative over +0", Kernel::vsDiv, {-2.0f}, 0.0f, 0, -I, -I, -I, -I},
        {"scalar over -0", Kernel::svDiv, {-0.0f}, 2.0f, 0, -I, -I, -I, -I},
        {"scalar over -inf", Kernel::svDiv, {-I}, 2.0f, 0, -0.0f, -0.0f, -0.0f, -0.0f},
        {"0 over 0", Kernel::svDiv, {0.0f}, 0.0f, 0, N, N, N, N},
        {"1/3 correctly rounded", Kernel::vRec, {3.0f}, 0, 0, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f},
        {"1 / -0", Kernel::vRec, {-0.0f}, 0, 0, -I, -I, -I, -I},
        {"1 / -inf", Kernel::vRec, {-I}, 0, 0, -0.0f, -0.0f, -0.0f, -0.0f},
        {"1 / 2^-128 overflows", Kernel::vRec, {p2<float>(-128)}, 0, 0, I, I, I, I},
        {"square of -0", Kernel::vSq, {-0.0f}, 0, 0, z, z, z, z},
        {"square overflows", Kernel::vSq, {1e20f}, 0, 0, I, I, I, I},
        {"+0 turns -0 into +0", Kernel::vsAdd, {-0.0f}, 0.0f, 0, z, z, z, z},
        {"-0 keeps -0", Kernel::vsAdd, {-0.0f}, -0.0f, 0, -0.0f, -0.0f, -0.0f, -0.0f},
        {"-inf + inf", Kernel::vsAdd, {I}, -I, 0, N, N, N, N},
        {"0 times negative is -0", Kernel::vsMul, {-3.0f}, 0.0f, 0, -0.0f, -0.0f, -0.0f, -0.0f},
        {"0 times inf", Kernel::vsMul, {I}, 0.0f, 0, N, N, N, N},
    };
}

// A shorter table for double, with d27, d26 and 2^-54 in the roles that f12, f11 and 2^-24 have
// for float.
std::vector<Telling<double>> doubleCases()
{
    // In the crossfade row a is 1, so a * x is exact and fused and separate classes agree. 1 + 0.4
    // rounds to slightly below 1.4, and taking 0.4 away again leaves 1 - 2^-53 in the main part,
    // while the tail adds 0 to b and keeps 1.
    double const e = p2<double>(-54), z = 0.0, I = inf<double>();
    double const big = p2<double>(600);
    return {
        {"rounding error of a*b kept only when fused", Kernel::vMulAdd, {d27, d27, -d26}, 0, 0, z, e, z, e},
        {"fused multiply-subtract", Kernel::vMulSub, {d27, d27, d26}, 0, 0, z, e, z, e},
        {"main part against tail",
         Kernel::vCrossfade,
         {1.0, 1.0, 0.4},
         0,
         0,
         1.0 - p2<double>(-53),
         1.0 - p2<double>(-53),
         1.0,
         1.0},
        {"a*b overflows before c", Kernel::vMulMul, {big, big, p2<double>(-600)}, 0, 0, I, I, I, I},
        {"fused first pair", Kernel::vMulMulAdd, {d27, d27, -d27, d27}, 0, 0, z, e, z, e},
        {"fused first pair, subtract", Kernel::vMulMulSub, {d27, d27, d27, d27}, 0, 0, z, e, z, e},
        {"scalar product fused", Kernel::vsMulAdd, {d27, -d26}, d27, 0, z, e, z, e},
        {"two scalars, fused", Kernel::vsMulsAdd, {d27}, d27, -d26, z, e, z, e},
        {"true division, not 3 * 0.1", Kernel::vsDiv, {3.0}, 10.0, 0, 0.3, 0.3, 0.3, 0.3},
        {"1/3 correctly rounded", Kernel::vRec, {3.0}, 0, 0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0},
        {"1 / 2^-1024 overflows", Kernel::vRec, {p2<double>(-1024)}, 0, 0, I, I, I, I},
    };
}

/// Runs one case over n elements; returns the output.
template <typename T>
std::vector<T> runCase(TNWSIMD const& simd, Telling<T> const& c, unsigned n)
{
    // All four inputs are filled whatever the kernel takes; the switch below passes on those it
    // uses.
    std::array<Filled<T>, 4> in{Filled<T>(n, c.arrays[0]), Filled<T>(n, c.arrays[1]), Filled<T>(n, c.arrays[2]),
                                Filled<T>(n, c.arrays[3])};
    // The output starts at a value that no row expects, so an element the kernel fails to write
    // shows up as a mismatch. The same happens for a Kernel value without a case in the switch.
    Filled<T> out(n, T(-12345));
    T const *a = in[0].p, *b = in[1].p, *x = in[2].p, *y = in[3].p;
    T* d = out.p;
    switch (c.kernel)
    {
    case Kernel::vMulAdd:
        simd.vMulAdd(a, b, x, d, n);
        break;
    case Kernel::vMulSub:
        simd.vMulSub(a, b, x, d, n);
        break;
    case Kernel::vAddMul:
        simd.vAddMul(a, b, x, d, n);
        break;
    case Kernel::vSubMul:
        simd.vSubMul(a, b, x, d, n);
        break;
    case Kernel::vSubsMul:
        simd.vSubsMul(a, b, c.s, d, n);
        break;
    case Kernel::vCrossfade:
        simd.vCrossfade(a, b, x, d, n);
        break;
    case Kernel::vMulMul:
        simd.vMulMul(a, b, x, d, n);
        break;
    case Kernel::vMulMulAdd:
        simd.vMulMulAdd(a, b, x, y, d, n);
        break;
    case Kernel::vMulMulSub:
        simd.vMulMulSub(a, b, x, y, d, n);
        break;
    // Here b holds the addend: the call computes a * s + b.
    case Kernel::vsMulAdd:
        simd.vsMulAdd(a, c.s, b, d, n);
        break;
    case Kernel::vsMulsAdd:
        simd.vsMulsAdd(a, c.s, c.t, d, n);
        break;
    case Kernel::vsMulsMulAdd:
        simd.vsMulsMulAdd(a, c.s, b, c.t, d, n);
        break;
    case Kernel::vSub:
        simd.vSub(a, b, d, n);
        break;
    case Kernel::vDiv:
        simd.vDiv(a, b, d, n);
        break;
    case Kernel::vsDiv:
        simd.vsDiv(a, c.s, d, n);
        break;
    // The scalar is the dividend here and the divisor in vsDiv, so the two argument orders must
    // not be swapped.
    case Kernel::svDiv:
        simd.svDiv(c.s, a, d, n);
        break;
    case Kernel::vRec:
        simd.vRec(a, d, n);
        break;
    case Kernel::vSq:
        simd.vSq(a, d, n);
        break;
    case Kernel::vsAdd:
        simd.vsAdd(a, c.s, d, n);
        break;
    case Kernel::vsMul:
        simd.vsMul(a, c.s, d, n);
        break;
    }
    // Copies the results out, because the buffer behind out.p ends with this function.
    return {out.p, out.p + n};
}
} // namespace

// Runs the tests below once for each class the suite is instantiated with; cls(), fused() and the
// lane counts describe the class under test, and simd gives its kernels.
class ArithCases : public ArithTest
{
protected:
    /// Elements per main-part step of the crossfade (the only case whose value depends on it).
    template <typename T>
    unsigned crossfadeBlock() const
    {
        // This has to equal the step of the kernel's main loop, because check uses it to decide
        // which elements get the main-part value and which the tail value.
        return 2 * narrow<T>();
    }

    template <typename T>
    void check(std::vector<Telling<T>> const& cases)
    {
        // The lengths 1 and B - 1 give a tail without a main part, and B a main part without a
        // tail. 3 * B + 5 and 67 mix both: with B = 8 they are 29 = 24 + 5 and 67 = 64 + 3.
        unsigned const B = crossfadeBlock<T>();
        for (auto const& c : cases)
            for (unsigned n : {1u, B - 1, B, 3 * B + 5, 67u})
            {
                auto const out = runCase(*simd, c, n);
                // The largest multiple of B that fits in n, so elements from M on belong to the
                // tail. For n = B - 1 it is 0 and the whole array is tail.
                unsigned const M = n - n % B;
                for (unsigned i = 0; i < n; ++i)
                {
                    // For the other kernels the position in the array must not change the value,
                    // so their elements are all held to the main-part expectation, tail included.
                    bool const main = c.kernel != Kernel::vCrossfade || i < M;
                    T const expected =
                        main ? (fused() ? c.fusedMain : c.separateMain) : (fused() ? c.fusedTail : c.separateTail);
                    if (!sameResult(expected, out[i], true))
                    {
                        ADD_FAILURE() << cls().name << " " << typeName<T>() << " " << kernelName(c.kernel) << " ("
                                      << c.what << "), n=" << n << ", index " << i << ": expected "
                                      << describe(expected) << ", actual " << describe(out[i]);
                        // One report per call is enough, since the elements after it usually fail
                        // in the same way; the next length is still tried.
                        break;
                    }
                }
            }
    }
};

TEST_P(ArithCases, FloatTable) { check(floatCases()); }
TEST_P(ArithCases, DoubleTable) { check(doubleCases()); }

TEST_P(ArithCases, CrossfadeSeventeenElements)
{
    // n = 17: elements 0 to 15 in the main part (one step of 16 or two of 8), element 16 in the tail.
    Filled<float> a(17, 7.0f), b(17, 7.0f), x(17, 0.6f), d(17, 0.0f);
    simd->vCrossfade(a.p, b.p, x.p, d.p, 17);
    // In units of 2^-21, 7 is 14680064 and 7 * 0.6f is 8808038.75. Separate: the product rounds to
    // 8808039, the sum 23488103 is a tie and goes to 23488104, and the difference is 14680065, one
    // unit above 7. Fused: the sum 23488102.75 rounds to 23488102, and subtracting the exact
    // product gives 14680063.25, rounded to one unit below 7.
    float const main = fused() ? 7.0f - p2<float>(-21) : 7.0f + p2<float>(-21);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(bitsOf(d.p[i]), bitsOf(main)) << cls().name << " index " << i;
    // a - b is 0 here, so the weight has no effect and the tail returns b exactly.
    EXPECT_EQ(d.p[16], 7.0f);
}

// Sums and products keep the low 32 bits: 65536 * 65536 is 2^32, which leaves 0, and INT_MIN * -1
// comes back as INT_MIN.
TEST_P(ArithCases, IntegerScalarOperationsWrap)
{
    struct Case
    {
        int a, s, sum, product;
    };
    // The expected results are written out, because computing them here with int would be signed
    // overflow, which C++ leaves undefined.
    Case const cases[] = {
        {INT_MAX, 1, INT_MIN, INT_MAX},
        {65536, 65536, 131072, 0},
        {INT_MIN, -1, INT_MAX, INT_MIN},
        {3, -5, -2, -15},
        {-7, 0, -7, 0},
    };
    // Enough elements for a main part in every class plus a tail.
    unsigned const n = 4 * intLanes() + 3;
    for (auto const& c : cases)
    {
        std::vector<int> a(n, c.a), sum(n), product(n);
        simd->vsAdd(a.data(), c.s, sum.data(), n);
        simd->vsMul(a.data(), c.s, product.data(), n);
        for (unsigned i = 0; i < n; ++i)
        {
            EXPECT_EQ(sum[i], c.sum) << cls().name << " " << c.a << " + " << c.s << " index " << i;
            EXPECT_EQ(product[i], c.product) << cls().name << " " << c.a << " * " << c.s << " index " << i;
        }
    }
}

// The integer is converted to the real type, multiplied there and truncated toward zero. A product
// outside the int range, or a NaN, gives INT_MIN, the value x86 conversions return for an invalid
// operand. 2^24 + 1 tells the two overloads apart: as a float it is a tie and becomes 2^24, as a
// double it stays exact.
TEST_P(ArithCases, IntegerTimesRealTruncates)
{
    struct Case
    {
        int a;
        double b;
        int asFloat, asDouble;
    };
    double const N = nan<double>();
    Case const cases[] = {
        {3, 0.5, 1, 1},
        {-3, 0.5, -1, -1},                   // truncation, not flooring
        {1500000000, 2.0, INT_MIN, INT_MIN}, // above the int range: no saturation
        {-1500000000, 2.0, INT_MIN, INT_MIN},
        {7, N, INT_MIN, INT_MIN},
        {(1 << 24) + 1, 1.0, 1 << 24, (1 << 24) + 1}, // float conversion rounds
        {-5, -0.25, 1, 1},
    };
    for (auto const& c : cases)
        for (unsigned n : {1u, 19u})
        {
            // outF and outD are separate from a, so both overloads read the same unchanged
            // integers.
            std::vector<int> a(n, c.a), outF(n), outD(n);
            std::vector<float> bf(n, static_cast<float>(c.b));
            std::vector<double> bd(n, c.b);
            simd->vMul(a.data(), bf.data(), outF.data(), n);
            simd->vMul(a.data(), bd.data(), outD.data(), n);
            for (unsigned i = 0; i < n; ++i)
            {
                EXPECT_EQ(outF[i], c.asFloat) << cls().name << " float " << c.a << " * " << c.b;
                EXPECT_EQ(outD[i], c.asDouble) << cls().name << " double " << c.a << " * " << c.b;
            }
            // In place over a.
            simd->vMul(a.data(), bd.data(), a.data(), n);
            // The in-place call comes last because it overwrites the input; outD, already checked
            // above, serves as the expectation.
            EXPECT_EQ(a, outD) << cls().name << " in place";
        }
}

TEST_P(ArithCases, IntegerTimesRealConvertsInTheRoundingMode)
{
    // 2^24 + 3 is not a float: nearest-even gives 2^24 + 4, toward zero 2^24 + 2.
    int const a = (1 << 24) + 3;
    // Multiplying by one is exact, so whatever rounding shows in the result comes from converting
    // the integer.
    float const one = 1.0f;
    int out = 0;
    int const saved = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    simd->vMul(&a, &one, &out, 1);
    // The mode is restored before any expectation runs, so a failure cannot leave truncation
    // switched on for later tests. The second call then shows that the kernel follows the mode in
    // force at the time of the call.
    std::fesetround(saved);
    EXPECT_EQ(out, (1 << 24) + 2) << cls().name;
    simd->vMul(&a, &one, &out, 1);
    EXPECT_EQ(out, (1 << 24) + 4) << cls().name;
}

TEST_P(ArithCases, SignKernelsIgnoreDenormalModes)
{
    // With DAZ and FTZ set, vNeg and vAbs still pass denormals through, while arithmetic flushes.
    long const saved = simd->getCSR();
    // From here to setCSR below, denormal operands of arithmetic read as zero. The inputs are
    // built inside this stretch but are only copied, which does not flush them.
    simd->setDAZFTZ(true);
    unsigned const n = 67; // a main part in every kernel of every class, and a tail
    float const tiny = std::numeric_limits<float>::denorm_min();
    Filled<float> a(n, tiny), neg(n, 1.0f), abs(n, 1.0f), back(n, 1.0f), scaled(n, 1.0f), rec(n, 1.0f);
    Filled<double> ad(n, -std::numeric_limits<double>::denorm_min()), negd(n, 1.0);
    simd->vNeg(a.p, neg.p, n);
    simd->vAbs(neg.p, abs.p, n);
    // Negates the negated values, so the sign has to return without the denormal being lost on
    // either pass.
    simd->vNeg(neg.p, back.p, n);
    simd->vsMul(a.p, 1.0f, scaled.p, n);
    simd->vRec(a.p, rec.p, n);
    simd->vNeg(ad.p, negd.p, n);
    // Restored before the checks, which would otherwise compare in a mode where a denormal and
    // zero are equal.
    simd->setCSR(saved);
    for (unsigned i = 0; i < n; ++i)
    {
        // Bit patterns are compared because they keep denormals and the sign of zero apart. The
        // smallest float is 0x00000001: its negation sets only the top bit, whereas vsMul reads it
        // as zero and must return 0x00000000.
        EXPECT_EQ(bitsOf(neg.p[i]), 0x80000001u) << cls().name << " vNeg index " << i;
        EXPECT_EQ(bitsOf(abs.p[i]), 0x00000001u) << cls().name << " vAbs index " << i;
        EXPECT_EQ(bitsOf(back.p[i]), bitsOf(tiny)) << cls().name << " vNeg twice index " << i;
        EXPECT_EQ(bitsOf(scaled.p[i]), 0u) << cls().name << " vsMul under DAZ index " << i;
        EXPECT_EQ(rec.p[i], std::numeric_limits<float>::infinity()) << cls().name << " vRec under DAZ index " << i;
        EXPECT_EQ(bitsOf(negd.p[i]), 1u) << cls().name << " double vNeg index " << i;
    }
}

// This relies on DAZ being off, as a denormal read as zero would give infinity for both inputs.
TEST_P(ArithCases, RecOfSmallDenormalsWithoutDaz)
{
    // 2^-128 is the largest float whose reciprocal overflows; the next float above has a finite one.
    float const edge = p2<float>(-128);
    // For positive floats, adding one to the bit pattern gives the next larger value, here 2^-128
    // + 2^-149. Its reciprocal is about 2^128 - 2^107, still below the largest float, 2^128 -
    // 2^104, whereas the reciprocal of edge is 2^128 itself and overflows.
    float const above = fromBits<float>(bitsOf(edge) + 1);
    Filled<float> a(5, edge), out(5, 0.0f);
    // The finite cases stand at both ends with overflowing elements between them, so a result
    // taken from a neighbouring element would be noticed.
    a.p[4] = above;
    a.p[0] = above;
    simd->vRec(a.p, out.p, 5);
    EXPECT_TRUE(std::isfinite(out.p[0])) << cls().name;
    EXPECT_EQ(out.p[1], std::numeric_limits<float>::infinity()) << cls().name;
    EXPECT_TRUE(std::isfinite(out.p[4])) << cls().name;
}

TEST_P(ArithCases, ScalingByMinusOneIsNotNegation)
{
    // Arithmetic quiets a signalling NaN and keeps its sign; only vNeg flips the sign bit.
    Filled<float> a(37, fromBits<float>(0x7F800001u)), scaled(37, 0.0f), negated(37, 0.0f);
    simd->vsMul(a.p, -1.0f, scaled.p, 37);
    simd->vNeg(a.p, negated.p, 37);
    for (unsigned i = 0; i < 37; ++i)
    {
        // Quieting sets the top mantissa bit, 0x00400000, and keeps the rest, so 0x7F800001
        // becomes 0x7FC00001 with its sign still positive. Negation changes just the sign bit and
        // leaves the NaN signalling.
        EXPECT_EQ(bitsOf(scaled.p[i]), 0x7FC00001u) << cls().name << " index " << i;
        EXPECT_EQ(bitsOf(negated.p[i]), 0xFF800001u) << cls().name << " index " << i;
    }
}

TEST_P(ArithCases, FillStoresNaNPayloadsExactly)
{
    // A signalling NaN with a payload, a negative quiet NaN and -0. They are compared as bits,
    // since a NaN equals nothing and -0 equals +0.
    for (std::uint32_t bits : {0x7F800123u, 0xFFC0BEEFu, 0x80000000u})
    {
        Filled<float> x(37, 0.0f);
        simd->vFill(x.p, fromBits<float>(bits), 37);
        for (unsigned i = 0; i < 37; ++i)
            ASSERT_EQ(bitsOf(x.p[i]), bits) << cls().name << " index " << i;
    }
}

TEST_P(ArithCases, SwapIsElementByElement)
{
    // y = x + 1 over 1, 2, 3, 4 with n = 3 rotates the values left.
    float v[4] = {1, 2, 3, 4};
    // The swaps run in index order and each sees the one before: 1 2 3 4 becomes 2 1 3 4, then 2 3
    // 1 4, then 2 3 4 1. Loading whole blocks of both arrays before storing would give something
    // else, so an overlap like this must not take such a path.
    simd->vSwap(v, v + 1, 3);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{2, 3, 4, 1})) << cls().name;
    // y = x - 1: the element-by-element order carries the first value to the end the other way.
    double w[5] = {1, 2, 3, 4, 5};
    simd->vSwap(w + 1, w, 4);
    EXPECT_EQ(std::vector<double>(w, w + 5), (std::vector<double>{2, 3, 4, 5, 1})) << cls().name;
    // x = y leaves the array as it was; signalling NaNs move bit for bit.
    std::vector<float> x(21), y(21), x0, y0;
    for (unsigned i = 0; i < 21; ++i)
    {
        // These patterns are signalling NaNs, which arithmetic would quiet; a swap may only move
        // them. The plain numbers in y show which side each element ended up on.
        x[i] = fromBits<float>(0x7F800001u + i);
        y[i] = static_cast<float>(i);
    }
    x0 = x;
    y0 = y;
    simd->vSwap(x.data(), x.data(), 21);
    for (unsigned i = 0; i < 21; ++i)
        EXPECT_EQ(bitsOf(x[i]), bitsOf(x0[i])) << cls().name;
    simd->vSwap(x.data(), y.data(), 21);
    for (unsigned i = 0; i < 21; ++i)
    {
        EXPECT_EQ(bitsOf(x[i]), bitsOf(y0[i])) << cls().name;
        EXPECT_EQ(bitsOf(y[i]), bitsOf(x0[i])) << cls().name;
    }
}

// The two-array forms write their result into the second argument: b becomes b + a, then b * a.
TEST_P(ArithCases, InPlaceAddAndMulLeaveTheFirstArray)
{
    std::vector<double> a(13), b(13);
    for (unsigned i = 0; i < 13; ++i)
    {
        a[i] = i + 0.5;
        b[i] = 2.0 * i;
    }
    // A copy to compare against, as the first operand must come through both calls unchanged.
    auto const a0 = a;
    simd->vAdd(a.data(), b.data(), 13);
    EXPECT_EQ(a, a0);
    simd->vMul(a.data(), b.data(), 13);
    EXPECT_EQ(a, a0);
    for (unsigned i = 0; i < 13; ++i)
        EXPECT_EQ(b[i], (2.0 * i + (i + 0.5)) * (i + 0.5));
    // The same array as both operands: doubled, then squared.
    std::vector<float> x{1.5f, -2.0f, 3.0f, 0.25f, 5.0f};
    // Each element is read as both operands before it is written: -2 becomes -4 and then 16.
    simd->vAdd(x.data(), x.data(), 5);
    simd->vMul(x.data(), x.data(), 5);
    EXPECT_EQ(x, (std::vector<float>{9.0f, 16.0f, 36.0f, 0.25f, 100.0f}));
}

namespace
{
/// Every arithmetic kernel, as a call over up to four input arrays and one output.
template <typename T>
std::vector<std::pair<char const*, std::function<void(TNWSIMD const&, T const* const*, T*, unsigned)>>> everyKernel()
{
    using In = T const* const*;
    // Both scalars are exact in float and double. The lambdas capture them by value, so they stay
    // valid after this function returns.
    T const s = T(1.5), t = T(-0.75);
    // The in-place entries use the output array as an operand too, so callers must fill it
    // beforehand. vSwap also writes its first input through a const_cast, which is allowed only
    // while that array is really writable. expectSameBits finds names by position, so the order
    // must be the same on each call.
    return {
        {"vAdd in place", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vAdd(a[0], o, n); }},
        {"vAdd", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vAdd(a[0], a[1], o, n); }},
        {"vSub", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vSub(a[0], a[1], o, n); }},
        {"vMul in place", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vMul(a[0], o, n); }},
        {"vMul", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vMul(a[0], a[1], o, n); }},
        {"vDiv", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vDiv(a[0], a[1], o, n); }},
        {"svDiv", [s](TNWSIMD const& k, In a, T* o, unsigned n) { k.svDiv(s, a[0], o, n); }},
        {"vsDiv", [s](TNWSIMD const& k, In a, T* o, unsigned n) { k.vsDiv(a[0], s, o, n); }},
        {"vsAdd", [s](TNWSIMD const& k, In a, T* o, unsigned n) { k.vsAdd(a[0], s, o, n); }},
        {"vsMul", [s](TNWSIMD const& k, In a, T* o, unsigned n) { k.vsMul(a[0], s, o, n); }},
        {"vAbs", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vAbs(a[0], o, n); }},
        {"vNeg", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vNeg(a[0], o, n); }},
        {"vSq in place", [](TNWSIMD const& k, In, T* o, unsigned n) { k.vSq(o, n); }},
        {"vSq", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vSq(a[0], o, n); }},
        {"vRec", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vRec(a[0], o, n); }},
        {"vFill", [s](TNWSIMD const& k, In, T* o, unsigned n) { k.vFill(o, s, n); }},
        {"vClr", [](TNWSIMD const& k, In, T* o, unsigned n) { k.vClr(o, n); }},
        {"vSwap", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vSwap(const_cast<T*>(a[0]), o, n); }},
        {"vMulAdd", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vMulAdd(a[0], a[1], a[2], o, n); }},
        {"vMulSub", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vMulSub(a[0], a[1], a[2], o, n); }},
        {"vAddMul", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vAddMul(a[0], a[1], a[2], o, n); }},
        {"vSubMul", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vSubMul(a[0], a[1], a[2], o, n); }},
        {"vSubsMul", [s](TNWSIMD const& k, In a, T* o, unsigned n) { k.vSubsMul(a[0], a[1], s, o, n); }},
        {"vCrossfade", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vCrossfade(a[0], a[1], a[2], o, n); }},
        {"vMulMul", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vMulMul(a[0], a[1], a[2], o, n); }},
        {"vMulMulAdd", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vMulMulAdd(a[0], a[1], a[2], a[3], o, n); }},
        {"vMulMulSub", [](TNWSIMD const& k, In a, T* o, unsigned n) { k.vMulMulSub(a[0], a[1], a[2], a[3], o, n); }},
        {"vsMulAdd", [s](TNWSIMD const& k, In a, T* o, unsigned n) { k.vsMulAdd(a[0], s, a[1], o, n); }},
        {"vsMulsAdd", [s, t](TNWSIMD const& k, In a, T* o, unsigned n) { k.vsMulsAdd(a[0], s, t, o, n); }},
        {"vsMulsMulAdd", [s, t](TNWSIMD const& k, In a, T* o, unsigned n) { k.vsMulsMulAdd(a[0], s, a[1], t, o, n); }},
    };
}

/// Runs every kernel with all arrays `offset` elements past a 64-byte boundary; returns the outputs
/// (and the first input, which vSwap writes).
template <typename T>
std::vector<std::vector<T>> runEveryKernel(TNWSIMD const& simd, unsigned n, unsigned offset)
{
    // Two entries per kernel, first the output and then the first input, in the order of
    // everyKernel.
    std::vector<std::vector<T>> results;
    for (auto const& [name, call] : everyKernel<T>())
    {
        // Fresh buffers for each kernel, so that what one kernel writes cannot reach the next.
        std::vector<GuardedBuffer<T>> ins;
        T const* ptrs[4];
        for (unsigned k = 0; k < 4; ++k)
        {
            ins.emplace_back(n);
            T* p = ins.back().at(offset);
            for (unsigned i = 0; i < n; ++i)
                p[i] = defaultInput<T>(i, k);
            ptrs[k] = p;
        }
        GuardedBuffer<T> out(n);
        T* o = out.at(offset);
        // The output is filled as well, from an index that no input uses, because the in-place
        // kernels and vSwap read it.
        for (unsigned i = 0; i < n; ++i)
            o[i] = defaultInput<T>(i, 7);
        call(simd, ptrs, o, n);
        results.emplace_back(o, o + n);
        results.emplace_back(ptrs[0], ptrs[0] + n);
    }
    return results;
}

// Compares two results of runEveryKernel bit for bit, which also tells -0 from +0. Two NaNs count
// as equal whatever their payload. Both arguments must come from runs with the same length, as x
// alone sets the loop bounds.
template <typename T>
void expectSameBits(std::vector<std::vector<T>> const& x, std::vector<std::vector<T>> const& y, std::string const& what)
{
    auto const kernels = everyKernel<T>();
    for (std::size_t r = 0; r < x.size(); ++r)
        for (std::size_t i = 0; i < x[r].size(); ++i)
            if (bitsOf(x[r][i]) != bitsOf(y[r][i]) && !(std::isnan(x[r][i]) && std::isnan(y[r][i])))
            {
                // Each kernel left two arrays, so r / 2 is its position: arrays 6 and 7 both
                // belong to kernel 3.
                ADD_FAILURE() << what << " " << typeName<T>() << " " << kernels[r / 2].first << " index " << i;
                break;
            }
}
} // namespace

/// Every kernel with n = 0 and null pointers: nothing may be dereferenced.
template <typename T>
void runZeroCount(TNWSIMD const& simd)
{
    // The array of pointers itself is real, because the lambdas read its entries; what the kernels
    // receive are the null pointers in it.
    T const* none[4] = {nullptr, nullptr, nullptr, nullptr};
    for (auto const& kernel : everyKernel<T>())
        kernel.second(simd, none, nullptr, 0);
}

TEST_P(ArithCases, ZeroCountTouchesNoMemory)
{
    runZeroCount<float>(*simd);
    runZeroCount<double>(*simd);
    // The integer overloads are not in everyKernel, so they are called here. The casts select the
    // overload, which a bare nullptr could not do.
    simd->vMul(static_cast<int const*>(nullptr), static_cast<float const*>(nullptr), nullptr, 0);
    simd->vMul(static_cast<int const*>(nullptr), static_cast<double const*>(nullptr), nullptr, 0);
    simd->vsAdd(static_cast<int const*>(nullptr), 1, nullptr, 0);
    simd->vsMul(static_cast<int const*>(nullptr), 1, nullptr, 0);
}

TEST_P(ArithCases, ThirtyTwoByteAlignedArraysGiveTheSameResults)
{
    // 32 bytes past a 64-byte boundary: the aligned path of the 256-bit kernels and the unaligned
    // path of the 512-bit ones in the AVX-512 class, the aligned path in the other classes. Every
    // result must match the run on 64-byte-aligned arrays.
    unsigned const n = 3 * 32 + 7;
    // The offset counts elements: 8 floats of 4 bytes make 32 bytes, as do the 4 doubles of 8
    // bytes below. 103 elements leave a remainder after any block of 2, 4, 8, 16 or 32, so tails
    // are compared as well.
    expectSameBits(runEveryKernel<float>(*simd, n, 0), runEveryKernel<float>(*simd, n, 8), cls().name);
    expectSameBits(runEveryKernel<double>(*simd, n, 0), runEveryKernel<double>(*simd, n, 4), cls().name);
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(ArithCases);
