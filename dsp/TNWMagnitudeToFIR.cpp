#include "dsp/TNWMagnitudeToFIR.h"

#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr double ln10Over20 = 0.11512925464970228;
}

TNWMagnitudeToFIR::TNWMagnitudeToFIR(double const* /*sampleRate*/, unsigned length, bool linear)
    : magnitudes(vTNW_FFT::nextPowerOfTwo(length), true),
      linearPhase(linear),
      N(vTNW_FFT::nextPowerOfTwo(length)),
      half(N / 2),
      imaginary(N, true),
      cepstrumRe(linear ? 0u : N, true),
      cepstrumIm(linear ? 0u : N, true),
      inverse(N),
      forward(linear ? 0u : N),
      realInverse(linear ? 0u : N)
{
}

void TNWMagnitudeToFIR::computeImpulseResponse(double* output, bool inDecibels)
{
    if (N < 2)
        return;
    double* m = magnitudes.data();
    double* im = imaginary.data();

    // Linear phase works on linear magnitudes, minimum phase on their natural logarithm.
    if (linearPhase)
    {
        if (inDecibels)
        {
            vTNW_vsMul(m, ln10Over20, m, half);
            vTNW_vExp(m, m, half);
        }
    }
    else if (inDecibels)
        vTNW_vsMul(m, ln10Over20, m, half);
    else
        vTNW_vLog(m, m, half);

    // Even extension to the full spectrum; the Nyquist bin repeats the bin below it.
    for (unsigned k = 1; k < half; ++k)
        m[N - k] = m[k];
    m[half] = m[half - 1];

    // Inverse DFT (1/N) of the real, even spectrum: a real sequence.
    vTNW_vFill(im, 0.0, N);
    inverse.execute(m, im, m, im);

    if (linearPhase)
    {
        // The zero-phase response rotated by half: its peak sits at index half.
        std::memcpy(output, m + half, half * sizeof(double));
        std::memcpy(output + half, m, half * sizeof(double));
        return;
    }

    // Fold the real cepstrum: c[0] kept, 2 x[n] below half, nothing from half on.
    vTNW_vsMul(m + 1, 2.0, m + 1, half - 1);
    vTNW_vFill(m + half, 0.0, half);
    vTNW_vFill(im, 0.0, N);
    double* cRe = cepstrumRe.data();
    double* cIm = cepstrumIm.data();
    forward.execute(m, im, cRe, cIm);

    // H = exp(Re C) (cos Im C + i sin Im C) for bins 0 to half; m holds exp(Re C), im the sines,
    // cRe the cosines, then the products.
    unsigned const bins = half + 1;
    vTNW_vExp(cRe, m, bins);
    vTNW_vSinCos(cIm, im, cRe, bins);
    vTNW_vMul(m, cRe, cRe, bins);
    vTNW_vMul(m, im, cIm, half);
    // Packed form: the Nyquist bin's real part travels in the imaginary slot of bin 0.
    cIm[0] = cRe[half];
    realInverse.execute(cRe, cIm, output);
}
