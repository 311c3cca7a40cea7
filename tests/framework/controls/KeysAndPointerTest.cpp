// Keys and pointer input through the peer of the test editor window (real JUCE dispatch: focus, key
// listeners, mouse sources, click counting), with the fixture processor recording what the host hears.
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetControl.h"
#include "framework/processor/RivetParameterValues.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/ProductControls.h"

#include <gtest/gtest.h>

#include <memory>

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::HostEvent;
using ControlHarness::ScopedTestClock;
using ControlHarness::TestEditorWindow;

namespace
{
/// A kind that follows the slot contract for presses and drags, as the number control does.
class DragKind : public RivetControl
{
public:
    using RivetControl::RivetControl;
    void mouseDown(const MouseEvent& e) override
    {
        // Read before the click handling, which may itself change the value (a double click resets
        // it). The anchor is thus the value shown at the moment of the press.
        const float start = displayedValue.load();
        // True means that the press has been dealt with, as with a popup click. No anchor is set
        // then, so nothing is prepared for a drag.
        if (pointer.handleClickGesture(e))
            return;
        pointer.anchorValue = start;
        if (pointer.handleModifierClick(e.mods))
            return;
        // Set last, only for a press that can turn into a drag. A modifier click has returned by
        // now with the anchor value set but without a position.
        pointer.anchorPosition = e.getPosition();
    }
    void mouseDrag(const MouseEvent& e) override
    {
        // True means that this event moves nothing: after a change of modifiers, for example, it
        // only sets a new anchor.
        if (pointer.updateDragAnchor(e.mods, e.mouseWasDraggedSinceMouseDown(), e.position))
            return;
        // The distance is taken from the anchor and not from the previous event, and is applied to
        // the anchor's value. Rounding to the step grid therefore does not add up over a long
        // drag.
        const Point<int> delta = e.getPosition() - pointer.anchorPosition.get();
        applyDragDelta(stepMode(e.mods), pointer.anchorValue.get(), delta.toFloat());
    }
};

struct Window : ::testing::Test
{
    FixtureProcessor processor;
    ScopedTestClock clock;
    std::unique_ptr<TestEditorWindow> window;
    // The time in milliseconds from which the mouse events are counted. The tests add offsets to
    // it, and the gaps between events decide double clicks, wheel pauses and taps.
    int64_t t = 100000;

    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies can use the window
        // without checking it. TearDown still runs, and resetting an empty pointer does nothing.
        if (!TestEditorWindow::available())
            GTEST_SKIP() << "no X display";
        window = std::make_unique<TestEditorWindow>(processor);
    }
    void TearDown() override { window.reset(); }

    // The caller owns the control and the window merely shows it. As a local of the test body it
    // is destroyed before TearDown closes the window. Scrolling and tooltips are switched on here
    // because the wheel and tooltip tests depend on them.
    template <typename Kind = RivetControl>
    std::unique_ptr<Kind> place(int index, RivetControl::Options o = {})
    {
        auto c = std::make_unique<Kind>(&processor.parameter(index), unsigned(index), o);
        window->add(*c, c->description.bounds.toNearestInt());
        c->scrollEnabled.store(true);
        c->tooltipsEnabled.store(true);
        return c;
    }
    /// A point of the control in editor coordinates.
    static Point<float> at(const RivetControl& c, float x, float y)
    {
        return c.getPosition().toFloat() + Point<float>(x, y);
    }
    float plain(int index) { return processor.parameter(index).plainValue(); }
    // Hands the parameter's normalised value back to the control. The tests call it between
    // inputs, so that the next step or drag starts from the new value and not from the one shown
    // before.
    void show(RivetControl& c) { c.setDisplayedValue(processor.parameter(int(c.parameterIndex)).getValue()); }
};

// A text character of 0 marks a pure command key. Typed entry needs the character as well, so the
// helper below passes it both as key code and as text.
KeyPress arrow(int code, ModifierKeys m = {}) { return KeyPress(code, m, 0); }
KeyPress character(char c) { return KeyPress(c, ModifierKeys(), juce_wchar(c)); }
} // namespace

TEST_F(Window, HeldArrowStepsInsideOneGestureAndTheReleaseClosesIt)
{
    auto c = place(20);
    window->focus(*c);
    ASSERT_TRUE(c->hasKeyboardFocus(false));
    // Focusing comes first and the recorder is emptied after it, so the counts below hold nothing
    // but what the keys caused.
    processor.clearEvents();
    const float x0 = c->currentPlainValue();
    EXPECT_TRUE(window->key(arrow(KeyPress::upKey)));
    show(*c);
    EXPECT_TRUE(window->key(arrow(KeyPress::upKey))); // auto-repeat of the held key
    show(*c);
    EXPECT_GT(plain(20), x0);
    EXPECT_EQ(processor.count(HostEvent::valueChanged, 20), 2);
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 20), 1);
    // The repeat changes the value a second time but does not raise the count: one held key holds
    // one gesture, however often it repeats.
    EXPECT_EQ(processor.parameter(param::sidechainTilt).gestureCount(gestureFromKeys), 1);
    window->keyRelease();
    EXPECT_EQ(processor.parameter(param::sidechainTilt).gestureCount(gestureFromKeys), 0);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 20), 1);
    EXPECT_TRUE(c->heldKeys.empty());
}

TEST_F(Window, TwoArrowsReleasedTogetherCloseBothGestures)
{
    auto c = place(20);
    window->focus(*c);
    window->key(arrow(KeyPress::upKey));
    window->key(arrow(KeyPress::rightKey));
    // Each held key counts as one open gesture on the parameter, while the host hears a single
    // pair: the begin with the first and the end when the count is back at 0.
    EXPECT_EQ(processor.parameter(param::sidechainTilt).gestureCount(gestureFromKeys), 2);
    // One release lets go of both keys, so this single call has to bring the count from 2 to 0.
    EXPECT_TRUE(window->keyRelease());
    EXPECT_EQ(processor.parameter(param::sidechainTilt).gestureCount(gestureFromKeys), 0)
        << "no gesture left open at the host";
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 20), 1);
}

TEST_F(Window, KeyRepeatSwallowedPopupRefusesAndFocusLossReleases)
{
    RivetControl::Options o;
    o.ignoreKeyRepeat = true;
    auto c = place(20, o);
    window->focus(*c);
    processor.clearEvents();
    window->key(arrow(KeyPress::downKey));
    window->key(arrow(KeyPress::downKey));
    EXPECT_EQ(processor.count(HostEvent::valueChanged, 20), 1) << "the repeat is swallowed";

    // Focus moving away releases the held key: its gesture closes.
    window->focus(window->editor);
    // The control gets no key release once the focus is elsewhere. If it did not let go of the key
    // here, the gesture would stay open at the host.
    EXPECT_TRUE(c->heldKeys.empty());
    EXPECT_EQ(processor.parameter(param::sidechainTilt).gestureCount(gestureFromKeys), 0);

    window->focus(*c);
    // Set by hand in place of an open menu. False from the key call means that the control left
    // the key alone, and no gesture was opened for it.
    c->popupOpen = true;
    EXPECT_FALSE(window->key(arrow(KeyPress::upKey)));
    EXPECT_EQ(processor.parameter(param::sidechainTilt).gestureCount(gestureFromKeys), 0);
    c->popupOpen = false;
}

TEST_F(Window, TypedEntryReturnEscapeAndTab)
{
    RivetControl::Options number;
    // The entry kind under which digits and a sign are collected as a typed number until Return or
    // Tab commits them.
    number.entryKind = 1;
    auto a = place(20, number);
    auto b = place(19, number);
    window->focus(*a);
    for (char ch : {'-', '3'})
        EXPECT_TRUE(window->key(character(ch)));
    EXPECT_TRUE(window->key(arrow(KeyPress::returnKey)));
    EXPECT_EQ(plain(20), -3.0f);
    EXPECT_TRUE(a->hasKeyboardFocus(false)) << "single-click mode keeps the focus";
    EXPECT_FALSE(window->key(arrow(KeyPress::returnKey))) << "nothing typed: the commit's result";

    // The two settings belong together in double-click mode: a plain click must not take the
    // focus, and committing gives it back to the editor.
    a->keyboardFocusMode.store(1);
    a->setMouseClickGrabsKeyboardFocus(false);
    window->key(character('7'));
    EXPECT_TRUE(window->key(arrow(KeyPress::returnKey)));
    EXPECT_EQ(plain(20), 7.0f);
    EXPECT_TRUE(window->editor.hasKeyboardFocus(false)) << "double-click mode hands the focus to the editor";

    window->focus(*a);
    window->key(character('9'));
    EXPECT_TRUE(window->key(arrow(KeyPress::escapeKey)));
    // Escape throws the typed 9 away, so the value is still the 7 committed before.
    EXPECT_EQ(plain(20), 7.0f);
    EXPECT_TRUE(a->keys.getTypedText().isEmpty());
    EXPECT_TRUE(window->editor.hasKeyboardFocus(false));
    EXPECT_TRUE(a->heldKeys.empty()) << "a key whose handling moved the focus is not held";

    // The focus went to the editor with Escape, so the control needs it again before it can
    // receive characters.
    window->focus(*a);
    window->key(character('5'));
    EXPECT_TRUE(window->key(arrow(KeyPress::tabKey)));
    EXPECT_EQ(plain(20), 5.0f) << "Tab commits";
    EXPECT_TRUE(b->hasKeyboardFocus(false));
    // Nothing was typed into the second control, so going back with Shift+Tab changes no value
    // there.
    EXPECT_TRUE(window->key(arrow(KeyPress::tabKey, ModifierKeys::shiftModifier)));
    EXPECT_TRUE(a->hasKeyboardFocus(false));

    window->key(character('4'));
    EXPECT_TRUE(window->key(arrow(KeyPress::backspaceKey)));
    EXPECT_TRUE(a->keys.getTypedText().isEmpty()) << "Backspace on one character empties the entry";
}

// Left and Right inside a typed number move its caret and keep the text: Left at the start stays
// there (it used to throw the entry away and step the value), a character goes in at the caret,
// Backspace takes the one before it. Up and Down still step the value.
TEST_F(Window, LeftAndRightMoveTheCaretOfATypedNumber)
{
    RivetControl::Options number;
    number.entryKind = 1;
    auto c = place(20, number);
    // A value well inside the range, so that a Left key wrongly taken as a step would have room to
    // move it and would show up in the events.
    c->setParameterFromPlainValue(false, 10.0f);
    show(*c);
    window->focus(*c);
    for (char ch : {'0', ',', '5'})
        window->key(character(ch));
    processor.clearEvents();
    // Three characters and four presses: the caret goes 3, 2, 1, 0, and the fourth press must be
    // consumed without effect.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(window->key(arrow(KeyPress::leftKey))) << i;
    EXPECT_EQ(c->keys.getTypedText(), "0,5") << "Left at the start keeps the entry";
    EXPECT_EQ(c->keys.getTypedCaret(), 0);
    EXPECT_TRUE(processor.events.empty()) << "nothing stepped, no gesture";
    // Inserted at caret 0, which moves the caret to 1. Two Rights bring it to 3, just behind the
    // comma, and Backspace removes the comma and leaves the caret at 2.
    window->key(character('-'));
    EXPECT_EQ(c->keys.getTypedText(), "-0,5");
    EXPECT_TRUE(window->key(arrow(KeyPress::rightKey)));
    EXPECT_TRUE(window->key(arrow(KeyPress::rightKey)));
    EXPECT_TRUE(window->key(arrow(KeyPress::backspaceKey)));
    EXPECT_EQ(c->keys.getTypedText(), "-05");
    // Goes in at caret 2, which gives "-0.5" with the caret at 3. The first Right then reaches the
    // end at 4 and the other two stay there.
    window->key(character('.'));
    for (int i = 0; i < 3; ++i)
        window->key(arrow(KeyPress::rightKey));
    EXPECT_EQ(c->keys.getTypedCaret(), 4) << "Right at the end stays there";
    EXPECT_TRUE(window->key(arrow(KeyPress::returnKey)));
    // The expected value passes through the same grid function as the commit, so the test does not
    // depend on how -0.5 is rounded as a float.
    EXPECT_EQ(plain(20), snapToStepGrid(20, 0, -0.5f));

    window->key(character('7'));
    const float before = plain(20);
    EXPECT_TRUE(window->key(arrow(KeyPress::upKey)));
    EXPECT_TRUE(c->keys.getTypedText().isEmpty()) << "Up leaves the entry and steps";
    EXPECT_GT(plain(20), before);
}

// The arrow keys step every continuous control of the product, each of its own kind (slider or
// number box): from a value inside the range Up moves it up by at most one standard step and Down
// takes it back. The decibel controls step a tenth finer than they show: their standard grid (half a
// decibel, one for Noise) lies over the tenths of the display, and Up once stayed where it was.
// Then the decibel controls in numbers: presses, Shift for the coarse step, Command for the finest.
TEST_F(Window, ArrowsStepEveryContinuousControlByItsGrid)
{
    auto controls = ControlHarness::makeProductControls(
        [this](unsigned i) -> RivetAudioParameter& { return processor.parameter(int(i)); });
    // Every press is released at once. Without that the next one would be an auto-repeat of a held
    // key and not a press of its own.
    const auto press = [this](int code, ModifierKeys m = {}) {
        window->key(arrow(code, m));
        window->keyRelease();
    };
    for (auto& c : controls)
    {
        const auto& d = c->description;
        if (d.controlType != RivetControlType::slider && d.controlType != RivetControlType::number)
            continue;
        const int index = int(c->parameterIndex);
        SCOPED_TRACE(d.name);
        window->add(*c, c->description.bounds.toNearestInt());
        // A point at 37 percent of the range leaves room both above and below. It is snapped to
        // the grid first, because Down can return exactly to the start only if the start is a grid
        // point.
        const float start = snapToStepGrid(index, granularityStandard, plainFromNormalised(index, 0.37f));
        c->setParameterFromPlainValue(false, start);
        show(*c);
        window->focus(*c);
        ASSERT_TRUE(c->hasKeyboardFocus(false));
        press(KeyPress::upKey);
        // The step is asked for at the start value, since its size may depend on where in the
        // range the value lies.
        const float step = float(stepRatioForValue(index, granularityStandard, start).value());
        EXPECT_GT(plain(index), start);
        // The factor allows for float rounding in the difference of the two values.
        EXPECT_LE(plain(index) - start, step * 1.0001f);
        show(*c);
        press(KeyPress::downKey);
        EXPECT_EQ(plain(index), start);
        window->focus(window->editor);
    }

    const struct
    {
        int index;
        float start;
        ModifierKeys modifiers;
        int code, presses;
        // Ten presses of 0.5 take -6 to -1. Sixty would reach 24 and stop at 12. Shift steps by 3,
        // so two presses give 6, and Command steps by 0.1, so three Lefts give -6.3. The last case
        // starts off the coarse grid and goes to the next grid point, 0, instead of a full 3 down
        // to -2.
        float expected;
    } cases[] = {
        {param::inputGain, -6.0f, {}, KeyPress::upKey, 10, -1.0f},
        {param::inputGain, -6.0f, {}, KeyPress::rightKey, 60, 12.0f}, // stops at the top
        {param::outputGain, 0.0f, {}, KeyPress::downKey, 3, -1.5f},
        {param::outputGain, 0.0f, ModifierKeys::shiftModifier, KeyPress::upKey, 2, 6.0f},
        {param::loFiNoiseGain, -6.0f, {}, KeyPress::upKey, 4, -2.0f},
        {param::loFiNoiseGain, -6.0f, ModifierKeys::commandModifier, KeyPress::leftKey, 3, -6.3f},
        {param::preprocessInputGain, 0.0f, {}, KeyPress::upKey, 5, 2.5f},
        {param::postprocessOutputGain, 1.0f, ModifierKeys::shiftModifier, KeyPress::downKey, 1, 0.0f},
    };
    for (const auto& k : cases)
    {
        // The list is addressed by parameter index. The loop above has already put these controls
        // in the window, which it does for sliders and number boxes only, so a case of another
        // kind could not take the focus.
        auto& c = *controls.at(size_t(k.index));
        SCOPED_TRACE(c.description.name);
        c.setParameterFromPlainValue(false, k.start);
        show(c);
        window->focus(c);
        for (int i = 0; i < k.presses; ++i)
        {
            press(k.code, k.modifiers);
            // Without this each press would start again from the value shown at first, and several
            // presses would amount to one.
            show(c);
        }
        EXPECT_NEAR(plain(k.index), k.expected, 1e-4f) << k.presses << " presses from " << k.start;
    }
}

TEST_F(Window, PopupClickGoesToTheEditorAndChangesNothing)
{
    auto c = place<DragKind>(2);
    processor.clearEvents();
    // The last argument makes it a popup click. The control passes it on to the editor and ends
    // its own handling before it marks the mouse as down.
    window->click(at(*c, 40, 100), t, true);
    EXPECT_EQ(window->editor.pressesReceived, 1);
    EXPECT_FALSE(c->pointer.mouseIsDown);
    EXPECT_TRUE(processor.events.empty());
}

TEST_F(Window, DoubleClickResetsOrTakesTheFocusByMode)
{
    auto c = place<DragKind>(20);
    c->setParameterFromPlainValue(false, 40.0f);
    show(*c);
    window->click(at(*c, 50, 25), t);
    // 100 ms after the first click at the same point, which JUCE counts as a double click.
    window->click(at(*c, 50, 25), t + 100);
    EXPECT_EQ(plain(20), 0.0f) << "reset to the default";
    EXPECT_EQ(processor.parameter(param::sidechainTilt).gestureCount(gestureFromPointer), 0);

    c->setParameterFromPlainValue(false, 40.0f);
    c->keyboardFocusMode.store(1);
    c->setMouseClickGrabsKeyboardFocus(false); // as the editor does in double-click mode
    // The clicks above may have left the focus on the control. It has to start elsewhere, or the
    // check after the single click would say nothing.
    window->focus(window->editor);
    // 1000 ms on, so it does not join the pair above. The next click, 100 ms later, completes a
    // new double click.
    window->click(at(*c, 50, 25), t + 1000);
    EXPECT_TRUE(window->editor.hasKeyboardFocus(false)) << "a single click does not focus the control";
    window->click(at(*c, 50, 25), t + 1100);
    EXPECT_EQ(plain(20), 40.0f) << "no reset";
    EXPECT_TRUE(c->hasKeyboardFocus(false)) << "typed entry starts";
}

TEST_F(Window, MidiLearnMakesPressesAndWheelInert)
{
    auto c = place<DragKind>(20);
    c->midiLearnActive.store(true);
    processor.clearEvents();
    window->press(at(*c, 50, 25), t);
    // The drag has to be ignored as well: the press was refused, so there is no anchor from which
    // to measure it.
    window->drag(at(*c, 90, 25), t + 20);
    window->release(at(*c, 90, 25), t + 40);
    window->wheel(at(*c, 50, 25), t + 100, MouseWheelDetails{0.0f, 0.5f, false, false, false});
    EXPECT_FALSE(c->pointer.mouseIsDown);
    EXPECT_TRUE(processor.events.empty());
}

TEST_F(Window, ModifierClicksNegateOrReset)
{
    auto out = place<DragKind>(5); // bipolar
    out->setParameterFromPlainValue(false, 6.0f);
    show(*out);
    processor.clearEvents();
    window->setModifiers(ModifierKeys::altModifier | ModifierKeys::shiftModifier);
    window->click(at(*out, 40, 100), t);
    EXPECT_EQ(plain(5), -6.0f);
    // The whole click, press and release, gives the host one gesture and not one for each half.
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 5), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 5), 1);
    show(*out);
    window->setModifiers(ModifierKeys::altModifier);
    // A second after the last click, so that it is not a double click, which would reset the value
    // too and hide what Alt does.
    window->click(at(*out, 40, 100), t + 1000);
    EXPECT_EQ(plain(5), 0.0f);

    auto amount = place<DragKind>(2); // not bipolar: Alt+Shift resets
    amount->setParameterFromPlainValue(false, 80.0f);
    show(*amount);
    window->setModifiers(ModifierKeys::altModifier | ModifierKeys::shiftModifier);
    // Turning 80 into its negative makes no sense for a parameter that is not bipolar, so the same
    // keys bring it to its default, 50.
    window->click(at(*amount, 40, 100), t + 2000);
    EXPECT_EQ(plain(2), 50.0f);
    window->setModifiers({});
}

TEST_F(Window, DragsMapPixelsAndReanchorOnModifierChanges)
{
    auto mix = place<DragKind>(6); // horizontal, active width 237
    mix->setParameterFromPlainValue(false, 0.0f);
    show(*mix);
    const Point<float> start = at(*mix, 100, 30);
    window->press(start, t);
    window->drag(start + Point<float>(100, 0), t + 10);
    // 237 pixels from the press is the whole active width, which stands for the whole range: from
    // 0 the normalised value reaches exactly 1.
    window->drag(start + Point<float>(237, 0), t + 20);
    window->release(start + Point<float>(237, 0), t + 30);
    EXPECT_EQ(processor.parameter(param::masterMix).getValue(), 1.0f);
    // The release clears the anchor, so a later drag cannot be measured from a press that is over.
    EXPECT_FALSE(mix->pointer.anchorPosition.isValid());

    auto amount = place<DragKind>(2); // vertical, active height 218
    amount->setParameterFromPlainValue(false, 50.0f);
    show(*amount);
    const Point<float> p = at(*amount, 40, 150);
    window->press(p, t + 100);
    window->drag(p + Point<float>(0, -30), t + 110);
    show(*amount);
    EXPECT_GT(plain(2), 50.0f) << "moving up raises the value";
    const float beforeShift = plain(2);
    window->setModifiers(ModifierKeys::shiftModifier);
    // Shift changes how far a pixel moves the value. Applied to the distance covered so far, the
    // new scale would make the value jump, so this event only takes a new anchor at -40.
    window->drag(p + Point<float>(0, -40), t + 120);
    EXPECT_EQ(plain(2), beforeShift) << "the first drag with Shift only re-anchors";
    // Still 10 pixels above the point of the press but 30 below the new anchor, so the value must
    // go down.
    window->drag(p + Point<float>(0, -10), t + 130);
    show(*amount);
    EXPECT_LT(plain(2), beforeShift) << "measured from the new anchor: 30 px down";
    window->setModifiers({});
    window->release(p, t + 140);
}

TEST_F(Window, WheelTimingAccumulationAndGridSwallowedSteps)
{
    auto tilt = place(20); // horizontal number box, -100..100
    processor.clearEvents();
    const Point<float> p = at(*tilt, 50, 25);
    // The fields are x motion, y motion, reversed, smooth and inertial. This motion is too small
    // to reach the next grid value by itself, yet an event of a plain wheel has to move the
    // control by one step.
    const MouseWheelDetails tiny{0.0f, 0.002f, false, false, false};
    window->wheel(p, t, tiny);
    const float afterFirst = plain(20);
    EXPECT_GT(afterFirst, 0.0f) << "the grid swallowed the motion: still one step";
    window->wheel(p, t, tiny);
    EXPECT_EQ(plain(20), afterFirst) << "same millisecond: ignored";

    const MouseWheelDetails smooth{0.0f, 0.002f, false, true, false}; // 0.256 px per event
    show(*tilt);
    processor.clearEvents();
    window->wheel(p, t + 1000, smooth);
    // 200 ms after the first event, so the 0.256 pixels gathered so far are dropped and the count
    // starts again with this event.
    window->wheel(p, t + 1200, smooth);
    EXPECT_TRUE(processor.events.empty()) << "a pause over 150 ms discards the accumulated motion";
    // 10 ms after the second event, so these two add up: 0.256 + 0.256 = 0.512.
    window->wheel(p, t + 1210, smooth);
    EXPECT_FALSE(processor.events.empty()) << "0.512 px passes the threshold";

    tilt->scrollEnabled.store(false);
    processor.clearEvents();
    window->wheel(p, t + 5000, MouseWheelDetails{0.0f, 0.5f, false, false, false});
    EXPECT_TRUE(processor.events.empty());
}

TEST_F(Window, TooltipInsideTheActiveAreaAndHoverMarkers)
{
    auto c = place(19); // active area (12, 13, 96, 26)
    window->move(at(*c, 50, 25), t);
    EXPECT_TRUE(c->hovering);
    EXPECT_TRUE(c->painter->data.staging.hovered);
    EXPECT_EQ(c->getTooltip(), c->tooltipText);
    // The active area spans x 12 to 108 and y 13 to 39, so (5, 5) lies on the control but outside
    // it, as does (50, 80) further down.
    window->move(at(*c, 5, 5), t + 10);
    EXPECT_TRUE(c->getTooltip().isEmpty()) << "outside the active area";
    window->move(at(*c, 50, 25), t + 20);
    window->press(at(*c, 50, 25), t + 30);
    window->release(at(*c, 50, 25), t + 40);
    // A move within the area is not enough to bring the tooltip back after a press. The pointer
    // has to leave and enter again, as the next two moves do.
    window->move(at(*c, 52, 25), t + 50);
    EXPECT_TRUE(c->getTooltip().isEmpty()) << "a press hides it until the pointer enters again";
    window->move(at(*c, 50, 80), t + 60);
    window->move(at(*c, 50, 25), t + 70);
    EXPECT_EQ(c->getTooltip(), c->tooltipText);

    c->tooltipsEnabled.store(false);
    window->move(at(*c, 5, 5), t + 80);
    window->move(at(*c, 50, 25), t + 90);
    EXPECT_TRUE(c->getTooltip().isEmpty());

    c->applyLanguageAndTheme({0, 0}, false);
    window->move(at(*c, 50, 80), t + 100);
    window->move(at(*c, 50, 25), t + 110);
    EXPECT_FALSE(c->painter->data.staging.hovered) << "markers off: never hovered";
}

TEST_F(Window, WheelDirectionScaleAndInertia)
{
    auto mix = place(6); // horizontal, active width 237
    const Point<float> p = at(*mix, 150, 30);
    struct Case
    {
        // Half a unit stands for 12.8 pixels. The reversed flag and the inverting option each turn
        // the sign, so together they cancel out. An inertial event counts half, 6.4, and Command a
        // quarter, 3.2.
        float deltaY;
        bool reversed, inertial, invertOption, command;
        float pixels; // the drag the event stands for
    } cases[] = {
        {0.5f, false, false, false, false, 12.8f}, {0.5f, true, false, false, false, -12.8f},
        {0.5f, false, true, false, false, 6.4f},   {0.5f, false, false, false, true, 3.2f},
        {0.5f, false, false, true, false, -12.8f}, {0.5f, true, false, true, false, 12.8f},
    };
    for (const auto& k : cases)
    {
        RivetControl::Options o;
        o.invertWheel = k.invertOption;
        // Placed at the same bounds as the first control, which served to find the point, and in
        // front of it, since JUCE puts a child added later on top. The wheel event therefore
        // reaches this one.
        auto c = place(6, o);
        c->setParameterFromPlainValue(false, 50.0f);
        const float v = processor.parameter(param::masterMix).getValue();
        window->setModifiers(k.command ? ModifierKeys::commandModifier : 0);
        // A full second between the cases keeps the timing rules of the wheel out of the result.
        t += 1000;
        window->wheel(p, t, MouseWheelDetails{0.0f, k.deltaY, k.reversed, false, k.inertial});
        // The step mode used for the expected value: 0 is the finest grid, which Command selects,
        // and 1 the standard one.
        const int mode = k.command ? 0 : 1;
        // The pixels become a share of the active width, 12.8 / 237 or about 0.054 of the range,
        // which is added to the start and then snapped to the grid.
        EXPECT_EQ(processor.parameter(param::masterMix).getValue(),
                  quantiseNormalised(param::masterMix, mode, v + k.pixels / 237.0f))
            << k.reversed << k.inertial << k.invertOption << k.command;
        window->editor.removeChildComponent(c.get());
    }
    window->setModifiers({});
}

TEST_F(Window, SlowSteppersWaitBetweenWheelSteps)
{
    auto d = parameterDescriptions().at(11);
    d.controlType = 13;
    // Built directly because place() cannot pass a changed description. Scrolling therefore has to
    // be switched on by hand below.
    auto c = std::make_unique<RivetControl>(&processor.parameter(param::wowFlutterSpeed), param::wowFlutterSpeed,
                                            RivetControl::Options{}, d);
    window->add(*c, d.bounds.toNearestInt());
    c->scrollEnabled.store(true);
    const Point<float> p = at(*c, 50, 30);
    const MouseWheelDetails notch{0.0f, 0.5f, false, false, false};
    window->wheel(p, t, notch);
    show(*c);
    EXPECT_EQ(plain(11), 1.0f);
    // 100 ms after the step, so a full notch is ignored. The one at 260 ms is past the wait and
    // steps again.
    window->wheel(p, t + 100, notch);
    show(*c);
    EXPECT_EQ(plain(11), 1.0f) << "within 150 ms of the last step";
    window->wheel(p, t + 260, notch);
    show(*c);
    EXPECT_EQ(plain(11), 2.0f);
}

TEST_F(Window, ClicksTapTempoOnRelease)
{
    auto d = parameterDescriptions().at(7);
    d.valueKind = 8;
    // The interval in seconds is multiplied by this scale to give the plain value: 0.5 s gives 5.
    d.tapTempoScale = 10.0f;
    RivetControl::Options o;
    o.tapTempo = true;
    o.tapOnClick = true;
    auto c = std::make_unique<RivetControl>(&processor.parameter(param::compAttack), param::compAttack, o, d);
    window->add(*c, d.bounds.toNearestInt());
    const Point<float> p = at(*c, 20, 60);
    window->click(p, t);
    window->click(p, t + 500);
    EXPECT_EQ(plain(7), 5.0f) << "0.5 s between the presses";
    // 300 ms after the last press, which alone would give 3. The expected 4 is the mean of the
    // intervals of 500 and 300 ms, and the tolerance leaves some room in how they are weighed.
    window->click(p, t + 800); // a double click: no reset with tap-on-click, and still a tap
    EXPECT_NEAR(plain(7), 4.0f, 0.2f);
    window->setModifiers(ModifierKeys::altModifier);
    const float before = plain(7);
    // On other controls an Alt click resets the value. Here it must do neither: no tap is counted
    // and the value stays.
    window->click(p, t + 1500);
    window->setModifiers({});
    EXPECT_EQ(plain(7), before) << "no tap with Alt";
}
