// Opening and closing the editor again and again on one processor while a host thread keeps
// processing, as a user does while the transport runs; and an editor taken out of its window, moved
// to another and put back, deleted in each order a host may choose. This executable builds the editor window's
// own code with AddressSanitizer and UndefinedBehaviorSanitizer: a render frame or a processor job
// that reached a closed editor, a view destroyed while the OpenGL context still drew it, or memory
// an editor left behind (LeakSanitizer, at exit) fails the run.
#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/framework/editor/window/EditorFrameWait.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/StubDSPHost.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sanitizer/lsan_interface.h>
#include <thread>
#include <vector>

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
    RivetAudioProcessor processor{makeStubDSPHost};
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
            MessageLoopPump::until([&] { return editorParts(editor).counts.sketchFrames.load() >= 3; }, 10000);
            EXPECT_GE(editorParts(editor).counts.sketchFrames.load(), 3);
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

// An editor closed while its render thread is inside a frame, taking the processor's jobs: the close
// waits for that frame, and only then are the rings closed to new work. Closed before it, the frame's
// drains would mark them as seen again, and the audio thread would go on posting to a ring no editor
// takes. One of the frame's jobs holds it until the close has begun, and for a while after.
TEST(EditorLifecycle, ClosedWhileARenderFrameTakesItsJobs)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    auto editor = std::make_unique<RivetAudioProcessorEditor>(processor);
    editor->addToDesktop(0);
    editor->setVisible(true);
    ASSERT_TRUE(waitForFramesDrawn(*editor, 3));

    // No audio thread runs here: this thread is the rings' one producer.
    std::atomic<bool> jobRunning{false}, closing{false};
    ASSERT_TRUE(processor.editorRenderFifo.push([&](RivetProcessorEditorEvents*) {
        jobRunning = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!closing.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }));
    MessageLoopPump::until([&] { return jobRunning.load(); }, 10000);
    ASSERT_TRUE(jobRunning.load()) << "a frame took the job";
    closing = true;
    editor.reset();

    for (auto* fifo : {&processor.editorTimerFifo, &processor.editorRenderFifo, &processor.editorResetFifo})
    {
        EXPECT_FALSE(fifo->consumerSeen.load());
        EXPECT_FALSE(fifo->push([](RivetProcessorEditorEvents*) {})) << "work posted for no editor";
    }
    processor.releaseResources();
    resetEditorPreferences();
    __lsan_do_leak_check(); // while the OpenGL libraries are loaded, as above
}

namespace
{
/// The X server's view of the host windows, through a connection of the test's own.
struct XWindows
{
    XWindows() : display(XOpenDisplay(nullptr)) {}
    ~XWindows()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    /// Child windows of the component's window (the OpenGL context puts one there while attached).
    int children(Component& window) const
    {
        XSync(display, False);
        ::Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, ::Window(window.getWindowHandle()), &root, &parent, &list, &count) == 0)
            return -1;
        if (list != nullptr)
            XFree(list);
        return int(count);
    }
    /// An expose event for the whole window, as a window system sends when the window shows again.
    void expose(Component& window) const
    {
        XClearArea(display, ::Window(window.getWindowHandle()), 0, 0, 0, 0, True);
        XFlush(display);
    }
    Display* display;
};

/// A host's window on the desktop that shows whatever editor is put in it.
struct HostWindow : Component
{
    HostWindow()
    {
        setBounds(40, 40, 900, 500);
        addToDesktop(0);
        setVisible(true);
    }
};
} // namespace

// A host that takes the editor out of its window before deleting it, or moves it into another window,
// must find both windows as they were: no child window of the editor's OpenGL context left on either,
// and their next expose events (which once called into the deleted context) harmless. Freed memory is
// filled here (ASAN_OPTIONS max_free_fill_size), so a call through a pointer into a deleted context
// crashes the test instead of reading what was left there. In between, the editor draws wherever it
// is put.
TEST(EditorLifecycle, TakenOutMovedAndPutBackThenDeletedInAnyOrder)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    XWindows x;
    ASSERT_NE(x.display, nullptr);
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);

    enum class Step
    {
        intoA,      // added to window A (taken from wherever it was)
        intoB,      // added to window B
        takenOut,   // removed from its window
        deleted,    // the editor deleted wherever it is
        windowAGone // window A deleted with the editor in it
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"taken out, then deleted", {Step::intoA, Step::takenOut, Step::deleted}},
        {"moved to another window, then deleted there", {Step::intoA, Step::intoB, Step::deleted}},
        {"taken out, put back, then deleted in place", {Step::intoA, Step::takenOut, Step::intoA, Step::deleted}},
        {"moved, taken out, then deleted", {Step::intoA, Step::intoB, Step::takenOut, Step::deleted}},
        {"its window deleted around it, then deleted", {Step::intoA, Step::windowAGone, Step::deleted}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto a = std::make_unique<HostWindow>();
        HostWindow b;
        auto editor = std::make_unique<RivetAudioProcessorEditor>(processor);
        for (const Step step : c.steps)
        {
            if (step == Step::intoA || step == Step::intoB)
            {
                HostWindow& window = step == Step::intoA ? *a : b;
                window.addAndMakeVisible(*editor);
                EXPECT_TRUE(waitForFramesDrawn(*editor, 3)) << "it draws in its new window";
                EXPECT_EQ(x.children(window), 1) << "the context's own window";
            }
            else if (step == Step::takenOut)
                editor->getParentComponent()->removeChildComponent(editor.get());
            else if (step == Step::deleted)
                editor.reset();
            else
                a.reset();
            MessageLoopPump::runFor(50);
        }
        for (HostWindow* window : {a.get(), &b})
            if (window != nullptr)
            {
                EXPECT_EQ(x.children(*window), 0) << "no child window left on a host window";
                x.expose(*window);
            }
        MessageLoopPump::runFor(200); // the expose events
    }
    processor.releaseResources();
    resetEditorPreferences();
    __lsan_do_leak_check();
}
