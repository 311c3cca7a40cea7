// Sketch control (forwarding, hit area, focus modes, wheel, painting and its hook) and range control
// (keys, tab order, clicks, band, ring and opacity) on fixture rows.
#include "framework/controls/RivetRangeControl.h"
#include "framework/controls/RivetSketchControl.h"

#include "tests/framework/controls/ParamControlFixture.h"

#include <cmath>

using namespace juce;
using ControlHarness::HostEvent;

namespace
{
// The same index picks the description row, the parameter object and the host events to count, so
// the three always refer to one parameter.
constexpr int bound = 19; // a fixture sketch-control row on parameter 19

/// The wrapped component: records every pointer event in its own coordinates.
struct RecordingView : Component
{
    struct Seen
    {
        String kind;
        Point<float> position;
    };
    // Handlers append and do nothing else. No wheel handler is overridden, so a wheel event leaves
    // no entry here.
    void mouseMove(const MouseEvent& e) override { seen.push_back({"move", e.position}); }
    void mouseEnter(const MouseEvent& e) override { seen.push_back({"enter", e.position}); }
    void mouseExit(const MouseEvent& e) override { seen.push_back({"exit", e.position}); }
    void mouseDown(const MouseEvent& e) override { seen.push_back({"down", e.position}); }
    void mouseDrag(const MouseEvent& e) override { seen.push_back({"drag", e.position}); }
    void mouseUp(const MouseEvent& e) override { seen.push_back({"up", e.position}); }
    // Entries stay in arrival order and are never cleared, which lets a test check the first and
    // the last one.
    std::vector<Seen> seen;
};

// Works on a copy of the row, so the changes below stay out of the shared table; at() throws if
// the index lies beyond the table.
RivetParameterDescription sketchRow()
{
    auto d = parameterDescriptions().at(size_t(bound));
    d.controlType = 12;
    d.bounds = {100, 100, 120, 80};
    d.activeBounds = {0, 0, 120, 80};
    return d;
}
} // namespace

struct SketchControl : ParamControlTest
{
    // Belongs to the fixture because the control is given its address: controls made in a test
    // body are destroyed before this member is.
    RecordingView view;
    std::unique_ptr<RivetSketchControl> make()
    {
        return std::make_unique<RivetSketchControl>(&processor.parameter(bound), unsigned(bound), &view, sketchRow());
    }
    // The view goes in first and the control after it. The view's origin (50, 50) differs from the
    // control's (100, 100), so a position forwarded without conversion would show up as a wrong
    // number.
    void placeWithView(RivetSketchControl& c)
    {
        window->add(view, {50, 50, 300, 300});
        place(c);
        // A new painter's hit rectangle is zero and takes no pointer, so without this store no
        // press would reach the control.
        c.controlPainter->hitBounds.store(RivetRect16{0, 0, 120, 80});
    }
};

// Drives one complete gesture over the control and checks both sides of it: the view sees the
// events, while the parameter and the host see no change until the wheel is used.
TEST_F(SketchControl, ForwardsEveryEventAndLeavesTheParameter)
{
    OPEN_WINDOW_OR_SKIP();
    auto c = make();
    placeWithView(*c);
    const float before = plain(bound);
    processor.clearEvents();
    t += 1000;
    window->move({110, 120}, t);
    window->press({110, 120}, t + 10);
    window->drag({130, 140}, t + 20);
    window->release({130, 140}, t + 30);
    // The control ends at (220, 180), so this point is outside it and produces the closing exit
    // event.
    window->move({400, 400}, t + 40);
    std::vector<String> kinds;
    for (const auto& s : view.seen)
        kinds.push_back(s.kind);
    // Enter, down, drag, up and exit make five; further moves are allowed. The assertion also
    // stops the test before front() and back() could be called on an empty vector.
    ASSERT_GE(view.seen.size(), 5u);
    EXPECT_EQ(kinds.front(), "enter");
    EXPECT_EQ(kinds.back(), "exit");
    for (const auto& s : view.seen)
    {
        // The view's origin is subtracted from the window point: (110, 120) becomes (60, 70) for
        // the press, and (130, 140) becomes (80, 90) for the drag and the release. Positions of
        // enter, move and exit are not compared.
        const Point<float> expected = s.kind == "down" ? Point<float>(60, 70) : Point<float>(80, 90);
        if (s.kind == "down" || s.kind == "drag" || s.kind == "up")
        {
            EXPECT_EQ(s.position, expected) << s.kind << ": in the wrapped component's coordinates";
        }
    }
    EXPECT_EQ(plain(bound), before);
    EXPECT_EQ(processor.count(HostEvent::valueChanged, bound), 0);

    c->scrollEnabled.store(true);
    MouseWheelDetails wheel{0.0f, 0.5f, false, false, false};
    window->wheel({110, 120}, t + 1000, wheel);
    EXPECT_NE(plain(bound), before) << "the wheel still changes the parameter";
}

TEST_F(SketchControl, HitAreaIsTheRoundedRectangle)
{
    auto c = make();
    c->setBounds(0, 0, 120, 80);
    EXPECT_FALSE(c->hitTest(5, 5)) << "a new painter's zero rectangle takes nothing";
    c->controlPainter->hitBounds.store(RivetRect16{0, 0, 40, 40});
    c->controlPainter->cornerRadius.store(10.0f);
    // The corner arc has its centre at (10, 10) and radius 10. The point (1, 1) is about 12.7 away
    // from that centre, so it falls outside although the rectangle contains it.
    EXPECT_FALSE(c->hitTest(1, 1)) << "inside the corner's square, outside the arc";
    EXPECT_TRUE(c->hitTest(20, 20));
    c->controlPainter->cornerRadius.store(0.0f);
    EXPECT_TRUE(c->hitTest(1, 1));
    c->controlPainter->hidden.store(true);
    EXPECT_FALSE(c->hitTest(20, 20));
    // With this flag off the hidden state no longer matters, and the same point that was just
    // refused is accepted.
    c->hitOnlyWhenShown = false;
    EXPECT_TRUE(c->hitTest(20, 20));
}

// Compares rendered images with a baseline taken before the draw rectangle is set. The hook paints
// nothing itself, so a changed pixel must come from the control's own drawing.
TEST_F(SketchControl, HiddenDrawsNothingShownDrawsTextAndHook)
{
    auto c = make();
    setPlain(*c, 50.0f);
    c->animate(true);
    int hookCalls = 0;
    // Captures locals by reference, so it may only run while they exist; the test replaces it with
    // an empty hook before returning.
    c->controlPainter->setDrawHook([&](SkCanvas*, RivetSketchControl::ControlPainter* p) {
        ++hookCalls;
        EXPECT_EQ(p, c->controlPainter.get());
    });
    // What the base painter draws (the parameter's drawings) with nothing of the sketch control's own.
    const Image baseline = ControlHarness::renderPainter(*c->painter, 120, 80);
    ASSERT_EQ(hookCalls, 1) << "the hook runs whenever the painter is not hidden";
    c->controlPainter->drawBounds.store(RivetRect16{10, 10, 100, 30});
    c->controlPainter->cornerRadius.store(4.0f);
    c->controlPainter->hidden.store(true);
    // Counts pixels that differ from the baseline. With insideOnly, one pixel outside the
    // rectangle already adds 1000000, while the 100 by 30 inside can add 3000 at most, so one
    // number answers both questions.
    auto differing = [&baseline](const Image& image, bool insideOnly) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y) != baseline.getPixelAt(x, y))
                {
                    // Half-open form of the draw rectangle {10, 10, 100, 30}: x runs from 10 to
                    // 109 and y from 10 to 39.
                    const bool inside = x >= 10 && x < 110 && y >= 10 && y < 40;
                    n += insideOnly && !inside ? 1000000 : 1;
                }
        return n;
    };
    EXPECT_EQ(differing(ControlHarness::renderPainter(*c->painter, 120, 80), false), 0) << "hidden: nothing";
    EXPECT_EQ(hookCalls, 1) << "hidden: no hook";
    c->controlPainter->hidden.store(false);
    const int changed = differing(ControlHarness::renderPainter(*c->painter, 120, 80), true);
    EXPECT_GT(changed, 0) << "the value text";
    EXPECT_LT(changed, 1000000) << "clipped to the rounded rectangle";
    EXPECT_EQ(hookCalls, 2);
    c->controlPainter->setDrawHook({});
    ControlHarness::renderPainter(*c->painter, 120, 80);
    EXPECT_EQ(hookCalls, 2);
}

TEST_F(SketchControl, FocusByModeAndTooltip)
{
    OPEN_WINDOW_OR_SKIP();
    auto c = make();
    placeWithView(*c);
    c->keyboardFocusMode.store(1);
    // Otherwise JUCE would move the focus on the first click, and the mode could not be told apart
    // from single-click focus.
    c->setMouseClickGrabsKeyboardFocus(false); // as the editor does in double-click mode
    // Gives the focus a known holder, so the checks show whether the click took it away.
    window->editor.grabKeyboardFocus();
    t += 1000;
    window->click({110, 120}, t);
    EXPECT_FALSE(c->hasKeyboardFocus(false)) << "a single click in double-click mode";
    EXPECT_TRUE(window->editor.hasKeyboardFocus(false));
    // Only 100 ms after the first click at the same place, so the pair counts as a double click;
    // the 1000 ms steps elsewhere keep clicks separate.
    window->click({110, 120}, t + 100);
    EXPECT_TRUE(c->hasKeyboardFocus(false)) << "the double click focuses the control";

    c->keyboardFocusMode.store(0);
    c->setMouseClickGrabsKeyboardFocus(true);
    window->editor.grabKeyboardFocus();
    t += 1000;
    window->click({110, 120}, t);
    EXPECT_TRUE(c->hasKeyboardFocus(false));

    const String name = String::fromUTF8(c->description.name);
    c->updateValueText();
    EXPECT_EQ(c->tooltipText, name);
    c->showValueInTooltip = true;
    // The flag takes effect when the text is rebuilt, hence the second call. Only the prefix is
    // compared, so the value's format is left open.
    c->updateValueText();
    EXPECT_TRUE(c->tooltipText.startsWith(name + ": "));
}

// ---- range control

namespace
{
constexpr int lowIndex = 6, highIndex = 7;

// Both rows start from the low parameter's row and therefore share its geometry; index and
// partners are what tell them apart. A partner of -1 means there is none.
RivetParameterDescription rangeRow(int index, int partnerUp, int partnerDown)
{
    auto d = parameterDescriptions().at(size_t(lowIndex)); // Master Mix's horizontal geometry
    d.index = index;
    d.rangeUpperPartner = partnerUp;
    d.rangeLowerPartner = partnerDown;
    d.handleSize = 40;
    return d;
}
} // namespace

struct RangeControl : ParamControlTest
{
    std::unique_ptr<RivetRangeControl> make()
    {
        // The rows point at each other: the low one names 7 as its upper partner, the high one
        // names 6 as its lower partner.
        auto low = rangeRow(lowIndex, highIndex, -1);
        auto high = rangeRow(highIndex, -1, lowIndex);
        auto lowParameter = &processor.parameter(lowIndex);
        auto highParameter = &processor.parameter(highIndex);
        return std::make_unique<RivetRangeControl>(lowParameter, unsigned(lowIndex), low, highParameter,
                                                   unsigned(highIndex), high);
    }
    void placeRange(RivetRangeControl& r) { window->add(r, {0, 290, 395, 60}); }
    /// A click between the sliders' halves reaches the range control itself, which takes the focus.
    void focusByClick()
    {
        t += 1000;
        // Less the control's origin (0, 290) this is (200, 30), the line where the low slider's
        // bounds end and the high slider's begin.
        window->click({200, 320}, t);
    }
};

TEST_F(RangeControl, ConstructionLayoutAndBadIndex)
{
    auto r = make();
    r->setBounds(0, 290, 395, 60);
    EXPECT_EQ(r->lowSlider->getBounds(), Rectangle<int>(0, 0, 395, 30));
    EXPECT_EQ(r->highSlider->getBounds(), Rectangle<int>(0, 30, 395, 30));
    EXPECT_EQ(r->focusRingData->id, lowIndex);
    EXPECT_EQ(r->focusRingData->margin, 2.5f);
    EXPECT_TRUE(r->getWantsKeyboardFocus());

    try
    {
        // Indices 24 and 25 must be refused by the constructor. FAIL() is reached only if nothing
        // was thrown, and the message is compared word for word.
        RivetRangeControl(nullptr, 24, nullptr, 25);
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
}

TEST_F(RangeControl, KeysMoveBothSlidersAndTabStaysInside)
{
    OPEN_WINDOW_OR_SKIP();
    auto r = make();
    placeRange(*r);
    r->grabKeyboardFocus();
    EXPECT_TRUE(window->editor.hasKeyboardFocus(false)) << "focus set directly is passed on";
    focusByClick();
    ASSERT_TRUE(r->hasKeyboardFocus(false));
    // Drops events from placing and clicking, so the order collected below comes from the arrow
    // key alone.
    processor.clearEvents();
    window->key(KeyPress(KeyPress::rightKey));
    window->keyRelease();
    std::vector<int> order;
    for (const auto& e : processor.events)
        if (e.kind == HostEvent::valueChanged)
            order.push_back(e.index);
    ASSERT_EQ(order.size(), 2u) << "one step each";
    EXPECT_EQ(order[0], lowIndex);
    EXPECT_EQ(order[1], highIndex);

    window->key(KeyPress(KeyPress::tabKey));
    EXPECT_TRUE(r->highSlider->hasKeyboardFocus(false)) << "Tab inside goes to the high slider";

    // The Tab before this moved the focus into a slider; each key case has to start from the range
    // control itself.
    focusByClick();
    window->key(KeyPress(KeyPress::tabKey, ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE(r->lowSlider->hasKeyboardFocus(false)) << "exactly Shift: the previous one";
    focusByClick();
    window->key(KeyPress(KeyPress::tabKey, ModifierKeys(ModifierKeys::shiftModifier | ModifierKeys::altModifier), 0));
    EXPECT_TRUE(r->highSlider->hasKeyboardFocus(false)) << "Shift with Alt counts as plain Tab";

    focusByClick();
    window->key(KeyPress(KeyPress::escapeKey));
    EXPECT_TRUE(window->editor.hasKeyboardFocus(false)) << "Escape hands the focus to the editor";

    RivetRangeControl::RivetKeyboardFocusTraverser traverser(r->lowSlider.get(), r->highSlider.get());
    EXPECT_EQ(traverser.getDefaultComponent(r.get()), r->lowSlider.get());
    // With the high slider refusing focus, the traverser returns null and does not fall back to
    // the low one.
    r->highSlider->setWantsKeyboardFocus(false);
    EXPECT_EQ(traverser.getNextComponent(nullptr), nullptr);
}

TEST_F(RangeControl, ClicksRingAndOpacity)
{
    OPEN_WINDOW_OR_SKIP();
    auto r = make();
    placeRange(*r);
    const int before = window->editor.pressesReceived;
    // Built by hand and passed straight to mouseDown, so the right press is tested without the
    // window's event routing.
    const MouseEvent right(Desktop::getInstance().getMainMouseSource(), {200, 30},
                           ModifierKeys(ModifierKeys::rightButtonModifier), MouseInputSource::defaultPressure, 0, 0, 0,
                           0, r.get(), r.get(), Time(), {200, 30}, Time(), 1, false);
    r->mouseDown(right);
    EXPECT_EQ(window->editor.pressesReceived, before + 1) << "the context menu is the editor's";
    EXPECT_FALSE(r->pressed.load());

    bool self = false, children = false;
    r->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self && children);
    r->lowSlider->setEnabled(false);
    r->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children) << "a disabled low slider stops the interception";
    r->lowSlider->setEnabled(true);

    // Ends both glides by setting their progress to 1, then animates the sliders before the range
    // control, so the ring is worked out from boxes already in their final place.
    auto showBoth = [&](float low, float high) {
        r->lowSlider->setDisplayedValue(low);
        r->highSlider->setDisplayedValue(high);
        for (auto* s : {r->lowSlider.get(), r->highSlider.get()})
        {
            s->painter->animations[0].progress.store(1.0f);
            s->animate(true);
        }
        r->animate(true);
    };
    showBoth(0.2f, 0.8f);
    EXPECT_TRUE(r->focusRingData->visible);
    // The ring spans the distance between the values: 0.8 - 0.2 = 0.6 of the 237-pixel track,
    // about 142 pixels.
    EXPECT_NEAR(r->focusRingData->width, 0.6f * 237.0f, 0.5f);
    EXPECT_EQ(r->focusRingData->height, 11.0f);
    showBoth(0.6f, 0.6f);
    EXPECT_FALSE(r->focusRingData->visible) << "high at low: no ring";

    processor.parameter(lowIndex).enabled.store(false);
    r->lowSlider->refreshParameterState();
    r->animate(true);
    // An opacity of 0.4 is 102 in 255ths; rounding to whole steps avoids comparing floats exactly.
    EXPECT_EQ(std::lround(r->getAlpha() * 255.0f), 102);
}
