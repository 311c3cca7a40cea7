// Text editor: edits, caret moves and selections driven by key presses, clicks and the text-input
// calls in the test editor window; scrolling, the clipboard, the context menu's items, read-only and
// select-all-on-focus fields, the placeholder, input-method underlines, the caret blink and pictures.
#include "framework/controls/RivetTextEditor.h"

#include "tests/framework/controls/WidgetSheet.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::TestEditorWindow;

namespace
{
// Counts emissions and not contents, because the tests read the text from the editor itself.
// EditorWindow::start sets the counters back to zero.
struct Signals : RivetSignals::Trackable
{
    int changed = 0, escape = 0, ret = 0;
    void onChanged() { ++changed; }
    void onEscape() { ++escape; }
    void onReturn() { ++ret; }
    void watch(RivetTextEditor& e) // once per editor
    {
        e.textChanged.connect(&Signals::onChanged, this);
        e.escapePressed.connect(&Signals::onEscape, this);
        e.returnPressed.connect(&Signals::onReturn, this);
    }
};

constexpr int cmd = ModifierKeys::commandModifier;
constexpr int shift = ModifierKeys::shiftModifier;

// c is the typed character and stays 0 for keys that type nothing. Return and Tab are given
// theirs, as a real key event would carry it.
KeyPress key(int code, int mods = 0, juce_wchar c = 0) { return KeyPress(code, ModifierKeys(mods), c); }
// The character is taken as given and Shift does not change it: letter('y', shift) types a small
// y, and a capital has to be passed as one.
KeyPress letter(char c, int mods = 0) { return KeyPress(c, ModifierKeys(mods), juce_wchar(c)); }

// Fixture with one 120 x 26 editor at (100, 100) in a real window, so focus, typed keys and mouse
// events take their normal path.
struct EditorWindow : ::testing::Test
{
    FixtureProcessor processor;
    std::unique_ptr<TestEditorWindow> window;
    std::shared_ptr<RivetTextEditor> editor;
    Signals signals;
    int64_t t = 100000;

    void SetUp() override
    {
        if (!TestEditorWindow::available())
            GTEST_SKIP() << "no X display";
        window = std::make_unique<TestEditorWindow>(processor);
        editor = std::make_shared<RivetTextEditor>();
        window->add(*editor, {100, 100, 120, 26});
        signals.watch(*editor);
    }
    void TearDown() override
    {
        // The editor goes before the window that shows it. After a skipped SetUp both pointers are
        // null and the resets do nothing.
        editor.reset();
        window.reset();
    }
    /// Text, then the selection as the user would make it: caret at `from`, extended to `to`.
    void start(const String& text, int from, int to)
    {
        editor->setText(text);
        editor->setCaretPosition(from);
        // With to equal to from there is just a caret. With from 3 and to 0 the selection is 0 to
        // 3 and the caret sits at its start, 0.
        if (to != from)
            editor->moveCaretTo(to, true);
        // Comes last, so that nothing emitted while setting up is counted against the action under
        // test.
        signals.changed = signals.escape = signals.ret = 0;
    }
    // Turns a point inside the editor into window coordinates: at(115, 13) is (215, 113), near the
    // right edge at mid height.
    Point<float> at(float x, float y) const { return editor->getPosition().toFloat() + Point<float>(x, y); }
    /// Caret left edge as drawn.
    float caretLeft() const { return editor->painter->data.staging.caret.fLeft; }
};
} // namespace

TEST_F(EditorWindow, KeyTable)
{
    editor->grabKeyboardFocus();
    // A row sets the text and selection through start, sends its keys, and compares the state
    // after the last one. changed, escape and ret count emissions over the whole row, while
    // lastResult is the return value of the last key alone.
    struct Case
    {
        const char* name;
        String text;
        int from, to;
        std::vector<KeyPress> keys;
        String expectedText;
        Range<int> expectedSelection;
        int expectedCaret;
        int changed, escape, ret;
        bool lastResult;
    };
    // Six code points, though the emoji takes four bytes in UTF-8 and two units in UTF-16; caret
    // positions count code points. The final b is a literal of its own because a hex escape takes
    // in as many hex digits as follow, and b is one.
    const String unicode = String::fromUTF8("a\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x98\x80"
                                            "b"); // a é 日 本 😀 b
    // Shift-Left across the anchor: the caret goes from 5 by four steps to 1, past the anchor at
    // 2, so the selection turns from 2..5 into 1..2. Typing over a selection: X replaces bcd and y
    // follows it, so "abcdef" becomes "aXyef" with the caret at 3 and two change signals.
    // Backspace and Delete with nothing to remove still emit one.
    const Case cases[] = {
        {"Backspace at 0 still announces", "abc", 0, 0, {key(KeyPress::backspaceKey)}, "abc", {0, 0}, 0, 1, 0, 0, true},
        {"Delete at the end still announces", "abc", 3, 3, {key(KeyPress::deleteKey)}, "abc", {3, 3}, 3, 1, 0, 0, true},
        {"Backspace", "abc", 2, 2, {key(KeyPress::backspaceKey)}, "ac", {1, 1}, 1, 1, 0, 0, true},
        {"Shift-Left across the anchor",
         "abcdefg",
         2,
         5,
         std::vector<KeyPress>(4, key(KeyPress::leftKey, shift)),
         "abcdefg",
         {1, 2},
         1,
         0,
         0,
         0,
         true},
        {"Left collapses to the start", "abcdefg", 2, 5, {key(KeyPress::leftKey)}, "abcdefg", {2, 2}, 2, 0, 0, 0, true},
        {"Left at 0 is used and the caret stays",
         "abc",
         0,
         0,
         {key(KeyPress::leftKey)},
         "abc",
         {0, 0},
         0,
         0,
         0,
         0,
         true},
        {"Shift-Left at 0 is used and the caret stays",
         "abc",
         0,
         0,
         {key(KeyPress::leftKey, shift)},
         "abc",
         {0, 0},
         0,
         0,
         0,
         0,
         true},
        {"Shift-Left at 0 keeps the selection",
         "abc",
         3,
         0,
         {key(KeyPress::leftKey, shift)},
         "abc",
         {0, 3},
         0,
         0,
         0,
         0,
         true},
        {"Left in an empty text is used", "", 0, 0, {key(KeyPress::leftKey)}, "", {0, 0}, 0, 0, 0, 0, true},
        {"Right collapses to the end", "abcdefg", 2, 5, {key(KeyPress::rightKey)}, "abcdefg", {5, 5}, 5, 0, 0, 0, true},
        {"Home and End",
         "abcdefg",
         3,
         3,
         {key(KeyPress::endKey), key(KeyPress::homeKey, shift)},
         "abcdefg",
         {0, 7},
         0,
         0,
         0,
         0,
         true},
        {"undo and redo keys change nothing",
         "abc",
         3,
         3,
         {letter('z', cmd), letter('y', cmd), letter('Z', cmd | shift)},
         "abc",
         {3, 3},
         3,
         0,
         0,
         0,
         true},
        {"word move left at 0 stays", "ab cd", 0, 0, {key(KeyPress::leftKey, cmd)}, "ab cd", {0, 0}, 0, 0, 0, 0, true},
        {"word moves",
         "ab cd ef",
         4,
         4,
         {key(KeyPress::rightKey, cmd), key(KeyPress::leftKey, cmd)},
         "ab cd ef",
         {3, 3},
         3,
         0,
         0,
         0,
         true},
        {"word move right at the end stays",
         "ab cd",
         5,
         5,
         {key(KeyPress::rightKey, cmd)},
         "ab cd",
         {5, 5},
         5,
         0,
         0,
         0,
         true},
        {"Shift-Return emits nothing and is not used",
         "abc",
         3,
         3,
         {key(KeyPress::returnKey, shift, '\r')},
         "abc",
         {3, 3},
         3,
         0,
         0,
         0,
         false},
        {"Return", "abc", 3, 3, {key(KeyPress::returnKey, 0, '\r')}, "abc", {3, 3}, 3, 0, 0, 1, true},
        {"Escape with modifiers",
         "abc",
         3,
         3,
         {key(KeyPress::escapeKey, shift | cmd)},
         "abc",
         {3, 3},
         3,
         0,
         1,
         0,
         true},
        {"Tab is not used", "abc", 3, 3, {key(KeyPress::tabKey, 0, '\t')}, "abc", {3, 3}, 3, 0, 0, 0, false},
        {"typing replaces the selection",
         "abcdef",
         1,
         4,
         {letter('X'), letter('y', shift)},
         "aXyef",
         {3, 3},
         3,
         2,
         0,
         0,
         true},
        {"one code point per arrow",
         unicode,
         0,
         0,
         std::vector<KeyPress>(5, key(KeyPress::rightKey)),
         unicode,
         {5, 5},
         5,
         0,
         0,
         0,
         true},
        {"Backspace removes a whole emoji",
         unicode,
         5,
         5,
         {key(KeyPress::backspaceKey)},
         String::fromUTF8("a\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac"
                          "b"),
         {4, 4},
         4,
         1,
         0,
         0,
         true},
        {"Shift-Delete cuts", "abcd", 1, 3, {key(KeyPress::deleteKey, shift)}, "ad", {1, 1}, 1, 1, 0, 0, true},
    };
    // The rows share one editor, so what start does not set carries over from one row to the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        start(c.text, c.from, c.to);
        bool result = false;
        for (const KeyPress& k : c.keys)
            result = editor->keyPressed(k);
        EXPECT_EQ(editor->getText(), c.expectedText);
        EXPECT_EQ(editor->selection, c.expectedSelection);
        EXPECT_EQ(editor->caretIndex, c.expectedCaret);
        EXPECT_EQ(signals.changed, c.changed);
        EXPECT_EQ(signals.escape, c.escape);
        EXPECT_EQ(signals.ret, c.ret);
        EXPECT_EQ(result, c.lastResult);
    }
    start("abcdefg", 2, 5);
    // anchorMode tells which end of the selection the caret moves: 2 is the end, 1 the start. Four
    // steps left from 5 cross the anchor at 2, so the mode has to flip on the way, or the
    // selection could not become 1..2.
    EXPECT_EQ(editor->anchorMode, 2) << "a tie makes the end follow";
    for (int i = 0; i < 4; ++i)
        editor->keyPressed(key(KeyPress::leftKey, shift));
    EXPECT_EQ(editor->anchorMode, 1) << "then the start follows";

    // With this off the signals are still emitted once each, but keyPressed reports the keys as
    // not used, so they can go on to a parent.
    editor->escapeAndReturnConsumed = false;
    start("abc", 3, 3);
    EXPECT_FALSE(editor->keyPressed(key(KeyPress::returnKey, 0, '\r')));
    EXPECT_FALSE(editor->keyPressed(key(KeyPress::escapeKey)));
    EXPECT_EQ(signals.ret, 1);
    EXPECT_EQ(signals.escape, 1);
}

TEST_F(EditorWindow, TypingScrollsAndTheTextReturnsToTheMargin)
{
    editor->grabKeyboardFocus();
    // The caret's rightmost place: 120 - 4 - 7 = 109. At the other end, 7 is where the caret
    // stands before the first character of unscrolled text.
    const float limit = 120 - 2 * 2 - 7;
    bool scrolled = false;
    for (int i = 0; i < 30; ++i)
    {
        // Sent through the window, so the letters take the route of real typing by way of the
        // focused component.
        ASSERT_TRUE(window->key(letter('m')));
        EXPECT_LE(caretLeft(), limit + 1e-3f);
        // The text starts at x 7 when nothing is scrolled, so a smaller offset means it has moved
        // left to keep the caret in view.
        if (editor->textOffset.x < 7.0f)
        {
            scrolled = true;
            EXPECT_FLOAT_EQ(caretLeft(), limit) << "the caret stays at the right limit while typing";
        }
    }
    // Thirty letters must be wider than the field. If they were not, the check at the right limit
    // would never have run.
    ASSERT_TRUE(scrolled);
    EXPECT_EQ(editor->getText().length(), 30);

    window->key(key(KeyPress::homeKey));
    EXPECT_FLOAT_EQ(caretLeft(), 7.0f);
    window->key(key(KeyPress::endKey));
    EXPECT_FLOAT_EQ(caretLeft(), limit);
    // Backspace takes off one character at a time at the end, so the loop passes through the
    // length at which the text fits again. Two letters surely fit.
    while (editor->getText().length() > 2)
        window->key(key(KeyPress::backspaceKey));
    EXPECT_FLOAT_EQ(editor->textOffset.x, 7.0f) << "the text is back at the margin once it fits";
}

TEST_F(EditorWindow, ClipboardAndContextMenuItems)
{
    editor->grabKeyboardFocus();
    // Pasting trims white space at both ends, so the two spaces and the line break are gone from
    // the result.
    SystemClipboard::copyTextToClipboard("  name\n");
    start("", 0, 0);
    EXPECT_TRUE(editor->keyPressed(letter('v', cmd)));
    EXPECT_EQ(editor->getText(), "name");
    EXPECT_EQ(signals.changed, 1);

    SystemClipboard::copyTextToClipboard(" \t\n ");
    // Shift-Insert is the second way to paste. The key counts as used even though nothing is
    // inserted, and the change count stays at 1.
    EXPECT_TRUE(editor->keyPressed(key(KeyPress::insertKey, shift)));
    EXPECT_EQ(editor->getText(), "name") << "white space alone inserts nothing";
    EXPECT_EQ(signals.changed, 1);

    start("hello world", 6, 11);
    EXPECT_TRUE(editor->keyPressed(letter('c', cmd)));
    EXPECT_EQ(SystemClipboard::getTextFromClipboard(), "world");

    // Each menu item's action; results of 0 or below and a vanished editor do nothing.
    RivetTextEditor::menuItemChosen(RivetTextEditor::cutItem, editor.get());
    EXPECT_EQ(editor->getText(), "hello ");
    EXPECT_EQ(SystemClipboard::getTextFromClipboard(), "world");
    // Cut left the caret at 6, after "hello ", so pasting the same word there restores the text.
    RivetTextEditor::menuItemChosen(RivetTextEditor::pasteItem, editor.get());
    EXPECT_EQ(editor->getText(), "hello world");
    RivetTextEditor::menuItemChosen(RivetTextEditor::selectAllItem, editor.get());
    EXPECT_EQ(editor->selection, Range<int>(0, 11));
    // Selecting all from the menu leaves the caret at the start, unlike the select-all on focus
    // tested further down, which leaves it at the end.
    EXPECT_EQ(editor->caretIndex, 0);
    RivetTextEditor::menuItemChosen(RivetTextEditor::copyItem, editor.get());
    EXPECT_EQ(SystemClipboard::getTextFromClipboard(), "hello world");
    // JUCE gives 0 when a menu is dismissed without a choice, so this is an everyday result and
    // not just a bad id.
    RivetTextEditor::menuItemChosen(0, editor.get());
    RivetTextEditor::menuItemChosen(-1, editor.get());
    // The menu answers later, when its editor may be gone, and the handler then gets a null
    // pointer.
    RivetTextEditor::menuItemChosen(RivetTextEditor::deleteItem, nullptr);
    EXPECT_EQ(editor->getText(), "hello world");
    RivetTextEditor::menuItemChosen(RivetTextEditor::deleteItem, editor.get());
    EXPECT_EQ(editor->getText(), "");

    // Flattens a menu into pairs of item id and enabled flag, in menu order. The separator counts
    // as an item and shows up as id 0.
    auto enabled = [](const PopupMenu& menu) {
        std::vector<std::pair<int, bool>> items;
        for (PopupMenu::MenuItemIterator it(menu); it.next();)
            items.emplace_back(it.getItem().itemID, it.getItem().isEnabled);
        return items;
    };
    using Items = std::vector<std::pair<int, bool>>;
    start("abc", 0, 0);
    // In a writable field with nothing selected, the second item, Copy, is the only one disabled.
    // The first item and the fourth stay enabled without a selection.
    EXPECT_EQ(enabled(editor->makeContextMenu()),
              (Items{{0x1003, true}, {0x1004, false}, {0x1005, true}, {0x1002, true}, {0, true}, {0x1006, true}}));
    editor->setReadOnly(true);
    // Read-only leaves just the last item and the separator enabled. Copy joins them once
    // something is selected, as the next check shows.
    EXPECT_EQ(enabled(editor->makeContextMenu()),
              (Items{{0x1003, false}, {0x1004, false}, {0x1005, false}, {0x1002, false}, {0, true}, {0x1006, true}}));
    editor->selectAll();
    EXPECT_TRUE(enabled(editor->makeContextMenu())[1].second) << "Copy with a selection";

    // A right-click opens the menu (and places no caret).
    editor->setReadOnly(false);
    start("abc", 1, 1);
    window->click(at(60, 13), t += 500, true);
    EXPECT_EQ(editor->caretIndex, 1);
    // The menu runs as a modal component, so the modal count shows that it is open without
    // reaching into it.
    EXPECT_GT(ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // Closed here, so that no open menu outlives the editor and window that TearDown destroys.
    PopupMenu::dismissAllActiveMenus();
}

TEST_F(EditorWindow, ReadOnlyField)
{
    editor->grabKeyboardFocus();
    start("hello", 2, 2);
    // Set after start, so the text and caret are in place before the field is locked.
    editor->setReadOnly(true);
    EXPECT_FALSE(editor->isTextInputActive());
    // Select all and copy do not change the text, so they keep working in a read-only field.
    EXPECT_TRUE(editor->keyPressed(letter('a', cmd)));
    EXPECT_EQ(editor->selection, Range<int>(0, 5));
    EXPECT_TRUE(editor->keyPressed(letter('c', cmd)));
    EXPECT_EQ(SystemClipboard::getTextFromClipboard(), "hello");
    // With no caret to move, the arrows are reported as not used and can serve a parent component.
    // The same goes for the letter, the paste and Backspace below.
    for (int code : {KeyPress::leftKey, KeyPress::rightKey, KeyPress::upKey, KeyPress::downKey})
        EXPECT_FALSE(editor->keyPressed(key(code)));
    EXPECT_FALSE(editor->keyPressed(letter('x')));
    EXPECT_FALSE(editor->keyPressed(letter('v', cmd)));
    EXPECT_FALSE(editor->keyPressed(key(KeyPress::backspaceKey)));
    EXPECT_EQ(editor->getText(), "hello");
    // The editor still has the focus here, so it is the read-only state that hides the caret.
    EXPECT_FALSE(editor->painter->data.staging.caretVisible);
}

TEST_F(EditorWindow, MousePlacementSelectionAndClickCounts)
{
    start("hello world", 0, 0);
    // Right of the text, so the caret goes to the end, 11. The step of 1000 keeps this apart from
    // other clicks.
    window->click(at(115, 13), t += 1000);
    EXPECT_TRUE(editor->hasKeyboardFocus(false)) << "a click gives the editor the focus";
    EXPECT_EQ(editor->caretIndex, 11);

    // The click points come from the laid-out text and not from fixed pixels, so a change of font
    // metrics does not break the test. 6 to 11 is "world".
    const Rectangle<int> world = editor->getTextBounds({6, 11}).getBounds();
    ASSERT_FALSE(world.isEmpty());
    const Point<float> inWorld = at(float(world.getCentreX()), 13);
    const Point<float> inHello = at(float(editor->getTextBounds({0, 5}).getBounds().getCentreX()), 13);

    window->click(inHello, t += 1000);
    window->setModifiers(ModifierKeys(ModifierKeys::shiftModifier));
    window->click(at(115, 13), t += 1000);
    window->setModifiers({});
    // The first click landed somewhere inside "hello", and the exact index depends on the glyph
    // widths. The test therefore pins the end at 11 and asks only that the start lies before 5.
    EXPECT_EQ(editor->selection.getEnd(), 11) << "Shift extends";
    EXPECT_LT(editor->selection.getStart(), 5);

    window->press(inHello, t += 1000);
    window->drag(at(115, 13), t += 50);
    window->release(at(115, 13), t += 50);
    EXPECT_EQ(editor->selection.getEnd(), 11) << "a drag selects";

    window->click(inWorld, t += 1000);
    // 100 after the last click is close enough to count as a double-click, while the steps of 1000
    // start a new count. The third click, again 100 later, makes it a triple.
    window->click(inWorld, t += 100);
    EXPECT_EQ(editor->selection, Range<int>(6, 11)) << "a double-click selects the word";
    EXPECT_EQ(editor->caretIndex, 6);
    window->click(inWorld, t += 100);
    EXPECT_EQ(editor->selection, Range<int>(0, 11)) << "a triple-click selects everything";

    // A field that selects all on focus ignores presses but selects words on double-clicks.
    auto other = std::make_shared<RivetTextEditor>();
    // At y 200, clear of the first editor, which ends at y 126, so clicks reach the right field.
    window->add(*other, {100, 200, 120, 26});
    // Set before the focus is taken, because gaining the focus is what triggers the selection.
    other->selectAllWhenFocused = true;
    other->setText("read me");
    other->grabKeyboardFocus();
    EXPECT_EQ(other->selection, Range<int>(0, 7));
    EXPECT_EQ(other->caretIndex, 7);
    window->click(other->getPosition().toFloat() + Point<float>(20, 13), t += 1000);
    EXPECT_EQ(other->selection, Range<int>(0, 7)) << "the selection survives a click";
    const float wordX = float(other->getTextBounds({5, 7}).getBounds().getCentreX());
    // The step of 1000 separates this from the single click above, so the pair counts as one
    // double-click. It selects 5 to 7, the word "me".
    window->click(other->getPosition().toFloat() + Point<float>(wordX, 13), t += 1000);
    window->click(other->getPosition().toFloat() + Point<float>(wordX, 13), t += 100);
    EXPECT_EQ(other->selection, Range<int>(5, 7));
}

TEST_F(EditorWindow, TextInputTargetCallsPlaceholderAndFocus)
{
    editor->setTextToShowWhenEmpty("Name", 0x80FFFFFFu);
    // Moves the focus away first, because the placeholder needs an empty text and an unfocused
    // editor.
    window->editor.grabKeyboardFocus();
    editor->updateLayout();
    // The placeholder is laid out in the same paragraph as the text, so a line width above 0 with
    // an empty text can only come from it.
    EXPECT_GT(editor->paragraph->paragraph->getLongestLine(), 0.0f)
        << "the placeholder shows while empty and unfocused";
    editor->grabKeyboardFocus();
    EXPECT_EQ(editor->paragraph->paragraph->getLongestLine(), 0.0f) << "and disappears on focus";

    editor->insertTextAtCaret("ab\ncd");
    EXPECT_EQ(editor->getText(), "ab\ncd") << "line breaks from input methods are kept";
    EXPECT_EQ(editor->getTotalNumChars(), 5);
    EXPECT_EQ(signals.changed, 1);
    // Ranges from an input method are clipped to the text instead of being refused: -5 to 999
    // becomes 0 to 5. The same holds for reading a range below.
    editor->setHighlightedRegion({-5, 999});
    EXPECT_EQ(editor->getHighlightedRegion(), Range<int>(0, 5));
    EXPECT_EQ(editor->getTextInRange({1, 4}), "b\nc");
    EXPECT_EQ(editor->getTextInRange({-3, 99}), "ab\ncd");
    editor->setCaretPosition(2);
    // The caret is at 2 but 0 is passed. The expected x is still that of the drawn caret, so the
    // answer follows the caret and not the argument.
    const Rectangle<int> caret = editor->getCaretRectangleForCharIndex(0);
    EXPECT_EQ(caret.getWidth(), 2);
    // 26 - 4 - 6 = 16 pixels of the field's 26.
    EXPECT_EQ(caret.getHeight(), 26 - 4 - 6);
    EXPECT_EQ(caret.getX(), int(std::lround(editor->painter->data.staging.caret.fLeft)));

    editor->setText("hello");
    // The ranges overlap at index 2, and the second runs past the five characters. The bounds stay
    // two pixels high, so neither stacks a second line under the first.
    editor->setTemporaryUnderlining({Range<int>(1, 3), Range<int>(2, 999)});
    const SkRect u = editor->painter->data.staging.underlines.getBounds();
    EXPECT_FALSE(u.isEmpty());
    EXPECT_FLOAT_EQ(u.height(), 2.0f) << "two pixels at the bottom of the text boxes";

    window->editor.grabKeyboardFocus();
    EXPECT_TRUE(editor->painter->data.staging.underlines.isEmpty()) << "focus loss clears the underlines";
    // Losing the focus also takes the caret back to 0 and the scrolling back to the margin, so the
    // field shows the beginning of its text.
    EXPECT_EQ(editor->caretIndex, 0);
    EXPECT_FLOAT_EQ(editor->textOffset.x, 7.0f);
}

TEST_F(EditorWindow, CaretBlinksAfterARestart)
{
    editor->grabKeyboardFocus();
    editor->setText("abc");
    editor->setCaretPosition(3);
    editor->scaffold->bounds = {0, 0, 120, 26};
    // The painter is driven by hand here, so the bounds and the focus it works from are set
    // directly on the scaffold.
    editor->scaffold->focusState = 1;
    EXPECT_TRUE(editor->animate(false)) << "a focused editor asks for every frame";
    for (int frame = 1; frame <= 34; ++frame)
    {
        ControlHarness::renderPainter(*editor->painter, 120, 26);
        // The phase stays at or below one half for 33 painted frames and passes it on frame 34. A
        // different step per frame or a late restart shifts that frame and fails the test.
        EXPECT_EQ(editor->painter->caretPhase <= 0.5f, frame <= 33) << "frame " << frame;
    }
}

// Over a dark dialog colour: an empty field with its placeholder; a focused field with a selection;
// a focused field with its caret; a scrolled field; a read-only field. The field background is the
// dialogs' own.
TEST(TextEditor, Pictures)
{
    std::vector<std::shared_ptr<RivetTextEditor>> editors;
    std::vector<WidgetSheet::Cell> cells;
    // Builds one field without a window. editors keeps it alive, because the cell holds only a
    // bare pointer to its painter.
    auto make = [&](const String& text, bool focused, int from, int to, int y) {
        auto e = std::make_shared<RivetTextEditor>();
        e->setSize(192, 26);
        e->scaffold->bounds = {0, 0, 192, 26};
        e->scaffold->setColour(0x1000200, 0xFF913B40u);
        e->setTextToShowWhenEmpty("Preset name", 0xBFFFFFFFu);
        e->setText(text);
        e->setCaretPosition(from);
        if (to != from)
            e->moveCaretTo(to, true);
        // There is no real focus without a window, so the state the painter draws from is set
        // directly.
        e->scaffold->focusState = focused ? 1 : 0;
        e->painter->caretRestart.store(true);
        cells.push_back({e->painter.get(), {10, y}});
        editors.push_back(e);
        return e;
    };
    // The rows are 36 apart, 26 for the field and 10 for the gap, so the last one at 154 ends at
    // 180 and leaves a margin of 10 in the 190 high picture. The width is 10 + 192 + 10 = 212.
    make("", false, 0, 0, 10);
    make("Warm Tape", true, 0, 4, 46);
    make("Warm Tape", true, 9, 9, 82);
    // 38 is the length of this text, so the caret sits at its end and the field has to scroll to
    // show it.
    make("A rather long preset name that scrolls", true, 38, 38, 118);
    make("https://example.com/p?x=1", false, 0, 0, 154)->setReadOnly(true);
    for (float scale : {1.0f, 2.0f})
    {
        for (auto& e : editors)
            e->painter->caretRestart.store(true);
        const Image image = WidgetSheet::render(212, 190, scale, 0xFF2B2F36u, cells);
        EXPECT_TRUE(
            PictureCompare::matchesReference(image, "controls", scale == 1.0f ? "text_editors_1x" : "text_editors_2x"));
    }
}
