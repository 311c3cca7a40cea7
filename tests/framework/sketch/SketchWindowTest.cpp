// End to end under a real display: a window whose juce::OpenGLContext renders the sketch component
// on JUCE's GL thread (configuration, meter delivery, frame, drawing), while the test clicks the
// gain-reduction box through the window's peer and the meters receive DSP data.
#include "framework/sketch/RivetSketchPublic.h"

#include "plugin/view/TNW0002RivetSketch.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

namespace juce
{
// JUCE's own step of its message loop on Linux (its modal loops are left off in this build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::HostEvent;
using ControlHarness::TestEditorWindow;

namespace
{
/// The editor's part of a frame, as its OpenGL callbacks run it.
struct SketchRenderer : OpenGLRenderer
{
    SketchRenderer(RivetSketchPublic& c, std::shared_ptr<MeterMessaging> r, OpenGLContext& gl)
        : component(c),
          registry(std::move(r)),
          context(gl)
    {
    }
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override
    {
        component.updateAudioConfiguration(registry, {256, 256, 48000.0, 48000.0, 2, 2, 0, 0, 0});
        registry->dispatch();
        const SketchGLContextView view{[this] { return OpenGLContext::getCurrentContext() == &context; },
                                       [this] { return context.getRenderingScale(); }};
        component.prepareFrame(&view, 1.0f);
        gl::glClearColor(1, 1, 1, 1);
        gl::glClear(gl::GL_COLOR_BUFFER_BIT);
        gl::glEnable(gl::GL_BLEND);
        component.renderFrame();
        ++frames;
    }
    void openGLContextClosing() override { component.releaseGPUResources(); }

    RivetSketchPublic& component;
    std::shared_ptr<MeterMessaging> registry;
    OpenGLContext& context;
    std::atomic<int> frames{0};
};

/// The component the sketch sits in, counting the presses handed on to it.
struct PressCountingParent : Component
{
    void mouseDown(const MouseEvent&) override { ++presses; }
    int presses = 0;
};

bool runUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto until = Time::getMillisecondCounter() + uint32(timeoutMs);
    while (!done() && Time::getMillisecondCounter() < until)
    {
        while (dispatchNextMessageOnSystemQueue(true))
        {
        }
        Thread::sleep(2);
    }
    return done();
}
} // namespace

TEST(SketchWindow, GLThreadRendersTheSketchAndClicksReachTheParameters)
{
    if (!TestEditorWindow::available())
        GTEST_SKIP() << "no X display";
    FixtureProcessor processor;
    TestEditorWindow window(processor);
    RivetSketchPublic component(processor, true,
                                [](RivetSketchAbstract::CanvasSettings c, const RvSketchAudioParams& a,
                                   MeterMessaging* m) { return std::make_unique<TNW0002RivetSketch>(c, a, m); });
    PressCountingParent parent;
    window.add(parent, {0, 0, 793, 402});
    parent.addAndMakeVisible(component);
    component.setBounds(0, 0, 793, 402);
    auto registry = std::make_shared<MeterMessaging>(5);
    OpenGLContext context;
    SketchRenderer renderer(component, registry, context);
    context.setRenderer(&renderer);
    context.setOpenGLVersionRequired(OpenGLContext::openGL3_2);
    context.setContinuousRepainting(true);
    context.attachTo(window.editor);
    if (!runUntil([&] { return renderer.frames.load() >= 5; }))
    {
        context.detach();
        TestEnvironment::lacks("OpenGL frames on the X display");
        GTEST_SKIP() << "no OpenGL frames on this display";
    }

    // Meter data from the "audio thread" reaches the gain-reduction history on the GL thread.
    registry->pushDataPoint(2, -11.0f);
    EXPECT_TRUE(runUntil([&] {
        const std::lock_guard<std::recursive_mutex> guard(component.lock);
        return component.sketch != nullptr
               && static_cast<TNW0002RivetSketch&>(*component.sketch).grHistory->lastValue == -11.0f;
    }));

    window.click({420, 90}, 1000);
    runUntil([&] { return processor.count(HostEvent::gestureEnd, 21) >= 1; }, 3000);
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 21), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 21), 1);
    EXPECT_EQ(processor.lastValue(param::resetMeters), 0.0f);
    EXPECT_GE(processor.count(HostEvent::valueChanged, 21), 2);
    EXPECT_EQ(parent.presses, 0);

    // A right-click on the box is the editor's (its context menu): it reaches the parent and
    // changes nothing.
    window.click({420, 90}, 3000, true);
    runUntil([&] { return parent.presses >= 1; }, 3000);
    EXPECT_EQ(parent.presses, 1);
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 21), 1);

    context.detach(); // closes the context: the sketch's GPU objects go, the registry is closed
    EXPECT_TRUE(registry->isClosed());
}
