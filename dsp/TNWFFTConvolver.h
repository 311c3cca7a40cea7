// TNWFFTConvolver: the "valid" convolution of a block with a fixed FIR filter,
// out[i] = sum_{k<T} h[k] in[i + T - 1 - k] for i < n, by direct correlation for short blocks and
// by overlap-add FFT convolution (blocks of B = N/2, N the power of two not below 2T) for long
// ones; the cost threshold between the two depends on T and B. Nothing is carried from one call
// to the next. The sample-rate converter runs its whole-number up-conversion filter through it.
//
// Threads: built and given its filter on any thread; process is used by one thread at a time and
// neither allocates nor locks.
#pragma once

#include "vector/TNWArray.h"
#include "vector/vTNW_FFT.h"

#include <cstdint>

class TNWFFTConvolver
{
public:
    /// Sizes everything for numTaps taps (T >= 1).
    explicit TNWFFTConvolver(unsigned numTaps);

    /// Loads numTaps (<= the constructed T) taps given in reverse time order (taps[0] = h[T - 1]).
    void setFilter(float const* taps, unsigned numTaps);

    /// n outputs from n + T - 1 inputs; in and out must not overlap.
    void process(float const* in, float* out, unsigned n);

    /// Blocks shorter than this (compared unsigned: a negative threshold means always direct)
    /// are convolved directly.
    std::int32_t getDirectThreshold() const { return directThreshold; }
    bool convolvesDirectly(unsigned n) const { return n < static_cast<std::uint32_t>(directThreshold); }
    unsigned getFFTLength() const { return fftLength; }

    /// The two paths on their own, for comparisons; process chooses between them.
    void processDirect(float const* in, float* out, unsigned n);
    void processFFT(float const* in, float* out, unsigned n);

private:
    /// Transforms `block`, multiplies by the filter spectrum and inverse-transforms into `result`.
    void processFFTBlock();

    unsigned fftLength;   // N
    unsigned blockLength; // B = N / 2
    unsigned filterLength = 0;
    TNWArray<float> reversedTaps;       // as given, B values with T used
    TNWArray<float> block;              // N values, the upper half stays zero
    TNWArray<float> filterRe, filterIm; // packed spectrum of the taps in natural order
    TNWArray<float> workRe, workIm;     // packed spectrum of a block
    TNWArray<float> accRe, accIm;       // packed product
    TNWArray<float> result;             // N values, one block's convolution
    TNWArray<float> overlap;            // B values, the previous block's second half
    std::int32_t directThreshold = 0;
    vTNW_FFT::Fwd_RtoC<float> forward;
    vTNW_FFT::Inv_CtoR<float> inverse;
};
