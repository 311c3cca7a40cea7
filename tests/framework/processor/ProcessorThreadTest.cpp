// The audio processor's threads under ThreadSanitizer: blocks on an audio thread that report the
// transport to the editor's rings, resets and MIDI-map hand-overs from the message thread at the
// same time, and an editor's render thread draining its rings. The processor's sources, its
// queues and the worker are compiled into this executable, so the sanitizer sees them.
#include "tests/framework/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ProcessorTest;

TEST(ProcessorThreads, ResetAndMapHandOversWhileBlocksRun)
{
    Fixture f;
    f.prepare();
    TestPlayHead playHead;
    f.processor->setPlayHead(&playHead);
    RecordingEditor editor;
    // The render thread has drained once: both of its rings take work from here on.
    f.processor->editorRenderFifo.drain(&editor);
    f.processor->editorResetFifo.drain(&editor);

    std::atomic<bool> done{false};
    std::atomic<int> resets{0};
    std::thread render([&] {
        while (!done.load())
        {
            f.processor->editorRenderFifo.drain(&editor);
            f.processor->editorResetFifo.drain(&editor);
            std::this_thread::yield();
        }
    });
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(4, 64);
        juce::MidiBuffer midi;
        // At least 600 blocks, and on until the message thread has reset 50 times meanwhile.
        for (int b = 0; b < 600 || resets.load() < 50; ++b)
        {
            // The transport starts and stops, so every block posts to the render thread's ring.
            juce::AudioPlayHead::PositionInfo position;
            position.setIsPlaying(b % 2 == 0);
            position.setBpm(120.0);
            position.setPpqPosition(double(b));
            playHead.position = position;
            buffer.clear();
            f.processor->processBlock(buffer, midi);
        }
        done = true;
    });
    int round = 0;
    while (!done.load())
    {
        f.processor->reset();
        resets = ++round;
        if (round % 4 == 0)
        {
            f.processor->pluginState.setMidiMap({{{MidiMessageType::controlChange, round % 120}, 1}});
            f.processor->midiMapUpdated();
        }
        std::this_thread::yield();
    }
    audio.join();
    render.join();
    f.processor->setPlayHead(nullptr);
    // What the render thread had not drained yet.
    f.processor->editorResetFifo.drain(&editor);

    EXPECT_EQ(int(f.host().callsOf(Call::reset).size()), round);
    EXPECT_GE(editor.resets, std::min(round, 99));
    EXPECT_GT(editor.playingChanges.size(), 0u);
}
