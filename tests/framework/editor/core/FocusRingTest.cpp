// The focus ring: when the overlay keeps drawing, how a record reaches the painter, where the overlay
// goes, the dash rule, pictures of the four shape kinds as the dashes travel, at 1x and 2x, the
// rings of the product's buttons and choice fields drawn evenly around their boxes, and every
// control's ring clear of the printed texts and arrows around it.

#include "platform/skia/core/SkPathMeasure.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetIndexedControl.h"
#include "framework/controls/RivetNumberControl.h"
#include "framework/controls/RivetSlider.h"
#include "framework/controls/RivetToggle.h"
#include "framework/editor/core/RivetFocusRingParent.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RvDrawingJSON.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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
        EXPECT_TRUE(
            PictureCompare::matchesReference(sheet, "editor", scale == 1.0f ? "focus_ring_1x" : "focus_ring_2x"));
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
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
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

namespace
{
/// The printed texts a ring may not cross, in canvas pixels: the group captions and the strip's
/// names, every control's title and every scale number, from the built drawing description; and the
/// arrows beside the choice fields, as large as their hover draws them (1.5 times, about their
/// rectangles' centres).
std::vector<std::pair<std::string, juce::Rectangle<float>>> printedTexts()
{
    std::vector<std::pair<std::string, juce::Rectangle<float>>> texts;
    const auto document = juce::RvDrawingJSON::getShared()->document();
    const auto collect = [&](const nlohmann::json& list, juce::Point<float> origin, bool scaleNumbersOnly) {
        if (!list.is_array())
            return;
        for (const auto& entry : list)
        {
            const std::string label = entry.value("label", std::string());
            if (scaleNumbersOnly && label.find(" scale ") == std::string::npos)
                continue;
            const auto& b = entry.at("bounds");
            texts.push_back({label, juce::Rectangle<float>(b[0].get<float>(), b[1].get<float>(), b[2].get<float>(),
                                                           b[3].get<float>())
                                        + origin});
        }
    };
    collect(juce::rvLookup(*document, {"clump-labels", "en"}), {}, false);
    collect(juce::rvLookup(*document, {"clump-labels-adv", "en"}), {}, false);
    const juce::RivetTextStyle arrowStyle = juce::makeFont(3, 0xFF000000u, 1, 0xFF111111u, 0, 18.0f);
    for (const auto& d : parameterDescriptions())
    {
        const std::string index = std::to_string(d.index);
        collect(juce::rvLookup(*document, {"param-labels", index, "en"}), d.bounds.getPosition(), false);
        collect(juce::rvLookup(*document, {"param-bgs", index}), d.bounds.getPosition(), true);
        if (!RivetControlType::hasStepArrows(d.controlType))
            continue;
        const auto box = d.activeBounds + d.bounds.getPosition();
        const bool inside = d.controlType == RivetControlType::slowArrowStepper;
        const float centres[2] = {inside ? box.getX() + 6.0f : box.getX() - 9.0f,
                                  inside ? box.getRight() - 6.0f : box.getRight() + 9.0f};
        for (int k = 0; k < 2; ++k)
        {
            SkPath glyph;
            arrowStyle.font.getPath(arrowStyle.font.unicharToGlyph(k == 0 ? 0xE80C : 0xE80D), &glyph);
            const SkRect g = glyph.getBounds();
            texts.push_back({std::string(d.name) + (k == 0 ? " left arrow" : " right arrow"),
                             juce::Rectangle<float>(g.width() * 1.5f, g.height() * 1.5f)
                                 .withCentre({centres[k], box.getCentreY()})});
        }
    }
    return texts;
}

std::unique_ptr<juce::RivetControl> controlFor(ControlHarness::FixtureProcessor& processor,
                                               const RivetParameterDescription& d)
{
    auto* parameter = &processor.parameter(int(d.index));
    const auto index = unsigned(d.index);
    switch (d.controlType)
    {
    case RivetControlType::slider:
        return std::make_unique<juce::RivetSlider>(parameter, index);
    case RivetControlType::button:
    case RivetControlType::pressStepper:
    case RivetControlType::arrowStepper:
    case RivetControlType::slowArrowStepper:
        return std::make_unique<juce::RivetIndexedControl>(parameter, index);
    case RivetControlType::number:
        return std::make_unique<juce::RivetNumberControl>(parameter, index);
    case RivetControlType::toggle:
    case RivetControlType::toggleVariant:
        return std::make_unique<juce::RivetToggle>(parameter, index, d.valueRects);
    default:
        return nullptr;
    }
}
} // namespace

// A focused control's ring never crosses a printed text (a title, a group caption, a scale number, a
// name on the bottom strip) nor a choice field's arrows: every control at the two ends of its travel
// and at its default, its ring drawn solid from its own record, each ring pixel against the texts'
// ink (canvas pixels). What the ring draws inside a slider's value box lies on the box, which hides
// whatever is printed under it.
TEST(FocusRing, RingsCrossNoPrintedTextNorArrow)
{
    ControlHarness::FixtureProcessor processor;
    const auto texts = printedTexts();
    ASSERT_GT(texts.size(), 50u);
    int controls = 0;
    for (const auto& d : parameterDescriptions())
    {
        auto control = controlFor(processor, d);
        if (control == nullptr)
            continue;
        ++controls;
        control->setBounds(d.bounds.toNearestInt());
        for (const float value : {0.0f, normalisedFromPlain(int(d.index), d.defaultValue), 1.0f})
        {
            SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(value));
            control->setDisplayedValue(value);
            for (auto& a : control->painter->animations)
                a.progress.store(1.0f);
            control->animate(true);
            RivetFocusRing::Data record = *control->focusRingData;
            ASSERT_TRUE(record.visible);
            record.dashOn = 1.0e6f; // one dash longer than the path: the ring drawn solid
            RivetFocusRingParent::Painter painter(nullptr);
            painter.data = record;
            const int w = int(d.bounds.getWidth()) + 16, h = int(d.bounds.getHeight()) + 16;
            const juce::Image image = ControlHarness::renderPainter(painter, w, h);

            // A slider's value box (its own coordinates), which covers what lies under it.
            auto* slider = dynamic_cast<juce::RivetSlider*>(control.get());
            SkMatrix toBox;
            if (slider != nullptr)
                ASSERT_TRUE(
                    juce::RivetSlider::boxTransform(slider->layout, slider->box, float(slider->getHeight()), true)
                        .invert(&toBox));
            int ringPixels = 0;
            std::map<std::string, int> crossed;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    if (alphaAt(image, x, y) <= 40)
                        continue;
                    ++ringPixels;
                    const juce::Point<float> local(float(x) - 8.0f + 0.5f, float(y) - 8.0f + 0.5f);
                    if (slider != nullptr)
                    {
                        const SkPoint inBox = toBox.mapXY(local.x, local.y);
                        if (slider->box.contains(inBox.fX, inBox.fY))
                            continue;
                    }
                    const juce::Point<float> onCanvas =
                        local + juce::Point<float>(float(int(d.bounds.getX())), float(int(d.bounds.getY())));
                    for (const auto& [text, ink] : texts)
                        if (ink.contains(onCanvas))
                            ++crossed[text];
                }
            EXPECT_GT(ringPixels, 20) << "a ring is drawn";
            for (const auto& [text, pixels] : crossed)
                ADD_FAILURE() << "the ring crosses \"" << text << "\" in " << pixels << " pixels";
        }
    }
    EXPECT_EQ(controls, parameterCount);
}
