// TNWDirectConvolver: time-domain FIR convolution of every channel with one filter, block by
// block, with the last L input samples of each channel kept as history. Short filters of the tone
// equaliser, the lo-fi decimators and the first taps of the partitioned convolver run through it.
//
// Loading a filter is the owner's job: copy the taps into `response` and zero `history`.
//
// Threads: built on the thread that builds its owner; process on one thread at a time (the audio
// thread), allocating and locking nothing.
#pragma once

#include "vector/TNWArray.h"

#include "dsp/TNWAudioBuffer.h"

#include "product/dsp/TNWImpulseResponse.h"

#include <cstdint>

class TNWDirectConvolver
{
public:
    /// channels channels, blocks of at most maxBlock samples, a filter of length taps (the unit
    /// impulse until the owner loads one).
    TNWDirectConvolver(std::uint32_t channels, std::uint32_t maxBlock, std::uint32_t length);

    /// Filters n <= maxBlock samples of every channel from in into out (they may be the same
    /// buffer); both have the convolver's channel count.
    void process(TNWAudioBuffer<float> const& in, TNWAudioBuffer<float>& out, unsigned n);
    /// The same on samples offset .. offset + n - 1 of channel pointer lists.
    void process(float const* const* in, float* const* out, unsigned offset, unsigned n);
    /// Channel c alone: n <= maxBlock samples from in to out (which may be the same array).
    void processChannel(unsigned c, float const* in, float* out, unsigned n);
    /// Takes samples offset .. offset + n - 1 (n <= maxBlock) of every channel into the history
    /// without computing output, so that a later call continues from them.
    void append(float const* const* in, unsigned offset, unsigned n);
    /// Channel c alone: takes n <= maxBlock samples into its history without computing output.
    void appendChannel(unsigned c, float const* in, unsigned n);
    /// Zeroes the history.
    void clearHistory();

    /// Convolves with the first `count` taps only (at most the response's length), the owner
    /// knowing the others to be negligible; the history then holds that many samples, and the
    /// owner clears or reloads it.
    void useTaps(std::uint32_t count);
    std::uint32_t tapsInUse() const noexcept { return inUse; }
    /// Sets channel c's history to the `available` input samples that end just before `end`
    /// (oldest first), after zeros where fewer than the taps in use are available.
    void loadHistory(unsigned c, float const* end, unsigned available);

    TNWImpulseResponse response;
    std::uint32_t channels;
    std::uint32_t maxBlock;
    /// Per channel the most recent L input samples, oldest first, at historyStart(c); the
    /// window slides on by each block and moves back to the start only when the room after it
    /// runs out (once every several blocks, instead of moving L samples every block).
    TNWAudioBuffer<float> history;
    float const* historyStart(unsigned c) const noexcept { return history.channel(c) + start[c]; }
    /// L + maxBlock samples for owners that convolve into a separate buffer; process leaves it alone.
    TNWArray<float> scratch;

private:
    /// Channel c's window for n new samples: moved to the front first when they would not fit.
    float* window(unsigned c, unsigned n);

    std::uint32_t inUse;
    /// Per channel: where the window of the last L inputs begins in its history channel.
    TNWArray<unsigned> start;
};
