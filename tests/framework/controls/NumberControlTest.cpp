// Number control: options, drag span, focus ring, free and step drags through the window's peer.
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetNumberControl.h"
#include "framework/processor/RivetParameterValues.h"

#include "tests/support/ControlHarness.h"

#include <gtest/gtest.h>

#include <memory>

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::HostEvent;
using ControlHarness::ScopedTestClock;
using ControlHarness::TestEditorWindow;

namespace
{
// Returns a copy, so a test can change fields without touching the shared table. A negative index
// wraps to a huge size_t, which at() rejects with an exception.
RivetParameterDescription row(int index) { return parameterDescriptions().at(size_t(index)); }
} // namespace

TEST(NumberControlOptions, FromTheDescription)
{
    // The first four fields are inputs, the rest expected results. Neighbouring rows isolate one
    // input: rows 1 and 2 differ only in displayMode, which moves entryKind from 3 to 1, and rows
    // 4 and 5 only in controlType, which turns tapOnClick off while tap stays on.
    struct Case
    {
        int valueKind, displayMode, controlType;
        float tapFactor;
        int entryKind;
        bool tap, tapOnClick;
    } cases[] = {
        {5, 1, 6, 0.0f, 3, false, false}, {5, 0, 6, 0.0f, 1, false, false}, {4, 1, 6, 0.0f, 1, false, false},
        {8, 0, 6, 2.0f, 1, true, true},   {8, 0, 0, 2.0f, 1, true, false},
    };
    for (const auto& k : cases)
    {
        auto d = row(19);
        d.valueKind = k.valueKind;
        d.displayMode = k.displayMode;
        d.controlType = k.controlType;
        d.tapTempoScale = k.tapFactor;
        const auto o = RivetNumberControl::optionsFor(d);
        EXPECT_EQ(o.entryKind, k.entryKind);
        EXPECT_TRUE(o.gestureOnPress);
        EXPECT_FALSE(o.wrapAround);
        EXPECT_FALSE(o.invertWheel);
        EXPECT_EQ(o.tapTempo, k.tap);
        // Key repeat is expected to be ignored exactly when tap tempo is on, so this column needs
        // no field of its own.
        EXPECT_EQ(o.ignoreKeyRepeat, k.tap);
        EXPECT_EQ(o.tapOnClick, k.tapOnClick);
    }
}

// The window stays null here, so tests on this base may build and inspect controls but must not
// call place(). The processor is declared before the window because the window is built on it and
// has to be destroyed first.
struct NumberControl : ::testing::Test
{
    FixtureProcessor processor;
    ScopedTestClock clock;
    std::unique_ptr<TestEditorWindow> window;
    int64_t t = 200000;

    std::unique_ptr<RivetNumberControl> make(int index)
    {
        return std::make_unique<RivetNumberControl>(&processor.parameter(index), unsigned(index));
    }
    std::unique_ptr<RivetNumberControl> make(int index, RivetParameterDescription d)
    {
        return std::make_unique<RivetNumberControl>(&processor.parameter(index), unsigned(index), std::move(d));
    }
    void place(RivetNumberControl& c) { window->add(c, c.description.bounds.toNearestInt()); }
    // The value box is relative to the control, so its position is added to get window
    // coordinates. Call place() first, or the position does not yet come from the description.
    Point<float> centre(const RivetNumberControl& c) { return c.getPosition().toFloat() + c.valueBox.getCentre(); }
    float plain(int index) { return processor.parameter(index).plainValue(); }
    // Copies the parameter's current value into the control. Tests call it after setting a value
    // directly, so that the next press starts from a display that agrees with the parameter.
    void show(RivetControl& c) { c.setDisplayedValue(processor.parameter(int(c.parameterIndex)).getValue()); }
};

/// The same with the test editor window (skipped without an X display).
struct NumberControlWindow : NumberControl
{
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so the bodies can
        // use the window without a null check.
        if (!TestEditorWindow::available())
            GTEST_SKIP() << "no X display";
        window = std::make_unique<TestEditorWindow>(processor);
    }
};

TEST_F(NumberControl, ConstructionSpanRingAndCursor)
{
    auto tilt = make(20);
    EXPECT_EQ(tilt->valueBox, Rectangle<float>(12, 13, 88, 26));
    // The box is only 88 wide, yet the span is 124: narrow boxes get this minimum, while the
    // 200-pixel bar below uses its own width.
    EXPECT_EQ(tilt->dragSpan, 124.0f);
    EXPECT_EQ(tilt->options.entryKind, 1);
    EXPECT_EQ(tilt->getMouseCursor(), MouseCursor(MouseCursor::LeftRightResizeCursor));
    const auto& ring = *tilt->focusRingData;
    EXPECT_EQ(ring.id, 20);
    EXPECT_EQ(ring.shape, 0);
    EXPECT_EQ(ring.x, 12.0f);
    EXPECT_EQ(ring.y, 13.0f);
    EXPECT_EQ(ring.width, 88.0f);
    EXPECT_EQ(ring.height, 26.0f);
    EXPECT_EQ(ring.cornerRadius, 4.0f);
    EXPECT_TRUE(ring.visible);
    EXPECT_EQ(ring.colour[3], 1.0f);

    auto gain = make(22); // drawKind 9: the bracket ring, vertical drag
    EXPECT_EQ(gain->focusRingData->shape, 2);
    EXPECT_EQ(gain->getMouseCursor(), MouseCursor(MouseCursor::UpDownResizeCursor));
    gain->midiLearnActive.store(true);
    gain->updateMouseCursor();
    EXPECT_EQ(gain->getMouseCursor(), MouseCursor(MouseCursor::ParentCursor));

    auto bar = row(19);
    bar.lookVariant = 11;
    bar.activeBounds = {10, 10, 200, 30};
    auto wide = make(19, bar);
    EXPECT_EQ(wide->dragSpan, 200.0f);
    // The bar's ring is 2 pixels outside the active bounds at the sides and 2 inside at top and
    // bottom: x 10 - 2 = 8, width 200 + 4 = 204, y 10 + 2 = 12, height 30 - 4 = 26.
    EXPECT_EQ(wide->focusRingData->x, 8.0f);
    EXPECT_EQ(wide->focusRingData->y, 12.0f);
    EXPECT_EQ(wide->focusRingData->width, 204.0f);
    EXPECT_EQ(wide->focusRingData->height, 26.0f);

    auto still = row(19);
    still.suppressInitialFade = true;
    EXPECT_FALSE(make(19, still)->painter->animations[0].enabled.load());

    try
    {
        // An index equal to parameterCount is already out of range, and the constructor has to
        // throw even though the parameter pointer is null as well. FAIL() covers the case where
        // nothing is thrown.
        RivetNumberControl(nullptr, parameterCount);
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
}

TEST_F(NumberControlWindow, FreeDragCrossesTheRangeOverTheSpanInTheChosenMode)
{
    auto narrow = row(19);
    narrow.activeBounds = {12, 13, 78, 26}; // a 78-pixel box still needs 124 pixels
    auto c = make(19, narrow);
    place(*c);
    // Starting at the bottom makes the result depend on distance alone: 62 / 124 is half the
    // range, within 1 for grid snapping, and 124 / 124 is exactly the top.
    c->setParameterFromPlainValue(false, 0.0f);
    show(*c);
    const Point<float> p = centre(*c);
    window->press(p, t);
    window->drag(p + Point<float>(62, 0), t + 10);
    EXPECT_NEAR(plain(19), 50.0f, 1.0f);
    window->drag(p + Point<float>(124, 0), t + 20);
    EXPECT_EQ(plain(19), 100.0f);
    window->release(p + Point<float>(124, 0), t + 30);
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 19), 1) << "one press gesture";
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 19), 1);

    // Shift picks the coarse grid with the standard granularity and the standard grid with the coarse one.
    struct Case
    {
        int granularity;
        bool shift;
        int mode;
    } cases[] = {{0, false, 1}, {0, true, 2}, {1, false, 2}, {1, true, 1}};
    for (const auto& k : cases)
    {
        // The previous case left the value near 37 / 124 of the range, so each case goes back to
        // zero before it measures again.
        c->setParameterFromPlainValue(false, 0.0f);
        show(*c);
        c->granularity.store(k.granularity);
        window->setModifiers({});
        window->press(p, t + 1000);
        // Shift changes only after the press, so the press itself starts a plain drag and the grid
        // changes while the drag is under way.
        window->setModifiers(k.shift ? ModifierKeys::shiftModifier : 0);
        // With Shift the first drag re-anchors at the box centre; the second measures 37 px from there.
        window->drag(p + Point<float>(37, 0), t + 1010);
        // The half pixel down makes this a new position without changing the horizontal distance,
        // which stays 37.
        window->drag(p + Point<float>(37, 0) + Point<float>(0.0f, k.shift ? 0.5f : 0.0f), t + 1020);
        // 37 / 124 is about 0.298 before snapping. Mode 1 is the standard grid and mode 2 the
        // coarse one.
        const float expected = quantiseNormalised(param::sidechainExternal, k.mode, 37.0f / 124.0f);
        EXPECT_EQ(processor.parameter(param::sidechainExternal).getValue(), expected)
            << "granularity " << k.granularity << " shift " << k.shift;
        window->release(p, t + 1030);
        t += 2000;
    }
    window->setModifiers({});
}

TEST_F(NumberControlWindow, CommandDragTakesWholeStepsAndMovesTheAnchor)
{
    // Wow/Flutter Speed as a horizontal number box: one step (1 of 0..2) spans 62 pixels of the span.
    auto d = row(11);
    // The active width of 100 is below the minimum span, so 124 pixels cover the two steps. A step
    // then counts as three times its 62 pixels, which gives the divisor 186 used below.
    d.controlType = 6;
    d.stepping = 0;
    d.isHorizontal = true;
    d.bounds = {100, 100, 120, 40};
    d.activeBounds = {10, 5, 100, 30};
    auto c = make(11, d);
    place(*c);
    const Point<float> p = centre(*c);
    window->setModifiers(ModifierKeys::commandModifier);
    window->press(p, t);
    window->drag(p + Point<float>(92, 0), t + 10);
    EXPECT_EQ(plain(11), 0.0f) << "92 / 186 rounds to 0";
    // The 92-pixel drag took no step and so left the anchor at the press point; this distance is
    // still measured from there.
    window->drag(p + Point<float>(93, 0), t + 20);
    EXPECT_EQ(plain(11), 1.0f) << "93 / 186 = 0.5 rounds to 1";
    show(*c);
    // The anchor is stored relative to the control, hence the subtraction of its position.
    EXPECT_EQ(c->pointer.anchorPosition.get(), (p + Point<float>(93, 0)).toInt() - c->getPosition())
        << "the anchor follows";
    // Measured from the press point, 150 / 186 would round to 1 and take a second step. From the
    // moved anchor, 57 / 186 rounds to 0.
    window->drag(p + Point<float>(150, 0), t + 30);
    EXPECT_EQ(plain(11), 1.0f) << "57 px from the new anchor: not yet";
    window->release(p, t + 40);

    c->setParameterFromPlainValue(false, 0.0f);
    show(*c);
    window->press(p, t + 1000);
    // 279 / 186 = 1.5 rounds to 2, so a single event can take several steps. Command is still held
    // from the first drag.
    window->drag(p + Point<float>(279, 0), t + 1010);
    EXPECT_EQ(plain(11), 2.0f) << "one event 1.5 steps away takes two (halves away from zero)";
    window->release(p, t + 1020);

    // A step of at most one pixel: the divisor is 3, inside a dead zone of one pixel.
    auto tilt = make(20);
    place(*tilt);
    const Point<float> q = centre(*tilt);
    window->press(q, t + 2000);
    // JUCE reports a drag only from 4 px away from the press: move off the axis first.
    window->drag(q + Point<float>(0, 5), t + 2005);
    window->drag(q + Point<float>(1, 5), t + 2010);
    EXPECT_EQ(plain(20), 0.0f) << "1 px: dead zone";
    // Both distances count from the press, since the 1-pixel move took no step: 2 / 3 rounds to 1.
    window->drag(q + Point<float>(2, 5), t + 2020);
    const auto step = nextStepValue(param::sidechainTilt, true, 0.0f);
    EXPECT_EQ(plain(20), float(step.value())) << "2 px: one step";
    window->release(q, t + 2030);
    window->setModifiers({});
}

TEST_F(NumberControlWindow, DragAfterAConsumedModifierClickChangesNothing)
{
    auto c = make(20); // bipolar
    place(*c);
    c->setParameterFromPlainValue(false, 30.0f);
    show(*c);
    const Point<float> p = centre(*c);
    // Here the modifiers are down before the press, so the press itself is taken as a sign flip
    // instead of starting a drag.
    window->setModifiers(ModifierKeys::altModifier | ModifierKeys::shiftModifier);
    window->press(p, t);
    EXPECT_EQ(plain(20), -30.0f) << "sign flip inside the press gesture";
    // An invalid anchor marks the press as used up. Drags that follow have no point to measure
    // from and must leave the value alone.
    EXPECT_FALSE(c->pointer.anchorPosition.isValid());
    EXPECT_NO_THROW(window->drag(p + Point<float>(40, 0), t + 10));
    EXPECT_NO_THROW(window->drag(p + Point<float>(60, 0), t + 20));
    EXPECT_EQ(plain(20), -30.0f);
    window->release(p + Point<float>(60, 0), t + 30);
    window->setModifiers({});
    // The release must close the gesture that the press opened, even though no drag changed the
    // value.
    EXPECT_EQ(processor.parameter(param::sidechainTilt).gestureCount(gestureFromPointer), 0);
}

TEST_F(NumberControlWindow, WheelUsesTheDragSpan)
{
    auto c = make(20);
    place(*c);
    // The test switches scrolling on itself before sending the wheel event.
    c->scrollEnabled.store(true);
    // A notched event of 0.1 is 2.56 px: 2.56 / 124 of the range, snapped to the standard grid.
    window->wheel(centre(*c), t, MouseWheelDetails{0.0f, 0.1f, false, false, false});
    // The value was never set, so the sum starts from the middle of the range, 0.5. The wheel adds
    // 2.56 / 124, about 0.021, giving roughly 0.521 before snapping.
    EXPECT_EQ(processor.parameter(param::sidechainTilt).getValue(),
              quantiseNormalised(param::sidechainTilt, 1, 0.5f + 2.56f / 124.0f));
}
