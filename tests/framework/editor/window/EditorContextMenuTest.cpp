// The editor's menu dispatcher on the Xvfb display: a dismissed menu still stops the measurements
// and clears the menu state, a result after the editor is gone does nothing, results of any int
// run nothing unknown, and the actions present so far run (URL copy and paste, sizes, MIDI learn).
#include "framework/editor/core/RivetClipboard.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/StubDSPHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

// Menu results are passed straight to the dispatcher, as if the user had chosen them, so the
// checks need no clicks. The steps share one processor and one editor, and each starts from the
// state the last one left, so their order matters.
TEST(EditorContextMenu, DismissedMenuAndLateResults)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    {
        // Set before any editor is built, because the widths expected below (457, and 914 when
        // doubled) assume a start at 100 %.
        RivetUserPrefs prefs;
        prefs.uiScale.set(100);
    }
    RivetAudioProcessor processor{makeStubDSPHost};
    // Declared outside the inner block so that the callback outlives its editor. The test owns it,
    // since it is never handed to JUCE's modal manager.
    std::unique_ptr<juce::ModalComponentManager::Callback> late;
    {
        RivetAudioProcessorEditor gone(processor);
        late.reset(editorParts(gone).menuDispatcher.makeMenuCallback({}));
    }
    late->modalStateFinished(435); // the editor is gone: nothing (435 would turn MIDI learn on)
    EXPECT_FALSE(processor.midiLearnActive.load());
    RivetAudioProcessorEditor editor(processor);

    editorParts(editor).menuDispatcher.showPopupMenu({181, 380},
                                                     editorParts(editor).menuDispatcher.buildMidiLearnMenu());
    EXPECT_TRUE(editor.popupMenuShowing);
    EXPECT_FALSE(editor.hitTest(10, 10));
    // The button state, the enabled flag and the load are set by hand to values other than those
    // expected afterwards, so the checks pass only if the handler really resets them. JUCE reports
    // 0 for a menu closed without a choice.
    editorParts(editor).bannerToolbar->button(taskMidiLearn).setState(1, false);
    processor.audioCpuUsage->enabled = true;
    processor.audioCpuUsage->load = 3.0f;
    editorParts(editor).menuDispatcher.handleMenuResult(0, {});
    EXPECT_FALSE(editor.popupMenuShowing);
    EXPECT_EQ(editorParts(editor).bannerToolbar->button(taskMidiLearn).currentState, 0u);
    EXPECT_FALSE(processor.audioCpuUsage->enabled.load());
    EXPECT_EQ(processor.audioCpuUsage->load.load(), -1.0f);

    // Both ends of the int range are included, so arithmetic on a result must not overflow into a
    // known action.
    for (int junk : {-5, INT_MIN, INT_MAX, 2, 5, 351, 465, 100000})
        editorParts(editor).menuDispatcher.handleMenuResult(junk, {});
    EXPECT_FALSE(editor.isMidiLearnOn());
    EXPECT_EQ(editor.getWidth(), 457);

    // The same result toggles: the first call turns MIDI learn on, the second off.
    editorParts(editor).menuDispatcher.handleMenuResult(435, {});
    EXPECT_TRUE(editor.isMidiLearnOn());
    EXPECT_TRUE(processor.midiLearnActive.load());
    editorParts(editor).menuDispatcher.handleMenuResult(435, {});
    EXPECT_FALSE(processor.midiLearnActive.load());

    editorParts(editor).menuDispatcher.handleMenuResult(253, {}); // Window Size 200
    EXPECT_EQ(editor.getWidth(), 914);
    EXPECT_EQ(editorParts(editor).preferences.uiScale.value, 200);
    editorParts(editor).menuDispatcher.handleMenuResult(190, {});
    EXPECT_EQ(editor.getWidth(), 457);
}

TEST(EditorContextMenu, CopyAndPasteTheSettingsUrl)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    RivetClipboard::ScopedMemoryClipboard clipboard;
    RivetAudioProcessor processor{makeStubDSPHost};
    RivetAudioProcessorEditor editor(processor);
    editorParts(editor).menuDispatcher.handleMenuResult(1, {});
    EXPECT_EQ(clipboard.copies, 1);
    EXPECT_TRUE(clipboard.text.contains("halden-comp"));
    const float before = processor.parameters[param::inputGain]->getValue();
    // Moves the gain at least 0.4 away (0.5 goes to 0.9, 0.7 to 0.1), so a paste that did nothing
    // would fail the check.
    processor.parameters[param::inputGain]->setValueNotifyingHost(before > 0.5f ? 0.1f : 0.9f);
    editorParts(editor).menuDispatcher.handleMenuResult(3, {});
    EXPECT_NEAR(processor.parameters[param::inputGain]->getValue(), before, 1.0e-4f);

    // The bytes 0xff and 0xfe never occur in valid UTF-8, so this tests bad encoding as well as a
    // missing URL.
    clipboard.text = "\xff\xfe not a url at all";
    editorParts(editor).menuDispatcher.handleMenuResult(3, {}); // untrusted text: nothing breaks
    EXPECT_NEAR(processor.parameters[param::inputGain]->getValue(), before, 1.0e-4f);
}
