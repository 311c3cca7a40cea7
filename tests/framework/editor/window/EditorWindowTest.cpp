// The editor window built directly on a processor, on the Xvfb display: the size for the pane and
// the scale, the pane's attributes in the plug-in state, size presets accepted and refused by a
// host, the discarded editor rings, and the OpenGL frame reaching the drawing state. With
// HALDEN_EDITOR_HOLD_MS set, the window stays up that long for a screenshot of the display.
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/editor/core/RivetFileAlert.h"
#include "framework/editor/core/RivetUrlLauncher.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "plugin/view/TNW0002RivetSketch.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/framework/editor/window/EditorFrameWait.h"
#include "tests/framework/editor/window/EditorNoiseFeed.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/StubDSPHost.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>

using namespace juce;

namespace
{
void pumpUntil(const std::function<bool()>& done, int timeoutMs) { MessageLoopPump::until(done, timeoutMs); }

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
} // namespace

TEST(EditorWindow, SizesPaneAndPresets)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.pluginState.element.setAttribute("AdvancedPaneIsOpen", "0");
    // Work waiting for an earlier editor is discarded, not run.
    int stale = 0;
    processor.editorTimerFifo.consumerSeen = true;
    processor.editorTimerFifo.push([&stale](RivetProcessorEditorEvents*) { ++stale; });
    {
        RivetAudioProcessorEditor editor(processor);
        EXPECT_EQ(stale, 0);
        EXPECT_EQ(processor.editorTimerFifo.pending(), 0);
        EXPECT_TRUE(editorParts(editor).content.scaffold->forceLayer);
        EXPECT_EQ(editor.getWidth(), 457);
        EXPECT_EQ(editor.getHeight(), 402);
        EXPECT_FALSE(editor.isAdvancedPaneOpen());
        EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneOpen"), "0");

        editor.setAdvancedPaneOpen(true, false);
        EXPECT_EQ(editor.getBounds().getWidth(), 793);
        EXPECT_EQ(editorParts(editor).content.getWidth(), 793);
        EXPECT_TRUE(editorParts(editor).advancedGroup.isVisible());
        EXPECT_EQ(editorParts(editor).taskButtons->button(taskAdvancedControls).currentState, 0u)
            << "an unforced open leaves the button to its own click";
        EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneOpen"), "1");
        EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneIsOpen"), "1");

        editor.setAdvancedPaneOpen(false, true);
        EXPECT_EQ(editor.getWidth(), 457);
        EXPECT_FALSE(editorParts(editor).advancedGroup.isVisible());

        editor.setWindowSizePreset(200.0f);
        EXPECT_EQ(editor.getWidth(), 914);
        EXPECT_EQ(editor.getHeight(), 804);
        EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 200);
        EXPECT_EQ(editorParts(editor).lookAndFeel->uiScalePercent.load(), 200);
        EXPECT_EQ(editorParts(editor).bannerToolbar->button(taskZoomIn).currentState, 0u);
        EXPECT_EQ(editorParts(editor).bannerToolbar->button(taskZoomOut).tooltipText, "Zoom: 1.4x");
        EXPECT_EQ(editorParts(editor).content.getTransform(), AffineTransform::scale(2.0f));

        editor.setWindowSizePreset(79.6f); // rounds to 80
        EXPECT_EQ(editor.getWidth(), 365);
        EXPECT_EQ(editor.getHeight(), 321);
        EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 80);

        // A host that keeps 457 x 402: the preference stays, the content follows the kept size.
        RefusingHost host;
        host.setBounds(0, 0, 1000, 900);
        host.keptWidth = 457;
        host.keptHeight = 402;
        editor.setWindowSizePreset(100.0f); // accepted before the host refuses anything
        host.addChildComponent(editor);
        editor.setWindowSizePreset(140.0f);
        EXPECT_EQ(editor.getWidth(), 457);
        EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 100);
        EXPECT_FLOAT_EQ(editorParts(editor).editorScale.load(), 1.0f);

        // A host that imposes a size of its own: the editor scale and the content follow it.
        host.keptWidth = 600;
        host.keptHeight = 525;
        editor.setWindowSizePreset(140.0f);
        EXPECT_EQ(editor.getWidth(), 600);
        EXPECT_FLOAT_EQ(editorParts(editor).editorScale.load(), 600.0f / 457.0f);
        EXPECT_EQ(editorParts(editor).content.getTransform(), AffineTransform::scale(600.0f / 457.0f));
        EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 100);
        host.keptWidth = 457;
        host.keptHeight = 402;
        editor.setSize(457, 402);

        // Opening the pane in that host fails: the pane stays closed and button 0 goes back.
        editorParts(editor).taskButtons->button(taskAdvancedControls).setState(1, false);
        editor.setAdvancedPaneOpen(true, false);
        EXPECT_FALSE(editor.isAdvancedPaneOpen());
        EXPECT_EQ(editorParts(editor).taskButtons->button(taskAdvancedControls).currentState, 0u);
        host.removeChildComponent(&editor);

        editor.setScaleFactor(1.0f); // unchanged: JUCE's base is not called
        EXPECT_EQ(editorParts(editor).hostScaleFactor, 1.0f);
    }
    EXPECT_FALSE(processor.editorTimerFifo.consumerSeen.load());
    EXPECT_FALSE(processor.editorRenderFifo.consumerSeen.load());
    resetEditorPreferences();
}

// The size an editor opens with, from the UIScale preference, the pane's state and the wrapper type
// (6 Standalone; 5 AAX, whose narrower width limits are kept although no AAX build exists here).
TEST(EditorWindow, OpeningSizeByScalePaneAndWrapper)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    struct Case
    {
        int uiScale;
        bool open;
        AudioProcessor::WrapperType wrapper;
        int width, height;
    };
    const Case cases[] = {
        {100, false, AudioProcessor::wrapperType_Standalone, 457, 402},
        {100, true, AudioProcessor::wrapperType_Standalone, 793, 402},
        {80, false, AudioProcessor::wrapperType_Standalone, 365, 321},
        {200, false, AudioProcessor::wrapperType_Standalone, 914, 804},
        {200, true, AudioProcessor::wrapperType_Standalone, 1586, 804},
        {80, false, AudioProcessor::wrapperType_AAX, 453, 398},
        {100, true, AudioProcessor::wrapperType_AAX, 793, 402},
        {200, true, AudioProcessor::wrapperType_AAX, 1511, 765},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.uiScale << " " << c.open << " " << int(c.wrapper));
        {
            RivetUserPrefs prefs;
            prefs.uiScale.set(c.uiScale);
        }
        AudioProcessor::setTypeOfNextNewPlugin(c.wrapper);
        RivetAudioProcessor processor{makeStubDSPHost};
        AudioProcessor::setTypeOfNextNewPlugin(AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ(processor.wrapperType, c.wrapper);
        processor.pluginState.element.setAttribute("AdvancedPaneOpen", c.open ? "1" : "0");
        RivetAudioProcessorEditor editor(processor);
        EXPECT_EQ(editor.getWidth(), c.width);
        EXPECT_EQ(editor.getHeight(), c.height);
        EXPECT_EQ(editor.isAdvancedPaneOpen(), c.open);
        EXPECT_EQ(editorParts(editor).content.getTransform(),
                  AffineTransform::scale(float(c.width) / (c.open ? 793.0f : 457.0f)));
    }
    resetEditorPreferences();
}

TEST(EditorWindow, PaneStateFromThePluginState)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.pluginState.element.setAttribute("AdvancedPaneIsOpen", "1");
    RivetAudioProcessorEditor editor(processor);
    EXPECT_TRUE(editor.isAdvancedPaneOpen());
    EXPECT_EQ(editor.getWidth(), 793);
    EXPECT_EQ(editorParts(editor).taskButtons->button(taskAdvancedControls).currentState, 1u);
    EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneOpen"), "1");
}

TEST(EditorWindow, OpenGLFrameDraws)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.pluginState.element.setAttribute("AdvancedPaneOpen", "1");
    processor.renderCpuUsage->enabled = true;
    RivetAudioProcessorEditor editor(processor);
    editor.addToDesktop(0);
    editor.setVisible(true);
    pumpUntil([&] { return editorParts(editor).renderer.glStatus.load() == 2; }, 20000);
    EXPECT_EQ(editorParts(editor).renderer.glStatus.load(), 2) << "Mesa's OpenGL passes the check and the frame draws";
    pumpUntil([&] { return processor.renderCpuUsage->busyNanoseconds.load() > 0; }, 5000);
    EXPECT_GT(processor.renderCpuUsage->busyNanoseconds.load(), 0) << "the GPU load is measured while asked for";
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
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    struct Recorder : AudioProcessorListener
    {
        void audioProcessorParameterChanged(AudioProcessor*, int index, float value) override
        {
            changes.emplace_back(index, value);
        }
        void audioProcessorChanged(AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(AudioProcessor*, int) override { ++gestures; }
        std::vector<std::pair<int, float>> changes;
        int gestures = 0;
    } recorder;
    processor.addListener(&recorder);
    RivetAudioProcessorEditor editor(processor);

    editorParts(editor).parameterActions.resetMeters();
    EXPECT_EQ(recorder.changes, (std::vector<std::pair<int, float>>{{21, 1.0f}, {21, 0.0f}}));

    // Reset to default without a gesture: the value and one host notification per parameter.
    for (const int index : {1, 5})
    {
        SCOPED_TRACE(index);
        processor.parameters[size_t(index)]->setValueNotifyingHost(0.9f);
        recorder.changes.clear();
        recorder.gestures = 0;
        PopupInfo info;
        info.parameterIndex = index;
        editorParts(editor).parameterActions.resetToDefault(info);
        ASSERT_EQ(recorder.changes.size(), 1u);
        EXPECT_EQ(recorder.changes[0].first, index);
        EXPECT_EQ(recorder.gestures, 0);
        EXPECT_FLOAT_EQ(processor.parameters[size_t(index)]->getValue(),
                        normalisedFromPlain(index, parameterDescriptions().at(size_t(index)).defaultValue));
    }

    // Locks: nothing for parameter 0 or a momentary one; a lockable one flips; reset-all clears.
    editorParts(editor).parameterActions.toggleParameterLock(0);
    editorParts(editor).parameterActions.toggleParameterLock(21);
    EXPECT_EQ(processor.pluginState.getParameterLockStates(), RivetPluginState::LockStates{});
    editorParts(editor).parameterActions.toggleParameterLock(3);
    EXPECT_TRUE(processor.pluginState.getParameterLockStates()[3]);
    {
        // This program has no factory presets beside it, as a Standalone moved away from its
        // bundle's folder: the values have no defaults to go to and stay, and the user is told
        // why and where the file should be.
        std::vector<std::pair<String, String>> alerts;
        const RivetFileAlert::ScopedReporter reporter([&](const String& title, const String& message) {
            alerts.push_back({title, message});
        });
        ASSERT_TRUE(processor.presetController->presets.empty());
        processor.parameters[2]->setValueNotifyingHost(0.9f);
        editorParts(editor).parameterActions.resetAllToDefaults();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].first, "Reset All to Defaults");
        EXPECT_EQ(alerts[0].second, "The factory presets could not be read, so there are no defaults to reset to.\n"
                                        + processor.presetController->factoryFile().getFullPathName());
        EXPECT_FLOAT_EQ(processor.parameters[2]->getValue(), 0.9f);
    }
    EXPECT_EQ(processor.pluginState.getParameterLockStates(), RivetPluginState::LockStates{});

    // The manual through the launcher seam.
    std::vector<String> opened;
    RivetUrlLauncher::ScopedOverride seam([&](const String& url) {
        opened.push_back(url);
        return true;
    });
    PopupInfo inputGain;
    inputGain.parameterIndex = 1;
    editorParts(editor).linkOpener.showInManual(inputGain);
    editorParts(editor).linkOpener.showInManual(PopupInfo{});
    editorParts(editor).linkOpener.openManual();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://tarnwell.example/products/halden-comp/manual/3.15#InputGain");
    EXPECT_EQ(opened[1], String(manualUrl()));

    // Tooltips off reaches every toolbar and task button; the theme reaches the look and feel.
    editorParts(editor).preferenceActions.toggleTooltips();
    EXPECT_EQ(editorParts(editor).preferences.tooltips.value, tooltipsDisabled);
    EXPECT_FALSE(editorParts(editor).bannerToolbar->button(taskZoomIn).tooltipsEnabled);
    EXPECT_FALSE(editorParts(editor).taskButtons->button(taskShowPluginOptions).tooltipsEnabled);
    for (const auto& b : editorParts(editor).hud->buttons)
        EXPECT_FALSE(b->tooltipsEnabled);
    EXPECT_FALSE(editorParts(editor).modalViewer->dismissButton->tooltipsEnabled);
    editorParts(editor).preferenceActions.toggleTooltips();
    editorParts(editor).preferenceActions.setDarkMode(1);
    EXPECT_EQ(editorParts(editor).lookAndFeel->theme.load(), 1);
    EXPECT_EQ(editorParts(editor).mainLayout.dataMover.staging.theme, 1);
    editorParts(editor).preferenceActions.setDarkMode(0);
    editorParts(editor).preferenceActions.setLanguage(11); // Hebrew is never in effect
    EXPECT_EQ(editor.getLanguageIndex(), 0);
    editorParts(editor).preferenceActions.setLanguage(4);
    EXPECT_EQ(editorParts(editor).advancedLayout.dataMover.staging.language, 4);
    editorParts(editor).preferenceActions.setLanguage(12);
    processor.removeListener(&recorder);
    resetEditorPreferences();
}

TEST(EditorWindow, PresetNameAndUndoAtConstruction)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    ASSERT_TRUE(editorParts(editor).mainToolbar->shownOnce);
    const String key = processor.presetController->getLastPresetRecorded();
    const TNWChecked<String> name = processor.presetController->getPresetName(key);
    EXPECT_EQ(editorParts(editor).mainToolbar->shownName, name.isValid() ? name.get() : String("None"));
    EXPECT_FALSE(editorParts(editor).mainToolbar->presetModified.get());
    EXPECT_EQ(editorParts(editor).mainToolbar->button(taskUndo).currentState, 0u);
    EXPECT_EQ(editorParts(editor).mainToolbar->button(taskRedo).currentState, 0u);

    // No host information yet: nothing applied. The first record is applied even when the host
    // configuration hides nothing; a hidden parameter reaches both layouts.
    EXPECT_FALSE(editorParts(editor).poller.hostInfo.applied);
    processor.timerHostInfo.publish(defaultAudioConfiguration());
    pumpUntil([&] { return editorParts(editor).poller.hostInfo.applied; }, 2000);
    EXPECT_TRUE(editorParts(editor).poller.hostInfo.applied);
    EXPECT_TRUE(editorParts(editor).poller.hiddenParameters.empty());
    processor.parameters[param::preprocessInputGain]->layoutUnavailable = true;
    RivetAudioProcessor::AudioParamsForUI mono = defaultAudioConfiguration();
    mono.numInputChannels = 1;
    processor.timerHostInfo.publish(mono);
    pumpUntil([&] { return !editorParts(editor).poller.hiddenParameters.empty(); }, 2000);
    EXPECT_EQ(editorParts(editor).poller.hiddenParameters, std::set<unsigned>{22});
    EXPECT_EQ(editorParts(editor).mainLayout.dataMover.staging.hiddenParameters, std::set<int>{22});
    EXPECT_EQ(editorParts(editor).advancedLayout.dataMover.staging.hiddenParameters, std::set<int>{22});
    processor.parameters[param::preprocessInputGain]->layoutUnavailable = false;

    EXPECT_NE(dynamic_cast<RivetKeyboardFocusTraverser*>(editor.createKeyboardFocusTraverser().get()), nullptr);
    EXPECT_FALSE(editor.isInterestedInFileDrag(StringArray{"/tmp/a.wav"})) << "the product's sketch takes no files";
}

// The timer, first without a window (no frames run, so nothing settles what the timer leaves): a
// host record applied once, a value set twice between ticks fanned out once, the attention flash of
// the closed pane; then on the display, the detach on an unusable OpenGL.
TEST(EditorWindow, TimerRecordsValuesFlashAndDetach)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    const auto ticks = [&](int n) {
        const int target = editorParts(editor).counts.snapshotsPublished.load() + n;
        pumpUntil([&] { return editorParts(editor).counts.snapshotsPublished.load() >= target; }, 10000);
        ASSERT_GE(editorParts(editor).counts.snapshotsPublished.load(), target);
    };

    // Not prepared: nothing published, nothing applied. Then a record of all zeros, once.
    ticks(1);
    EXPECT_EQ(editorParts(editor).counts.hostRecordsApplied.load(), 0);
    RivetAudioProcessor::AudioParamsForUI zeros;
    zeros.inputLayoutIndex = zeros.outputLayoutIndex = 0;
    processor.timerHostInfo.publish(zeros);
    ticks(2);
    EXPECT_EQ(editorParts(editor).counts.hostRecordsApplied.load(), 1);
    processor.timerHostInfo.publish(zeros);
    ticks(2);
    EXPECT_EQ(editorParts(editor).counts.hostRecordsApplied.load(), 1) << "an identical record is not applied again";

    // Two values between two ticks: one change, the latest value shown.
    RivetAudioParameter& output = *processor.parameters[param::outputGain];
    ticks(1);
    const int polled = editorParts(editor).counts.valueChangesPolled.load();
    output.setValue(0.2f);
    output.setValue(0.7f);
    ticks(2);
    EXPECT_EQ(editorParts(editor).counts.valueChangesPolled.load(), polled + 1);
    EXPECT_FLOAT_EQ(editorParts(editor).controls[param::outputGain]->displayedValue.load(), output.getValue());

    // The attention flash (task button 0's second animation): an advanced parameter while the pane
    // is closed; never while it is open, never for a main-pane parameter.
    struct Case
    {
        bool paneOpen;
        unsigned parameter;
        bool flashes;
    };
    ASSERT_EQ(parameterDescriptions().at(7).panel, 2);
    ASSERT_EQ(parameterDescriptions().at(5).panel, 0);
    auto& flash = editorParts(editor).taskButtons->button(taskAdvancedControls).painter->animations[1];
    for (const Case c : {Case{false, 7, true}, Case{true, 7, false}, Case{false, 5, false}, Case{true, 5, false}})
    {
        SCOPED_TRACE(testing::Message() << "pane open " << c.paneOpen << ", parameter " << c.parameter);
        editor.setAdvancedPaneOpen(c.paneOpen, false);
        ASSERT_EQ(editor.isAdvancedPaneOpen(), c.paneOpen);
        flash.running = false;
        RivetAudioParameter& p = *processor.parameters[c.parameter];
        p.setValue(p.getValue() < 0.5f ? 0.9f : 0.1f);
        ticks(2);
        EXPECT_EQ(flash.running.load(), c.flashes);
    }

    // OpenGL found unusable: the next tick detaches the context and no tick publishes again,
    // while the views keep following the parameters.
    // On the display, so that the context exists; the status is set again until a tick has seen it,
    // since a frame already under way ends by storing 2.
    editor.addToDesktop(0);
    editor.setVisible(true);
    pumpUntil([&] { return editorParts(editor).renderer.glStatus.load() == 2; }, 10000);
    ASSERT_TRUE(editorParts(editor).openGLContext.isAttached());
    pumpUntil(
        [&] {
            editorParts(editor).renderer.glStatus = 1;
            return !editorParts(editor).openGLContext.isAttached();
        },
        5000);
    EXPECT_FALSE(editorParts(editor).openGLContext.isAttached());
    editorParts(editor).renderer.glStatus = 1;
    const int published = editorParts(editor).counts.snapshotsPublished.load();
    output.setValue(0.3f);
    pumpUntil(
        [&] { return editorParts(editor).controls[param::outputGain]->displayedValue.load() == output.getValue(); },
        2000);
    MessageLoopPump::runFor(100);
    EXPECT_EQ(editorParts(editor).counts.snapshotsPublished.load(), published);
    EXPECT_FLOAT_EQ(editorParts(editor).controls[param::outputGain]->displayedValue.load(), output.getValue());
    resetEditorPreferences();
}

// The render side on the display, counted: the sketch built for 48 kHz on the seventh frame of a
// processor that never published its configuration, the cached background painted once per cause
// and reused otherwise, and the sketch left out of the first drawing frame only.
TEST(EditorWindow, FrameBuildsTheSketchAndPaintsTheBackgroundOncePerCause)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    editor.addToDesktop(0);
    editor.setVisible(true);
    const auto frames = [&](int n) { return waitForFramesDrawn(editor, n); };
    ASSERT_TRUE(frames(8));
    EXPECT_EQ(editorParts(editor).counts.defaultConfigurationFrame.load(), 7);
    {
        const std::lock_guard<std::recursive_mutex> guard(editorParts(editor).sketch.lock);
        ASSERT_NE(editorParts(editor).sketch.sketch, nullptr);
        EXPECT_EQ(editorParts(editor).sketch.audioConfig.sampleRate, 48000.0);
    }

    const auto settledPaints = [&] {
        EXPECT_TRUE(frames(3));
        return editorParts(editor).counts.backgroundPaints.load();
    };
    const auto paintsFor = [&](const std::function<void()>& change) {
        const int before = settledPaints();
        change();
        pumpUntil([&] { return editorParts(editor).counts.backgroundPaints.load() > before; }, 5000);
        return settledPaints() - before;
    };
    const int first = settledPaints();
    EXPECT_GE(first, 1);
    EXPECT_EQ(settledPaints(), first) << "unchanged frames reuse the background";
    EXPECT_EQ(paintsFor([&] { editorParts(editor).renderer.backgroundDirty = true; }), 1) << "marked dirty";
    EXPECT_EQ(paintsFor([&] { editor.setSize(500, 402); }), 1) << "another size";
    EXPECT_EQ(paintsFor([&] { editorParts(editor).editorScale = 1.25f; }), 1) << "another scale";

    // Only the first drawing frame of the context leaves the sketch out.
    editorParts(editor).openGLContext.detach();
    EXPECT_EQ(editorParts(editor).counts.sketchFrames.load(), editorParts(editor).counts.framesDrawn.load() - 1);
    resetEditorPreferences();
}

namespace
{
/// The tick of an editor at rest, called here between its timer's ticks (its Timer base is private):
/// it allocates nothing (the published view tree is compared in place, not built again), asks for no
/// frame and still hands the render thread its snapshot. A moved control is found by the next tick;
/// the control goes back after.
void expectIdleTickAllocatesNothingAndFindsAMove(RivetAudioProcessorEditor& editor)
{
    Timer& tick = *(Timer*)(&editor); // NOLINT
    tick.timerCallback();
    const int requested = editorParts(editor).counts.framesRequested.load(),
              published = editorParts(editor).counts.snapshotsPublished.load();
    const std::size_t allocations = CountingAllocator::threadAllocations();
    for (int i = 0; i < 50; ++i)
        tick.timerCallback();
    EXPECT_EQ(CountingAllocator::threadAllocations() - allocations, 0u) << "allocations in 50 idle ticks";
    EXPECT_EQ(editorParts(editor).counts.framesRequested.load(), requested);
    EXPECT_EQ(editorParts(editor).counts.snapshotsPublished.load(), published + 50);

    // The tree last handed over is the writer's working copy (the render thread reads the slots).
    RivetControl& control = *editorParts(editor).controls.at(5);
    const std::vector<RenderTreeNode>& handedOver = editorParts(editor).renderer.snapshots.staging.nodes;
    const std::function<const RenderTreeNode*(const std::vector<RenderTreeNode>&)> find =
        [&](const std::vector<RenderTreeNode>& list) -> const RenderTreeNode* {
        for (const RenderTreeNode& n : list)
            if (n.scaffold == control.scaffold)
                return &n;
            else if (const RenderTreeNode* below = find(n.children))
                return below;
        return nullptr;
    };
    const RenderTreeNode* node = find(handedOver);
    ASSERT_NE(node, nullptr) << "the control is in the tree";
    const Point<float> before = node->topLeftInEditor;
    const Point<int> place = control.getPosition();
    control.setTopLeftPosition(place + Point<int>(3, 2));
    tick.timerCallback();
    node = find(handedOver);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->topLeftInEditor, before + Point<float>(3.0f, 2.0f));
    // The frame for the move: asked at once, or, when a frame started less than the guard's 4 ms ago,
    // by a following tick (the change is kept until one asks).
    for (int i = 0; i < 50 && editorParts(editor).counts.framesRequested.load() == requested; ++i)
    {
        Thread::sleep(5);
        tick.timerCallback();
    }
    EXPECT_EQ(editorParts(editor).counts.framesRequested.load(), requested + 1) << "a frame for the move";
    control.setTopLeftPosition(place);
}
} // namespace

// A program that never installed the live view's maker still gets a working editor: the sketch is the
// framework's own, without displays, and the frames draw as usual. With the product's maker each
// configuration builds the product's view.
TEST(EditorWindow, LiveViewFromTheInstalledMaker)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    const auto installed = RivetAudioProcessorEditor::getSketchFactory();
    ASSERT_EQ(installed, &TNW0002RivetSketch::make);
    for (const auto maker : {RivetAudioProcessorEditor::SketchFactory(nullptr), installed})
    {
        SCOPED_TRACE(maker == nullptr ? "no maker" : "the product's maker");
        RivetAudioProcessorEditor::setSketchFactory(maker);
        RivetAudioProcessor processor{makeStubDSPHost};
        std::unique_ptr<RivetAudioProcessorEditor> editor = std::make_unique<RivetAudioProcessorEditor>(processor);
        RivetAudioProcessorEditor::setSketchFactory(installed);
        editor->addToDesktop(0);
        editor->setVisible(true);
        EXPECT_TRUE(waitForFramesDrawn(*editor, 8));
        EXPECT_GT(editorParts(*editor).counts.sketchFrames.load(), 0);
        {
            const std::lock_guard<std::recursive_mutex> guard(editorParts(*editor).sketch.lock);
            ASSERT_NE(editorParts(*editor).sketch.sketch, nullptr);
            const bool productView =
                dynamic_cast<TNW0002RivetSketch*>(editorParts(*editor).sketch.sketch.get()) != nullptr;
            EXPECT_EQ(productView, maker != nullptr);
            EXPECT_EQ(editorParts(*editor).sketch.sketch->elements.empty(), maker == nullptr);
        }
        editor.reset();
    }
    resetEditorPreferences();
}

// Frames on demand: an editor left alone, with no audio, draws nothing once its first frames ran and
// its displays came to rest, and its tick allocates nothing. A parameter change draws until the
// control's glide ends; meters fed by the processor draw at the timer's rate while they move, and
// come to rest again once the input stops.
TEST(EditorWindow, DrawsOnlyWhileSomethingChanges)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    RivetAudioProcessorEditor editor(processor);
    editor.addToDesktop(0);
    editor.setVisible(true);
    pumpUntil([&] { return editorParts(editor).counts.sketchFrames.load() > 0; }, 10000);
    ASSERT_GT(editorParts(editor).counts.sketchFrames.load(), 0);

    // Whether a stretch of `ms` passes without a frame asked for or drawn.
    const auto quiet = [&](int ms) {
        const int requested = editorParts(editor).counts.framesRequested.load(),
                  drawn = editorParts(editor).counts.framesDrawn.load();
        MessageLoopPump::runFor(ms);
        return editorParts(editor).counts.framesRequested.load() == requested
               && editorParts(editor).counts.framesDrawn.load() == drawn;
    };
    // Comes to rest within ten seconds, then stays quiet for a second.
    const auto comesToRest = [&] {
        for (int i = 0; i < 20 && !quiet(500); ++i)
        {
        }
        return quiet(1000);
    };

    EXPECT_TRUE(comesToRest()) << "the opened editor settles (the gain-reduction trace grows in for 1.5 s)";
    const int ticks = editorParts(editor).counts.snapshotsPublished.load();
    EXPECT_TRUE(quiet(500));
    EXPECT_GT(editorParts(editor).counts.snapshotsPublished.load(), ticks) << "the timer keeps ticking";
    expectIdleTickAllocatesNothingAndFindsAMove(editor);
    EXPECT_TRUE(comesToRest()) << "the control back in its place";

    // A parameter change from the host: the control glides to it, then all is quiet again.
    processor.parameters[param::outputGain]->setValueNotifyingHost(0.9f);
    const int drawnBeforeTheChange = editorParts(editor).counts.framesDrawn.load();
    MessageLoopPump::until([&] { return editorParts(editor).counts.framesDrawn.load() > drawnBeforeTheChange; }, 10000);
    EXPECT_GT(editorParts(editor).counts.framesDrawn.load(), drawnBeforeTheChange) << "the glide draws";
    EXPECT_TRUE(comesToRest());

    // Meters fed: frame after frame while they move (at the timer's rate, 60 a second, where the
    // machine keeps up; a loaded one only takes longer to draw them).
    Random random(7);
    const int drawnBefore = editorParts(editor).counts.framesDrawn.load();
    feedNoiseUntil(
        processor, random, [&] { return editorParts(editor).counts.framesDrawn.load() >= drawnBefore + 30; }, 20000);
    EXPECT_GE(editorParts(editor).counts.framesDrawn.load(), drawnBefore + 30) << "frames while the meters move";
    EXPECT_TRUE(comesToRest()) << "the input stopped: the meters hold, the reduction returns to rest";
    processor.releaseResources();
    resetEditorPreferences();
}

namespace
{
/// What the preference actions may touch, read as named numbers: the preferences, the sketch's
/// settings (changed flags consumed, so each reading shows what was raised since the last), the
/// layouts' data, the controls' flags and painter data, the buttons' tooltip flags, the HUD's
/// labels, the look and feel and the background flag.
std::map<std::string, double> editorFacts(RivetAudioProcessorEditor& editor)
{
    const RivetEditorTestAccess e(editor);
    std::map<std::string, double> f;
    for (auto& [id, pref] : e.preferences.registry)
        f["pref." + pref->key()] = double(std::hash<std::string>{}(pref->currentValueName()) % 1000003);
    f["sketch.language"] = e.sketch.language.consumeChange() ? 1 + e.sketch.language.get() : 0;
    f["sketch.theme"] = e.sketch.darkTheme.consumeChange() ? 1 + e.sketch.darkTheme.get() : 0;
    f["sketch.metering"] = e.sketch.metering.consumeChange() ? 1 + e.sketch.metering.get() : 0;
    f["sketch.focusMode"] = e.sketch.focusMode.consumeChange() ? 1 + e.sketch.focusMode.get() : 0;
    f["sketch.variant"] = e.sketch.variant.consumeChange() ? 1 : 0;
    f["sketch.pane"] = e.sketch.advancedPaneOpen.consumeChange() ? 1 : 0;
    f["sketch.granularity"] = e.sketch.granularity.load();
    f["sketch.clickFocus"] = e.sketch.getMouseClickGrabsKeyboardFocus();
    for (auto* layout : {&e.mainLayout, &e.advancedLayout})
    {
        const std::string name = layout == &e.mainLayout ? "main" : "advanced";
        f["layout." + name + ".language"] = layout->dataMover.staging.language;
        f["layout." + name + ".theme"] = layout->dataMover.staging.theme;
    }
    for (const auto& c : e.controls)
    {
        f["controls.focusMode"] += c->keyboardFocusMode.load();
        f["controls.clickFocus"] += c->getMouseClickGrabsKeyboardFocus();
        f["controls.scroll"] += c->scrollEnabled.load();
        f["controls.tooltips"] += c->tooltipsEnabled.load();
        f["controls.granularity"] += c->granularity.load();
        f["controls.language"] += c->painter->data.staging.language;
        f["controls.theme"] += c->painter->data.staging.theme;
        f["controls.hoverMarkers"] += c->painter->data.staging.hoverMarkersEnabled;
    }
    std::vector<RivetTextButton*> buttons;
    for (RivetToolbar* bar :
         {static_cast<RivetToolbar*>(e.mainToolbar.get()), static_cast<RivetToolbar*>(e.bannerToolbar.get())})
        for (auto& [id, b] : bar->buttons)
            buttons.push_back(b.get());
    for (auto& [id, b] : e.taskButtons->buttons)
        buttons.push_back(b.get());
    for (RivetTextButton* b : buttons)
        f["buttons.tooltips"] += b->tooltipsEnabled;
    for (auto& b : e.hud->buttons)
        f["hud.tooltips"] += b->tooltipsEnabled;
    f["viewer.tooltips"] = e.modalViewer->dismissButton->tooltipsEnabled;
    f["hud.labels"] = double(reinterpret_cast<uintptr_t>(e.hud->buttons.at(0)->states.at(0).get()) % 1000003);
    f["lookAndFeel.theme"] = e.lookAndFeel->theme.load();
    f["editor.wantsFocus"] = editor.getWantsKeyboardFocus();
    f["backgroundDirty"] = e.renderer.backgroundDirty.exchange(false);
    return f;
}
} // namespace

// Each preference action changes its preference and the views the action names, and nothing else.
TEST(EditorWindow, PreferenceActionsChangeWhatTheyNameAndNothingElse)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    {
        RivetUserPrefs prefs;
        prefs.language.set(RivetLanguage::Language(0));
        prefs.darkMode.set(DarkMode(0));
        prefs.granularity.set(Granularity(0));
        prefs.doubleClickKeyEntry.set(DoubleClickKeyEntry(0));
        prefs.metering.set(meteringEnabled);
        prefs.scrolling.set(scrollingEnabled);
        prefs.tooltips.set(tooltipsEnabled);
        prefs.hoverMarkers.set(hoverMarkersEnabled);
    }
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    struct Case
    {
        const char* name;
        std::function<void()> action;
        std::set<std::string> changes;
    };
    const Case cases[] = {
        {"language",
         [&] { editorParts(editor).preferenceActions.setLanguage(4); },
         {"pref.Language", "sketch.language", "layout.main.language", "layout.advanced.language", "hud.labels",
          "controls.language", "backgroundDirty"}},
        {"dark mode",
         [&] { editorParts(editor).preferenceActions.setDarkMode(1); },
         {"pref.DarkMode", "sketch.theme", "layout.main.theme", "layout.advanced.theme", "lookAndFeel.theme",
          "controls.theme", "backgroundDirty"}},
        {"granularity",
         [&] { editorParts(editor).preferenceActions.setGranularity(1); },
         {"pref.Granularity", "controls.granularity", "sketch.granularity"}},
        {"keyboard focus",
         [&] { editorParts(editor).preferenceActions.setKeyboardFocusMode(1); },
         {"pref.DoubleClickKeyEntry", "controls.focusMode", "controls.clickFocus", "sketch.focusMode",
          "sketch.clickFocus", "editor.wantsFocus"}},
        {"metering",
         [&] { editorParts(editor).preferenceActions.toggleMetering(); },
         {"pref.Metering", "sketch.metering"}},
        {"scroll input",
         [&] { editorParts(editor).preferenceActions.toggleScrollInput(); },
         {"pref.Scrolling", "controls.scroll"}},
        {"tooltips",
         [&] { editorParts(editor).preferenceActions.toggleTooltips(); },
         {"pref.Tooltips", "controls.tooltips", "buttons.tooltips", "hud.tooltips", "viewer.tooltips"}},
        {"hover markers",
         [&] { editorParts(editor).preferenceActions.toggleHoverMarkers(); },
         {"pref.HoverMarkers", "controls.hoverMarkers"}},
    };
    editorFacts(editor); // takes the flags the construction raised
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto before = editorFacts(editor);
        c.action();
        const auto after = editorFacts(editor);
        std::set<std::string> changed;
        for (const auto& [name, value] : after)
            if (before.at(name) != value)
                changed.insert(name);
        EXPECT_EQ(changed, c.changes);
    }
    resetEditorPreferences();
    RivetUserPrefs prefs;
    prefs.language.set(RivetLanguage::Language(12));
    prefs.doubleClickKeyEntry.set(DoubleClickKeyEntry(0));
    prefs.metering.set(meteringEnabled);
    prefs.scrolling.set(scrollingEnabled);
    prefs.tooltips.set(tooltipsEnabled);
    prefs.hoverMarkers.set(hoverMarkersEnabled);
    prefs.granularity.set(Granularity(0));
}
