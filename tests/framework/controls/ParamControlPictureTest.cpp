// Pictures of the parameter controls at 1x and 2x, light theme above and dark below: the choice
// controls (arrows, box styles, drawn labels), the two sliders, the toggle, a sketch control with its
// value text in a rotated rectangle and a range control, each at its place of a small sheet.
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetIndexedControl.h"
#include "framework/controls/RivetRangeControl.h"
#include "framework/controls/RivetSketchControl.h"
#include "framework/controls/RivetSlider.h"
#include "framework/controls/RivetToggle.h"

#include "tests/framework/controls/ParamControlFixture.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/ScopedDrawingDocument.h"

#include <cmath>
#include <string>

using namespace juce;

namespace
{
/// Where a control's picture goes on the sheet (logical pixels) and how big it is.
struct Placed
{
    RivetSkiaComponent::PainterBase* painter;
    Rectangle<int> cell;
    int frames = 30;     ///< 1 draws a state caught mid-animation (the painter steps its slots after drawing)
    uint32_t ground = 0; ///< when not 0, the opaque colour the cell is filled with under the control
};

/// The advanced pane's bottom strip, dark in both themes, under the controls that stand on it.
uint32_t stripGround(int theme) { return theme == 0 ? 0xFF595959u : 0xFF171717u; }

constexpr int sheetWidth = 540, halfHeight = 300;

/// Paints every control a few frames (animations run to their ends) on transparent pictures and
/// composes them over one theme's half, later ones over earlier ones as children over their parent.
void compose(Graphics& g, const std::vector<Placed>& placed, float scale, int top, uint32_t background)
{
    g.setColour(Colour(background));
    g.fillRect(Rectangle<float>(0, float(top), float(sheetWidth), float(halfHeight)) * scale);
    for (const auto& p : placed)
    {
        if (p.ground != 0)
        {
            g.setColour(Colour(p.ground));
            g.fillRect(p.cell.translated(0, top).toFloat() * scale);
        }
        Image picture;
        for (int frame = 0; frame < p.frames; ++frame)
            picture = ControlHarness::renderPainter(*p.painter, p.cell.getWidth(), p.cell.getHeight(), scale);
        g.drawImageAt(picture, int(std::lround(float(p.cell.getX()) * scale)),
                      int(std::lround(float(p.cell.getY() + top) * scale)));
    }
}

/// Shows `normalised` in `theme` with every animation at its end, and places the control's picture.
void prepare(RivetControl& c, float normalised, int theme) { ParamControlTest::showSettled(c, normalised, theme); }

Placed placeAt(RivetControl& c, Point<int> at)
{
    const auto size = c.description.bounds.getSmallestIntegerContainer();
    return {c.painter.get(), {at.x, at.y, size.getWidth(), size.getHeight()}};
}

/// One theme's half of a sheet: the controls placed on it, owned by the test.
struct SheetHalf
{
    int theme;
    std::vector<std::unique_ptr<RivetControl>>& owned;
    std::vector<Placed> placed;

    void add(std::unique_ptr<RivetControl> c, float normalised, Point<int> at, bool onStrip = false)
    {
        prepare(*c, normalised, theme);
        placed.push_back(placeAt(*c, at));
        placed.back().ground = onStrip ? stripGround(theme) : 0u;
        owned.push_back(std::move(c));
    }
};

/// The light half above the dark one, at 1x and 2x, against references `name`_1x and `name`_2x.
void expectSheetsMatch(const std::vector<Placed>& light, const std::vector<Placed>& dark, const std::string& name)
{
    for (float scale : {1.0f, 2.0f})
    {
        Image sheet(Image::ARGB, int(float(sheetWidth) * scale), int(float(2 * halfHeight) * scale), true,
                    SoftwareImageType());
        {
            Graphics g(sheet);
            compose(g, light, scale, 0, 0xFFF2F2F2u);
            compose(g, dark, scale, halfHeight, 0xFF1A1A1Au);
        }
        EXPECT_TRUE(PictureCompare::matchesReference(sheet, "controls", name + (scale == 1.0f ? "_1x" : "_2x")));
    }
}
} // namespace

TEST_F(ParamControlTest, PicturesOfTheParameterControls)
{
    std::vector<std::unique_ptr<RivetControl>> owned;
    std::vector<std::unique_ptr<RivetRangeControl>> ranges;
    Component view;

    auto half = [&](int theme) {
        SheetHalf sheet{theme, owned, {}};
        auto indexed = [&](int index) {
            return std::make_unique<RivetIndexedControl>(&processor.parameter(index), unsigned(index));
        };
        sheet.add(std::make_unique<RivetSlider>(&processor.parameter(param::inputGain), param::inputGain), 0.5f,
                  {0, 0});
        sheet.add(indexed(param::wowFlutterSpeed), 0.5f, {90, 0}); // arrows outside a stroked box
        sheet.add(indexed(param::loFiType), 0.0f, {210, 0});
        sheet.add(indexed(param::masterOnOff), 1.0f, {330, 0});
        sheet.add(indexed(param::sidechainListen), 1.0f, {390, 0});    // on
        sheet.add(indexed(param::sidechainListen), 0.0f, {440, 0});    // and off
        sheet.add(indexed(param::hqMode), 1.0f, {490, 0}, true);       // on the advanced pane's strip
        sheet.add(indexed(param::resetMeters), 0.0f, {490, 30}, true); // on the strip
        sheet.add(std::make_unique<RivetToggle>(&processor.parameter(param::compStereoLink), param::compStereoLink,
                                                row(param::compStereoLink).valueRects),
                  1.0f, {90, 70});
        sheet.add(std::make_unique<RivetSlider>(&processor.parameter(param::masterMix), param::masterMix), 0.3f,
                  {90, 140});

        auto sketchRow = row(param::sidechainExternal);
        sketchRow.controlType = 12;
        sketchRow.bounds = {0, 0, 120, 60};
        auto sketch = std::make_unique<RivetSketchControl>(&processor.parameter(param::sidechainExternal),
                                                           param::sidechainExternal, &view, sketchRow);
        sketch->controlPainter->drawBounds.store(RivetRect16{10, 15, 90, 30});
        sketch->controlPainter->cornerRadius.store(6.0f);
        sketch->controlPainter->angle.store(0.2f);
        sketch->controlPainter->setDrawHook([](SkCanvas* canvas, RivetSketchControl::ControlPainter*) {
            SkPaint p;
            p.setAntiAlias(true);
            p.setColor(0x803080F0u);
            canvas->drawRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(10, 15, 90, 30), 6, 6), p);
        });
        sheet.add(std::move(sketch), 0.6f, {220, 70});

        // A fixture pair on Master Mix's geometry, without drawings of its own, so that the band and the
        // connectors show on the plain background.
        auto rangeRow = row(param::masterMix);
        rangeRow.handleSize = 40;
        rangeRow.index = -1;
        auto range = std::make_unique<RivetRangeControl>(&processor.parameter(param::masterMix), param::masterMix,
                                                         rangeRow, &processor.parameter(param::compressionAmount),
                                                         param::compressionAmount, rangeRow);
        range->setBounds(0, 0, 395, 60);
        prepare(*range->lowSlider, 0.25f, theme);
        prepare(*range->highSlider, 0.7f, theme);
        range->animate(true);
        sheet.placed.push_back({range->painter.get(), {90, 210, 395, 60}});
        sheet.placed.push_back({range->lowSlider->painter.get(), {90, 210, 395, 30}});
        sheet.placed.push_back({range->highSlider->painter.get(), {90, 240, 395, 30}});
        ranges.push_back(std::move(range));
        return sheet.placed;
    };

    const auto light = half(0);
    const auto dark = half(1);
    expectSheetsMatch(light, dark, "parameter_controls");
}

TEST_F(ParamControlTest, PicturesOfStatesAndTurns)
{
    // States the first sheet does not show: Wow/Flutter Speed with its right arrow hovered, Master
    // On/Off off, Comp Stereo Link off, and a sketch control's value lines turned a quarter.
    std::vector<std::unique_ptr<RivetControl>> owned;
    Component view;
    auto half = [&](int theme) {
        SheetHalf sheet{theme, owned, {}};
        auto speed =
            std::make_unique<RivetIndexedControl>(&processor.parameter(param::wowFlutterSpeed), param::wowFlutterSpeed);
        speed->controlPainter->hoveredArrow.store(2);
        sheet.add(std::move(speed), 0.5f, {0, 0});
        sheet.add(std::make_unique<RivetIndexedControl>(&processor.parameter(param::masterOnOff), param::masterOnOff),
                  0.0f, {130, 0});
        sheet.add(std::make_unique<RivetToggle>(&processor.parameter(param::compStereoLink), param::compStereoLink,
                                                row(param::compStereoLink).valueRects),
                  0.0f, {0, 70});

        auto sketchRow = row(param::sidechainExternal);
        sketchRow.controlType = 12;
        sketchRow.bounds = {0, 0, 120, 120};
        auto sketch = std::make_unique<RivetSketchControl>(&processor.parameter(param::sidechainExternal),
                                                           param::sidechainExternal, &view, sketchRow);
        sketch->controlPainter->drawBounds.store(RivetRect16{15, 45, 90, 30});
        sketch->controlPainter->cornerRadius.store(6.0f);
        sketch->controlPainter->angle.store(float(M_PI / 2.0));
        sheet.add(std::move(sketch), 0.6f, {200, 0});
        return sheet.placed;
    };
    const auto light = half(0);
    const auto dark = half(1);
    expectSheetsMatch(light, dark, "parameter_states");
}

TEST_F(ParamControlTest, PicturesOfTextsThatDoNotFit)
{
    // With a document of the test's own that has no drawings: Wow/Flutter Speed's label as text cut
    // with an ellipsis to the box, and Master Mix's value text wider than a 24-px box, set narrower to
    // fit inside it whole.
    const ScopedDrawingDocument fixture(nlohmann::json::object());
    std::vector<std::unique_ptr<RivetControl>> owned;
    auto half = [&](int theme) {
        SheetHalf sheet{theme, owned, {}};
        auto speed = row(param::wowFlutterSpeed);
        speed.valueLabels = {"A choice label far too long for its box", "Medium", "Fast"};
        sheet.add(std::make_unique<RivetIndexedControl>(&processor.parameter(param::wowFlutterSpeed),
                                                        param::wowFlutterSpeed, speed),
                  0.0f, {0, 0});
        sheet.add(std::make_unique<RivetSlider>(&processor.parameter(param::masterMix), param::masterMix, 0, 24u), 1.0f,
                  {0, 70});
        return sheet.placed;
    };
    const auto light = half(0);
    const auto dark = half(1);
    expectSheetsMatch(light, dark, "parameter_texts");
}

TEST_F(ParamControlTest, PicturesMidAnimationAndAtExactValues)
{
    // Reset Meters at the top of its press pulse and Comp Stereo Link's outline halfway through one
    // glide step (each drawn in its one frame), Input Gain at exactly 0 dB and Master Mix at exactly
    // 50 % (the tilted box), in both themes.
    std::vector<std::unique_ptr<RivetControl>> owned;
    auto half = [&](int theme) {
        SheetHalf sheet{theme, owned, {}};

        // Progress 0.5 of the 125-ms pulse: sin (pi / 2) = 1, the drawn label at its largest.
        auto reset =
            std::make_unique<RivetIndexedControl>(&processor.parameter(param::resetMeters), param::resetMeters);
        prepare(*reset, 0.0f, theme);
        auto& pulse = reset->painter->animations.at(2);
        pulse.running.store(true);
        pulse.progress.store(0.5f);
        {
            // Probe: the drawn label scales by 1 + 0.15 about the box centre, so its ink (light in
            // both themes: the button sits on the advanced pane's strip, which is dark in both) covers
            // 1.15^2 = 1.32 times the area it covers at rest. Counted at 2x, on the strip's grey of
            // the theme.
            const auto size = reset->description.bounds.getSmallestIntegerContainer();
            const uint32_t background = stripGround(theme);
            auto ink = [&] {
                const Image image =
                    ControlHarness::renderPainter(*reset->painter, size.getWidth(), size.getHeight(), 2.0f, background);
                int count = 0;
                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                    {
                        const float b = image.getPixelAt(x, y).getBrightness();
                        count += b > 0.6f;
                    }
                return count;
            };
            const int grown = ink();
            pulse.running.store(false);
            pulse.progress.store(1.0f);
            const int resting = ink();
            EXPECT_GT(resting, 0);
            EXPECT_NEAR(double(grown) / double(std::max(resting, 1)), 1.3225, 0.12) << grown << " " << resting;
            pulse.running.store(true);
            pulse.progress.store(0.5f);
        }
        sheet.placed.push_back(placeAt(*reset, {0, 0}));
        sheet.placed.back().frames = 1;
        sheet.placed.back().ground = stripGround(theme);
        owned.push_back(std::move(reset));

        // The outline settled on choice 0, then one editor frame of the glide towards choice 1.
        auto link = std::make_unique<RivetToggle>(&processor.parameter(param::compStereoLink), param::compStereoLink,
                                                  row(param::compStereoLink).valueRects);
        prepare(*link, 1.0f, theme);
        const Rectangle<float> on = link->selection;
        prepare(*link, 0.0f, theme);
        const Rectangle<float> off = link->selection;
        link->setDisplayedValue(1.0f);
        auto& glide = link->painter->animations.at(0);
        glide.running.store(true);
        glide.progress.store(0.5f);
        link->animate(true);
        const float c0 = glide.smoothingCoefficient.load();
        EXPECT_GT(c0, 0.0f);
        EXPECT_LT(c0, 1.0f);
        EXPECT_NEAR(link->selection.getX(), on.getX() + c0 * (off.getX() - on.getX()), 1e-4f);
        EXPECT_NEAR(link->selection.getWidth(), on.getWidth() + c0 * (off.getWidth() - on.getWidth()), 1e-4f);
        EXPECT_NE(link->selection.getX(), on.getX());
        sheet.placed.push_back(placeAt(*link, {130, 0}));
        sheet.placed.back().frames = 1;
        owned.push_back(std::move(link));

        sheet.add(std::make_unique<RivetSlider>(&processor.parameter(param::inputGain), param::inputGain),
                  normalisedFromPlain(param::inputGain, 0.0f), {0, 70});
        sheet.add(std::make_unique<RivetSlider>(&processor.parameter(param::masterMix), param::masterMix),
                  normalisedFromPlain(param::masterMix, 50.0f), {90, 70});
        return sheet.placed;
    };
    const auto light = half(0);
    const auto dark = half(1);
    expectSheetsMatch(light, dark, "parameter_midway");
}
