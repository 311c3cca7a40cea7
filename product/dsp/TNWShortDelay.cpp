/*
 * Delays each channel using its stored tail and the current block. Reading through delayed leaves
 * that tail unchanged, so keep must follow once per channel and block; delayInPlace does both.
 */
#include "product/dsp/TNWShortDelay.h"

#include "vector/vTNW_Functions.h"

#include <algorithm>
#include <cstring>

namespace
{
void copy(double* to, double const* from, unsigned n) { std::memcpy(to, from, n * sizeof(double)); }
} // namespace

// Each channel holds its history (D samples) and room for D more, where delayInPlace parks the
// samples that leave the block.
TNWShortDelay::TNWShortDelay(unsigned numChannels, unsigned delay)
    : length(delay),
      kept(numChannels, std::max(2 * delay, 1u))
{
}

void TNWShortDelay::delayed(unsigned c, double const* block, double* out, unsigned n) const
{
    // A block shorter than the delay takes only the oldest n history samples.
    unsigned const fromHistory = std::min(n, length);
    copy(out, kept.channel(c), fromHistory);
    if (n > fromHistory)
        copy(out + fromHistory, block, n - fromHistory);
}

void TNWShortDelay::delayInPlace(unsigned c, double* block, unsigned n)
{
    double* h = kept.channel(c);
    double* parked = h + length;
    if (n >= length)
    {
        // Park the block's tail before the shift overwrites it: delay 3, history x y z and block a
        // b c d e give block x y z a b, history c d e.
        copy(parked, block + (n - length), length);
        std::memmove(block + length, block, (n - length) * sizeof(double));
        copy(block, h, length);
        copy(h, parked, length);
        return;
    }
    copy(parked, block, n);
    copy(block, h, n);
    // The ranges can overlap, hence memmove: delay 3, history x y z and block a b leave z a b.
    std::memmove(h, h + n, (length - n) * sizeof(double));
    copy(h + (length - n), parked, n);
}

void TNWShortDelay::keep(unsigned c, double const* block, unsigned n)
{
    double* h = kept.channel(c);
    if (n >= length)
    {
        // No old history survives a block at least as long as the delay.
        copy(h, block + (n - length), length);
        return;
    }
    std::memmove(h, h + n, (length - n) * sizeof(double));
    copy(h + (length - n), block, n);
}

void TNWShortDelay::clear()
{
    for (unsigned c = 0; c < kept.numChannels(); ++c)
        vTNW_vFill(kept.channel(c), 0.0, kept.length());
}
