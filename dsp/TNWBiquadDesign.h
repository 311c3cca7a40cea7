// Design of second-order section cascades: Butterworth and Linkwitz-Riley low- and high-passes,
// shelves, peaks, band-pass, notch, first-order all-pass and plain gain.
//
// Threads: any thread; pure functions.
#pragma once

#include <vector>

/// One section H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2), not normalised (a0 is
/// not 1 in general).
struct TNWBiquadSection
{
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;

    bool operator==(TNWBiquadSection const&) const = default;
};

/// Design types of designBiquadCascade.
enum TNWBiquadType : unsigned
{
    TNWBiquadButterworthLowPass = 0,
    TNWBiquadButterworthHighPass = 1,
    TNWBiquadLinkwitzRileyLowPass = 2,
    TNWBiquadLinkwitzRileyHighPass = 3,
    TNWBiquadLowShelf = 4,
    TNWBiquadHighShelf = 5,
    TNWBiquadPeak = 6,
    TNWBiquadBandPass = 7,
    TNWBiquadAllPass = 8,
    TNWBiquadGain = 9,
    TNWBiquadLowPass = 10,
    TNWBiquadHighPass = 11,
    TNWBiquadNotch = 12
};

/// Number of sections designBiquadCascade gives for `type` and `order` (0 for an unknown type):
/// floor(N/2) plus one for odd N for the Butterworth types (N the integer part of the order),
/// twice that of order N/2 for the Linkwitz-Riley types (1 for order exactly 2), 1 for the rest.
unsigned biquadCascadeSectionCount(unsigned type, double order);

/// Designs the cascade of `type` (TNWBiquadType) at `sampleRate` (Hz) for `frequency` (Hz),
/// `gainDb` (dB; resonance for the Butterworth types), `q` (quality, or the shelf slope) and
/// `order`, writes its sections from the start of `out` and returns their number. `invert` negates
/// the first section's numerator (a polarity flip of the whole cascade). An unknown type gives 0
/// sections; so does an `out` with fewer records than biquadCascadeSectionCount asks, in which
/// case nothing is written. Arguments are not checked: q = 0 or an all-pass at 0 Hz give
/// infinite or undefined coefficients.
unsigned designBiquadCascade(std::vector<TNWBiquadSection>& out, unsigned type, bool invert, double sampleRate,
                             double frequency, double gainDb, double q, double order);
