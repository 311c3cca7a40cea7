// Mid/side conversion through the element-wise harness, and the index sort, including values with
// NaN, which must still give a permutation of 0 .. n-1.
#include "tests/vector/signal/SignalReference.h"

#include <algorithm>
#include <numeric>

using namespace tnwtest;

// Drives the mid/side kernel and the index sort of each SIMD class against independent
// expectations. The mid/side tests run generated arrays through the shared harness, then repeat
// them with both outputs placed on the inputs, then try hand-picked special values one sample at a
// time. The sort tests cannot compare with a single right answer, since equal values and NaN may
// come out in different orders, so they check the properties of the result or accept a list of
// orders.
class MidSide : public SimdClassTest
{
protected:
    template <typename T>
    void checkBothModes()
    {
        for (bool halve : {true, false})
        {
            ElementwiseCase<T, 2, 2> c;
            c.name = halve ? "vMidSide halving" : "vMidSide";
            c.B = 2 * lanes<T>();
            // Captures by reference, halve included, which holds because the case is built and
            // consumed within the same pass of the loop.
            c.run = [&](auto in, auto out, unsigned n) { simd->vMidSide(in[0], in[1], out[0], out[1], n, halve); };
            c.ref = [halve](auto const& v, bool) {
                T s = v[0] + v[1], d = v[0] - v[1];
                // Halving comes after the sum, and the order shows: two values near the largest
                // float overflow to infinity first, and half of that is still infinity. Halving
                // the inputs first would give a finite result.
                if (halve)
                {
                    s = s * T(0.5);
                    d = d * T(0.5);
                }
                return std::array<T, 2>{s, d};
            };
            checkElementwise(cls(), c);
        }
    }

    /// Both outputs on the inputs, in either pairing, in the main part and the remainder.
    template <typename T>
    void checkFullyInPlace()
    {
        // Four full groups plus three samples: with eight lanes 35 samples leave a remainder of 3,
        // with two lanes 11 leave 1, so both parts of the kernel run.
        unsigned const n = 4 * lanes<T>() + 3;
        auto const a = testValues<T>(n, 1), b = testValues<T>(n, 2);
        for (bool halve : {true, false})
        {
            // Results written to separate arrays serve as the reference, so a mismatch below comes
            // from the aliasing alone.
            std::vector<T> s(n), d(n);
            simd->vMidSide(a.data(), b.data(), s.data(), d.data(), n, halve);
            std::vector<T> x = a, y = b;
            simd->vMidSide(x.data(), y.data(), x.data(), y.data(), n, halve);
            EXPECT_EQ(x, s) << cls().name << " out1 = a, out2 = b";
            EXPECT_EQ(y, d) << cls().name << " out1 = a, out2 = b";
            // The call before has overwritten both inputs, so they are restored for the other
            // pairing.
            x = a;
            y = b;
            // Here the sum lands on b and the difference on a. A kernel has to load both inputs
            // before it stores: with a = 3, b = 1, unhalved, storing the sum 4 into b first would
            // make the difference 3 - 4 = -1 in place of 2.
            simd->vMidSide(x.data(), y.data(), y.data(), x.data(), n, halve);
            EXPECT_EQ(y, s) << cls().name << " out1 = b, out2 = a";
            EXPECT_EQ(x, d) << cls().name << " out1 = b, out2 = a";
        }
    }
};

TEST_P(MidSide, EveryLengthPathAndAliasing)
{
    checkBothModes<float>();
    checkBothModes<double>();
}

TEST_P(MidSide, BothOutputsOnTheInputs)
{
    checkFullyInPlace<float>();
    checkFullyInPlace<double>();
}

TEST_P(MidSide, SpecialValues)
{
    float const inf = std::numeric_limits<float>::infinity();
    float const big = std::numeric_limits<float>::max();
    struct Case
    {
        float a, b;
        bool halve;
        float out1, out2; // NaN: any NaN
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // In the first row big + big overflows to infinity and stays there when halved, while big -
    // big is 0. Two negative zeros add to -0 but subtract to +0. Equal infinities add to infinity,
    // and their difference is NaN.
    std::vector<Case> const cases{
        {big, big, true, inf, 0.0f},
        {1, -1, true, 0, 1},
        {2, 1, false, 3, 1},
        {3, 1, true, 2, 1},
        {-0.0f, -0.0f, false, -0.0f, 0.0f},
        {nan, 1, true, nan, nan},
        {inf, 2, false, inf, inf},
        {2, inf, false, inf, -inf},
        {inf, inf, false, inf, nan},
    };
    for (auto const& c : cases)
    {
        float out1 = 0, out2 = 0;
        simd->vMidSide(&c.a, &c.b, &out1, &out2, 1, c.halve);
        EXPECT_TRUE(sameResult(c.out1, out1, true)) << cls().name << " a=" << c.a << " b=" << c.b << ": " << out1;
        EXPECT_TRUE(sameResult(c.out2, out2, true)) << cls().name << " a=" << c.a << " b=" << c.b << ": " << out2;
    }
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(MidSide);

// Checks vSortIndex on generated arrays and on small written ones. Equal values may appear in
// either order, so no stability is required of a kernel.
class SortIndex : public SimdClassTest
{
protected:
    /// idx is a permutation of 0..n-1; the values without NaN come first, ordered; NaN after them.
    template <typename T>
    void expectSortedPermutation(std::vector<T> const& v, std::vector<int> const& idx, bool ascending,
                                 std::string const& where)
    {
        // Sorting a copy exposes repeated, absent and out-of-range indices at once. The assertion
        // leaves this function on failure, which keeps the v[idx[...]] reads below within bounds.
        std::vector<int> sorted = idx;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> identity(v.size());
        std::iota(identity.begin(), identity.end(), 0);
        ASSERT_EQ(sorted, identity) << where << ": not a permutation";
        // k becomes the count of leading numbers. For v = {2, NaN, 1} ascending and idx = {2, 0,
        // 1}, it stops at 2: position 2 must hold NaN, and only positions 0 and 1 are checked for
        // order.
        std::size_t k = 0;
        while (k < idx.size() && !std::isnan(v[idx[k]]))
            ++k;
        for (std::size_t j = k; j < idx.size(); ++j)
            EXPECT_TRUE(std::isnan(v[idx[j]])) << where << ": a number after the first NaN at position " << j;
        // The strict comparison lets equal neighbours pass.
        for (std::size_t j = 1; j < k; ++j)
            EXPECT_FALSE(ascending ? v[idx[j]] < v[idx[j - 1]] : v[idx[j]] > v[idx[j - 1]])
                << where << ": out of order at position " << j;
    }

    template <typename T>
    void checkRandom()
    {
        // The NaN spacing gives three mixes: 0 for none, 3 for indices 0, 3, 6 and so on, 1 for
        // nothing but NaN.
        for (unsigned n : {1u, 2u, 17u, 100u, 1000u})
            for (int nanEvery : {0, 3, 1})
                for (bool ascending : {true, false})
                {
                    auto v = testValues<T>(n, n);
                    for (unsigned i = 0; nanEvery != 0 && i < n; i += static_cast<unsigned>(nanEvery))
                        v[i] = (i % 2 ? T(-1) : T(1)) * std::numeric_limits<T>::quiet_NaN();
                    auto const before = v;
                    std::vector<int> idx(n + 2, -7); // the two extra slots must stay untouched
                    simd->vSortIndex(v.data(), idx.data(), n, ascending);
                    std::string const where = std::string(cls().name) + " " + typeName<T>() + " n=" + std::to_string(n)
                                              + " NaN every " + std::to_string(nanEvery)
                                              + (ascending ? " ascending" : " descending");
                    EXPECT_EQ(idx[n], -7) << where;
                    EXPECT_EQ(idx[n + 1], -7) << where;
                    // Drops the two guard slots, as the permutation check expects exactly as many
                    // indices as values.
                    idx.resize(n);
                    expectSortedPermutation(v, idx, ascending, where);
                    // Compares bits because a NaN is unequal to itself under ==.
                    for (unsigned i = 0; i < n; ++i)
                        ASSERT_EQ(bitsOf(before[i]), bitsOf(v[i])) << where << ": values changed";
                }
    }
};

TEST_P(SortIndex, OrdersIndicesWithAndWithoutNaN)
{
    checkRandom<float>();
    checkRandom<double>();
}

TEST_P(SortIndex, SmallCases)
{
    double const inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::vector<double> v;
        bool ascending;
        std::vector<std::vector<int>> allowed; // any of these
    };
    // Results list positions, not values: for {3, 1, 2} ascending, 1 sits at index 1, 2 at index 2
    // and 3 at index 0, hence {1, 2, 0}. Rows with ties, -0 beside +0 among them, allow both
    // orders.
    std::vector<Case> const cases{
        {{5.0}, true, {{0}}},
        {{3, 1, 2}, true, {{1, 2, 0}}},
        {{3, 1, 2}, false, {{0, 2, 1}}},
        {{2, 1, 2}, true, {{1, 0, 2}, {1, 2, 0}}},
        {{-0.0, 0.0, -1}, true, {{2, 0, 1}, {2, 1, 0}}},
        {{1, inf, -inf, 0}, true, {{2, 3, 0, 1}}},
        {{1, inf, -inf, 0}, false, {{1, 0, 3, 2}}},
    };
    for (auto const& c : cases)
    {
        std::vector<int> idx(c.v.size(), 99); // earlier contents have no influence
        simd->vSortIndex(c.v.data(), idx.data(), static_cast<unsigned>(c.v.size()), c.ascending);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), idx), c.allowed.end())
            << cls().name << " case of " << c.v.size() << " values, first index " << idx[0];
    }
    // With a count of 0 the call has to return without touching either null pointer. The cast
    // picks the float form, which a bare nullptr could not.
    simd->vSortIndex(static_cast<float const*>(nullptr), nullptr, 0, true);
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(SortIndex);
