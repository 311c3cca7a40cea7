// Kaiser window, full or falling half, for the windowed designs of the DSP foundation (the
// converters' sinc filters and the tone equaliser's responses).
//
// Threads: any thread; no state, no allocation.
#pragma once

/// Fills n values (n >= 2) of a Kaiser window of shape beta.
/// Full window: out[i] = w(i), symmetric, 1 at the centre and 1/I0(beta) at both ends.
/// Half window (for minimum-phase responses): out[n - 1 - i] = w(i / 2), so out[0] = 1 and the
/// values fall to 1/I0(beta) at out[n - 1]; it equals the first half of a full window of 2n - 1
/// values, reversed.
/// I0 is the power series sum_{k=0}^{32} ((x/2)^k / k!)^2, exactly 33 terms in extended
/// precision: the window is defined by this series, also for shapes where 33 terms fall short of
/// the true Bessel function (the tone equaliser's beta of 120).
void kaiserWindow(double* out, unsigned n, bool halfWindow, double beta);
