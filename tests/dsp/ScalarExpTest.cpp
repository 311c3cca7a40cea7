// The inline exponential of the serial recursions against the exact value (long double) and the
// C library, over its whole fast range and at its edges and special values.
#include "dsp/TNWScalarExp.h"

#include "tests/support/UlpDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

TEST(ScalarExp, WithinOneUlpOverItsRange)
{
    std::mt19937_64 random(7);
    // Dense near 0, where the compressor's exponents sit, and across the whole fast range.
    for (double const width : {1e-6, 1e-3, 0.5, 5.0, 50.0, 700.0})
    {
        std::uniform_real_distribution<double> draw(-width, width);
        double worst = 0.0, worstX = 0.0;
        for (int i = 0; i < 400000; ++i)
        {
            double const x = draw(random);
            double const d = tnwtest::ulpDistance(tnw::scalarExp(x), std::exp(static_cast<long double>(x)));
            if (d > worst)
                worst = d, worstX = x;
        }
        EXPECT_LE(worst, 1.0) << "width " << width << " at x = " << worstX;
    }
    // Table boundaries and exact points.
    for (int k = -90000; k <= 90000; k += 7)
    {
        double const x = double(k) * (0.6931471805599453 / 128.0);
        EXPECT_LE(tnwtest::ulpDistance(tnw::scalarExp(x), std::exp(static_cast<long double>(x))), 1.0) << x;
    }
    EXPECT_EQ(tnw::scalarExp(0.0), 1.0);
    EXPECT_EQ(tnw::scalarExp(-0.0), 1.0);
}

TEST(ScalarExp, EdgesAndSpecialValuesAsTheLibrary)
{
    double const inf = std::numeric_limits<double>::infinity();
    for (double const x : {699.999, 700.0, 709.7, 710.0, 1e300, -699.999, -700.0, -708.0, -740.0, -746.0, -1e300})
        EXPECT_LE(tnwtest::ulpDistance(tnw::scalarExp(x), std::exp(static_cast<long double>(x))), 1.0) << x;
    EXPECT_EQ(tnw::scalarExp(inf), inf);
    EXPECT_EQ(tnw::scalarExp(-inf), 0.0);
    EXPECT_TRUE(std::isnan(tnw::scalarExp(std::numeric_limits<double>::quiet_NaN())));
}

TEST(ScalarExp, PairLanesEqualTheSingleForm)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> draw(-720.0, 720.0); // fast range and fallback
    double const inf = std::numeric_limits<double>::infinity();
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (int i = 0; i < 200000; ++i)
    {
        double const x0 = i % 1000 == 0 ? inf : draw(random) * (i % 2 ? 1.0 : 1e-3);
        double const x1 = i % 777 == 0 ? std::numeric_limits<double>::quiet_NaN() : draw(random);
        tnw::DoublePair const r = tnw::scalarExp(tnw::DoublePair{x0, x1});
        ASSERT_TRUE(same(r[0], tnw::scalarExp(x0))) << x0;
        ASSERT_TRUE(same(r[1], tnw::scalarExp(x1))) << x1;
    }
}
