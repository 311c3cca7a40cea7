#include "product/dsp/TNWPartitionedConvolver.h"

#include "vector/vTNW_Functions.h"
#include "vector/vTNW_Platform.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace
{
constexpr unsigned B = TNWPartitionedConvolver::blockSize;
constexpr unsigned N = TNWPartitionedConvolver::fftSize;
constexpr unsigned headLength = 2 * B;
/// The staging ring: the block being staged and the 256 inputs before it, so that the head reads
/// its window (up to 255 inputs before a call and the call's up to 127) out of it in one piece.
constexpr unsigned stageLength = N + B;

void zero(TNWAudioBuffer<float>& buffer)
{
    for (unsigned c = 0; c < buffer.numChannels(); ++c)
        vTNW_vFill(buffer.channel(c), 0.0f, buffer.length());
}
} // namespace

TNWPartitionedConvolver::TNWPartitionedConvolver(std::uint32_t channels, std::uint32_t length)
    : numChannels(channels),
      numPartitions(static_cast<std::uint32_t>(std::ceil(static_cast<float>(length) / static_cast<float>(B)))),
      headTaps(headLength, true),
      partitions(numPartitions),
      inputStage(std::make_unique<TNWCircularBuffer<float>>(channels, stageLength, false)),
      tailOutput(std::make_unique<TNWCircularBuffer<float>>(channels, N, false)),
      accRe(channels, B),
      accIm(channels, B),
      tailOverlap(channels, B),
      nearOverlap(channels, B),
      nearOutput(channels, N),
      tailBlock(channels, B),
      transformInput(N, true),
      transformRe(B, true),
      transformIm(B, true),
      forward(N),
      inverse(N)
{
    assert(length >= headLength && length % B == 0);
    for (auto& p : partitions)
    {
        p.re = TNWArray<float>(B, true);
        p.im = TNWArray<float>(B, true);
    }
    spectra.reserve(channels);
    for (unsigned c = 0; c < channels; ++c)
        spectra.push_back(std::make_unique<TNWCircularBuffer<float>>(2, (numPartitions + 1) * B, true));
    // The two blocks before the first transform have no tail contribution.
    tailOutput->writeValue(N, 0.0f);
}

void TNWPartitionedConvolver::loadFilter(float const* taps, std::uint32_t length, float floorDb)
{
    assert(length >= headLength && length <= numPartitions * B);
    bypass = false;
    transformInput.clear();

    float const largest = *std::max_element(taps, taps + length);
    float const skipBelow = std::pow(10.0f, floorDb / 20.0f) * largest;

    std::memcpy(headTaps.data(), taps, headLength * sizeof(float));

    tailActive = false;
    secondActive = false;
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
        if (p == 1)
            secondActive = active;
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
    // Partition 1 below the floor costs nothing in the head either (the aligned path skips it
    // too): the head then convolves with partition 0's taps alone.
    headInUse = secondActive || !partitions[numPartitions - 1].active ? headLength : B;
}

void TNWPartitionedConvolver::reset()
{
    for (auto& s : spectra)
        s->clear(); // zeros, still full
    // The staging ring is the head's history: zeros before the first input.
    inputStage->clear();
    inputStage->writeValue(stageLength, 0.0f);
    inputStage->clear();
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
    spectraSkipped = false;
}

void TNWPartitionedConvolver::processHead(float* const* out, unsigned offset, unsigned count)
{
    // Each channel's window, the head's history and the call's inputs, is one piece of the ring
    // (every sample is kept twice); out[k] = sum_m taps[m] x[k - m] as a correlation with the taps
    // read backwards.
    unsigned const L = headInUse;
    unsigned const first = inputStage->writeIndex() + stageLength - count - L;
    float const* lastTap = headTaps.data() + (L - 1);
    for (unsigned c = 0; c < numChannels; ++c)
        vTNW_vConv(inputStage->channel(c) + first + 1, 1, lastTap, -1, out[c] + offset, 1, count, L);
}

void TNWPartitionedConvolver::transformStaged(unsigned read)
{
    for (unsigned c = 0; c < numChannels; ++c)
    {
        std::memcpy(transformInput.data(), inputStage->channel(c) + read, B * sizeof(float));
        forward.execute(transformInput.data(), transformRe.data(), transformIm.data());
        float const* rows[2] = {transformRe.data(), transformIm.data()};
        spectra[c]->write(rows, 0, B); // the oldest spectrum drops out
    }
}

void TNWPartitionedConvolver::transformInputBlock()
{
    transformStaged(inputStage->readIndex());
    inputStage->drop(B);
    tailPending = true;
    nextTailPartition = 0;
}

void TNWPartitionedConvolver::accumulate(std::uint32_t record, std::uint32_t position)
{
    Partition const& r = partitions[record];
    if (!r.active)
        return;
    unsigned c = 0;
    for (; c + 1 < numChannels; c += 2)
    {
        auto const& s0 = *spectra[c];
        auto const& s1 = *spectra[c + 1];
        unsigned const at0 = s0.readIndex() + position * B;
        unsigned const at1 = s1.readIndex() + position * B;
        vTNW_zvMulAdd2(s0.channel(0) + at0, s0.channel(1) + at0, s1.channel(0) + at1, s1.channel(1) + at1, r.re.data(),
                       r.im.data(), accRe.channel(c), accIm.channel(c), accRe.channel(c + 1), accIm.channel(c + 1), B,
                       true);
    }
    if (c < numChannels)
    {
        auto const& s = *spectra[c];
        unsigned const at = s.readIndex() + position * B;
        vTNW_zvMulAdd(s.channel(0) + at, s.channel(1) + at, r.re.data(), r.im.data(), accRe.channel(c),
                      accIm.channel(c), B, true);
    }
}

void TNWPartitionedConvolver::inverseAndClear(TNWAudioBuffer<float>& result)
{
    for (unsigned c = 0; c < numChannels; ++c)
    {
        inverse.execute(accRe.channel(c), accIm.channel(c), result.channel(c)); // scaled by 1/256
        vTNW_vFill(accRe.channel(c), 0.0f, B);
        vTNW_vFill(accIm.channel(c), 0.0f, B);
    }
}

void TNWPartitionedConvolver::computeTail()
{
    if (!tailPending || !tailActive)
        return;
    // Partition p (record P - 1 - p) meets the spectrum that entered p - 2 blocks before the
    // newest: position i + 3 for record i.
    if (numPartitions >= 3)
        for (std::uint32_t i = nextTailPartition; i <= numPartitions - 3; ++i)
            accumulate(i, i + 3);
    nextTailPartition = numPartitions - 2;

    if (inputStage->fillCount() <= B / 2)
        return; // the inverse transform waits until more than half of the next block is here
    inverseAndClear(nearOutput);
    for (unsigned c = 0; c < numChannels; ++c)
    {
        float* y = nearOutput.channel(c);
        vTNW_vAdd(y, tailOverlap.channel(c), tailBlock.channel(c), B);
        std::memcpy(tailOverlap.channel(c), y + B, B * sizeof(float));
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
    inverseAndClear(result);
}

void TNWPartitionedConvolver::process(TNWAudioBuffer<float> const& in, TNWAudioBuffer<float>& out, unsigned count,
                                      unsigned offset)
{
    assert(in.numChannels() >= numChannels && out.numChannels() >= numChannels);
    assert(count + inputStage->fillCount() <= B);
    if (bypass)
    {
        for (unsigned c = 0; c < numChannels; ++c)
            if (in.channel(c) != out.channel(c))
                std::memcpy(out.channel(c) + offset, in.channel(c) + offset, count * sizeof(float));
        return;
    }

    bool const aligned = count == B && inputStage->fillCount() == 0;
    inputStage->write(in.channels(), offset, count);
    computeTail();

    // Without a tail the tail's output stays the zeros a reset leaves, and is left out.
    unsigned const tailRead = tailOutput->readIndex();
    if (aligned)
    {
        if (lastCallDirect && spectraSkipped)
        {
            // The short calls before left the previous block untransformed: it is still staged,
            // just before this one (and came after the last reset, which clears the flag).
            transformStaged(inputStage->readIndex() + stageLength - B);
        }
        transformInputBlock();
        if (lastCallDirect)
        {
            // The previous block went through the head: rebuild the overlap its near transform
            // would have left.
            computeNear(numPartitions - 1, nearOutput);
            for (unsigned c = 0; c < numChannels; ++c)
                std::memcpy(nearOverlap.channel(c), nearOutput.channel(c) + B, B * sizeof(float));
        }
        computeNear(numPartitions, nearOutput);
        for (unsigned c = 0; c < numChannels; ++c)
        {
            float* y = nearOutput.channel(c);
            float* target = out.channel(c) + offset;
            vTNW_vAdd(y, nearOverlap.channel(c), y, B);
            std::memcpy(nearOverlap.channel(c), y + B, B * sizeof(float));
            if (tailActive)
                vTNW_vAdd(y, tailOutput->channel(c) + tailRead, target, B);
            else
                std::memcpy(target, y, B * sizeof(float));
        }
        if (tailActive)
            tailOutput->drop(B);
        lastCallDirect = false;
        spectraSkipped = false;
        return;
    }

    if (inputStage->fillCount() == B)
    {
        // The near part's spectra serve only the tail and a later aligned call's overlap; without
        // a tail or partition 1, that call transforms the one block it needs itself.
        if (tailActive || secondActive)
            transformInputBlock();
        else
        {
            inputStage->drop(B);
            spectraSkipped = true;
        }
    }
    lastCallDirect = true;
    processHead(out.channels(), offset, count);
    if (!tailActive)
        return;
    for (unsigned c = 0; c < numChannels; ++c)
    {
        float* y = out.channel(c) + offset;
        vTNW_vAdd(tailOutput->channel(c) + tailRead, y, y, count);
    }
    tailOutput->drop(count);
}
