// Sums of squares, means and dot products: bit for bit the blocked sums of each class (number of
// accumulators, lane tree, remainder added last), at every length around the block sizes, aligned
// and one element off.
#include "tests/vector/signal/SignalReference.h"

#include <xmmintrin.h>

using namespace tnwtest;

namespace
{
// Runs the reduction kernels of each SIMD class and compares them with reference sums that add in
// the same order. Floating-point addition is not associative, so exact equality needs the
// reference to follow the class's block shape, which is passed to it as narrow or wide. One test
// sweeps these lengths at two offsets, and the others cover a result stored inside the input,
// empty input, values chosen to reveal the order of addition, and the rounding of large counts.
std::vector<unsigned> const reductionLengths{0,  1,  2,  3,  4,  5,  7,  8,   9,   15,  16,
                                             17, 31, 32, 33, 63, 64, 65, 100, 257, 1000};
}

// The sums of squares and the means are modelled with the narrow shape, the dot products with the
// wide one.
class Reductions : public SimdClassTest
{
protected:
    template <typename T>
    void checkAgainstModel(unsigned n, unsigned offset)
    {
        GuardedBuffer<T> ba(n), bb(n), bc(n);
        T* a = ba.at(offset);
        T* b = bb.at(offset);
        T* c = bc.at(offset);
        auto const va = testValues<T>(n, 1), vb = testValues<T>(n, 2), vc = testValues<T>(n, 3);
        std::copy(va.begin(), va.end(), a);
        std::copy(vb.begin(), vb.end(), b);
        std::copy(vc.begin(), vc.end(), c);
        Shape const narrow = narrowShape<T>(cls());
        Shape const wide = wideShape<T>(cls());
        std::string const where = std::string(cls().name) + " " + typeName<T>() + " n=" + std::to_string(n)
                                  + (offset ? " one element off" : " aligned");

        // The result is set to -1 before each call. A sum of squares cannot be negative, so a
        // kernel that wrote nothing would show.
        T r = T(-1);
        simd->sumSq(a, &r, n);
        T const sq = refSumSq(a, n, narrow);
        expectSame(sq, r, where + " sumSq");
        r = T(-1);
        simd->meanSq(a, &r, n);
        // The mean square is expected to be the very same sum followed by one division, so it
        // reuses sq. At n = 0 a zero sum gives 0/0, which is NaN.
        expectSame(sq / static_cast<T>(n), r, where + " meanSq");
        r = T(-1);
        simd->mean(a, &r, n);
        expectSame(refMean(a, n, narrow), r, where + " mean");
        r = T(-1);
        simd->dotProduct(a, b, &r, n);
        expectSame(refDot(a, b, n, wide), r, where + " dotProduct");
        T r1 = T(-1), r2 = T(-1);
        // The third array is the shared factor: the first result is a with c, the second b with c.
        simd->dotProduct2(a, b, c, &r1, &r2, n);
        expectSame(refDot(a, c, n, wide), r1, where + " dotProduct2 first");
        expectSame(refDot(b, c, n, wide), r2, where + " dotProduct2 second");
    }

    /// Results pointing into the input: the running sums live in locals, so the input element the
    /// result overwrites is read with its old value.
    template <typename T>
    void checkResultInsideInput(unsigned n)
    {
        auto const va = testValues<T>(n, 4), vb = testValues<T>(n, 5);
        Shape const narrow = narrowShape<T>(cls());
        Shape const wide = wideShape<T>(cls());
        std::string const where = std::string(cls().name) + " " + typeName<T>() + " n=" + std::to_string(n);
        // First, middle and last element, for n = 33 the positions 0, 16 and 32. The count must be
        // at least 1, since n - 1 would wrap around for 0.
        for (unsigned at : {0u, n / 2, n - 1})
        {
            std::vector<T> a = va, b = vb;
            simd->mean(a.data(), &a[at], n);
            // The reference reads the untouched va, because a now holds the result in one of its
            // elements.
            expectSame(refMean(va.data(), n, narrow), a[at], where + " mean into input " + std::to_string(at));
            a = va;
            simd->sumSq(a.data(), &a[at], n);
            expectSame(refSumSq(va.data(), n, narrow), a[at], where + " sumSq into input " + std::to_string(at));
            a = va;
            // This result goes into b, which is copied afresh on each pass and so needs no
            // restoring.
            simd->dotProduct(a.data(), b.data(), &b[at], n);
            expectSame(refDot(va.data(), vb.data(), n, wide), b[at], where + " dotProduct into input");
        }
    }
};

TEST_P(Reductions, MatchTheBlockedSumsAtEveryLengthAndOffset)
{
    for (unsigned n : reductionLengths)
        for (unsigned offset : {0u, 1u})
        {
            checkAgainstModel<float>(n, offset);
            checkAgainstModel<double>(n, offset);
        }
}

TEST_P(Reductions, ResultMayPointIntoTheInput)
{
    for (unsigned n : {5u, 33u, 100u})
    {
        checkResultInsideInput<float>(n);
        checkResultInsideInput<double>(n);
    }
}

TEST_P(Reductions, EmptyInputWritesZeroSumsAndNaNMeans)
{
    float f = -1.0f, f2 = -1.0f;
    simd->sumSq(static_cast<float const*>(nullptr), &f, 0);
    // Comparing bits demands +0, where == would also accept -0.
    EXPECT_EQ(bitsOf(f), bitsOf(0.0f));
    simd->dotProduct(static_cast<float const*>(nullptr), nullptr, &f, 0);
    EXPECT_EQ(bitsOf(f), bitsOf(0.0f));
    f = -1.0f;
    simd->dotProduct2(static_cast<float const*>(nullptr), nullptr, nullptr, &f, &f2, 0);
    EXPECT_EQ(bitsOf(f), bitsOf(0.0f));
    EXPECT_EQ(bitsOf(f2), bitsOf(0.0f));
    simd->mean(static_cast<float const*>(nullptr), &f, 0);
    EXPECT_TRUE(std::isnan(f));
    f = -1.0f;
    simd->meanSq(static_cast<float const*>(nullptr), &f, 0);
    EXPECT_TRUE(std::isnan(f));

    double d = -1.0, d2 = -1.0;
    simd->sumSq(static_cast<double const*>(nullptr), &d, 0);
    EXPECT_EQ(bitsOf(d), bitsOf(0.0));
    simd->dotProduct2(static_cast<double const*>(nullptr), nullptr, nullptr, &d, &d2, 0);
    EXPECT_EQ(bitsOf(d), bitsOf(0.0));
    EXPECT_EQ(bitsOf(d2), bitsOf(0.0));
    simd->mean(static_cast<double const*>(nullptr), &d, 0);
    EXPECT_TRUE(std::isnan(d));
    d = -1.0;
    simd->meanSq(static_cast<double const*>(nullptr), &d, 0);
    EXPECT_TRUE(std::isnan(d));
}

// Cases where the block structure decides the value: TNWSSE41 takes them in one block, the other
// classes sum them sequentially from +0.
TEST_P(Reductions, BlockStructureShowsInTheResult)
{
    using Run = std::function<float(TNWSIMD const&, std::vector<float> const&)>;
    auto const n = [](std::vector<float> const& a) { return static_cast<unsigned>(a.size()); };
    Run const mean = [&](TNWSIMD const& s, std::vector<float> const& a) {
        float r;
        s.mean(a.data(), &r, n(a));
        return r;
    };
    Run const sumSq = [&](TNWSIMD const& s, std::vector<float> const& a) {
        float r;
        s.sumSq(a.data(), &r, n(a));
        return r;
    };
    Run const dotWithOnes = [&](TNWSIMD const& s, std::vector<float> const& a) {
        // Multiplying by ones keeps each value exact, so the result depends only on the order in
        // which dotProduct adds.
        std::vector<float> const ones(a.size(), 1.0f);
        float r;
        s.dotProduct(a.data(), ones.data(), &r, n(a));
        return r;
    };
    struct Case
    {
        char const* what;
        Run run;
        std::vector<float> a;
        float sse;
        float others;
    };
    // 2^24, from where neighbouring floats are 2 apart: adding 1 rounds back to 2^24, while adding
    // 2 is exact.
    float const big = 16777216.0f;
    // One by one, each 1 added to big is lost, so the mean is 2^24 / 4 = 4194304. In lanes 1 + 1 =
    // 2 forms first and survives, giving 16777218 / 4 = 4194304.5. In the dot product big and -big
    // share a lane and cancel, leaving 2 + 2 + 2 = 6, while in sequence the first three ones
    // vanish and 3 remains. For sumSq, 4096 squared is 2^24 again.
    std::vector<Case> const cases{
        {"mean", mean, {big, 1, 1, 1}, 4194304.5f, 4194304.0f},
        {"dotProduct with ones", dotWithOnes, {big, 1, 1, 1, -big, 1, 1, 1}, 6.0f, 3.0f},
        {"sumSq", sumSq, {4096.0f, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 16777218.0f, 16777216.0f},
    };
    // An alignment of 16 selects the column of block results.
    bool const sse = cls().alignment == 16;
    for (auto const& c : cases)
        EXPECT_EQ(c.run(*simd, c.a), sse ? c.sse : c.others) << cls().name << " " << c.what;
}

// The count divides as n rounded to nearest, whatever MXCSR's rounding mode: 2^24 + 3 is 16777220
// as a float, so one 1 among zeros gives 1/16777220 rounded in the caller's mode.
TEST_P(Reductions, LargeCountsRoundToNearestInEveryMode)
{
    // 16777219 lies halfway between the floats 16777218 and 16777220, and the tie goes to the even
    // significand, 16777220. Converting in the round-down mode would give 16777218 instead.
    unsigned const n = (1u << 24) + 3u;
    std::vector<float> a(n, 0.0f);
    // A single 1 among zeros sums exactly in every mode, and its square is 1 too, so only the
    // division rounds and both means share one expected value.
    a[0] = 1.0f;
    unsigned const saved = _mm_getcsr();
    for (unsigned mode : {_MM_ROUND_NEAREST, _MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO})
    {
        // The mask clears the two rounding bits before the new mode goes in. Without it, a mode
        // already set would merge with the new one: down (0x2000) or-ed with up (0x4000) reads as
        // toward zero (0x6000).
        _mm_setcsr((saved & ~0x6000u) | mode);
        volatile float one = 1.0f, count = 16777220.0f; // volatile: divided at run time, in this mode
        float const expected = one / count;
        float mean = 0, meanSq = 0;
        simd->mean(a.data(), &mean, n);
        simd->meanSq(a.data(), &meanSq, n);
        // Restored before the expectations, so that the test framework and the code after it run
        // in the caller's mode.
        _mm_setcsr(saved);
        EXPECT_EQ(expected, mean) << cls().name << " mode " << mode;
        EXPECT_EQ(expected, meanSq) << cls().name << " mode " << mode;
    }
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(Reductions);
