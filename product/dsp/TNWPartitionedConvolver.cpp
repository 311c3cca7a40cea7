#include "product/dsp/TNWPartitionedConvolver.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"

namespace
{
constexpr unsigned B = TNWPartitionedConvolver::blockSize;
constexpr unsigned N = TNWPartitionedConvolver::fftSize;
constexpr unsigned nearLength = 2 * B;

void zero(TNWAudioBuffer<float>& buffer)
{
    for (unsigned c = 0; c < buffer.numChannels(); ++c)
        vTNW_vFill(buffer.channel(c), 0.0f, buffer.length());
}
} // namespace

TNWPartitionedConvolver::TNWPartitionedConvolver(std::uint32_t channels, std::uint32_t length)
    : numChannels(channels),
      numPartitions(static_cast<std::uint32_t>(std::ceil(static_cast<float>(length) / static_cast<float>(B)))),
      partitions(numPartitions),
      nearTaps(B, true),
      staged(channels, 2 * B),
      tailOutput(std::make_unique<TNWCircularBuffer<float>>(channels, N, false)),
      accRe(channels, B),
      accIm(channels, B),
      pastRe(channels, B),
      pastIm(channels, B),
      tailOverlap(channels, B),
      nearOverlap(channels, B),
      nearOutput(channels, N),
      tailBlock(channels, B),
      past(channels, B),
      transformInput(N, true),
      transformRe(B, true),
      transformIm(B, true),
      forward(N),
      inverse(N)
{
    assert(length >= nearLength && length % B == 0);
    auto allocate = [](Partition& p) {
        p.re = TNWArray<float>(B, true);
        p.im = TNWArray<float>(B, true);
    };
    for (auto& p : partitions)
        allocate(p);
    allocate(shiftedFirst);
    allocate(shiftedSecond);
    spectra.reserve(channels);
    for (unsigned c = 0; c < channels; ++c)
        spectra.push_back(std::make_unique<TNWCircularBuffer<float>>(2, (numPartitions + 1) * B, true));
    // The two blocks before the first transform have no tail contribution.
    tailOutput->writeValue(N, 0.0f);
}

void TNWPartitionedConvolver::loadFilter(float const* taps, std::uint32_t length, float floorDb)
{
    assert(length >= nearLength && length <= numPartitions * B);
    bypass = false;
    transformInput.clear();

    float const largest = *std::max_element(taps, taps + length);
    float const skipBelow = std::pow(10.0f, floorDb / 20.0f) * largest;

    std::memcpy(nearTaps.data(), taps, B * sizeof(float));

    tailActive = false;
    for (unsigned p = 0; p < numPartitions; ++p)
    {
        Partition& record = partitions[numPartitions - 1 - p];
        unsigned const first = p * B;
        unsigned const count = first < length ? std::min(B, length - first) : 0u;
        std::memcpy(transformInput.data(), taps + first, count * sizeof(float));
        std::fill(transformInput.data() + count, transformInput.data() + B, 0.0f);
        float sum = 0.0f;
        bool active = false;
        for (unsigned k = 0; k < count && !active; ++k)
        {
            sum += std::abs(transformInput[k]);
            active = sum > skipBelow;
        }
        record.active = active;
        if (p >= 2)
            tailActive = tailActive || active;
        if (active)
            forward.execute(transformInput.data(), record.re.data(), record.im.data());
        else
        {
            record.re.clear();
            record.im.clear();
        }
    }
    transformInput.clear();

    // A shift by half the transform is a factor (-1)^k on bin k; bin 0 holds DC and Nyquist, both
    // even.
    Partition const* const near[2] = {&partitions[numPartitions - 1], &partitions[numPartitions - 2]};
    Partition* const shifted[2] = {&shiftedFirst, &shiftedSecond};
    for (unsigned p = 0; p < 2; ++p)
    {
        shifted[p]->active = near[p]->active;
        for (unsigned k = 0; k < B; ++k)
        {
            float const sign = k % 2 == 0 ? 1.0f : -1.0f;
            shifted[p]->re[k] = sign * near[p]->re[k];
            shifted[p]->im[k] = sign * near[p]->im[k];
        }
    }
    pastReady = false;
}

void TNWPartitionedConvolver::reset()
{
    for (auto& s : spectra)
        s->clear(); // zeros, still full
    stagedCount = 0;
    tailOutput->clear();
    tailOutput->writeValue(N, 0.0f);
    zero(tailOverlap);
    zero(nearOverlap);
    // A tail accumulated before the reset may still wait for its inverse transform: forget it, or
    // the first tail after the reset would carry the old signal.
    zero(accRe);
    zero(accIm);
    tailPending = false;
    nextTailPartition = 0;
    // Nothing came before: the first block's past part is silence.
    zero(past);
    pastReady = true;
}

void TNWPartitionedConvolver::transformInputBlock(float const* const* blocks, unsigned offset)
{
    for (unsigned c = 0; c < numChannels; ++c)
    {
        std::memcpy(transformInput.data(), blocks[c] + offset, B * sizeof(float));
        forward.execute(transformInput.data(), transformRe.data(), transformIm.data());
        float const* rows[2] = {transformRe.data(), transformIm.data()};
        spectra[c]->write(rows, 0, B); // the oldest spectrum drops out
    }
    stagedCount = 0;
    tailPending = true;
    nextTailPartition = 0;
    pastReady = false;
}

void TNWPartitionedConvolver::accumulate(float const* pRe, float const* pIm, std::uint32_t position,
                                         TNWAudioBuffer<float>& re, TNWAudioBuffer<float>& im)
{
    unsigned c = 0;
    for (; c + 1 < numChannels; c += 2)
    {
        auto const& s0 = *spectra[c];
        auto const& s1 = *spectra[c + 1];
        unsigned const at0 = s0.readIndex() + position * B;
        unsigned const at1 = s1.readIndex() + position * B;
        vTNW_zvMulAdd2(s0.channel(0) + at0, s0.channel(1) + at0, s1.channel(0) + at1, s1.channel(1) + at1, pRe, pIm,
                       re.channel(c), im.channel(c), re.channel(c + 1), im.channel(c + 1), B, true);
    }
    if (c < numChannels)
    {
        auto const& s = *spectra[c];
        unsigned const at = s.readIndex() + position * B;
        vTNW_zvMulAdd(s.channel(0) + at, s.channel(1) + at, pRe, pIm, re.channel(c), im.channel(c), B, true);
    }
}

void TNWPartitionedConvolver::accumulate(std::uint32_t record, std::uint32_t position)
{
    Partition const& r = partitions[record];
    if (r.active)
        accumulate(r.re.data(), r.im.data(), position, accRe, accIm);
}

void TNWPartitionedConvolver::inverseAndClear(TNWAudioBuffer<float>& re, TNWAudioBuffer<float>& im,
                                              TNWAudioBuffer<float>& result)
{
    for (unsigned c = 0; c < numChannels; ++c)
    {
        inverse.execute(re.channel(c), im.channel(c), result.channel(c)); // scaled by 1/256
        vTNW_vFill(re.channel(c), 0.0f, B);
        vTNW_vFill(im.channel(c), 0.0f, B);
    }
}

void TNWPartitionedConvolver::computeTail(unsigned arrived)
{
    if (!tailPending)
        return;
    // Partition p (record P - 1 - p) meets the spectrum that entered p - 2 blocks before the
    // newest: position i + 3 for record i.
    if (numPartitions >= 3)
        for (std::uint32_t i = nextTailPartition; i <= numPartitions - 3; ++i)
            accumulate(i, i + 3);
    nextTailPartition = numPartitions - 2;

    if (arrived <= B / 2)
        return; // the inverse transform waits until more than half of the next block is here
    if (!tailActive)
    {
        // Nothing was accumulated: the transform would be zeros, so the block is the overlap
        // alone and the next overlap is zero. (The tone equaliser's minimum-phase filters end
        // within partitions 0 and 1 at the product's floor, so this is its usual case.)
        for (unsigned c = 0; c < numChannels; ++c)
        {
            std::memcpy(tailBlock.channel(c), tailOverlap.channel(c), B * sizeof(float));
            vTNW_vFill(tailOverlap.channel(c), 0.0f, B);
        }
    }
    else
    {
        inverseAndClear(accRe, accIm, nearOutput);
        for (unsigned c = 0; c < numChannels; ++c)
        {
            float* y = nearOutput.channel(c);
            vTNW_vAdd(y, tailOverlap.channel(c), tailBlock.channel(c), B);
            std::memcpy(tailOverlap.channel(c), y + B, B * sizeof(float));
        }
    }
    tailOutput->write(tailBlock.channels(), 0, B);
    tailPending = false;
}

void TNWPartitionedConvolver::computeNear(std::uint32_t newest, TNWAudioBuffer<float>& result)
{
    // Partition 1 (record P - 2) with the spectrum before the newest, partition 0 (record P - 1)
    // with the newest.
    accumulate(numPartitions - 2, newest - 1);
    accumulate(numPartitions - 1, newest);
    inverseAndClear(accRe, accIm, result);
}

void TNWPartitionedConvolver::computePast()
{
    // The block after the newest spectrum (position P) hears partition 1 through that spectrum,
    // and the second halves of partition 0 through it and of partition 1 through the one before:
    // the overlap, moved into the first half of the same inverse transform by the shifted spectra.
    pastReady = true;
    Partition const& second = partitions[numPartitions - 2];
    if (!second.active && !shiftedFirst.active)
    {
        zero(past);
        return;
    }
    if (second.active)
    {
        accumulate(second.re.data(), second.im.data(), numPartitions, pastRe, pastIm);
        accumulate(shiftedSecond.re.data(), shiftedSecond.im.data(), numPartitions - 1, pastRe, pastIm);
    }
    if (shiftedFirst.active)
        accumulate(shiftedFirst.re.data(), shiftedFirst.im.data(), numPartitions, pastRe, pastIm);
    inverseAndClear(pastRe, pastIm, nearOutput);
    for (unsigned c = 0; c < numChannels; ++c)
        std::memcpy(past.channel(c), nearOutput.channel(c), B * sizeof(float));
}

void TNWPartitionedConvolver::computeNearDirect(TNWAudioBuffer<float>& out, unsigned count, unsigned offset,
                                                unsigned pastOffset)
{
    // Output i of the block needs taps 0 to i; the 128 zeros before the block's samples take the
    // place of the earlier blocks, which the past part covers.
    if (!partitions[numPartitions - 1].active)
    {
        for (unsigned c = 0; c < numChannels; ++c)
            vTNW_vFill(out.channel(c) + offset, 0.0f, count);
        return;
    }
    unsigned const taps = pastOffset + count;
    float const* lastTap = nearTaps.data() + (taps - 1);
    for (unsigned c = 0; c < numChannels; ++c)
    {
        // out[k] = sum_m taps[m] x[pastOffset + k - m]: a correlation with the taps read backwards.
        float const* x = staged.channel(c) + B + pastOffset + 1 - taps;
        vTNW_vConv(x, 1, lastTap, -1, out.channel(c) + offset, 1, count, taps);
    }
}

void TNWPartitionedConvolver::process(TNWAudioBuffer<float> const& in, TNWAudioBuffer<float>& out, unsigned count,
                                      unsigned offset)
{
    assert(in.numChannels() >= numChannels && out.numChannels() >= numChannels);
    assert(count + stagedCount <= B);
    if (bypass)
    {
        for (unsigned c = 0; c < numChannels; ++c)
            if (in.channel(c) != out.channel(c))
                std::memcpy(out.channel(c) + offset, in.channel(c) + offset, count * sizeof(float));
        return;
    }

    if (count == B && stagedCount == 0)
    {
        computeTail(B);
        unsigned const tailRead = tailOutput->readIndex();
        transformInputBlock(in.channels(), offset);
        if (lastCallDirect)
        {
            // The previous block was computed directly: rebuild the overlap its near transform
            // would have left.
            computeNear(numPartitions - 1, nearOutput);
            for (unsigned c = 0; c < numChannels; ++c)
                std::memcpy(nearOverlap.channel(c), nearOutput.channel(c) + B, B * sizeof(float));
        }
        computeNear(numPartitions, nearOutput);
        for (unsigned c = 0; c < numChannels; ++c)
        {
            float* y = nearOutput.channel(c);
            vTNW_vAdd(y, nearOverlap.channel(c), y, B);
            std::memcpy(nearOverlap.channel(c), y + B, B * sizeof(float));
            vTNW_vAdd(y, tailOutput->channel(c) + tailRead, out.channel(c) + offset, B);
        }
        tailOutput->drop(B);
        lastCallDirect = false;
        return;
    }

    // Made before the tail's accumulation below, from the spectra as the last transform left them.
    if (!pastReady)
        computePast();
    unsigned const position = stagedCount;
    for (unsigned c = 0; c < numChannels; ++c)
        std::memcpy(staged.channel(c) + B + position, in.channel(c) + offset, count * sizeof(float));
    stagedCount += count;
    computeTail(stagedCount);

    unsigned const tailRead = tailOutput->readIndex();
    computeNearDirect(out, count, offset, position);
    for (unsigned c = 0; c < numChannels; ++c)
    {
        float* y = out.channel(c) + offset;
        vTNW_vAdd(past.channel(c) + position, y, y, count);
        vTNW_vAdd(tailOutput->channel(c) + tailRead, y, y, count);
    }
    tailOutput->drop(count);
    lastCallDirect = true;
    if (stagedCount == B)
        transformInputBlock(staged.channels(), B);
}
