// Opening and closing the editor again and again on one processor while a host thread keeps
// processing, as a user does while the transport runs. This executable builds the editor window's
// own code with AddressSanitizer and UndefinedBehaviorSanitizer: a render frame or a processor job
// that reached a closed editor, a view destroyed while the OpenGL context still drew it, or memory
// an editor left behind (LeakSanitizer, at exit) fails the run.
#include "RivetAudioProcessorEditor.h"

#include "EditorTestDisplay.h"

#include <MessageLoopPump.h>

#include <gtest/gtest.h>

#include <sanitizer/lsan_interface.h>

#include <atomic>
#include <thread>

using namespace juce;

TEST(EditorLifecycle, TenOpensAndClosesOnOneProcessor)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    {
        RivetUserPrefs prefs;
        prefs.uiScale.set(100);
        prefs.alwaysOpenAdvPane.set(advPaneOpen);
    }
    RivetAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);

    // The host's audio thread: blocks of noise all along, so the meters and the editor rings are fed
    // while editors come and go.
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        AudioBuffer<float> buffer(2, 512);
        MidiBuffer midi;
        Random random(3);
        while (running.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock(buffer, midi);
            ++blocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        {
            RivetAudioProcessorEditor editor(processor);
            editor.addToDesktop(0);
            editor.setVisible(true);
            // Frames that draw the sketch with its meters, and ticks that take the processor's jobs.
            MessageLoopPump::until([&] { return editor.counts.sketchFrames.load() >= 3; }, 10000);
            EXPECT_GE(editor.counts.sketchFrames.load(), 3);
            EXPECT_TRUE(processor.editorTimerFifo.consumerSeen.load());
            EXPECT_TRUE(processor.editorRenderFifo.consumerSeen.load());
            if (round % 2 == 1)
                editor.setAdvancedPaneOpen(false, false); // closed with another size on some rounds
        }
        EXPECT_FALSE(processor.editorTimerFifo.consumerSeen.load());
        EXPECT_FALSE(processor.editorRenderFifo.consumerSeen.load());
        EXPECT_EQ(processor.midiLearnTarget.load(), -1);
        // Between editors the audio thread goes on; nothing it posts may reach a closed editor.
        const int target = blocks.load() + 5;
        MessageLoopPump::until([&] { return blocks.load() >= target; }, 5000);
    }
    running = false;
    audio.join();
    processor.releaseResources();
    RivetUserPrefs prefs;
    prefs.alwaysOpenAdvPane.set(advPaneClosed);

    // The leak check now, while the system's OpenGL libraries are still loaded (they are unloaded at
    // exit), so that what they keep is told apart from what an editor left behind.
    __lsan_do_leak_check();
}
