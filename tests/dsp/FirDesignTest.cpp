// FIR design: magnitude-to-FIR (linear and minimum phase), the Kaiser window and the converter's
// filter specification and taps.
#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWKaiserWindow.h"
#include "dsp/TNWMagnitudeToFIR.h"
#include "dsp/TNWSRC.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
// Returns the impulse response for the given bins, sized by getLength() rather than n because the
// object may round n up. Callers pass n / 2 bins, so the Nyquist slot at index n / 2 is left
// unset.
std::vector<double> design(unsigned n, bool linear, bool decibels, std::vector<double> const& bins)
{
    TNWMagnitudeToFIR fir(nullptr, n, linear);
    for (unsigned k = 0; k < bins.size(); ++k)
        fir.magnitudes[k] = bins[k];
    std::vector<double> out(fir.getLength());
    fir.computeImpulseResponse(out.data(), decibels);
    return out;
}

// |DFT| of x (zero-padded to n) at bin k.
double magnitudeAt(std::vector<double> const& x, unsigned n, unsigned k)
{
    // A direct sum over the samples present, which is what zero-padding to n amounts to. The angle
    // starts from a double, so k * i is never multiplied as unsigned and can't wrap.
    std::complex<double> s = 0;
    for (unsigned i = 0; i < x.size(); ++i)
        s += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * k * i / n);
    return std::abs(s);
}

// Sums ((x / 2)^k / k!)^2 for k = 0 to 32, which makes 33 terms. Each pass turns the last
// unsquared term into the next one: x = 2 gives terms 1, 1, 0.5, so the sum runs 1, 2, 2.25.
long double seriesI0(long double x)
{
    long double term = 1, sum = 1;
    for (int k = 1; k <= 32; ++k)
    {
        term *= (x / 2) / k;
        sum += term * term;
    }
    return sum;
}
} // namespace

TEST(MagnitudeToFIR, FlatMagnitudesGiveAUnitImpulseAtHalfOrAtZero)
{
    for (bool linear : {true, false})
        for (bool decibels : {false, true})
        {
            // A gain of 1 and a level of 0 dB describe the same flat curve, so both units must
            // give the same impulse.
            auto const out = design(64, linear, decibels, std::vector<double>(32, decibels ? 0.0 : 1.0));
            // Linear phase centres the response at n / 2 = 32; minimum phase has no delay and
            // starts at index 0.
            unsigned const peak = linear ? 32 : 0;
            for (unsigned i = 0; i < out.size(); ++i)
                EXPECT_NEAR(out[i], i == peak ? 1.0 : 0.0, 1e-12)
                    << "linear " << linear << " dB " << decibels << " index " << i;
        }
}

TEST(MagnitudeToFIR, DecibelsEqualLinearAndTheNyquistBinIsNeverTheCallers)
{
    std::vector<double> linearBins(128), dbBins(128);
    for (unsigned k = 0; k < 128; ++k)
    {
        dbBins[k] = -0.2 * k + 3.0 * std::sin(0.1 * k);
        linearBins[k] = std::pow(10.0, dbBins[k] / 20.0);
    }
    for (bool linear : {true, false})
    {
        // One object serves both units. The bins are written again before the second call, so the
        // test doesn't rely on computing to leave them intact.
        TNWMagnitudeToFIR fir(nullptr, 256, linear);
        std::vector<double> a(256), b(256);
        for (unsigned k = 0; k < 128; ++k)
            fir.magnitudes[k] = linearBins[k];
        fir.magnitudes[128] = 1e6; // the caller's bin half: ignored
        fir.computeImpulseResponse(a.data(), false);
        for (unsigned k = 0; k < 128; ++k)
            fir.magnitudes[k] = dbBins[k];
        // Extreme the other way from the 1e6 above: if either value were read, the two responses
        // would differ by far more than 1e-12.
        fir.magnitudes[128] = -1e6;
        fir.computeImpulseResponse(b.data(), true);
        for (unsigned i = 0; i < 256; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-12) << "linear " << linear << " index " << i;
    }
}

TEST(MagnitudeToFIR, MinimumPhaseMatchesTheCurveAndConcentratesEnergyEarly)
{
    // 1024 bins of a 2048-point design at 48 kHz: flat to 1 kHz, then -12 dB per octave to -48 dB.
    unsigned const N = 2048, half = N / 2;
    std::vector<double> db(half);
    for (unsigned k = 0; k < half; ++k)
    {
        double const f = std::max(1.0, k * 48000.0 / N);
        // Bins are 23.4375 Hz apart. Bin 128 is 3000 Hz and gets -12 * log2(3), about -19 dB; the
        // floor of -48 dB is reached at 16 kHz.
        db[k] = f <= 1000.0 ? 0.0 : std::max(-48.0, -12.0 * std::log2(f / 1000.0));
    }
    auto const minimum = design(N, false, true, db);
    auto const linear = design(N, true, true, db);

    // Every seventh bin is compared up to 819, about 19.2 kHz; the top fifth of the band is left
    // unchecked.
    for (unsigned k = 0; k <= static_cast<unsigned>(0.8 * half); k += 7)
        EXPECT_NEAR(20.0 * std::log10(magnitudeAt(minimum, N, k)), db[k], 0.1) << "bin " << k;

    double total = 0;
    for (double v : linear)
        total += v * v;
    double eMin = 0, eLin = 0;
    // Among responses with the same magnitudes, the minimum-phase one has gathered at least as
    // much energy by every sample. The slack is relative to the total, as the two designs agree
    // only within numerical error.
    for (unsigned i = 0; i < N; ++i)
    {
        eMin += minimum[i] * minimum[i];
        eLin += linear[i] * linear[i];
        ASSERT_GE(eMin, eLin - 1e-6 * total) << "prefix " << i;
    }
}

TEST(MagnitudeToFIR, LengthZeroAndComputingAllocateNothing)
{
    TNWMagnitudeToFIR empty(nullptr, 0, false);
    EXPECT_EQ(empty.getLength(), 0u);
    // With a length of 0 there is nothing to write, so a null output must be accepted.
    empty.computeImpulseResponse(nullptr, true);

    double rate = 48000;
    TNWMagnitudeToFIR fir(&rate, 1000, false);
    EXPECT_EQ(fir.getLength(), 1024u);
    std::vector<double> out(1024);
    // Read after the object and the output vector exist, so only filling the bins and computing
    // are counted.
    auto const before = CountingAllocator::allocations();
    for (unsigned k = 0; k < 512; ++k)
        fir.magnitudes[k] = -0.05 * k;
    fir.computeImpulseResponse(out.data(), true);
    EXPECT_EQ(CountingAllocator::allocations(), before);
}

TEST(KaiserWindow, HalfWindowIsTheReversedFirstHalfOfAFullWindowWithEndsOneOverI0)
{
    for (double beta : {0.0, 5.0, 13.58766, 120.0})
        for (unsigned n : {2u, 3u, 17u, 256u})
        {
            // An odd full length of 2n - 1 puts the peak on sample n - 1. For n = 3 the full
            // window has 5 points, and half[0] pairs with full[2], half[2] with full[0].
            std::vector<double> half(n), full(2 * n - 1);
            kaiserWindow(half.data(), n, true, beta);
            kaiserWindow(full.data(), 2 * n - 1, false, beta);
            double const end = static_cast<double>(1.0L / seriesI0(beta));
            EXPECT_DOUBLE_EQ(half[0], 1.0);
            EXPECT_NEAR(half[n - 1], end, end * 1e-12);
            EXPECT_NEAR(full[0], end, end * 1e-12);
            EXPECT_NEAR(full[2 * n - 2], end, end * 1e-12);
            EXPECT_DOUBLE_EQ(full[n - 1], 1.0);
            // The window peaks at 1, so this tolerance is in effect absolute. The tiny end values
            // at large beta are held by the relative checks above.
            for (unsigned i = 0; i < n; ++i)
                EXPECT_NEAR(half[i], full[n - 1 - i], 1e-14 * std::max(1.0, full[n - 1 - i]))
                    << "beta " << beta << " n " << n << " i " << i;
        }
}

TEST(KaiserWindow, MatchesTheBesselFunctionAtTheConvertersShape)
{
    double const beta = 13.58766;
    unsigned const n = 521;
    std::vector<double> w(n);
    kaiserWindow(w.data(), n, false, beta);
    double const i0 = std::cyl_bessel_i(0.0, beta);
    double const m = n - 1;
    for (unsigned i = 0; i < n; ++i)
    {
        // Equals beta * sqrt(1 - (2i / m - 1)^2), but the root's argument is exactly 0 at both
        // ends. At i = 260 of m = 520 the root is 260, the argument is beta and the ratio is 1.
        double const expected = std::cyl_bessel_i(0.0, beta * (2.0 / m) * std::sqrt(m * i - double(i) * i)) / i0;
        EXPECT_NEAR(w[i], expected, 1e-12) << i;
    }
}

TEST(KaiserWindow, IsDefinedByTheThirtyThreeTermSeriesAtLargeShapes)
{
    // At beta = 120 the 33 terms fall short of I0: the window's ends follow the series.
    std::vector<double> w(512);
    kaiserWindow(w.data(), 512, true, 120.0);
    double const series = static_cast<double>(1.0L / seriesI0(120.0L));
    EXPECT_NEAR(w[511], series, series * 1e-12);
    // For x = 120 the terms keep growing until k is near 60, so stopping at 32 leaves the sum well
    // below I0 and the window's end above 1 / I0.
    EXPECT_GT(std::abs(w[511] * std::cyl_bessel_i(0.0, 120.0) - 1.0), 1e-3);
}

namespace
{
struct DesignCase
{
    double source, dest;
    // 0 is linear phase, 1 is minimum phase.
    int phase;
    double passEdge; // 0: not checked
    double cutoff;   // 0: not checked
    unsigned taps;
    double beta; // 0: not checked
};

// The caller owns the returned converter. A failed setup is recorded by EXPECT_EQ but doesn't stop
// the test, so the pointer is returned either way.
TNWSRC* makeConverter(double source, double dest, int phase)
{
    auto* src = new TNWSRC;
    unsigned length = 512;
    EXPECT_EQ(src->setup(&length, nullptr, 2, 0, phase, source, dest), 0);
    return src;
}
} // namespace

TEST(ConverterDesign, QualityZeroTable)
{
    DesignCase const cases[] = {
        {44100, 176400, 0, 0.88626, 0.23828, 521, 13.58766},
        {48000, 192000, 0, 0.81425, 0, 337, 0},
        {88200, 352800, 0, 0.75, 0, 265, 0},
        {96000, 384000, 0, 0.75, 0, 265, 0},
        {176400, 352800, 0, 0, 0, 133, 0},
        {192000, 384000, 0, 0, 0, 133, 0},
        {176400, 44100, 0, 0.88626, 0.23828, 521, 13.58766},
        {192000, 48000, 0, 0, 0, 337, 0},
        {352800, 88200, 0, 0, 0, 265, 0},
        {384000, 96000, 0, 0, 0, 265, 0},
        {352800, 176400, 0, 0, 0, 133, 0},
        {384000, 192000, 0, 0, 0, 133, 0},
        {44100, 176400, 1, 0, 0, 569, 14.91006},
    };
    for (auto const& c : cases)
    {
        std::unique_ptr<TNWSRC> src(makeConverter(c.source, c.dest, c.phase));
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.dest << " phase " << c.phase);
        double const R = src->getFactor();
        EXPECT_EQ(src->getNumTaps(), c.taps);
        if (c.passEdge != 0)
        {
            // With R = 4, a cutoff of 0.2382825 gives 1.90626 - 1.02 = 0.88626. The tolerance is
            // half a unit in the table's fifth decimal.
            EXPECT_NEAR(2.0 * R * src->getCutoff() - 1.02, c.passEdge, 5e-6);
        }
        if (c.cutoff != 0)
        {
            EXPECT_NEAR(src->getCutoff(), c.cutoff, 5e-6);
        }
        if (c.beta != 0)
        {
            EXPECT_NEAR(src->getBeta(), c.beta, 5e-6);
        }
        EXPECT_DOUBLE_EQ(src->getAttenuation(), c.phase == 1 ? 144.0 : 132.0);

        double sum = 0;
        for (float t : src->getTaps())
            sum += t;
        // The sum of the taps is the gain at DC: R in mode 1, otherwise 1.
        EXPECT_NEAR(sum, src->getMode() == 1 ? R : 1.0, 1e-5);
    }
}

TEST(ConverterDesign, LinearPhaseTapsAreSymmetricAndMinimumPhaseTapsFrontLoaded)
{
    std::unique_ptr<TNWSRC> linear(makeConverter(44100, 176400, 0));
    auto const& t = linear->getTaps();
    unsigned const T = linear->getNumTaps();
    // With 521 taps, indices 0 to 259 pair with 520 down to 261; tap 260 is the centre and has no
    // partner.
    for (unsigned i = 0; i < T / 2; ++i)
        EXPECT_FLOAT_EQ(t[i], t[T - 1 - i]) << i;

    // Stored in reverse time order: a minimum-phase response's large taps come last.
    std::unique_ptr<TNWSRC> minimum(makeConverter(44100, 176400, 1));
    auto const& m = minimum->getTaps();
    unsigned const Tm = minimum->getNumTaps();
    double early = 0, late = 0;
    // Compares energy, not amplitude: the later half must hold over 1000 times, or 30 dB, more
    // than the earlier one.
    for (unsigned i = 0; i < Tm; ++i)
        (i < Tm / 2 ? early : late) += double(m[i]) * m[i];
    EXPECT_GT(late, 1000.0 * early);
}
