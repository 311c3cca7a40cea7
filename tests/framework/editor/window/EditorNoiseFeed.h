// Moving the meters in the editor window tests: the processor is fed blocks of white noise at half
// scale (peaks near -6 dBFS), one 512-frame stereo block per step of the message loop, until the
// condition holds or the time runs out.
#pragma once

#include "framework/processor/RivetAudioProcessor.h"

#include "tests/support/MessageLoopPump.h"

#include <functional>

inline void feedNoiseUntil(RivetAudioProcessor& processor, juce::Random& random, const std::function<bool()>& done,
                           int timeoutMs)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    MessageLoopPump::until(
        [&] {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample(channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock(buffer, midi);
            return done();
        },
        timeoutMs);
}
