// TNWMagnitudeToFIR: an FIR impulse response from a sampled magnitude response, by FFT, either
// linear phase (the zero-phase response centred in the output) or minimum phase (by the folded
// real cepstrum). The tone equaliser designs every filter update with it on the audio thread; the
// sample-rate converter makes its minimum-phase taps with it.
//
// Threads: built (allocates, plans transforms) on any thread; computeImpulseResponse is used by
// one thread at a time and neither allocates nor locks.
#pragma once

#include "vector/TNWArray.h"
#include "vector/vTNW_FFT.h"

class TNWMagnitudeToFIR
{
public:
    /// length is rounded up to a power of two N (0 gives N = 0, which designs nothing).
    /// sampleRate (Hz, may be null) is accepted for the callers' convenience and not used.
    TNWMagnitudeToFIR(double const* sampleRate, unsigned length, bool linearPhase);

    /// Designs N values into output from the magnitudes of bins 0 to N/2 - 1 that the caller has
    /// written into `magnitudes` (linear, or in dB when inDecibels). The Nyquist bin repeats bin
    /// N/2 - 1. Linear phase puts the peak at index N/2; minimum phase starts at index 0.
    /// Overwrites `magnitudes`: write them again before every call. Nothing for N < 2.
    void computeImpulseResponse(double* output, bool inDecibels);

    unsigned getLength() const { return N; }
    bool isLinearPhase() const { return linearPhase; }

    /// N values; bins 0 to N/2 - 1 are the caller's input, the rest is work space.
    TNWArray<double> magnitudes;

private:
    bool linearPhase;
    unsigned N;
    unsigned half;
    TNWArray<double> imaginary;
    TNWArray<double> cepstrumRe;
    TNWArray<double> cepstrumIm;
    vTNW_FFT::Inv_CtoC<double> inverse;
    vTNW_FFT::Fwd_CtoC<double> forward;
    vTNW_FFT::Inv_CtoR<double> realInverse;
};
