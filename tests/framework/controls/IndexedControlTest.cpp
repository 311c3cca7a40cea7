// Choice control: clicks by kind (arrow zones, halves, the box), keys, momentary release, the choice
// menu and its completion, tooltips, and the drawn or text label.
#include "framework/controls/RivetIndexedControl.h"
#include "framework/graphics/RivetDrawableCustomComponent.h"

#include "tests/framework/controls/ParamControlFixture.h"
#include "tests/support/ScopedDrawingDocument.h"

#include <cmath>

using namespace juce;
using ControlHarness::HostEvent;

namespace
{
constexpr int speed = param::wowFlutterSpeed;  // kind 3, choices 0..2
constexpr int hq = param::hqMode;              // kind 2, drawKind 0
constexpr int listen = param::sidechainListen; // kind 1, two choices
constexpr int reset = param::resetMeters;      // kind 1, momentary

// A flat copy of the fields the menu tests compare, so that they can index the entries instead of
// walking a menu iterator.
struct MenuItem
{
    int id;
    bool enabled, ticked;
    // Null when the entry carries no custom component, or one of another class: the cast in
    // itemsOf gives null for both.
    RivetDrawableCustomComponent* drawn;
    String text;
};

std::vector<MenuItem> itemsOf(const PopupMenu& menu)
{
    std::vector<MenuItem> items;
    // The iterator stands before the first entry until next() has been called, which is why the
    // call sits in the loop's condition and getItem() comes after it.
    for (PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back({item.itemID, item.isEnabled, item.isTicked,
                         dynamic_cast<RivetDrawableCustomComponent*>(item.customComponent.get()), item.text});
    }
    return items;
}
} // namespace

// The processor, the window, the clock and the event time t come from the base fixture. The
// controls are locals of the test bodies, so they are gone before the processor whose parameters
// they point to.
struct IndexedControl : ParamControlTest
{
    // The pointer and the number must name the same parameter, so both are taken from one index.
    std::unique_ptr<RivetIndexedControl> make(int index)
    {
        return std::make_unique<RivetIndexedControl>(&processor.parameter(index), unsigned(index));
    }
    // Takes the description by value: a test alters its own copy of a row and hands it over, and
    // the next test starts from an unaltered one.
    std::unique_ptr<RivetIndexedControl> make(int index, RivetParameterDescription d)
    {
        return std::make_unique<RivetIndexedControl>(&processor.parameter(index), unsigned(index), std::move(d));
    }
};

TEST_F(IndexedControl, ConstructionAnchorZonesAndSlots)
{
    auto c = make(speed); // box (17, 11, 78, 26) in a 112 by 60 control
    // The anchor is the box grown by 6 pixels above and below: y 11 - 6 = 5, height 26 + 12 = 38.
    // Its x and width stay those of the box.
    EXPECT_EQ(c->menuAnchor.getBounds(), Rectangle<int>(17, 5, 78, 38));
    EXPECT_FALSE(c->menuAnchor.isVisible());
    // The arrows act in the box's row only: the name under it is no arrow.
    EXPECT_EQ(c->leftArrowZone, Rectangle<float>(0, 11, 29, 26));
    // Each zone runs from the control's edge to 12 pixels inside the box. The left one ends at 17
    // + 12 = 29, the right one starts at 95 - 12 = 83 and ends at the control's width, 112.
    EXPECT_EQ(c->rightArrowZone, Rectangle<float>(83, 11, 29, 26));
    EXPECT_EQ(c->options.entryKind, 2);
    EXPECT_TRUE(c->options.wrapAround && c->options.invertWheel && c->options.ignoreKeyRepeat);
    EXPECT_FALSE(c->options.gestureOnPress);
    EXPECT_EQ(c->painter->animations[0].durationMs.load(), 250.0f);
    EXPECT_EQ(c->painter->animations[2].durationMs.load(), 125.0f);
    EXPECT_EQ(c->painter->animations[4].durationMs.load(), 250.0f);

    auto inside = row(speed);
    inside.controlType = 13;
    // With this type the right zone reaches 22 pixels into the box instead of 12: 95 - 22 = 73,
    // and 112 - 73 = 39 wide.
    EXPECT_EQ(make(speed, inside)->rightArrowZone, Rectangle<float>(73, 11, 39, 26));
    EXPECT_EQ(make(reset)->options.entryKind, 0) << "momentary";
    EXPECT_EQ(make(0)->focusRingData->shape, 0) << "drawKind 5";

    // The index is one past the last parameter and the pointer is null, so the exception has to
    // come before anything reads through the pointer. EXPECT_STREQ compares the whole message,
    // whose wording belongs to the standard library in use.
    try
    {
        RivetIndexedControl(nullptr, parameterCount);
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
}

TEST_F(IndexedControl, ArrowZonesStepAndTheMiddleOpensTheMenu)
{
    OPEN_WINDOW_OR_SKIP();
    auto c = make(speed);
    place(*c);
    // The middle one of three choices, so that a step either way lands on a neighbour and wrapping
    // plays no part.
    setPlain(*c, 1.0f);
    processor.clearEvents();

    click(*c, {100, 30});
    EXPECT_EQ(plain(speed), 2.0f) << "right zone steps up";
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, speed), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, speed), 1) << "the release closes the press gesture";
    show(*c);
    click(*c, {5, 30});
    EXPECT_EQ(plain(speed), 1.0f) << "left zone steps down";
    show(*c);

    FlagRecorder shown;
    c->popupShown.connect(&FlagRecorder::set, &shown);
    // x 56 lies between the zones (the left ends at 29, the right starts at 83) and y 30 lies in
    // the box's row, so this press belongs to the menu.
    click(*c, {56, 30});
    EXPECT_EQ(plain(speed), 1.0f);
    EXPECT_EQ(c->openMenuCount, 1);
    EXPECT_TRUE(shown.flag && c->popupOpen);
    PopupMenu::dismissAllActiveMenus();
    // JUCE delivers a menu's completion through the message queue, so the count and the flag drop
    // only once messages have been pumped.
    pumpMessages(50);
    EXPECT_EQ(c->openMenuCount, 0);
    EXPECT_FALSE(shown.flag);

    // Under the box's row (the name "SPEED") and above it, a press steps nothing and opens no menu.
    for (const Point<float> p :
         {Point<float>(5, 50), Point<float>(56, 50), Point<float>(100, 50), Point<float>(100, 5)})
    {
        // The box's row spans y 11 to 37. The points at y 50 and y 5 miss it even where their x
        // would hit an arrow zone.
        click(*c, p);
        EXPECT_EQ(plain(speed), 1.0f) << p.toString();
        EXPECT_EQ(c->openMenuCount, 0) << p.toString();
    }

    // A narrow box: the zones overlap, the right one wins.
    auto narrow = row(speed);
    narrow.activeBounds = {10, 11, 10, 26}; // left (0, 11, 22, 26), right (8, 11, 22, 26)
    auto n = make(speed, narrow);
    place(*n);
    setPlain(*n, 0.0f);
    // x 15 lies in both zones. From choice 0 a step up gives 1, while a step down could only stay
    // at 0 or wrap to 2, so the result tells which zone took the press.
    click(*n, {15, 30});
    EXPECT_EQ(plain(speed), 1.0f);
}

TEST_F(IndexedControl, ClicksByKindHalvesBoxAndMomentaryRelease)
{
    OPEN_WINDOW_OR_SKIP();
    auto l = make(listen); // box (3, 3, 34, 34)
    place(*l);
    setPlain(*l, 0.0f);
    // The middle of the box is x 20, so 10 falls in its left half and 30, further down, in its
    // right half. A left half that stepped down instead of toggling could not be told apart from
    // value 1, so the start is 0.
    click(*l, {10, 20});
    EXPECT_EQ(plain(listen), 1.0f) << "left half of a two-choice control toggles";
    show(*l);
    click(*l, {30, 20});
    EXPECT_EQ(plain(listen), 0.0f) << "right half toggles too";
    show(*l);

    auto h = make(hq); // drawKind 0: every click steps, inside the box or not
    place(*h);
    setPlain(*h, 0.0f);
    click(*h, {1, 1});
    EXPECT_EQ(plain(hq), 1.0f);
    show(*h);
    click(*h, {29, 21});
    EXPECT_EQ(plain(hq), 0.0f);

    auto r = make(reset);
    place(*r);
    setPlain(*r, 0.0f);
    processor.clearEvents();
    // Press and release are sent separately, in editor coordinates, because the test has to look
    // at the state between them.
    const Point<float> p = r->getPosition().toFloat() + Point<float>(20, 10);
    // A full second since the last event keeps this press from being counted as the second half of
    // a double click.
    t += 1000;
    window->press(p, t);
    EXPECT_EQ(plain(reset), 1.0f);
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, reset), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, reset), 0) << "the press holds its gesture";
    show(*r);
    r->painter->finishAnimationFrame(); // starts are no longer suppressed
    // Cleared by hand after the press, so that a true flag later can only have been set by the
    // release.
    r->painter->animations[2].running.store(false);
    window->release(p, t + 100);
    EXPECT_EQ(plain(reset), 0.0f) << "back to the default on release";
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, reset), 1);
    EXPECT_FALSE(r->painter->animations[2].running.load()) << "a short press plays no pulse";
    show(*r);

    t += 1000;
    window->press(p, t);
    r->painter->animations[2].running.store(false);
    // 300 ms after the press, against 100 ms in the round above: the two lie on either side of the
    // 250 ms limit.
    window->release(p, t + 300);
    EXPECT_TRUE(r->painter->animations[2].running.load()) << "a press held over 250 ms pulses";
    EXPECT_EQ(plain(reset), 0.0f);
}

TEST_F(IndexedControl, KeysWalkTheListReturnTogglesOrOpensTheMenu)
{
    OPEN_WINDOW_OR_SKIP();
    auto c = make(speed);
    place(*c);
    setPlain(*c, 1.0f);
    c->grabKeyboardFocus();
    // The keys follow the order of the list as the menu shows it, so Up lowers the number of the
    // choice and Down raises it.
    window->key(KeyPress(KeyPress::upKey));
    window->keyRelease();
    EXPECT_EQ(plain(speed), 0.0f) << "Up selects the previous choice";
    show(*c);
    window->key(KeyPress(KeyPress::downKey));
    window->keyRelease();
    EXPECT_EQ(plain(speed), 1.0f) << "Down the next";
    show(*c);
    window->key(KeyPress(KeyPress::returnKey));
    window->keyRelease();
    EXPECT_EQ(c->openMenuCount, 1) << "Return on a kind-3 control opens the menu";
    PopupMenu::dismissAllActiveMenus();
    pumpMessages(50);

    auto l = make(listen);
    place(*l);
    setPlain(*l, 0.0f);
    l->grabKeyboardFocus();
    processor.clearEvents();
    window->key(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(plain(listen), 1.0f) << "Return toggles a two-choice kind-1 control";
    EXPECT_EQ(l->openMenuCount, 0);
    // The gesture counts are read after the release, since a gesture opened by a key lasts as long
    // as the key is held.
    window->keyRelease();
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, listen), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, listen), 1);

    auto r = make(reset);
    place(*r);
    setPlain(*r, 0.0f);
    r->grabKeyboardFocus();
    r->painter->finishAnimationFrame();
    window->key(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(plain(reset), 1.0f);
    show(*r);
    r->painter->animations[2].running.store(false);
    // The key calls take no event time, unlike the mouse calls, so the length of the hold is made
    // by moving the test clock.
    clock.advance(300);
    window->keyRelease();
    EXPECT_EQ(plain(reset), 0.0f) << "the key release resets a momentary parameter";
    EXPECT_TRUE(r->painter->animations[2].running.load()) << "held over 250 ms: the pulse";
}

TEST_F(IndexedControl, MenuItemsOptionsAndExclusions)
{
    // A description that asks for the drawn labels in its menu.
    auto drawnRow = row(speed);
    drawnRow.popupShowsLabelShapes = true;
    auto c = make(speed, drawnRow);
    setPlain(*c, 1.0f);
    auto items = itemsOf(c->buildChoiceMenu());
    ASSERT_EQ(items.size(), 3u);
    const uint32_t textColour = c->scaffold->findColour(0x3000005);
    // The loop below also accepts a fill of 0. If the theme's colour were 0 as well, its
    // comparison would tell nothing.
    EXPECT_NE(textColour, 0u) << "the theme's text colour";
    for (int i = 0; i < 3; ++i)
    {
        // An item's id is its choice plus one, because JUCE reports 0 when a menu is dismissed
        // without a choice.
        EXPECT_EQ(items[size_t(i)].id, i + 1);
        EXPECT_TRUE(items[size_t(i)].enabled);
        EXPECT_EQ(items[size_t(i)].ticked, i == 1);
        ASSERT_NE(items[size_t(i)].drawn, nullptr) << "the generated document draws every speed";
        for (const auto& shape : items[size_t(i)].drawn->shapes.shapes)
        {
            EXPECT_TRUE(shape.fillColour == 0 || shape.fillColour == textColour);
            EXPECT_TRUE(!shape.stroke.isValid() || shape.stroke.get().colour == textColour);
        }
    }

    auto& p = processor.parameter(speed);
    // The two exclusions work differently. This list is indexed by choice, so the true at position
    // 1 removes choice 1. The list of values holds plain values, and its 2.0 leaves choice 2 in
    // the menu but greyed out.
    p.excludedIntegers = {false, true, false};
    p.hasExcludedIntegers = true;
    p.excludedValues = {2.0f};
    items = itemsOf(c->buildChoiceMenu());
    ASSERT_EQ(items.size(), 2u) << "the excluded integer is left out";
    EXPECT_EQ(items[0].id, 1);
    // Ids are not renumbered when an entry is missing: choice 2 keeps id 3, so the completion can
    // still turn an id into its choice by taking one off.
    EXPECT_EQ(items[1].id, 3);
    EXPECT_FALSE(items[1].enabled) << "an excluded value is present but disabled";

    // The product's own description: text items, as every menu of the editor has.
    auto t2 = make(speed);
    // The exclusions sit on the parameter, not on the control, so this second control leaves out
    // choice 1 too and lists the first and the last.
    items = itemsOf(t2->buildChoiceMenu());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].drawn, nullptr);
    EXPECT_EQ(items[0].text, "33.3 RPM");
    EXPECT_EQ(items[1].text, "78 RPM");

    // Showing the menu needs a display (JUCE places it on a screen).
    if (!ControlHarness::TestEditorWindow::available())
        GTEST_SKIP() << "no X display: the menu's options are not checked";
    // Choice 1 is the current one and was left out above. With the exclusions gone the menu can
    // preselect it, as id 1 + 1 = 2.
    p.excludedIntegers = {false, false, false};
    p.hasExcludedIntegers = false;
    p.excludedValues = {};
    c->showChoiceMenu();
    const auto& o = c->lastMenuOptions;
    EXPECT_EQ(o.getTargetComponent(), c.get());
    // The width of the value box, so the menu is never narrower than the box it belongs to.
    EXPECT_EQ(o.getMinimumWidth(), 78);
    EXPECT_EQ(o.getMaximumNumColumns(), 1);
    EXPECT_EQ(o.getStandardItemHeight(), 22);
    EXPECT_EQ(o.getInitiallySelectedItemId(), 2);
    EXPECT_EQ(o.getItemThatMustBeVisible(), 0);
    RivetIndexedControl::choiceMenuFinished(-1, c.get());
    PopupMenu::dismissAllActiveMenus();
    pumpMessages(20);
}

TEST_F(IndexedControl, CompletionChoosesResetsOnQuickDismissalAndCounts)
{
    auto c = make(speed);
    setPlain(*c, 2.0f);
    // The count is set by hand as if two menus were open. The completion is called directly, so
    // this test needs no window.
    c->openMenuCount = 2;
    FlagRecorder shown;
    shown.flag = true;
    c->popupShown.connect(&FlagRecorder::set, &shown);
    processor.clearEvents();

    // Result 1 is the id of choice 0. The completion also takes one off the count, from 2 to 1,
    // and the flag stays set until the count reaches 0.
    RivetIndexedControl::choiceMenuFinished(1, c.get());
    EXPECT_EQ(plain(speed), 0.0f);
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, speed), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, speed), 1);
    EXPECT_EQ(c->openMenuCount, 1);
    EXPECT_TRUE(shown.flag) << "another menu is still open";
    // Id 9 would be choice 8. It is limited to the last one, 2, and this second completion brings
    // the count to 0.
    RivetIndexedControl::choiceMenuFinished(9, c.get());
    EXPECT_EQ(plain(speed), 2.0f) << "a result beyond the choices is limited";
    EXPECT_FALSE(shown.flag);
    EXPECT_FALSE(c->popupOpen);

    // Dismissal: a reset within 499 ms of the opening press, in single-click focus mode only.
    struct Case
    {
        int64_t after;
        int mode;
        bool resets;
    } cases[] = {{300, 0, true}, {499, 0, true}, {600, 0, false}, {300, 1, false}};
    const float defaultPlain = row(speed).defaultValue;
    for (const auto& k : cases)
    {
        // Starts from a choice that is not the default, whatever the default is, since otherwise a
        // reset could not be seen.
        setPlain(*c, defaultPlain == 2.0f ? 0.0f : 2.0f);
        c->keyboardFocusMode.store(k.mode);
        // The press is stamped with the clock's present time and the clock then moved on, so
        // exactly k.after milliseconds lie between press and dismissal.
        c->pointer.mouseDownTime = clock.wallMs;
        clock.advance(k.after);
        RivetIndexedControl::choiceMenuFinished(0, c.get());
        // Compares two truth values, so a reset that should not happen fails the case just as a
        // missing one does.
        EXPECT_EQ(plain(speed) == defaultPlain, k.resets) << k.after << " ms, mode " << k.mode;
    }
    RivetIndexedControl::choiceMenuFinished(1, nullptr); // a control deleted meanwhile: nothing
}

TEST_F(IndexedControl, DismissalThroughJuceAndDeletionWhileOpen)
{
    OPEN_WINDOW_OR_SKIP();
    const float defaultPlain = row(speed).defaultValue;
    auto c = make(speed);
    place(*c);
    const float other = defaultPlain == 2.0f ? 0.0f : 2.0f;
    setPlain(*c, other);
    t += 1000;
    // The click carries the event time t while the completion looks at the clock. Both must start
    // equal, or the 300 ms advanced below would not be the time since the press.
    clock.wallMs = t;
    window->click(c->getPosition().toFloat() + Point<float>(56, 30), t);
    ASSERT_EQ(c->openMenuCount, 1);
    clock.advance(300);
    PopupMenu::dismissAllActiveMenus();
    pumpMessages(50);
    EXPECT_EQ(plain(speed), defaultPlain) << "dismissed 300 ms after the opening press";

    setPlain(*c, other);
    t += 1000;
    clock.wallMs = t;
    window->click(c->getPosition().toFloat() + Point<float>(56, 30), t);
    // A value change while the menu is open shows it again: two shows, one count each.
    setPlain(*c, defaultPlain == 1.0f ? 0.0f : 1.0f);
    EXPECT_EQ(c->openMenuCount, 2);
    // The value set just above is neither the earlier one nor the default: with a default of 1 it
    // goes from 2 to 0, otherwise to 1. A late reset by the completion would therefore show.
    const float before = plain(speed);
    c.reset(); // deleted while its menu is open
    // The completion arrives after the control is gone. It must neither touch the control nor
    // change the parameter, which lives on in the processor.
    PopupMenu::dismissAllActiveMenus();
    pumpMessages(50);
    EXPECT_EQ(plain(speed), before);
}

TEST_F(IndexedControl, TooltipFollowsTheValueBox)
{
    auto d = row(speed);
    d.valueTooltips = {"slow", "medium", "fast"};
    auto c = make(speed, d);
    setPlain(*c, 2.0f);
    const String name = String::fromUTF8(d.name);
    EXPECT_EQ(c->tooltipText, name);
    // Set by hand in place of a real pointer move. Until it is set the tooltip is the parameter's
    // name, whatever the value.
    c->pointerOverValueBox = true;
    c->updateChoiceTooltip(2.0f);
    EXPECT_EQ(c->tooltipText, "fast");
    // The list holds three texts, for 0 to 2, so 3 is the first value past its end.
    c->updateChoiceTooltip(3.0f);
    EXPECT_EQ(c->tooltipText, name) << "outside the list: the name";
    // Converting NaN to an integer is undefined in C++, so the value has to be checked before it
    // can serve as an index.
    c->updateChoiceTooltip(std::nanf(""));
    EXPECT_EQ(c->tooltipText, name);
}

TEST(ChoiceLabelDrawing, LanguageFallbackAndMissingDrawing)
{
    auto drawing = RvDrawingJSON::getShared();
    RvDrawingShapeList en, ja;
    findChoiceLabelDrawing(en, *drawing, speed, 1, 0, 0);
    findChoiceLabelDrawing(ja, *drawing, speed, 1, 2, 0);
    // Both assertions guard the loop below: with empty lists it would pass without comparing
    // anything, and with unequal sizes it could read past the end.
    ASSERT_FALSE(en.shapes.empty());
    ASSERT_EQ(ja.shapes.size(), en.shapes.size()) << "no \"ja\" drawing: the \"en\" one";
    for (size_t i = 0; i < en.shapes.size(); ++i)
        EXPECT_EQ(ja.shapes[i].bounds, en.shapes[i].bounds);

    RvDrawingShapeList none;
    // A choice without any drawing leaves the list empty. The fallback goes from one language to
    // another, not from one choice to another.
    findChoiceLabelDrawing(none, *drawing, speed, 7, 0, 0);
    EXPECT_TRUE(none.shapes.empty());
}

TEST_F(IndexedControl, TextLabelWithEllipsisWithoutADrawingAndNaNHostValues)
{
    // A document of the test's own without any choice drawing: the label is the text, cut to the box.
    const ScopedDrawingDocument fixture(nlohmann::json::object());
    auto d = row(speed);
    d.valueLabels = {"A choice label far too long for its box", "Medium", "Fast"};
    auto c = make(speed, d);
    c->applyLanguageAndTheme({0, 0}, false);
    setPlain(*c, 0.0f);
    const Image picture = ControlHarness::renderPainter(*c->painter, 112, 60);
    EXPECT_TRUE(c->controlPainter->choiceLabel.shapes.empty());
    // The limits start crossed over, so if no text pixel is found left stays 112 and right -1, and
    // the comparison below fails.
    int left = 112, right = -1;
    // Only the inside of the box (x 17 to 95, y 11 to 37) is searched, a few pixels in from its
    // edges, so that an outline cannot pass for text. The alpha limit leaves out faint smoothed
    // pixels.
    for (int y = 14; y < 34; ++y)
        for (int x = 0; x < 112; ++x)
            if (picture.getPixelAt(x, y).getAlpha() > 128 && x > 20 && x < 92)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_LT(left, right) << "some text";
    for (int y = 0; y < 60; ++y)
        for (int x : {0, 1, 2, 109, 110, 111})
            ASSERT_EQ(picture.getPixelAt(x, y).getAlpha(), 0) << "the text stays inside the box at " << x << ", " << y;

    // Host values outside the choices: the painter clamps the label, the menu ticks nothing beyond.
    for (float v : {std::nanf(""), -1.0f, 7.0f})
    {
        // The value goes straight to the control instead of through the parameter, so the drawing
        // and the menu have to cope with it themselves.
        c->setDisplayedValue(v);
        EXPECT_NO_THROW(ControlHarness::renderPainter(*c->painter, 112, 60)) << v;
        EXPECT_NO_THROW(c->buildChoiceMenu()) << v;
    }
}

TEST_F(IndexedControl, ShiftOrCommandPressOnALinkedControlReachesTheEditor)
{
    OPEN_WINDOW_OR_SKIP();
    struct Case
    {
        // Three conditions must hold together for the press to reach the editor: a group other
        // than 0, Shift or Command held, and a parameter that is not momentary. Each false case
        // breaks just one of them.
        int linkGroup;
        int index;
        int modifiers;
        bool reaches;
    } cases[] = {
        {1, listen, ModifierKeys::shiftModifier, true},
        {1, listen, ModifierKeys::commandModifier, true},
        {1, listen, 0, false},
        {0, listen, ModifierKeys::shiftModifier, false},
        {1, reset, ModifierKeys::shiftModifier, false}, // momentary
    };
    for (const auto& k : cases)
    {
        auto d = row(k.index);
        d.clickLinkShiftGroup = k.linkGroup;
        auto c = make(k.index, d);
        place(*c);
        // The editor's counter runs on through the cases, so each case compares the difference.
        const int before = window->editor.pressesReceived;
        window->setModifiers(k.modifiers);
        click(*c, {20, 10});
        // Released before the check and before the next control is placed, so that no case
        // inherits the modifier of the one before.
        window->setModifiers({});
        EXPECT_EQ(window->editor.pressesReceived - before, k.reaches ? 1 : 0)
            << "group " << k.linkGroup << " index " << k.index << " modifiers " << k.modifiers;
    }
}
