// Text button: clicks and keys through the test editor window's peer, the press pulse and the flash
// over editor and painted frames, the JUCE path conversion, and pictures of the four styles.
#include "platform/skia/core/SkCanvas.h"
#include "platform/skia/core/SkSurface.h"

#include "framework/controls/RivetTextButton.h"

#include "tests/framework/controls/WidgetSheet.h"
#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::TestEditorWindow;

namespace
{
// Collects what the button emits, in order of arrival, so a test can compare whole vectors. An
// empty vector is proof that a signal stayed silent.
struct Recorder : RivetSignals::Trackable
{
    std::vector<std::pair<unsigned, unsigned>> clicks;
    std::vector<unsigned> alt, command, flashes;
    void onClicked(unsigned state, unsigned id) { clicks.emplace_back(state, id); }
    void onAlt(unsigned id) { alt.push_back(id); }
    void onCommand(unsigned id) { command.push_back(id); }
    void onFlash(unsigned id) { flashes.push_back(id); }
    void watch(RivetTextButton& b)
    {
        b.clicked.connect(&Recorder::onClicked, this);
        b.altClicked.connect(&Recorder::onAlt, this);
        b.commandClicked.connect(&Recorder::onCommand, this);
        b.flashFinished.connect(&Recorder::onFlash, this);
    }
};

// Fixture for tests that need real events through a window's peer. The buttons are locals of the
// test bodies, so they are destroyed before TearDown takes the window away.
struct ButtonWindow : ::testing::Test
{
    FixtureProcessor processor;
    std::unique_ptr<TestEditorWindow> window;
    // Running event time shared by the mouse calls of one test. It must only grow, because the gap
    // between two presses decides whether they count as a double-click.
    int64_t t = 100000;

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is. It
        // then resets a null window, which does nothing.
        if (!TestEditorWindow::available())
            GTEST_SKIP() << "no X display";
        window = std::make_unique<TestEditorWindow>(processor);
    }
    void TearDown() override { window.reset(); }

    /// A button placed at (100, 100), 80 x 24, past its first editor frame.
    std::unique_ptr<RivetTextButton> place(unsigned id, unsigned count, int x = 100)
    {
        auto b = std::make_unique<RivetTextButton>(id, count);
        window->add(*b, {x, 100, 80, 24});
        // Until this first editor frame, animation starts are suppressed and jump to their end.
        // Without it the table's checks for a running press pulse would fail.
        b->animate(false);
        return b;
    }
    void clickAt(const RivetTextButton& b, ModifierKeys mods = {}, bool right = false)
    {
        window->setModifiers(mods);
        // (40, 12) is the centre of the 80 x 24 button. Moving t on by 500 keeps successive clicks
        // from joining into a double-click.
        window->click(b.getPosition().toFloat() + Point<float>(40, 12), t += 500, right);
        // Put back to none, so that the next click or move in the test does not inherit the
        // modifiers.
        window->setModifiers({});
    }
};

/// One painted frame, then one editor frame.
void frame(RivetTextButton& b)
{
    ControlHarness::renderPainter(*b.painter, 80, 24);
    b.animate(false);
}
} // namespace

TEST_F(ButtonWindow, ClicksByStateCountCyclingAndModifiers)
{
    const auto cmd = ModifierKeys(ModifierKeys::commandModifier);
    const auto alt = ModifierKeys(ModifierKeys::altModifier);
    const auto cmdAlt = ModifierKeys(ModifierKeys::commandModifier | ModifierKeys::altModifier);
    // One row is one fresh button. The signal and press counts are per click and are multiplied by
    // the number of clicks below, while pulse is checked once after the last click.
    struct Case
    {
        const char* name;
        unsigned count;
        bool cycle;
        ModifierKeys mods;
        bool right;
        std::vector<unsigned> states; ///< after each click; clicked (state, 7) each time when `emits`
        bool emits;
        int altSignals, commandSignals, parentPresses;
        bool pulse;
    };
    // A button starts in state 0, so with two states three clicks give 1, 0, 1, and with one state
    // the cycle comes back to 0. Rows that do not emit keep state 0, which shows that the click
    // was not half handled.
    const Case cases[] = {
        {"count 0 gives one state", 0, true, {}, false, {0, 0}, true, 0, 0, 0, true},
        {"count 1", 1, true, {}, false, {0}, true, 0, 0, 0, true},
        {"two states alternate", 2, true, {}, false, {1, 0, 1}, true, 0, 0, 0, true},
        {"no cycling", 2, false, {}, false, {0, 0}, true, 0, 0, 0, true},
        {"right-click goes to the parent", 2, true, {}, true, {0}, false, 0, 0, 1, false},
        {"exactly Command", 2, true, cmd, false, {0}, false, 0, 1, 0, false},
        {"exactly Alt", 2, true, alt, false, {0}, false, 1, 0, 0, false},
        {"Command and Alt is a plain click", 2, true, cmdAlt, false, {1}, true, 0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto b = place(7, c.count);
        Recorder r;
        r.watch(*b);
        b->cycleOnClick = c.cycle;
        EXPECT_EQ(b->stateCount, std::max(c.count, 1u));
        // The window's editor counts presses over the whole table, so a row looks at the
        // difference.
        const int pressesBefore = window->editor.pressesReceived;
        std::vector<std::pair<unsigned, unsigned>> expected;
        for (unsigned state : c.states)
        {
            clickAt(*b, c.mods, c.right);
            EXPECT_EQ(b->currentState, state);
            if (c.emits)
                expected.emplace_back(state, 7u);
        }
        // For rows that do not emit, expected stays empty, so this also checks that no clicked
        // signal slipped out.
        EXPECT_EQ(r.clicks, expected);
        EXPECT_EQ(int(r.alt.size()), c.altSignals * int(c.states.size()));
        EXPECT_EQ(int(r.command.size()), c.commandSignals * int(c.states.size()));
        EXPECT_EQ(window->editor.pressesReceived - pressesBefore, c.parentPresses * int(c.states.size()));
        // Animation 0 is the press pulse. The test paints no frame between the click and this
        // check, so a pulse that was started is still running.
        EXPECT_EQ(b->painter->animations[0].running.load(), c.pulse);
    }
}

TEST_F(ButtonWindow, PressHandsFocusToTheEditorAndHidesTheTooltip)
{
    auto b = place(1, 2);
    b->tooltipText = "Save the preset";
    window->move(b->getPosition().toFloat() + Point<float>(10, 10), t += 100);
    EXPECT_TRUE(b->tooltipShown);
    EXPECT_EQ(b->getTooltip(), "Save the preset");
    EXPECT_TRUE(b->painter->data.staging.hover);

    // Placed at x 300, clear of the first button, which ends at x 180. It holds the focus first,
    // so that the later check sees the focus really move to the editor instead of having been
    // there from the start.
    auto other = place(2, 2, 300);
    other->setWantsKeyboardFocus(true);
    other->grabKeyboardFocus();
    ASSERT_TRUE(other->hasKeyboardFocus(false));
    clickAt(*b);
    EXPECT_TRUE(window->editor.hasKeyboardFocus(false))
        << "a button that does not want the focus gives it to the editor";
    EXPECT_FALSE(b->tooltipShown);
    EXPECT_TRUE(b->getTooltip().isEmpty());
}

TEST_F(ButtonWindow, UnclickableStateTakesReturnButNoClicks)
{
    auto b = place(3, 2);
    Recorder r;
    r.watch(*b);
    b->setWantsKeyboardFocus(true);
    // Takes no index: it marks the state the button is in, here state 0. The end of the test shows
    // that state 1 is not affected.
    b->addUnclickableState();
    const int before = window->editor.pressesReceived;
    clickAt(*b);
    EXPECT_TRUE(r.clicks.empty());
    EXPECT_EQ(window->editor.pressesReceived, before + 1) << "the press lands on the editor below";

    b->grabKeyboardFocus();
    // The key goes to the window and reaches whichever component has the focus, so without this
    // the Return check would test nothing.
    ASSERT_TRUE(b->hasKeyboardFocus(false));
    EXPECT_TRUE(window->key(KeyPress(KeyPress::returnKey)));
    // Return still cycles from the unclickable state 0 to state 1 and emits (1, 3), the new state
    // and the button's id.
    EXPECT_EQ(r.clicks, (std::vector<std::pair<unsigned, unsigned>>{{1u, 3u}}));
    clickAt(*b);
    EXPECT_EQ(b->currentState, 0u) << "state 1 takes clicks again";
}

TEST_F(ButtonWindow, DisabledButtonIgnoresReturnButMovesTheFocus)
{
    auto target = place(1, 2, 10);
    target->setWantsKeyboardFocus(true);
    auto b = place(2, 2, 200);
    b->setWantsKeyboardFocus(true);
    Recorder r;
    r.watch(*b);
    b->setEnabled(false);

    // Called directly instead of through the window, because the test never gives the disabled
    // button the focus. False means the key was not used.
    EXPECT_FALSE(b->keyPressed(KeyPress(KeyPress::returnKey)));
    EXPECT_TRUE(r.clicks.empty());
    // Tab, Shift-Tab and the backquote key. Both directions end on target, the other button that
    // wants the focus.
    const KeyPress keys[] = {KeyPress(KeyPress::tabKey), KeyPress(KeyPress::tabKey, ModifierKeys::shiftModifier, 0),
                             KeyPress('`', {}, '`')};
    for (const KeyPress& k : keys)
    {
        // The focus goes back to the editor before each key. Otherwise target would still hold it
        // from the key before, and the check would pass without any move.
        window->editor.grabKeyboardFocus();
        EXPECT_TRUE(b->keyPressed(k)) << k.getTextDescription();
        EXPECT_TRUE(target->hasKeyboardFocus(false)) << k.getTextDescription();
    }
}

TEST(TextButton, SetStateRulesAndDefaultColours)
{
    // These tests need no window or display, so the buttons are built bare. The two counts matter
    // because the default colours depend on them.
    RivetTextButton one(4, 1), two(5, 2);
    EXPECT_EQ(one.scaffold->findColour(2), 0u);
    EXPECT_EQ(one.scaffold->findColour(3), 0u);
    // The alpha is the top byte: 0x66 is 102 of 255, so black at 40 percent. The next two are
    // black at about 25 and 10 percent. A one-state button has 0 for colours 2 and 3.
    EXPECT_EQ(two.scaffold->findColour(2), 0x66000000u);
    EXPECT_EQ(two.scaffold->findColour(3), 0x40000000u);
    EXPECT_EQ(two.scaffold->findColour(4), 0x1A000000u);
    // Pins the size of the painter's data, so a change of its fields that alters the size has to
    // be made here as well.
    EXPECT_EQ(sizeof(RivetTextButton::Painter::Data), 32u);

    Recorder r;
    r.watch(two);
    two.animate(false); // the first editor frame: starts are no longer suppressed
    frame(two);
    two.setState(0, true);
    EXPECT_TRUE(two.painter->animations[0].running.load()) << "the current state again restarts the pulse";
    // Read before a frame is painted, because painting would already move the progress on from 0.
    EXPECT_FLOAT_EQ(two.painter->animations[0].progress.load(), 0.0f);
    EXPECT_FALSE(two.painter->data.staging.on);

    // Valid indices run from 0 to stateCount - 1, so 2 is the first one outside for a two-state
    // button.
    two.setState(2, false);
    EXPECT_EQ(two.currentState, 0u) << "an index of stateCount is ignored";
    two.setState(1, false);
    EXPECT_TRUE(two.painter->data.staging.on);
    EXPECT_TRUE(r.clicks.empty()) << "setState never emits";

    auto content = std::make_shared<RivetTextButton::ButtonData>();
    two.storeStateData(1, content, false);
    // Comparing shared pointers compares addresses, so the painter must hold the very object
    // passed in and not a copy. std::atomic_load is the matching read for a shared_ptr that is
    // replaced atomically.
    EXPECT_EQ(std::atomic_load(&two.painter->content), content) << "the current state's content reaches the painter";
    two.setStateData(5, "x", makeFont(0, 0xFFFFFFFFu, 1, 0, 0, 12), false); // beyond the slots: nothing
    EXPECT_EQ(two.states.size(), 2u);
}

TEST(TextButton, PulseAmountFlashAndFrames)
{
    RivetTextButton b(9, 2);
    Recorder r;
    r.watch(b);
    b.setSize(80, 24);
    // No window lays the button out here, so the bounds are set by hand to agree with the
    // component's size.
    b.scaffold->bounds = {0, 0, 80, 24};
    // The tolerance is half a unit of the fourth decimal, the precision to which 0.1141 is
    // written.
    EXPECT_NEAR(b.painter->data.staging.pulseAmount, 0.1141f, 5e-5f);

    b.setState(1, true); // before the first editor frame: jumps to its end
    EXPECT_FLOAT_EQ(b.painter->animations[0].progress.load(), 1.0f);
    b.animate(false);
    frame(b);
    frame(b);
    EXPECT_FALSE(b.painter->animations[0].running.load());

    b.flash();
    bool sawHalf = false;
    int frames = 0;
    // The limit of 100 frames keeps a flash that never ends from hanging the test; the checks
    // after the loop then fail instead.
    while (b.painter->animations[1].running.load() && frames < 100)
    {
        ControlHarness::renderPainter(*b.painter, 80, 24);
        const float p = b.painter->animations[1].progress.load();
        // Progress and the running flag are read between painting and the editor frame, because
        // that editor frame must act on exactly these values.
        const bool ended = !b.painter->animations[1].running.load();
        b.animate(false);
        ++frames;
        // Relies on the animation's steps landing on one half. If a changed duration made them
        // miss it, the level check would be skipped without notice, which is why sawHalf is
        // asserted after the loop.
        if (std::abs(p - 0.5f) < 1e-4f)
        {
            EXPECT_NEAR(b.painter->data.staging.flashLevel, 0.35f, 1e-5f);
            sawHalf = true;
        }
        EXPECT_EQ(r.flashes.size(), ended ? 1u : 0u) << "flashFinished comes with the editor frame after the end";
    }
    EXPECT_TRUE(sawHalf);
    EXPECT_FLOAT_EQ(b.painter->data.staging.flashLevel, 1.0f);
    EXPECT_EQ(r.flashes, std::vector<unsigned>{9u});

    b.flash();
    frame(b);
    // The flash is under way by now, with one frame painted. Cutting it short still emits
    // flashFinished, so the count goes from 1 to 2.
    b.painter->animations[1].skipToEnd.store(true);
    frame(b);
    frame(b);
    EXPECT_FALSE(b.painter->animations[1].running.load()) << "skipToEnd ends the flash at the next painted frames";
    EXPECT_EQ(r.flashes.size(), 2u);
}

TEST(TextButton, ToSkPathFillsWhatJuceFills)
{
    // The two closed outlines use lines, a quadratic and cubics, so the conversion of each segment
    // kind and the start of a second subpath are covered.
    Path path;
    path.startNewSubPath(10, 10);
    path.lineTo(60, 12);
    path.quadraticTo(70, 40, 40, 60);
    path.cubicTo(30, 70, 5, 50, 12, 30);
    path.closeSubPath();
    path.startNewSubPath(70, 70);
    path.lineTo(95, 72);
    path.cubicTo(98, 90, 80, 96, 72, 90);
    path.closeSubPath();

    Image juceImage(Image::ARGB, 100, 100, true);
    {
        Graphics g(juceImage);
        g.setColour(Colours::white);
        g.fillPath(path);
    }
    std::vector<uint32_t> pixels(100 * 100, 0);
    // The surface draws straight into pixels and does not own them, so the vector must outlive it.
    // The last argument is the row length in bytes: 100 pixels of 4 bytes.
    auto surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(100, 100), pixels.data(), 400);
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(0xFFFFFFFFu);
    surface->getCanvas()->drawPath(toSkPath(path), paint);
    const Image skImage = PictureCompare::imageFromBGRA(pixels.data(), 100, 100, 400);

    int covered = 0, off = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const int a = int(juceImage.getPixelAt(x, y).getAlpha());
            // Both pictures are opaque white on clear, so alpha alone is the coverage. In the
            // packed pixel it is the top byte, hence the shift by 24.
            const int b = int(PictureCompare::premultipliedAt(skImage, x, y) >> 24);
            covered += a > 128 ? 1 : 0;
            EXPECT_LE(std::abs(a - b), 96) << x << ", " << y; // only edge pixels differ, by coverage rounding
            off += std::abs(a - b) > 3 ? 1 : 0;
        }
    // Guards against two empty pictures, which would agree perfectly: more than 1500 of the 10000
    // pixels must be more than half covered.
    EXPECT_GT(covered, 1500);
    EXPECT_LT(off, 400) << "only the outline's pixels differ";
}

TEST(TextButton, RowPlacesTwoButtons)
{
    RivetTextButtonRow row;
    ASSERT_EQ(row.buttons.size(), 2u);
    // The width is 80 + 6 + 80 = 166, which puts the second button at x 86. The height of 40
    // centres the 24 high buttons at y (40 - 24) / 2 = 8.
    EXPECT_EQ(row.getBounds(), Rectangle<int>(0, 0, 166, 40));
    EXPECT_EQ(row.buttons[0]->getBounds(), Rectangle<int>(0, 8, 80, 24));
    EXPECT_EQ(row.buttons[1]->getBounds(), Rectangle<int>(86, 8, 80, 24));
    EXPECT_EQ(row.buttons[1]->stateCount, 2u);
    // Both start as the opposite of what is expected, so the call must write them. The row lets
    // clicks in its gap through while its buttons still take theirs.
    bool self = true, children = false;
    row.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
}

// The four styles in rows (circle, rounded rectangle, check box, rectangle), each off, on, hovered and
// focused, outlined, with a text; a last row with a text at the press pulse's peak and a shadowed
// drawing. Over a slate background.
TEST(TextButton, Pictures)
{
    const RivetTextStyle style = makeFont(0, 0xFFFFFFFFu, 1, 0xFF111111u, 0, 13.0f);
    std::vector<std::unique_ptr<RivetTextButton>> buttons;
    std::vector<WidgetSheet::Cell> cells;
    for (int s = 0; s < 4; ++s)
        for (int look = 0; look < 4; ++look)
        {
            auto b = std::make_unique<RivetTextButton>(0, 2);
            // The circle style gets a square of 32 x 32, the others 80 x 24. Both fit the grid
            // pitch of 96 by 44 used for the cells.
            const int w = s == 0 ? 32 : 80, h = s == 0 ? 32 : 24;
            b->setSize(w, h);
            b->scaffold->bounds = {0, 0, w, h};
            {
                // The braces end d's life before the calls below, which change the same painter
                // data.
                auto d = b->painter->data.write();
                d->style = s;
                d->outlined = true;
                d->hover = look == 2;
            }
            b->scaffold->focusState = look == 3 ? 1 : 0;
            b->setAllStatesData(s == 0 ? "A" : (s == 2 ? "" : "Save"), style, false);
            b->setState(look == 1 || s == 2 ? 1u : 0u, false);
            // The line above turns the check box on in every look, so that its mark shows when
            // hovered and focused too. Here the first look is put back, to have an unchecked one.
            if (s == 2 && look == 0)
                b->setState(0, false);
            // The cell keeps a bare pointer to the painter. Moving the unique_ptr into buttons
            // does not move the button itself, so the pointer stays valid while the vector lives.
            cells.push_back({b->painter.get(), {10 + look * 96, 10 + s * 44}});
            buttons.push_back(std::move(b));
        }

    auto peak = std::make_unique<RivetTextButton>(0, 1);
    peak->setSize(80, 24);
    peak->scaffold->bounds = {0, 0, 80, 24};
    peak->painter->data.write()->style = 1;
    peak->setAllStatesData("Pulse", style, false);
    // The first editor frame has to come before setState, or the pulse would jump to its end
    // instead of running.
    peak->animate(false);
    peak->setState(0, true); // the pulse; each picture draws it at its peak (progress 1/3)
    cells.push_back({peak->painter.get(), {10, 186}});

    auto drawn = std::make_unique<RivetTextButton>(0, 1);
    drawn->setSize(46, 26);
    drawn->scaffold->bounds = {0, 0, 46, 26};
    {
        auto d = drawn->painter->data.write();
        d->style = 1;
        d->shadow = true;
    }
    auto content = std::make_shared<RivetTextButton::ButtonData>();
    content->shapes = std::make_unique<RvDrawingShapeList>();
    RvDrawingShape shape;
    shape.bounds = {0, 0, 20, 12};
    shape.fillColour = 0xFFFFFFFFu;
    shape.path.addRect(SkRect::MakeXYWH(0, 0, 20, 12));
    // The inner rectangle winds the other way, so the default winding fill leaves a hole. What
    // remains is a 20 x 12 frame with sides of 4 and a top and bottom of 3.
    shape.path.addRect(SkRect::MakeXYWH(4, 3, 12, 6), SkPathDirection::kCCW);
    content->shapes->shapes.push_back(shape);
    drawn->storeStateData(0, content, false);
    cells.push_back({drawn->painter.get(), {106, 185}});

    for (float scale : {1.0f, 2.0f})
    {
        // Sets the painter's on amount straight to its end value, so that the pictures show
        // settled buttons and not some point of a transition.
        for (auto& b : buttons)
            b->painter->smoothedOn = b->painter->data.staging.on ? 1.0f : 0.0f;
        // Set again for each scale, since painting the first picture moves the pulse on.
        peak->painter->animations[0].running.store(true);
        peak->painter->animations[0].progress.store(1.0f / 3.0f);
        const Image image = WidgetSheet::render(400, 226, scale, 0xFF4A5560u, cells);
        EXPECT_TRUE(
            PictureCompare::matchesReference(image, "controls", scale == 1.0f ? "text_buttons_1x" : "text_buttons_2x"));
    }
}
