/*
 * Runs a TNW0002DSP over whole in-memory signals for tests, cutting them into blocks much as a
 * host would. Construction builds the processor and sizes the channel buffers from its block size,
 * then loads default parameter values and resets it. After that, render walks the input and hands
 * each slice to processBlock, which copies it in, pushes the parameters, processes and copies the
 * result out. Processor state carries over between blocks and between render calls, since only the
 * constructor resets it.
 */
#include "tests/product/dsp/ProductDspFactory.h"

#include "vector/TNWDispatch.h"

#include "product/defs/TNWParameterTable.h"

#include <algorithm>
#include <cstring>

namespace tnwtest
{
namespace
{
// Gives 0 when hq is off, which the processor receives as is, while factor_ raises it to 1 so
// block lengths can be multiplied by it. With hq on, 96000 gives 4 and 192000 gives 2.
unsigned hqFactor(double hostRate, bool hq) { return hq ? (hostRate <= 96000.0 ? 4u : 2u) : 0u; }

} // namespace

TNWAbstractDSP::HostConfig productHostConfig(double hostRate, unsigned maxBlock, unsigned in, unsigned out, unsigned sc)
{
    TNWAbstractDSP::HostConfig config;
    config.maxBlockSize = int(maxBlock);
    config.sampleRate = hostRate;
    config.numInputChannels = int(in);
    config.numOutputChannels = int(out);
    config.numSidechainChannels = int(sc);
    return config;
}

ProductDspRender::ProductDspRender(double hostRate, unsigned maxBlock, unsigned inCount, unsigned outCount,
                                   unsigned scCount, bool hq)
    : object(std::make_unique<TNW0002DSP>(productHostConfig(hostRate, maxBlock, inCount, outCount, scCount),
                                          hqFactor(hostRate, hq))),
      factor_(std::max(1u, hqFactor(hostRate, hq))),
      inChannels(inCount),
      outChannels(outCount),
      sidechainChannels(scCount),
      in(inCount, object->blockSize),
      out(outCount, object->blockSize),
      sc(scCount, object->blockSize)
{
    for (unsigned i = 0; i < unsigned(parameterCount); ++i)
        parameters[i] = parameterSpecs[i].defaultValue;
    vTNW_dazftzSentry sentry;
    object->reset();
}

// The caller keeps n within object->blockSize, the size of the buffers, and offset + n within
// every signal, because memcpy checks neither.
void ProductDspRender::processBlock(std::vector<Signal> const& input, std::vector<Signal> const* sidechain,
                                    std::vector<Signal>& output, std::size_t offset, unsigned n, bool sidechainActive)
{
    vTNW_dazftzSentry sentry;
    for (unsigned c = 0; c < inChannels; ++c)
        std::memcpy(in.channel(c), input[c].data() + offset, n * sizeof(float));
    // Without a key signal the processor gets a null sidechain and an inactive flag, even if
    // sidechainActive is true.
    bool const withKey = sidechain != nullptr && sidechainChannels > 0;
    if (withKey)
        for (unsigned c = 0; c < sidechainChannels; ++c)
            std::memcpy(sc.channel(c), (*sidechain)[c].data() + offset, n * sizeof(float));
    for (unsigned i = 0; i < unsigned(parameterCount); ++i)
    {
        // Works on a copy, so the link override below never changes the stored parameters.
        float v = parameters[i];
        // The host's stereo-link rule: mono in, mono out never links; mono in, stereo out always does.
        if (i == 9 && inChannels == 1)
            v = outChannels == 1 ? 0.0f : (outChannels == 2 ? 1.0f : v);
        object->setParameter(i, v, TNWAbstractDSP::ParameterTransform::none);
    }
    object->beginBlock();
    object->process(in, out, withKey ? &sc : nullptr, n, withKey && sidechainActive);
    object->endBlock();
    for (unsigned c = 0; c < outChannels; ++c)
        std::memcpy(output[c].data() + offset, out.channel(c), n * sizeof(float));
}

std::vector<Signal> ProductDspRender::render(std::vector<Signal> const& input, std::vector<Signal> const* sidechain,
                                             std::vector<unsigned> const& pattern, bool sidechainActive)
{
    std::size_t const length = input.empty() ? 0 : input[0].size();
    std::vector<Signal> output(outChannels, Signal(length, 0.0f));
    std::size_t offset = 0;
    for (std::size_t k = 0; offset < length; ++k)
    {
        // Pattern entries are scaled by factor_, so with factor 4, a large enough blockSize and
        // 300 samples, {64, 32} yields blocks of 256 and 44. The pattern must be non-empty and
        // free of zeros, or the modulo fails or offset stops advancing.
        unsigned const want = std::min(pattern[k % pattern.size()] * factor_, object->blockSize);
        unsigned const n = unsigned(std::min<std::size_t>(want, length - offset));
        processBlock(input, sidechain, output, offset, n, sidechainActive);
        offset += n;
    }
    return output;
}

std::unique_ptr<ProductDspRender> makeProductDsp(double hostRate, unsigned maxBlock, unsigned inChannels,
                                                 unsigned outChannels, unsigned sidechainChannels, bool hq)
{
    return std::make_unique<ProductDspRender>(hostRate, maxBlock, inChannels, outChannels, sidechainChannels, hq);
}

} // namespace tnwtest
