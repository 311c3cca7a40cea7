// TNWPartitionedConvolver: zero-latency FIR convolution of every channel with one long filter
// (the tone equaliser's 512 to 2048 taps and more). Taps 0 to 255 (partitions 0 and 1, "near")
// are computed in the frequency domain when a call brings one whole aligned 128-sample block, or
// directly by a 256-tap head otherwise; taps 256 and up ("tail") by a uniformly partitioned FFT
// convolution (128-sample partitions, 256-point transforms) whose output is prepared one block
// ahead: its spectral work runs in the call right after a block is transformed and its inverse
// transform once more than half of the next block has arrived, so short host blocks share the
// load. Partitions whose taps are negligible against the largest tap are skipped, partition 1 in
// the head too (which then convolves with 128 taps). The head reads its history where the staging
// ring keeps it, with the last 256 inputs before the block being staged.
// Without a tail and partition 1 (the tone equaliser's usual filters) short calls transform
// nothing: the tail's output stays zero and is left out, and an aligned call that follows them
// transforms the previous block itself for the overlap it needs.
//
// Spectra are in the platform's packed real format (bin 0: DC in the real part, Nyquist in the
// imaginary part), scaled so that they equal the plain DFT.
//
// Threads: built and loaded on the thread that builds or updates its owner; reset and process on
// one thread at a time (the audio thread), allocating and locking nothing. The owner never loads
// a convolver that is being processed.
#pragma once

#include "vector/TNWArray.h"
#include "vector/vTNW_FFT.h"

#include "dsp/TNWAudioBuffer.h"
#include "dsp/TNWCircularBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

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
    unsigned getStagedCount() const { return inputStage->fillCount(); }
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

    /// Moves the oldest staged block into the frequency-domain delay line.
    void transformInputBlock();
    /// The staged block at ring index read transformed into the delay line as its newest
    /// spectrum.
    void transformStaged(unsigned read);
    /// Tail accumulation of the newest spectrum, and its inverse transform once the next block
    /// has more than half arrived.
    void computeTail();
    /// acc += record x spectrum at position (oldest 0 .. newest P) for every channel.
    void accumulate(std::uint32_t record, std::uint32_t position);
    /// Per channel: inverse transform of the accumulators into result (256 values each) and
    /// accumulators back to zero.
    void inverseAndClear(TNWAudioBuffer<float>& result);
    /// Near part (partitions 0 and 1) with the spectra ending at position newest.
    void computeNear(std::uint32_t newest, TNWAudioBuffer<float>& result);
    /// The head's part of a call's count samples, read from the staging ring (which holds them),
    /// into samples offset .. offset + count - 1 of out's channels.
    void processHead(float* const* out, unsigned offset, unsigned count);

    std::uint32_t numChannels;
    std::uint32_t numPartitions;
    TNWArray<float> headTaps; // the first 256 taps
    /// Taps the head convolves with: 256, or 128 when partition 1 is skipped.
    std::uint32_t headInUse = 2 * blockSize;
    std::vector<Partition> partitions;                              // record P - 1 - p holds partition p
    std::vector<std::unique_ptr<TNWCircularBuffer<float>>> spectra; // per channel: rows re, im
    std::unique_ptr<TNWCircularBuffer<float>> inputStage;
    std::unique_ptr<TNWCircularBuffer<float>> tailOutput;
    TNWAudioBuffer<float> accRe, accIm;
    TNWAudioBuffer<float> tailOverlap, nearOverlap;
    TNWAudioBuffer<float> nearOutput; // 256 per channel: the near part's inverse transform
    TNWAudioBuffer<float> tailBlock;  // 128 per channel: tail output on its way to tailOutput
    TNWArray<float> transformInput;   // 256; the second half stays zero
    TNWArray<float> transformRe, transformIm;
    vTNW_FFT::Fwd_RtoC<float> forward;
    vTNW_FFT::Inv_CtoR<float> inverse;
    bool tailPending = false;
    /// Some partition from 2 on is active; without one the tail is silence and needs no transform.
    bool tailActive = true;
    /// Partition 1 takes part.
    bool secondActive = true;
    /// Unaligned calls dropped a staged block without transforming it (no tail, no partition 1):
    /// the next aligned call transforms the previous block first.
    bool spectraSkipped = false;
    std::uint32_t nextTailPartition = 0;
    bool lastCallDirect = false;
};
