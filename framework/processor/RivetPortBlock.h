// What the processor offers the patched LV2 wrapper: a block processed on the host's own port
// buffers, read and written where the host keeps them, without the wrapper's copies in and out of
// an AudioBuffer. The processor implements it; the wrapper asks for it once with a dynamic_cast.
//
// Threads: the audio thread, as processBlock.
#pragma once

namespace juce
{
class MidiBuffer;
}

class RivetPortBlock
{
public:
    /// The host's audio for one block: its input channels in the order of the processor's buses
    /// (the main inputs, then the sidechain) and its output channels, each numSamples samples, or
    /// null where a port is not connected (an input is then silence, an output is not written).
    /// An output may be the same buffer as an input (a host processing in place).
    struct Ports
    {
        const float* const* inputs = nullptr;
        int numInputs = 0;
        float* const* outputs = nullptr;
        int numOutputs = 0;
        int numSamples = 0;
    };

    /// processBlock (or, with `bypassed`, processBlockBypassed) on the ports, `midi` positioned in
    /// the block; a block longer than prepared runs in parts of the prepared size.
    virtual void processPorts(const Ports& ports, juce::MidiBuffer& midi, bool bypassed) = 0;

    /// The latency, in samples, of what the block just run put out: from the block in which a new
    /// DSP object took over on, whatever the pace of the message thread. For the host's latency
    /// port, written after each block.
    virtual int getPortLatencySamples() const noexcept = 0;

protected:
    ~RivetPortBlock() = default;
};
