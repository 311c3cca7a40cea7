// Kernels of hand-written per-sample stages: loops that the block routines cannot express because
// each sample depends on the one before (the compressor's gain smoothing, the crunch's filters and
// saturator), or that read a delay line at moving positions (the wow reads), find runs of equal
// values, or bound an input. Each is a kernel of every instruction-set class (TNWSIMD.h); the
// vTNW_ functions below hand their arguments to the active class, as those of vTNW_Functions.h do.
// The records they take are plain data: the caller fills them, the kernels read them (and write
// back only the states noted).
//
// Every class gives the same results bit for bit, with one exception: the gain smoothing of the
// AVX2 and AVX-512 classes fuses its multiply-adds (TNWGainSmoothing::fusedIn).
//
// Threads: any thread; no state. Must not run while vTNW_vSSETestInit or vTNW_wrapperReset
// replaces the active object.
#pragma once

#include "vector/TNWStageTypes.h"

/// out[i] = in[i], except that NaN, infinities and subnormals become +0 and magnitudes beyond
/// `limit` (a positive normal number) become +-limit; -0 stays. `out` may be `in`.
void vTNW_vBoundedCopy(float const* in, float limit, float* out, unsigned int n);

/// The first value of each run of equal values of x[0 .. n) into firsts, in order; returns the
/// number of runs. A value starts a run when it differs from the one before as != says (a NaN
/// always does, -0 and +0 do not), and x[0] always does. n >= 1; firsts holds n values.
unsigned int vTNW_vRunFirsts(double const* x, double* firsts, unsigned int n);

/// Every value of x[0 .. n) replaced by its run's entry of firsts, in place: the runs are found
/// again in x as it is on entry, which must be what vTNW_vRunFirsts saw (runs: what it returned).
void vTNW_vRunSpread(double* x, double const* firsts, unsigned int runs, unsigned int n);

/// A delay line read at positions that move on by a sample per output: out[i] from the six points
/// src[k + i - 2 .. k + i + 3] around position p[i] (k its integer part, p[i] >= 2 - i):
/// y[2] + (f x 0.04166666666) x the fifth-order polynomial of the differences in the fraction f.
void vTNW_vReadSixPoint(double const* src, double const* p, double* out, unsigned int n);

/// The quadratic read at q = p[i] + i (rounded sum), j = trunc(q), f = q - j:
/// src[j - 1] (f^2 - f) / 2 + src[j] (1 - f^2) + src[j + 1] (f^2 + f) / 2, summed in that order
/// (q >= 1).
void vTNW_vReadQuadratic(double const* src, double const* p, double* out, unsigned int n);

/// Two channels through the crunch, sample by sample, a channel in each lane (TNWCrunchPair):
/// first-order pre-emphasis, the saturator, first-order de-emphasis, makeup and a second-order
/// high-pass. The sections' states are read from the record and written back.
void vTNW_vCrunchPair(TNWCrunchPair* run, unsigned int n);

/// The peak of every window of peak->window values of peak->in, as its logarithm times peak->scale
/// (TNWWindowPeak): the largest value of each window as a > b ? a : b finds it over spans that
/// double from pass to pass (so a NaN stands only where that comparison keeps it), then the
/// logarithm of each run of equal peaks (vTNW_vLog) and the product with the scale. A peak of 0
/// gives -inf.
void vTNW_vWindowPeakLog(TNWWindowPeak const* peak);

/// Hum and noise added to every channel of a block, the generators' states advanced
/// (TNWHumAndNoise).
void vTNW_vHumAndNoise(TNWHumAndNoise const* block);

/// A gain on blocks delayed by a few samples and a shaper's table after it (TNWDelayedGain).
void vTNW_vShapeDelayedGain(TNWDelayedGain const* gain);

/// A delay line read at the positions of two wave-ramp modulations (TNWWowRead).
void vTNW_vWowRead(TNWWowRead const* read);

/// The compressor's gain smoothing over one block (TNWGainSmoothing); returns the sum of the
/// newest W outputs as the smoothing carried it.
double vTNW_vSmoothGain(TNWGainSmoothing const* block);

/// The smoothing factor exp(-exp(exponent)) of one step, as the smoothing computes it from the
/// decay table (TNWGainSmoothing::decayTable).
double vTNW_smoothingDecay(double exponent, double const* decayTable);
