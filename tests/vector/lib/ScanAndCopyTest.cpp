// Whole-array tests, running and sliding scans, subnormal removal, circular shift, ramps,
// scalar minimum and maximum, copies, clears and fills.
#include "vector/vTNW.h"

#include "tests/support/KernelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace
{
// The fixture holds no state. It exists only to carry the element type, so each typed test below
// runs once for float and once for double through TypeParam.
template <typename T>
class ScanAndCopy : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ScanAndCopy, Types);

template <typename T>
T const quietNaN = std::numeric_limits<T>::quiet_NaN();

// Copies n elements into a vector so that a whole output can be checked with one EXPECT_EQ. The
// comparison is by ==, so -0 passes for +0 and a NaN never matches; tests that care about either
// look at single elements.
template <typename T>
std::vector<T> vec(T const* p, unsigned n)
{
    return std::vector<T>(p, p + n);
}
} // namespace

TYPED_TEST(ScanAndCopy, WholeArrayTests)
{
    using T = TypeParam;
    T const zeros[2] = {T(0), T(-0.0)};
    T const withNaN[2] = {T(0), quietNaN<T>};
    EXPECT_TRUE(vTNW_isZero(zeros, 2));
    EXPECT_FALSE(vTNW_isZero(withNaN, 2));
    EXPECT_TRUE(vTNW_isZero(withNaN, 0));
    // An array holding a NaN is unequal even to itself, so a shortcut that returned true for
    // identical pointers would break this.
    EXPECT_FALSE(vTNW_equals(withNaN + 1, withNaN + 1, 1));
    EXPECT_TRUE(vTNW_equals(zeros, zeros + 1, 1)); // -0 == +0
    EXPECT_TRUE(vTNW_equals(withNaN, withNaN, 0));
    EXPECT_TRUE(vTNW_containsNaN(withNaN, 2));
    // The NaN sits at index 1, just past a count of 1, so a scan that read one element too many
    // would answer true.
    EXPECT_FALSE(vTNW_containsNaN(withNaN, 1));
    EXPECT_FALSE(vTNW_containsNaN(withNaN, 0));
}

TYPED_TEST(ScanAndCopy, RunningSums)
{
    using T = TypeParam;
    T const in[3] = {5, 1, 2};
    T out[3];
    // The first input is not added: the sum starts at 0, then 0 + 2 * 1 = 2 and 2 + 2 * 2 = 6. The
    // 5 leaves no trace in the output.
    vTNW_vRunningSum(in, T(2), out, 3);
    EXPECT_EQ(vec(out, 3), (std::vector<T>{0, 2, 6}));

    T a[4] = {1, 2, 3, 4};
    vTNW_vrsumMod(a, 4);
    EXPECT_EQ(vec(a, 4), (std::vector<T>{1, 3, 6, 10}));
    // With a count of 1 the only element is its own sum, and the 9 behind it must stay as it was.
    T one[2] = {7, 9};
    vTNW_vrsumMod(one, 1);
    EXPECT_EQ(vec(one, 2), (std::vector<T>{7, 9}));

    // Three windows of three elements read 3 + 3 - 1 = 5 inputs: 1+2+3, 2+3+4 and 3+4+5.
    T const win[5] = {1, 2, 3, 4, 5};
    vTNW_vSlideWinSum(win, out, 3, 3);
    EXPECT_EQ(vec(out, 3), (std::vector<T>{6, 9, 12}));
}

TYPED_TEST(ScanAndCopy, RunningMaximum)
{
    using T = TypeParam;
    struct Case
    {
        std::vector<T> in;
        bool reverse;
        bool magnitude;
        std::vector<T> expected;
    };
    T const N = quietNaN<T>;
    // A NaN met first sticks, because no later value compares greater than it; a NaN met later
    // loses its comparison and is skipped. With reverse set the scan starts at the last element,
    // so the 5 at the end of the second case fills the whole output.
    std::vector<Case> const cases = {
        {{1, 3, 2, 5}, false, false, {1, 3, 3, 5}},
        {{1, 3, 2, 5}, true, false, {5, 5, 5, 5}},
        {{N, 1}, false, false, {N, N}},
        {{1, N, 2}, false, false, {1, 1, 2}},
        {{-4, 2, -1}, false, true, {4, 4, 4}},
        {{-1, 2, -4}, true, true, {4, 4, 4}},
    };
    for (auto const& c : cases)
    {
        // The -99 appears in no expected list, so an element left unwritten fails the check.
        std::vector<T> out(c.in.size(), T(-99));
        if (c.magnitude)
            vTNW_vRunningMaxMag(c.in.data(), out.data(), static_cast<unsigned>(c.in.size()), c.reverse);
        else
            vTNW_vRunningMax(c.in.data(), out.data(), static_cast<unsigned>(c.in.size()), c.reverse);
        // NaN is not equal to itself, so a place where NaN is expected needs the isnan test on
        // both sides.
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(out[i] == c.expected[i] || (std::isnan(out[i]) && std::isnan(c.expected[i])))
                << "case " << (&c - cases.data()) << " index " << i << ": " << out[i];
    }
    // Of equal values the one met first stays: +0 then -0 keeps +0.
    T const z[2] = {T(0), T(-0.0)};
    T out[2];
    vTNW_vRunningMax(z, out, 2, false);
    EXPECT_FALSE(std::signbit(out[1]));
    vTNW_vRunningMax(z, out, 0, false); // writes nothing
}

TYPED_TEST(ScanAndCopy, UndenormalizeKeepsNormalsAndClearsSubnormals)
{
    using T = TypeParam;
    // The smallest normal value must survive, while the fractions of it used below are subnormal
    // and must not.
    T const minNormal = std::numeric_limits<T>::min();
    T const in[6] = {minNormal,  minNormal / 4, T(-0.0), -minNormal / 2, std::numeric_limits<T>::infinity(),
                     quietNaN<T>};
    T out[6];
    vTNW_vUndenormalize(in, out, 6);
    EXPECT_EQ(out[0], minNormal);
    // These are a positive subnormal, -0 and a negative subnormal. All must become +0, and since
    // -0 == 0 holds, the sign needs its own check.
    for (int i : {1, 2, 3})
    {
        EXPECT_EQ(out[i], T(0)) << i;
        EXPECT_FALSE(std::signbit(out[i])) << i;
    }
    EXPECT_EQ(out[4], in[4]);
    EXPECT_TRUE(std::isnan(out[5]));
}

TEST(ScanAndCopyFloat, UndenormalizeThresholdIsTheSmallestNormal)
{
    float const in[2] = {1.1754943508222875e-38f, 1e-39f};
    float out[2];
    vTNW_vUndenormalize(in, out, 2);
    EXPECT_EQ(out[0], 1.1754943508222875e-38f);
    EXPECT_EQ(out[1], 0.0f);
}

TYPED_TEST(ScanAndCopy, CircularShift)
{
    using T = TypeParam;
    T const in[5] = {1, 2, 3, 4, 5};
    struct Case
    {
        unsigned shift;
        std::vector<T> expected;
    };
    // Element i moves to index i + shift, wrapping at the end: with shift 2 the 1 lands at index 2
    // and the 4 comes round to index 0.
    std::vector<Case> const cases = {
        {2, {4, 5, 1, 2, 3}},
        {0, {1, 2, 3, 4, 5}},
        {5, {0, 0, 0, 0, 0}}, // n <= shift: output untouched
        {9, {0, 0, 0, 0, 0}},
    };
    for (auto const& c : cases)
    {
        // The zeros are what the untouched cases are compared with, so the array has to be cleared
        // anew for each case.
        T out[5] = {};
        vTNW_vCircShift(in, c.shift, out, 5);
        EXPECT_EQ(vec(out, 5), c.expected) << "shift " << c.shift;
    }
    T same[3] = {1, 2, 3};
    // Written out as try and catch because the text of the exception is checked as well as its
    // type.
    try
    {
        vTNW_vCircShift(same, 1, same, 3);
        FAIL() << "the same array must be refused";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "Overlapping arrays in vTNW_vCircShift");
    }
    // The refusal has to come before the first write, so the array is still whole.
    EXPECT_EQ(vec(same, 3), (std::vector<T>{1, 2, 3}));
}

TYPED_TEST(ScanAndCopy, RampsAndLinSpace)
{
    using T = TypeParam;
    T out[5];
    vTNW_vRamp(T(1), T(0.5), out, 3);
    EXPECT_EQ(vec(out, 3), (std::vector<T>{1, T(1.5), 2}));
    // Both ends are included, so the step is (1 - 0) / (5 - 1) = 0.25.
    vTNW_vLinSpace(out, TNWRange<T>{0, 1}, 5);
    EXPECT_EQ(vec(out, 5), (std::vector<T>{0, T(0.25), T(0.5), T(0.75), 1}));
    // One point is the start (the step would be a division by zero).
    out[0] = T(-1);
    vTNW_vLinSpace(out, TNWRange<T>{3, 8}, 1);
    EXPECT_EQ(out[0], T(3));
    vTNW_vLinSpace(out, TNWRange<T>{3, 8}, 0);
    EXPECT_EQ(out[0], T(3));
}

TYPED_TEST(ScanAndCopy, ScalarMinimumAndMaximum)
{
    using T = TypeParam;
    T const in[4] = {quietNaN<T>, T(-0.0), 2, -2};
    T out[4];
    // The results match x < s ? x : s, where a NaN and a tie both fall through to s.
    vTNW_vsMin(in, T(0), out, 4);
    EXPECT_EQ(out[0], T(0));            // NaN gives s
    EXPECT_FALSE(std::signbit(out[1])); // tie gives s
    EXPECT_EQ(out[2], T(0));
    EXPECT_EQ(out[3], T(-2));
    // Here they match x >= s ? x : s: a NaN still gives s, but a tie now keeps the element, the
    // opposite of the minimum.
    vTNW_vsMax(in, T(0), out, 4);
    EXPECT_EQ(out[0], T(0));
    EXPECT_TRUE(std::signbit(out[1])); // -0 >= 0 keeps -0
    EXPECT_EQ(out[2], T(2));
    EXPECT_EQ(out[3], T(0));
}

TYPED_TEST(ScanAndCopy, RearrangementsAndLookups)
{
    using T = TypeParam;
    T a[5] = {1, 2, 3, 4, 5};
    vTNW_vReverse(a, 5);
    EXPECT_EQ(vec(a, 5), (std::vector<T>{5, 4, 3, 2, 1}));
    T const table[4] = {10, 20, 30, 40};
    // Positions are truncated, neither rounded nor interpolated: 3.9 reads entry 3 and 1.5 reads
    // entry 1.
    T const idx[3] = {T(3.9), 0, T(1.5)};
    T out[3];
    vTNW_vIndex(table, idx, out, 3);
    EXPECT_EQ(vec(out, 3), (std::vector<T>{40, 10, 20}));
    T const re[2] = {1, 2}, im[2] = {3, 4};
    TNWComplex<T> z[2];
    vTNW_vRealToComplex(re, im, z, 2);
    EXPECT_EQ(z[1].re, T(2));
    EXPECT_EQ(z[1].im, T(4));
    T const x[1] = {3}, y[1] = {-4};
    vTNW_vDist(x, y, out, 1);
    EXPECT_EQ(out[0], T(5));
}

TYPED_TEST(ScanAndCopy, CopiesMovesAndClears)
{
    using T = TypeParam;
    T a[6] = {1, 2, 3, 4, 5, 6};
    T b[6] = {};
    vTNW_vCopy(a, b, 6);
    EXPECT_EQ(vec(b, 6), vec(a, 6));
    // The target starts inside the source. A plain forward copy would read elements it had already
    // overwritten and end in 1, 2 instead of 3, 4.
    vTNW_vMove(a, a + 2, 4); // overlapping
    EXPECT_EQ(vec(a, 6), (std::vector<T>{1, 2, 1, 2, 3, 4}));
    // The arguments are stride 2 and count 3. The count is the number of elements cleared, here
    // indices 0, 2 and 4, not the length of the array.
    vTNW_vClr(b, 2, 3); // every second element
    EXPECT_EQ(vec(b, 6), (std::vector<T>{0, 2, 0, 4, 0, 6}));
    vTNW_vClr(b, 6);
    EXPECT_TRUE(vTNW_isZero(b, 6));
}

TEST(ScanAndCopyOther, FillsCopiesAndClearsOfOtherTypes)
{
    char c[4] = {'a', 'b', 'c', 'd'};
    vTNW_vFill(c, 'x', 0);
    EXPECT_EQ(std::memcmp(c, "abcd", 4), 0);
    vTNW_vFill(c, 'x', 3);
    EXPECT_EQ(std::memcmp(c, "xxxd", 4), 0);
    int i[3];
    vTNW_vFill(i, -5, 3);
    EXPECT_EQ(i[2], -5);
    unsigned u[2];
    vTNW_vFill(u, 7u, 2);
    EXPECT_EQ(u[1], 7u);
    short s[2];
    vTNW_vFill(s, static_cast<short>(-9), 2);
    EXPECT_EQ(s[1], -9);
    unsigned long l[2] = {1, 2}, m[2] = {};
    vTNW_vCopy(l, m, 2);
    EXPECT_EQ(m[1], 2ul);
    bool t[2] = {true, false}, f[2] = {false, true};
    vTNW_vCopy(t, f, 2);
    EXPECT_TRUE(f[0]);
    vTNW_vClr(i, 3);
    vTNW_vClr(s, 2);
    EXPECT_EQ(i[0], 0);
    EXPECT_EQ(s[1], 0);
    vTNW_pause();
    EXPECT_TRUE(vTNW_vsMulsMulAdd<float>());
    EXPECT_TRUE(vTNW_vsMulsMulAdd<double>());
}

TEST(ScanAndCopyOther, IntegerArrayFillUsesTheIntegerFill)
{
    // 37 is not a multiple of any vector width, so a fill working in blocks also has to handle a
    // remainder, and back() lies in it.
    TNWArray<int> a(37, -7);
    for (int v : a)
        EXPECT_EQ(v, -7);
    a.fill(3);
    EXPECT_EQ(a.back(), 3);
}
