// Drawing shapes: reading entries (styles, effects, paths, hide lists, malformed entries), drawing
// lists (layers, shadow clips, save counts), the drawing layer's effects and their bounds on work,
// and one sheet of every style case at scale 1 and 2.
#include "framework/graphics/RvDrawingData.h"
#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/RvDrawingShape.h"

#include "tests/support/PictureCompare.h"
#include "tests/support/TestRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using juce::RvDrawingData;
using juce::RvDrawingShapeList;
using nlohmann::json;

namespace
{

// Parses a JSON text and reads it as a drawing list. By default it uses the "default" style and an
// empty set of hidden parameters.
RvDrawingShapeList read(const std::string& list, const std::string& style = "default", const std::set<int>& hidden = {})
{
    return RvDrawingData::readDrawingData(json::parse(list), style, hidden);
}

// The verbs use Skia's numbering: 0 moves, 1 draws a line, 5 closes. The move and the three lines
// take one point each and the close takes none, so four points fit five verbs. The square covers 2
// to 8 on both axes.
const char* const square = R"("sk_pts": [[2, 2], [8, 2], [8, 8], [2, 8]], "sk_verbs": [0, 1, 1, 1, 5])";

// Builds a list with a single entry: the square's geometry plus whatever styles and effects the
// body adds.
std::string entry(const std::string& body) { return std::string("[{") + square + ", " + body + "}]"; }

// Colours are packed as ARGB, with alpha in the top byte.
uint8_t alphaOf(uint32_t argb) { return uint8_t(argb >> 24); }

} // namespace

TEST(DrawingShapes, ReadingTheStyleCases)
{
    // Style choice.
    {
        const auto dark = read(entry(R"("default": {"fill": ["f", 1]})"), "dark");
        ASSERT_EQ(dark.shapes.size(), 1u);
        EXPECT_EQ(dark.shapes[0].fillColour, 1u); // no "dark": "default"
        // Both styles are present here, so asking for "default" must not pick up the dark fill.
        const auto light = read(entry(R"("default": {"fill": ["f", 1]}, "dark": {"fill": ["f", 2]})"), "default");
        EXPECT_EQ(light.shapes[0].fillColour, 1u);
        const auto both = read(entry(R"("default": {"fill": ["f", 1]}, "dark": {"fill": ["f", 2]})"), "dark");
        EXPECT_EQ(both.shapes[0].fillColour, 2u);
    }
    // Fill, stroke, colours as the low 32 bits, a boolean as 1.
    {
        const auto s = read(entry(R"("default": {"fill": ["f", 8589934593], "stroke": [4278190335, true]})")).shapes[0];
        // 8589934593 is 2^33 + 1, and its low 32 bits are 1.
        EXPECT_EQ(s.fillColour, 1u);
        ASSERT_TRUE(s.stroke.isValid());
        // 4278190335 is 0xFF0000FF, opaque blue.
        EXPECT_EQ(s.stroke.get().colour, 0xFF0000FFu);
        EXPECT_EQ(s.stroke.get().width, 1.0f);
        EXPECT_FALSE(s.shadow.isValid());
        // Reading a value that was never set throws, so code that uses the shadow must ask isValid
        // first.
        EXPECT_THROW((void)s.shadow.get(), std::runtime_error);
    }
    // Gradient: shader only, no plain colour; any other fill kind: nothing.
    {
        const auto g =
            read(entry(R"("default": {"fill": ["g", [[4278190080, [0, 0]], [4294967295, [10, 0]]]]})")).shapes[0];
        EXPECT_TRUE(g.fillShader);
        // Zero means no plain fill, so a gradient entry is not painted a second time in a solid
        // colour.
        EXPECT_EQ(g.fillColour, 0u);
        const auto other = read(entry(R"("default": {"fill": ["x", 5]})")).shapes[0];
        EXPECT_EQ(other.fillColour, 0u);
        EXPECT_FALSE(other.fillShader);
    }
    // Shadow: radius truncated, alpha byte, clip truncated, plain fill dropped.
    {
        const auto s =
            read(
                entry(
                    R"("default": {"fill": ["f", 4278190335], "shadow": [1.5, 0.5, [1.9, 2.1, 30.7, 40.2], 4294901760]})"))
                .shapes[0];
        ASSERT_TRUE(s.shadow.isValid());
        EXPECT_EQ(s.shadow.get().radius, 1);
        // The shadow list holds radius, alpha, clip and colour. The colour 4294901760 is
        // 0xFFFF0000, and its own alpha FF gives way to the 80 computed from 0.5.
        EXPECT_EQ(s.shadow.get().colour.getARGB(), 0x80FF0000u); // 0.5 × 255 = 127.5, ties to even: 128
        EXPECT_EQ(s.shadowClip, juce::Rectangle<int>(1, 2, 30, 40));
        EXPECT_EQ(s.fillColour, 0u);
        EXPECT_TRUE(s.shadowBlur); // ConvertRadiusToSigma(0.5)
        const auto gradient =
            read(entry(R"("default": {"fill": ["g", [[1, [0, 0]], [2, [1, 0]]]], "shadow": [4, 2, [0, 0, 1, 1], 0]})"))
                .shapes[0];
        EXPECT_TRUE(gradient.fillShader);
        // Alpha 2 is held to 255, and the -1 further down to 0. The gradient also survives the
        // shadow, unlike the plain fill above.
        EXPECT_EQ(gradient.shadow.get().colour.getAlpha(), 255);
        const auto none = read(entry(R"("default": {"shadow": [4, -1, [0, 0, 1, 1], 0]})")).shapes[0];
        EXPECT_EQ(none.shadow.get().colour.getAlpha(), 0);
    }
    // Effects: dash, shake replaces it, blur.
    {
        const auto dash = read(entry(R"("default": {"dash": [[2, 2], 0]})")).shapes[0];
        EXPECT_TRUE(dash.pathEffect);
        const auto odd = read(entry(R"("default": {"dash": [[2, 2, 2], 0]})")).shapes[0];
        EXPECT_FALSE(odd.pathEffect); // refused pattern: no effect, entry kept
        // An entry has room for one path effect. With both keys present the shake wins, and it
        // still yields a path when it is applied.
        const auto both = read(entry(R"("default": {"dash": [[2, 2], 0]}, "shake": [3, 1])")).shapes[0];
        ASSERT_TRUE(both.pathEffect);
        EXPECT_NE(both.pathEffect, dash.pathEffect);
        SkPath out;
        EXPECT_TRUE(both.pathEffect->filterPath(&out, both.path));
        const auto blur = read(entry(R"("default": {}, "blur": [6])")).shapes[0];
        // A blur value of 6 gives a sigma of 2. The sigma follows the matrix, so at scale 2 it
        // becomes 4 and the blur keeps its size relative to the shape.
        EXPECT_FLOAT_EQ(SkEffectsAccess::blurSigma(blur.maskFilter.get(), SkMatrix()), 2.0f);
        EXPECT_FLOAT_EQ(SkEffectsAccess::blurSigma(blur.maskFilter.get(), SkMatrix::Scale(2, 2)), 4.0f);
        const auto shadow4 = read(entry(R"("default": {"shadow": [4, 1, [0, 0, 1, 1], 0]})")).shapes[0];
        // The sigma is computed from half the shadow radius, so radius 4 goes in as 2.
        EXPECT_FLOAT_EQ(SkEffectsAccess::blurSigma(shadow4.shadowBlur.get(), SkMatrix()),
                        SkBlurMask::ConvertRadiusToSigma(2));
    }
    // Paths: bounds, conic verbs and missing points give an empty path but keep the entry.
    {
        const auto s = read(entry(R"("default": {}, "bounds": [1, 2, 3, 4])")).shapes[0];
        // The bounds are stored beside the path as x, y, width and height. They do not alter it:
        // the five verbs of the square remain.
        EXPECT_EQ(s.path.countVerbs(), 5);
        EXPECT_EQ(s.bounds, juce::Rectangle<float>(1, 2, 3, 4));
        // Verb 3 is a conic, which also needs a weight, and the entry has no place for one.
        const auto conic = read(R"([{"default": {}, "sk_pts": [[0, 0], [1, 1], [2, 0]], "sk_verbs": [0, 3]}])");
        ASSERT_EQ(conic.shapes.size(), 1u);
        EXPECT_TRUE(conic.shapes[0].path.isEmpty());
        // Three verbs need three points and there is one. The path is dropped as a whole instead
        // of reading past the end of the list.
        const auto shortPts = read(R"([{"default": {}, "sk_pts": [[0, 0]], "sk_verbs": [0, 1, 1]}])");
        ASSERT_EQ(shortPts.shapes.size(), 1u);
        EXPECT_TRUE(shortPts.shapes[0].path.isEmpty());
    }
}

// An entry is included when every number in its list is in the hidden set. Extra hidden numbers do
// not matter, and an empty list is always satisfied. For example, [3, 5] is left out with {3} and
// included with {3, 5, 7}.
TEST(DrawingShapes, HideListsAgainstHiddenSets)
{
    struct Case
    {
        const char* list;
        std::set<int> hidden;
        bool included;
    };
    const Case cases[] = {
        {"[3]", {3}, true},     {"[3]", {}, false},          {"[3]", {5}, false},
        {"[3, 5]", {3}, false}, {"[3, 5]", {3, 5, 7}, true}, {"[]", {}, true},
    };
    for (const Case& c : cases)
    {
        const auto list =
            read(entry(std::string(R"("default": {}, "hideIfParametersVisible": )") + c.list), "default", c.hidden);
        EXPECT_EQ(list.shapes.size(), c.included ? 1u : 0u) << c.list;
    }
}

TEST(DrawingShapes, MalformedEntriesAreSkippedWhole)
{
    // Each row breaks one rule, such as a gradient with fewer than two stops, a stroke without its
    // width, points without verbs, an entry without the requested style or its fallback, or a
    // value that is not an object.
    const char* const rows[] = {
        R"({"default": {"fill": ["f"]}})",
        R"({"default": {"fill": [5, 1]}})",
        R"({"default": {"fill": ["f", "red"]}})",
        R"({"default": {"fill": ["g", [[1, [0, 0]]]]}})",
        R"({"default": {"fill": ["g", [[1, [0]], [2, [1, 1]]]]}})",
        R"({"default": {"stroke": [1]}})",
        R"({"default": {"dash": [2, 0]}})",
        R"({"default": {"shadow": [1, 1, [0, 0, 1]]}})",
        R"({"default": {"shadow": [1, 1, [0, 0, 1, 1]]}})",
        R"({"default": {}, "shake": [1]})",
        R"({"default": {}, "blur": []})",
        R"({"default": {}, "bounds": [0, 0, 1]})",
        R"({"default": {}, "sk_pts": [[0, 0], [1]], "sk_verbs": [0, 1]})",
        R"({"default": {}, "sk_pts": [[0, 0], [1, 1]]})",
        R"({"default": {}, "hideIfParametersVisible": 3})",
        R"({"default": {}, "hideIfParametersVisible": ["x"]})",
        R"({"dark": {}})",
        R"({"default": 5})",
        R"(7)",
    };
    for (const char* row : rows)
    {
        // The bad row stands between two good entries with fills 1 and 2. Two shapes with fill 2
        // in second place show that the row was dropped whole and that reading went on after it.
        const std::string list =
            std::string("[{\"default\": {\"fill\": [\"f\", 1]}}, ") + row + ", {\"default\": {\"fill\": [\"f\", 2]}}]";
        const auto shapes = read(list);
        // Stops the test before shapes[1] is touched when fewer entries were read.
        ASSERT_EQ(shapes.shapes.size(), 2u) << row;
        EXPECT_EQ(shapes.shapes[1].fillColour, 2u) << row;
    }
    // Out-of-range numbers saturate: defined results, no trap.
    const auto huge = read(entry(R"("default": {"shadow": [1e30, 0.5, [1e30, -1e30, 2, 2], 0]})"));
    ASSERT_EQ(huge.shapes.size(), 1u);
    // Converting 1e30 straight to int is undefined in C++, so the reader has to limit the value
    // before it converts.
    EXPECT_EQ(huge.shapes[0].shadow.get().radius, std::numeric_limits<int>::max());
    EXPECT_EQ(huge.shapes[0].shadowClip.getX(), std::numeric_limits<int>::max());
    EXPECT_EQ(huge.shapes[0].shadowClip.getY(), std::numeric_limits<int>::lowest());
    // The listed number saturates to the lowest int, which is not in the empty hidden set, so the
    // entry is left out.
    EXPECT_EQ(read(entry(R"("default": {}, "hideIfParametersVisible": [-1e30])"), "default", {}).shapes.size(), 0u);
    // A list that is not a list: empty. An object's values in key order.
    for (const char* value : {"3", "\"text\"", "true", "null"})
        EXPECT_TRUE(read(value).shapes.empty()) << value;
    // nlohmann's default object type sorts its keys, so "a" is read before "b" although it comes
    // second in the text.
    const auto object = read(R"({"b": {"default": {"fill": ["f", 2]}}, "a": {"default": {"fill": ["f", 1]}}})");
    ASSERT_EQ(object.shapes.size(), 2u);
    EXPECT_EQ(object.shapes[0].fillColour, 1u);
}

TEST(DrawingShapes, ListAlphaLayersAndSaveCount)
{
    const auto list = read(entry(R"("default": {"fill": ["f", 4278190335]})"));
    for (float alpha : {1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()})
    {
        Raster r(10, 10);
        // A copy, because each pass sets its own alpha and the list that was read stays as it was.
        RvDrawingShapeList l = list;
        l.alpha = alpha;
        const int before = r.canvas->getSaveCount();
        l.draw(r.canvas);
        // Whatever draw saves on the canvas it must restore, or the caller's later restore calls
        // would hit the wrong level.
        EXPECT_EQ(r.canvas->getSaveCount(), before);
        // The pixel lies well inside the square, away from its edges. Half of 255 is 127.5, hence
        // the tolerance of 1 below, and an alpha that is not a number must draw nothing at all.
        const uint8_t a = alphaOf(r.at(5, 5));
        if (alpha == 1.0f)
            EXPECT_EQ(a, 255);
        else if (alpha == 0.5f)
            EXPECT_NEAR(a, 128, 1);
        else
            EXPECT_EQ(a, 0);
    }
    Raster r(4, 4);
    r.canvas->save();
    RvDrawingShapeList().draw(r.canvas);
    // The canvas starts at 1 and the caller's own save makes 2. Drawing an empty list must not
    // undo it.
    EXPECT_EQ(r.canvas->getSaveCount(), 2);
}

TEST(DrawingShapes, ShadowStaysInsideItsClipAndOutlineDoesNot)
{
    // The square 10..30 with a big shadow, clipped to the band left of it; an outline around it.
    const auto list = read(R"([{"default": {"fill": ["f", 4278190335], "shadow": [12, 1, [0, 0, 10, 40], 0],
        "stroke": [4294901760, 2]},
        "sk_pts": [[10, 10], [30, 10], [30, 30], [10, 30]], "sk_verbs": [0, 1, 1, 1, 5]}])");
    // The clip covers x 0 to 10 over the full height of 40, so of the whole shadow only the part
    // left of the square can show.
    Raster r(40, 40);
    list.draw(r.canvas);
    EXPECT_GT(alphaOf(r.at(8, 20)), 20);   // shadow just left of the square
    EXPECT_EQ(alphaOf(r.at(20, 20)), 0);   // no plain fill, and outside the clip
    EXPECT_EQ(alphaOf(r.at(20, 35)), 0);   // shadow outside its clip
    // A stroke of width 2 along y = 10 covers 9 to 11, so this pixel row is fully painted.
    EXPECT_GT(alphaOf(r.at(20, 10)), 200); // the red outline, unclipped
    // The low 16 bits hold green and blue. With both at 0, the outline is pure red with no blue
    // from the fill.
    EXPECT_EQ(r.at(20, 10) & 0xFFFF, 0u);
}

TEST(DrawingShapes, GradientIgnoresBlurDashAndShake)
{
    const auto list = read(R"([{"default": {"fill": ["g", [[4278190335, [0, 0]], [4294901760, [20, 0]]]],
        "dash": [[1, 3], 0]}, "blur": [9], "sk_pts": [[0, 0], [20, 0], [20, 20], [0, 20]], "sk_verbs": [0, 1, 1, 1, 5]}])");
    // The raster has exactly the size of the square, so every sample lies on the gradient. A dash
    // of 1 on and 3 off or a blur would show up as lower alpha near the edge.
    Raster r(20, 20);
    list.draw(r.canvas);
    for (int x : {1, 2, 3, 10, 18})
        EXPECT_EQ(alphaOf(r.at(x, 10)), 255) << x;        // undashed, unblurred, opaque
    EXPECT_GT(r.at(1, 10) & 0xFF, (r.at(18, 10) & 0xFF)); // blue at the start, red at the end
}

TEST(DrawingShapes, EffectFactoriesRefuse)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The dash rules covered here: an even, non-zero number of intervals, none of them negative, a
    // sum that is positive and finite, and a finite phase.
    const float ok[] = {2, 2}, odd[] = {2, 2, 2}, negative[] = {2, -1}, zero[] = {0, 0}, infinite[] = {inf, 1};
    EXPECT_TRUE(SkDashPathEffect::Make(ok, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(odd, 3, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(ok, 0, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(negative, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(zero, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(infinite, 2, 0));
    EXPECT_FALSE(SkDashPathEffect::Make(ok, 2, nan));
    EXPECT_TRUE(SkDiscretePathEffect::Make(3, 1, 0));
    // A segment length of zero or less, or one that is not finite, gives no usable number of
    // segments, so no effect is made.
    for (float seg : {0.0f, -1.0f, inf, nan})
        EXPECT_FALSE(SkDiscretePathEffect::Make(seg, 1, 0)) << seg;
    EXPECT_TRUE(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, 1, true));
    for (float sigma : {0.0f, -1.0f, inf, nan})
        EXPECT_FALSE(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, sigma, true)) << sigma;
    // Only the normal style is tried with success here; the outer style is refused even with a
    // valid sigma.
    EXPECT_FALSE(SkMaskFilter::MakeBlur(kOuter_SkBlurStyle, 1, true));
    // The sigma is 0.57735 × radius + 0.5, so 1 gives 1.07735 and 0.5 gives 0.788675. Zero and
    // negative radii give 0 and not the constant 0.5, which keeps "no blur" apart from a small
    // one.
    EXPECT_FLOAT_EQ(SkBlurMask::ConvertRadiusToSigma(1), 1.07735f);
    EXPECT_FLOAT_EQ(SkBlurMask::ConvertRadiusToSigma(0.5f), 0.788675f);
    EXPECT_EQ(SkBlurMask::ConvertRadiusToSigma(0), 0.0f);
    EXPECT_EQ(SkBlurMask::ConvertRadiusToSigma(-1), 0.0f);
    const SkPoint pts[2] = {{0, 0}, {1, 0}}, badPts[2] = {{0, 0}, {nan, 0}};
    const SkColor colours[2] = {SK_ColorRED, SK_ColorBLUE};
    // Without a position list the colours are spread evenly. Two stops work, while a single stop
    // or a point that is not a number gives no shader.
    EXPECT_TRUE(SkGradientShader::MakeLinear(pts, colours, nullptr, 2, SkTileMode::kClamp));
    EXPECT_FALSE(SkGradientShader::MakeLinear(pts, colours, nullptr, 1, SkTileMode::kClamp));
    EXPECT_FALSE(SkGradientShader::MakeLinear(badPts, colours, nullptr, 2, SkTileMode::kClamp));
    EXPECT_FALSE(SkImageFilters::DropShadow(0, 0, -1, 1, SK_ColorBLACK, nullptr));
}

// The same seed must give the same path each time, or a shaken outline would change with every
// repaint. Seed 8 differs from 7, so the seed really takes part.
TEST(DrawingShapes, DiscreteEffectFollowsItsSeed)
{
    SkPath line;
    line.moveTo(0, 0).lineTo(100, 0);
    SkPath a, b, c;
    ASSERT_TRUE(SkDiscretePathEffect::Make(5, 3, 7)->filterPath(&a, line));
    ASSERT_TRUE(SkDiscretePathEffect::Make(5, 3, 7)->filterPath(&b, line));
    ASSERT_TRUE(SkDiscretePathEffect::Make(5, 3, 8)->filterPath(&c, line));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
    // A line of 100 in segments of 5 makes 20 segments and so 21 points.
    EXPECT_EQ(a.countPoints(), 21);
    // The line runs along y = 0, so each y value is the displacement itself and must stay within
    // the deviation of 3.
    for (const SkPoint& p : a.points())
        EXPECT_LE(std::fabs(p.fY), 3.0f);
}

TEST(DrawingShapes, DashAndDashedFill)
{
    SkPath line;
    line.moveTo(0, 0).lineTo(10, 0);
    // 2 on and 3 off, a period of 5. The phase of 1 starts the pattern one unit in, so the first
    // piece is only 1 long.
    const float intervals[] = {2, 3};
    SkPath out;
    ASSERT_TRUE(SkDashPathEffect::Make(intervals, 2, 1)->filterPath(&out, line));
    // Phase 1: on 0..1, off 1..4, on 4..6, off 6..9, on 9..10.
    ASSERT_EQ(out.countPoints(), 6);
    EXPECT_EQ(out.getPoint(0), SkPoint({0, 0}));
    EXPECT_EQ(out.getPoint(1), SkPoint({1, 0}));
    EXPECT_EQ(out.getPoint(2), SkPoint({4, 0}));
    // The third piece would reach 11 but is cut at the end of the line. Three pieces with two ends
    // each make the six points counted above.
    EXPECT_EQ(out.getPoint(5), SkPoint({10, 0}));

    // A dash on a fill fills the dashed pieces.
    Raster r(20, 20);
    SkPaint p;
    p.setColor(SK_ColorBLACK);
    const float big[] = {30, 30};
    // One interval of 30 covers the path from (0, 0) to (20, 0) and on to (20, 10). Filling closes
    // it to a triangle, which contains (18, 3) but not (2, 17).
    p.setPathEffect(SkDashPathEffect::Make(big, 2, 0));
    SkPath square;
    square.addRect(SkRect::MakeXYWH(0, 0, 20, 20));
    r.canvas->drawPath(square, p);
    // The first 30 of the outline: the top edge and 10 down the right; filled as one polygon.
    EXPECT_EQ(alphaOf(r.at(18, 3)), 255);
    EXPECT_EQ(alphaOf(r.at(2, 17)), 0);
}

TEST(DrawingShapes, EffectsWithExtremeValuesFinishPromptly)
{
    SkPath rect;
    rect.addRect(SkRect::MakeXYWH(10, 10, 200, 100));
    const float tiny[] = {1e-6f, 1e-6f};
    SkPath dashed;
    // The outline is 600 long, so a period of 2e-6 would ask for about 300 million dashes. The
    // effect gives up and returns false instead of building them.
    EXPECT_FALSE(SkDashPathEffect::Make(tiny, 2, 0)->filterPath(&dashed, rect)); // drawn undashed
    SkPath shaken;
    // The shake does not refuse. It limits its number of segments, so the path stays at 10001
    // points or fewer where the values ask for about 600 million.
    ASSERT_TRUE(SkDiscretePathEffect::Make(1e-6f, 2, 0)->filterPath(&shaken, rect));
    EXPECT_LE(shaken.countPoints(), 10001);

    // Drawn with each: the work is bounded by the surface and the limits, not by the values (a
    // value-bound cost would not finish within the test's time).
    Raster r(300, 200);
    // Many pieces, under the limit: dashed, each contour walked once.
    const float fine[] = {1e-3f, 1e-3f};
    SkPath fineDashes;
    ASSERT_TRUE(SkDashPathEffect::Make(fine, 2, 0)->filterPath(&fineDashes, rect));
    // A period of 0.002 on an outline of 600 makes about 300000 dashes of two verbs each, some
    // 600000 verbs. This would not finish in reasonable time if every dash were searched from the
    // start of the contour.
    EXPECT_GT(fineDashes.countVerbs(), 500000);
    SkPaint p;
    // A sigma of a million, far larger than the 300 × 200 surface, so the cost must not grow with
    // the blur's reach.
    p.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, 1e6f, true));
    r.canvas->drawPath(rect, p);
    SkPaint q;
    q.setPathEffect(SkDashPathEffect::Make(tiny, 2, 0));
    q.setStyle(SkPaint::kStroke_Style);
    r.canvas->drawPath(rect, q);
    SkPaint s;
    s.setPathEffect(SkDiscretePathEffect::Make(1e-6f, 2, 0));
    r.canvas->drawPath(rect, s);
    // A fresh canvas has a save count of 1, so none of the extreme draws left a layer or a saved
    // state behind.
    EXPECT_EQ(r.canvas->getSaveCount(), 1);
}

TEST(DrawingShapes, BlurAndDropShadowSpreadCoverage)
{
    Raster r(60, 40);
    SkPaint p;
    p.setAntiAlias(true);
    p.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, 3, true));
    r.canvas->drawRect(SkRect::MakeXYWH(10, 10, 10, 10), p);
    // The square spans 10 to 20, so this pixel is outside its left edge and gets its alpha from
    // the blur alone.
    EXPECT_GT(alphaOf(r.at(8, 15)), 30);   // spread outside
    EXPECT_LT(alphaOf(r.at(15, 15)), 255); // softened inside
    EXPECT_EQ(alphaOf(r.at(1, 1)), 0);

    // A layer with a drop shadow: the shadow appears offset under the content.
    SkPaint layer;
    // Offset 4 in both directions with a sigma of 1. The content below covers 35 to 45 by 10 to
    // 20, so its shadow covers about 39 to 49 by 14 to 24.
    layer.setImageFilter(SkImageFilters::DropShadow(4, 4, 1, 1, SK_ColorBLACK, nullptr));
    r.canvas->saveLayer(nullptr, &layer);
    SkPaint white;
    white.setColor(SK_ColorWHITE);
    r.canvas->drawRect(SkRect::MakeXYWH(35, 10, 10, 10), white);
    // The filter belongs to the layer's paint, so the shadow is produced when the layer is
    // restored and not at the drawRect call.
    r.canvas->restore();
    EXPECT_EQ(r.at(40, 15), 0xFFFFFFFFu);   // content over its shadow
    // (47, 22) is inside the shadow but outside the content, so it shows the shadow alone. (33, 8)
    // lies up and to the left of both and must stay empty.
    EXPECT_GT(alphaOf(r.at(47, 22)), 150);  // shadow offset down and right
    EXPECT_EQ(r.at(47, 22) & 0xFFFFFF, 0u); // black
    EXPECT_EQ(alphaOf(r.at(33, 8)), 0);
}

// A layer's drop shadow lands under its content whatever matrix the content was drawn with (the
// shadow pass reads the layer through the space it was popped in), and nothing lands at the origin.
TEST(DrawingShapes, DropShadowFollowsTheCanvasMatrix)
{
    Raster r(120, 80);
    // With the scale set first and the translation second, a local point (x, y) lands at (2(x +
    // 30), 2(y + 20)).
    r.canvas->scale(2, 2);
    r.canvas->translate(30, 20);
    SkPaint white;
    white.setColor(SK_ColorWHITE);
    r.canvas->drawRect(SkRect::MakeXYWH(20, 15, 1, 1), white); // leaves the layer's own matrix behind
    SkPaint layer;
    // No offset, so the shadow hides under the content and shows only where its blur spreads past
    // the edges.
    layer.setImageFilter(SkImageFilters::DropShadow(0, 0, 1, 1, SK_ColorBLACK, nullptr));
    r.canvas->saveLayer(nullptr, &layer);
    r.canvas->drawRect(SkRect::MakeXYWH(0, 0, 10, 5), white); // device (60, 40) to (80, 50)
    r.canvas->restore();
    EXPECT_EQ(r.at(70, 45), 0xFFFFFFFFu);
    EXPECT_GT(alphaOf(r.at(58, 45)), 20) << "the shadow spreads around the content";
    // Without the translation, the content would land at 0 to 20 by 0 to 10. This pixel and the
    // next lie in that area, so both would catch a shadow drawn in the wrong space.
    EXPECT_EQ(alphaOf(r.at(5, 5)), 0) << "no shadow at the origin";
    EXPECT_EQ(alphaOf(r.at(15, 7)), 0);
}

TEST(DrawingShapes, StyleSheetAtScale1And2)
{
    // One cell per style case, in a 4 × 2 grid of 60 × 50 cells.
    const json cells = json::parse(R"([
        {"label": "fill and outline", "default": {"fill": ["f", 4281558783], "stroke": [4278190080, 2]}},
        {"label": "gradient", "default": {"fill": ["g", [[4294901760, [5, 0]], [4278190335, [55, 0]]]], "stroke": [4278190080, 1], "dash": [[4, 2], 0]}},
        {"label": "dashed outline", "default": {"stroke": [4278190080, 2], "dash": [[6, 3], 0]}},
        {"label": "shaken", "default": {"fill": ["f", 4287137928], "stroke": [4278190080, 1]}, "shake": [4, 2]},
        {"label": "blurred", "default": {"fill": ["f", 4278222848]}, "blur": [9]},
        {"label": "shadow", "default": {"fill": ["f", 0], "shadow": [8, 0.6, [0, 0, 240, 100], 0], "stroke": [4278190080, 1]}},
        {"label": "dashed fill", "default": {"fill": ["f", 4286611584], "dash": [[20, 10], 0]}},
        {"label": "transparent", "default": {"fill": ["f", 2164195328]}}
    ])");
    for (int scale : {1, 2})
    {
        // 4 cells of 60 by 2 cells of 50 make 240 × 100 at scale 1.
        Raster r(240 * scale, 100 * scale);
        r.canvas->clear(SK_ColorWHITE);
        // The scale is applied by the canvas, so both sheets use the same shape data, and effects
        // such as blur and dash have to follow the matrix.
        r.canvas->scale(float(scale), float(scale));
        for (size_t i = 0; i < cells.size(); ++i)
        {
            // A copy, because the geometry added below belongs to one cell and cells is read again
            // at the next scale.
            json e = cells[i];
            // Cell 5, for example, is in column 1 and row 1, so its rectangle starts at x 70 and y
            // 60. Each rectangle is 40 × 30, which leaves 10 free on every side for outlines and
            // blur.
            const float x = float(i % 4) * 60 + 10, y = float(i / 4) * 50 + 10;
            e["sk_pts"] = json::array({{x, y}, {x + 40, y}, {x + 40, y + 30}, {x, y + 30}});
            e["sk_verbs"] = json::array({0, 1, 1, 1, 5});
            // Gradient points are coordinates on the sheet and do not follow the rectangle, so
            // they are set to its left and right edges here and replace those in the JSON text.
            if (e["label"] == "gradient")
                e["default"]["fill"][1] = json::array({{4294901760u, {x, y}}, {4278190335u, {x + 40, y}}});
            // Each entry is read and drawn as a list of its own, in cell order.
            RvDrawingData::readDrawingData(json::array({e}), "default", {}).draw(r.canvas);
        }
        // Each scale has its own reference picture, shape_styles_1x and shape_styles_2x.
        EXPECT_TRUE(
            PictureCompare::matchesReference(r.image(), "graphics", "shape_styles_" + std::to_string(scale) + "x"));
    }
}
