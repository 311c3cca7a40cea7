// The audio processor's paths that take outside data or tear down threads, under AddressSanitizer
// and UndefinedBehaviorSanitizer: restoring damaged host states, and destroying a processor while
// an announcement waits for the message thread. The processor's own sources are compiled into
// this executable, so the sanitizers see them.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ProcessorTest;

TEST(AudioProcessorConstruction, DestroyedWithAnAnnouncementInFlight)
{
    // A MIDI change posts an announcement whose update message waits in the message queue; the
    // processor goes before the message loop delivers it.
    juce::ScopedJuceInitialiser_GUI juce;
    {
        Fixture f;
        f.prepare();
        f.processor->audioMidiMap[{MidiMessageType::controlChange, 7}] = 1;
        juce::AudioBuffer<float> buffer(4, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 3);
        f.processor->processBlock(buffer, midi);
        EXPECT_TRUE(f.processor->parameters[1]->midiChangePending.load());
        f.processor->asyncUpdateQueue.triggerThread.waitUntilIdle();
        f.processor.reset();
    }
    juce::MessageManager::callAsync([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
}

TEST(HostState, TruncatedAndBitFlippedBlobs)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    p.parameters[1]->setValue(0.3f);
    p.pluginState.setMidiMap({{{MidiMessageType::note, 60}, 18}});
    juce::MemoryBlock valid;
    p.getStateInformation(valid);
    const std::vector<float> reference = valuesOf(p);

    juce::Random random(20261216);
    for (int run = 0; run < 10000; ++run)
    {
        juce::MemoryBlock blob = valid;
        if (run % 2 == 0)
            blob.setSize(std::size_t(random.nextInt(int(valid.getSize()))));
        else
            for (int flips = 1 + random.nextInt(4); flips > 0; --flips)
            {
                auto* bytes = static_cast<juce::uint8*>(blob.getData());
                bytes[random.nextInt(int(blob.getSize()))] ^= juce::uint8(1 << random.nextInt(8));
            }

        const auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), int(blob.getSize()));
        const bool parses = xml != nullptr && xml->hasTagName("MYPLUGINSETTINGS");
        restore(p, blob);
        if (!parses)
        {
            ASSERT_EQ(valuesOf(p), reference) << run;
        }
        for (const RivetAudioParameter* parameter : p.parameters)
            ASSERT_TRUE(std::isfinite(parameter->getValue())) << run;
        // Put the reference back for the next run.
        restore(p, valid);
        p.audioThreadFifo.drain(&p);
        ASSERT_EQ(valuesOf(p), reference);
    }
}
