// The wow-and-flutter read at the host rate: the fifth-order interpolation through six points of
// the wow delay line, for a block of read positions. JUCE-free; audio thread, no state.
#pragma once

namespace tnw::wowread
{
/// Output sample i from the six points src[k + i - 2 .. k + i + 3] around position p[i] (k its
/// integer part, p[i] >= 2 - i): y[2] + (f x 0.04166666666) x the polynomial of the five
/// differences in the fraction f. `fourAtATime` runs four samples per step with AVX (the caller
/// asks fourAtATime() whether the processor has it); the results are bit for bit the same.
void interpolate(double const* src, double const* p, double* out, unsigned n, bool fourAtATime);

/// Whether this processor (AVX, enabled by the system) can run four samples at a time.
bool fourAtATime();
} // namespace tnw::wowread
