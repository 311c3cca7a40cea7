// The exported functions computed by the platform routines: their meaning, operand order,
// strides, conversions, index rules and the one failure they report.
#include "vector/vTNW.h"

#include "tests/support/UlpDistance.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace
{
// An empty fixture that only carries the element type: each TYPED_TEST on it runs once for float
// and once for double and reads the type as TypeParam. Inputs are mostly small values exact in
// both types, so results can be compared with plain equality. Tests for a single type or for int
// use plain TEST instead.
template <typename T>
class PlatformWrapper : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
// Has to stand before the first TYPED_TEST of this suite, which needs the type list.
TYPED_TEST_SUITE(PlatformWrapper, Types);

template <typename T>
T const quietNaN = std::numeric_limits<T>::quiet_NaN();
} // namespace

TYPED_TEST(PlatformWrapper, IndexOfFirstAndLastExtreme)
{
    using T = TypeParam;
    T const v[4] = {1, 3, 3, 2};
    // The maximum 3 occurs at 1 and 2, so the two locations give different answers. The unnamed
    // value 7 behaves like Last.
    struct Case
    {
        vTNW_Index_Location loc;
        int index;
    } const cases[] = {{vTNW_Index_First, 1}, {vTNW_Index_Last, 2}, {static_cast<vTNW_Index_Location>(7), 2}};
    for (auto const& c : cases)
    {
        T value = 0;
        int index = -1;
        vTNW_maxIndex(v, &value, &index, c.loc, 4);
        EXPECT_EQ(value, T(3)) << c.loc;
        EXPECT_EQ(index, c.index) << c.loc;
    }

    // The magnitude 4 occurs at 0, 2 and 3, once with a plus sign. First gives 0 and Last gives 3,
    // so the sign plays no part in the search.
    T const m[5] = {-4, 1, 4, -4, 2};
    T value = 0;
    int index = -1;
    vTNW_maxMagIndex(m, &value, &index, vTNW_Index_First, 5);
    EXPECT_EQ(value, T(4)); // a magnitude
    EXPECT_EQ(index, 0);
    vTNW_maxMagIndex(m, &value, &index, vTNW_Index_Last, 5);
    EXPECT_EQ(index, 3);

    T const low[4] = {2, -1, 5, -1};
    // This function takes no location argument; of the two equal minima at 1 and 3 it reports the
    // first.
    vTNW_minIndex(low, &value, &index, 4);
    EXPECT_EQ(value, T(-1));
    EXPECT_EQ(index, 1);
}

TYPED_TEST(PlatformWrapper, Reductions)
{
    using T = TypeParam;
    T const v[4] = {1, -5, 3, 3};
    T r = 0;
    vTNW_max(v, &r, 4);
    EXPECT_EQ(r, T(3));
    vTNW_min(v, &r, 4);
    EXPECT_EQ(r, T(-5));
    vTNW_maxMag(v, &r, 4);
    EXPECT_EQ(r, T(5));
    vTNW_sum(v, &r, 4);
    EXPECT_EQ(r, T(2));
    vTNW_mean(v, &r, 4);
    EXPECT_EQ(r, T(0.5));
    vTNW_rms(v, &r, 4);
    // The mean square is (1 + 25 + 9 + 9) / 4 = 11. A root involves rounding, hence a tolerance in
    // place of equality.
    EXPECT_NEAR(r, std::sqrt(T(44) / 4), 1e-6);
}

TYPED_TEST(PlatformWrapper, ConversionsToIntegerTruncateOrRoundToNearest)
{
    using T = TypeParam;
    T const in[4] = {T(-2.7), T(2.5), T(-0.5), T(7.49)};
    int out[4];
    vTNW_vCopy(in, out, 4, vTNW_Truncate);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{-2, 2, 0, 7}));
    // Halves go away from zero here: 2.5 becomes 3 and -0.5 becomes -1. vTNW_vRound, tested
    // further down, sends halves to the even neighbour instead.
    vTNW_vCopy(in, out, 4, vTNW_RoundNearest);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{-3, 3, -1, 7}));
    // A mode without a name rounds like RoundNearest: -2.7 gives -3, where truncation would give
    // -2.
    vTNW_vCopy(in, out, 4, static_cast<vTNW_RoundingMode>(3));
    EXPECT_EQ(out[0], -3);

    short s[4];
    vTNW_vCopy(in, s, 4, vTNW_Truncate);
    EXPECT_EQ(s[0], -2);
    vTNW_vCopy(in, s, 4, vTNW_RoundNearest);
    EXPECT_EQ(s[0], -3);

    // Beyond the range: saturation; NaN: 0.
    T const wild[3] = {T(1e10), T(-1e10), quietNaN<T>};
    // A plain C++ cast of such values to int is undefined, so the wrapper's result is pinned here
    // for both ends of the range and for NaN.
    vTNW_vCopy(wild, out, 3, vTNW_Truncate);
    EXPECT_EQ(out[0], INT_MAX);
    EXPECT_EQ(out[1], INT_MIN);
    EXPECT_EQ(out[2], 0);
    vTNW_vCopy(wild, s, 3, vTNW_RoundNearest);
    EXPECT_EQ(s[0], SHRT_MAX);
    EXPECT_EQ(s[1], SHRT_MIN);

    // Strided forms: signed strides, toward zero.
    T const src[6] = {T(1.9), 0, T(-2.9), 0, T(3.9), 0};
    int dst[6] = {9, 9, 9, 9, 9, 9};
    // Reads 1.9, -2.9 and 3.9 and writes 1, -2 and 3 to dst[5], dst[3] and dst[1]. The nines left
    // in between show that skipped elements are not touched.
    vTNW_vCopy(src, 2, dst + 5, -2, 3);
    EXPECT_EQ(std::vector<int>(dst, dst + 6), (std::vector<int>{9, 3, 9, -2, 9, 1}));
}

TYPED_TEST(PlatformWrapper, ConversionsToFloating)
{
    using T = TypeParam;
    // 123456 is below 2^24, so it is exact even in float and equality is a fair check.
    int const i[3] = {-7, 0, 123456};
    T f[3];
    vTNW_vCopy(i, f, 3);
    EXPECT_EQ(f[0], T(-7));
    EXPECT_EQ(f[2], T(123456));
    T g[6] = {};
    vTNW_vCopy(i, 1, g, 2, 3);
    EXPECT_EQ(g[4], T(123456));
    EXPECT_EQ(g[1], T(0));
    short const s[2] = {-32768, 32767};
    vTNW_vCopy(s, f, 2);
    EXPECT_EQ(f[0], T(-32768));
    EXPECT_EQ(f[1], T(32767));

    // Strided copy: count, source stride, destination stride.
    T const src[6] = {1, 2, 3, 4, 5, 6};
    T dst[3] = {};
    vTNW_vCopy(src, 2u, dst, 1u, 3);
    EXPECT_EQ(dst[0], T(1));
    EXPECT_EQ(dst[1], T(3));
    EXPECT_EQ(dst[2], T(5));
}

TEST(PlatformWrapperPrecision, DoubleToFloatRoundsAndFloatToDoubleIsExact)
{
    // The second value exceeds 1 by 2^-30, far less than half a float step there (2^-24), so it
    // rounds to exactly 1.
    double const d[2] = {0.1, 1.0 + std::ldexp(1.0, -30)};
    float f[2];
    vTNW_vCopy(d, f, 2);
    EXPECT_EQ(f[0], 0.1f);
    EXPECT_EQ(f[1], 1.0f);
    double back[2];
    vTNW_vCopy(f, back, 2);
    EXPECT_EQ(back[0], static_cast<double>(0.1f));
}

TYPED_TEST(PlatformWrapper, ElementWiseMeaningAndOperandOrder)
{
    using T = TypeParam;
    // The operands are chosen so that a swapped order changes the result: 6 / 3 is 2, whereas 3 /
    // 6 would be 0.5.
    T const a[3] = {6, -1, T(-1.25)};
    T const b[3] = {3, 4, T(0.5)};
    T out[3];
    vTNW_vDiv(a, b, out, 3); // a / b
    EXPECT_EQ(out[0], T(2));
    vTNW_vsDiv(a, T(2), out, 3);
    EXPECT_EQ(out[0], T(3));
    T const y[2] = {1, 0};
    T const x[2] = {0, 1};
    vTNW_vAtan2(y, x, out, 2); // y first
    EXPECT_EQ(out[0], std::atan2(T(1), T(0)));
    EXPECT_EQ(out[1], T(0));
    // The signs come from the second array: 3 with the sign of 6 stays 3, and 4 with the sign of
    // -1 becomes -4.
    vTNW_vCopySign(b, a, out, 3); // magnitude from the first array
    EXPECT_EQ(out[0], T(3));
    EXPECT_EQ(out[1], T(-4));
    // The fraction keeps the sign of its input: -1.25 gives -0.25, not the 0.75 left after
    // subtracting the floor.
    vTNW_vFrac(a, out, 3);
    EXPECT_EQ(out[2], T(-0.25));
    T const big[3] = {3, -3, T(0.5)};
    // Without limits the range is -1 to 1; the longer form below takes the lower limit first.
    vTNW_vClip(big, out, 3);
    EXPECT_EQ(out[0], T(1));
    EXPECT_EQ(out[1], T(-1));
    EXPECT_EQ(out[2], T(0.5));
    vTNW_vClip(big, T(0), T(2), out, 3);
    EXPECT_EQ(out[0], T(2));
    EXPECT_EQ(out[1], T(0));
    // The sum is taken before the product: (6 + 3) * 2 = 18. The next call multiplies first: -1 *
    // 2 + 1 = -1.
    vTNW_vAddsMul(a, b, T(2), out, 3);
    EXPECT_EQ(out[0], T(18));
    vTNW_vsMulsAdd(a, T(2), T(1), out, 3);
    EXPECT_EQ(out[1], T(-1));
    vTNW_vMax(a, b, out, 3);
    EXPECT_EQ(out[0], T(6));
    EXPECT_EQ(out[1], T(4));
    // The result is a magnitude, not the signed element: -1.25 against 0.5 gives 1.25.
    vTNW_vMaxMag(a, b, out, 3);
    EXPECT_EQ(out[2], T(1.25));
    vTNW_vMin(a, b, out, 3);
    EXPECT_EQ(out[0], T(3));
    vTNW_vAbs(a, out, 3);
    EXPECT_EQ(out[1], T(1));
    vTNW_vNeg(a, out, 3);
    EXPECT_EQ(out[0], T(-6));
    T const re[1] = {3}, im[1] = {4};
    vTNW_zvAbs(re, im, out, 1);
    EXPECT_EQ(out[0], T(5));
    vTNW_vFloor(a, out, 3);
    EXPECT_EQ(out[2], T(-2));
    T const halves[3] = {T(0.5), T(1.5), T(-2.5)};
    // Ties go to the even neighbour: 0.5 to 0, 1.5 to 2 and -2.5 to -2.
    vTNW_vRound(halves, out, 3);
    EXPECT_EQ(out[0], T(0));
    EXPECT_EQ(out[1], T(2));
    EXPECT_EQ(out[2], T(-2));
}

TYPED_TEST(PlatformWrapper, ThresholdsAndScalarCrossfade)
{
    using T = TypeParam;
    T const in[3] = {-1, T(0.25), 2};
    T out[3];
    // The flag decides what replaces a value below the threshold: 0 when true, the threshold
    // itself when false. Values above it pass unchanged either way.
    vTNW_vThreshold(in, T(0.5), out, 3, true);
    EXPECT_EQ(std::vector<T>(out, out + 3), (std::vector<T>{0, 0, 2}));
    vTNW_vThreshold(in, T(0.5), out, 3, false);
    EXPECT_EQ(std::vector<T>(out, out + 3), (std::vector<T>{T(0.5), T(0.5), 2}));

    T const a[2] = {4, 8};
    T const b[2] = {0, 4};
    vTNW_vsCrossfade(a, b, T(0.25), out, 2);
    EXPECT_EQ(out[0], T(1)); // 0.25 a + 0.75 b
    EXPECT_EQ(out[1], T(5));
    // With weight 1 the second array drops out, so the output is a itself.
    vTNW_vsCrossfade(a, b, T(1), out, 2);
    EXPECT_EQ(out[1], T(8));
}

TYPED_TEST(PlatformWrapper, ElementWiseFunctionsWithinOneUlpAndExactOnesExact)
{
    using T = TypeParam;
    using L = long double;
    T const in[4] = {T(0.3), T(1.7), T(-2.2), T(5.5)};
    // Same magnitudes as above but all positive, because the logarithm and the square roots have
    // no real result for -2.2.
    T const pos[4] = {T(0.3), T(1.7), T(2.2), T(5.5)};
    T out[4], out2[4];
    // Runs f over four inputs and compares each result with the long double reference. The
    // wrapping lambdas at the calls select the overload for T, and those for the reference capture
    // nothing, so they convert to the plain function pointer ref.
    auto near = [&](auto f, T const* x, L (*ref)(L), char const* name) {
        f(x, out, 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(tnwtest::ulpDistance(out[i], ref(x[i])), 1.0) << name << " " << i;
    };
    near([](T const* x, T* o, unsigned n) { vTNW_vSin(x, o, n); }, in, [](L v) { return std::sin(v); }, "sin");
    near([](T const* x, T* o, unsigned n) { vTNW_vCos(x, o, n); }, in, [](L v) { return std::cos(v); }, "cos");
    near([](T const* x, T* o, unsigned n) { vTNW_vExp(x, o, n); }, in, [](L v) { return std::exp(v); }, "exp");
    near([](T const* x, T* o, unsigned n) { vTNW_vLog(x, o, n); }, pos, [](L v) { return std::log(v); }, "log");
    near([](T const* x, T* o, unsigned n) { vTNW_vAtan(x, o, n); }, in, [](L v) { return std::atan(v); }, "atan");
    vTNW_vSinCos(in, out, out2, 4);
    EXPECT_LE(tnwtest::ulpDistance(out[3], std::sin(L(in[3]))), 1.0);
    EXPECT_LE(tnwtest::ulpDistance(out2[3], std::cos(L(in[3]))), 1.0);

    // Square roots are exact: bit for bit the C library's.
    vTNW_vSqrt(pos, out, 4);
    vTNW_vInvSqrt(pos, out2, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(out[i], std::sqrt(pos[i]));
        // The expected value is rounded twice, once for the root and once for the division, and
        // the wrapper has to match both steps bit for bit.
        EXPECT_EQ(out2[i], T(1) / std::sqrt(pos[i]));
    }
}

TYPED_TEST(PlatformWrapper, StridedAddAndConvolution)
{
    using T = TypeParam;
    T const a[3] = {1, 2, 3};
    T const b[3] = {10, 20, 30};
    T out[6] = {};
    // The first operand starts at its last element: 3 + 10, 2 + 20 and 1 + 30 land in out[0],
    // out[2] and out[4].
    vTNW_vAdd(a + 2, -1, b, 1, out, 2, 3); // a read backwards, out every second element
    EXPECT_EQ(out[0], T(13));
    EXPECT_EQ(out[2], T(22));
    EXPECT_EQ(out[4], T(31));
    EXPECT_EQ(out[1], T(0));

    // Four outputs with a two-element filter read 4 + 2 - 1 = 5 inputs, which is why the signal is
    // one longer than c.
    T const sig[5] = {1, 2, 3, 4, 5};
    T const h[2] = {1, 10};
    T c[4];
    vTNW_vConv(sig, 1, h, 1, c, 1, 4, 2); // correlation: s[i] + 10 s[i + 1]
    EXPECT_EQ(c[0], T(21));
    EXPECT_EQ(c[3], T(54));
    // The filter pointer starts at its last element and walks back, which turns the correlation
    // into a convolution: 10 * 1 + 2 = 12 for the first output.
    vTNW_vConv(sig, 1, h + 1, -1, c, 1, 4, 2); // convolution: 10 s[i] + s[i + 1]
    EXPECT_EQ(c[0], T(12));
    EXPECT_EQ(c[3], T(45));
}

TYPED_TEST(PlatformWrapper, InterpolationAndUnsupportedType)
{
    using T = TypeParam;
    T const table[4] = {0, 10, 20, 30};
    T const pos[2] = {T(2.5), T(0)};
    T out[2] = {-1, -1};
    // Type 0 is linear: position 2.5 lies halfway between 20 and 30. Linear interpolation of the
    // squares below at 1.5 would give 2.5, so 2.25 proves that type 1 differs.
    vTNW_vInterp(table, pos, out, 2, 0);
    EXPECT_EQ(out[0], T(25));
    EXPECT_EQ(out[1], T(0));

    T const squares[4] = {0, 1, 4, 9};
    T const at[1] = {T(1.5)};
    vTNW_vInterp(squares, at, out, 1, 1); // the quadratic through 0, 1, 4 gives 1.5^2
    EXPECT_EQ(out[0], T(2.25));

    // Marker values: the type must be rejected before any output is written, and the checks after
    // the catch look for them.
    out[0] = out[1] = T(-7);
    try
    {
        vTNW_vInterp(table, pos, out, 2, 2);
        FAIL() << "type 2 must throw";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "vTNW_vInterp: Unsupported Type");
    }
    EXPECT_EQ(out[0], T(-7));
    EXPECT_EQ(out[1], T(-7));
    EXPECT_THROW(vTNW_vInterp(table, pos, out, 2, -1), std::runtime_error);
}

TEST(PlatformWrapperFloat, SplitComplexProductIsThePlainProduct)
{
    // (1 + 2i)(3 + 4i) = -5 + 10i; a conjugated first operand would give 11 - 2i.
    float aRe[2] = {1, 0}, aIm[2] = {2, 1}, bRe[2] = {3, 0}, bIm[2] = {4, 1};
    float oRe[2], oIm[2];
    vTNW_zvMul(aRe, aIm, bRe, bIm, oRe, oIm, 2);
    EXPECT_EQ(oRe[0], -5.0f);
    EXPECT_EQ(oIm[0], 10.0f);
    EXPECT_EQ(oRe[1], -1.0f);
    EXPECT_EQ(oIm[1], 0.0f);
    TNWSplitComplex<float> const a{aRe, aIm}, b{bRe, bIm}, o{oRe, oIm};
    // Clears the earlier results so that the record form cannot pass on leftovers.
    oRe[0] = oIm[0] = 0;
    vTNW_zvMul(&a, &b, &o, 1);
    EXPECT_EQ(oRe[0], -5.0f);
    EXPECT_EQ(oIm[0], 10.0f);
}

TEST(PlatformWrapperFloat, TableLookupAndSignedConstant)
{
    float const table[3] = {1, 3, 7};
    float const x[5] = {-1, 0, 0.25f, 0.75f, 5};
    float out[5];
    // Position is x * 4 + 0. Positions below 0 take the first entry and those beyond the last
    // index, 2, take the last: 3 and 20 both give 7.
    vTNW_vTabi(x, 4.0f, 0.0f, table, 3, out, 5); // positions -4, 0, 1, 3, 20
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(out[3], 7.0f);
    EXPECT_EQ(out[4], 7.0f);
    float const half[1] = {0.125f};
    // Between entries the lookup is linear: halfway between 1 and 3 is 2.
    vTNW_vTabi(half, 4.0f, 0.0f, table, 3, out, 1); // position 0.5
    EXPECT_EQ(out[0], 2.0f);

    float const in[3] = {-1, 0.5f, 2};
    // The constant 3 takes a minus sign below the threshold. The input 0.5 equals the threshold
    // and gives +3, so equality counts as above.
    vTNW_vThreshSignedConst(in, 0.5f, 3.0f, out, 3);
    EXPECT_EQ(out[0], -3.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 3.0f);
}

// Overflow of a plain int addition is undefined in C++; the wrapper is required to wrap, so
// INT_MAX + 1 gives INT_MIN.
TEST(PlatformWrapperInt, IntegerAddWraps)
{
    int const a[2] = {INT_MAX, -3};
    int const b[2] = {1, 5};
    int out[2];
    vTNW_vAdd(a, b, out, 2);
    EXPECT_EQ(out[0], INT_MIN);
    EXPECT_EQ(out[1], 2);
}
