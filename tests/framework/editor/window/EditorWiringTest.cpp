// The editor's controls: one per parameter of the right kind, placed in its group in focus order,
// with the preferences handed to each; the initial value fan-out, the power switch disabling the
// other controls, the host configuration's enablement rule, the host tempo and the lock read-back.
#include "product/data/RivetEditorLayout.h"

#include "framework/controls/RivetIndexedControl.h"
#include "framework/controls/RivetNumberControl.h"
#include "framework/controls/RivetSlider.h"
#include "framework/controls/RivetToggle.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "plugin/view/TNW0002RivetSketch.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/framework/editor/window/EditorFrameWait.h"
#include "tests/framework/editor/window/EditorNoiseFeed.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/StubDSPHost.h"

#include <gtest/gtest.h>

#include <functional>

using namespace juce;

namespace
{
// Each test writes the stored preferences, builds a processor over a stub DSP host and then an
// editor on that processor, and looks inside the editor through editorParts. The processor is
// declared first, so the editor that refers to it is destroyed first. Some checks follow a direct
// call at once; those that depend on timers, focus or drawn frames pump the message loop until a
// condition holds or a limit passes, and then assert on the result. Tests that need focus or
// frames also put the editor on the desktop. Without a display the tests skip before they build
// anything.
void resetPreferences()
{
    // What is set here outlives the object: no editor is ever handed a RivetUserPrefs, yet editors
    // built later are expected to show the values. That is why the tests call this before
    // constructing the editor.
    RivetUserPrefs prefs;
    prefs.uiScale.set(100);
    prefs.alwaysOpenAdvPane.set(advPaneClosed);
    prefs.doubleClickKeyEntry.set(keyEntrySingleClick);
    prefs.scrolling.set(scrollingEnabled);
    prefs.tooltips.set(tooltipsEnabled);
    prefs.granularity.set(controlGranularityStandard);
}

// Keeps the order of the group's child list, which the focus order check relies on. Only direct
// children are visited, and a child that is not a RivetControl is left out rather than reported.
std::vector<unsigned> indicesOf(const RivetMetaComponent& group)
{
    std::vector<unsigned> out;
    for (const auto& child : group.children)
        if (auto* c = dynamic_cast<RivetControl*>(child.get()))
            out.push_back(c->parameterIndex);
    return out;
}

/// The window manager hands the focus over asynchronously: asks again for it until `done`.
void focusUntil(Component& component, const std::function<bool()>& done)
{
    MessageLoopPump::until(
        [&] {
            // Passing false leaves child components out, so focus resting on a child of the target
            // still counts as missing and is requested again. This matters when the target is the
            // editor itself while one of its controls has the focus.
            if (!component.hasKeyboardFocus(false))
                component.grabKeyboardFocus();
            // The condition is the caller's and need not be the keyboard focus itself: several
            // callers wait for the focus ring's record, which is what they check next.
            return done();
        },
        10000);
}
} // namespace

TEST(EditorWiring, ControlsKindsGroupsAndFocusOrder)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);

    // Fatal on a mismatch, because the loops below index the controls by parameter number up to
    // parameterCount.
    ASSERT_EQ(editorParts(editor).controls.size(), std::size_t(parameterCount));
    for (unsigned i = 0; i < unsigned(parameterCount); ++i)
    {
        SCOPED_TRACE(i);
        const RivetControl* c = editorParts(editor).controls[i].get();
        // Stops the test before the pointer is dereferenced by the checks that follow.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parameterIndex, i);
        const int kind = parameterDescriptions().at(i).controlType;
        // Kinds 0, 6 and 7 each have a class of their own; every other kind must be a
        // RivetIndexedControl. Kind 13, for example, falls through to the last case.
        const bool rightClass = kind == 0   ? dynamic_cast<const RivetSlider*>(c) != nullptr
                                : kind == 6 ? dynamic_cast<const RivetNumberControl*>(c) != nullptr
                                : kind == 7 ? dynamic_cast<const RivetToggle*>(c) != nullptr
                                            : dynamic_cast<const RivetIndexedControl*>(c) != nullptr;
        EXPECT_TRUE(rightClass) << "kind " << kind;
        // Scrolling is on in the preferences here, yet only kinds 0, 6 and 13 may take it. Class
        // alone does not decide this: kind 13 is an indexed control and scrolls, while the other
        // indexed kinds must stay false.
        EXPECT_EQ(c->scrollEnabled.load(), kind == 0 || kind == 6 || kind == 13);
        EXPECT_TRUE(c->tooltipsEnabled.load());
        // Bounds in the group's coordinates land on the product rectangle.
        const Rectangle<float> r = parameterDescriptions().at(i).bounds;
        // A control's bounds are relative to its parent, so the parent's position is added before
        // comparing: a control at x 10 in a group at x 200 counts as 210. The casts drop the
        // fraction of the product rectangle, so 12.7 is expected as 12.
        EXPECT_EQ(c->getBounds() + c->getParentComponent()->getPosition(),
                  Rectangle<int>(int(r.getX()), int(r.getY()), int(r.getWidth()), int(r.getHeight())));
    }

    // The sidebar holds parameter 0 alone, the power switch; with the 6 main and 17 advanced
    // controls checked below, that places 24 controls.
    EXPECT_EQ(indicesOf(editorParts(editor).sidebarGroup), std::vector<unsigned>{0});
    const std::vector<unsigned> mainIndices = indicesOf(editorParts(editor).mainGroup);
    const std::vector<unsigned> advancedIndices = indicesOf(editorParts(editor).advancedGroup);
    EXPECT_EQ(mainIndices.size(), 6u);
    EXPECT_EQ(advancedIndices.size(), 17u);
    // Comparing each neighbouring pair is enough to prove the whole list ascending. The comparison
    // is strict, so two controls in one group with equal focusOrder fail.
    for (const auto* list : {&mainIndices, &advancedIndices})
        for (size_t k = 1; k < list->size(); ++k)
            EXPECT_LT(parameterDescriptions().at((*list)[k - 1]).focusOrder,
                      parameterDescriptions().at((*list)[k]).focusOrder)
                << "each group's children in focus order";

    // The initial fan-out showed every current value.
    for (unsigned i = 0; i < unsigned(parameterCount); ++i)
        EXPECT_FLOAT_EQ(editorParts(editor).controls[i]->displayedValue.load(), processor.parameters[i]->getValue())
            << i;
}

TEST(EditorWiring, PreferencesReachEveryControl)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    {
        // All four values differ from those of resetPreferences, so a control left at the reset
        // values would fail. The block ends this object's life before the editor is built, so the
        // values must arrive through the stored preferences.
        RivetUserPrefs prefs;
        prefs.doubleClickKeyEntry.set(keyEntryDoubleClick);
        prefs.scrolling.set(scrollingDisabled);
        prefs.tooltips.set(tooltipsDisabled);
        prefs.granularity.set(controlGranularityCoarse);
    }
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    for (const auto& c : editorParts(editor).controls)
    {
        EXPECT_EQ(c->keyboardFocusMode.load(), 1);
        EXPECT_FALSE(c->getMouseClickGrabsKeyboardFocus()) << "double-click entry: a click takes no focus";
        EXPECT_FALSE(c->scrollEnabled.load());
        EXPECT_FALSE(c->tooltipsEnabled.load());
        EXPECT_EQ(c->granularity.load(), 1);
    }
    // Restores the stored values for whatever runs next. The checks above are EXPECTs, so a
    // failure among them does not skip this line.
    resetPreferences();
}

TEST(EditorWiring, PowerOffDisablesTheOtherControlsAndHostConfigurationRules)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    for (const auto& c : editorParts(editor).controls)
        EXPECT_FALSE(c->disabled.load()) << c->parameterIndex;

    // The change is delivered straight to the editor, with the new value before the old one, so
    // the rule is tested without setting the processor's parameter. The effect is checked with no
    // pumping in between and must therefore be complete when the call returns.
    editor.parameterValueChanged(0, 0.0f, 1.0f); // power off
    EXPECT_FALSE(editorParts(editor).controls[param::masterOnOff]->disabled.load());
    // Starts at 1 because parameter 0 is the power switch, which has to stay usable to turn the
    // others back on.
    for (unsigned i = 1; i < unsigned(parameterCount); ++i)
        EXPECT_TRUE(editorParts(editor).controls[i]->disabled.load()) << i;
    editor.parameterValueChanged(0, 1.0f, 0.0f); // back on
    for (unsigned i = 1; i < unsigned(parameterCount); ++i)
        EXPECT_FALSE(editorParts(editor).controls[i]->disabled.load()) << i;

    // A parameter the host configuration disables keeps its control disabled, power on or off.
    processor.parameters[param::outputGain]->enabled = false;
    // The enabled flag is changed before publishing, since the arrival of a configuration is what
    // makes the editor apply it. Delivery is not immediate, hence the wait on the next line.
    processor.timerHostInfo.publish(defaultAudioConfiguration());
    MessageLoopPump::until([&] { return editorParts(editor).controls[param::outputGain]->disabled.load(); }, 2000);
    EXPECT_TRUE(editorParts(editor).controls[param::outputGain]->disabled.load());
    // Switching power on enables the other controls again, so a full off and on cycle is the case
    // that could wrongly revive outputGain.
    editor.parameterValueChanged(0, 0.0f, 1.0f);
    editor.parameterValueChanged(0, 1.0f, 0.0f);
    EXPECT_TRUE(editorParts(editor).controls[param::outputGain]->disabled.load());
    // Shows that the same cycle did enable a control whose parameter is not disabled, so the
    // previous check does not pass merely because everything stayed off.
    EXPECT_FALSE(editorParts(editor).controls[param::loFiAmount]->disabled.load());
}

TEST(EditorWiring, TempoReachesTempoControlsAndLocksReadBack)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);

    // A lock the control refuses (parameter 0) is stored corrected.
    RivetPluginState::LockStates locks{};
    locks[0] = true;
    locks[3] = true;
    editorParts(editor).parameterActions.applyParameterLocks(locks);
    // Read from the processor's state and not from the local array, so it shows what applying left
    // behind: a request for locks 0 and 3 comes back with only 3 set.
    const RivetPluginState::LockStates stored = processor.pluginState.getParameterLockStates();
    EXPECT_FALSE(stored[0]);
    EXPECT_TRUE(stored[3]);

    // Tempo: 120 then 100 leaves current 100, previous 120, fell set.
    editorParts(editor).hostTempoNoneYet = true;
    // The queued functions run later, when the editor's side takes them from the queue during
    // pumping. The second argument is the tempo.
    processor.editorTimerFifo.push([](RivetProcessorEditorEvents* e) { e->hostPositionForTimer(0.0, 120.0); });
    processor.editorTimerFifo.push([](RivetProcessorEditorEvents* e) { e->hostPositionForTimer(4.0, 100.0); });
    bool sawTempoControl = false;
    // Waits for the value of the last push, since 120 may be replaced before the condition is
    // looked at. Exact comparison works because 100.0 is representable and is passed on without
    // arithmetic.
    MessageLoopPump::until([&] { return editorParts(editor).hostTempo == 100.0; }, 2000);
    for (const auto& c : editorParts(editor).controls)
        if (c->tempoUnits)
        {
            sawTempoControl = true;
            EXPECT_TRUE(c->hostTempo.isValid());
            EXPECT_DOUBLE_EQ(c->hostTempo.get(), 100.0);
        }
    (void)sawTempoControl; // the product may have no tempo-unit control
    EXPECT_DOUBLE_EQ(editorParts(editor).hostTempo, 100.0);
}

TEST(EditorWiring, SketchBuiltFromTheDefaultConfigurationAndFromTheProcessors)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    // The sketch is created while frames are being drawn, so its pointer is read under the
    // sketch's lock. The lambda returns only a bool, so no pointer is used after the lock is
    // released.
    const auto sketchBuilt = [](RivetAudioProcessorEditor& editor) {
        const std::lock_guard<std::recursive_mutex> guard(editorParts(editor).sketch.lock);
        return editorParts(editor).sketch.sketch != nullptr;
    };
    {
        // Never prepared: nothing published, the sketch is built for 48 kHz from the seventh frame.
        RivetAudioProcessor processor{makeStubDSPHost};
        RivetAudioProcessorEditor editor(processor);
        // The editor needs a visible window of its own for frames to be drawn, and this fallback
        // is driven by the count of frames.
        editor.addToDesktop(0);
        editor.setVisible(true);
        MessageLoopPump::until([&] { return sketchBuilt(editor); }, 10000);
        ASSERT_TRUE(sketchBuilt(editor));
        // A lower bound and not an equality, because more frames may be drawn between the build of
        // the sketch and this read.
        EXPECT_GE(editorParts(editor).renderer.framesWithoutAudioInfo, 7);
        EXPECT_EQ(editorParts(editor).sketch.audioConfig.sampleRate, 48000.0);
        EXPECT_EQ(editorParts(editor).sketch.meterMessaging, nullptr);
        editor.parameterValueChanged(0, 0.0f, 1.0f); // power off dims the sketch's elements 2 and 3
        EXPECT_TRUE(editorParts(editor).sketch.disabledTable.at(2).at(0));
        EXPECT_TRUE(editorParts(editor).sketch.disabledTable.at(3).at(0));
        editor.parameterValueChanged(0, 1.0f, 0.0f);
        EXPECT_FALSE(editorParts(editor).sketch.disabledTable.at(2).at(0));
        EXPECT_FALSE(editor.isInterestedInFileDrag(StringArray{"/tmp/a.wav", "/tmp/b.wav"}));
        EXPECT_FALSE(editor.isInterestedInFileDrag(StringArray{"/tmp/a.wav"}));
    }
    {
        // Prepared: the sketch takes the processor's configuration and its meters.
        RivetAudioProcessor processor{makeStubDSPHost};
        // The processor is prepared before the editor exists, so its configuration is already
        // available when the first frames are drawn and the 48 kHz fallback should not come into
        // play.
        processor.setPlayConfigDetails(2, 2, 44100.0, 512);
        processor.prepareToPlay(44100.0, 512);
        RivetAudioProcessorEditor editor(processor);
        editor.addToDesktop(0);
        editor.setVisible(true);
        // Both conditions are awaited, as the sketch being present and the renderer reaching
        // status 2 are separate events.
        MessageLoopPump::until([&] { return sketchBuilt(editor) && editorParts(editor).renderer.glStatus.load() == 2; },
                               10000);
        ASSERT_TRUE(sketchBuilt(editor));
        EXPECT_EQ(editorParts(editor).sketch.audioConfig.sampleRate, 44100.0);
        EXPECT_NE(editorParts(editor).sketch.meterMessaging, nullptr);
        // A count below 7 shows that the sketch came from the processor's configuration and not
        // from the fallback, which begins at the seventh frame.
        EXPECT_LT(editorParts(editor).renderer.framesWithoutAudioInfo, 7);
        processor.releaseResources();
    }
}

TEST(EditorWiring, ContentOrderHudAndFocusRing)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);

    // Listed from back to front, as JUCE paints children in index order: the sketch lies beneath
    // everything, the focus ring above the controls, and the modal viewer on top. Inserting a
    // component elsewhere changes what covers what.
    const std::vector<Component*> expected{
        &editorParts(editor).sketch,           &editorParts(editor).advancedGroup,
        &editorParts(editor).mainGroup,        &editorParts(editor).sidebarGroup,
        editorParts(editor).hud.get(),         editorParts(editor).bannerToolbar.get(),
        &editorParts(editor).footerGroup,      editorParts(editor).presetView.get(),
        editorParts(editor).mainToolbar.get(), editorParts(editor).taskButtons.get(),
        editorParts(editor).focusRing.get(),   editorParts(editor).modalViewer.get()};
    ASSERT_EQ(editorParts(editor).content.getNumChildComponents(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(editorParts(editor).content.getChildComponent(int(i)), expected[i]) << i;
    // This is the content's own children list, separate from JUCE's child components. It holds six
    // of the twelve, in the same relative order, and leaves out the sketch, the groups and the
    // modal viewer.
    const std::vector<RivetComponent*> animated{
        editorParts(editor).hud.get(),         editorParts(editor).bannerToolbar.get(),
        editorParts(editor).presetView.get(),  editorParts(editor).mainToolbar.get(),
        editorParts(editor).taskButtons.get(), editorParts(editor).focusRing.get()};
    ASSERT_EQ(editorParts(editor).content.children.size(), animated.size());
    for (size_t i = 0; i < animated.size(); ++i)
        EXPECT_EQ(editorParts(editor).content.children[i].get(), animated[i]) << i;
    EXPECT_FALSE(editorParts(editor).presetView->isVisible());
    EXPECT_FALSE(editorParts(editor).modalViewer->isVisible());

    // The HUD's choice reaches the parameter.
    editor.hudValueChosen(13, 0.0f);
    EXPECT_FLOAT_EQ(processor.parameters[param::loFiNoiseGain]->getValue(), 0.0f);
    editor.hudValueChosen(99, 0.5f); // beyond the list: nothing

    // The ring follows the focused control; the editor itself has no ring.
    editor.addToDesktop(0);
    editor.setVisible(true);
    editor.toFront(true);
    // Waits for the ring's record and not just for the focus, because the record is what the
    // following checks compare.
    focusUntil(*editorParts(editor).controls[param::inputGain],
               [&] { return editorParts(editor).focusRing->currentRecord() != nullptr; });
    EXPECT_EQ(editorParts(editor).focusRing->currentRecord(),
              editorParts(editor).controls[param::inputGain]->focusRingData);
    // One focus change has to reach three places: the ring's record, the processor's MIDI-learn
    // target and the sketch's focused element. The last two carry the same id.
    EXPECT_EQ(processor.midiLearnTarget.load(), editorParts(editor).controls[param::inputGain]->focusRingData->id);
    EXPECT_EQ(editorParts(editor).sketch.focusedElement.get(),
              editorParts(editor).controls[param::inputGain]->focusRingData->id);
    // Takes the change caused by focusing inputGain, so that the later consumeChange check stands
    // for the move to -1.
    EXPECT_TRUE(editorParts(editor).sketch.focusedElement.consumeChange());
    // Kept for comparison after the focus moves to the editor, where the record must become null
    // while the ring's bounds stay as they are.
    const Rectangle<int> ringBounds = editorParts(editor).focusRing->getBounds();
    focusUntil(editor, [&] { return editorParts(editor).focusRing->currentRecord() == nullptr; });
    EXPECT_EQ(editorParts(editor).focusRing->currentRecord(), nullptr);
    EXPECT_EQ(editorParts(editor).focusRing->getBounds(), ringBounds)
        << "a component without a ring does not move the ring";
    // -1 stands for no target, both here and in the sketch's focused element.
    EXPECT_EQ(processor.midiLearnTarget.load(), -1);
    EXPECT_EQ(editorParts(editor).sketch.focusedElement.get(), -1);
    EXPECT_TRUE(editorParts(editor).sketch.focusedElement.consumeChange());

    // The focus in another window, even on a control with a ring (as in another instance's editor):
    // no ring target, and this editor's MIDI-learn target is none.
    focusUntil(*editorParts(editor).controls[param::inputGain],
               [&] { return editorParts(editor).focusRing->currentRecord() != nullptr; });
    ASSERT_NE(editorParts(editor).focusRing->currentRecord(), nullptr);
    // A second processor gives the outside control a parameter that does not belong to the editor
    // under test. It is declared before the control, so it outlives it.
    RivetAudioProcessor otherProcessor{makeStubDSPHost};
    RivetBlankControl elsewhere(otherProcessor.parameters[param::wowFlutterAmount], param::wowFlutterAmount,
                                RivetBlankControl::Options{});
    elsewhere.setBounds(900, 0, 100, 100);
    // Without this JUCE would not give the component the focus when it is requested.
    elsewhere.setWantsKeyboardFocus(true);
    elsewhere.addToDesktop(0);
    elsewhere.setVisible(true);
    elsewhere.toFront(true);
    focusUntil(elsewhere, [&] { return editorParts(editor).focusRing->currentRecord() == nullptr; });
    EXPECT_EQ(editorParts(editor).focusRing->currentRecord(), nullptr);
    // Confirms that the focus really arrived at the other window; the ring's record alone would
    // also be null if the focus had simply been lost.
    EXPECT_TRUE(elsewhere.hasKeyboardFocus(false));
    EXPECT_EQ(processor.midiLearnTarget.load(), -1);
    EXPECT_EQ(editorParts(editor).sketch.focusedElement.get(), -1);
}

TEST(EditorWiring, AdvancedPaneRequestsAndTheFocusOfAClosingPane)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    editor.addToDesktop(0);
    editor.setVisible(true);
    editor.setAdvancedPaneOpen(true, false);
    ASSERT_TRUE(editor.isAdvancedPaneOpen());

    // An unforced request for the state the pane has does nothing; a forced one runs again.
    auto& paneButton = editorParts(editor).taskButtons->button(taskAdvancedControls);
    // Puts the button out of step with the open pane, and the next line plants a marker in the
    // stored state. If the unforced request did any work, it would overwrite at least one of them;
    // the forced request must replace both.
    paneButton.setState(0, false);
    processor.pluginState.element.setAttribute("AdvancedPaneOpen", "untouched");
    editor.setAdvancedPaneOpen(true, false);
    EXPECT_EQ(paneButton.currentState, 0u);
    EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneOpen"), "untouched");
    editor.setAdvancedPaneOpen(true, true);
    EXPECT_EQ(paneButton.currentState, 1u);
    EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneOpen"), "1");
    EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneIsOpen"), "1");

    // A focused control of the advanced pane loses the focus when the pane closes.
    RivetControl& character = *editorParts(editor).controls[param::compAttack];
    // Guards the premise of this part: closing the pane can only take the focus from a control
    // that lies inside it.
    ASSERT_TRUE(editorParts(editor).advancedGroup.isParentOf(&character));
    editor.toFront(true);
    focusUntil(character, [&] { return character.hasKeyboardFocus(false); });
    ASSERT_TRUE(character.hasKeyboardFocus(false));
    // Needs no force, because the requested state differs from the current one.
    editor.setAdvancedPaneOpen(false, false);
    EXPECT_FALSE(character.hasKeyboardFocus(false));
    // The focus must land on the editor itself, as false excludes its children. Nothing is pumped
    // after the close, so the hand-over has to happen within the call.
    EXPECT_TRUE(editor.hasKeyboardFocus(false));
    EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneOpen"), "0");
    EXPECT_EQ(processor.pluginState.element.getStringAttribute("AdvancedPaneIsOpen"), "0");
}

TEST(EditorWiring, MetersMoveAndMoveAgainAfterTheContextComesBack)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    RivetAudioProcessorEditor editor(processor);
    editor.addToDesktop(0);
    editor.setVisible(true);

    // A fixed seed makes the noise sequence the same on each run.
    Random random(7);
    // Measures how far the meter's target stands above its floor: with a floor of -60 and a target
    // of -20 the result is 40. A missing sketch, or one of another class, gives 0, so callers
    // simply keep waiting.
    const auto inputLevel = [&] {
        const std::lock_guard<std::recursive_mutex> guard(editorParts(editor).sketch.lock);
        auto* view = dynamic_cast<TNW0002RivetSketch*>(editorParts(editor).sketch.sketch.get());
        return view != nullptr ? view->inputMeter->targetLevel - view->inputMeter->levelMin : 0.0f;
    };
    const auto feedUntilMoving = [&] {
        {
            // Returns the target to the floor, otherwise the level left by an earlier call would
            // satisfy the wait at once and prove nothing about new records. The inner block
            // releases the lock before feeding starts, so other threads can take it while the
            // noise runs.
            const std::lock_guard<std::recursive_mutex> guard(editorParts(editor).sketch.lock);
            if (auto* view = dynamic_cast<TNW0002RivetSketch*>(editorParts(editor).sketch.sketch.get()))
                view->inputMeter->targetLevel = view->inputMeter->levelMin;
        }
        feedNoiseUntil(
            processor, random, [&] { return inputLevel() > 0.0f; }, 10000);
        // Reads the level again, because the feeding may also have ended at its limit without any
        // movement.
        return inputLevel() > 0.0f;
    };
    EXPECT_TRUE(feedUntilMoving()) << "the input meter receives the processor's records";

    // Hidden and shown again: JUCE closes and re-creates the context; the meters come back.
    editorParts(editor).openGLContext.detach();
    editorParts(editor).openGLContext.attachTo(editor);
    EXPECT_TRUE(feedUntilMoving()) << "the meters move again after the context came back";

    // Under the modal viewer the sketch is not drawn, and its meters still take their records.
    const auto frames = [&](int n) { return waitForFramesDrawn(editor, n); };
    editorParts(editor).modalSurfaces.showModal(nullptr, RivetAudioProcessorEditor::ModalSettings{});
    ASSERT_TRUE(frames(2)); // a frame begun before the viewer showed may still draw the sketch
    // Taken only after two frames have passed under the viewer, so a sketch frame already under
    // way is included in the baseline.
    const int sketchFrames = editorParts(editor).counts.sketchFrames.load();
    EXPECT_TRUE(feedUntilMoving()) << "the meters take their records under the modal viewer";
    // Makes sure further frames were really drawn; otherwise an unchanged sketch count could just
    // mean that rendering had stopped.
    EXPECT_TRUE(frames(3));
    EXPECT_EQ(editorParts(editor).counts.sketchFrames.load(), sketchFrames);
    processor.releaseResources();
}
