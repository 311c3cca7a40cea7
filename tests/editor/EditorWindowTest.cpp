// The editor window built directly on a processor, on the Xvfb display: the size for the pane and
// the scale, the pane's attributes in the plug-in state, size presets accepted and refused by a
// host, the discarded editor rings, and the OpenGL frame reaching the drawing state. With
// HALDEN_EDITOR_HOLD_MS set, the window stays up that long for a screenshot of the display.
#include "RivetAudioProcessorEditor.h"

#include <WindowManagerAtoms.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>

using namespace juce;

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + uint32(timeoutMs);
    while (!done() && juce::Time::getMillisecondCounter() < until)
    {
        while (dispatchNextMessageOnSystemQueue(true))
        {
        }
        Thread::sleep(2);
    }
}

bool displayAvailable()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != 0 && xDisplayAvailable()
           && Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/// A host window that keeps its editor at one size whatever the editor asks for.
struct RefusingHost : Component
{
    void childBoundsChanged(Component* child) override
    {
        if (child != nullptr && child->getWidth() != keptWidth)
            child->setSize(keptWidth, keptHeight);
    }
    int keptWidth = 457, keptHeight = 402;
};

void resetPreferences()
{
    RivetUserPrefs prefs;
    prefs.uiScale.set(100);
    prefs.alwaysOpenAdvPane.set(advPaneClosed);
}
} // namespace

TEST(EditorWindow, SizesPaneAndPresets)
{
    if (!displayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor;
    processor.pluginState.element.setAttribute("AdvancedPaneIsOpen", "0");
    // Work waiting for an earlier editor is discarded, not run.
    int stale = 0;
    processor.editorTimerFifo.consumerSeen = true;
    processor.editorTimerFifo.push([&stale](RivetProcessorEditorEvents*) { ++stale; });
    {
        RivetAudioProcessorEditor editor(processor);
        EXPECT_EQ(stale, 0);
        EXPECT_EQ(processor.editorTimerFifo.pending(), 0);
        EXPECT_TRUE(editor.content.scaffold->forceLayer);
        EXPECT_EQ(editor.getWidth(), 457);
        EXPECT_EQ(editor.getHeight(), 402);
        EXPECT_FALSE(editor.advancedPaneOpen);
        EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneOpen"), "0");

        editor.setAdvancedPaneOpen(true, false);
        EXPECT_EQ(editor.getBounds().getWidth(), 793);
        EXPECT_EQ(editor.content.getWidth(), 793);
        EXPECT_TRUE(editor.advancedGroup.isVisible());
        EXPECT_EQ(editor.taskButtons->button(taskAdvancedControls).currentState, 0u)
            << "an unforced open leaves the button to its own click";
        EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneOpen"), "1");
        EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneIsOpen"), "1");

        editor.setAdvancedPaneOpen(false, true);
        EXPECT_EQ(editor.getWidth(), 457);
        EXPECT_FALSE(editor.advancedGroup.isVisible());

        editor.setWindowSizePreset(200.0f);
        EXPECT_EQ(editor.getWidth(), 914);
        EXPECT_EQ(editor.getHeight(), 804);
        EXPECT_EQ(editor.preferences.uiScale.value, 200);
        EXPECT_EQ(editor.lookAndFeel->uiScalePercent.load(), 200);
        EXPECT_EQ(editor.bannerToolbar->button(taskZoomIn).currentState, 0u);
        EXPECT_EQ(editor.bannerToolbar->button(taskZoomOut).tooltipText, "Zoom: 1.4x");
        EXPECT_EQ(editor.content.getTransform(), AffineTransform::scale(2.0f));

        editor.setWindowSizePreset(79.6f); // rounds to 80
        EXPECT_EQ(editor.getWidth(), 365);
        EXPECT_EQ(editor.getHeight(), 321);
        EXPECT_EQ(editor.preferences.uiScale.value, 80);

        // A host that keeps 457 x 402: the preference stays, the content follows the kept size.
        RefusingHost host;
        host.setBounds(0, 0, 1000, 900);
        host.keptWidth = 457;
        host.keptHeight = 402;
        editor.setWindowSizePreset(100.0f); // accepted before the host refuses anything
        host.addChildComponent(editor);
        editor.setWindowSizePreset(140.0f);
        EXPECT_EQ(editor.getWidth(), 457);
        EXPECT_EQ(editor.preferences.uiScale.value, 100);
        EXPECT_FLOAT_EQ(editor.editorScale.load(), 1.0f);

        // Opening the pane in that host fails: the pane stays closed and button 0 goes back.
        editor.taskButtons->button(taskAdvancedControls).setState(1, false);
        editor.setAdvancedPaneOpen(true, false);
        EXPECT_FALSE(editor.advancedPaneOpen);
        EXPECT_EQ(editor.taskButtons->button(taskAdvancedControls).currentState, 0u);
        host.removeChildComponent(&editor);

        editor.setScaleFactor(1.0f); // unchanged: JUCE's base is not called
        EXPECT_EQ(editor.hostScaleFactor, 1.0f);
    }
    EXPECT_FALSE(processor.editorTimerFifo.consumerSeen.load());
    EXPECT_FALSE(processor.editorRenderFifo.consumerSeen.load());
    resetPreferences();
}

TEST(EditorWindow, PaneStateFromThePluginState)
{
    if (!displayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor;
    processor.pluginState.element.setAttribute("AdvancedPaneIsOpen", "1");
    RivetAudioProcessorEditor editor(processor);
    EXPECT_TRUE(editor.advancedPaneOpen);
    EXPECT_EQ(editor.getWidth(), 793);
    EXPECT_EQ(editor.taskButtons->button(taskAdvancedControls).currentState, 1u);
    EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneOpen"), "1");
}

TEST(EditorWindow, OpenGLFrameDraws)
{
    if (!displayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor;
    processor.pluginState.element.setAttribute("AdvancedPaneOpen", "1");
    processor.renderCpuUsage->enabled = true;
    RivetAudioProcessorEditor editor(processor);
    editor.addToDesktop(0);
    editor.setVisible(true);
    pumpUntil([&] { return editor.glStatus.load() == 2; }, 20000);
    EXPECT_EQ(editor.glStatus.load(), 2) << "Mesa's OpenGL passes the check and the frame draws";
    pumpUntil([&] { return processor.renderCpuUsage->count > 2; }, 5000);
    EXPECT_GT(processor.renderCpuUsage->count, 2) << "the GPU load is measured while asked for";
    if (const char* hold = std::getenv("HALDEN_EDITOR_HOLD_MS"))
        pumpUntil([] { return false; }, std::atoi(hold));
}
