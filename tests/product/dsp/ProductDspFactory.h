// Drives the product DSP the way the DSP host does, for the render checks: built and reset, then
// per block part all 24 parameter values handed over (Comp Stereo Link by the host's layout rule),
// beginBlock, process, endBlock, with flush-to-zero and denormals-are-zero set. HQ means the object
// with the factor 4 (host rates up to 96 kHz, else 2), fed directly at the oversampled rate.
#pragma once

#include "product/dsp/TNW0002DSP.h"

#include "tests/support/TestSignals.h"

#include <array>
#include <memory>
#include <vector>

namespace tnwtest
{

class ProductDspRender
{
public:
    ProductDspRender(double hostRate, unsigned maxBlock, unsigned inChannels, unsigned outChannels,
                     unsigned sidechainChannels, bool hq);

    TNW0002DSP& dsp() { return *object; }
    /// 1 at the host rate, else the oversampling factor.
    unsigned factor() const { return factor_; }
    /// The DSP's own rate.
    double rate() const { return object->sampleRate; }
    /// Largest block at the DSP rate.
    unsigned maxBlock() const { return object->blockSize; }
    unsigned latency() const { return object->getLatencySamples(); }

    /// Plain values handed to the object before every block; start at the defaults.
    std::array<float, parameterCount> parameters;

    /// Runs `input` (one signal per input channel, all of one length) with an optional sidechain
    /// through the object in blocks of the pattern's lengths (cycled; each at most maxBlock()) and
    /// returns one signal per output channel. sidechainActive tells process whether the sidechain
    /// carries a key.
    std::vector<Signal> render(std::vector<Signal> const& input, std::vector<Signal> const* sidechain,
                               std::vector<unsigned> const& pattern, bool sidechainActive = true);

    /// One block of n samples from the given offset of the signals; output written at that offset.
    void processBlock(std::vector<Signal> const& input, std::vector<Signal> const* sidechain,
                      std::vector<Signal>& output, std::size_t offset, unsigned n, bool sidechainActive = true);

private:
    std::unique_ptr<TNW0002DSP> object;
    unsigned factor_;
    unsigned inChannels, outChannels, sidechainChannels;
    TNWAudioBuffer<float> in, out, sc;
};

/// The host configuration of a product DSP: rate, block and channel counts, nothing else set.
TNWAbstractDSP::HostConfig productHostConfig(double hostRate, unsigned maxBlock, unsigned inChannels,
                                             unsigned outChannels, unsigned sidechainChannels = 0);

/// A product DSP for hostRate and maxBlock (host samples) with the given channel counts.
std::unique_ptr<ProductDspRender> makeProductDsp(double hostRate, unsigned maxBlock, unsigned inChannels,
                                                 unsigned outChannels, unsigned sidechainChannels, bool hq);

/// The varying block pattern of the render checks.
inline std::vector<unsigned> const& varyingBlocks()
{
    static std::vector<unsigned> const pattern{1, 37, 511, 512, 64, 3, 200, 128, 127, 256};
    return pattern;
}

} // namespace tnwtest
