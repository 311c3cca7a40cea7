// MIDI decoding, mapping and learning of the audio processor.
#include "product/defs/TNWParameterRules.h"

#include "tests/framework/processor/ProcessorTestSupport.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
using Type = MidiMessageType;

struct MidiFixture : Fixture
{
    MidiFixture() { prepare(48000.0, 256); }

    /// One 256-sample block with `messages` at their positions.
    void run(std::initializer_list<std::pair<juce::MidiMessage, int>> messages)
    {
        juce::MidiBuffer midi;
        for (const auto& [m, position] : messages)
            midi.addEvent(m, position);
        juce::AudioBuffer<float> buffer(4, 256);
        buffer.clear();
        host().calls.clear();
        processor->processBlock(buffer, midi);
    }

    void learn(int target)
    {
        processor->midiLearnActive = true;
        processor->midiLearnTarget = target;
    }

    float value(int index) const { return processor->parameters[std::size_t(index)]->getValue(); }
};

RivetBlockRunner::MidiEvent decode(std::vector<juce::uint8> bytes, int position = 0, int n = 256)
{
    return RivetBlockRunner::decodeMidi(bytes.data(), int(bytes.size()), position, n);
}
} // namespace

TEST(MidiDecoding, Messages)
{
    struct Row
    {
        std::vector<juce::uint8> bytes;
        Type type;
        int number;
        float value;
        bool noteOn, isNote;
    } rows[] = {
        {{0xE3, 0x00, 0x40}, Type::pitchBend, -1, 8192.0f / 16383.0f, false, false},
        {{0xE0, 0x00, 0x00}, Type::pitchBend, -1, 0.0f, false, false},
        {{0xE0, 0x7F, 0x7F}, Type::pitchBend, -1, 1.0f, false, false},
        {{0xB5, 7, 64}, Type::controlChange, 7, 64.0f / 127.0f, false, false},
        {{0x92, 60, 100}, Type::note, 60, 100.0f / 127.0f, true, true},
        {{0x90, 60, 0}, Type::note, 60, 0.0f, false, true},
        {{0x80, 61, 64}, Type::note, 61, 64.0f / 127.0f, false, true},
        {{0xA0, 62, 30}, Type::note, 62, 30.0f / 127.0f, false, false},
        {{0xC0, 5}, Type(3), 0, 0.0f, false, false},
        {{0xB0, 7}, Type(3), 0, 0.0f, false, false}, // data byte missing
        {{0xF8}, Type(3), 0, 0.0f, false, false},
        {{0xB0, 0xFF, 0xFF}, Type::controlChange, 0xFF, 1.0f, false, false},
    };
    int row = 0;
    for (const Row& r : rows)
    {
        const auto e = decode(r.bytes);
        EXPECT_EQ(e.type, r.type) << row;
        EXPECT_EQ(e.number, r.number) << row;
        EXPECT_FLOAT_EQ(e.value, r.value) << row;
        EXPECT_EQ(e.noteOn, r.noteOn) << row;
        EXPECT_EQ(e.isNote, r.isNote) << row;
        ++row;
    }
    EXPECT_NEAR(decode({0xE0, 0x00, 0x40}).value, 0.50003f, 1e-5f);
    EXPECT_EQ(decode({0xB0, 1, 1}, 300, 256).samplePosition, 255);
    EXPECT_EQ(decode({0xB0, 1, 1}, -5, 256).samplePosition, 0);
    EXPECT_EQ(decode({0xB0, 1, 1}, 9, 0).samplePosition, 0);
}

TEST(MidiMapping, ControllerOnInputGain)
{
    MidiFixture f;
    f.processor->runner().midiMap()[{Type::controlChange, 7}] = 1;
    f.run({{juce::MidiMessage::controllerEvent(1, 7, 64), 40}});
    EXPECT_NEAR(f.value(1), (-5.9f + 24.0f) / 36.0f, 1e-6f);
    EXPECT_NEAR(f.value(1), 0.50278f, 1e-5f);
    // The same controller on another channel maps to the same parameter; 300 lands on 255.
    f.run({{juce::MidiMessage::controllerEvent(9, 7, 127), 300}});
    EXPECT_EQ(f.value(1), 1.0f);
    std::vector<int> parts;
    for (const Call& c : f.host().callsOf(Call::process))
        parts.push_back(c.index);
    EXPECT_EQ(parts, (std::vector<int>{255, 1}));
}

TEST(MidiMapping, NotesOnSwitchesAndOtherParameters)
{
    MidiFixture f;
    f.processor->runner().midiMap()[{Type::note, 60}] = 18; // a switch
    f.processor->runner().midiMap()[{Type::note, 62}] = 7;  // Comp Attack Time Constant, 0.1 .. 8
    f.run({{juce::MidiMessage::noteOn(1, 60, juce::uint8(100)), 0}});
    EXPECT_EQ(f.value(18), 1.0f);
    f.run({{juce::MidiMessage::aftertouchChange(1, 60, 0), 0}});
    EXPECT_EQ(f.value(18), 1.0f); // key pressure on a switch changes nothing
    f.run({{juce::MidiMessage::noteOn(1, 60, juce::uint8(0)), 0}});
    EXPECT_EQ(f.value(18), 0.0f); // velocity 0 is a note off

    const float attack = f.value(7);
    f.learn(3);
    f.run({{juce::MidiMessage::noteOff(1, 62, juce::uint8(64)), 5}});
    EXPECT_EQ(f.value(7), attack); // plain 0 is not allowed
    // ... so the message became the candidate and now maps to parameter 3.
    EXPECT_EQ(f.processor->runner().midiMap().at({Type::note, 62}), 3);
    EXPECT_EQ(f.value(3), 0.0f); // and applied: note off gives 0
}

TEST(MidiLearn, WhatIsLearned)
{
    struct Row
    {
        const char* name;
        int target;
        std::vector<juce::MidiMessage> messages;
        bool learned;
    } rows[] = {
        {"controller", param::compressionAmount, {juce::MidiMessage::controllerEvent(1, 20, 127)}, true},
        {"last one wins",
         param::compressionAmount,
         {juce::MidiMessage::controllerEvent(1, 21, 1), juce::MidiMessage::controllerEvent(1, 20, 127)},
         true},
        {"program change last",
         param::compressionAmount,
         {juce::MidiMessage::controllerEvent(1, 20, 127), juce::MidiMessage::programChange(1, 4)},
         false},
        {"HQ Mode", param::hqMode, {juce::MidiMessage::controllerEvent(1, 20, 127)}, false},
        {"target outside", 99, {juce::MidiMessage::controllerEvent(1, 20, 127)}, false},
        {"no target", -1, {juce::MidiMessage::controllerEvent(1, 20, 127)}, false},
    };
    for (const Row& r : rows)
    {
        MidiFixture f;
        f.learn(r.target);
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& m : r.messages)
            midi.addEvent(m, position += 10);
        juce::AudioBuffer<float> buffer(4, 256);
        f.processor->processBlock(buffer, midi);
        EXPECT_EQ(f.processor->runner().midiMap().size(), r.learned ? 1u : 0u) << r.name;
        if (r.learned)
        {
            EXPECT_EQ(f.processor->runner().midiMap().at({Type::controlChange, 20}), r.target) << r.name;
            EXPECT_EQ(f.value(r.target), 1.0f) << r.name; // the learned message applies at once
        }
        EXPECT_TRUE(f.processor->midiLearnActive.load()); // the editor switches learning off
    }
}

TEST(MidiLearn, LearnedMapReachesThePluginState)
{
    MidiFixture f;
    EmissionCounter changes(f.processor->midiMapChanged);

    f.learn(5);
    f.run({{juce::MidiMessage::pitchWheel(1, 0x2000), 0}});
    EXPECT_TRUE(f.processor->pluginState.getMidiMap().empty());
    f.processor->asyncUpdateQueue.handleAsyncUpdate();
    EXPECT_EQ(changes.count, 1);
    const RivetMidiMap stored = f.processor->pluginState.getMidiMap();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.at({Type::pitchBend, -1}), 5);
}

// A learned entry whose hand-over finds the message thread's queue full waits on the audio
// thread and goes over once there is room, so that the map the message thread hands back (after
// the next learn, a restore or a clear) still holds it.
TEST(MidiLearn, ALearnThatFindsTheQueueFullGoesOverLater)
{
    MidiFixture f;
    LockFreeAsyncUpdateQueue& queue = f.processor->asyncUpdateQueue;
    int filled = 0;
    while (queue.push([](LockFreeAsyncUpdateQueue*) {}))
        ++filled;
    ASSERT_EQ(filled, 99);

    f.learn(5);
    f.run({{juce::MidiMessage::controllerEvent(1, 7, 127), 0}});
    f.learn(3);
    f.run({{juce::MidiMessage::noteOn(1, 60, 1.0f), 0}});
    f.learn(4);
    f.run({{juce::MidiMessage::noteOn(1, 60, 1.0f), 0}}); // a newer target for the same key
    EXPECT_EQ(f.processor->runner().midiMap().at({Type::controlChange, 7}), 5);
    EXPECT_EQ(f.value(5), 1.0f);

    queue.handleAsyncUpdate(); // the 99 waiting callables; the learned entries were not among them
    EXPECT_TRUE(f.processor->pluginState.getMidiMap().empty());
    f.run({}); // the next block posts them
    queue.handleAsyncUpdate();
    EXPECT_EQ(f.processor->pluginState.getMidiMap(),
              (RivetMidiMap{{{Type::controlChange, 7}, 5}, {{Type::note, 60}, 4}}));

    // A later learn hands the message thread's map over: every entry learned is in it.
    f.learn(2);
    f.run({{juce::MidiMessage::pitchWheel(1, 0x2000), 0}});
    queue.handleAsyncUpdate();
    f.run({});
    EXPECT_EQ(f.processor->runner().midiMap(),
              (RivetMidiMap{{{Type::pitchBend, -1}, 2}, {{Type::controlChange, 7}, 5}, {{Type::note, 60}, 4}}));
    EXPECT_EQ(f.processor->pluginState.getMidiMap(), f.processor->runner().midiMap());
}

TEST(MidiLearn, MappedAndLearnedMessagesAllocateNothing)
{
    MidiFixture f;
    f.processor->runner().midiMap()[{Type::controlChange, 7}] = 1;
    juce::AudioBuffer<float> buffer(4, 256);
    buffer.clear();
    juce::MidiBuffer none;
    f.processor->processBlock(buffer, none); // the host's first block
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 3);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 127), 9);
    f.learn(2);

    // Counted on this thread only: the queue's trigger thread may allocate when it posts.
    const std::size_t before = CountingAllocator::threadAllocations();
    f.processor->processBlock(buffer, midi);
    EXPECT_EQ(CountingAllocator::threadAllocations(), before);
    EXPECT_EQ(f.processor->runner().midiMap().at({Type::controlChange, 20}), 2);
    EXPECT_EQ(f.value(2), 1.0f);

    // The message thread stores the learned entry and hands the map back with a fresh node, so
    // the next learn on the audio thread allocates nothing either.
    f.processor->asyncUpdateQueue.handleAsyncUpdate();
    EXPECT_EQ(f.processor->pluginState.getMidiMap().at({Type::controlChange, 20}), 2);
    f.processor->processBlock(buffer, none);
    juce::MidiBuffer again;
    again.addEvent(juce::MidiMessage::controllerEvent(1, 21, 127), 0);
    f.learn(3);
    const std::size_t second = CountingAllocator::threadAllocations();
    f.processor->processBlock(buffer, again);
    EXPECT_EQ(CountingAllocator::threadAllocations(), second);
    EXPECT_EQ(f.processor->runner().midiMap().at({Type::controlChange, 21}), 3);
}

TEST(MidiMapping, UncheckedEntriesMapNothing)
{
    MidiFixture f;
    f.processor->runner().midiMap()[{Type::controlChange, 7}] = 99;
    f.processor->runner().midiMap()[{Type(3), 0}] = 1;
    const float before = f.value(1);
    f.run({{juce::MidiMessage::controllerEvent(1, 7, 100), 0},
           {juce::MidiMessage::programChange(1, 0), 1},
           {juce::MidiMessage::midiClock(), 2}});
    EXPECT_EQ(f.value(1), before);
    EXPECT_EQ(f.host().callsOf(Call::process).size(), 1u);
    // Learning may map such a controller anew.
    f.learn(4);
    f.run({{juce::MidiMessage::controllerEvent(1, 7, 127), 0}});
    EXPECT_EQ(f.processor->runner().midiMap().at({Type::controlChange, 7}), 4);
}

TEST(MidiMapping, ChangesAreAnnouncedOnTheMessageThread)
{
    MidiFixture f;
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
        {
            changes.push_back({index, value});
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
        std::vector<std::pair<int, float>> changes;
        int begins = 0, ends = 0;
    } listener;
    f.processor->runner().midiMap()[{Type::controlChange, 7}] = 1;
    f.run({{juce::MidiMessage::controllerEvent(1, 7, 127), 3}});
    f.processor->addListener(&listener);
    f.processor->asyncUpdateQueue.handleAsyncUpdate();
    f.processor->removeListener(&listener);
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_EQ(listener.changes[0], std::make_pair(1, 1.0f));
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_FALSE(f.processor->parameters[param::inputGain]->midiChangePending.load());
}
