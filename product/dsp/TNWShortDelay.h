// TNWShortDelay: a delay of D samples that is read in the block that writes it, for delays shorter
// than a block (the compressor's look-ahead, the oversampled chain's alignment). It keeps only the
// last D samples of each channel: a block delayed by D is those samples followed by the block's
// first n - D, read in the two pieces, so the block itself passes through no buffer.
//
// Threads: built on the thread that builds its owner; used by the thread that processes it,
// allocating nothing.
#pragma once

#include "dsp/TNWAudioBuffer.h"

class TNWShortDelay
{
public:
    /// numChannels channels of a delay of `delay` samples, holding silence.
    TNWShortDelay(unsigned numChannels, unsigned delay);

    unsigned delay() const noexcept { return length; }
    /// Channel c's last D samples, oldest first.
    double const* history(unsigned c) const noexcept { return kept.channel(c); }
    /// The same for a caller that moves the history on itself, as keep does.
    double* history(unsigned c) noexcept { return kept.channel(c); }

    /// out = channel c's block of n samples delayed by D: the history, then the block's first
    /// n - D samples (out must not overlap the block).
    void delayed(unsigned c, double const* block, double* out, unsigned n) const;
    /// In place: `block` becomes itself delayed by D, and the history moves on as keep does.
    void delayInPlace(unsigned c, double* block, unsigned n);
    /// Moves channel c on by a block of n samples: its history becomes the last D samples of the
    /// history followed by the block.
    void keep(unsigned c, double const* block, unsigned n);

    /// Silence again.
    void clear();

private:
    unsigned length;
    TNWAudioBuffer<double> kept;
};
