// Random generator: the MT19937 reference value, equality with the standard uniform real
// distribution, the [0, 1) bound at the largest draws, fill and device seeding.
#include "dsp/TNWRandom.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(Random, SeededEngineIsTheReferenceMersenneTwister)
{
    TNWRandom r;
    r.seed(5489);
    std::uint32_t x = 0;
    // Only the 10000th output is kept. The C++ standard gives this value for std::mt19937 with its
    // default seed, 5489.
    for (int i = 0; i < 10000; ++i)
        x = r.next();
    EXPECT_EQ(x, 4123659995u);
}

TEST(Random, NextDoubleEqualsTheStandardUniformRealDistribution)
{
    struct Range
    {
        double a, b;
    };
    for (Range range : {Range{0, 1}, Range{-3, 5}, Range{1e6, -2.5}})
    {
        TNWRandom r;
        r.seed(12345);
        std::mt19937 reference(12345);
        std::uniform_real_distribution<double> dist(range.a, range.b);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(r.nextDouble(range.a, range.b), dist(reference)) << "draw " << i;
        // The raw outputs line up afterwards too: exactly two words per draw.
        EXPECT_EQ(r.next(), reference());
    }
}

TEST(Random, FillDrawsInOrderAndNothingForZero)
{
    TNWRandom a, b;
    a.seed(7);
    b.seed(7);
    std::vector<double> out(5, -1.0);
    // A count of 0 must neither write nor draw; a draw here would put a out of step with b in the
    // loop below.
    a.fill(out.data(), 0, 0, 1);
    EXPECT_EQ(out, std::vector<double>(5, -1.0));
    a.fill(out.data(), 5, -1, 1);
    for (double v : out)
    {
        EXPECT_EQ(v, b.nextDouble(-1, 1));
        EXPECT_GE(v, -1.0);
        EXPECT_LT(v, 1.0);
    }
    EXPECT_EQ(a.next(), b.next());
    // Equal bounds leave a range of width zero, so the result is the bound itself.
    EXPECT_EQ(a.nextDouble(2, 2), 2.0);
}

TEST(Random, LargestDrawsStayBelowOne)
{
    EXPECT_LT(TNWRandom::unitFromWords(0xFFFFFFFFu, 0xFFFFFFFFu), 1.0);
    // The second word is the high half, as the 0.5 and 2^-64 cases show. All ones would be 1 -
    // 2^-64, which rounds to 1.0 as a double, so the result must be held to the largest double
    // below 1.
    EXPECT_EQ(TNWRandom::unitFromWords(0xFFFFFFFFu, 0xFFFFFFFFu), std::nextafter(1.0, 0.0));
    EXPECT_EQ(TNWRandom::unitFromWords(0, 0), 0.0);
    EXPECT_EQ(TNWRandom::unitFromWords(0, 0x80000000u), 0.5);
    EXPECT_EQ(TNWRandom::unitFromWords(1, 0), 0x1p-64);
}

TEST(Random, FreshGeneratorsDiffer)
{
    TNWRandom a, b;
    std::vector<std::uint32_t> x, y;
    // Neither generator is seeded here. Eight words each make a chance match practically
    // impossible.
    for (int i = 0; i < 8; ++i)
    {
        x.push_back(a.next());
        y.push_back(b.next());
    }
    EXPECT_NE(x, y);
}
