#include "dsp/TNWBiquadDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double pi = std::numbers::pi;

// 10^(x/20) as the rest of the DSP computes it (ln 10 / 20), so a gain in decibels gives the same
// factor here as in the eased values.
double decibelsToGain(double x) { return std::exp(x * 0.11512925464970228); }

// The integer part of an order; nothing for a negative or undefined one. Orders are small in
// practice; the bound only keeps the conversion defined.
unsigned integerOrder(double order)
{
    if (!(order >= 1.0))
        return 0;
    return static_cast<unsigned>(std::min(order, 1073741824.0));
}

unsigned butterworthCount(unsigned n) { return n / 2 + n % 2; }

// Butterworth sections of order n at the normalised frequency F = tan(pi fc' / sr), the odd powers
// of z^-1 negated for the high-pass (the low-pass mirrored about a quarter of the sample rate).
// Gains above 0 dB raise the resonance of every second-order section.
void butterworth(TNWBiquadSection* out, unsigned n, double fcPrime, double sr, double gainDb, bool highPass)
{
    double const F = std::tan(pi * fcPrime / sr);
    double const F2 = F * F;
    unsigned const half = n / 2;
    double damping = 2.0;
    if (gainDb != 0.0 && half > 0)
    {
        double const rho = std::pow(std::pow(2.0, gainDb / 3.0), 1.0 / (2.0 * half));
        damping = 2.0 / rho;
    }
    double const sign = highPass ? -1.0 : 1.0;
    for (unsigned k = 1; k <= half; ++k)
    {
        double const c = -std::cos(pi * (2.0 * k + n - 1.0) / (2.0 * n));
        double const s = damping * c;
        TNWBiquadSection& x = out[k - 1];
        x.b0 = F2;
        x.b1 = sign * 2.0 * F2;
        x.b2 = F2;
        x.a0 = 1.0 + F2 + s * F;
        x.a1 = sign * (2.0 * F2 - 2.0);
        x.a2 = 1.0 + F2 - s * F;
    }
    if (n % 2 != 0)
    {
        double const beta = (1.0 - F) / (1.0 + F);
        double const J = (1.0 - beta) / 2.0;
        out[half] = {J, sign * J, 0.0, 1.0, -sign * beta, 0.0};
    }
}

// The three second-order designs of the cookbook family that share one denominator.
TNWBiquadSection secondOrder(unsigned type, double omega, double q)
{
    double const cw = std::cos(omega);
    double const alpha = std::sin(omega) / (2.0 * q);
    TNWBiquadSection s;
    s.a0 = 1.0 + alpha;
    s.a1 = -2.0 * cw;
    s.a2 = 1.0 - alpha;
    if (type == TNWBiquadLowPass)
    {
        s.b0 = s.b2 = (1.0 - cw) / 2.0;
        s.b1 = 1.0 - cw;
    }
    else if (type == TNWBiquadHighPass)
    {
        s.b0 = s.b2 = (1.0 + cw) / 2.0;
        s.b1 = -(1.0 + cw);
    }
    else // notch
    {
        s.b0 = 1.0;
        s.b1 = -2.0 * cw;
        s.b2 = 1.0;
    }
    return s;
}

TNWBiquadSection shelf(bool high, double omegaC, double gainDb, double slope)
{
    if (gainDb == 0.0)
        return {};
    double const A = decibelsToGain(gainDb / 2.0);
    // Steeper slopes than this would make the square root below negative (the shelf would
    // overshoot on both sides of its corner).
    double const maxSlope = (A * A + 1.0) / ((A - 1.0) * (A - 1.0));
    double const S = std::min(slope, maxSlope);
    // At the limit the radicand is 0 in exact arithmetic but can round to a hair below it, which
    // would make every coefficient NaN; it is held at 0 there.
    double const radicand = std::max((A + 1.0 / A) * (1.0 / S - 1.0) + 2.0, 0.0);
    double const alpha = std::sin(omegaC) / 2.0 * std::sqrt(radicand);
    double const c = std::cos(omegaC);
    double const r = 2.0 * std::sqrt(A) * alpha;
    if (!high)
        return {A * ((A + 1.0) - (A - 1.0) * c + r), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                A * ((A + 1.0) - (A - 1.0) * c - r), (A + 1.0) + (A - 1.0) * c + r,
                -2.0 * ((A - 1.0) + (A + 1.0) * c),  (A + 1.0) + (A - 1.0) * c - r};
    return {A * ((A + 1.0) + (A - 1.0) * c + r), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
            A * ((A + 1.0) + (A - 1.0) * c - r), (A + 1.0) - (A - 1.0) * c + r,
            2.0 * ((A - 1.0) - (A + 1.0) * c),   (A + 1.0) - (A - 1.0) * c - r};
}
} // namespace

unsigned biquadCascadeSectionCount(unsigned type, double order)
{
    switch (type)
    {
    case TNWBiquadButterworthLowPass:
    case TNWBiquadButterworthHighPass:
        return butterworthCount(integerOrder(order));
    case TNWBiquadLinkwitzRileyLowPass:
    case TNWBiquadLinkwitzRileyHighPass:
        return order == 2.0 ? 1u : 2u * butterworthCount(integerOrder(order / 2.0));
    default:
        return type <= TNWBiquadNotch ? 1u : 0u;
    }
}

unsigned designBiquadCascade(std::vector<TNWBiquadSection>& out, unsigned type, bool invert, double sr, double f,
                             double g, double q, double order)
{
    unsigned const count = biquadCascadeSectionCount(type, order);
    if (count == 0 || out.size() < count)
        return 0;

    // Only the designs that are defined up to Nyquist by construction take the clamped frequency.
    double const fc = std::min(f, 0.99 * sr / 2.0);
    double const omegaC = 2.0 * pi * fc / sr;
    double const omega = 2.0 * pi * f / sr;
    TNWBiquadSection* s = out.data();

    switch (type)
    {
    case TNWBiquadButterworthLowPass:
        butterworth(s, integerOrder(order), fc, sr, g, false);
        break;
    case TNWBiquadButterworthHighPass:
        butterworth(s, integerOrder(order), sr / 2.0 - fc, sr, g, true);
        break;
    case TNWBiquadLinkwitzRileyLowPass:
    case TNWBiquadLinkwitzRileyHighPass:
    {
        bool const high = type == TNWBiquadLinkwitzRileyHighPass;
        if (order == 2.0)
        {
            s[0] = secondOrder(high ? TNWBiquadHighPass : TNWBiquadLowPass, omega, 0.5);
            break;
        }
        // Two identical Butterworth cascades in series: the repeats follow the first ones.
        unsigned const n = integerOrder(order / 2.0);
        butterworth(s, n, high ? sr / 2.0 - fc : fc, sr, g, high);
        std::copy(s, s + count / 2, s + count / 2);
        break;
    }
    case TNWBiquadLowShelf:
    case TNWBiquadHighShelf:
        s[0] = shelf(type == TNWBiquadHighShelf, omegaC, g, q);
        break;
    case TNWBiquadPeak:
    {
        double const A = decibelsToGain(g / 2.0);
        double const alpha = std::sin(omegaC) / (2.0 * q);
        double const c = -2.0 * std::cos(omegaC);
        s[0] = {1.0 + alpha * A, c, 1.0 - alpha * A, 1.0 + alpha / A, c, 1.0 - alpha / A};
        break;
    }
    case TNWBiquadBandPass:
    {
        double const G = decibelsToGain(g);
        TNWBiquadSection x = secondOrder(TNWBiquadNotch, omega, q);
        double const alpha = std::sin(omega) / (2.0 * q);
        s[0] = {G * alpha, 0.0, -G * alpha, x.a0, x.a1, x.a2};
        break;
    }
    case TNWBiquadAllPass:
    {
        double const k = sr / (2.0 * pi * f);
        s[0] = {2.0 * k - 1.0, -(2.0 * k + 1.0), 0.0, 2.0 * k + 1.0, 1.0 - 2.0 * k, 0.0};
        break;
    }
    case TNWBiquadGain:
        s[0] = {decibelsToGain(g), 0.0, 0.0, 1.0, 0.0, 0.0};
        break;
    default: // 10, 11, 12
        s[0] = secondOrder(type, omega, q);
        break;
    }

    if (invert)
    {
        s[0].b0 = -s[0].b0;
        s[0].b1 = -s[0].b1;
        s[0].b2 = -s[0].b2;
    }
    return count;
}
