// MIDI learn in the editor window on the Xvfb display: the overlay over the content's whole area
// (also after a pane change), both flags back to false after two toggles, learning ended when the
// editor closes, and a mapping removal reaching the processor.
#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/StubDSPHost.h"

#include <gtest/gtest.h>

TEST(EditorMidiLearn, ToggleOverlayPaneAndClosing)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    {
        RivetAudioProcessorEditor editor(processor);
        EXPECT_FALSE(editor.isMidiLearnOn());
        editor.toggleMidiLearn();
        ASSERT_NE(editorParts(editor).midiLearnOverlay, nullptr);
        EXPECT_TRUE(processor.midiLearnActive.load());
        EXPECT_TRUE(editorParts(editor).sketch.midiLearn);
        EXPECT_EQ(
            editorParts(editor).content.getChildComponent(editorParts(editor).content.getNumChildComponents() - 1),
            editorParts(editor).midiLearnOverlay.get());
        EXPECT_EQ(editorParts(editor).midiLearnOverlay->getBounds(), juce::Rectangle<int>(0, 0, 457, 402));

        editor.setAdvancedPaneOpen(true, false); // the glow follows the pane
        EXPECT_EQ(editorParts(editor).midiLearnOverlay->getBounds(), juce::Rectangle<int>(0, 0, 793, 402));

        editor.toggleMidiLearn();
        EXPECT_EQ(editorParts(editor).midiLearnOverlay, nullptr);
        EXPECT_FALSE(processor.midiLearnActive.load());
        EXPECT_FALSE(editor.isMidiLearnOn());
        EXPECT_EQ(editorParts(editor).bannerToolbar->button(taskMidiLearn).currentState, 0u); // at rest, not pulsing
        EXPECT_TRUE(
            editorParts(editor).bannerToolbar->button(taskMidiLearn).painter->animations.at(1).skipToEnd.load());
        EXPECT_FALSE(editorParts(editor).sketch.midiLearn);
        for (int i = 0; i < editorParts(editor).content.getNumChildComponents(); ++i)
            EXPECT_EQ(dynamic_cast<RivetMidiLearnOverlay*>(editorParts(editor).content.getChildComponent(i)), nullptr);
        editor.setAdvancedPaneOpen(false, false);

        editor.toggleMidiLearn();
        processor.midiLearnTarget.store(6);
    }
    // Closed while learning: the audio side stops learning.
    EXPECT_FALSE(processor.midiLearnActive.load());
    EXPECT_EQ(processor.midiLearnTarget.load(), -1);
    RivetAudioProcessorEditor again(processor);
    EXPECT_FALSE(again.isMidiLearnOn());
}

TEST(EditorMidiLearn, ClearMapWritesStateAndHandsTheMapOver)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    using T = MidiMessageType;
    processor.pluginState.setMidiMap({{{T::controlChange, 20}, 6}, {{T::note, 61}, 1}});
    RivetAudioProcessorEditor editor(processor);
    editor.midiClearMap({{T::controlChange, 20}});
    const RivetMidiMap expected{{{T::note, 61}, 1}};
    EXPECT_EQ(editor.getMidiMap(), expected);
    EXPECT_EQ(processor.pluginState.getMidiMap(), expected);
    processor.audioThreadFifo.drain(&processor); // the start of the next block
    EXPECT_EQ(processor.runner().midiMap(), expected);

    // A full audio ring: the removal waits in the editor and its timer posts it once blocks ran again.
    int filler = 0;
    while (processor.audioThreadFifo.push([&filler](RivetAudioProcessor*) { ++filler; }))
    {
    }
    editor.midiClearMap({{T::note, 61}});
    EXPECT_TRUE(processor.pluginState.getMidiMap().empty());
    EXPECT_TRUE(editorParts(editor).midiMapRemoval.hasPending());
    processor.audioThreadFifo.drain(&processor); // blocks run again
    EXPECT_EQ(processor.runner().midiMap(), expected);
    MessageLoopPump::until([&] { return !editorParts(editor).midiMapRemoval.hasPending(); }, 10000);
    processor.audioThreadFifo.drain(&processor);
    EXPECT_TRUE(processor.runner().midiMap().empty());

    // A mapping the audio side learned reaches the editor's copy (and so the MIDI Learn menu).
    processor.pluginState.setMidiMap({{{T::controlChange, 7}, 6}});
    processor.midiMapChanged.emit();
    EXPECT_EQ(editor.getMidiMap(), (RivetMidiMap{{{T::controlChange, 7}, 6}}));
}

// A click gives a control the keyboard focus by one rule wherever the rule is applied: at opening,
// on a change of the focus setting and on a change of MIDI learn. Changing the focus setting while
// learning keeps HQ Mode's control out of the click focus; every other control follows the setting.
TEST(EditorMidiLearn, ClickFocusFollowsOneRuleThroughFocusSettingAndLearning)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    resetEditorPreferences();
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    const auto clickFocus = [&](int index) {
        return editorParts(editor).controls.at(size_t(index))->getMouseClickGrabsKeyboardFocus();
    };
    ASSERT_NE(editorParts(editor).controls.at(param::hqMode), nullptr);
    ASSERT_NE(editorParts(editor).controls.at(param::compressionAmount), nullptr);
    EXPECT_TRUE(clickFocus(param::hqMode));
    EXPECT_TRUE(clickFocus(param::compressionAmount));

    editor.toggleMidiLearn();
    EXPECT_FALSE(clickFocus(param::hqMode)) << "learning: a click never makes HQ Mode the target";
    EXPECT_TRUE(clickFocus(param::compressionAmount));

    editorParts(editor).preferenceActions.setKeyboardFocusMode(1); // Double-Click: no click focuses
    EXPECT_FALSE(clickFocus(param::hqMode));
    EXPECT_FALSE(clickFocus(param::compressionAmount));
    editorParts(editor).preferenceActions.setKeyboardFocusMode(0); // back to a single click, still learning
    EXPECT_FALSE(clickFocus(param::hqMode)) << "the setting's change keeps HQ Mode spared while learning";
    EXPECT_TRUE(clickFocus(param::compressionAmount));

    editor.toggleMidiLearn();
    EXPECT_TRUE(clickFocus(param::hqMode));
    EXPECT_TRUE(clickFocus(param::compressionAmount));
}
