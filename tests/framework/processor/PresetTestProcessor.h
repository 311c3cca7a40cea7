// A small processor for the preset controller and parameter manager tests: the 24 product
// parameters (or none, as during the real processor's construction), main buses of a chosen
// channel count and a plug-in state. It stands in for the plug-in's processor, which gives the
// controller and the manager the same three things.
#pragma once

#include "framework/processor/RivetAudioParameter.h"
#include "framework/processor/RivetPluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PresetTestProcessor : public juce::AudioProcessor
{
public:
    explicit PresetTestProcessor(int inputChannels = 2, int outputChannels = 2, bool withParameters = true)
        : AudioProcessor(BusesProperties()
                             .withInput("Input", juce::AudioChannelSet::canonicalChannelSet(inputChannels), true)
                             .withOutput("Output", juce::AudioChannelSet::canonicalChannelSet(outputChannels), true))
    {
        if (withParameters)
            for (int i = 0; i < parameterCount; ++i)
                addParameter(new RivetAudioParameter(i));
    }

    /// Parameter `index` as its normalised value.
    float value(int index) const { return getParameters()[index]->getValue(); }
    /// Sets parameter `index` and tells the listeners, as a host or a control would.
    void set(int index, float normalised) { getParameters()[index]->setValueNotifyingHost(normalised); }

    RivetPluginState pluginState;

    const juce::String getName() const override { return "Preset test"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};
