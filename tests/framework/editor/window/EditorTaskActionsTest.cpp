// The editor's actions on the Xvfb display: the zoom buttons (steps, Alt-click to 100 %,
// Command-click to 80 % and 200 %), the settings URL to the clipboard, the pane button, the parameter
// index hosts ask for, and the modal surfaces with their history.
#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"

#include "framework/controls/RivetPopupMenu.h"
#include "framework/editor/core/RivetClipboard.h"
#include "framework/editor/core/RivetDiagnostic.h"
#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/editor/core/RivetUrlLauncher.h"
#include "framework/editor/presets/RivetPresetModal.h"
#include "framework/editor/presets/RivetPresetView.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/StubDSPHost.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/// What the build puts beside this test (its folder's Contents/Resources/RvPresets.json).
const char* const factoryPresets = "the factory presets beside the test";

// Reads the flag from the painter's staged data, so the tests can check it straight after a state
// change, without waiting for a repaint.
bool dimmed(const juce::RivetControl& control) { return control.painter->data.staging.modalDimmed; }
} // namespace

// Calls the action handlers directly, without mouse events. The steps build on one another: each
// zoom starts from the scale the step before it left, so reordering them changes the expected
// numbers.
TEST(EditorTaskActions, ZoomUrlPaneAndParameterIndex)
{
    // Without an X display the test is skipped, not failed, and this check has to come before an
    // editor is made.
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    // The widths below hold for a scale of 100 %, so a scale kept from an earlier run must be gone
    // before the editor is constructed.
    resetEditorPreferences();
    // Takes the copies in memory while it is in scope and counts them. Declared before the editor,
    // it is destroyed after it.
    RivetClipboard::ScopedMemoryClipboard clipboard;
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    // The width at 100 %, from which the later ones follow: 457 * 1.2 = 548.4 gives 548, 457 * 0.8
    // = 365.6 gives 365 and 457 * 2 = 914. The 365 shows that the fraction is cut off, not
    // rounded.
    ASSERT_EQ(editor.getWidth(), 457);

    // A plain click moves the scale by one step, here from 100 to 120, and the zoom-out below
    // brings it back to 100.
    editorParts(editor).taskActions.handleTaskButton(taskZoomIn, 0);
    EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 120);
    EXPECT_EQ(editor.getWidth(), 548);
    editorParts(editor).taskActions.handleTaskButton(taskZoomOut, 0);
    EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 100);
    EXPECT_EQ(editor.getWidth(), 457);
    // A Command-click jumps to a fixed scale whatever the present one is: zoom-out goes to 80, and
    // zoom-in then goes from 80 straight to 200.
    editorParts(editor).taskActions.handleTaskButtonCommandClick(taskZoomOut);
    EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 80);
    // The look-and-feel keeps its own atomic copy of the scale, which has to follow the
    // preference.
    EXPECT_EQ(editorParts(editor).lookAndFeel->uiScalePercent.load(), 80);
    EXPECT_EQ(editor.getWidth(), 365);
    editorParts(editor).taskActions.handleTaskButtonCommandClick(taskZoomIn);
    EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 200);
    EXPECT_EQ(editor.getWidth(), 914);
    // Starts from 200, so a result of 100 cannot be mistaken for an ordinary step down.
    editorParts(editor).taskActions.handleTaskButtonAltClick(taskZoomOut);
    EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 100);
    EXPECT_EQ(editor.getWidth(), 457);

    editorParts(editor).taskActions.handleTaskButtonCommandClick(taskSettingsURL);
    EXPECT_EQ(clipboard.copies, 1);
    // The beginning of the address is compared and the rest left open, with the whole text printed
    // on failure.
    EXPECT_TRUE(clipboard.text.startsWith("https://tarnwell.example/products/halden-comp/")) << clipboard.text;
    // Values cast to the enum that the handlers must ignore: one negative, one small and one
    // large, each sent through all four entry points.
    for (int unknown : {-1, 1, 99})
    {
        editorParts(editor).taskActions.handleTaskButton(RvTaskButtonId(unknown), 1);
        editorParts(editor).taskActions.handleTaskButtonCommandClick(RvTaskButtonId(unknown));
        editorParts(editor).taskActions.handleTaskButtonAltClick(RvTaskButtonId(unknown));
        editorParts(editor).taskActions.handleTaskButtons(RvTaskButtonId(unknown), 1);
    }
    // Still the one copy from the Command-click above, so none of the unknown ids ended up in the
    // branch that copies the settings URL.
    EXPECT_EQ(clipboard.copies, 1);

    // The second argument is the button's new state: 1 opens the pane and widens the window by
    // 336, from 457 to 793, and 0 takes it back to 457.
    editorParts(editor).taskActions.handleTaskButtons(taskAdvancedControls, 1);
    EXPECT_EQ(editor.getWidth(), 793);
    EXPECT_TRUE(editor.isAdvancedPaneOpen());
    editorParts(editor).taskActions.handleTaskButtons(taskAdvancedControls, 0);
    EXPECT_EQ(editor.getWidth(), 457);

    // Hosts leave an Alt-click to the control: no parameter while Alt alone is held.
    juce::RivetControl& inputGain = *editorParts(editor).controls.at(1);
    // The current modifiers are a static of JUCE shared by the whole process, so they are saved
    // here and put back at the end of the test.
    const juce::ModifierKeys saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_EQ(editor.getControlParameterIndex(inputGain), 1);
    // The content component is not a control with a parameter, and -1 is the answer for "no
    // parameter".
    EXPECT_EQ(editor.getControlParameterIndex(editorParts(editor).content), -1);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier);
    EXPECT_EQ(editor.getControlParameterIndex(inputGain), -1);
    // A held mouse button does not count as a further modifier, so Alt with the left button is
    // still Alt alone and gives -1.
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(editor.getControlParameterIndex(inputGain), -1);
    // With Shift added, Alt is no longer alone and the index is reported again.
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(editor.getControlParameterIndex(inputGain), 1);
    juce::ModifierKeys::currentModifiers = saved;
}

// Follows one history through the surfaces: its size goes from 1 for the browser to 2 with a
// dialog over it, back to 1 on Dismiss and to 0 on close. Every block relies on the state the
// previous one left.
TEST(EditorTaskActions, ModalStatesAndTheirHistory)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    // An assertion, because the preset view is dereferenced throughout the test.
    ASSERT_NE(editorParts(editor).presetView, nullptr);
    using State = RivetModalState;

    // Presets on: the browser, main-pane controls dimmed, Master On/Off and the advanced pane not.
    editorParts(editor).mainToolbar->button(taskPresets).setState(1, false);
    // The handler is called without a click, so the button's own state was set to 1 by hand just
    // before. Without that, the later check that closing the browser puts the button back to 0
    // would prove nothing.
    editorParts(editor).taskActions.handleTaskButton(taskPresets, 1);
    EXPECT_EQ(editor.modalState(), State::PresetBrowser);
    EXPECT_TRUE(editorParts(editor).presetView->isVisible());
    EXPECT_EQ(editor.modalHistorySize(), 1u);
    for (const auto& control : editorParts(editor).controls)
    {
        // The expected value comes from the parameter's description: panel 0 is dimmed except for
        // parameter 0, and controls of other panels stay as they are.
        const auto& d = parameterDescriptions().at(control->parameterIndex);
        EXPECT_EQ(dimmed(*control), control->parameterIndex != 0 && d.panel == 0) << control->parameterIndex;
    }
    // An equal request changes nothing and records nothing.
    EXPECT_FALSE(editorParts(editor).modalSurfaces.setState(State::PresetBrowser, true, {}));
    // A second equal entry would make one close lead back to the browser instead of to no surface.
    EXPECT_EQ(editor.modalHistorySize(), 1u);

    // Requests for which no dialog can be made change nothing.
    RivetModalViewer::ModalSettings unknownKind;
    unknownKind.entries[0] = 7;
    // Two ways to fail: a kind for which there is no dialog, and settings left at their defaults.
    // Both must be turned down before the state, the history or the viewer is touched, or the
    // browser would give way to an empty viewer.
    editorParts(editor).modalSurfaces.pushState(State::PresetDialog, unknownKind);
    editorParts(editor).modalSurfaces.pushState(State::PresetDialog, {});
    EXPECT_EQ(editor.modalState(), State::PresetBrowser);
    EXPECT_EQ(editor.modalHistorySize(), 1u);
    EXPECT_FALSE(editorParts(editor).modalViewer->shown.load());

    // Save from the browser: the dialog in the viewer over the whole window, everything dimmed.
    editorParts(editor).presetView->openDialog.emit(makeModalSettings(0));
    EXPECT_EQ(editor.modalState(), State::PresetDialog);
    EXPECT_EQ(editor.modalHistorySize(), 2u);
    // The browser is hidden while the dialog is up, but stays in the history beneath it, which is
    // why the size is 2.
    EXPECT_FALSE(editorParts(editor).presetView->isVisible());
    EXPECT_TRUE(editorParts(editor).modalViewer->shown.load());
    EXPECT_TRUE(editorParts(editor).modalViewer->isVisible());
    // The viewer takes the full window of 457 by 402 at 100 %, and its content below has the same
    // bounds.
    EXPECT_EQ(editorParts(editor).modalViewer->getBounds(), juce::Rectangle<int>(0, 0, 457, 402));
    // The button's right edge is at 425 + 28 = 453, which leaves 4 to the window's edge at 457,
    // the same as its distance from the top.
    EXPECT_EQ(editorParts(editor).modalViewer->dismissButton->getBounds(), juce::Rectangle<int>(425, 4, 28, 28));
    ASSERT_NE(editorParts(editor).modalViewer->content, nullptr);
    EXPECT_EQ(editorParts(editor).modalViewer->content->getBounds(), juce::Rectangle<int>(0, 0, 457, 402));
    // Unlike the browser, a dialog also dims parameter 0 and the controls of the advanced pane.
    for (const auto& control : editorParts(editor).controls)
        EXPECT_TRUE(dimmed(*control)) << control->parameterIndex;

    // Cancel (the viewer's Dismiss): the browser is back; its close leaves nothing, Presets off.
    editorParts(editor).modalViewer->dismissed.emit();
    // Dismiss takes one entry off the history, so the surface beneath returns instead of
    // everything closing.
    EXPECT_EQ(editor.modalState(), State::PresetBrowser);
    EXPECT_FALSE(editorParts(editor).modalViewer->shown.load());
    EXPECT_TRUE(editorParts(editor).presetView->isVisible());
    editorParts(editor).presetView->closeRequested.emit();
    EXPECT_EQ(editor.modalState(), State::None);
    EXPECT_EQ(editor.modalHistorySize(), 0u);
    EXPECT_FALSE(editorParts(editor).presetView->isVisible());
    // The close came from the browser itself, not from the toolbar, so the button has to be
    // switched off along with it.
    EXPECT_EQ(editorParts(editor).mainToolbar->button(taskPresets).currentState, 0u);
    for (const auto& control : editorParts(editor).controls)
        EXPECT_FALSE(dimmed(*control)) << control->parameterIndex;

    // A dialog from nothing (the context menu's "Create New Preset"), then two pops: nothing left.
    editorParts(editor).modalSurfaces.pushState(State::PresetDialog, makeModalSettings(0));
    EXPECT_EQ(editor.modalState(), State::PresetDialog);
    // The history holds one entry here, since the push started from nothing. Asking for two pops
    // must stop at the empty history and leave the state at None.
    editorParts(editor).modalSurfaces.popStates(2);
    EXPECT_EQ(editor.modalState(), State::None);
    EXPECT_FALSE(editorParts(editor).modalViewer->shown.load());
}

TEST(EditorTaskActions, PresetSteppingWrapsAndReloadSurvivesAMissingPreset)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    auto& controller = *editorParts(editor).presetController;
    // With a single preset both steps would land on index 0 again and the wrap would go untested.
    if (!TestEnvironment::check(controller.presets.size() >= 2, factoryPresets))
        GTEST_SKIP() << "the factory presets are not beside the test";
    const auto count = unsigned(controller.presets.size());
    controller.recallPreset(0, 1, true); // false when it is current already
    // Asserts the index instead of the return value of the recall, which does not tell whether
    // preset 0 is current.
    ASSERT_EQ(controller.currentPresetIndex, 0u);
    // Going back from index 0 wraps to the last preset, and going forward from there wraps to 0:
    // with 5 presets, 0 to 4 to 0.
    editorParts(editor).taskActions.handleTaskButton(taskPrevPreset, 0);
    EXPECT_EQ(controller.currentPresetIndex, count - 1);
    editorParts(editor).taskActions.handleTaskButton(taskNextPreset, 0);
    EXPECT_EQ(controller.currentPresetIndex, 0u);

    // Puts a key that matches no preset into the state, so the reload below has a name to look up
    // and finds nothing.
    processor.pluginState.element.setAttribute("LastPresetRecorded", "no-such-preset");
    editorParts(editor).parameterActions.reloadCurrentPreset(); // nothing, and nothing thrown
    editorParts(editor).taskActions.handleTaskButtonAltClick(taskPresets);
    // Getting this far is the result, as an exception from either call above would fail the test.
    SUCCEED();
}

// The editor's own press: a right-button press opens the context menu; with Shift it does not (Shift
// belongs to the value link).
TEST(EditorTaskActions, RightPressOpensTheContextMenu)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    // Builds a press at (200, 200) on the content with the given modifiers and hands it straight
    // to the editor, so no pointer has to move on the display.
    auto press = [&](juce::ModifierKeys mods) {
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {200.0f, 200.0f}, mods, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &editorParts(editor).content, &editorParts(editor).content,
                                 juce::Time::getCurrentTime(), {200.0f, 200.0f}, juce::Time::getCurrentTime(), 1,
                                 false);
        editor.mouseDown(e);
    };
    // The press with Shift comes first, while no menu is open, so a menu left from the other press
    // cannot influence it.
    press(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE(editor.popupMenuShowing);
    press(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(editor.popupMenuShowing);
    // Result 0 is what JUCE reports for a menu closed without a choice, and handling it must clear
    // the flag too, not just a real choice.
    editorParts(editor).menuDispatcher.handleMenuResult(0, {});
    EXPECT_FALSE(editor.popupMenuShowing);
    // The result above was passed by hand, so the menu itself is closed here and does not stay
    // open into the next test.
    juce::PopupMenu::dismissAllActiveMenus();
}

// A right-click on the background offers the General section's submenus, each with its items: the
// Diagnostics submenu holds the diagnostics panel (an empty one would show disabled).
TEST(EditorTaskActions, BackgroundMenuOffersEveryGeneralSubmenu)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    PopupInfo info;
    // The point is near the bottom of the 402-high content. The assertion below makes sure that it
    // hits no target, as the test is about the background's menu.
    const auto in = editorParts(editor).menuDispatcher.contextMenuInputs({30, 391}, &editorParts(editor).content, info);
    ASSERT_FALSE(in.target.has_value());
    const juce::PopupMenu menu = RivetEditorMenus::buildContextMenu(in);
    // The pointers refer to items inside the menu, which therefore has to stay alive and unchanged
    // while the map is in use.
    std::map<juce::String, const juce::PopupMenu::Item*> submenus;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            submenus[it.getItem().text] = &it.getItem();
    for (const char* name : {"Preferences", "Diagnostics", "MIDI Learn"})
    {
        // An assertion, because looking up a missing name with the map's index operator would
        // insert a null pointer, which the next line would dereference.
        ASSERT_EQ(submenus.count(name), 1u) << name;
        EXPECT_TRUE(submenus[name]->isEnabled) << name;
    }
    // Looks for the panel's item id and a custom component together, since an item with the id but
    // no component would show no panel.
    bool panel = false;
    for (juce::PopupMenu::MenuItemIterator it(*submenus["Diagnostics"]->subMenu); it.next();)
        panel =
            panel || (it.getItem().itemID == RivetDiagnostic::popupItemId && it.getItem().customComponent != nullptr);
    EXPECT_TRUE(panel);
}

// The diagnostics report of an editor on a processor the host prepared (48 kHz, blocks of 512,
// stereo in and out): the clipboard text and the popup's panel carry the host's facts that the
// editor's timer took from the processor.
TEST(EditorTaskActions, DiagnosticsReportTheHostsConfiguration)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetClipboard::ScopedMemoryClipboard clipboard;
    RivetAudioProcessor processor{makeStubDSPHost};
    // The configuration is set and prepared before the editor exists, so the editor has to fetch
    // it from the processor and cannot have seen it change.
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    RivetAudioProcessorEditor editor(processor);
    // The host's facts arrive through the editor's timer, which needs a running message loop. The
    // wait ends with the first applied record or after 10 seconds, and the assertion below tells
    // the two apart.
    MessageLoopPump::until([&] { return editorParts(editor).counts.hostRecordsApplied.load() > 0; }, 10000);
    ASSERT_GT(editorParts(editor).counts.hostRecordsApplied.load(), 0);
    // Taken from the processor, so the test does not depend on a particular latency.
    const juce::String latency(processor.getLatencySamples());

    editorParts(editor).menuDispatcher.copyDiagnosticsToClipboard();
    ASSERT_EQ(clipboard.copies, 1);
    // Whole lines are compared, so an expected text that merely occurs inside a longer line does
    // not count.
    const juce::StringArray lines = juce::StringArray::fromLines(clipboard.text);
    for (const char* expected : {"Channels: Stereo -> Stereo", "Max Buffer Size: 512", "Sample Rate: 48 kHz"})
        EXPECT_TRUE(lines.contains(expected)) << expected << " in\n" << clipboard.text;
    bool latencyLine = false;
    // The samples must match exactly, while the milliseconds in the brackets may be any figure.
    for (const juce::String& line : lines)
        latencyLine = latencyLine || (line.startsWith("Latency: " + latency + " (") && line.endsWith(" ms)"));
    EXPECT_TRUE(latencyLine) << clipboard.text;

    const juce::PopupMenu menu = editorParts(editor).menuDispatcher.buildDiagnosticsMenu();
    // Points into a component held by the menu, so it is valid no longer than the menu above. The
    // panel is reached through two casts: the item's custom component, then its content.
    const RivetDiagnostic::TextCaches* panel = nullptr;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (auto* item = dynamic_cast<juce::RivetPopupMenu::CustomComponent*>(it.getItem().customComponent.get()))
            panel = dynamic_cast<const RivetDiagnostic::TextCaches*>(item->content.get());
    ASSERT_NE(panel, nullptr);
    juce::String shown;
    // The panel keeps its text in runs, and a line may be spread over several of them, so they are
    // joined before the text is split into lines.
    for (const auto& run : panel->runs)
        shown += run.text;
    const juce::StringArray panelLines = juce::StringArray::fromLines(shown);
    for (const char* expected : {"Channels: Stereo -> Stereo", "Max Buffer Size: 512"})
        EXPECT_TRUE(panelLines.contains(expected)) << expected << " in\n" << shown;
    // The line break in front ties the match to the start of a line, as no whole line is compared
    // here.
    EXPECT_TRUE(shown.contains("\nLatency: " + latency + " (")) << shown;
}

// Manual and Settings URL when no browser can be started: the editor says so in an alert of its
// own, placed over it, naming the address; a second failure replaces the first alert.
TEST(EditorTaskActions, ALinkThatCannotBeOpenedIsReportedInAnAlert)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    std::vector<juce::String> tried;
    // Replaces the launcher while in scope: it notes the address and returns false, which the
    // editor must treat as a link that could not be opened.
    RivetUrlLauncher::ScopedOverride launcher([&](const juce::String& url) {
        tried.push_back(url);
        return false;
    });
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    editor.setTopLeftPosition(0, 0);
    // The editor needs a place on the desktop, as the alert's position is compared with the screen
    // further down.
    editor.addToDesktop(0);
    editor.setVisible(true);
    // At 80 %, at the screen's left edge: the editor is narrower than the alert.
    editorParts(editor).taskActions.handleTaskButtonCommandClick(taskZoomOut);
    ASSERT_EQ(editor.getWidth(), 365);

    // Pairs each button with the address it must try. The settings URL is built from the
    // processor, whose parameters do not change between here and the clicks.
    const struct
    {
        RvTaskButtonId button;
        juce::String address;
    } cases[] = {
        {taskManual, juce::String(manualUrl())},
        {taskSettingsURL, RivetPresetUrl::getPresetUrl(processor)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        editorParts(editor).taskActions.handleTaskButton(c.button, 0);
        ASSERT_FALSE(tried.empty());
        EXPECT_EQ(tried.back(), c.address);
        // Gives the message loop time to bring up the alert and, in the second round, to be rid of
        // the one it replaces before the modal components are counted.
        MessageLoopPump::runFor(50);
        auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(alert, nullptr) << "no alert is shown";
        // The modal window and the one the link opener remembers must be the same, since the
        // opener needs it to replace the alert on the next failure.
        EXPECT_EQ(alert, editorParts(editor).linkOpener.alert.getComponent());
        EXPECT_EQ(alert->getName(), "Could Not Open Link");
        EXPECT_TRUE(alert->getDescription().contains(c.address)) << alert->getDescription();
        EXPECT_EQ(&alert->getLookAndFeel(), &editor.getLookAndFeel());
        // In the second round this shows that the first alert is gone and not lying beneath the
        // new one.
        EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
        const juce::Rectangle<int> screen =
            juce::Desktop::getInstance().getDisplays().getDisplayForRect(editor.getScreenBounds())->userArea;
        // Centring alone would not do: over an editor 365 wide at x = 0, an alert of 465 would
        // begin at (365 - 465) / 2 = -50, off the screen.
        EXPECT_TRUE(screen.contains(alert->getScreenBounds()))
            << "the alert at " << alert->getScreenBounds().toString() << " stands off the screen " << screen.toString();
    }
    // Opened: no alert.
    RivetUrlLauncher::ScopedOverride working([](const juce::String&) { return true; });
    // The alert from the last round has to go first, or the final check for no modal component
    // would find that one.
    editorParts(editor).linkOpener.alert->exitModalState(0);
    MessageLoopPump::runFor(50);
    editorParts(editor).taskActions.handleTaskButton(taskManual, 0);
    MessageLoopPump::runFor(50);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

// The real launcher, an xdg-open that ends with an error (it found no browser): the alert comes as
// soon as the launcher has ended, for the Manual button and for the "?" link of a preset dialog,
// without the message thread waiting for it.
TEST(EditorTaskActions, ALauncherThatEndsWithAnErrorIsReportedInAnAlert)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    const juce::TemporaryFile folder;
    const juce::File bin = folder.getFile();
    ASSERT_TRUE(bin.createDirectory());
    const juce::File fake = bin.getChildFile("xdg-open");
    // The pause leaves time to see that the click returns before the launcher ends, and the status
    // 3 marks the failure. The sleep command has its full path because PATH will hold nothing but
    // this folder.
    ASSERT_TRUE(fake.replaceWithText("#!/bin/sh\n/bin/sleep 0.3\nexit 3\n", false, false, "\n"));
    ASSERT_TRUE(fake.setExecutePermission(true));
    // Kept to be restored at the end. Until then PATH is the new folder alone, so an xdg-open
    // installed on the machine cannot be found in its place.
    const juce::String path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
    ::setenv("PATH", bin.getFullPathName().toRawUTF8(), 1);

    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    editor.setTopLeftPosition(0, 0);
    editor.addToDesktop(0);
    editor.setVisible(true);
    // Waits up to 3 seconds, ten times the script's pause, and then checks that the alert has the
    // right name and is modal at that moment.
    const auto alertShown = [&] {
        MessageLoopPump::until([&] { return editorParts(editor).linkOpener.alert.getComponent() != nullptr; }, 3000);
        auto* alert = dynamic_cast<juce::AlertWindow*>(editorParts(editor).linkOpener.alert.getComponent());
        return alert != nullptr && alert->getName() == "Could Not Open Link" && alert->isCurrentlyModal();
    };

    editorParts(editor).taskActions.handleTaskButton(taskManual, 0);
    // Checked straight after the click, with no message loop run in between: had the handler
    // waited for the script, its failure could already be known here.
    EXPECT_EQ(editorParts(editor).linkOpener.alert.getComponent(), nullptr) << "the launcher has not ended yet";
    EXPECT_TRUE(alertShown()) << "the Manual button's failure";
    editorParts(editor).linkOpener.alert->exitModalState(0);
    // Deleting the alert empties the opener's pointer at once. Otherwise the second wait below
    // would find this alert and pass without the "?" link having failed.
    delete editorParts(editor).linkOpener.alert.getComponent();

    editorParts(editor).modalSurfaces.pushState(RivetModalState::PresetDialog, makeModalSettings(0));
    auto* dialog = dynamic_cast<RivetPresetModal*>(editorParts(editor).modalViewer->content.get());
    ASSERT_NE(dialog, nullptr);
    // The link is found by its place in the dialog's list, and the cast gives null if another
    // element stands there.
    auto* link = dynamic_cast<RivetPresetHelpLink*>(dialog->elementList[5].get());
    ASSERT_NE(link, nullptr);
    const juce::Time now = juce::Time::getCurrentTime();
    link->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, link, link, now, {}, now, 1, false));
    EXPECT_TRUE(alertShown()) << "the \"?\" link's failure";
    ::setenv("PATH", path.toRawUTF8(), 1);
}

// "Reset All to Defaults": the default preset recalled around a locked parameter, then every lock
// cleared.
TEST(EditorTaskActions, ResetAllKeepsALockedParameterThenClearsEveryLock)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    auto& controller = *editorParts(editor).presetController;
    // The default preset's index must lie within the list before it is used to fetch the record
    // below.
    if (!TestEnvironment::check(controller.presets.size() > controller.defaultPresetIndex, factoryPresets))
        GTEST_SKIP() << "the factory presets are not beside the test";
    const RivetPresetRecord& defaults = controller.presets[controller.defaultPresetIndex];
    ASSERT_TRUE(defaults.values[3].isValid() && defaults.values[4].isValid());
    // Moves both parameters clearly away from their defaults: a default of 0.2 gives 0.9 and one
    // of 0.7 gives 0.1, so the distance is at least 0.4 and a recall cannot go unnoticed.
    for (const size_t i : {size_t(3), size_t(4)})
        processor.parameters[i]->setValueNotifyingHost(defaults.values[i].get() < 0.5f ? 0.9f : 0.1f);
    // Read back from the parameter, so the later comparison is with the value it really holds.
    const float locked = processor.parameters[param::wowFlutterAmount]->getValue();
    MessageLoopPump::until([&] { return controller.modified; }, 2000); // the timer sees the edits
    ASSERT_TRUE(controller.modified);
    editorParts(editor).parameterActions.toggleParameterLock(3);
    ASSERT_TRUE(processor.pluginState.getParameterLockStates()[3]);

    editorParts(editor).parameterActions.resetAllToDefaults();
    // The locked parameter must keep its edited value while its unlocked neighbour returns to the
    // default. Were the locks cleared before the recall, this one would be overwritten as well.
    EXPECT_FLOAT_EQ(processor.parameters[param::wowFlutterAmount]->getValue(), locked);
    EXPECT_NEAR(processor.parameters[param::loFiAmount]->getValue(), defaults.values[4].get(), 1e-4f);
    // A default-constructed set of states has no lock in it, so this covers all parameters, not
    // just the one locked above.
    EXPECT_EQ(processor.pluginState.getParameterLockStates(), RivetPluginState::LockStates{});
    // The control's staged data has to follow the state, or the control would go on showing a lock
    // that is gone.
    EXPECT_FALSE(editorParts(editor).controls[param::wowFlutterAmount]->painter->data.staging.locked);
}

// The preset state at opening: a recorded key that names no preset shows "None"; the power switch
// alone never makes the current preset modified, at opening or later.
TEST(EditorTaskActions, PresetStateAtOpeningAndThePowerSwitch)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    {
        // A scope of its own, so this processor and editor are gone before the second pair is
        // made.
        RivetAudioProcessor processor{makeStubDSPHost};
        // Set before the editor is constructed, because the name under test is the one shown at
        // opening.
        processor.pluginState.element.setAttribute("LastPresetRecorded", "no-such-preset");
        RivetAudioProcessorEditor editor(processor);
        EXPECT_EQ(editorParts(editor).mainToolbar->shownName, "None");
    }
    RivetAudioProcessor processor{makeStubDSPHost};
    // Reached through the processor, as the preset is recalled and the switch turned before there
    // is an editor.
    auto& controller = *processor.presetController;
    if (!TestEnvironment::check(!controller.presets.empty(), factoryPresets))
        GTEST_SKIP() << "the factory presets are not beside the test";
    controller.recallPreset(0, 0, true);
    RivetAudioParameter& power = *processor.parameters[param::masterOnOff];
    // Flips the switch to its other side, whichever it is on, so there is a real change for the
    // opening editor to find.
    power.setValueNotifyingHost(power.getValue() < 0.5f ? 1.0f : 0.0f);
    RivetAudioProcessorEditor editor(processor);
    EXPECT_FALSE(controller.modified) << "parameter 0 is not part of a preset's state";
    power.setValueNotifyingHost(power.getValue() < 0.5f ? 1.0f : 0.0f);
    // Something that must not happen cannot be waited for, so the loop runs for a fixed time in
    // which the editor's timer could notice the change.
    MessageLoopPump::runFor(100);
    EXPECT_FALSE(controller.modified);
    EXPECT_FALSE(editorParts(editor).mainToolbar->presetModified.get());
    RivetAudioParameter& output = *processor.parameters[param::outputGain];
    // The counterpart that gives the checks above their meaning: an edit of at least 0.4 to
    // another parameter does set the flag, so the detection is working.
    output.setValueNotifyingHost(output.getValue() < 0.5f ? 0.9f : 0.1f);
    MessageLoopPump::until([&] { return controller.modified; }, 2000);
    EXPECT_TRUE(controller.modified) << "another parameter does";
}
