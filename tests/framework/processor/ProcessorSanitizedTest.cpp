// The audio processor's paths that take outside data or tear down threads, under AddressSanitizer
// and UndefinedBehaviorSanitizer: restoring damaged host states, mutated ones and mutated LV2 state
// strings, destroying a processor while an announcement waits for the message thread, and
// destroying it on a host's thread while the message thread is inside its announcer's callback. The
// processor's own sources and the state checks are compiled into this executable, so the
// sanitizers see them.
#include "tests/framework/processor/ProcessorTestSupport.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/StateMutations.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

using namespace ProcessorTest;

TEST(AudioProcessorConstruction, DestroyedWithAnAnnouncementInFlight)
{
    // A MIDI change posts an announcement whose update message waits in the message queue; the
    // processor goes before the message loop delivers it.
    juce::ScopedJuceInitialiser_GUI juce;
    {
        Fixture f;
        f.prepare();
        f.processor->runner().midiMap()[{MidiMessageType::controlChange, 7}] = 1;
        juce::AudioBuffer<float> buffer(4, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 3);
        f.processor->processBlock(buffer, midi);
        EXPECT_TRUE(f.processor->parameters[param::inputGain]->midiChangePending.load());
        f.processor->asyncUpdateQueue.triggerThread.waitUntilIdle();
        f.processor.reset();
    }
    juce::MessageManager::callAsync([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
}

TEST(AudioProcessorConstruction, DestroyedOnAHostThreadWhileItsAnnouncerRuns)
{
    // A host destroys the processor on a thread of its own while the message thread (this one) is
    // inside the announcer's callback, held there by a listener of the parameter it announces:
    // the processor must not go from under the callback.
    juce::ScopedJuceInitialiser_GUI juce;
    struct HoldingListener : juce::AudioProcessorParameter::Listener
    {
        std::atomic<bool> entered{false}, release{false};
        void parameterValueChanged(int, float) override
        {
            entered = true;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        void parameterGestureChanged(int, bool) override {}
    } listener;
    auto f = std::make_unique<Fixture>();
    f->processor->parameters[1]->addListener(&listener);
    f->processor->parameters[1]->hostAnnouncementPending = true;

    std::atomic<bool> destroyed{false};
    std::thread host([&] {
        while (!listener.entered.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            listener.release = true;
        });
        f.reset();
        destroyed = true;
        releaser.join();
    });
    MessageLoopPump::until([&] { return destroyed.load(); }, 20000);
    host.join();
    EXPECT_TRUE(destroyed.load());
    // What the destruction left for the message thread runs now.
    MessageLoopPump::runFor(50);
}

TEST(HostState, TruncatedAndBitFlippedBlobs)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    p.parameters[param::inputGain]->setValue(0.3f);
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

namespace
{
/// A processor away from its defaults in every part of its state: parameters, locks, a MIDI map,
/// the last preset, the editor's flags and an A/B comparison.
void moveAwayFromDefaults(RivetAudioProcessor& p)
{
    for (int i = 0; i < parameterCount; i += 3)
        p.parameters[std::size_t(i)]->setValue(float(i) / 24.0f);
    p.parameterManager.toggleAB("preset-a", false);
    p.parameters[param::compressionAmount]->setValue(0.75f);
    RivetPluginState::LockStates locks{};
    locks[2] = locks[5] = true;
    p.pluginState.setParameterLockStates(locks);
    p.pluginState.setMidiMap({{{MidiMessageType::controlChange, 7}, 1},
                              {{MidiMessageType::note, 60}, 18},
                              {{MidiMessageType::pitchBend, -1}, 5}});
    p.pluginState.setLastPresetRecorded("3f2a9c1e-2b4d-4e8f-9a6b-0c1d2e3f4a5b");
    p.pluginState.setAdvancedPaneOpen(true);
}

/// Whether `text` is a number in full: a finite double (one too small for a double counts as 0).
bool isNumberInFull(const juce::String& text)
{
    const std::string s = text.toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || end != s.data() + s.size())
        return false;
    if (error == std::errc::result_out_of_range)
        return s.find("e-") != std::string::npos;
    return error == std::errc() && std::isfinite(value);
}

/// Every parameter value (an attribute '_' and digits) of `element` and its children is a number
/// in full: none sets a parameter to what JUCE's reader makes of a text that is no number.
void expectParameterValuesAreNumbers(const juce::XmlElement& element, const std::string& what)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const juce::String name = element.getAttributeName(i);
        if (name.startsWithChar('_') && name.length() > 1 && name.substring(1).containsOnly("0123456789"))
            ASSERT_TRUE(isNumberInFull(element.getAttributeValue(i)))
                << what << ": " << name << "=\"" << element.getAttributeValue(i) << "\" was taken";
    }
    for (const auto* child : element.getChildIterator())
        expectParameterValuesAreNumbers(*child, what);
}

/// Restores `blob` through the checked restore and holds the processor to it: a refused blob
/// changes nothing; a taken one held every parameter value as a number, and leaves every value
/// finite in 0..1, its locks and MIDI map readable, and saves a state that is taken again to the
/// same values.
void restoreAndCheck(RivetAudioProcessor& p, const StateMutations::Bytes& blob, const std::string& what)
{
    const std::vector<float> before = valuesOf(p);
    const juce::String element = p.pluginState.element.toString();
    if (!p.restoreCheckedState(blob.data(), blob.size()))
    {
        ASSERT_EQ(valuesOf(p), before) << what;
        ASSERT_EQ(p.pluginState.element.toString(), element) << what;
        return;
    }
    if (const auto taken = juce::AudioProcessor::getXmlFromBinary(blob.data(), int(blob.size())))
        expectParameterValuesAreNumbers(*taken, what);
    for (const RivetAudioParameter* parameter : p.parameters)
        ASSERT_TRUE(std::isfinite(parameter->getValue()) && parameter->getValue() >= 0.0f
                    && parameter->getValue() <= 1.0f)
            << what;
    (void)p.pluginState.getParameterLockStates();
    (void)p.pluginState.getMidiMap();
    juce::MemoryBlock saved;
    p.getStateInformation(saved);
    const std::vector<float> taken = valuesOf(p);
    ASSERT_TRUE(p.restoreCheckedState(saved.getData(), saved.getSize())) << what;
    ASSERT_EQ(valuesOf(p), taken) << what;
}
} // namespace

// The host state's reader fuzzed from a real saved state (see StateMutations.h for the shapes),
// and the LV2 state strings of such states decoded as the LV2 wrapper decodes them. The seed is the
// session state, the host state with the A/B comparison, which a restore reads as well.
TEST(HostState, MutatedStatesAreTakenOrRefusedWhole)
{
    Fixture f;
    RivetAudioProcessor& p = *f.processor;
    moveAwayFromDefaults(p);
    juce::MemoryBlock valid;
    p.getSessionStateInformation(valid);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(valid.getData(), int(valid.getSize()));
    ASSERT_NE(xml, nullptr);
    const std::string seed = xml->toString(juce::XmlElement::TextFormat().singleLine()).toStdString();
    const StateMutations::Bytes validBytes(static_cast<const std::uint8_t*>(valid.getData()),
                                           static_cast<const std::uint8_t*>(valid.getData()) + valid.getSize());

    StateMutations::Mutator mutator(4104);
    for (int round = 0; round < 3000; ++round)
    {
        const std::string what = "round " + std::to_string(round);
        if (round % 2 == 0)
            restoreAndCheck(p, mutator.hostState(seed), what);
        else
        {
            // As the LV2 wrapper restores: a refused string never reaches the processor.
            const std::string text = mutator.stateString(mutator.hostState(seed));
            std::string refusal;
            const auto bytes = RivetStateGuards::decodeStateString(text.c_str(), text.size() + 1, refusal);
            if (refusal.empty())
                restoreAndCheck(p, bytes, what + " (LV2 state string)");
        }
        if (HasFatalFailure())
            return;
        // Back to the real state for the next round.
        ASSERT_TRUE(p.restoreCheckedState(validBytes.data(), validBytes.size()));
        p.audioThreadFifo.drain(&p);
    }
}
