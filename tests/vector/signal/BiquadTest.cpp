// Biquad cascade: bit for bit the transposed direct form II recursion of each class group (fused
// steps in the FMA classes), the delays carried across calls, and the edge cases of the contract.
#include "tests/vector/signal/SignalReference.h"

using namespace tnwtest;

namespace
{
/// Stable sections: poles at radius 0.5 .. 0.95, arbitrary zeros; a0 holds a value that must be
/// ignored.
template <typename T>
std::vector<T> cascadeCoefficients(unsigned stages, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<T> c;
    for (unsigned s = 0; s < stages; ++s)
    {
        double const r = 0.5 + 0.45 * unit(rng);
        double const theta = 3.0 * unit(rng);
        c.push_back(static_cast<T>(2.0 * unit(rng) - 1.0));      // b0
        c.push_back(static_cast<T>(2.0 * unit(rng) - 1.0));      // b1
        c.push_back(static_cast<T>(2.0 * unit(rng) - 1.0));      // b2
        c.push_back(static_cast<T>(7.0));                        // a0, never read
        c.push_back(static_cast<T>(-2.0 * r * std::cos(theta))); // a1
        c.push_back(static_cast<T>(r * r));                      // a2
    }
    return c;
}
} // namespace

class Biquad : public SimdClassTest
{
protected:
    template <typename T>
    void checkAgainstModel()
    {
        for (unsigned stages : {1u, 2u, 4u, 7u})
            for (unsigned n : {1u, 5u, 64u, 300u})
            {
                auto const c = cascadeCoefficients<T>(stages, stages * 31 + n);
                auto x = testValues<T>(n, stages);
                auto d = testValues<T>(2 * stages, 9, T(0.5));
                auto xRef = x, dRef = d;
                refBiquad(xRef.data(), n, c.data(), dRef.data(), stages, cls().fused);
                simd->vBiquadProcess(x.data(), n, c.data(), d.data(), stages);
                std::string const where = std::string(cls().name) + " " + typeName<T>()
                                          + " stages=" + std::to_string(stages) + " n=" + std::to_string(n);
                for (unsigned i = 0; i < n; ++i)
                    expectSame(xRef[i], x[i], where + " sample " + std::to_string(i));
                for (unsigned k = 0; k < 2 * stages; ++k)
                    expectSame(dRef[k], d[k], where + " delay " + std::to_string(k));
                if (::testing::Test::HasFailure())
                    return;
            }
    }

    /// Two calls with the delays carried over equal one call, for every split point.
    template <typename T>
    void checkSplitCalls()
    {
        unsigned const n = 97, stages = 3;
        auto const c = cascadeCoefficients<T>(stages, 5);
        auto const input = testValues<T>(n, 3);
        std::vector<T> whole = input, dWhole(2 * stages, T(0));
        simd->vBiquadProcess(whole.data(), n, c.data(), dWhole.data(), stages);
        for (unsigned k : {0u, 1u, 2u, 31u, 96u, 97u})
        {
            std::vector<T> parts = input, d(2 * stages, T(0));
            simd->vBiquadProcess(parts.data(), k, c.data(), d.data(), stages);
            simd->vBiquadProcess(parts.data() + k, n - k, c.data(), d.data(), stages);
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(bitsOf(whole[i]), bitsOf(parts[i]))
                    << cls().name << " " << typeName<T>() << " split at " << k << ", sample " << i;
            for (unsigned j = 0; j < 2 * stages; ++j)
                ASSERT_EQ(bitsOf(dWhole[j]), bitsOf(d[j])) << cls().name << " split at " << k << ", delay " << j;
        }
    }

    template <typename T>
    void checkEdgeCases()
    {
        std::string const where = std::string(cls().name) + " " + typeName<T>();
        // Nothing is read or written for n = 0 or no stages.
        simd->vBiquadProcess(static_cast<T*>(nullptr), 0, nullptr, nullptr, 3);
        std::vector<T> x{T(1), T(2)}, d{T(0.25), T(0.5)};
        auto const c = cascadeCoefficients<T>(1, 1);
        simd->vBiquadProcess(x.data(), 2, c.data(), d.data(), 0);
        EXPECT_EQ(x, (std::vector<T>{T(1), T(2)})) << where;
        EXPECT_EQ(d, (std::vector<T>{T(0.25), T(0.5)})) << where;

        // The pass-through record returns the input, except that -0 comes out as +0.
        std::vector<T> const identity{T(1), T(0), T(0), T(1), T(0), T(0)};
        x = {T(-0.0), T(3.5), T(-2), T(-0.0)};
        d = {T(0), T(0)};
        simd->vBiquadProcess(x.data(), 4, identity.data(), d.data(), 1);
        EXPECT_EQ(bitsOf(x[0]), bitsOf(T(0))) << where;
        EXPECT_EQ(x[1], T(3.5)) << where;
        EXPECT_EQ(x[2], T(-2)) << where;
        EXPECT_EQ(bitsOf(x[3]), bitsOf(T(0))) << where;
        EXPECT_EQ(d[0], T(0)) << where;
        EXPECT_EQ(d[1], T(0)) << where;

        // An impulse gives b0 and the delays b1 - a1 b0, b2 - a2 b0 after the first sample.
        std::vector<T> const section{T(0.5), T(0.25), T(-0.125), T(3), T(-0.75), T(0.5)};
        x = {T(1)};
        d = {T(0), T(0)};
        simd->vBiquadProcess(x.data(), 1, section.data(), d.data(), 1);
        EXPECT_EQ(x[0], T(0.5)) << where;
        EXPECT_EQ(d[0], T(0.25 + 0.75 * 0.5)) << where;
        EXPECT_EQ(d[1], T(-0.125 - 0.25)) << where;

        // A NaN sample poisons the delays of its stage and every later stage, and every later output.
        unsigned const stages = 3;
        auto const cc = cascadeCoefficients<T>(stages, 8);
        x = testValues<T>(10, 6);
        x[4] = std::numeric_limits<T>::quiet_NaN();
        d.assign(2 * stages, T(0));
        simd->vBiquadProcess(x.data(), 10, cc.data(), d.data(), stages);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_FALSE(std::isnan(x[i])) << where << " sample " << i;
        for (unsigned i = 4; i < 10; ++i)
            EXPECT_TRUE(std::isnan(x[i])) << where << " sample " << i;
        for (T v : d)
            EXPECT_TRUE(std::isnan(v)) << where;
    }
};

TEST_P(Biquad, MatchesTheRecursionOfTheClassGroup)
{
    checkAgainstModel<float>();
    checkAgainstModel<double>();
}

TEST_P(Biquad, SplittingABlockGivesTheSameBits)
{
    checkSplitCalls<float>();
    checkSplitCalls<double>();
}

TEST_P(Biquad, EdgeCases)
{
    checkEdgeCases<float>();
    checkEdgeCases<double>();
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(Biquad);
