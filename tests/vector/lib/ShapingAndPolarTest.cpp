// Level, exponential and phase conversions, waveforms and windows, polar forms, range maps, filter
// responses and range-based table reads. These run the active object's kernels (vsMul, vsAdd, vAdd,
// vSub, vFill, vMul, svDiv, vSq, vTriNorm, vTabi, vTabiExtrp) between platform passes.
#include "vector/vTNW.h"

#include "tests/support/KernelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
template <typename T>
class ShapingAndPolar : public ::testing::Test
{
protected:
    // A relative tolerance for each precision. Callers multiply it by the size of the expected
    // value and often by a small factor for the rounding of several steps.
    static T tol() { return sizeof(T) == 4 ? T(2e-6) : T(1e-14); }
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ShapingAndPolar, Types);

template <typename T>
T const pi = T(3.141592653589793);

/// Applies f to one value through a one-element array.
template <typename T, typename F>
T one(F f, T x)
{
    T in[1] = {x};
    // The -99 shows up as a wrong result if f writes nothing.
    T out[1] = {T(-99)};
    f(in, out, 1u);
    return out[0];
}
} // namespace

TYPED_TEST(ShapingAndPolar, LevelConversionsUseTheirConstants)
{
    using T = TypeParam;
    auto toDb = [](T const* i, T* o, unsigned n) { vTNW_vAmpToDecibels(i, o, n); };
    auto toAmp = [](T const* i, T* o, unsigned n) { vTNW_vDecibelsToAmp(i, o, n); };
    // This is 20 / ln(10), which turns a natural logarithm into decibels; kInv is its inverse.
    // Each precision has its own literal because the loop below compares exactly, and a last-digit
    // difference in the constant could fail it.
    T const k = sizeof(T) == 4 ? T(8.68588924407959f) : T(8.685889638065037);
    T const kInv = sizeof(T) == 4 ? T(0.115129254758358f) : T(0.11512925464970228);
    for (T x : {T(0.3), T(2), T(10), T(12345)})
        EXPECT_EQ(one<T>(toDb, x), std::log(x) * k) << x; // one log, one rounded product
    EXPECT_EQ(one<T>(toDb, T(1)), T(0));
    EXPECT_NEAR(one<T>(toDb, T(10)), T(20), 4 * this->tol() * 20);
    // log(0) is minus infinity, and the positive factor keeps it so.
    EXPECT_EQ(one<T>(toDb, T(0)), -std::numeric_limits<T>::infinity());
    EXPECT_EQ(one<T>(toAmp, T(-20)), std::exp(T(-20) * kInv));
    EXPECT_NEAR(one<T>(toAmp, T(-20)), T(0.1), 4 * this->tol() * T(0.1));
}

TYPED_TEST(ShapingAndPolar, ExponentialsAndPowers)
{
    using T = TypeParam;
    T const ln2 = sizeof(T) == 4 ? T(0.6931471824645996f) : T(0.6931471805599453);
    auto log2 = [](T const* i, T* o, unsigned n) { vTNW_vLog2(i, o, n); };
    auto exp2 = [](T const* i, T* o, unsigned n) { vTNW_vExp2(i, o, n); };
    EXPECT_EQ(one<T>(log2, T(8)), std::log(T(8)) / ln2); // a division, not a multiplication
    EXPECT_NEAR(one<T>(exp2, T(3)), T(8), 8 * this->tol() * 8);
    auto base10 = [](T const* i, T* o, unsigned n) { vTNW_vExpConstBase(T(10), i, o, n); };
    EXPECT_NEAR(one<T>(base10, T(2)), T(100), 8 * this->tol() * 100);

    T const base[2] = {2, 9};
    T const ex[2] = {10, T(0.5)};
    T out[2];
    vTNW_vPow(base, ex, out, 2);
    EXPECT_EQ(out[0], T(1024));
    EXPECT_EQ(out[1], T(3));

    T const nan = std::numeric_limits<T>::quiet_NaN();
    T const in[3] = {0, nan, -3};
    T r[3];
    // Exponent 0 gives 1 for every base, including 0 and NaN.
    vTNW_vConstantPow(in, T(0), r, 3);
    EXPECT_EQ(std::vector<T>(r, r + 3), (std::vector<T>{1, 1, 1}));
    T const bits[2] = {nan, T(-0.0)};
    vTNW_vConstantPow(bits, T(1), r, 2);
    // The bytes are compared because == would reject the copied NaN and would not notice a lost
    // sign on the zero.
    EXPECT_EQ(std::memcmp(r, bits, sizeof bits), 0); // a copy, bit for bit
    // The -3 gives NaN, not 9, as happens when a power is computed through a logarithm. For the
    // same reason 3 squared is only expected to be near 9.
    vTNW_vConstantPow(in, T(2), r, 3);
    EXPECT_EQ(r[0], T(0));
    EXPECT_TRUE(std::isnan(r[2]));
    T const three[1] = {3};
    vTNW_vConstantPow(three, T(2), r, 1);
    EXPECT_NEAR(r[0], T(9), 8 * this->tol() * 9);
}

TYPED_TEST(ShapingAndPolar, WrapsAndFolds)
{
    using T = TypeParam;
    // f is a plain function pointer, so the lambdas below cannot capture anything; their limits, 1
    // and 4, are therefore written inside their bodies.
    struct Case
    {
        char const* name;
        T (*f)(T);
        T in;
        T expected;
    };
    // phaseWrap with limit 1 removes whole periods of 2: 2.5 - 2 = 0.5. clipWrapI drops the whole
    // part and keeps the sign, so -1.25 gives -0.25. clipWrapII wraps into -1 to 1 with the upper
    // end landing on the lower, so 3 gives -1. clipMirror folds the magnitude and keeps the sign:
    // 1.5 gives 2 - 1.5 = 0.5, 2.5 gives 2.5 - 2 = 0.5, and -1.5 gives -0.5.
    std::vector<Case> const cases = {
        {"phaseWrap",
         [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vPhaseWrap(i, T(1), o, n); }, x); }, T(2.5),
         T(0.5)},
        {"phaseWrap",
         [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vPhaseWrap(i, T(1), o, n); }, x); }, T(-2.5),
         T(-0.5)},
        {"constantMod",
         [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vConstantMod(i, T(4), o, n); }, x); }, T(9),
         T(1)},
        {"clipWrapI", [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vClipWrapI(i, o, n); }, x); },
         T(-1.25), T(-0.25)},
        {"clipWrapII", [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vClipWrapII(i, o, n); }, x); },
         T(1.5), T(-0.5)},
        {"clipWrapII", [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vClipWrapII(i, o, n); }, x); },
         T(3), T(-1)},
        {"clipMirror", [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vClipMirror(i, o, n); }, x); },
         T(0.75), T(0.75)},
        {"clipMirror", [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vClipMirror(i, o, n); }, x); },
         T(1.5), T(0.5)},
        {"clipMirror", [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vClipMirror(i, o, n); }, x); },
         T(2.5), T(0.5)},
        {"clipMirror", [](T x) { return one<T>([](T const* i, T* o, unsigned n) { vTNW_vClipMirror(i, o, n); }, x); },
         T(-1.5), T(-0.5)},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.f(c.in), c.expected) << c.name << "(" << c.in << ")";
}

TYPED_TEST(ShapingAndPolar, WrapGreaterThanLeavesItsInputsAlone)
{
    using T = TypeParam;
    T x[3] = {T(0.5), T(1.5), T(1.25)};
    T thr = 1, w = 2;
    T out[3];
    // Values above the threshold are reflected, not shifted: 2 - 1.5 = 0.5 and 2 - 1.25 = 0.75.
    // The 0.5 is below 1 and passes unchanged.
    vTNW_vWrapGreaterThan(x, &thr, &w, out, 3);
    EXPECT_EQ(std::vector<T>(out, out + 3), (std::vector<T>{T(0.5), T(0.5), T(0.75)}));
    EXPECT_EQ(std::vector<T>(x, x + 3), (std::vector<T>{T(0.5), T(1.5), T(1.25)}));
    EXPECT_EQ(thr, T(1));
    EXPECT_EQ(w, T(2));
    // A second call with the same arguments wraps the same way.
    T again[3];
    vTNW_vWrapGreaterThan(x, &thr, &w, again, 3);
    EXPECT_EQ(std::memcmp(out, again, sizeof out), 0);
}

TYPED_TEST(ShapingAndPolar, NormalisedWaveformsAndWindows)
{
    using T = TypeParam;
    // The triangle of these phases is 0, 0.6 and 0.4, and the square is 1 where it exceeds one
    // half.
    T phase[3] = {0, T(0.3), T(0.8)};
    T out[4];
    vTNW_vSquareNorm(phase, out, 3);
    EXPECT_EQ(std::vector<T>(out, out + 3), (std::vector<T>{0, 1, 0}));

    // The exponent moves where the triangle crosses one half: 0.6^1 rounds up, 0.6^2 down.
    T tri[2] = {T(0.3), T(0.4)};
    T e1[2] = {1, 1}, e2[2] = {2, 2};
    vTNW_vSquareNormBiased(tri, out, e1, 2);
    EXPECT_EQ(out[0], T(1));
    EXPECT_EQ(out[1], T(1));
    // For phase 0.4 the triangle is 0.8, and 0.8 squared is 0.64, still above one half, so only
    // the first element flips.
    vTNW_vSquareNormBiased(tri, out, e2, 2);
    EXPECT_EQ(out[0], T(0));
    EXPECT_EQ(out[1], T(1));

    T const sp[2] = {T(0.25), T(0.5)};
    vTNW_vSineNorm(sp, out, 2);
    EXPECT_NEAR(out[0], T(0.5), this->tol());
    EXPECT_EQ(out[1], T(1));

    // The window is periodic: its peak is at index n / 2 and the closing zero is left out. The
    // unit-mean form is twice as high, so that (0 + 1 + 2 + 1) / 4 = 1.
    vTNW_vHann(out, 4, vTNW_vHann_UnitPeak);
    EXPECT_EQ(std::vector<T>(out, out + 4), (std::vector<T>{0, T(0.5), 1, T(0.5)}));
    vTNW_vHann(out, 4, vTNW_vHann_UnitMean);
    EXPECT_EQ(std::vector<T>(out, out + 4), (std::vector<T>{0, 1, 2, 1}));
    // A value outside the enumeration behaves like unit peak; unit mean would give 2 here.
    vTNW_vHann(out, 4, static_cast<vTNW_vHann_Type>(5));
    EXPECT_EQ(out[2], T(1));
}

TYPED_TEST(ShapingAndPolar, SincAndArctangentShaper)
{
    using T = TypeParam;
    T x[3] = {0, 1, T(0.5)};
    T out[3];
    // The input array is overwritten, so it cannot be reused as x afterwards. It ends up holding
    // pi * x, with 1 in place of 0, as the checks on x show.
    vTNW_vSincD(x, out, 3);
    EXPECT_EQ(out[0], T(1));
    EXPECT_NEAR(out[1], T(0), this->tol());
    EXPECT_NEAR(out[2], T(2) / pi<T>, this->tol());
    EXPECT_EQ(x[0], T(1));
    EXPECT_NEAR(x[1], pi<T>, this->tol() * 4);
    EXPECT_NEAR(x[2], pi<T> / 2, this->tol() * 2);
}

TEST(ShapingAndPolarDouble, ArctangentShaperHasUnitSlopeAndLimitK)
{
    // With k = 1, the huge input tests the limit and the small one the slope at the origin. For k
    // * 2/pi * atan(pi * x / (2k)) the deviation from x at 0.001 is about 0.8e-9, so the tolerance
    // of 1e-9 leaves little room for a larger input.
    double const in[2] = {1e12, 0.001};
    double out[2];
    vTNW_vWaveshapeAtan(in, 1.0, out, 2);
    EXPECT_NEAR(out[0], 1.0, 1e-9);
    EXPECT_NEAR(out[1], 0.001, 1e-9);
}

TYPED_TEST(ShapingAndPolar, PolarForms)
{
    using T = TypeParam;
    T re[2] = {0, 0}, im[2] = {pi<T>, 0};
    T mag[2], oRe[2], oIm[2];
    vTNW_vExpComplex(re, im, mag, oRe, oIm, 1);
    EXPECT_EQ(mag[0], T(1));
    EXPECT_EQ(oRe[0], T(-1));
    // pi is rounded in either precision, so its sine is tiny but not exactly 0.
    EXPECT_NEAR(oIm[0], T(0), this->tol());

    // (0, 1) and (0, 0) through the array path and through the element path (mag is re).
    T cre[2] = {0, 0}, cim[2] = {1, 0};
    T cmag[2], cph[2];
    vTNW_vCartToPolar(cre, cim, cmag, cph, 2);
    EXPECT_EQ(cmag[0], T(1));
    EXPECT_EQ(cph[0], std::atan2(T(1), T(0)));
    EXPECT_EQ(cph[1], T(0));
    T inPlace[2] = {0, 0};
    // The magnitude replaces the real part, so the phase must be taken from the old value. If the
    // 1 were stored first, the angle would be atan2(1, 1), pi/4 instead of pi/2.
    vTNW_vCartToPolar(inPlace, cim, inPlace, cph, 2);
    EXPECT_EQ(inPlace[0], T(1));
    EXPECT_EQ(cph[0], std::atan2(T(1), T(0)));
    EXPECT_EQ(cph[1], T(0));
    T const r3[1] = {3};
    T m3[1] = {-4};
    // The same hazard for the imaginary part: storing the 5 first would turn the angle into
    // atan2(5, 3) and lose the sign.
    vTNW_vCartToPolar(r3, m3, m3, cph, 1); // mag is im
    EXPECT_EQ(m3[0], T(5));
    EXPECT_EQ(cph[0], std::atan2(T(-4), T(3)));

    T const pm[1] = {2}, pp[1] = {0};
    vTNW_vPolarToCart(pm, pp, oRe, oIm, 1);
    EXPECT_EQ(oRe[0], T(2));
    EXPECT_EQ(oIm[0], T(0));
    vTNW_vRect(pm, pp, oRe, oIm, 1);
    EXPECT_EQ(oRe[0], T(2));
}

TYPED_TEST(ShapingAndPolar, OneMinusAndRangeMaps)
{
    using T = TypeParam;
    T const a[1] = {4}, b[1] = {T(0.25)};
    T out[2];
    vTNW_vMulOneMinus(a, b, out, 1);
    EXPECT_EQ(out[0], T(3));
    vTNW_vOneMinus(b, out, 1);
    EXPECT_EQ(out[0], T(0.75));

    T const in[2] = {5, 0};
    vTNW_vScale(in, TNWRange<T>{0, 10}, out, TNWRange<T>{-1, 1}, 2);
    EXPECT_EQ(out[0], T(0));
    EXPECT_EQ(out[1], T(-1));
    // The target range may run downwards; the lower input end then maps to 1.
    vTNW_vScale(in, TNWRange<T>{0, 10}, out, TNWRange<T>{1, -1}, 2);
    EXPECT_EQ(out[1], T(1));
}

TYPED_TEST(ShapingAndPolar, FilterResponses)
{
    using T = TypeParam;
    T const invSqrt2 = T(1) / std::sqrt(T(2));
    T const fc = 1000;
    T const f[3] = {1000, 2000, 500};
    T out[3];
    // At the corner frequency the ratio is 1 and any power of it is 1, so the gain does not depend
    // on the order, fractional or zero. A Linkwitz-Riley response of order 2m is the square of a
    // Butterworth of order m, hence 0.5 for the doubled order.
    for (T order : {T(0), T(0.5), T(1), T(2), T(3.5)})
    {
        vTNW_vButterworthResp(fc, order, false, f, out, 1);
        EXPECT_NEAR(out[0], invSqrt2, this->tol()) << "order " << order;
        vTNW_vLinkwitzRileyResp(fc, order * 2, true, f, out, 1);
        EXPECT_NEAR(out[0], T(0.5), this->tol()) << "order " << order;
    }
    // Order 0 raises the ratio to the power 0, so the response is flat and 2000 has the same gain
    // as the corner.
    vTNW_vButterworthResp(fc, T(0), false, f, out, 3);
    EXPECT_NEAR(out[1], invSqrt2, this->tol());
    // The gain is 1 / sqrt(1 + (f / fc)^(2 * order)): 2^4 = 16 gives 1 / sqrt(17). The high-pass
    // form inverts the ratio, so 500 gives the same value there.
    vTNW_vButterworthResp(fc, T(2), false, f, out, 3);
    EXPECT_NEAR(out[1], T(1) / std::sqrt(T(17)), this->tol());
    vTNW_vButterworthResp(fc, T(2), true, f, out, 3);
    EXPECT_NEAR(out[2], T(1) / std::sqrt(T(17)), this->tol());
    vTNW_vLinkwitzRileyResp(fc, T(4), false, f, out, 3);
    EXPECT_NEAR(out[1], T(1) / T(17), this->tol());
    T const zero[1] = {0};
    // At frequency 0 the inverted ratio is a division by zero; the gain must still come out as 0,
    // not NaN.
    vTNW_vButterworthResp(fc, T(2), true, zero, out, 1);
    EXPECT_EQ(out[0], T(0));
}

TYPED_TEST(ShapingAndPolar, TableReadsOverRanges)
{
    using T = TypeParam;
    T const table[3] = {10, 20, 40};
    T const x[4] = {0, T(0.5), 1, T(0.25)};
    T out[4];
    // The input range 0 to 1 maps onto table positions 0 to 2, so 0.25 becomes position 0.5,
    // halfway between 10 and 20. The input 1 lands exactly on the last entry.
    vTNW_vTabi(x, TNWRange<T>{0, 1}, TNWRange<T>{0, 2}, table, 3, out, 4);
    EXPECT_EQ(std::vector<T>(out, out + 4), (std::vector<T>{10, 20, 40, 15}));

    T const line[3] = {0, 1, 2};
    // These map to positions 3 and -1, one step beyond either end, where the slope of the nearest
    // segment carries on.
    T const beyond[2] = {T(1.5), T(-0.5)};
    vTNW_vTabiExtrp(beyond, TNWRange<T>{0, 1}, TNWRange<T>{0, 2}, line, 3, out, 2);
    EXPECT_EQ(out[0], T(3)); // the last segment continued
    EXPECT_EQ(out[1], T(-1));
}
