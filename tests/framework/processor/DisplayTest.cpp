// getPhysicalPixelSize on real windows: a child of an editor scaled by a transform, a component on
// no window. Needs a display (CTest runs this under xvfb-run where it is installed).

#include "framework/processor/RivetFrameworkHelpers.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

namespace
{
/// Creates the window-manager atoms that JUCE only looks up: a bare Xvfb has no window manager to
/// create them, and a window property set with a missing atom ends the process with an X error.
/// The connection stays open for the test, since the server forgets its atoms when the last
/// client leaves.
struct WindowManagerAtoms
{
    WindowManagerAtoms() : display(XOpenDisplay(nullptr), XCloseDisplay)
    {
        if (display == nullptr)
            return;
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom(display.get(), name, False);
        XSync(display.get(), False);
    }
    std::unique_ptr<Display, int (*)(Display*)> display;
};
} // namespace

TEST(PhysicalPixelSize, ComponentWalk)
{
    if (!TestEnvironment::check(std::getenv("DISPLAY") != nullptr, "an X display (DISPLAY is not set)"))
        GTEST_SKIP() << "no display: install xvfb and xauth (tools/test.sh does) to run this test";
    const WindowManagerAtoms atoms;
    if (!TestEnvironment::check(atoms.display != nullptr, "an X display that opens"))
        GTEST_SKIP() << "cannot open the display " << std::getenv("DISPLAY");
    juce::ScopedJuceInitialiser_GUI juce;
    if (!TestEnvironment::check(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr,
                                "an X display with a screen"))
        GTEST_SKIP() << "the display reports no screens";

    juce::Component window;
    juce::Component editor;
    juce::Component control;
    window.setBounds(10, 10, 400, 300);
    editor.setBounds(0, 0, 200, 150);
    editor.setTransform(juce::AffineTransform::scale(1.5f));
    control.setBounds(20, 20, 100, 30);
    window.addAndMakeVisible(editor);
    editor.addAndMakeVisible(control);

    EXPECT_EQ(getPhysicalPixelSize(&control), 0.0f) << "on no window yet";
    window.addToDesktop(0);
    ASSERT_NE(window.getPeer(), nullptr);

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(window.getScreenBounds());
    ASSERT_NE(display, nullptr);
    const float scale = float(display->scale);
    EXPECT_EQ(getPhysicalPixelSize(&control), physicalPixelSizeFor(150, scale, 100));
    EXPECT_EQ(getPhysicalPixelSize(&editor), physicalPixelSizeFor(300, scale, 200));
    EXPECT_EQ(getPhysicalPixelSize(&window), physicalPixelSizeFor(400, scale, 400));

    control.setSize(0, 30);
    EXPECT_FALSE(std::isfinite(getPhysicalPixelSize(&control)));
    window.removeFromDesktop();
}
