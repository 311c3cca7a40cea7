// The platform routines that the DSP calls directly: strides (negative ones walk backwards from
// the address given), scalars by address, the conjugate option of the complex product, strided
// copies with negative increments, split/interleave and index offsets in scanning order.
#include "platform/maths/TNWPlatformVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace P = tnw::platform;

TEST(PlatformRoutines, StridesAndScalarsByAddress)
{
    float const a[6] = {1, 2, 3, 4, 5, 6};
    float out[3] = {};
    float const s = 10;
    P::mulScalar(a + 5, -2, &s, out, 1, 3); // a[5], a[3], a[1]
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{60, 40, 20}));

    double const x[3] = {1, 2, 3};
    double const lo = 1.5, hi = 2.5;
    double c[6] = {9, 9, 9, 9, 9, 9};
    P::clip(x, 1, &lo, &hi, c + 4, -2, 3); // written backwards, every second element
    EXPECT_EQ(std::vector<double>(c, c + 6), (std::vector<double>{2.5, 9, 2, 9, 1.5, 9}));

    double r[4] = {5, 6, 7, 8};
    P::reverse(r, 2, 2); // elements 0 and 2
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{7, 6, 5, 8}));
}

TEST(PlatformRoutines, ComplexProductAndConjugate)
{
    float ar[1] = {1}, ai[1] = {2}, br[1] = {3}, bi[1] = {4}, cr[1], ci[1];
    P::SplitComplex<float> const a{ar, ai}, b{br, bi}, c{cr, ci};
    P::complexMul(&a, 1, &b, 1, &c, 1, 1, 1);
    EXPECT_EQ(cr[0], -5.0f);
    EXPECT_EQ(ci[0], 10.0f);
    P::complexMul(&a, 1, &b, 1, &c, 1, 1, -1); // (1 - 2i)(3 + 4i)
    EXPECT_EQ(cr[0], 11.0f);
    EXPECT_EQ(ci[0], -2.0f);
    P::complexMul(&a, 1, &b, 1, &c, 1, 1, 0); // anything but -1: the plain product
    EXPECT_EQ(cr[0], -5.0f);
}

TEST(PlatformRoutines, StridedCopyWithNegativeIncrementsStartsAtTheFarEnd)
{
    double const x[3] = {1, 2, 3};
    double y[3] = {};
    P::copyStrided(3, x, 1, y, -1);
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{3, 2, 1}));
    float const xf[4] = {1, 2, 3, 4};
    float yf[2] = {};
    P::copyStrided(2, xf, -2, yf, 1);
    EXPECT_EQ(yf[0], 3.0f);
    EXPECT_EQ(yf[1], 1.0f);
    P::copyStrided(0, xf, 1, yf, 1);
    EXPECT_EQ(yf[0], 3.0f);
}

TEST(PlatformRoutines, SplitAndInterleave)
{
    float const c[6] = {1, 2, 3, 4, 5, 6};
    float re[3], im[3];
    P::SplitComplex<float> const z{re, im};
    P::interleavedToSplit(c, 2, &z, 1, 3);
    EXPECT_EQ(std::vector<float>(re, re + 3), (std::vector<float>{1, 3, 5}));
    EXPECT_EQ(std::vector<float>(im, im + 3), (std::vector<float>{2, 4, 6}));
    float back[6] = {};
    P::splitToInterleaved(&z, 1, back, 2, 3);
    EXPECT_EQ(std::vector<float>(back, back + 6), std::vector<float>(c, c + 6));
}

TEST(PlatformRoutines, ExtremeOffsetsFollowTheStride)
{
    double const v[5] = {1, 7, 3, 7, 2};
    double m = 0;
    long offset = 99;
    P::maxValueIndex(v, 1, &m, &offset, 5);
    EXPECT_EQ(m, 7.0);
    EXPECT_EQ(offset, 1);
    P::maxValueIndex(v + 4, -1, &m, &offset, 5); // from the end: the first met is v[3]
    EXPECT_EQ(offset, -1);
    P::minValueIndex(v, 2, &m, &offset, 3); // v[0], v[2], v[4]
    EXPECT_EQ(m, 1.0);
    EXPECT_EQ(offset, 0);
    P::maxValueIndex(v, 1, &m, &offset, 0);
    EXPECT_EQ(offset, 0);
}

TEST(PlatformRoutines, FillsRampsAndRunningSumsWithStrides)
{
    int c[5] = {};
    int const v = -3;
    P::fillInt(&v, c, 2, 3);
    EXPECT_EQ(std::vector<int>(c, c + 5), (std::vector<int>{-3, 0, -3, 0, -3}));
    double const start = 1, step = 0.5;
    double r[4] = {};
    P::ramp(&start, &step, r, 2, 2);
    EXPECT_EQ(r[2], 1.5);
    float const in[3] = {9, 1, 2};
    float const scale = 3;
    float out[3];
    P::runningSum(in, 1, &scale, out, 1, 3);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{0, 3, 9}));
}
