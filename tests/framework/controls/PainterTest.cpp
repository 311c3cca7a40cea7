// Control painter: layer alpha of the disabled fade and the tap flash, hover marks, the lock pattern,
// drawing reloads, value-text colour and placement; pictures of the number control.
#include "platform/skia/core/SkSurface.h"

#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetNumberControl.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/ScopedDrawingDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::renderPainter;

namespace
{
RivetParameterDescription row(int index) { return parameterDescriptions().at(size_t(index)); }

/// A painter whose content is an opaque white 10 x 10 square at (40, 30).
struct SolidPainter : RivetControlPainter
{
    using RivetControlPainter::RivetControlPainter;
    void paintContent(SkCanvas* canvas, const Data&) override
    {
        SkPaint p;
        p.setColor(0xFFFFFFFFu);
        canvas->drawRect(SkRect::MakeXYWH(40, 30, 10, 10), p);
    }
};

/// Painter tests draw over an empty document: no background or label drawings.
struct EmptyDocument
{
    ScopedDrawingDocument fixture{nlohmann::json::object()};
};

std::shared_ptr<SolidPainter> solid(RivetParameterDescription d)
{
    auto painter = std::make_shared<SolidPainter>(7, RivetControl::givenRow(unsigned(d.index), d), 0.5f);
    painter->data.staging.hoverMarkersEnabled = false;
    painter->data.publish();
    painter->finishAnimationFrame();
    return painter;
}

int alphaAt(const Image& image, int x, int y) { return int(PictureCompare::premultipliedAt(image, x, y) >> 24); }

int maxAlpha(const Image& image)
{
    int m = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            m = std::max(m, alphaAt(image, x, y));
    return m;
}
} // namespace

TEST(ControlPainter, DisabledFadeAndTapFlashAsLayerAlpha)
{
    EmptyDocument empty;
    auto p = solid(row(param::sidechainExternal));
    EXPECT_EQ(alphaAt(renderPainter(*p, 120, 64), 45, 35), 255);

    p->data.staging.disabledLevel = 1.0f;
    p->data.publish();
    EXPECT_EQ(alphaAt(renderPainter(*p, 120, 64), 45, 35), 102) << "40 % opacity";

    // New data with text: the value text is drawn at 1 - 0.25 x the disabled level.
    FixtureProcessor processor;
    RivetNumberControl box(&processor.parameter(param::sidechainExternal), param::sidechainExternal);
    box.disabledBy[0].store(true);
    box.updateDisabledState();
    box.animate(true);
    renderPainter(*box.painter, 120, 64);
    EXPECT_EQ(box.painter->data.staging.textData->lines[0].alpha, 0.75f);

    auto ranged = row(param::sidechainExternal);
    ranged.rangeUpperPartner = 20; // drawn by a range control: no disabled fade of its own
    auto q = solid(ranged);
    q->data.staging.disabledLevel = 1.0f;
    q->data.publish();
    EXPECT_EQ(alphaAt(renderPainter(*q, 120, 64), 45, 35), 255);

    auto flat = row(param::sidechainExternal);
    flat.lookVariant = 3; // drawn without layer alpha
    auto f = solid(flat);
    f->data.staging.disabledLevel = 1.0f;
    f->data.publish();
    EXPECT_EQ(alphaAt(renderPainter(*f, 120, 64), 45, 35), 255);

    auto tap = solid(row(param::sidechainExternal));
    auto& slot = tap->animations[6];
    slot.setDuration(90.0f);
    slot.start();
    slot.progress.store(0.25f);
    EXPECT_EQ(alphaAt(renderPainter(*tap, 120, 64), 45, 35), 128) << "half opacity at a quarter of the flash";
    slot.running.store(true);
    slot.progress.store(1.0f);
    EXPECT_EQ(alphaAt(renderPainter(*tap, 120, 64), 45, 35), 255) << "full opacity again at the end";
}

TEST(ControlPainter, HoverMarksNeverExceedSixtyFivePercent)
{
    EmptyDocument empty;
    auto p = solid(row(param::sidechainExternal));
    p->data.staging.hoverMarkersEnabled = true;
    p->data.staging.hovered = true;
    p->data.publish();
    const Image hovered = renderPainter(*p, 120, 64);
    const int corner = alphaAt(hovered, 1, 4); // the top-left mark's vertical stroke at x 1.5
    EXPECT_GT(corner, 0);
    int marks = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 120; ++x)
            if (!(x >= 40 && x < 50 && y >= 30 && y < 40))
                marks = std::max(marks, alphaAt(hovered, x, y));
    EXPECT_LE(marks, 166);
    EXPECT_GE(marks, 160);

    p->data.staging.hovered = false;
    p->data.publish();
    p->animations[5].start(); // fades over 500 ms: the first frame is still mostly there
    const int fading = alphaAt(renderPainter(*p, 120, 64), 1, 4);
    EXPECT_GT(fading, 0);
    EXPECT_LT(fading, corner);
}

TEST(ControlPainter, LockPatternStripAndCornerMarks)
{
    EmptyDocument empty;
    struct Case
    {
        float margin;
        int points, cornerPoints;
        float firstCorner;
    } cases[] = {
        // 20 x 20 with 2-pixel margins: strip 3, 5 ticks per side, corner marks at 2.5 only.
        {2.0f, 5 * 4 * 2 + 4 * 3, 4 * 3, 2.5f},
        // 8-pixel margins: strip 6, round(8 / 2.5) = 3 -> 2 ticks per side, corner marks at 5.5 and 3.
        {8.0f, 2 * 4 * 2 + 2 * 4 * 3, 2 * 4 * 3, 5.5f},
    };
    for (const auto& k : cases)
    {
        auto d = row(param::sidechainExternal);
        d.bounds = {0, 0, 20, 20};
        d.activeBounds = {k.margin, k.margin, 20 - 2 * k.margin, 20 - 2 * k.margin};
        auto p = solid(d);
        p->data.staging.lockable = true;
        p->data.staging.locked = true;
        p->data.publish();
        renderPainter(*p, 20, 20);
        EXPECT_TRUE(p->lockPathBuilt);
        EXPECT_EQ(p->lockPath.countPoints(), k.points) << k.margin;
        EXPECT_EQ(p->lockPath.getPoint(k.points - k.cornerPoints).x(), k.firstCorner);
    }
}

TEST(ControlPainter, ValueTextColourAndLinePlacement)
{
    struct Case
    {
        int controlType, lookVariant;
        bool coloured;
    } cases[] = {{6, 1, true}, {6, 9, true},  {6, 11, true}, {6, 0, false},
                 {0, 1, true}, {0, 11, true}, {0, 9, false}, {1, 1, false}};
    for (const auto& k : cases)
    {
        auto d = row(param::sidechainTilt);
        d.controlType = k.controlType;
        d.lookVariant = k.lookVariant;
        const uint32_t c = RivetControlPainter::valueTextColour(d, 1, false);
        EXPECT_EQ(c, k.coloured ? parameterColourFor(d, 1) : 0xFFFFFFFFu) << k.controlType << "/" << k.lookVariant;
        EXPECT_EQ(RivetControlPainter::valueTextColour(d, 1, true) >> 24, 0u);
    }

    RivetTextLine line;
    EXPECT_EQ(RivetControlPainter::placeTextLine(line, SkRect::MakeXYWH(10, 20, 100, 40), 1.0f).mapXY(0, 0),
              SkPoint::Make(60, 40))
        << "an empty line sits at the box centre";
    line.items.emplace_back();
    line.items.back().bounds = SkRect::MakeLTRB(0, -10, 30, 0);
    const SkRect box = SkRect::MakeXYWH(10, 20, 100, 40);
    struct Placement
    {
        int alignment;
        float x;
    } placements[] = {{0, 10 + 50 - 15}, {1, 10}, {2, 110 - 30}};
    for (const auto& k : placements)
    {
        line.alignment = k.alignment;
        const SkMatrix m = RivetControlPainter::placeTextLine(line, box, 1.0f);
        EXPECT_EQ(m.mapXY(0, 0).x(), k.x) << k.alignment;
        EXPECT_EQ(m.mapXY(0, -5).y(), 40.0f) << "centred on the ink";
    }
    line.alignment = 1;
    const SkMatrix twice = RivetControlPainter::placeTextLine(line, box, 2.0f);
    EXPECT_EQ(twice.mapXY(0, -5), SkPoint::Make(10, 40)) << "scale first, then the translation";
    EXPECT_EQ(twice.mapXY(30, 0).x(), 70.0f);
}

TEST(ControlPainter, DrawingsReloadOnlyForLanguageThemeOrHoverChanges)
{
    const char* const doc = R"({
        "param-bgs": {"19": [{"default": {"fill": ["f", 4294901760]}, "dark": {"fill": ["f", 4278255360]},
                              "sk_pts": [[0, 0], [10, 0], [10, 10], [0, 10]], "sk_verbs": [0, 1, 1, 1, 5]}]},
        "param-labels": {"19": {"en": [{"default": {"fill": ["f", 4278190335]},
                              "sk_pts": [[20, 0], [30, 0], [30, 10], [20, 10]], "sk_verbs": [0, 1, 1, 1, 5]}]}}
    })";
    ScopedDrawingDocument fixture{nlohmann::json::parse(doc)};
    auto p = solid(row(param::sidechainExternal));
    p->data.staging.theme = 0;
    p->data.staging.language = 0;
    p->data.publish();
    Image image = renderPainter(*p, 120, 64);
    EXPECT_EQ(PictureCompare::premultipliedAt(image, 5, 5), 0xFFFF0000u) << "background in the default style";
    EXPECT_EQ(PictureCompare::premultipliedAt(image, 25, 5), 0xFF0000FFu) << "label in English";

    fixture.shared().publish(std::make_shared<const nlohmann::json>(nlohmann::json::object()));
    image = renderPainter(*p, 120, 64);
    EXPECT_EQ(PictureCompare::premultipliedAt(image, 5, 5), 0xFFFF0000u) << "same key: the cached lists are drawn";

    fixture.shared().publish(std::make_shared<const nlohmann::json>(nlohmann::json::parse(doc)));
    p->data.staging.theme = 1;
    p->data.publish();
    image = renderPainter(*p, 120, 64);
    EXPECT_EQ(PictureCompare::premultipliedAt(image, 5, 5), 0xFF00FF00u) << "dark style";
    EXPECT_EQ(p->cachedTheme, 1);

    p->data.staging.language = 2; // no "ja" labels in the document
    p->data.publish();
    image = renderPainter(*p, 120, 64);
    EXPECT_EQ(PictureCompare::premultipliedAt(image, 25, 5), 0xFF0000FFu) << "a missing language draws English";
    EXPECT_EQ(p->cachedLanguage, 2);
}

TEST(ControlPainter, RenderSideAllocatesNothingWithoutNewData)
{
    // The painter's own part of a frame: data hand-over, drawing cache, layer alpha, animation step.
    // (The cairo drawing layer allocates inside its draw calls, e.g. 7 blocks per filled rectangle;
    // the benchmark reports a whole number-control frame.)
    EmptyDocument empty;
    struct Quiet : RivetControlPainter
    {
        using RivetControlPainter::RivetControlPainter;
    };
    auto d = row(param::sidechainTilt);
    auto p = std::make_shared<Quiet>(7, RivetControl::givenRow(20, d), 0.5f);
    p->data.staging.hoverMarkersEnabled = false;
    p->data.staging.disabledLevel = 0.5f; // drawn through a layer
    p->data.publish();
    std::vector<uint32_t> pixels(120 * 64);
    sk_sp<SkSurface> surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(120, 64), pixels.data(), 120 * 4);
    for (int i = 0; i < 3; ++i)
        p->paint(surface->getCanvas());
    const size_t before = CountingAllocator::allocations();
    for (int i = 0; i < 10; ++i)
        p->paint(surface->getCanvas());
    EXPECT_EQ(CountingAllocator::allocations() - before, 0u);
}

namespace
{
/// Paints each control's painter into one sheet, `columns` wide, at `scale`; 20 frames each so every
/// animation has settled.
Image sheet(const std::vector<RivetControl*>& controls, int columns, float scale)
{
    const int cellW = 130, cellH = 70;
    const int rows = int((controls.size() + size_t(columns) - 1) / size_t(columns));
    const int w = int(float(cellW * columns) * scale), h = int(float(cellH * rows) * scale);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    sk_sp<SkSurface> surface =
        SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.data(), size_t(w) * 4);
    SkCanvas* canvas = surface->getCanvas();
    for (size_t i = 0; i < controls.size(); ++i)
    {
        for (int frame = 0; frame < 20; ++frame)
        {
            canvas->clear(0xFF303036u);
            canvas->save();
            canvas->scale(scale, scale);
            canvas->translate(float(int(i) % columns * cellW + 5), float(int(i) / columns * cellH + 3));
            controls[i]->painter->paint(canvas);
            canvas->restore();
        }
    }
    // Every cell painted its last frame over the cleared sheet: paint them again without clearing.
    canvas->clear(0xFF303036u);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        canvas->save();
        canvas->scale(scale, scale);
        canvas->translate(float(int(i) % columns * cellW + 5), float(int(i) / columns * cellH + 3));
        controls[i]->painter->paint(canvas);
        canvas->restore();
    }
    canvas->flush();
    return PictureCompare::imageFromBGRA(pixels.data(), w, h, size_t(w) * 4);
}
} // namespace

TEST(NumberControlPicture, ValuesThemesAndStates)
{
    FixtureProcessor processor;
    std::vector<std::unique_ptr<RivetNumberControl>> owned;
    std::vector<RivetControl*> cells;
    auto add = [&](int index, float normalised, int theme, auto&& extra) {
        owned.push_back(std::make_unique<RivetNumberControl>(&processor.parameter(index), unsigned(index)));
        RivetNumberControl& c = *owned.back();
        c.applyLanguageAndTheme({0, theme}, false);
        c.setDisplayedValue(normalised);
        extra(c);
        c.animate(true);
        cells.push_back(&c);
    };
    auto none = [](RivetNumberControl&) {};
    // Row 1 and 2: the horizontal boxes (Sidechain External, Sidechain Tilt) at 0, 0.5, 1, light then dark.
    for (int theme : {0, 1})
        for (int index : {19, 20})
            for (float v : {0.0f, 0.5f, 1.0f})
                add(index, v, theme, none);
    // Row 3: the small vertical boxes (drawKind 9, text only) light and dark, a disabled box, a box under
    // a modal dialog (no text), a box with typed text (caret), and a locked box.
    add(22, 0.75f, 0, none);
    add(23, 0.25f, 1, none);
    add(20, 0.8f, 0, [](RivetNumberControl& c) {
        c.disabledBy[0].store(true);
        c.updateDisabledState();
    });
    add(19, 0.4f, 0, [](RivetNumberControl& c) { c.setModalDimmed(true); });
    add(20, 0.5f, 0, [](RivetNumberControl& c) {
        c.keys.handleTypedCharacter('-');
        c.keys.handleTypedCharacter('1');
        c.keys.handleTypedCharacter('2');
    });
    add(19, 0.3f, 0, [](RivetNumberControl& c) {
        c.refreshParameterState();
        c.setLocked(true);
    });
    // Row 4: Sidechain Tilt's box dragged vertically (the fill rises from the bottom) at 0.3 and 1, and the bar look (drawKind 11).
    auto addRecord = [&](RivetParameterDescription d, float normalised) {
        owned.push_back(std::make_unique<RivetNumberControl>(&processor.parameter(d.index), unsigned(d.index), d));
        RivetNumberControl& c = *owned.back();
        c.applyLanguageAndTheme({0, 0}, false);
        c.setDisplayedValue(normalised);
        c.animate(true);
        cells.push_back(&c);
    };
    auto vertical = row(param::sidechainTilt);
    vertical.isHorizontal = false;
    addRecord(vertical, 0.3f);
    addRecord(vertical, 1.0f);
    auto bar = row(param::sidechainExternal);
    bar.lookVariant = 11;
    addRecord(bar, 0.65f);
    for (float scale : {1.0f, 2.0f})
    {
        const Image image = sheet(cells, 6, scale);
        EXPECT_TRUE(PictureCompare::matchesReference(image, "controls",
                                                     scale == 1.0f ? "number_controls_1x" : "number_controls_2x"));
    }
}

TEST(NumberControlPicture, HoverMarkersAtTheirEnd)
{
    // The corner marks once their fade-in has ended, on a horizontal box and a small text-only box, in
    // both themes (their stroke alpha is checked numerically above).
    FixtureProcessor processor;
    std::vector<std::unique_ptr<RivetNumberControl>> owned;
    std::vector<RivetControl*> cells;
    for (int theme : {0, 1})
        for (int index : {19, 22})
        {
            owned.push_back(std::make_unique<RivetNumberControl>(&processor.parameter(index), unsigned(index)));
            RivetNumberControl& c = *owned.back();
            c.applyLanguageAndTheme({0, theme}, false);
            c.setDisplayedValue(0.5f);
            c.painter->data.staging.hoverMarkersEnabled = true;
            c.painter->data.staging.hovered = true;
            c.animate(true);
            cells.push_back(&c);
        }
    for (float scale : {1.0f, 2.0f})
        EXPECT_TRUE(PictureCompare::matchesReference(sheet(cells, 2, scale), "controls",
                                                     scale == 1.0f ? "number_hover_1x" : "number_hover_2x"));
}

TEST(NumberControlPicture, PreprocessInputGainAtMinusSixDecibels)
{
    // The small text-only box (drawKind 9) at exactly -6 dB of its -30..+30 dB range, light and dark.
    const float normalised = normalisedFromPlain(param::preprocessInputGain, -6.0f);
    EXPECT_FLOAT_EQ(normalised, 0.4f);
    EXPECT_FLOAT_EQ(plainFromNormalised(param::preprocessInputGain, normalised), -6.0f);
    FixtureProcessor processor;
    std::vector<std::unique_ptr<RivetNumberControl>> owned;
    std::vector<RivetControl*> cells;
    for (int theme : {0, 1})
    {
        owned.push_back(std::make_unique<RivetNumberControl>(&processor.parameter(param::preprocessInputGain),
                                                             param::preprocessInputGain));
        RivetNumberControl& c = *owned.back();
        EXPECT_EQ(c.description.lookVariant, 9);
        c.applyLanguageAndTheme({0, theme}, false);
        c.setDisplayedValue(normalised);
        c.animate(true);
        cells.push_back(&c);
    }
    for (float scale : {1.0f, 2.0f})
        EXPECT_TRUE(PictureCompare::matchesReference(sheet(cells, 2, scale), "controls",
                                                     scale == 1.0f ? "number_minus6db_1x" : "number_minus6db_2x"));
}

namespace
{
/// The largest difference of one channel between two pixels.
int channelDistance(Colour a, Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha())});
}

/// The control's painter drawn until its animations have settled, at `scale`, over the editor's dark ground.
Image settledPainting(RivetControl& c, float scale)
{
    Image image;
    for (int frame = 0; frame < 20; ++frame)
        image = ControlHarness::renderPainter(*c.painter, 130, 60, scale, 0xFF303036u);
    return image;
}
} // namespace

// A horizontal number box's indicator (a line across the box and a dot on it at the fill's edge) is
// whole at every value, and its text stays readable beside it: Sidechain External and Tilt, every
// whole percent of the range, light and dark, at 200 %. Each pixel of the dot (its disc less the
// smoothed rim) is the one the box draws without a text, the line shows nowhere inside the text's
// ink, and the text stays inside the box. The dot was cut by the text from 25 to 75 % (about the
// middle neither line nor dot showed) and Tilt at 2 % drew its line between "2" and "%".
TEST(NumberControlPicture, IndicatorWholeAndClearOfTheTextAtEveryValue)
{
    FixtureProcessor processor;
    const float scale = 2.0f;
    for (const int index : {param::sidechainExternal, param::sidechainTilt})
        for (const int theme : {0, 1})
        {
            RivetNumberControl withText(&processor.parameter(index), unsigned(index));
            RivetNumberControl bare(&processor.parameter(index), unsigned(index));
            const auto& painter = static_cast<const RivetNumberControl::ControlPainter&>(*withText.painter);
            const float X = painter.valueBox[0], Y = painter.valueBox[1], W = painter.valueBox[2],
                        H = painter.valueBox[3];
            for (RivetNumberControl* c : {&withText, &bare})
                c->applyLanguageAndTheme({0, theme}, false);
            for (int percent = 0; percent <= 100; ++percent)
            {
                const float a = float(percent) / 100.0f;
                SCOPED_TRACE(std::string(withText.description.name) + (theme == 1 ? " dark" : " light") + " at "
                             + std::to_string(percent) + " %");
                for (RivetNumberControl* c : {&withText, &bare})
                {
                    c->setDisplayedValue(a);
                    c->animate(true);
                }
                bare.painter->data.staging.textData.reset();
                bare.painter->data.publish();
                const Image shown = settledPainting(withText, scale), plain = settledPainting(bare, scale);

                // The text's ink: where the two pictures differ.
                Rectangle<int> ink;
                for (int y = 0; y < shown.getHeight(); ++y)
                    for (int x = 0; x < shown.getWidth(); ++x)
                        if (channelDistance(shown.getPixelAt(x, y), plain.getPixelAt(x, y)) > 40)
                            ink = ink.isEmpty() ? Rectangle<int>(x, y, 1, 1) : ink.getUnion({x, y, 1, 1});
                ASSERT_FALSE(ink.isEmpty()) << "no text drawn";
                EXPECT_GE(ink.getX(), int(std::floor(X * scale))) << "the text leaves the box";
                EXPECT_LE(ink.getRight(), int(std::ceil((X + W) * scale)));

                const float at = X + 5.0f + a * (W - 10.0f), cy = Y + H / 2.0f;
                const float r = 2.0f * std::sqrt(std::abs(1.0f - 2.0f * a)) + 2.0f;
                int cut = 0;
                for (int y = int((cy - r) * scale); y <= int((cy + r) * scale); ++y)
                    for (int x = int((at - r) * scale); x <= int((at + r) * scale); ++x)
                        if (std::hypot(float(x) + 0.5f - at * scale, float(y) + 0.5f - cy * scale) <= r * scale - 1.5f
                            && channelDistance(shown.getPixelAt(x, y), plain.getPixelAt(x, y)) > 8)
                            ++cut;
                EXPECT_EQ(cut, 0) << "pixels of the dot changed by the text";

                int lineInText = 0;
                for (int y = ink.getY(); y < ink.getBottom(); ++y)
                    for (int x = int(std::floor((at - 0.5f) * scale)); x < int(std::ceil((at + 0.5f) * scale)); ++x)
                        if (ink.contains(x, y) && channelDistance(shown.getPixelAt(x, y), plain.getPixelAt(x, y)) <= 8
                            && channelDistance(plain.getPixelAt(x, y), plain.getPixelAt(ink.getX(), y)) > 40)
                            ++lineInText;
                EXPECT_EQ(lineInText, 0) << "line pixels showing inside the text's ink box " << ink.toString();
                if (cut != 0 || lineInText != 0)
                {
                    PictureCompare::writeOutput(shown, "controls",
                                                "indicator-" + std::to_string(index) + "-" + std::to_string(percent)
                                                    + ".png");
                    return;
                }
            }
        }
}
