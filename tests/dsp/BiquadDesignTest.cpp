// Cascade design: every type's response, evaluated from its coefficients, against the analytic
// response it stands for; the Nyquist clamp per type; section counts, invert and refusals.
#include "dsp/TNWBiquadDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
constexpr double pi = std::numbers::pi;
constexpr double sr = 48000.0;

// Evaluates the cascade on the unit circle: z1 is 1 at DC and -1 at Nyquist, and the section
// responses multiply. Each section is divided with its own a0, so unnormalised sections work too.
// A count of 0 gives unity.
std::complex<double> response(std::vector<TNWBiquadSection> const& s, unsigned count, double f, double rate = sr)
{
    std::complex<double> const z1 = std::polar(1.0, -2.0 * pi * f / rate);
    std::complex<double> const z2 = z1 * z1;
    std::complex<double> h = 1.0;
    for (unsigned i = 0; i < count; ++i)
        h *= (s[i].b0 + s[i].b1 * z1 + s[i].b2 * z2) / (s[i].a0 + s[i].a1 * z1 + s[i].a2 * z2);
    return h;
}

double db(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

// Runs one design into more sections than these tests need and keeps the reported count, so that
// at() leaves the unused tail out.
struct Design
{
    std::vector<TNWBiquadSection> s = std::vector<TNWBiquadSection>(16);
    unsigned count = 0;
    Design(unsigned type, double f, double g, double q, double order, bool invert = false, double rate = sr)
    {
        count = designBiquadCascade(s, type, invert, rate, f, g, q, order);
    }
    std::complex<double> at(double f, double rate = sr) const { return response(s, count, f, rate); }
};

// |H|^2 of the bilinear Butterworth low-pass of order n at fc (prewarped): 1 / (1 + (t / tc)^2n).
double butterworthDb(double f, double fc, unsigned n, bool high)
{
    // Frequencies are compared after the bilinear tan warp, so f = fc gives r = 1 and -3.01 dB for
    // each order n; the high-pass response is the same curve with the ratio inverted.
    double r = std::tan(pi * f / sr) / std::tan(pi * fc / sr);
    if (high)
        r = 1.0 / r;
    return -10.0 * std::log10(1.0 + std::pow(r, 2.0 * n));
}

// Normalised (b0, b1, b2, a1, a2) of the bilinear second-order low-pass 1 / (s^2 + s/Q + 1) at fc.
std::vector<double> bilinearLowPass(double fc, double Q)
{
    // With s = (1 - z^-1) / (K (1 + z^-1)) both polynomials are multiplied out and divided by n,
    // the a0 term. At fc = 12000 K is 1, so for Q = 0.7071 n is 3.4142, b0 is 0.2929, a1 is 0 and
    // a2 is 0.1716.
    double const K = std::tan(pi * fc / sr);
    double const n = 1.0 + K / Q + K * K;
    return {K * K / n, 2.0 * K * K / n, K * K / n, 2.0 * (K * K - 1.0) / n, (1.0 - K / Q + K * K) / n};
}

std::vector<double> normalised(TNWBiquadSection const& s)
{
    return {s.b0 / s.a0, s.b1 / s.a0, s.b2 / s.a0, s.a1 / s.a0, s.a2 / s.a0};
}
} // namespace

TEST(BiquadDesign, SectionCountsAndRefusals)
{
    struct Case
    {
        unsigned type;
        double order;
        unsigned sections;
    };
    // Types 0 and 1 take one section per started pair of orders, so 5 needs 3, and a fraction is
    // dropped (8.9 counts as 8). Types 2 and 3 run a Butterworth filter of half the order twice,
    // so 6 and 8 both need 2 x 2 sections. Types 4 and 12 take one section even at orders 9 and 1.
    Case const cases[] = {{0, 1, 1},   {0, 2, 1}, {0, 3, 2},  {0, 8, 4},  {0, 8.9, 4}, {1, 5, 3}, {2, 2, 1},
                          {2, 4, 2},   {2, 6, 4}, {2, 8, 4},  {3, 2, 1},  {3, 5, 2},   {0, 0, 0}, {0, -3, 0},
                          {0, NAN, 0}, {4, 9, 1}, {12, 1, 1}, {13, 2, 0}, {99, 2, 0}};
    for (Case const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " order " << c.order);
        EXPECT_EQ(biquadCascadeSectionCount(c.type, c.order), c.sections);
        Design d(c.type, 1000, 0, 0.7, c.order);
        EXPECT_EQ(d.count, c.sections);
    }

    // Too small an output: nothing is written and no section is reported.
    std::vector<TNWBiquadSection> small(3, TNWBiquadSection{7, 7, 7, 7, 7, 7});
    // Order 7 needs three second-order sections and one first-order section, 4 in all, against
    // room for 3; the sevens then reveal any partial write.
    EXPECT_EQ(designBiquadCascade(small, 0, false, sr, 1000, 0, 0.7, 7), 0u);
    for (auto const& s : small)
        EXPECT_EQ(s, (TNWBiquadSection{7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(designBiquadCascade(small, 2, false, sr, 1000, 0, 0.7, 8), 0u); // needs 4
    EXPECT_EQ(designBiquadCascade(small, 0, false, sr, 1000, 0, 0.7, 6), 3u); // exactly fits
}

TEST(BiquadDesign, ButterworthSecondOrderIsTheBilinearLowPass)
{
    for (double fc : {100.0, 1000.0, 12000.0})
    {
        // The q of 0.7 must have no effect on type 0: used in place of 1 / sqrt 2 = 0.7071 it
        // would miss the 1e-12 tolerance.
        Design d(0, fc, 0, 0.7, 2);
        ASSERT_EQ(d.count, 1u);
        auto const got = normalised(d.s[0]);
        auto const want = bilinearLowPass(fc, 1.0 / std::sqrt(2.0));
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-12) << "fc " << fc << " coefficient " << i;
        EXPECT_NEAR(db(d.at(fc)), -3.0103, 1e-4);
        EXPECT_NEAR(std::abs(d.at(0)), 1.0, 1e-12);
    }
    // A gain sharpens the resonance: +3 dB gives rho = (2^1)^(1/2) = sqrt 2, so Q = rho / sqrt 2 = 1.
    Design resonant(0, 2000, 3, 0.7, 2);
    auto const got = normalised(resonant.s[0]);
    auto const want = bilinearLowPass(2000, 1.0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << "coefficient " << i;
}

TEST(BiquadDesign, ButterworthOfAnyOrderFollowsTheAnalyticMagnitude)
{
    for (unsigned type : {0u, 1u})
        for (unsigned n = 1; n <= 7; ++n)
        {
            double const fc = 3000.0;
            Design d(type, fc, 0, 0.7, n);
            ASSERT_EQ(d.count, n / 2 + n % 2);
            if (n % 2 == 1) // the first-order section comes last
            {
                EXPECT_EQ(d.s[d.count - 1].b2, 0.0);
                EXPECT_EQ(d.s[d.count - 1].a2, 0.0);
                EXPECT_EQ(d.s[d.count - 1].a0, 1.0);
            }
            // The tolerance is in decibels, so it demands relative accuracy even deep in the stop
            // band: the order 7 low-pass is about 264 dB down at 23000 Hz.
            for (double f : {50.0, 1000.0, 3000.0, 6000.0, 15000.0, 23000.0})
                EXPECT_NEAR(db(d.at(f)), butterworthDb(f, fc, n, type == 1), 1e-8)
                    << "type " << type << " order " << n << " at " << f;
        }
}

TEST(BiquadDesign, HighPassIsTheMirroredLowPassWithOddPowersNegated)
{
    for (unsigned order : {2u, 3u, 6u})
    {
        Design high(1, 5000, 3, 0.7, order);
        // Replacing z by -z moves a response from f to Nyquist - f, here 5000 to 19000 Hz, and
        // negates only the odd-power coefficients b1 and a1.
        Design low(0, sr / 2 - 5000, 3, 0.7, order);
        ASSERT_EQ(high.count, low.count);
        for (unsigned i = 0; i < high.count; ++i)
        {
            TNWBiquadSection m = low.s[i];
            m.b1 = -m.b1;
            m.a1 = -m.a1;
            // The equality is exact: a high-pass worked out by its own formula could differ in the
            // last bits and fail.
            EXPECT_EQ(high.s[i], m) << "order " << order << " section " << i;
        }
    }
}

TEST(BiquadDesign, LinkwitzRileyPairsSumToAnAllPass)
{
    for (double order : {2.0, 4.0, 8.0})
    {
        double const fc = 2500.0;
        // Order 2 sums flat only with one side's polarity flipped, which `invert` gives.
        bool const flip = order == 2.0;
        Design low(2, fc, 0, 0.7, order);
        Design high(3, fc, 0, 0.7, order, flip);
        ASSERT_EQ(low.count, order == 2.0 ? 1u : static_cast<unsigned>(order / 2));
        // Two Butterworth halves at -3.01 dB each give -6.02 dB, an amplitude of one half, so low
        // and high add up to 1 at fc when in phase.
        EXPECT_NEAR(db(low.at(fc)), -6.0206, 1e-4) << "order " << order;
        EXPECT_NEAR(db(high.at(fc)), -6.0206, 1e-4) << "order " << order;
        for (double f : {20.0, 700.0, 2500.0, 5000.0, 20000.0})
            EXPECT_NEAR(std::abs(low.at(f) + high.at(f)), 1.0, 1e-9) << "order " << order << " at " << f;
    }
    // The repeats follow the first sections: order 6 is (second, first, second, first).
    Design d(2, 1000, 0, 0.7, 6);
    ASSERT_EQ(d.count, 4u);
    EXPECT_EQ(d.s[2], d.s[0]);
    EXPECT_EQ(d.s[3], d.s[1]);
    EXPECT_EQ(d.s[1].a2, 0.0);
    // Order 2 is the q = 0.5 cookbook pair.
    EXPECT_EQ(Design(2, 1000, 0, 3, 2).s[0], Design(10, 1000, 0, 0.5, 1).s[0]);
    EXPECT_EQ(Design(3, 1000, 5, 3, 2).s[0], Design(11, 1000, 0, 0.5, 1).s[0]);
}

TEST(BiquadDesign, SingleSectionTypesMeetTheirDefiningGains)
{
    struct Probe
    {
        double f;
        double dB;
    };
    struct Case
    {
        char const* name;
        unsigned type;
        double f, g, q;
        std::vector<Probe> probes;
    };
    double const nyq = sr / 2;
    // Each type is probed where its gain is known outright, such as a shelf at both ends. The
    // slope of 100 must be limited and still reach 12 dB at DC. Zeros of a response, such as the
    // low-pass at Nyquist, are left out because their level is minus infinity.
    Case const cases[] = {
        {"low shelf +12", 4, 1000, 12, 1, {{0, 12}, {nyq, 0}}},
        {"low shelf -9", 4, 300, -9, 0.5, {{0, -9}, {nyq, 0}}},
        {"high shelf +12", 5, 4000, 12, 1, {{0, 0}, {nyq, 12}}},
        {"high shelf -6", 5, 8000, -6, 2, {{0, 0}, {nyq, -6}}},
        {"shelf slope beyond its limit", 4, 1000, 12, 100, {{0, 12}, {nyq, 0}}},
        {"peak +9", 6, 2000, 9, 2, {{2000, 9}, {0, 0}, {nyq, 0}}},
        {"peak -12", 6, 500, -12, 0.7, {{500, -12}, {0, 0}, {nyq, 0}}},
        {"band-pass +6", 7, 3000, 6, 1.5, {{3000, 6}}},
        {"band-pass 0", 7, 300, 0, 4, {{300, 0}}},
        {"all-pass", 8, 1000, 0, 1, {{0, 0}, {1000, 0}, {10000, 0}, {nyq, 0}}},
        {"gain -20", 9, 1000, -20, 1, {{0, -20}, {5000, -20}}},
        {"low-pass", 10, 1000, 0, 1 / std::sqrt(2.0), {{1000, -3.0103}, {0, 0}}},
        {"high-pass", 11, 1000, 0, 1 / std::sqrt(2.0), {{1000, -3.0103}, {nyq, 0}}},
        {"notch", 12, 1000, 0, 2, {{0, 0}, {nyq, 0}}},
    };
    for (Case const& c : cases)
    {
        Design d(c.type, c.f, c.g, c.q, 1);
        ASSERT_EQ(d.count, 1u) << c.name;
        for (Probe const& p : c.probes)
            EXPECT_NEAR(db(d.at(p.f)), p.dB, 1e-4) << c.name << " at " << p.f;
    }
    EXPECT_LT(std::abs(Design(12, 1000, 0, 2, 1).at(1000)), 1e-9);
    // The all-pass inverts at DC and passes Nyquist unchanged.
    EXPECT_NEAR(Design(8, 1000, 0, 1, 1).at(0).real(), -1.0, 1e-12);
    EXPECT_NEAR(Design(8, 1000, 0, 1, 1).at(sr / 2).real(), 1.0, 1e-12);
}

TEST(BiquadDesign, ShelfSlopeAtItsLimitStaysFinite)
{
    // The slope limit puts the square root's argument at exactly 0, where rounding used to give a
    // slightly negative value and NaN coefficients for about one gain in five.
    for (unsigned type : {4u, 5u})
        for (double g = -30.0; g <= 30.0; g += 0.05)
        {
            // Adding 0.05 repeatedly may land near 0 rather than exactly on it; zero gain has its
            // own test below.
            if (std::abs(g) < 1e-9)
                continue;
            // A slope of 1e9 lies beyond the limit for each gain in the sweep, so the limited case
            // is the one tested.
            Design d(type, 1000, g, 1e9, 1);
            double const edge = type == 4 ? 0.0 : sr / 2;
            ASSERT_TRUE(std::isfinite(d.s[0].b0) && std::isfinite(d.s[0].a0)) << "type " << type << " gain " << g;
            ASSERT_NEAR(db(d.at(edge)), g, 1e-6) << "type " << type << " gain " << g;
        }
}

TEST(BiquadDesign, ShelfAtZeroGainIsUnityForAnySlope)
{
    // Equality with the default section is exact and includes slope 0, by which the usual shelf
    // formula divides.
    for (unsigned type : {4u, 5u})
        for (double q : {0.0, 0.1, 1.0, 30.0})
            EXPECT_EQ(Design(type, 1000, 0, q, 1).s[0], TNWBiquadSection{}) << "type " << type << " q " << q;
}

TEST(BiquadDesign, NyquistClampOnlyWhereTheFrequencyIsClamped)
{
    // The clamp is 0.99 x 24000 = 23760 Hz. The probe at 23950 lies between it and Nyquist, so a
    // clamped type gives the very same design for both and an unclamped type does not.
    double const clamp = 0.99 * sr / 2;
    double const above = 23950.0;
    struct Case
    {
        unsigned type;
        double order;
        bool clamped;
    };
    // Order 2 of types 2 and 3 is unclamped like types 10 and 11, whose sections it reproduces,
    // while their order 4 is clamped.
    Case const cases[] = {{0, 2, true},  {0, 3, true},  {1, 4, true},   {2, 4, true},   {3, 4, true},
                          {4, 1, true},  {5, 1, true},  {6, 1, true},   {2, 2, false},  {3, 2, false},
                          {7, 1, false}, {8, 1, false}, {10, 1, false}, {11, 1, false}, {12, 1, false}};
    for (Case const& c : cases)
    {
        Design a(c.type, above, 6, 0.8, c.order);
        Design b(c.type, clamp, 6, 0.8, c.order);
        ASSERT_EQ(a.count, b.count);
        bool same = true;
        for (unsigned i = 0; i < a.count; ++i)
            same = same && a.s[i] == b.s[i];
        EXPECT_EQ(same, c.clamped) << "type " << c.type << " order " << c.order;
    }
}

TEST(BiquadDesign, InvertFlipsOnlyTheFirstNumerator)
{
    for (unsigned type : {0u, 2u, 6u})
    {
        Design plain(type, 1500, 4, 0.9, 4);
        Design flipped(type, 1500, 4, 0.9, 4, true);
        ASSERT_EQ(plain.count, flipped.count);
        ASSERT_GE(plain.count, 1u);
        // One negated numerator flips the whole cascade; negating both sections of type 0 or 2
        // would cancel out, as -1 x -1 = 1.
        TNWBiquadSection first = plain.s[0];
        first.b0 = -first.b0;
        first.b1 = -first.b1;
        first.b2 = -first.b2;
        EXPECT_EQ(flipped.s[0], first) << "type " << type;
        for (unsigned i = 1; i < plain.count; ++i)
            EXPECT_EQ(flipped.s[i], plain.s[i]) << "type " << type << " section " << i;
        EXPECT_NEAR(std::abs(flipped.at(700) + plain.at(700)), 0.0, 1e-12);
    }
}
