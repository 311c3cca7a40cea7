#include "plugin/RivetPublicDSPHost.h"

#include "product/dsp/TNWPublicDSP.h"

#include <algorithm>

namespace
{
class RivetPublicDSPHost final : public RivetDSPHost
{
public:
    RivetPublicDSPHost(const TNWAbstractDSP::HostConfig& config, bool hqOn) : host(config, hqOn) {}

    const TNWAbstractDSP::HostConfig& getHostConfig() const override { return host.getHostConfig(); }
    void reset() override { host.reset(); }
    void blockStarting() override { host.blockStarting(); }
    // The processor hands over plain values on the display precision: no transform on the way.
    void setParameter(int index, float plainValue) override
    {
        host.setParameter(index, plainValue, TNWAbstractDSP::ParameterTransform::none);
    }
    // HQ Mode goes over again only while the host's request is not settled (a switch under way,
    // or a failed build waiting for the parameter to show the running mode). A momentary value
    // handed again equals the active object's slot, which ignores it.
    bool wantsRepeatedParameters() const override { return !host.isHQRequestSettled(); }
    bool setParameterBeforeFirstBlock(int index, float plainValue) override
    {
        return host.setParameterBeforeFirstBlock(index, plainValue, TNWAbstractDSP::ParameterTransform::none);
    }
    void awaitSwitchBuild() override { host.awaitSwitchBuild(); }
    void completeSwitchBeforeFirstBlock() override { host.completeSwitchBeforeFirstBlock(); }
    void setIsPlaying(bool playing) override { host.setIsPlaying(playing); }
    bool isPlaying() const override { return host.isPlaying(); }
    void processBlock(const TNWAudioBuffer<float>& input, TNWAudioBuffer<float>& output,
                      const TNWAudioBuffer<float>* sidechain, unsigned int n, bool sidechainActive) override
    {
        host.processBlock(input, output, sidechain != nullptr ? *sidechain : noSidechain, n,
                          sidechain != nullptr && sidechainActive);
    }
    void setNextCallPosition(bool continuesPart, bool endsPart) override
    {
        host.setNextCallPosition(continuesPart, endsPart);
    }
    int getLatencySamples() const override { return host.getLatencySamples(); }

    void setTimeInSeconds(double seconds) override { host.getActiveDSP()->setTimeInSeconds(seconds); }
    void setPpqPositionAndBpm(double ppq, double bpm) override { host.getActiveDSP()->setPpqPositionAndBpm(ppq, bpm); }
    void setFrameRate(int code) override { host.getActiveDSP()->setFrameRate(code); }
    void setNonRealtime(bool nonRealtime) override { host.setNonRealtime(nonRealtime); }

    ActiveDSPInfo getActiveDSPInfo() const override
    {
        // Held for the reads: a swap on the audio thread may release the object meanwhile.
        const std::shared_ptr<TNWAbstractDSP> active = host.getActiveDSP();
        if (active == nullptr)
            return {};
        // A meter record holds a whole block part of the host's: the object reports once per part
        // however many chunks it runs it in.
        const std::int32_t factor = active->isOversampled ? std::int32_t(active->oversamplingFactor) : 1;
        return {true, std::max(host.getHostConfig().maxBlockSize, 0) * factor, active->sampleRate,
                active->meterMessaging};
    }
    const std::vector<float>& getHostMeterValues() const override
    {
        const std::shared_ptr<TNWAbstractDSP>& active = host.getActiveDSP();
        return active != nullptr ? active->getHostMeterValues() : noMeterValues;
    }

    RivetSignals::Signal<void()>& latencyChanged() override { return host.latencyChanged; }
    RivetSignals::Signal<void()>& dspChanged() override { return host.dspChanged; }

    void forwardLinkedParameterChange(RivetMetaParameter& target, RivetMetaParameter& source) override
    {
        if (const std::shared_ptr<TNWAbstractDSP> active = host.getActiveDSP())
            active->onLinkedParameterChange(target, source);
    }

private:
    TNWPublicDSP host;
    TNWAudioBuffer<float> noSidechain;
    std::vector<float> noMeterValues;
};
} // namespace

std::shared_ptr<RivetDSPHost> makePublicDSPHost(const TNWAbstractDSP::HostConfig& config, bool hqOn)
{
    return std::make_shared<RivetPublicDSPHost>(config, hqOn);
}
