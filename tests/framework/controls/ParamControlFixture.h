// What the tests of the parameter controls share: the fixture processor, the test clock, the editor
// window (skipped without an X display) and small helpers to place a control and show its value.
#pragma once

#include "platform/signals/RivetSignals.h"

#include "framework/controls/RivetControl.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/MessageLoopPump.h"

#include <gtest/gtest.h>

#include <memory>

struct ParamControlTest : ::testing::Test
{
    ControlHarness::FixtureProcessor processor;
    ControlHarness::ScopedTestClock clock;
    std::unique_ptr<ControlHarness::TestEditorWindow> window;
    int64_t t = 500000;

    static RivetParameterDescription row(int index) { return parameterDescriptions().at(size_t(index)); }

    /// Opens the editor window; the caller returns when it is not there (GTEST_SKIP).
    bool open()
    {
        if (!ControlHarness::TestEditorWindow::available())
            return false;
        window = std::make_unique<ControlHarness::TestEditorWindow>(processor);
        return true;
    }
    void place(juce::RivetControl& c) { window->add(c, c.description.bounds.toNearestInt()); }
    /// What the editor's timer does: hands the parameter's value to the control.
    void show(juce::RivetControl& c) { c.setDisplayedValue(processor.parameter(int(c.parameterIndex)).getValue()); }
    /// Shows `normalised` in `theme` (0 light, 1 dark) with every animation at its end.
    static void showSettled(juce::RivetControl& c, float normalised, int theme)
    {
        c.applyLanguageAndTheme({0, theme}, false);
        c.setDisplayedValue(normalised);
        for (auto& a : c.painter->animations)
            a.progress.store(1.0f);
        c.animate(true);
    }
    float plain(int index) { return processor.parameter(index).plainValue(); }
    void setPlain(juce::RivetControl& c, float value)
    {
        c.setParameterFromPlainValue(false, value);
        show(c);
    }
    /// A click far enough from the previous one not to count as a double click.
    void click(juce::RivetControl& c, juce::Point<float> local)
    {
        t += 1000;
        window->click(c.getPosition().toFloat() + local, t);
    }
    /// Runs the message loop for `ms` milliseconds (asynchronous menu callbacks).
    static void pumpMessages(int ms) { MessageLoopPump::runFor(ms); }
};

/// Records the latest value of a bool signal.
struct FlagRecorder : RivetSignals::Trackable
{
    void set(bool value) { flag = value; }
    bool flag = false;
};

#define OPEN_WINDOW_OR_SKIP() \
    do \
    { \
        if (!open()) \
            GTEST_SKIP() << "no X display"; \
    } while (false)
