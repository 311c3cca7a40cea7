// TNWPartitionedConvolver: zero-latency FIR convolution of every channel with one long filter
// (the tone equaliser's 512 to 2048 taps and more), in 128-sample partitions transformed with
// 256-point FFTs. The output of a 128-sample block is the block's own samples through partition 0
// ("near"), plus what earlier blocks leave in it: partition 1 and the overlap of partitions 0 and
// 1 ("past"), and partitions 2 and up ("tail").
//
// A call that brings one whole aligned 128-sample block computes the near part in the frequency
// domain. Shorter calls compute it directly from the block's samples so far (output i of the block
// needs taps 0 to i only: 64 taps per sample on average), and take the past part from one inverse
// transform made once per block from the spectra already at hand. The tail is prepared one block
// ahead: its spectral work runs in the call right after a block is transformed and its inverse
// transform once more than half of the next block has arrived, so short host blocks share the
// load. Partitions whose taps are negligible against the largest tap are skipped on both paths.
//
// Spectra are in the platform's packed real format (bin 0: DC in the real part, Nyquist in the
// imaginary part), scaled so that they equal the plain DFT.
//
// Threads: built and loaded on the thread that builds or updates its owner; reset and process on
// one thread at a time (the audio thread), allocating and locking nothing. The owner never loads
// a convolver that is being processed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vector/TNWArray.h"
#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWCircularBuffer.h"
#include "vector/vTNW_FFT.h"

class TNWPartitionedConvolver
{
public:
    /// Partition length and unit of the input staging, in samples.
    static constexpr std::uint32_t blockSize = 128;
    /// Transform length (a partition zero-padded to twice its length).
    static constexpr std::uint32_t fftSize = 256;

    /// channels channels, a filter of length taps (a multiple of 128, at least 256). Starts
    /// bypassed, with the unit impulse.
    TNWPartitionedConvolver(std::uint32_t channels, std::uint32_t length);

    /// Loads `length` taps (the constructed length) with the partition floor floorDb (dB below
    /// the largest tap, signed); clears `bypass`. Touches no signal state: the owner resets first.
    void loadFilter(float const* taps, std::uint32_t length, float floorDb);

    /// Clears all signal state; the filter and `bypass` stay.
    void reset();

    /// Filters samples offset .. offset + count - 1 of every channel of in into the same positions
    /// of out (they may be the same buffer). The caller keeps count <= 128 minus the samples
    /// already staged (getStagedCount), so no call crosses a 128-sample block boundary.
    void process(TNWAudioBuffer<float> const& in, TNWAudioBuffer<float>& out, unsigned count, unsigned offset);

    /// Input samples of the current 128-sample block received so far.
    unsigned getStagedCount() const { return stagedCount; }
    std::uint32_t getNumPartitions() const { return numPartitions; }
    /// Whether partition p (taps 128 p to 128 p + 127) takes part in the convolution.
    bool isPartitionActive(std::uint32_t p) const { return partitions[numPartitions - 1 - p].active; }

    /// While true (at construction, or set by the owner for the unit impulse) process leaves the
    /// signal untouched.
    bool bypass = true;

private:
    struct Partition
    {
        bool active = false;
        TNWArray<float> re;
        TNWArray<float> im;
    };

    /// Transforms one 128-sample block per channel (from blocks[c] + offset) into the
    /// frequency-domain delay line.
    void transformInputBlock(float const* const* blocks, unsigned offset);
    /// Tail accumulation of the newest spectrum, and its inverse transform once `arrived` samples
    /// of the next block are more than half of it.
    void computeTail(unsigned arrived);
    /// re/im += the spectrum at position (oldest 0 .. newest P) x the spectrum (pRe, pIm) for
    /// every channel.
    void accumulate(float const* pRe, float const* pIm, std::uint32_t position, TNWAudioBuffer<float>& re,
                    TNWAudioBuffer<float>& im);
    /// acc += record x spectrum at position for every channel (nothing for a skipped partition).
    void accumulate(std::uint32_t record, std::uint32_t position);
    /// Per channel: inverse transform of re/im into result (256 values each), re/im back to zero.
    void inverseAndClear(TNWAudioBuffer<float>& re, TNWAudioBuffer<float>& im, TNWAudioBuffer<float>& result);
    /// Near part (partitions 0 and 1) with the spectra ending at position newest.
    void computeNear(std::uint32_t newest, TNWAudioBuffer<float>& result);
    /// The past part of the block after the newest transformed one.
    void computePast();
    /// Partition 0 on the current block's samples pastOffset .. pastOffset + count - 1 (those
    /// before the block count as zeros) into out at offset.
    void computeNearDirect(TNWAudioBuffer<float>& out, unsigned count, unsigned offset, unsigned pastOffset);

    std::uint32_t numChannels;
    std::uint32_t numPartitions;
    std::vector<Partition> partitions; // record P - 1 - p holds partition p
    /// Partitions 0 and 1 with every odd bin negated: their products transform back moved by half
    /// the transform, so that an overlap lands in the first half.
    Partition shiftedFirst, shiftedSecond;
    /// Partition 0's taps, for the direct near part.
    TNWArray<float> nearTaps;
    std::vector<std::unique_ptr<TNWCircularBuffer<float>>> spectra; // per channel: rows re, im
    /// Per channel 128 zeros, then the current block's samples received so far.
    TNWAudioBuffer<float> staged;
    unsigned stagedCount = 0;
    std::unique_ptr<TNWCircularBuffer<float>> tailOutput;
    TNWAudioBuffer<float> accRe, accIm;
    TNWAudioBuffer<float> pastRe, pastIm;
    TNWAudioBuffer<float> tailOverlap, nearOverlap;
    TNWAudioBuffer<float> nearOutput; // 256 per channel: an inverse transform
    TNWAudioBuffer<float> tailBlock;  // 128 per channel: tail output on its way to tailOutput
    /// 128 per channel: the current block's past part, for calls shorter than a block.
    TNWAudioBuffer<float> past;
    TNWArray<float> transformInput;   // 256; the second half stays zero
    TNWArray<float> transformRe, transformIm;
    vTNW_FFT::Fwd_RtoC<float> forward;
    vTNW_FFT::Inv_CtoR<float> inverse;
    bool tailPending = false;
    /// Some partition from 2 on is active; without one the tail is silence and needs no transform.
    bool tailActive = true;
    std::uint32_t nextTailPartition = 0;
    bool lastCallDirect = false;
    /// `past` belongs to the current block; a transform makes it stale.
    bool pastReady = false;
};
