// Slider (box placement and glide, presses on the track and the scale marks, free and step drags,
// hit halves of the range modes) and toggle (press, release flip, sweep, keys, edges, missing
// rectangles) through the editor window.
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetIndexedControl.h"
#include "framework/controls/RivetSlider.h"
#include "framework/controls/RivetToggle.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "framework/processor/RivetParameterValues.h"

#include "tests/framework/controls/ParamControlFixture.h"

#include <string>
#include <vector>

using namespace juce;
using ControlHarness::HostEvent;

namespace
{
// The track ends at 54 + 218 = 272, so value 1 lies at y = 54 and value 0 at y = 272; the pixel
// numbers in the slider tests follow from this.
constexpr int inputGain = param::inputGain; // vertical, track (0, 54, 79, 218) in a 79 by 290 control at (0, 0)
constexpr int masterMix = param::masterMix; // horizontal, track (79, 0, 237, 60) in a 395 by 60 control at (0, 290)
constexpr int attack = param::compAttack;   // vertical, track (0, 18, 56, 109)
// Choice 0 covers x from 18 to 53 and choice 1 from 59 to 94, which leaves a 6-pixel gap belonging
// to neither.
constexpr int stereoLink = param::compStereoLink; // toggle, rectangles (18, 13, 35, 22), (59, 13, 35, 22)
} // namespace

struct SliderControl : ParamControlTest
{
    // Mode 0 is the plain slider; modes 1 and 2 are the low and the high half of a range pair.
    std::unique_ptr<RivetSlider> make(int index, int mode = 0)
    {
        return std::make_unique<RivetSlider>(&processor.parameter(index), unsigned(index), mode, 0u);
    }
    /// Shows `normalised` and lets the box glide to its end.
    void showValue(RivetSlider& s, float normalised)
    {
        s.setDisplayedValue(normalised);
        // A new displayed value starts a glide in slot 0. Setting its progress to 1 makes the next
        // animate() put the box at its target and not part of the way there.
        s.painter->animations[0].progress.store(1.0f);
        s.animate(true);
    }
    Point<float> boxCentre(const RivetSlider& s) { return s.boxCentreInParent(); }
};

// Checks the resting places of the box for a vertical and a horizontal slider, then stops a glide
// halfway to check the interpolation.
TEST_F(SliderControl, BoxFollowsTheValueAlongTheTrack)
{
    auto in = make(inputGain);
    EXPECT_EQ(in->layout.boxWidth, 51.0f);
    EXPECT_EQ(in->layout.boxHeight, 20.0f);
    EXPECT_EQ(make(attack)->layout.boxWidth, 34.0f);
    showValue(*in, 1.0f);
    EXPECT_FLOAT_EQ(boxCentre(*in).y, 54.0f);
    EXPECT_FLOAT_EQ(boxCentre(*in).x, 39.5f);
    showValue(*in, 0.0f);
    EXPECT_FLOAT_EQ(boxCentre(*in).y, 272.0f);
    EXPECT_EQ(in->sliderPainter->box.load(), RivetRect16::from(in->box)) << "the painter has the same box";

    auto mix = make(masterMix);
    mix->setBounds(mix->description.bounds.toNearestInt());
    showValue(*mix, 0.5f);
    // The track starts at 79 and is 237 wide, so value 0.5 lies at 79 + 118.5 = 197.5.
    EXPECT_FLOAT_EQ(mix->box.getCentreX(), 197.5f);
    EXPECT_NEAR(boxCentre(*mix).x, 197.5f, 1e-4f) << "the tilt turns about the box centre";
    EXPECT_NEAR(boxCentre(*mix).y, 290.0f + 30.0f, 1e-4f);

    // The glide: while slot 0 runs, the box moves by the smoothing coefficient.
    auto& slot = in->painter->animations[0];
    // Closes the earlier animation, so the running flag checked below can only come from the new
    // value.
    in->painter->finishAnimationFrame();
    in->setDisplayedValue(1.0f);
    ASSERT_TRUE(slot.running.load());
    slot.progress.store(0.5f);
    in->animate(true);
    const float c0 = slot.smoothingCoefficient.load();
    // The coefficient is the share of the old distance that remains: 1 would leave the box at 272,
    // 0 would put it at 54, and 0.25 would give 54 + 54.5 = 108.5.
    EXPECT_NEAR(in->box.getCentreY(), 54.0f + c0 * (272.0f - 54.0f), 1e-3f);
    EXPECT_EQ(slot.durationMs.load(), 100.0f) << "a change from elsewhere glides over 100 ms";
}

// A press inside a scale mark takes the mark's value; on the mark's edge, or with the command
// modifier held, the value follows the pointer instead.
TEST_F(SliderControl, PressesOnTheTrackAndTheScaleMarks)
{
    OPEN_WINDOW_OR_SKIP();
    auto in = make(inputGain);
    place(*in);
    struct Case
    {
        float y;
        int modifiers;
        // NaN cannot be a real expected value, so it can mark the cases without a jump; it has to
        // be tested with isnan because NaN compares unequal even to itself.
        float expectedPlain; // NaN: the box moves under the pointer
    } cases[] = {
        {126.0f, 0, 0.0f},                                        // inside the 0 dB mark
        {118.66666f, 0, std::numeric_limits<float>::quiet_NaN()}, // on its edge: no jump
        {126.0f, ModifierKeys::commandModifier, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& k : cases)
    {
        // Every case starts from -24, away from the mark's 0, so a jump to the mark cannot be
        // confused with an unchanged value.
        setPlain(*in, -24.0f);
        showValue(*in, processor.parameter(inputGain).getValue());
        window->setModifiers(k.modifiers);
        t += 1000;
        window->press({39.5f, k.y}, t);
        if (std::isnan(k.expectedPlain))
        {
            // The command modifier also changes the rounding: mode 0 with it, mode 1 without.
            const int mode = k.modifiers == ModifierKeys::commandModifier ? 0 : 1;
            // The pointer counts in whole pixels: 118.67 is cut to 118, giving (272 - 118) / 218,
            // about 0.706, before quantising.
            const float expected = quantiseNormalised(inputGain, mode, (272.0f - float(int(k.y))) / 218.0f);
            EXPECT_NEAR(processor.parameter(inputGain).getValue(), expected, 1e-6f) << "y " << k.y;
            EXPECT_NE(plain(inputGain), 0.0f);
        }
        else
            EXPECT_EQ(plain(inputGain), k.expectedPlain);
        window->release({39.5f, k.y}, t + 10);
    }
    window->setModifiers({});

    // The drag continues from the mark's value.
    setPlain(*in, -24.0f);
    showValue(*in, processor.parameter(inputGain).getValue());
    t += 1000;
    window->press({39.5f, 126.0f}, t);
    // Moving up 54.5 of 218 pixels adds 0.25 to the normalised value. It is added to the value of
    // the mark, not to the pointer's own position on the track.
    window->drag({39.5f, 126.0f - 54.5f}, t + 10);
    EXPECT_FLOAT_EQ(processor.parameter(inputGain).getValue(),
                    quantiseNormalised(inputGain, 1, normalisedFromPlain(inputGain, 0.0f) + 0.25f));
    window->release({39.5f, 71.5f}, t + 20);
}

// Covers a free drag over the whole horizontal track, then a drag with the command modifier, which
// moves the value in display steps.
TEST_F(SliderControl, DragsFreeAndInDisplaySteps)
{
    OPEN_WINDOW_OR_SKIP();
    auto mix = make(masterMix);
    place(*mix);
    setPlain(*mix, 0.0f);
    showValue(*mix, processor.parameter(masterMix).getValue());
    // Starting at the box's centre makes the value change only by the distance dragged.
    const Point<float> start = boxCentre(*mix);
    t += 1000;
    window->press(start, t);
    window->drag(start + Point<float>(120, 0), t + 10);
    mix->animate(true);
    EXPECT_EQ(mix->painter->animations[0].durationMs.load(), 50.0f) << "the box follows a drag over 50 ms";
    // 237 pixels is the full track length, so the value goes from 0 to its maximum of 100.
    window->drag(start + Point<float>(237, 0), t + 20);
    EXPECT_EQ(plain(masterMix), 100.0f);
    window->release(start + Point<float>(237, 0), t + 30);
    // One begin and one end for the whole press, however many drag events lie between them.
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, masterMix), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, masterMix), 1);

    auto at = make(attack);
    place(*at);
    setPlain(*at, 1.0f);
    showValue(*at, processor.parameter(attack).getValue());
    const Point<float> centre = boxCentre(*at);
    window->setModifiers(ModifierKeys::commandModifier);
    t += 1000;
    window->press(centre, t);
    // Held over 300 ms, JUCE counts the motion as a drag below its 4-pixel threshold.
    window->drag(centre - Point<float>(0, 2), t + 400);
    EXPECT_EQ(plain(attack), 1.0f) << "2 px: less than half a step";
    window->drag(centre - Point<float>(0, 3), t + 410);
    // Two pixels are under half a step and three are enough for one, so a step here is between 4
    // and 6 pixels long. The expected value is the next step up from 1, snapped to the displayed
    // precision.
    const StepRatio step = nextStepValue(attack, true, 1.0f);
    EXPECT_FLOAT_EQ(plain(attack), snapToDisplayPrecision(attack, 1.0f + float(step.value()))) << "3 px: one step";
    window->release(centre, t + 30);
    window->setModifiers({});
}

TEST_F(SliderControl, RangeModesTakeTheirHalf)
{
    auto d = row(masterMix);
    // Both sliders use the same parameter and row, so only the mode can make their hit areas
    // differ.
    auto low = std::make_unique<RivetSlider>(&processor.parameter(masterMix), unsigned(masterMix), 1, 40u, d);
    auto high = std::make_unique<RivetSlider>(&processor.parameter(masterMix), unsigned(masterMix), 2, 40u, d);
    EXPECT_EQ(low->layout.labelGap, 11.0f);
    EXPECT_EQ(low->focusRingData->margin, 2.5f);
    low->setBounds(0, 0, 395, 60);  // split line at 30: the low slider takes y < 24.5
    high->setBounds(0, 0, 395, 60); // the high one y >= 35.5
    // The band from 24.5 to 35.5 belongs to neither slider. It is 11 pixels high, centred on the
    // split line, so 24 and 36 hit while 25 and 35 miss.
    EXPECT_TRUE(low->hitTest(100, 24));
    EXPECT_FALSE(low->hitTest(100, 25));
    EXPECT_FALSE(high->hitTest(100, 35));
    EXPECT_TRUE(high->hitTest(100, 36));
}

namespace
{
/// Whether the convex outline `box` and the rectangle `r` share any area: a corner of one inside the
/// other, or crossing edges.
bool overlaps(const Path& box, const Rectangle<float>& r)
{
    // A cheap rejection: if the bounding rectangles do not meet, the outlines cannot either.
    if (!box.getBounds().intersects(r))
        return false;
    std::vector<Point<float>> corners;
    // Takes the end point of each straight segment; closePath carries no point of its own. A
    // curved outline would not work here, since x1 and y1 would then be a control point.
    for (Path::Iterator i(box); i.next();)
        if (i.elementType != Path::Iterator::closePath)
            corners.push_back({i.x1, i.y1});
    const Point<float> rc[] = {r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft()};
    for (const auto& c : corners)
        if (r.contains(c))
            return true;
    for (const auto& c : rc)
        if (box.contains(c))
            return true;
    // Needed for shapes that cross like a plus sign, where neither has a corner inside the other.
    // The modulo joins the last corner back to the first.
    for (std::size_t i = 0; i < corners.size(); ++i)
        for (int j = 0; j < 4; ++j)
            if (Line<float>(corners[i], corners[(i + 1) % corners.size()])
                    .intersects(Line<float>(rc[j], rc[(j + 1) % 4])))
                return true;
    return false;
}
} // namespace

// A value box at either end of its travel never covers a printed label: its own, its group's or a
// neighbour's. The labels come from the built drawing description (ink bounds, canvas pixels), the
// boxes from real sliders showing 0 and 1, as the painter transforms them (the horizontal ones
// tilted; the box's outline, not its bounds).
TEST_F(SliderControl, ValueBoxesAtTheEndsLeaveTheLabelsClear)
{
    const auto document = RvDrawingJSON::getShared()->document();
    // Without the drawing description there would be no labels to compare with.
    ASSERT_FALSE(document->is_null());
    struct Label
    {
        std::string text;
        Rectangle<float> ink;
    };
    std::vector<Label> labels;
    // Reads each entry's bounds as x, y, width and height and shifts them by the origin, so all
    // labels end up in canvas pixels. A missing "bounds" throws, while a missing "label" only
    // leaves the text empty.
    const auto collect = [&](const nlohmann::json& list, Point<float> origin) {
        for (const auto& entry : list)
        {
            const auto& b = entry.at("bounds");
            labels.push_back({entry.value("label", ""), Rectangle<float>(b[0].get<float>(), b[1].get<float>(),
                                                                         b[2].get<float>(), b[3].get<float>())
                                                            + origin});
        }
    };
    // These two lists already use canvas coordinates and get a zero origin; the parameter labels
    // below are relative to their control and need its position added.
    collect(rvLookup(*document, {"clump-labels", "en"}), {});
    collect(rvLookup(*document, {"clump-labels-adv", "en"}), {});
    for (const auto& d : parameterDescriptions())
        collect(rvLookup(*document, {"param-labels", std::to_string(d.index), "en"}), d.bounds.getPosition());
    // Guards against passing for the wrong reason: with an empty list the overlap checks would
    // never run.
    ASSERT_GE(labels.size(), 13u);

    int sliders = 0;
    for (const auto& d : parameterDescriptions())
    {
        // Takes only plain sliders; rows with a range partner on either side are left out.
        if (d.controlType != 0 || d.rangeUpperPartner >= 0 || d.rangeLowerPartner >= 0)
            continue;
        ++sliders;
        auto slider = make(d.index);
        slider->setBounds(d.bounds.toNearestInt());
        for (const float end : {0.0f, 1.0f})
        {
            showValue(*slider, end);
            const SkMatrix m = RivetSlider::boxTransform(slider->layout, slider->box, float(slider->getHeight()), true);
            const Rectangle<float> b = slider->box;
            Path drawn;
            // The corners are visited in order around the box, so the transformed outline stays
            // convex as overlaps() requires.
            for (const auto& corner : {b.getTopLeft(), b.getTopRight(), b.getBottomRight(), b.getBottomLeft()})
            {
                const SkPoint p = m.mapXY(corner.x, corner.y);
                // The transform yields control coordinates; adding the control's position brings
                // them into the labels' canvas coordinates.
                const Point<float> onCanvas = Point<float>(p.fX, p.fY) + d.bounds.getPosition();
                drawn.isEmpty() ? drawn.startNewSubPath(onCanvas) : drawn.lineTo(onCanvas);
            }
            drawn.closeSubPath();
            for (const Label& label : labels)
                EXPECT_FALSE(overlaps(drawn, label.ink))
                    << d.name << " at " << end << ": box " << drawn.getBounds().toString() << " covers \"" << label.text
                    << "\" at " << label.ink.toString();
        }
    }
    // Shows that the filter above still matches the expected rows and that the loop did not pass
    // by skipping them.
    EXPECT_EQ(sliders, 13);
}

// ---- toggle

struct ToggleControl : ParamControlTest
{
    // By default each choice gets its rectangle from the row; tests pass a shorter list to leave a
    // choice without one.
    std::unique_ptr<RivetToggle> make(std::vector<Rectangle<float>> rects = row(stereoLink).valueRects)
    {
        return std::make_unique<RivetToggle>(&processor.parameter(stereoLink), unsigned(stereoLink), std::move(rects));
    }
    // Converts a point inside the control to the parent's coordinates, which the window's pointer
    // calls take.
    Point<float> at(const RivetToggle& c, float x, float y) { return c.getPosition().toFloat() + Point<float>(x, y); }
    /// A press with the focus given long before it.
    void focusEarly(RivetToggle& c)
    {
        // Sets the wall clock back while the focus is taken, then forward to the time the caller's
        // next t += 1000 will reach. The press then comes 6000 ms after the focus, so it is not
        // taken for the press that gave it.
        clock.wallMs = t - 5000;
        c.grabKeyboardFocus();
        clock.wallMs = t + 1000;
    }
};

// The value may change at two moments: on the press if another choice is hit, or on the release if
// the selected choice was hit and the pointer stayed put.
TEST_F(ToggleControl, PressReleaseAndSweep)
{
    OPEN_WINDOW_OR_SKIP();
    auto c = make();
    place(*c);
    EXPECT_EQ(c->layout.choiceRects[1], Rectangle<float>(59, 13, 35, 22));
    EXPECT_TRUE(c->layout.drawsChoiceLabels);
    EXPECT_EQ(c->painter->animations[0].durationMs.load(), 75.0f);
    setPlain(*c, 0.0f);

    focusEarly(*c);
    t += 1000;
    window->press(at(*c, 70, 20), t);
    EXPECT_EQ(plain(stereoLink), 1.0f) << "the unselected choice is selected at once";
    window->release(at(*c, 70, 20), t + 5);
    EXPECT_EQ(plain(stereoLink), 1.0f);
    show(*c);

    t += 1000;
    window->press(at(*c, 70, 20), t);
    EXPECT_EQ(plain(stereoLink), 1.0f);
    window->release(at(*c, 70, 20), t + 5);
    EXPECT_EQ(plain(stereoLink), 0.0f) << "a press on the selected choice flips on release";
    show(*c);

    t += 1000;
    window->press(at(*c, 30, 20), t);
    // Ten pixels to the right is still inside choice 0, so the movement alone cancels the flip.
    window->drag(at(*c, 40, 20), t + 5);
    window->release(at(*c, 40, 20), t + 10);
    EXPECT_EQ(plain(stereoLink), 0.0f) << "not when the pointer moved";

    t += 1000;
    window->press(at(*c, 30, 20), t);
    // From 30 to 70 the pointer passes from choice 0 to choice 1, and the value changes during the
    // drag without waiting for the release.
    window->drag(at(*c, 70, 20), t + 5);
    EXPECT_EQ(plain(stereoLink), 1.0f) << "the sweep follows the pointer";
    window->drag(at(*c, 30, 20), t + 10);
    EXPECT_EQ(plain(stereoLink), 0.0f);
    window->release(at(*c, 30, 20), t + 15);
    show(*c);

    // A press on an edge that belongs to no choice (right edge of 0, bottom edge of 1).
    setPlain(*c, 1.0f);
    t += 1000;
    // x = 53 is 18 + 35, the right edge of choice 0. Right and bottom edges are outside a
    // rectangle; if this one counted, the click would select choice 0.
    window->click(at(*c, 53, 20), t);
    t += 1000;
    // y = 35 is 13 + 22, the bottom edge of choice 1. If it counted, this click on the selected
    // choice would flip the value to 0.
    window->click(at(*c, 70, 35), t);
    EXPECT_EQ(plain(stereoLink), 1.0f);
}

// The counterpart of the flip on release: the same press on the selected choice leaves the value
// alone when it also brought the keyboard focus.
TEST_F(ToggleControl, ThePressThatGaveTheFocusDoesNotFlip)
{
    OPEN_WINDOW_OR_SKIP();
    auto c = make();
    place(*c);
    setPlain(*c, 0.0f);
    window->editor.grabKeyboardFocus();
    t += 1000;
    clock.wallMs = t; // the focus arrives with the press
    window->press(at(*c, 30, 20), t);
    // If the press had not given the focus, the check below would be testing a different case.
    ASSERT_TRUE(c->hasKeyboardFocus(false));
    window->release(at(*c, 30, 20), t + 5);
    EXPECT_EQ(plain(stereoLink), 0.0f);
}

TEST_F(ToggleControl, ReturnAndArrowsFlipAndWrap)
{
    OPEN_WINDOW_OR_SKIP();
    auto c = make();
    place(*c);
    setPlain(*c, 1.0f);
    c->grabKeyboardFocus();
    processor.clearEvents();
    window->key(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(plain(stereoLink), 0.0f) << "Return at the maximum wraps to the minimum";
    window->keyRelease();
    // The gesture is counted after the key has been released.
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, stereoLink), 1);
    show(*c);
    for (int code : {KeyPress::upKey, KeyPress::downKey, KeyPress::leftKey, KeyPress::rightKey})
    {
        const float before = plain(stereoLink);
        window->key(KeyPress(code));
        window->keyRelease();
        // With two choices a step in either direction wraps at the end, so each of the four arrows
        // turns 0 into 1 and 1 into 0.
        EXPECT_EQ(plain(stereoLink), 1.0f - before) << code;
        show(*c);
    }
    // Each key press must close the gesture it opened, whatever the number of keys.
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, stereoLink), processor.count(HostEvent::gestureEnd, stereoLink));
}

TEST_F(ToggleControl, SelectionGlidesAndAChoiceWithoutARectangleLeavesIt)
{
    auto c = make();
    setPlain(*c, 1.0f);
    c->painter->animations[0].progress.store(1.0f);
    c->animate(true);
    EXPECT_EQ(c->selection, Rectangle<float>(59, 13, 35, 22));
    // The painter holds its own copy of the selection, which must match the control's after
    // animate().
    EXPECT_EQ(c->togglePainter->selection.load(), RivetRect16::from(c->selection));
    EXPECT_EQ(c->focusRingData->x, 59.0f);

    // One rectangle for two choices: choice 1 has none.
    auto one = make({row(stereoLink).valueRects[0]});
    // Starts on the choice that has a rectangle, so there is a known outline to keep when choice 1
    // is selected.
    setPlain(*one, 0.0f);
    one->painter->animations[0].progress.store(1.0f);
    one->animate(true);
    const Rectangle<float> before = one->selection;
    setPlain(*one, 1.0f);
    one->animate(true);
    EXPECT_EQ(one->selection, before) << "the outline stays where it is";
}

TEST_F(ToggleControl, PressOnAChoiceWithoutARectangleSelectsThePressedOne)
{
    OPEN_WINDOW_OR_SKIP();
    auto one = make({row(stereoLink).valueRects[0]});
    place(*one);
    // The selected choice is the one without a rectangle, so a press on choice 0 counts as a press
    // on another choice and selects it.
    setPlain(*one, 1.0f);
    t += 1000;
    window->click(at(*one, 30, 20), t);
    EXPECT_EQ(plain(stereoLink), 0.0f);
}

// A theme change only takes effect in the drawings when the painter next runs; until then the old
// set stays in place.
TEST_F(ToggleControl, ThemeChangeDrawsTheNewDrawingSetAtTheNextPaint)
{
    auto c = make();
    c->applyLanguageAndTheme({0, 0}, false);
    setPlain(*c, 1.0f);
    c->animate(true);
    ControlHarness::renderPainter(*c->painter, 112, 60);
    // The drawings must exist before they are indexed below.
    ASSERT_EQ(c->togglePainter->choiceDrawings.size(), 2u);
    ASSERT_FALSE(c->togglePainter->choiceDrawings[0].shapes.empty());
    // Kept as a value, because the next paint replaces the drawings it was read from.
    const auto lightColour = c->togglePainter->choiceDrawings[0].shapes[0].fillColour;

    c->applyLanguageAndTheme({0, 1}, false);
    EXPECT_EQ(c->togglePainter->choiceDrawings[0].shapes[0].fillColour, lightColour) << "nothing before the paint";
    ControlHarness::renderPainter(*c->painter, 112, 60);
    RvDrawingShapeList dark;
    // Looks up choice 0 for language 0 and theme 1 directly, so the painter's result is compared
    // with a separately fetched set.
    findChoiceLabelDrawing(dark, *RvDrawingJSON::getShared(), stereoLink, 0, 0, 1);
    ASSERT_FALSE(dark.shapes.empty());
    EXPECT_EQ(c->togglePainter->choiceDrawings[0].shapes[0].fillColour, dark.shapes[0].fillColour);
    EXPECT_NE(dark.shapes[0].fillColour, lightColour) << "the dark set differs";

    // Neither NaN nor 5 is a valid normalised value, and both must pass through animate() and
    // painting without an exception.
    for (float v : {std::nanf(""), 5.0f})
    {
        c->setDisplayedValue(v);
        EXPECT_NO_THROW(c->animate(true));
        EXPECT_NO_THROW(ControlHarness::renderPainter(*c->painter, 112, 60));
    }
}
