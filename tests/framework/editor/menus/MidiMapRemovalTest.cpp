// Removing MIDI mappings: the plug-in state re-read first, written at once, and the audio side
// handed the new map through the audio-thread ring without allocating there, also after the ring
// was full.
#include "framework/editor/menus/RivetMidiMapRemoval.h"

#include "tests/framework/processor/ProcessorTestSupport.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

namespace
{
using T = MidiMessageType;

/// What the start of an audio block does with the ring.
void runAudioBlockStart(RivetAudioProcessor& p) { p.audioThreadFifo.drain(&p); }
} // namespace

TEST(MidiMapRemoval, ReReadsTheStateSoLaterLearnedMappingsSurvive)
{
    ProcessorTest::Fixture f;
    auto& p = *f.processor;
    p.pluginState.setMidiMap({{{T::controlChange, 7}, 6}, {{T::note, 60}, 1}});
    RivetMidiMap editorCopy = p.pluginState.getMidiMap();
    // Learned on the audio side after the editor took its copy.
    auto learned = editorCopy;
    learned[{T::controlChange, 20}] = 6;
    p.pluginState.setMidiMap(learned);

    RivetMidiMapRemoval removal;
    editorCopy = removal.clear(p, {{T::note, 60}, {T::pitchBend, -1}}); // the second is not mapped
    const RivetMidiMap expected{{{T::controlChange, 7}, 6}, {{T::controlChange, 20}, 6}};
    EXPECT_EQ(editorCopy, expected);
    EXPECT_EQ(p.pluginState.getMidiMap(), expected);
    EXPECT_EQ(midiMapFromJson(p.pluginState.element.getStringAttribute("MidiMap").toStdString()), expected);

    runAudioBlockStart(p);
    EXPECT_EQ(p.runner().midiMap(), expected);
    EXPECT_FALSE(removal.hasPending());
}

TEST(MidiMapRemoval, ClearAllEmptiesStateAndAudioSideWithoutAllocatingOnTheAudioThread)
{
    ProcessorTest::Fixture f;
    auto& p = *f.processor;
    const RivetMidiMap map{{{T::pitchBend, -1}, 0}, {{T::controlChange, 7}, 6}, {{T::note, 60}, 1}};
    p.pluginState.setMidiMap(map);
    p.runner().midiMap() = map;

    RivetMidiMapRemoval removal;
    std::vector<RivetMidiMapRemoval::Key> all;
    for (const auto& entry : map)
        all.push_back(entry.first);
    EXPECT_TRUE(removal.clear(p, all).empty());
    EXPECT_TRUE(p.pluginState.getMidiMap().empty());

    const auto before = CountingAllocator::allocations();
    const auto liveBefore = CountingAllocator::liveBlocks();
    runAudioBlockStart(p);
    EXPECT_EQ(CountingAllocator::allocations(), before);
    EXPECT_EQ(CountingAllocator::liveBlocks(), liveBefore); // the old map left with the callable
    EXPECT_TRUE(p.runner().midiMap().empty());
}

TEST(MidiMapRemoval, EmptyListStillStoresAndPosts)
{
    ProcessorTest::Fixture f;
    auto& p = *f.processor;
    p.pluginState.setMidiMap({{{T::controlChange, 1}, 2}});
    RivetMidiMapRemoval removal;
    removal.clear(p, {});
    runAudioBlockStart(p);
    EXPECT_EQ(p.runner().midiMap(), (RivetMidiMap{{{T::controlChange, 1}, 2}}));
}

TEST(MidiMapRemoval, AFullRingKeepsTheNewestMapPendingUntilTheRingTakesIt)
{
    ProcessorTest::Fixture f;
    auto& p = *f.processor;
    p.pluginState.setMidiMap({{{T::controlChange, 7}, 6}, {{T::controlChange, 8}, 5}});
    p.runner().midiMap() = p.pluginState.getMidiMap();
    int filler = 0;
    while (p.audioThreadFifo.push([&filler](RivetAudioProcessor*) { ++filler; }))
    {
    }

    RivetMidiMapRemoval removal;
    removal.clear(p, {{T::controlChange, 7}});
    EXPECT_TRUE(removal.hasPending());
    EXPECT_EQ(p.pluginState.getMidiMap().size(), 1u); // the state is written at once
    removal.clear(p, {{T::controlChange, 8}});        // a later removal replaces the pending map
    EXPECT_FALSE(removal.postPending(p));             // still full: no block ran

    runAudioBlockStart(p);
    EXPECT_EQ(filler, 99);
    EXPECT_EQ(p.runner().midiMap().size(), 2u); // the audio side has not been told yet
    EXPECT_TRUE(removal.postPending(p));        // the editor's next timer tick
    runAudioBlockStart(p);
    EXPECT_TRUE(p.runner().midiMap().empty());
    EXPECT_FALSE(removal.hasPending());
}
