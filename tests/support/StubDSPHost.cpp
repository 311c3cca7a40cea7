/*
 * Copies each block through unchanged and derives the meter records from that same block.
 * processBlock first takes the float input into a double scratch buffer while finding its peak,
 * then writes the output from that buffer. Only if the messaging object is active does it go on to
 * push the records. The scratch buffers are sized once, from the configuration, and the messaging
 * object that processBlock fills is the one getActiveDSPInfo hands to readers.
 */
#include "tests/support/StubDSPHost.h"

#include "dsp/MeterMessaging.h"

#include "product/defs/MeterIds.h"
#include "product/defs/TNWUnits.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
class StubDSPHost final : public RivetDSPHost
{
public:
    // A configuration with zero or negative counts still gives buffers of one channel and one
    // sample.
    explicit StubDSPHost(const TNWAbstractDSP::HostConfig& c)
        : config(c),
          meters(std::make_shared<MeterMessaging>(MeterId::count)),
          input(unsigned(std::max<std::int32_t>(1, std::max(c.numInputChannels, c.numOutputChannels))),
                unsigned(std::max<std::int32_t>(1, c.maxBlockSize))),
          output(input)
    {
    }

    const TNWAbstractDSP::HostConfig& getHostConfig() const override { return config; }
    void reset() override {}
    void setParameter(int, float) override {}
    void setIsPlaying(bool p) override { playing = p; }
    bool isPlaying() const override { return playing; }

    void processBlock(const TNWAudioBuffer<float>& in, TNWAudioBuffer<float>& out, const TNWAudioBuffer<float>*,
                      unsigned int n, bool) override
    {
        // The input is taken in before the output is written: they may share their channels.
        const unsigned channels = std::min(in.numChannels(), input.numChannels());
        // Keeps the copies inside the scratch buffers; samples of a longer block beyond that
        // length are not written to out.
        n = std::min(n, input.length());
        float peak = 0.0f;
        for (unsigned c = 0; c < channels; ++c)
            for (unsigned i = 0; i < n; ++i)
            {
                input.channel(c)[i] = in.channel(c)[i];
                // A NaN sample compares false here, so the peak so far is kept.
                peak = std::max(peak, std::fabs(in.channel(c)[i]));
            }
        // Output channels without an input get silence: mono in and stereo out gives one copied
        // channel and one of zeros.
        for (unsigned c = 0; c < out.numChannels(); ++c)
            for (unsigned i = 0; i < n; ++i)
                out.channel(c)[i] = c < channels ? float(input.channel(c)[i]) : 0.0f;
        if (!meters->isActive())
            return;

        // As the chain: the peak in dB, floored at -36 dB (a NaN too) and capped at 0 dB.
        if (!(peak >= MeterId::digitalReferenceFloor))
            peak = MeterId::digitalReferenceFloor;
        peak = std::min(peak, 1.0f);
        // A peak of 0.5 gives about -6 dB, and so a gain reduction of -0.5 * 18 = -9 dB below; the
        // 0 dB cap limits it to -12 dB.
        const float peakDb = std::log(peak) * tnw_units::decibelsPerNeperFloat;
        const float reference[2] = {peakDb, float(n)};
        meters->pushDataArray(MeterId::DigitalReference, reference, 2);
        meters->pushAudioBuffer(MeterId::Input, input, n);
        meters->pushAudioBuffer(MeterId::Sidechain, input, n);
        // Half of the peak's excess over -24 dBFS: zero on quiet input, a few dB on loud.
        meters->pushDataPoint(MeterId::GainReduction, std::min(0.0f, -0.5f * (peakDb + 24.0f)));
        // The output record comes from the double copy of the input, which equals what was written
        // to out.
        for (unsigned c = 0; c < channels; ++c)
            std::copy(input.channel(c), input.channel(c) + n, output.channel(c));
        meters->pushAudioBuffer(MeterId::Output, output, n);
    }

    int getLatencySamples() const override { return 0; }
    void setTimeInSeconds(double) override {}
    void setPpqPositionAndBpm(double, double) override {}
    void setFrameRate(int) override {}
    void setNonRealtime(bool) override {}

    ActiveDSPInfo getActiveDSPInfo() const override { return {true, config.maxBlockSize, config.sampleRate, meters}; }
    const std::vector<float>& getHostMeterValues() const override { return noHostMeters; }
    RivetSignals::Signal<void()>& latencyChanged() override { return latencySignal; }
    RivetSignals::Signal<void()>& dspChanged() override { return dspSignal; }
    void forwardLinkedParameterChange(RivetMetaParameter&, RivetMetaParameter&) override {}

private:
    TNWAbstractDSP::HostConfig config;
    std::shared_ptr<MeterMessaging> meters;
    // The order matters: output is constructed as a copy of input.
    TNWAudioBuffer<double> input, output;
    bool playing = false;
    // Stays empty; it is a member because getHostMeterValues returns a reference.
    std::vector<float> noHostMeters;
    RivetSignals::Signal<void()> latencySignal, dspSignal;
};
} // namespace

std::shared_ptr<RivetDSPHost> makeStubDSPHost(const TNWAbstractDSP::HostConfig& config, bool)
{
    return std::make_shared<StubDSPHost>(config);
}
