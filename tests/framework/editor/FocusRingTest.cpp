// The focus ring: when the overlay keeps drawing, how a record reaches the painter, where the overlay
// goes, the dash rule, pictures of the four shape kinds as the dashes travel, at 1x and 2x, and the
// rings of the product's buttons and choice fields drawn evenly around their boxes.

#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"
#include "framework/editor/core/RivetFocusRingParent.h"
#include "framework/controls/RivetIndexedControl.h"
#include "product/data/RivetParameterDescription.h"

#include "platform/skia/core/SkPathMeasure.h"

#include <gtest/gtest.h>

using juce::RivetFocusRing;

namespace
{
RivetFocusRing::Data ring(int shape, float width = 40, float height = 20)
{
    RivetFocusRing::Data d = RivetFocusRing::Data::withId(3);
    d.visible = true;
    d.colour[0] = 0.15f;
    d.colour[1] = 0.45f;
    d.colour[2] = 0.95f;
    d.colour[3] = 1.0f;
    d.width = width;
    d.height = height;
    d.cornerRadius = 4;
    d.shape = shape;
    return d;
}

/// Premultiplied alpha at (x, y).
int alphaAt(const juce::Image& image, int x, int y) { return int(PictureCompare::premultipliedAt(image, x, y) >> 24); }
} // namespace

TEST(FocusRing, AnimatesWhileARecordIsPresentOrChanged)
{
    RivetFocusRingParent overlay;
    overlay.scaffold->dirty.store(false);
    EXPECT_FALSE(overlay.animate(false));
    EXPECT_FALSE(overlay.scaffold->dirty.load());
    EXPECT_TRUE(overlay.animate(true));

    auto record = std::make_shared<RivetFocusRing::Data>(ring(0));
    record->visible = false; // an invisible ring still keeps the overlay drawing
    overlay.setCurrentRecord(record, {100, 50, 40, 20});
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(92, 42, 56, 36));
    overlay.scaffold->dirty.store(false);
    EXPECT_TRUE(overlay.animate(false));
    EXPECT_TRUE(overlay.scaffold->dirty.load());
    EXPECT_TRUE(overlay.animate(false));

    // Focus leaves: one more frame for the change, then rest; the bounds stay.
    overlay.setCurrentRecord(nullptr, {0, 0, 10, 10});
    EXPECT_TRUE(overlay.animate(false));
    EXPECT_FALSE(overlay.animate(false));
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(92, 42, 56, 36));

    // Negative sizes become 0.
    overlay.setCurrentRecord(record, {5, 5, -30, -20});
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(-3, -3, 0, 0));
}

TEST(FocusRing, TheSnapshotsRecordReachesThePainterWhenItDiffers)
{
    RivetFocusRingParent overlay;
    auto record = std::make_shared<RivetFocusRing::Data>(ring(2));
    overlay.setCurrentRecord(record, {0, 0, 40, 20});

    // Not yet in the published snapshot: nothing is shown.
    overlay.applyForRender(nullptr);
    EXPECT_TRUE(overlay.painter->data == RivetFocusRing::Data::none());

    overlay.scaffold->dirty.store(false);
    overlay.applyForRender(record);
    EXPECT_TRUE(overlay.painter->data == *record);
    EXPECT_TRUE(overlay.shown == *record);
    EXPECT_TRUE(overlay.scaffold->dirty.load());

    // The same record again: nothing to do.
    overlay.scaffold->dirty.store(false);
    overlay.applyForRender(record);
    EXPECT_FALSE(overlay.scaffold->dirty.load());

    // One field changed in place (the element moved its ring): it reaches the painter.
    record->transform[2] = 1.5f;
    overlay.applyForRender(record);
    EXPECT_EQ(overlay.painter->data.transform[2], 1.5f);
    EXPECT_TRUE(overlay.scaffold->dirty.load());

    // Another record in the snapshot than the current one: the no-ring record.
    overlay.applyForRender(std::make_shared<RivetFocusRing::Data>(ring(2)));
    EXPECT_TRUE(overlay.shown == RivetFocusRing::Data::none());
}

TEST(FocusRing, DashRule)
{
    RivetFocusRingParent::Painter painter(nullptr);
    // A line shorter than half a dash cycle (7) gets no dashes: drawn solid.
    painter.data = ring(1, 3, 0);
    painter.data.transform[0] = 10; // stretch it so that gaps would show
    const juce::Image solid = ControlHarness::renderPainter(painter, 60, 20);
    for (int x = 10; x < 36; ++x)
        EXPECT_GT(alphaAt(solid, x, 8), 120) << x;

    // A longer one is dashed: some pixels along it stay empty.
    painter.data = ring(1, 40, 0);
    const juce::Image dashed = ControlHarness::renderPainter(painter, 60, 20);
    int empty = 0;
    for (int x = 10; x < 46; ++x)
        empty += alphaAt(dashed, x, 8) < 10 ? 1 : 0;
    EXPECT_GT(empty, 6);

    // Shape 3 measures its first contour, the top line: w + m.
    EXPECT_FLOAT_EQ(SkPathMeasure(RivetFocusRingParent::Painter::outline(ring(3)), false, 1).getLength(), 43.0f);

    // An invisible record draws nothing and keeps the phase.
    painter.data.visible = false;
    painter.phase = 0.25f;
    const juce::Image none = ControlHarness::renderPainter(painter, 60, 20);
    EXPECT_EQ(painter.phase, 0.25f);
    EXPECT_EQ(alphaAt(none, 20, 8), 0);
}

TEST(FocusRing, ShapePictures)
{
    for (float scale : {1.0f, 2.0f})
    {
        const int tileW = int(std::ceil(56 * scale)), tileH = int(std::ceil(36 * scale));
        juce::Image sheet(juce::Image::ARGB, tileW * 4, tileH * 2, true);
        juce::Graphics g(sheet);
        int column = 0;
        for (int shape : {0, 2, 3, 1})
        {
            RivetFocusRingParent::Painter painter(nullptr);
            painter.data = ring(shape);
            g.drawImageAt(ControlHarness::renderPainter(painter, 56, 36, scale), column * tileW, 0);
            juce::Image later;
            for (int paint = 1; paint < 45; ++paint)
                later = ControlHarness::renderPainter(painter, 56, 36, scale);
            g.drawImageAt(ControlHarness::renderPainter(painter, 56, 36, scale), column * tileW, tileH);
            ++column;
        }
        EXPECT_TRUE(PictureCompare::matchesReference(sheet, "editor", scale == 1.0f ? "focus_ring_1x" : "focus_ring_2x"));
    }
}

// A button or choice field of the product is ringed evenly: as far outside its box on the left as on
// the right, above as below, drawn from the control's own record as the overlay draws it.
TEST(FocusRing, ButtonsAndChoiceFieldsAreRingedEvenly)
{
    ControlHarness::FixtureProcessor processor;
    const struct
    {
        int index;
        const char* name;
    } controls[] = {{0, "Master On/Off"}, {11, "Wow/Flutter Speed"}, {14, "Lo-Fi Type"}, {18, "Sidechain Listen"}};
    for (const auto& c : controls)
    {
        SCOPED_TRACE(c.name);
        juce::RivetIndexedControl control(&processor.parameter(c.index), unsigned(c.index));
        const RivetFocusRing::Data& record = *control.focusRingData;
        ASSERT_TRUE(record.visible);
        RivetFocusRingParent::Painter painter(nullptr);
        painter.data = record;
        const auto& bounds = parameterDescriptions().at(size_t(c.index)).bounds;
        const int w = int(bounds.getWidth()) + 16, h = int(bounds.getHeight()) + 16;
        const juce::Image image = ControlHarness::renderPainter(painter, w, h);
        int left = w, right = -1, top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (alphaAt(image, x, y) > 40)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        ASSERT_GE(right, 0) << "no ring drawn";
        // The box in the picture: the overlay puts the control's top-left corner at (8, 8).
        const float boxLeft = 8 + record.x, boxRight = boxLeft + record.width;
        const float boxTop = 8 + record.y, boxBottom = boxTop + record.height;
        const float gaps[4] = {boxLeft - float(left), float(right + 1) - boxRight, boxTop - float(top),
                               float(bottom + 1) - boxBottom};
        EXPECT_NEAR(gaps[0], gaps[1], 1.0f) << "outside the box on the left and on the right";
        EXPECT_NEAR(gaps[2], gaps[3], 1.0f) << "above and below the box";
        for (const float gap : gaps)
            EXPECT_GT(gap, 1.0f) << "the ring lies outside the box";
    }
}
