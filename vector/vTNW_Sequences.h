// Kernels that walk a sequence where the block routines cannot: the bounded copy of an input, the
// runs of equal values of a sequence, and the reads of a delay line at positions that move on by a
// sample per output. Each is a kernel of every instruction-set class (TNWSIMD.h); the vTNW_
// functions below hand their arguments to the active class, as those of vTNW_Functions.h do. Every
// class gives the same results bit for bit.
//
// Threads: any thread; no state. Must not run while vTNW_vSSETestInit or vTNW_wrapperReset
// replaces the active object.
#pragma once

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
