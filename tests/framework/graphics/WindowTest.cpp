// The real path: a JUCE window with a juce::OpenGLContext (3.2 core, component painting off,
// continuous repainting) renders the mock editor tree on JUCE's GL thread. A 16 ms message-thread
// timer builds the tree and hands it over through a TNWDataMover; the render callback composites it
// with the frame routine and reads the framebuffer back. Needs an X display (tools/test.sh runs the
// tests under Xvfb); skips without one.
#include "framework/graphics/RivetRenderTree.h"
#include "framework/graphics/TNWDataMover.h"

#include "tests/framework/graphics/MockEditor.h"
#include "tests/framework/graphics/WindowManagerAtoms.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ThreadActivity.h"

#include <juce_opengl/juce_opengl.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace juce;
using namespace juce::gl;

namespace
{
/// A bare X server (Xvfb without a window manager) has never heard of the window-manager atoms that
/// JUCE looks up without creating them, and JUCE then sets properties on atom 0 and is stopped by the
/// server. Interning them before JUCE connects, on a connection that stays open (so the server keeps
/// them), gives JUCE the display a desktop session would.

/// An X display with a screen; a test environment that should have one and has not fails the test.
bool xScreenReady()
{
    const char* display = std::getenv("DISPLAY");
    return TestEnvironment::check(display != nullptr && *display != 0 && xDisplayAvailable()
                                      && Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr,
                                  "an X display with a screen");
}

class GLWindow : public Component, private OpenGLRenderer, private Timer
{
public:
    GLWindow()
    {
        setSize(793, 402);
        addAndMakeVisible(editor.root);
        context.setOpenGLVersionRequired(OpenGLContext::openGL3_2);
        context.setComponentPaintingEnabled(false);
        context.setContinuousRepainting(true);
        context.setRenderer(this);
        addToDesktop(0);
        setVisible(true);
        context.attachTo(*this);
        startTimer(16);
    }
    ~GLWindow() override
    {
        stopTimer();
        context.detach(); // the GL thread stops and releases its objects before the components go
    }

    /// Any thread: the next frame read back after `frames` more frames have been rendered.
    Image readAfter(int frames, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        readAtFrame = frameCount + frames;
        picture = Image();
        if (!ready.wait_for(lock, timeout, [this] { return picture.isValid(); }))
            return {};
        return picture;
    }

    MockEditor editor;

private:
    void timerCallback() override
    {
        std::vector<RenderTreeNode> nodes;
        TNWChecked<Rectangle<float>> clip;
        buildRenderTree(nodes, &editor.root, clip);
        snapshot.write(nodes);
    }

    void newOpenGLContextCreated() override
    {
        loadOptionalGLFunctions();
        renderer = std::make_unique<RivetGPURenderer>();
    }

    void renderOpenGL() override
    {
        const auto [nodes, status] = snapshot.read();
        if (nodes == nullptr || nodes->empty())
            return;
        renderer->displayScale = float(context.getRenderingScale());
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        RivetRenderTarget target; // the window's framebuffer: described, not owned
        target.framebuffer = GLuint(framebuffer);
        target.width = float(viewport[2]);
        target.height = float(viewport[3]);
        renderer->pushRenderTarget(&target);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        compositeSnapshot(renderer.get(), *nodes);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

        std::lock_guard<std::mutex> lock(mutex);
        if (++frameCount >= readAtFrame && readAtFrame > 0 && !picture.isValid())
        {
            const int w = viewport[2], h = viewport[3];
            std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
            glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
            picture = PictureCompare::imageFromBottomUpBGRA(rows.data(), w, h);
            ready.notify_all();
        }
        renderer->popRenderTarget();
    }

    void openGLContextClosing() override
    {
        renderer->releaseAll();
        renderer.reset();
    }

    OpenGLContext context;
    TNWDataMover<std::vector<RenderTreeNode>> snapshot;
    std::unique_ptr<RivetGPURenderer> renderer;
    std::mutex mutex;
    std::condition_variable ready;
    long frameCount = 0, readAtFrame = 0;
    Image picture;
};
} // namespace

TEST(Window, OpenGLContextRendersTheSameTreeAndFollowsChanges)
{
    if (!xScreenReady())
        GTEST_SKIP() << "no X display (run the tests through tools/test.sh, which starts Xvfb)";

    std::unique_ptr<GLWindow> window = std::make_unique<GLWindow>();
    GLWindow* w = window.get();
    Image settled, changed;
    std::thread driver([&] {
        using namespace std::chrono_literals;
        settled = w->readAfter(20, 20s);
        MessageManager::callAsync([w] {
            w->editor.held.setTopLeftPosition(40, 20); // moves inside its plain parent
            w->editor.overlay.setAlpha(0.2f);
        });
        std::this_thread::sleep_for(200ms);
        changed = w->readAfter(20, 20s);
        MessageManager::callAsync([] { MessageManager::getInstance()->stopDispatchLoop(); });
    });
    MessageManager::getInstance()->runDispatchLoop();
    driver.join();
    window.reset();

    ASSERT_TRUE(settled.isValid()) << "no frame was rendered";
    if (!TestEnvironment::check(settled.getWidth() == 793, "a display that does not scale windows"))
        GTEST_SKIP() << "the display scales the window (" << settled.getWidth() << " pixels wide)";
    EXPECT_TRUE(PictureCompare::matchesReference(settled, "graphics", "mock_editor_1x"))
        << "JUCE's GL thread draws what the EGL frame draws";

    ASSERT_TRUE(changed.isValid());
    auto at = [&](int x, int y) { return PictureCompare::premultipliedAt(changed, x, y); };
    EXPECT_EQ(at(320, 370), 0xFFB04050u) << "the moved component at its new place";
    EXPECT_EQ(at(280, 350), 0xFF1E1E24u) << "and gone from the old one";
    const uint32_t faded = at(400, 200);
    EXPECT_NEAR(int((faded >> 16) & 0xFF), int(0x10 * 0.2 + 0xD8 * 0.8), 2) << "the overlay at its new alpha";
}

// A window left alone stops its refresh timer once it has painted and released its image (JUCE
// keeps it for 3 s): under Xvfb, which reports no refresh rate, that timer ran at 100 Hz whatever
// the window had to do, and woke JUCE's timer thread about 200 times a second (which otherwise
// wakes about ten times a second on its own). A repaint after the rest is still painted, and a
// VBlankAttachment joining a resting window is still called at the refresh rate.
TEST(Window, RefreshTimerRestsWhileTheWindowHasNothingToPaint)
{
    if (!xScreenReady())
        GTEST_SKIP() << "no X display (run the tests through tools/test.sh, which starts Xvfb)";
    struct Painted : Component
    {
        void paint(Graphics& g) override
        {
            ++paints;
            g.fillAll(Colours::darkgrey);
        }
        int paints = 0;
    } window;
    window.setBounds(0, 0, 200, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    const auto timerWakeUpsOverASecond = [] {
        const auto before = ThreadActivity::threadNamed("JUCE Timer");
        MessageLoopPump::runBlockingFor(1000);
        const auto after = ThreadActivity::threadNamed("JUCE Timer");
        return before && after ? after->voluntary - before->voluntary : -1;
    };
    const auto rest = [] { MessageLoopPump::runBlockingFor(3500); };

    rest();
    ASSERT_GT(window.paints, 0) << "the window painted when it was shown";
    const long long wakeUps = timerWakeUpsOverASecond();
    ASSERT_GE(wakeUps, 0) << "JUCE's timer thread runs";
    EXPECT_LT(wakeUps, 50) << "the resting window's timer wakes the timer thread";

    const int paints = window.paints;
    window.repaint();
    MessageLoopPump::until([&] { return window.paints > paints; }, 1000);
    EXPECT_GT(window.paints, paints) << "a repaint of the resting window";

    rest();
    int calls = 0;
    {
        const VBlankAttachment attachment(&window, [&] { ++calls; });
        MessageLoopPump::until([&] { return calls >= 10; }, 2000);
    }
    EXPECT_GE(calls, 10) << "a VBlankAttachment on the resting window";
    window.removeFromDesktop();
}

// "Showing" for the animation steps, answered without asking the window system (a server round trip
// that waits while the GL thread presents a frame): every component up to the top visible, and the
// top one on the desktop.
TEST(Window, MetaComponentsAnimateOnAVisibleWindowOnly)
{
    if (!xScreenReady())
        GTEST_SKIP() << "no X display (run the tests through tools/test.sh, which starts Xvfb)";
    struct Stepper : RivetComponent
    {
        bool animate(bool) override { return ++calls > 0; }
        int calls = 0;
    };
    RivetMetaComponent window, group;
    auto child = std::make_shared<Stepper>();
    group.addChild(child);
    child->setVisible(true);
    window.addAndMakeVisible(group);
    window.setBounds(0, 0, 40, 40);
    EXPECT_FALSE(RivetComponentRules::onVisibleWindow(*child)) << "not on the desktop";
    EXPECT_FALSE(group.animate(false));

    window.addToDesktop(0);
    window.setVisible(true);
    EXPECT_TRUE(RivetComponentRules::onVisibleWindow(*child));
    EXPECT_TRUE(group.animate(false));
    EXPECT_EQ(child->calls, 1);

    group.setVisible(false);
    EXPECT_FALSE(RivetComponentRules::onVisibleWindow(*child)) << "a hidden ancestor";
    EXPECT_FALSE(group.animate(false));
    EXPECT_EQ(child->calls, 1);
    window.removeFromDesktop();
}
