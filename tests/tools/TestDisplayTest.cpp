// The X server tools/test.sh runs the tests on, started here with the options it gives it
// (HALDEN_TEST_XVFB_ARGS): the test programs connect and leave all through a run, often with no
// other program connected in between, and none of them may find the display gone. Xvfb's default is
// to start over whenever its last client leaves: for a moment it drops every connection that is
// still being set up (a test program then finds no display), and everything the clients left on
// it, such as the window-manager atoms the window tests intern before JUCE opens the display,
// is gone.
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

TEST(TestDisplay, KeepsAnsweringWhileProgramsComeAndGo)
{
    const char* xvfb = "/usr/bin/Xvfb";
    const char* args = std::getenv("HALDEN_TEST_XVFB_ARGS");
    if (!TestEnvironment::check(args != nullptr, "the test display's options (HALDEN_TEST_XVFB_ARGS)")
        || !TestEnvironment::check(access(xvfb, X_OK) == 0, "Xvfb"))
        GTEST_SKIP() << "run under tools/test.sh, which starts the display with these options";
    std::vector<std::string> options;
    std::istringstream words(args);
    for (std::string word; words >> word;)
        options.push_back(word);
    options.insert(options.end(), {"-nolisten", "tcp"});

    Spawned server;
    const std::string display = startXvfb(xvfb, options, server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start with: " << args;

    // A program leaves something on the display and goes; for a while no program is connected.
    Display* first = XOpenDisplay(display.c_str());
    ASSERT_NE(first, nullptr);
    XInternAtom(first, "HALDEN_TEST_DISPLAY_PROBE", False);
    XSync(first, False);
    XCloseDisplay(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Programs coming and going one after another, each alone on the display.
    int refused = 0;
    bool atomKept = false;
    for (int program = 0; program < 100; ++program)
    {
        Display* d = XOpenDisplay(display.c_str());
        if (d == nullptr)
        {
            ++refused;
            continue;
        }
        if (program == 0)
            atomKept = XInternAtom(d, "HALDEN_TEST_DISPLAY_PROBE", True) != None;
        XSync(d, False);
        XCloseDisplay(d);
    }
    EXPECT_EQ(refused, 0) << "connections refused while the server started over";
    EXPECT_TRUE(atomKept) << "what the first program left on the display is gone";
}
