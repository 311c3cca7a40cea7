// Block processing and reset of the audio processor on the recording DSP host stand-in: parts at
// the positions of MIDI changes, momentary and bypassed values, transport, load measurement,
// oversized blocks, missing channels and allocation.
#include "tests/framework/processor/ProcessorTestSupport.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ProcessorTest;

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;

/// Counts of the process calls' sample counts, in order.
std::vector<int> partLengths(const FakeDSPHost& host)
{
    std::vector<int> out;
    for (const Call& c : host.callsOf(Call::process))
        out.push_back(c.index);
    return out;
}

/// The plain value handed to `index` before each part: the last parameter call before each process call.
std::vector<double> valuesPerPart(const FakeDSPHost& host, int index)
{
    std::vector<double> out;
    double last = -1000.0;
    for (const Call& c : host.calls)
    {
        if (c.kind == Call::parameter && c.index == index)
            last = c.a;
        if (c.kind == Call::process)
            out.push_back(last);
    }
    return out;
}

/// The parameter indices handed over before each part, in order.
std::vector<std::vector<int>> parametersPerPart(const FakeDSPHost& host)
{
    std::vector<std::vector<int>> out;
    std::vector<int> part;
    for (const Call& c : host.calls)
    {
        if (c.kind == Call::parameter)
            part.push_back(c.index);
        if (c.kind == Call::process)
        {
            out.push_back(part);
            part.clear();
        }
    }
    return out;
}

/// Per process call whether it carries on the part of the call before and whether it ends its part,
/// as the last position call before it said (a lone part without one).
std::vector<std::pair<bool, bool>> positionsPerPart(const FakeDSPHost& host)
{
    std::vector<std::pair<bool, bool>> out;
    std::pair<bool, bool> next{false, true};
    for (const Call& c : host.calls)
    {
        if (c.kind == Call::position)
            next = {c.a != 0.0, c.b != 0.0};
        if (c.kind == Call::process)
        {
            out.push_back(next);
            next = {false, true};
        }
    }
    return out;
}

std::vector<int> allParameters()
{
    std::vector<int> all;
    for (int i = 0; i < parameterCount; ++i)
        all.push_back(i);
    return all;
}

struct BlockFixture : Fixture
{
    BlockFixture(int block = 512)
    {
        prepare(48000.0, block);
        processor->setPlayHead(&playHead);
    }
    ~BlockFixture() { processor->setPlayHead(nullptr); }

    void run(int n, juce::MidiBuffer midi = {}, bool bypassed = false)
    {
        buffer = ramps(4, n);
        host().calls.clear();
        if (bypassed)
            processor->processBlockBypassed(buffer, midi);
        else
            processor->processBlock(buffer, midi);
    }

    TestPlayHead playHead;
    juce::AudioBuffer<float> buffer;
};
} // namespace

TEST(BlockProcessing, ControllerSplitsTheBlock)
{
    BlockFixture f;
    f.processor->runner().midiMap()[{MidiMessageType::controlChange, 7}] = 1;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 127), 100);
    f.run(256, midi);
    EXPECT_EQ(partLengths(f.host()), (std::vector<int>{100, 156}));
    EXPECT_EQ(valuesPerPart(f.host(), 1), (std::vector<double>{0.0, 12.0}));
    // The new host's first part gets all 24 parameters; the second what changed, and HQ Mode and
    // Reset Meters, which go over in every part.
    EXPECT_EQ(parametersPerPart(f.host()),
              (std::vector<std::vector<int>>{allParameters(), {param::inputGain, param::hqMode, param::resetMeters}}));
}

TEST(BlockProcessing, OnlyChangedValuesGoOver)
{
    BlockFixture f;
    f.run(64);
    EXPECT_EQ(parametersPerPart(f.host()), (std::vector<std::vector<int>>{allParameters()}));
    f.run(64);
    EXPECT_EQ(parametersPerPart(f.host()), (std::vector<std::vector<int>>{{param::hqMode, param::resetMeters}}));
    f.processor->parameters[param::outputGain]->setValue(0.75f);
    f.run(64);
    EXPECT_EQ(parametersPerPart(f.host()),
              (std::vector<std::vector<int>>{{param::outputGain, param::hqMode, param::resetMeters}}));
    EXPECT_EQ(f.host().valuesOf(param::outputGain).size(), 1u);
    f.run(64);
    EXPECT_EQ(parametersPerPart(f.host()), (std::vector<std::vector<int>>{{param::hqMode, param::resetMeters}}));

    // A bypassed block sends Master On/Off as off, and the next one brings it back on.
    f.run(64, {}, true);
    EXPECT_EQ(f.host().valuesOf(param::masterOnOff), (std::vector<double>{0.0}));
    f.run(64);
    EXPECT_EQ(f.host().valuesOf(param::masterOnOff), (std::vector<double>{1.0}));

    // A new DSP host (another configuration) gets every value again at its first block.
    f.prepare(44100.0, 256);
    f.run(64);
    EXPECT_EQ(parametersPerPart(f.host()), (std::vector<std::vector<int>>{allParameters()}));
}

TEST(BlockProcessing, RepeatedValuesGoOverOnlyWhileTheHostWantsThem)
{
    BlockFixture f;
    f.run(64);
    f.host().wantsRepeats = false;
    f.run(64);
    EXPECT_EQ(parametersPerPart(f.host()), (std::vector<std::vector<int>>{{}}));
    // A change still goes over, and a press of Reset Meters as its pair.
    f.processor->parameters[param::outputGain]->setValue(0.25f);
    f.processor->parameters[param::resetMeters]->setValue(1.0f);
    f.processor->parameters[param::resetMeters]->setValue(0.0f);
    f.run(64);
    EXPECT_EQ(parametersPerPart(f.host()), (std::vector<std::vector<int>>{{param::outputGain, param::hqMode,
                                                                           param::resetMeters, param::resetMeters}}));
    EXPECT_EQ(f.host().valuesOf(param::resetMeters), (std::vector<double>{1.0, 0.0}));
    f.run(64);
    EXPECT_EQ(parametersPerPart(f.host()), (std::vector<std::vector<int>>{{}}));
    // Wanted again (a dropped HQ request), they come as last handed.
    f.host().wantsRepeats = true;
    f.run(64);
    EXPECT_EQ(parametersPerPart(f.host()), (std::vector<std::vector<int>>{{param::hqMode, param::resetMeters}}));
    EXPECT_EQ(f.host().valuesOf(param::resetMeters), (std::vector<double>{0.0}));
}

TEST(BlockProcessing, TwoEventsAtOnePositionApplyInArrivalOrder)
{
    BlockFixture f;
    f.processor->runner().midiMap()[{MidiMessageType::controlChange, 7}] = 1;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 127), 50);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 0), 50);
    f.run(256, midi);
    EXPECT_EQ(partLengths(f.host()), (std::vector<int>{50, 206}));
    EXPECT_EQ(valuesPerPart(f.host(), 1), (std::vector<double>{0.0, -24.0}));
}

TEST(BlockProcessing, ResetMetersIsLatched)
{
    BlockFixture f;
    RivetAudioParameter& resetMeters = *f.processor->parameters[param::resetMeters];
    f.run(64);
    EXPECT_EQ(f.host().valuesOf(param::resetMeters), (std::vector<double>{0.0}));
    resetMeters.setValue(1.0f);
    resetMeters.setValue(0.0f);
    f.run(64);
    EXPECT_EQ(f.host().valuesOf(param::resetMeters), (std::vector<double>{1.0, 0.0}));
    resetMeters.setValue(1.0f);
    f.run(64);
    EXPECT_EQ(f.host().valuesOf(param::resetMeters), (std::vector<double>{0.0, 1.0}));
    f.run(64);
    EXPECT_EQ(f.host().valuesOf(param::resetMeters), (std::vector<double>{1.0}));
}

TEST(BlockProcessing, BypassedBlockSendsMasterOff)
{
    BlockFixture f;
    f.processor->runner().midiMap()[{MidiMessageType::controlChange, 7}] = 1;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 30), 10);
    f.run(128, midi, true);
    EXPECT_EQ(valuesPerPart(f.host(), 0), (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(f.processor->parameters[param::masterOnOff]->getValue(), 1.0f);
    f.run(128);
    EXPECT_EQ(valuesPerPart(f.host(), 0), (std::vector<double>{1.0}));
}

TEST(BlockProcessing, TransportOffsetsLaterParts)
{
    BlockFixture f(48000);
    f.processor->runner().midiMap()[{MidiMessageType::controlChange, 7}] = 1;
    PositionInfo position;
    position.setBpm(120.0);
    position.setPpqPosition(8.0);
    position.setTimeInSeconds(2.0);
    position.setIsPlaying(true);
    position.setFrameRate(juce::AudioPlayHead::FrameRate().withBaseRate(30).withDrop().withPullDown());
    f.playHead.position = position;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 1), 24000);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 2), 36000);
    f.run(48000, midi);

    // The block goes over in parts that begin where the changes fall, each in chunks; every call
    // gets the time and position of its first sample.
    const auto times = f.host().callsOf(Call::time);
    const auto positions = f.host().callsOf(Call::ppqAndBpm);
    const std::vector<int> lengths = partLengths(f.host());
    ASSERT_EQ(times.size(), lengths.size());
    ASSERT_EQ(positions.size(), lengths.size());
    std::vector<int> starts;
    int start = 0;
    for (std::size_t k = 0; k < lengths.size(); ++k)
    {
        starts.push_back(start);
        EXPECT_DOUBLE_EQ(times[k].a, 2.0 + start / 48000.0) << start;
        EXPECT_DOUBLE_EQ(positions[k].a, 8.0 + start / 24000.0) << start;
        EXPECT_EQ(positions[k].b, 120.0);
        start += lengths[k];
    }
    EXPECT_EQ(start, 48000);
    for (const int change : {24000, 36000})
        EXPECT_NE(std::find(starts.begin(), starts.end(), change), starts.end()) << change;
    const auto rates = f.host().callsOf(Call::frameRate);
    ASSERT_EQ(rates.size(), 1u); // the first part only
    EXPECT_EQ(rates[0].a, 5.0);
    EXPECT_EQ(f.host().callsOf(Call::playing).size(), 1u);
    // The transport goes to the host before the parameters of its part.
    EXPECT_EQ(f.host().calls.front().kind, Call::time);
}

TEST(BlockProcessing, TempoWithoutPositionSetsNeither)
{
    BlockFixture f;
    RecordingEditor editor;
    f.processor->editorTimerFifo.drain(&editor);
    PositionInfo position;
    position.setBpm(100.0);
    f.playHead.position = position;
    f.run(64);
    EXPECT_TRUE(f.host().callsOf(Call::ppqAndBpm).empty());
    EXPECT_FALSE(f.processor->runner().transport().bpm.isValid());
    f.processor->editorTimerFifo.drain(&editor);
    EXPECT_TRUE(editor.timerPositions.empty());
}

TEST(BlockProcessing, FrameRateCodes)
{
    using FR = juce::AudioPlayHead::FrameRate;
    struct Row
    {
        FR rate;
        int code;
    } rows[] = {
        {FR().withBaseRate(30).withDrop().withPullDown(), 5},
        {FR().withBaseRate(24), 2},
        {FR().withBaseRate(24).withPullDown(), 1},
        {FR().withBaseRate(23), 0},
        {FR().withBaseRate(25).withDrop(), 3},
        {FR().withBaseRate(30), 6},
        {FR().withBaseRate(30).withDrop(), 7},
        {FR().withBaseRate(60).withPullDown(), 11},
        {FR().withBaseRate(100), 15},
        {FR().withBaseRate(120).withDrop(), 19},
    };
    for (const Row& r : rows)
        EXPECT_EQ(frameRateCode(r.rate), r.code) << r.rate.getBaseRate();
}

TEST(BlockProcessing, EmptyBlock)
{
    BlockFixture f;
    RecordingEditor editor;
    f.processor->editorTimerFifo.drain(&editor);
    f.processor->audioCpuUsage->enabled = true;
    bool ran = false;
    f.processor->audioThreadFifo.push([&ran](RivetAudioProcessor*) { ran = true; });
    PositionInfo position;
    position.setBpm(90.0);
    position.setPpqPosition(1.0);
    f.playHead.position = position;
    f.processor->runner().midiMap()[{MidiMessageType::controlChange, 7}] = 1;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 127), 0);

    f.run(0, midi);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(f.host().calls.empty());
    EXPECT_EQ(f.processor->audioCpuUsage->load.load(), -1.0f);
    f.processor->editorTimerFifo.drain(&editor);
    EXPECT_EQ(editor.timerPositions.size(), 1u);
    // The mapped change is not applied, but announced.
    EXPECT_EQ(f.processor->parameters[param::inputGain]->getValue(), 24.0f / 36.0f);
    EXPECT_TRUE(f.processor->parameters[param::inputGain]->midiChangePending.load());
}

TEST(BlockProcessing, LoadMeasurementRestarts)
{
    BlockFixture f;
    RivetAudioProcessor::CPUUsage& cpu = *f.processor->audioCpuUsage;
    f.run(256);
    EXPECT_EQ(cpu.load.load(), -1.0f); // not enabled
    cpu.enabled = true;
    for (int i = 0; i < 3; ++i)
        f.run(256);
    EXPECT_EQ(cpu.count, 3);
    EXPECT_GE(cpu.load.load(), 0.0f);
    EXPECT_EQ(cpu.meanCopy, cpu.mean);
    cpu.load = -1.0f;
    f.run(256);
    EXPECT_EQ(cpu.count, 1);
    EXPECT_EQ(cpu.m2, 0.0);
}

TEST(BlockProcessing, OversizedBlockRunsAsChunks)
{
    // 2.5 x the prepared maximum in one block against the same audio in blocks of the maximum,
    // with a controller change in the second chunk and the transport advanced.
    const int maximum = 512;
    const int n = maximum * 5 / 2;
    const juce::AudioBuffer<float> audio = Fixture::ramps(4, n);
    auto setUp = [](BlockFixture& f) {
        f.host().rampStep = 1e-4f;
        f.host().sidechainWeight = 0.5f;
        f.processor->runner().midiMap()[{MidiMessageType::controlChange, 7}] = 1;
    };
    auto at = [](double seconds) {
        PositionInfo p;
        p.setTimeInSeconds(seconds);
        p.setBpm(120.0);
        p.setPpqPosition(seconds * 2.0);
        return p;
    };

    BlockFixture whole(maximum);
    setUp(whole);
    whole.playHead.position = at(1.0);
    juce::AudioBuffer<float> one = audio;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 90), 700);
    whole.processor->processBlock(one, midi);

    BlockFixture parts(maximum);
    setUp(parts);
    juce::AudioBuffer<float> pieces = audio;
    for (int start = 0; start < n; start += maximum)
    {
        const int length = std::min(maximum, n - start);
        juce::AudioBuffer<float> piece(pieces.getArrayOfWritePointers(), 4, start, length);
        juce::MidiBuffer pieceMidi;
        if (700 >= start && 700 < start + length)
            pieceMidi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 90), 700 - start);
        parts.playHead.position = at(1.0 + start / 48000.0);
        parts.processor->processBlock(piece, pieceMidi);
    }

    EXPECT_EQ(partLengths(whole.host()), partLengths(parts.host()));
    EXPECT_EQ(partLengths(whole.host()), (std::vector<int>{512, 188, 324, 256}));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(one.getSample(c, i), pieces.getSample(c, i)) << c << " " << i;
    const auto wholeTimes = whole.host().callsOf(Call::time);
    const auto partTimes = parts.host().callsOf(Call::time);
    ASSERT_EQ(wholeTimes.size(), partTimes.size());
    for (std::size_t i = 0; i < wholeTimes.size(); ++i)
        EXPECT_NEAR(wholeTimes[i].a, partTimes[i].a, 1e-12);
    EXPECT_EQ(whole.host().callsOf(Call::frameRate).size(), 0u);
}

TEST(BlockProcessing, LongBlockGoesOverInChunksAsOnePartPerChange)
{
    // A host maximum far above the chunk: the DSP host gets chunks, told which of them carry one
    // part on (for its meters), and a controller change still ends a part where it falls.
    const int chunk = TNWAbstractDSP::HostConfig::maxChunkLength;
    struct Case
    {
        int changeAt; ///< -1: none
        std::vector<int> lengths;
        std::vector<std::pair<bool, bool>> positions; ///< (continues, ends) per call
    };
    const Case cases[] = {
        {-1, {chunk, chunk, 276}, {{false, false}, {true, false}, {true, true}}},
        {700, {chunk, 188, 324, 276}, {{false, false}, {true, true}, {false, false}, {true, true}}},
        {chunk, {chunk, chunk, 276}, {{false, true}, {false, false}, {true, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.changeAt);
        BlockFixture f(2048);
        f.host().rampStep = 1e-4f;
        f.processor->runner().midiMap()[{MidiMessageType::controlChange, 7}] = 1;
        juce::MidiBuffer midi;
        if (c.changeAt >= 0)
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 90), c.changeAt);
        f.run(2 * chunk + 276, midi);
        EXPECT_EQ(partLengths(f.host()), c.lengths);
        EXPECT_EQ(positionsPerPart(f.host()), c.positions);
        // The parts cover the block once, in order: the ramp the stand-in adds runs on unbroken.
        const juce::AudioBuffer<float> in = Fixture::ramps(4, 2 * chunk + 276);
        for (int i = 0; i < 2 * chunk + 276; i += 97)
            ASSERT_NEAR(f.buffer.getSample(0, i) - in.getSample(0, i), 1e-4f * float(i), 1e-5f) << i;
    }
}

TEST(BlockProcessing, FewerChannelsThanPrepared)
{
    BlockFixture f;
    f.host().sidechainWeight = 1.0f;
    // Main input and output stereo, sidechain stereo: four channels prepared, one passed.
    juce::AudioBuffer<float> buffer = Fixture::ramps(1, 300);
    const float first = buffer.getSample(0, 10);
    juce::MidiBuffer midi;
    f.host().calls.clear();
    f.processor->processBlock(buffer, midi);
    const auto process = f.host().callsOf(Call::process);
    ASSERT_EQ(process.size(), 1u);
    EXPECT_EQ(process[0].b, 0.0); // no sidechain
    EXPECT_EQ(buffer.getSample(0, 10), first);

    juce::AudioBuffer<float> three = Fixture::ramps(3, 300);
    f.host().calls.clear();
    f.processor->processBlock(three, midi);
    EXPECT_EQ(f.host().callsOf(Call::process)[0].b, 0.0);

    juce::AudioBuffer<float> four = Fixture::ramps(4, 300);
    f.host().calls.clear();
    f.processor->processBlock(four, midi);
    EXPECT_EQ(f.host().callsOf(Call::process)[0].b, 1.0);
    // Output channel 0 = input 0 + sidechain channel 0 (buffer channel 2).
    const juce::AudioBuffer<float> in = Fixture::ramps(4, 300);
    EXPECT_FLOAT_EQ(four.getSample(0, 7), in.getSample(0, 7) + in.getSample(2, 7));
}

TEST(BlockProcessing, PlainBlocksAllocateNothing)
{
    BlockFixture f;
    RecordingEditor editor;
    f.processor->editorTimerFifo.drain(&editor);
    f.processor->editorRenderFifo.drain(&editor);
    f.processor->audioCpuUsage->enabled = true;
    juce::AudioBuffer<float> buffer = Fixture::ramps(4, 512);
    juce::MidiBuffer midi;
    f.processor->processBlock(buffer, midi); // the host's first block

    PositionInfo position;
    position.setBpm(120.0);
    position.setPpqPosition(3.0);
    position.setTimeInSeconds(1.5);
    position.setIsPlaying(true);
    f.playHead.position = position;
    f.host().calls.clear();

    const std::size_t before = CountingAllocator::allocations();
    for (int i = 0; i < 20; ++i)
        f.processor->processBlock(buffer, midi);
    f.processor->processBlockBypassed(buffer, midi);
    EXPECT_EQ(CountingAllocator::allocations(), before);
}

TEST(BlockProcessing, ResetHandsValuesOverWithoutMaster)
{
    BlockFixture f;
    f.host().calls.clear();
    f.processor->reset();
    EXPECT_TRUE(f.host().valuesOf(param::masterOnOff).empty());
    EXPECT_EQ(f.host().valuesOf(param::inputGain).size(), 1u);
    EXPECT_EQ(f.host().callsOf(Call::reset).size(), 1u);
    // HQ Mode last, after the DSP host's reset: the object a switch asks for is then built while
    // the processor lets blocks in.
    const std::vector<Call>& calls = f.host().calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].kind, Call::reset);
    EXPECT_EQ(calls.back().kind, Call::parameter);
    EXPECT_EQ(calls.back().index, param::hqMode);
    EXPECT_EQ(f.host().valuesOf(param::hqMode).size(), 1u);

    RecordingEditor editor;
    f.processor->editorResetFifo.drain(&editor);
    EXPECT_EQ(editor.resets, 0); // nothing posted before the render thread's first drain
    f.processor->reset();
    f.processor->editorResetFifo.drain(&editor);
    EXPECT_EQ(editor.resets, 1);
}

TEST(BlockProcessing, PlayingStateChangeGoesToTheRenderThread)
{
    BlockFixture f;
    RecordingEditor editor;
    f.processor->editorRenderFifo.drain(&editor);
    PositionInfo position;
    position.setIsPlaying(true);
    f.playHead.position = position;
    f.run(64);
    f.run(64);
    position.setIsPlaying(false);
    f.playHead.position = position;
    f.run(64);
    f.processor->editorRenderFifo.drain(&editor);
    EXPECT_EQ(editor.playingChanges, (std::vector<bool>{true, false}));
}
