// The runs of equal values in a block of peak levels: a held peak repeats while it stays in the
// window, so the compressor converts each run's first value once and spreads the result back.
// JUCE-free; audio thread, no state.
//
// A sample starts a run when it differs from the one before as != says (a NaN always does, -0
// and +0 do not), and sample 0 always does. The plain forms go one sample at a time; the wide
// ones eight at a time with AVX-512F, with the same results.
#pragma once

namespace tnw::peakruns
{
/// The first value of each run of level[0 .. n) into firsts, in order; returns the number of runs
/// (n >= 1; firsts holds n values).
unsigned gather(double const* level, double* firsts, unsigned n, bool wide);

/// Every sample of level[0 .. n) replaced by its run's entry of firsts, in place: the runs are
/// found again in level as it is on entry, which must be what gather saw (runs: what it returned).
void spread(double* level, double const* firsts, unsigned runs, unsigned n, bool wide);

/// Whether this processor runs the wide forms (AVX-512F, enabled by the system).
bool wideAvailable();
} // namespace tnw::peakruns
