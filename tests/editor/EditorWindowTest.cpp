// The editor window built directly on a processor, on the Xvfb display: the size for the pane and
// the scale, the pane's attributes in the plug-in state, size presets accepted and refused by a
// host, the discarded editor rings, and the OpenGL frame reaching the drawing state. With
// HALDEN_EDITOR_HOLD_MS set, the window stays up that long for a screenshot of the display.
#include "RivetAudioProcessorEditor.h"
#include "RivetUrlLauncher.h"

#include <RivetProductInfo.h>
#include <TNWParameterRules.h>

#include <MessageLoopPump.h>
#include <WindowManagerAtoms.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>

using namespace juce;

namespace
{
void pumpUntil(const std::function<bool()>& done, int timeoutMs) { MessageLoopPump::until(done, timeoutMs); }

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
    {
        // For a look at the window: the processor runs on noise so that the meters move.
        processor.setPlayConfigDetails(2, 2, 48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        AudioBuffer<float> buffer(2, 512);
        MidiBuffer midi;
        Random random(1);
        const auto until = juce::Time::getMillisecondCounter() + uint32(std::atoi(hold));
        while (juce::Time::getMillisecondCounter() < until)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(c, i, 0.4f * (random.nextFloat() * 2.0f - 1.0f) * std::sin(float(i) * 0.05f));
            processor.processBlock(buffer, midi);
            pumpUntil([] { return false; }, 10);
        }
        processor.releaseResources();
    }
}

TEST(EditorWindow, MenuActions)
{
    if (!displayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor;
    struct Recorder : AudioProcessorListener
    {
        void audioProcessorParameterChanged(AudioProcessor*, int index, float value) override
        {
            changes.emplace_back(index, value);
        }
        void audioProcessorChanged(AudioProcessor*, const ChangeDetails&) override {}
        std::vector<std::pair<int, float>> changes;
    } recorder;
    processor.addListener(&recorder);
    RivetAudioProcessorEditor editor(processor);

    editor.resetMeters();
    EXPECT_EQ(recorder.changes, (std::vector<std::pair<int, float>>{{21, 1.0f}, {21, 0.0f}}));

    // Reset to default without a gesture: the value and one host notification per parameter.
    recorder.changes.clear();
    processor.parameters[5]->setValueNotifyingHost(0.9f);
    recorder.changes.clear();
    PopupInfo info;
    info.parameterIndex = 5;
    editor.resetToDefault(info);
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].first, 5);
    EXPECT_FLOAT_EQ(processor.parameters[5]->getValue(),
                    normalisedFromPlain(5, parameterDescriptions().at(5).defaultValue));

    // Locks: nothing for parameter 0 or a momentary one; a lockable one flips; reset-all clears.
    editor.toggleParameterLock(0);
    editor.toggleParameterLock(21);
    EXPECT_EQ(processor.pluginState.getParameterLockStates(), RivetPluginState::LockStates{});
    editor.toggleParameterLock(3);
    EXPECT_TRUE(processor.pluginState.getParameterLockStates()[3]);
    editor.resetAllToDefaults();
    EXPECT_EQ(processor.pluginState.getParameterLockStates(), RivetPluginState::LockStates{});

    // The manual through the launcher seam.
    std::vector<String> opened;
    RivetUrlLauncher::ScopedOverride seam([&](const String& url) {
        opened.push_back(url);
        return true;
    });
    PopupInfo inputGain;
    inputGain.parameterIndex = 1;
    editor.showInManual(inputGain);
    editor.showInManual(PopupInfo{});
    editor.openManual();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], String(manualUrl()) + "#" + parameterDescriptions().at(1).compactName);
    EXPECT_EQ(opened[1], String(manualUrl()));

    // Tooltips off reaches every toolbar and task button; the theme reaches the look and feel.
    editor.toggleTooltips();
    EXPECT_EQ(editor.preferences.tooltips.value, tooltipsDisabled);
    EXPECT_FALSE(editor.bannerToolbar->button(taskZoomIn).tooltipsEnabled);
    EXPECT_FALSE(editor.taskButtons->button(taskShowPluginOptions).tooltipsEnabled);
    for (const auto& b : editor.hud->buttons)
        EXPECT_FALSE(b->tooltipsEnabled);
    EXPECT_FALSE(editor.modalViewer->dismissButton->tooltipsEnabled);
    editor.toggleTooltips();
    editor.setDarkMode(1);
    EXPECT_EQ(editor.lookAndFeel->theme.load(), 1);
    EXPECT_EQ(editor.mainLayout.dataMover.staging.theme, 1);
    editor.setDarkMode(0);
    editor.setLanguage(11); // Hebrew is never in effect
    EXPECT_EQ(editor.getLanguageIndex(), 0);
    editor.setLanguage(4);
    EXPECT_EQ(editor.advancedLayout.dataMover.staging.language, 4);
    editor.setLanguage(12);
    processor.removeListener(&recorder);
    resetPreferences();
}

TEST(EditorWindow, PresetNameAndUndoAtConstruction)
{
    if (!displayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor;
    RivetAudioProcessorEditor editor(processor);
    ASSERT_TRUE(editor.mainToolbar->shownOnce);
    const String key = processor.presetController->getLastPresetRecorded();
    const TNWChecked<String> name = processor.presetController->getPresetName(key);
    EXPECT_EQ(editor.mainToolbar->shownName, name.isValid() ? name.get() : String("None"));
    EXPECT_FALSE(editor.mainToolbar->presetModified.get());
    EXPECT_EQ(editor.mainToolbar->button(taskUndo).currentState, 0u);
    EXPECT_EQ(editor.mainToolbar->button(taskRedo).currentState, 0u);

    // No host information yet: nothing applied. The first record is applied even when the host
    // configuration hides nothing; a hidden parameter reaches both layouts.
    EXPECT_FALSE(editor.hostInfo.applied);
    processor.timerHostInfo.publish(defaultAudioConfiguration());
    pumpUntil([&] { return editor.hostInfo.applied; }, 2000);
    EXPECT_TRUE(editor.hostInfo.applied);
    EXPECT_TRUE(editor.hiddenParameters.empty());
    processor.parameters[22]->layoutUnavailable = true;
    RivetAudioProcessor::AudioParamsForUI mono = defaultAudioConfiguration();
    mono.numInputChannels = 1;
    processor.timerHostInfo.publish(mono);
    pumpUntil([&] { return !editor.hiddenParameters.empty(); }, 2000);
    EXPECT_EQ(editor.hiddenParameters, std::set<unsigned>{22});
    EXPECT_EQ(editor.mainLayout.dataMover.staging.hiddenParameters, std::set<int>{22});
    EXPECT_EQ(editor.advancedLayout.dataMover.staging.hiddenParameters, std::set<int>{22});
    processor.parameters[22]->layoutUnavailable = false;

    EXPECT_NE(dynamic_cast<RivetKeyboardFocusTraverser*>(editor.createKeyboardFocusTraverser().get()), nullptr);
    EXPECT_FALSE(editor.isInterestedInFileDrag(StringArray{"/tmp/a.wav"})) << "the product's sketch takes no files";
}
