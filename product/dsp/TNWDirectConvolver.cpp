/*
 * Runs a time-domain FIR filter per channel over a history that slides through a longer buffer.
 * Processing and appending both ask window() for room, copy the new samples in behind the last L
 * inputs, then advance start by n, so the next call finds its history in place. The tap count in
 * use fixes where new samples land, so changing it invalidates the stored history.
 */
#include "product/dsp/TNWDirectConvolver.h"

#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// The slack beyond length + maxBlockSize sets how rarely the history moves: 64 taps and blocks of
// 128 give 448 samples, so start takes 0, 128 and 256 before a move.
TNWDirectConvolver::TNWDirectConvolver(std::uint32_t numChannels, std::uint32_t maxBlockSize, std::uint32_t length)
    : response(length),
      channels(numChannels),
      maxBlock(maxBlockSize),
      history(numChannels, length + maxBlockSize + std::max({maxBlockSize, 4 * length, 256u})),
      scratch(length + maxBlockSize, true),
      inUse(length),
      start(numChannels, true)
{
}

float* TNWDirectConvolver::window(unsigned c, unsigned n)
{
    unsigned const L = inUse;
    float* const base = history.channel(c);
    if (start[c] + L + n > history.length())
    {
        std::memmove(base, base + start[c], L * sizeof(float));
        start[c] = 0;
    }
    return base + start[c];
}

void TNWDirectConvolver::process(TNWAudioBuffer<float> const& in, TNWAudioBuffer<float>& out, unsigned n)
{
    assert(in.numChannels() >= channels && out.numChannels() >= channels);
    process(in.channels(), out.channels(), 0, n);
}

void TNWDirectConvolver::process(float const* const* in, float* const* out, unsigned offset, unsigned n)
{
    for (unsigned c = 0; c < channels; ++c)
        processChannel(c, in[c] + offset, out[c] + offset, n);
}

void TNWDirectConvolver::processChannel(unsigned c, float const* in, float* out, unsigned n)
{
    assert(n <= maxBlock && c < channels);
    unsigned const L = inUse;
    if (L == 0)
        return;
    // With L = 3, out[0] pairs h[1], h[2], h[3] with taps 2, 1, 0, so reading starts at h + 1.
    float const* lastTap = response.taps.data() + (L - 1);
    float* h = window(c, n);
    // The new samples follow the history, so out may overwrite in.
    std::memcpy(h + L, in, n * sizeof(float));
    // out[k] = sum_m taps[m] x[k - m]: a correlation of the history with the filter read backwards.
    vTNW_vConv(h + 1, 1, lastTap, -1, out, 1, n, L);
    start[c] += n;
}

void TNWDirectConvolver::append(float const* const* in, unsigned offset, unsigned n)
{
    for (unsigned c = 0; c < channels; ++c)
        appendChannel(c, in[c] + offset, n);
}

void TNWDirectConvolver::appendChannel(unsigned c, float const* in, unsigned n)
{
    assert(n <= maxBlock && c < channels);
    // Only the last L samples stay in the history.
    if (n > inUse)
    {
        in += n - inUse;
        // With 4 taps and n = 10, samples 6 to 9 are kept and become the whole history once start
        // advances.
        n = inUse;
    }
    float* h = window(c, n);
    std::memcpy(h + inUse, in, n * sizeof(float));
    start[c] += n;
}

void TNWDirectConvolver::clearHistory()
{
    for (unsigned c = 0; c < channels; ++c)
    {
        vTNW_vFill(history.channel(c), 0.0f, history.length());
        start[c] = 0;
    }
}

// start stays put, so going from 8 taps to 4 would leave the oldest four samples posing as the
// latest.
void TNWDirectConvolver::useTaps(std::uint32_t count) { inUse = std::min(count, response.length); }

void TNWDirectConvolver::loadHistory(unsigned c, float const* end, unsigned available)
{
    assert(c < channels);
    unsigned const L = inUse;
    unsigned const copied = std::min(available, L);
    float* h = history.channel(c);
    start[c] = 0;
    // With L = 8 and 3 samples available, h[0] to h[4] become zero and the samples fill h[5] to
    // h[7].
    vTNW_vFill(h, 0.0f, L - copied);
    std::memcpy(h + (L - copied), end - copied, copied * sizeof(float));
}
