// The wow-and-flutter reads of the wow delay line for a block of read positions: at the host rate
// the fifth-order interpolation through six points, oversampled the quadratic one through three.
// JUCE-free; audio thread, no state.
//
// Each runs two samples per step on every x86-64 processor, four with AVX and eight with
// AVX-512F. The wider forms do each lane's arithmetic exactly as the narrow one (no fused
// operations), so every width gives the same results bit for bit. A group of samples whose
// positions' integer parts step by one inside it (the usual slow sweep) still runs in one step;
// only groups spread wider go two at a time.
#pragma once

namespace tnw::wowread
{
/// Output sample i from the six points src[k + i - 2 .. k + i + 3] around position p[i] (k its
/// integer part, p[i] >= 2 - i): y[2] + (f x 0.04166666666) x the polynomial of the five
/// differences in the fraction f. lanes: 2, 4 or 8 samples per step, at most widestLanes().
void interpolate(double const* src, double const* p, double* out, unsigned n, unsigned lanes);

/// Output sample i: the quadratic interpolation of src at position q = p[i] + i (rounded sum),
/// j = trunc(q), f = q - j: src[j - 1] (f^2 - f) / 2 + src[j] (1 - f^2) + src[j + 1] (f^2 + f) / 2,
/// summed in that order (q >= 1). lanes as above.
void interpolateQuadratic(double const* src, double const* p, double* out, unsigned n, unsigned lanes);

/// The most samples per step this processor runs: 8 with AVX-512F, 4 with AVX, else 2 (all
/// enabled by the system).
unsigned widestLanes();
} // namespace tnw::wowread
