#include "dsp/TNWFFTConvolver.h"

#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace
{
unsigned fftLengthFor(unsigned numTaps) { return std::max(2u, vTNW_FFT::nextPowerOfTwo(2u * std::max(numTaps, 1u))); }
} // namespace

TNWFFTConvolver::TNWFFTConvolver(unsigned numTaps)
    : fftLength(fftLengthFor(numTaps)),
      blockLength(fftLength / 2),
      reversedTaps(blockLength, true),
      block(fftLength, true),
      filterRe(blockLength, true),
      filterIm(blockLength, true),
      workRe(blockLength, true),
      workIm(blockLength, true),
      accRe(blockLength, true),
      accIm(blockLength, true),
      result(fftLength, true),
      overlap(blockLength, true),
      forward(fftLength),
      inverse(fftLength)
{
    filterLength = std::min(numTaps, blockLength);
}

void TNWFFTConvolver::setFilter(float const* taps, unsigned numTaps)
{
    assert(numTaps >= 1 && numTaps <= blockLength);
    numTaps = std::min(numTaps, blockLength);
    filterLength = numTaps;
    reversedTaps.clear();
    std::memcpy(reversedTaps.data(), taps, numTaps * sizeof(float));

    // The impulse response in natural order, zero-padded to N, transformed once.
    block.clear();
    for (unsigned k = 0; k < numTaps; ++k)
        block[k] = taps[numTaps - 1 - k];
    forward.execute(block.data(), filterRe.data(), filterIm.data());
    block.clear();

    // Direct correlation costs about n T, the FFT path about a fixed 8 B ln B per block; the
    // crossing point, weighted by the measured ratio of the two, computed in single precision.
    float const lnB = std::log(static_cast<float>(blockLength));
    float const numerator = (1.0f - 2.0f * static_cast<float>(blockLength)) * 8.0f * lnB * 1.33f;
    float const denominator = 8.0f * lnB - static_cast<float>(numTaps) * 0.6931472f;
    directThreshold = static_cast<std::int32_t>(std::lround(numerator / denominator));
}

void TNWFFTConvolver::process(float const* in, float* out, unsigned n)
{
    if (convolvesDirectly(n))
        processDirect(in, out, n);
    else
        processFFT(in, out, n);
}

void TNWFFTConvolver::processDirect(float const* in, float* out, unsigned n)
{
    // Correlation with the reversed taps is the convolution with the taps.
    vTNW_vConv(in, 1, reversedTaps.data(), 1, out, 1, n, filterLength);
}

void TNWFFTConvolver::processFFTBlock()
{
    forward.execute(block.data(), workRe.data(), workIm.data());
    vTNW_vFill(accRe.data(), 0.0f, blockLength);
    vTNW_vFill(accIm.data(), 0.0f, blockLength);
    // Packed form: DC and Nyquist multiply as two separate reals.
    vTNW_zvMulAdd(workRe.data(), workIm.data(), filterRe.data(), filterIm.data(), accRe.data(), accIm.data(),
                  blockLength, true);
    inverse.execute(accRe.data(), accIm.data(), result.data()); // normalised by 1/N
}

void TNWFFTConvolver::processFFT(float const* in, float* out, unsigned n)
{
    if (n == 0)
        return;
    unsigned const B = blockLength;
    unsigned const T = filterLength;
    // The stream is `in` (n + T - 1 samples) preceded by B - T zeros; output i is sample
    // B - 1 + i of the stream's full convolution.
    unsigned long const lead = B - T;
    unsigned long const streamLength = static_cast<unsigned long>(n) + B - 1;
    unsigned long const inputLength = static_cast<unsigned long>(n) + T - 1;
    unsigned long const blocks = (streamLength + B - 1) / B;
    unsigned produced = 0;
    for (unsigned long b = 0; b < blocks; ++b)
    {
        // Stream samples [start, start + B) into the block's lower half.
        unsigned long const start = b * B;
        float* dst = block.data();
        for (unsigned long p = start; p < start + B; ++p)
        {
            if (p < lead || p - lead >= inputLength)
                *dst++ = 0.0f;
            else
            {
                unsigned long const from = p - lead;
                unsigned long const count = std::min<unsigned long>(start + B - p, inputLength - from);
                std::memcpy(dst, in + from, count * sizeof(float));
                dst += count;
                p += count - 1;
            }
        }
        processFFTBlock();
        if (b == 0)
        {
            out[0] = result[B - 1];
            produced = 1;
        }
        else
        {
            unsigned const count = std::min(B, n - produced);
            vTNW_vAdd(result.data(), overlap.data(), out + produced, count);
            produced += count;
        }
        std::memcpy(overlap.data(), result.data() + B, B * sizeof(float));
    }
}
