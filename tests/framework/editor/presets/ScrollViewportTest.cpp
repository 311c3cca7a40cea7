// Scroll bar and viewport: thumb geometry, page clicks, thumb drags, wheel on the bar and on the
// viewport (through the test window's peer), bar visibility and the content's position rules.
#include "framework/editor/presets/RivetScrollBar.h"

#include "tests/framework/editor/presets/PresetBrowserFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using juce::Point;

class ScrollViewportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ControlHarness::TestEditorWindow::available())
            GTEST_SKIP() << "no X display";
        window = std::make_unique<ControlHarness::TestEditorWindow>(processor);
        content->setSize(200, 1000);
        viewport.setScrollBarsShown(true, false);
        viewport.setViewedComponent(content);
        window->add(viewport, {10, 10, 200, 100});
    }

    void TearDown() override { window.reset(); }

    int viewY() const { return -content->getY(); }

    /// A point of the vertical bar at `y` (bar coordinates), in editor coordinates.
    static Point<float> onBar(float y) { return {10.0f + 196.0f, 10.0f + y}; }

    ControlHarness::FixtureProcessor processor;
    std::unique_ptr<ControlHarness::TestEditorWindow> window;
    std::shared_ptr<juce::Component> content = std::make_shared<juce::Component>();
    RivetViewport viewport;
    int64_t t = 1000;
};
} // namespace

TEST(ScrollBarGeometry, ThumbAreaAndThumbSizes)
{
    struct Case
    {
        int length;
        double total, visibleStart, visibleEnd;
        int areaStart, areaSize, thumbSize, thumbStart;
    };
    // Bar 8 thick: minimum thumb 16, thumb area only from 48 pixels (16 + 32).
    const Case cases[] = {
        {47, 1000, 0, 100, 23, 0, -1, 23},      // too short: no area; the thumb is min (16, area - 1)
        {48, 1000, 0, 100, 0, 48, 16, 0},       // 4.8 pixels raised to the minimum
        {100, 1000, 0, 100, 0, 100, 16, 0},     // 10 raised to the minimum
        {100, 1000, 900, 1000, 0, 100, 16, 84}, // at the end: area - thumb
        {100, 200, 50, 150, 0, 100, 50, 25},    // 50 %: round (50 x 50 / 100)
        {100, 100, 0, 100, 0, 100, 100, 0},     // all visible: the whole area
        {100, 301, 0, 100, 0, 100, 33, 0},      // 33.2 rounds to 33
    };
    for (const Case& c : cases)
    {
        RivetScrollBar bar(true);
        bar.setRangeLimits(c.total);
        bar.setCurrentRange(c.visibleStart, c.visibleEnd);
        bar.setBounds(0, 0, 8, c.length);
        SCOPED_TRACE(c.length);
        EXPECT_EQ(bar.thumbAreaStart, c.areaStart);
        EXPECT_EQ(bar.thumbAreaSize, c.areaSize);
        EXPECT_EQ(bar.thumbSize, c.thumbSize);
        EXPECT_EQ(bar.thumbStart, c.thumbStart);
        const RivetScrollBar::Geometry g = bar.painter->geometry.load();
        EXPECT_EQ(g.thumbAreaSize, c.areaSize);
        EXPECT_EQ(g.thumbSize, c.thumbSize);
        EXPECT_EQ(g.minimumThumbSize, 16);
    }
}

TEST(ScrollBarGeometry, VisibleOnlyWhenShownAndSomethingToScroll)
{
    RivetScrollBar bar(true);
    bar.setBounds(0, 0, 8, 100);
    bar.setRangeLimits(1000);
    bar.setCurrentRange(0, 100);
    EXPECT_FALSE(bar.isVisible()); // not shown by the owner
    bar.setVisible(true);
    EXPECT_TRUE(bar.isVisible());
    bar.setRangeLimits(100);
    EXPECT_FALSE(bar.isVisible()); // T = V
    bar.setRangeLimits(1000);
    EXPECT_TRUE(bar.isVisible());
    bar.setVisible(false);
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(ScrollViewportTest, BarAndContentFollowTheViewport)
{
    EXPECT_TRUE(viewport.verticalBar.isVisible());
    EXPECT_FALSE(viewport.horizontalBar.isVisible());
    EXPECT_EQ(viewport.contentHolder.getBounds(), juce::Rectangle<int>(0, 0, 192, 100));
    EXPECT_EQ(viewport.verticalBar.getBounds(), juce::Rectangle<int>(192, 0, 8, 100));
    EXPECT_EQ(viewport.verticalBar.singleStep, 16.0);
    EXPECT_EQ(viewport.lastVisibleArea, juce::Rectangle<int>(0, 0, 192, 100));

    // Clamping of the view position.
    EXPECT_EQ(viewport.viewportPosToCompPos({0, 5000}), Point<int>(0, -900));
    EXPECT_EQ(viewport.viewportPosToCompPos({0, -50}), Point<int>(0, 0));

    // A taller viewport than the content: no bar, content back at the top.
    viewport.verticalBar.setCurrentRange(500, 600);
    EXPECT_EQ(viewY(), 500);
    viewport.setSize(200, 1200);
    EXPECT_EQ(viewY(), 0);
    EXPECT_FALSE(viewport.verticalBar.isVisible());
    viewport.setSize(200, 100);

    // Too small in either dimension: no bars at all.
    viewport.setSize(8, 100);
    EXPECT_FALSE(viewport.verticalBar.isVisible());
    viewport.setSize(200, 8);
    EXPECT_FALSE(viewport.verticalBar.isVisible());
    viewport.setSize(200, 100);
    EXPECT_TRUE(viewport.verticalBar.isVisible());

    // A new content starts at the top-left; the old one is released.
    viewport.verticalBar.setCurrentRange(300, 400);
    std::weak_ptr<juce::Component> old = content;
    auto next = std::make_shared<juce::Component>();
    next->setSize(200, 700);
    next->setTopLeftPosition(0, -250);
    viewport.setViewedComponent(next);
    content.reset();
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(next->getPosition(), Point<int>(0, 0));
    EXPECT_EQ(viewport.verticalBar.visibleRange.first, 0.0);
}

TEST_F(ScrollViewportTest, PageClicksMoveByOneViewClamped)
{
    auto& bar = viewport.verticalBar;
    window->click(onBar(90), t += 100); // below the thumb
    EXPECT_EQ(viewY(), 100);
    window->click(onBar(2), t += 100); // above it (thumb start 9)
    EXPECT_EQ(viewY(), 0);

    bar.setCurrentRange(850, 950);
    window->click(onBar(99), t += 100);
    EXPECT_EQ(viewY(), 900);      // clamped at the bottom
    bar.setCurrentRange(50, 150); // thumb start round (50 x 84 / 900) = 5
    window->click(onBar(2), t += 100);
    EXPECT_EQ(viewY(), 0); // clamped at the top

    // Held down: one page, no repeat.
    window->press(onBar(90), t += 100);
    PresetBrowserFixture::pump(200);
    window->release(onBar(90), t += 300);
    EXPECT_EQ(viewY(), 100);
}

TEST_F(ScrollViewportTest, ThumbDragMapsPixelsToContent)
{
    // Thumb 16 at 0 in an area of 100: one pixel = (1000 - 100) / (100 - 16) content pixels.
    window->press(onBar(5), t += 100);
    window->drag(onBar(5 + 42), t += 20);
    EXPECT_EQ(viewY(), 450);
    window->drag(onBar(5 + 500), t += 20);
    EXPECT_EQ(viewY(), 900);
    window->release(onBar(5 + 500), t += 20);
    EXPECT_FALSE(viewport.verticalBar.draggingThumb);
}

TEST_F(ScrollViewportTest, WheelOnBarAndOnContent)
{
    juce::MouseWheelDetails wheel{};
    struct Case
    {
        bool onTheBar;
        float deltaY;
        int startY, expectedY;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {true, -1.0f, 0, 160},                         // 10 x 16 pixels per unit
        {true, -0.01f, 0, 16},                         // |d| < 1 becomes one step
        {true, 0.5f, 500, 420},  {true, 5.0f, 500, 0}, // clamped at the top
        {true, nan, 500, 500},                         // nothing
        {false, -0.001f, 0, 1},                        // 224 x 0.001 rounds to 0, at least 1 pixel
        {false, -1.0f, 0, 224},  {false, 1.0f, 500, 276}, {false, -inf, 100, 900}, // clamped within the content
        {false, inf, 100, 0},    {false, nan, 300, 300},                           // no move
        {false, -1e30f, 0, 900},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.onTheBar << " " << c.deltaY);
        viewport.verticalBar.setCurrentRange(c.startY, c.startY + 100);
        ASSERT_EQ(viewY(), c.startY);
        wheel.deltaY = c.deltaY;
        window->wheel(c.onTheBar ? onBar(50) : Point<float>(60, 60), t += 100, wheel);
        EXPECT_EQ(viewY(), c.expectedY);
        EXPECT_GE(content->getY(), -900);
        EXPECT_LE(content->getY(), 0);
    }

    // Control, alt or command: the default handling (passed on), nothing scrolls.
    viewport.verticalBar.setCurrentRange(0, 100);
    wheel.deltaY = -1.0f;
    for (auto mods : {juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier})
    {
        window->setModifiers(juce::ModifierKeys(mods));
        window->wheel({60, 60}, t += 100, wheel);
        EXPECT_EQ(viewY(), 0);
    }
    window->setModifiers({});

    // Content shorter than the view: no bar, the wheel passes on.
    content->setSize(200, 50);
    EXPECT_FALSE(viewport.verticalBar.isVisible());
    window->wheel({60, 30}, t += 100, wheel);
    EXPECT_EQ(content->getY(), 0);
}
