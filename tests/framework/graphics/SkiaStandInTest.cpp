// The raster drawing layer on small BGRA surfaces: exact probes of what each call writes, refused
// surfaces, path construction, and one picture of the primitives at scale 1 and 2.
#include "platform/skia/core/SkEffects.h"
#include "platform/skia/core/SkiaCore.h"

#include "tests/support/PictureCompare.h"
#include "tests/support/TestRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace
{

// Anti-aliasing is off by default, so shapes on the pixel grid have hard edges and can be probed
// exactly.
SkPaint fill(SkColor c, bool aa = false)
{
    SkPaint p;
    p.setColor(c);
    p.setAntiAlias(aa);
    return p;
}

// Width 0 asks for a hairline, which stays one device pixel wide under any scale; other widths are
// scaled by the matrix.
SkPaint stroke(SkColor c, float width, bool aa = false)
{
    SkPaint p = fill(c, aa);
    p.setStyle(SkPaint::kStroke_Style);
    p.setStrokeWidth(width);
    return p;
}

/// Channels of two premultiplied colours within `tolerance`.
::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance)
{
    // Each 8-bit channel is compared on its own, so a small difference cannot carry into its
    // neighbour: 0x80008000 and 0x7F007F00 are within 1, although the whole numbers are far apart.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
        {
            // The longest message, with an 11-character tolerance, has 50 characters, so the
            // buffer holds it.
            char text[80];
            std::snprintf(text, sizeof(text), "0x%08X is not within %d of 0x%08X", actual, tolerance, expected);
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

// A pixel in device coordinates, after any matrix the case sets, with its premultiplied colour as
// 0xAARRGGBB. Tolerance 0 means exact; 1 or 2 allows for rounding of alpha and coverage.
struct Probe
{
    int x, y;
    uint32_t expected;
    int tolerance = 0;
};

// One drawing on a square surface of side `size`. The draw function must leave the save stack as
// it found it, because ProbesMatch ends by expecting a save count of 1; matrix and clip may stay
// changed.
struct DrawCase
{
    const char* name;
    int size;
    std::function<void(SkCanvas*)> draw;
    std::vector<Probe> probes;
};

const std::vector<DrawCase>& drawCases()
{
    // Built on the first call and kept, so references into it stay valid. Expected values follow
    // from arithmetic: green at alpha 0x80 is stored as 0x80008000, and an edge at 2.5 covers half
    // of pixel 2, so white gives 0x80 in all four channels. A width 4 stroke at y 8 covers y 6 to
    // 10, which is rows 6 to 9.
    static const std::vector<DrawCase> cases = {
        {"opaque rectangle on the pixel grid",
         8,
         [](SkCanvas* c) { c->drawRect(SkRect::MakeXYWH(2, 2, 4, 4), fill(0xFFFF0000)); },
         {{2, 2, 0xFFFF0000}, {5, 5, 0xFFFF0000}, {1, 1, 0}, {6, 6, 0}, {6, 2, 0}}},
        {"half-transparent rectangle is stored premultiplied",
         8,
         [](SkCanvas* c) { c->drawRect(SkRect::MakeXYWH(0, 0, 8, 8), fill(0x8000FF00)); },
         {{3, 3, 0x80008000, 1}}},
        {"anti-aliased edge at x.5 covers half a pixel",
         8,
         [](SkCanvas* c) { c->drawRect(SkRect::MakeXYWH(0, 0, 2.5f, 8), fill(0xFFFFFFFF, true)); },
         {{1, 4, 0xFFFFFFFF}, {2, 4, 0x80808080, 1}, {3, 4, 0}}},
        {"hairline at scale 2 is one device pixel",
         8,
         [](SkCanvas* c) {
             // y 2.25 becomes 4.5 in device space, the centre of row 4, so rows 3 and 5 stay
             // empty.
             c->scale(2, 2);
             c->drawLine(0, 2.25f, 4, 2.25f, stroke(0xFF0000FF, 0));
         },
         {{3, 4, 0xFF0000FF}, {3, 3, 0}, {3, 5, 0}}},
        {"stroke of width 4 is centred on the path, butt caps",
         16,
         [](SkCanvas* c) { c->drawLine(2, 8, 14, 8, stroke(0xFFFFFFFF, 4)); },
         {{8, 6, 0xFFFFFFFF}, {8, 9, 0xFFFFFFFF}, {8, 5, 0}, {8, 10, 0}, {2, 8, 0xFFFFFFFF}, {1, 8, 0}, {14, 8, 0}}},
        {"difference clip leaves a hole",
         8,
         [](SkCanvas* c) {
             // The excluded square covers pixels 2 to 5 each way, so (5, 5) is in the hole and (6,
             // 3) is just outside it.
             c->clipRect(SkRect::MakeXYWH(2, 2, 4, 4), SkClipOp::kDifference, false);
             c->drawColor(0xFFFFFFFF);
         },
         {{0, 0, 0xFFFFFFFF}, {7, 7, 0xFFFFFFFF}, {2, 2, 0}, {5, 5, 0}, {6, 3, 0xFFFFFFFF}}},
        {"rounded clip cuts the corners",
         16,
         [](SkCanvas* c) {
             // A radius of 8 on a 16 x 16 square makes a circle, so the corner pixels lie wholly
             // outside and (8, 2) wholly inside.
             c->clipRRect(SkRRect::MakeRectXY(SkRect::MakeWH(16, 16), 8, 8), SkClipOp::kIntersect, true);
             c->drawColor(0xFFFFFFFF);
         },
         {{0, 0, 0}, {15, 15, 0}, {8, 8, 0xFFFFFFFF}, {8, 2, 0xFFFFFFFF}}},
        {"layer at alpha 128 over an opaque background",
         8,
         [](SkCanvas* c) {
             // Red at 128/255 over white leaves green and blue at 255 - 128 = 127, or 0x7F, and
             // red at full. The layer is transparent on the right half, so restoring it keeps the
             // white there.
             c->clear(0xFFFFFFFF);
             c->saveLayerAlpha(nullptr, 128);
             c->drawRect(SkRect::MakeWH(4, 8), fill(0xFFFF0000));
             c->restore();
         },
         {{1, 1, 0xFFFF7F7F, 1}, {6, 1, 0xFFFFFFFF}}},
        {"kSrc writes transparent pixels",
         8,
         [](SkCanvas* c) {
             // Under the default blend a transparent paint would change nothing; kSrc replaces the
             // pixels, alpha included.
             c->clear(0xFFFFFFFF);
             SkPaint p = fill(0x00000000);
             p.setBlendMode(SkBlendMode::kSrc);
             c->drawRect(SkRect::MakeXYWH(0, 0, 4, 8), p);
         },
         {{1, 1, 0}, {5, 1, 0xFFFFFFFF}}},
        {"kClear clears inside the shape only",
         8,
         [](SkCanvas* c) {
             // kClear ignores the paint's colour, so the opaque white here must still give 0.
             c->clear(0xFF123456);
             SkPaint p = fill(0xFFFFFFFF);
             p.setBlendMode(SkBlendMode::kClear);
             c->drawRect(SkRect::MakeXYWH(4, 0, 4, 8), p);
         },
         {{1, 1, 0xFF123456}, {5, 1, 0}}},
        {"drawColor with kSrc is limited to the clip",
         8,
         [](SkCanvas* c) {
             c->clear(0xFFFFFFFF);
             c->clipRect(SkRect::MakeXYWH(0, 0, 4, 8));
             c->drawColor(0x00000000, SkBlendMode::kSrc);
         },
         {{1, 1, 0}, {5, 1, 0xFFFFFFFF}}},
        {"restoreToCount closes nested layers",
         8,
         [](SkCanvas* c) {
             // save() returns the count before it, so restoreToCount closes both layers and the
             // save itself. The last restore() has nothing left to undo and must not take the
             // count below 1. Red passes two layers, 128/255 squared or about 0.25, which leaves
             // green and blue near 0xBF.
             c->clear(0xFFFFFFFF);
             const int count = c->save();
             c->saveLayerAlpha(nullptr, 128);
             c->saveLayerAlpha(nullptr, 128);
             c->drawColor(0xFFFF0000);
             c->restoreToCount(count);
             c->restore();
         },
         {{3, 3, 0xFFFFBFBF, 2}}},
        {"scale (0, 0) draws nothing; after resetMatrix a draw lands",
         8,
         [](SkCanvas* c) {
             // The first part leaves an empty clip behind, so it needs save and restore around it.
             // The second sets only the matrix, so resetMatrix is enough to let the green square
             // land.
             c->save();
             c->scale(0, 0);
             c->clipRect(SkRect::MakeWH(8, 8)); // clips everything while the matrix is singular
             c->drawRect(SkRect::MakeWH(8, 8), fill(0xFFFF0000));
             c->restore();
             c->scale(0, 0);
             c->drawRect(SkRect::MakeWH(8, 8), fill(0xFFFF0000));
             c->resetMatrix();
             c->drawRect(SkRect::MakeXYWH(0, 0, 2, 2), fill(0xFF00FF00));
         },
         {{1, 1, 0xFF00FF00}, {5, 5, 0}}},
        {"a NaN coordinate skips that draw only",
         8,
         [](SkCanvas* c) {
             // NaN comes in once through the rectangle and once through the matrix. The matrix
             // stays bad until resetMatrix, after which the blue square must land.
             const float nan = std::numeric_limits<float>::quiet_NaN();
             c->drawRect(SkRect::MakeXYWH(nan, 0, 8, 8), fill(0xFFFF0000));
             c->translate(nan, 0);
             c->drawRect(SkRect::MakeWH(8, 8), fill(0xFFFF0000));
             c->resetMatrix();
             c->drawRect(SkRect::MakeXYWH(0, 0, 2, 2), fill(0xFF0000FF));
         },
         {{1, 1, 0xFF0000FF}, {5, 5, 0}}},
        {"drawPoints with an odd count ignores the last point",
         8,
         [](SkCanvas* c) {
             // Lines mode takes the points in pairs. The first two give a line over row 1; the
             // third, at (4, 6), has no partner, and the pixels on both sides of y 6 are probed.
             const SkPoint pts[3] = {{0, 1.5f}, {8, 1.5f}, {4, 6}};
             SkPaint p = stroke(0xFFFFFFFF, 1);
             c->drawPoints(SkCanvas::kLines_PointMode, 3, pts, p);
         },
         {{4, 1, 0xFFFFFFFF}, {4, 6, 0}, {4, 5, 0}}},
    };
    return cases;
}

class DrawCaseTest : public ::testing::TestWithParam<size_t>
{};

TEST_P(DrawCaseTest, ProbesMatch)
{
    const DrawCase& dc = drawCases()[GetParam()];
    SCOPED_TRACE(dc.name);
    Raster r(dc.size, dc.size);
    ASSERT_NE(r.canvas, nullptr);
    dc.draw(r.canvas);
    for (const Probe& p : dc.probes)
        EXPECT_TRUE(near(r.at(p.x, p.y), p.expected, p.tolerance)) << "at (" << p.x << ", " << p.y << ")";
    // Catches a draw that leaves a save or layer open.
    EXPECT_EQ(r.canvas->getSaveCount(), 1);
}

// The range ends at the number of cases, so a new entry in drawCases() becomes a test without a
// change here.
INSTANTIATE_TEST_SUITE_P(Canvas, DrawCaseTest, ::testing::Range<size_t>(0, drawCases().size()));

TEST(SkSurface, DrawsIntoCallerMemoryAndLeavesRowPaddingAlone)
{
    Raster r(5, 3, 12);
    ASSERT_NE(r.canvas, nullptr);
    r.canvas->drawColor(0xFFFFFFFF);
    for (int y = 0; y < 3; ++y)
    {
        EXPECT_EQ(r.at(4, y), 0xFFFFFFFFu);
        // Five pixels of 4 bytes end at byte 20; from there to the end of the row the filler 0xAB
        // must survive the fill.
        for (size_t b = 20; b < r.rowBytes; ++b)
            EXPECT_EQ(r.memory[size_t(y) * r.rowBytes + b], 0xAB) << "row " << y << " byte " << b;
    }
    EXPECT_EQ(r.canvas->getBaseLayerSize(), SkISize::Make(5, 3));
    EXPECT_EQ(r.canvas->recordingContext(), nullptr);
}

// A clear of the whole surface clears only where drawing went since the surface was last clear:
// each drawing below must leave nothing behind after one. The memory starts as garbage, so the
// first clear must clear it all.
TEST(SkSurface, AClearAfterAnyDrawingLeavesNothing)
{
    // Both end points have y 60, but the curve runs from about y 25 to y 95, so an area taken from
    // the end points would miss most of it.
    SkPath bulge; // a curve reaching far outside its end points
    bulge.moveTo(20, 60).cubicTo(0, -60, 120, 180, 100, 60).close();
    SkPath sharp; // a mitred spike
    sharp.moveTo(30, 100).lineTo(60, 40).lineTo(90, 100);
    // The "another surface" case captures this by reference, so it must live as long as the cases.
    // Drawn at (160, 90), its 30 x 20 pixels fit inside the 200 x 120 surface.
    auto other = SkSurface::MakeRaster(SkImageInfo::MakeN32Premul(30, 20));
    other->getCanvas()->drawColor(0xFF00FF00);
    struct Case
    {
        const char* name;
        std::function<void(SkCanvas*)> draw;
    };
    // Many of these write pixels beyond the plain geometry, through a matrix, stroke width, blur,
    // shadow or layer. Each must leave at least one non-zero byte, and may leave matrix and clip
    // changed, as the loop restores them.
    const Case cases[] = {
        {"rectangle", [](SkCanvas* c) { c->drawRect(SkRect::MakeXYWH(10, 10, 40, 20), fill(0xFFFF0000, true)); }},
        {"curve under a scale",
         [&](SkCanvas* c) {
             c->scale(1.5f, 1.2f);
             c->drawPath(bulge, fill(0xFF0000FF, true));
         }},
        {"mitred thick stroke",
         [&](SkCanvas* c) {
             // The spike's half angle is about 26.6 degrees, so its mitre ratio is about 2.24,
             // under the limit of 10. The tip then reaches 7 x 2.24, about 15.7, above the point
             // at y 40, well past half the stroke width.
             SkPaint p = stroke(0xFF000000, 14, true);
             p.setStrokeMiter(10);
             c->drawPath(sharp, p);
         }},
        {"rotated hairline",
         [](SkCanvas* c) {
             // Before the rotation the line has no height at all; after it, it runs from y 20 to y
             // 100.
             c->rotate(30, 100, 60);
             c->drawLine(20, 60, 180, 60, stroke(0xFF000000, 0, true));
         }},
        {"round dots",
         [](SkCanvas* c) {
             SkPaint p = stroke(0xFF000000, 9, true);
             p.setStrokeCap(SkPaint::kRound_Cap);
             const SkPoint pts[] = {{5, 5}, {190, 110}};
             c->drawPoints(SkCanvas::kPoints_PointMode, 2, pts, p);
         }},
        {"blurred rectangle",
         [](SkCanvas* c) {
             // The blur spreads colour past the 20 x 10 rectangle, so its own bounds are too small
             // an area to clear.
             SkPaint p = fill(0xFF000000, true);
             p.setMaskFilter(SkMaskFilter::MakeBlur(kNormal_SkBlurStyle, 6));
             c->drawRect(SkRect::MakeXYWH(80, 40, 20, 10), p);
         }},
        {"layer with a drop shadow",
         [](SkCanvas* c) {
             // The shadow lands at about x 45 to 75 and y 50 to 70, plus its blur, mostly away
             // from the rectangle that casts it, and is drawn only when the layer is restored.
             SkPaint layer;
             layer.setImageFilter(SkImageFilters::DropShadow(25, 30, 4, 4, 0xFF000000, nullptr));
             c->saveLayer(nullptr, &layer);
             c->drawRect(SkRect::MakeXYWH(20, 20, 30, 20), fill(0xFFFF0000, true));
             c->restore();
         }},
        {"fill of a clip",
         [](SkCanvas* c) {
             c->save();
             c->clipRect(SkRect::MakeXYWH(150, 80, 30, 30));
             c->drawColor(0xFF123456);
             c->restore();
         }},
        {"clear inside a clip",
         [](SkCanvas* c) {
             // A clipped clear must not mark the whole surface as clear: the grey around the 30 x
             // 30 hole still has to go in the loop's next clear.
             c->drawColor(0xFF808080);
             c->save();
             c->clipRect(SkRect::MakeXYWH(10, 10, 30, 30));
             c->clear(SK_ColorTRANSPARENT);
             c->restore();
         }},
        {"clear inside a layer",
         [](SkCanvas* c) {
             // The clear empties the layer, not the surface beneath, so the grey drawn first is
             // still there and must still be cleared afterwards.
             c->drawRect(SkRect::MakeXYWH(0, 0, 200, 120), fill(0xFF808080));
             c->saveLayerAlpha(nullptr, 0x80);
             c->clear(SK_ColorTRANSPARENT);
             c->restore();
         }},
        {"another surface", [&](SkCanvas* c) { other->draw(c, 160, 90); }},
        {"many scattered pieces",
         [](SkCanvas* c) {
             // Twenty separate squares, with y wrapping at 110, so keeping track of just the last
             // few would leave some behind.
             for (int k = 0; k < 20; ++k)
                 c->drawRect(SkRect::MakeXYWH(float(k * 9), float((k * 37) % 110), 4, 4), fill(0xFF00FFFF));
         }},
    };
    for (const Case& c : cases)
    {
        Raster r(200, 120);
        std::fill(r.memory.begin(), r.memory.end(), 0x5A);
        r.canvas->clear(SK_ColorTRANSPARENT);
        ASSERT_TRUE(std::all_of(r.memory.begin(), r.memory.end(), [](uint8_t b) { return b == 0; })) << c.name;
        for (int round = 0; round < 2; ++round) // the second round draws on a surface cleared the short way
        {
            // Undoes the case's matrix and clip first; otherwise the clear below could be limited
            // to a clip and would not be one of the whole surface.
            const int saved = r.canvas->save();
            c.draw(r.canvas);
            r.canvas->restoreToCount(saved);
            // Without this a case that draws nothing would pass for no reason.
            ASSERT_TRUE(std::any_of(r.memory.begin(), r.memory.end(), [](uint8_t b) { return b != 0; })) << c.name;
            r.canvas->clear(SK_ColorTRANSPARENT);
            size_t left = 0;
            for (uint8_t b : r.memory)
                left += b != 0;
            EXPECT_EQ(left, 0u) << c.name << ", round " << round;
        }
    }

    // A clear under a clip clears only inside it.
    Raster clipped(40, 30);
    // The clip covers 10 to 20 each way, so (5, 5) must keep the grey and (15, 15) must lose it.
    clipped.canvas->drawColor(0xFF808080);
    clipped.canvas->save();
    clipped.canvas->clipRect(SkRect::MakeXYWH(10, 10, 10, 10));
    clipped.canvas->clear(SK_ColorTRANSPARENT);
    clipped.canvas->restore();
    EXPECT_EQ(clipped.at(5, 5), 0xFF808080u);
    EXPECT_EQ(clipped.at(15, 15), 0u);

    // Pixels written through pixels() are cleared too.
    auto owned = SkSurface::MakeRaster(SkImageInfo::MakeN32Premul(50, 40));
    // These writes pass by the canvas, so no drawing call records where they went. The count of 50
    // x 40 x 4 = 8000 bytes takes the rows to be without padding.
    auto* bytes = static_cast<uint8_t*>(owned->pixels());
    std::fill_n(bytes, 50 * 40 * 4, 0x77);
    owned->getCanvas()->clear(SK_ColorTRANSPARENT);
    EXPECT_TRUE(std::all_of(bytes, bytes + 50 * 40 * 4, [](uint8_t b) { return b == 0; }));
}

TEST(SkSurface, RefusedRequestsGiveNull)
{
    // Only 256 bytes, so an oversized request must be refused before any pixel is touched.
    std::vector<uint8_t> memory(64 * 4);
    struct Case
    {
        const char* name;
        SkImageInfo info;
        size_t rowBytes;
        void* pixels;
    };
    // Each entry breaks one condition of a request that is otherwise good. The large one needs
    // 65536 x 8192 x 4 = 2^31 bytes, just one over the limit.
    const Case cases[] = {
        {"width 0", SkImageInfo::MakeN32Premul(0, 4), 16, memory.data()},
        {"height 0", SkImageInfo::MakeN32Premul(4, 0), 16, memory.data()},
        {"negative width", SkImageInfo::MakeN32Premul(-4, 4), 16, memory.data()},
        {"rowBytes below 4 x width", SkImageInfo::MakeN32Premul(4, 4), 12, memory.data()},
        {"rowBytes not a multiple of 4", SkImageInfo::MakeN32Premul(4, 4), 18, memory.data()},
        {"more than 2^31 - 1 bytes", SkImageInfo::MakeN32Premul(65536, 8192), 65536 * 4, memory.data()},
        {"RGBA byte order", SkImageInfo::Make(4, 4, kRGBA_8888_SkColorType, kPremul_SkAlphaType), 16, memory.data()},
        {"no memory", SkImageInfo::MakeN32Premul(4, 4), 16, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkSurface::MakeRasterDirect(c.info, c.pixels, c.rowBytes), nullptr) << c.name;
    // The same 4 x 4 request with nothing wrong succeeds, which ties the refusals above to the
    // changed values.
    EXPECT_NE(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(4, 4), memory.data(), 16), nullptr);
}

TEST(SkPath, MakeRefusesMalformedInput)
{
    const SkPoint pts[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const float weight = 0.7f;
    const uint8_t conic[] = {0, 3};
    const uint8_t cubic[] = {0, 4};
    const uint8_t unknown[] = {0, 6};
    const uint8_t valid[] = {0, 1, 2, 5};
    // Malformed input gives an empty path, not an error, so a caller has to test isEmpty(). The
    // cubic case fails because a move and a cubic need 1 + 3 points and only 3 are given.
    EXPECT_TRUE(SkPath::Make(pts, 3, conic, 2, nullptr, 0, SkPathFillType::kWinding).isEmpty())
        << "conic without weight";
    EXPECT_FALSE(SkPath::Make(pts, 3, conic, 2, &weight, 1, SkPathFillType::kWinding).isEmpty()) << "conic with weight";
    EXPECT_TRUE(SkPath::Make(pts, 3, cubic, 2, nullptr, 0, SkPathFillType::kWinding).isEmpty()) << "too few points";
    EXPECT_TRUE(SkPath::Make(pts, 4, unknown, 2, nullptr, 0, SkPathFillType::kWinding).isEmpty()) << "unknown verb";

    const SkPath path = SkPath::Make(pts, 4, valid, 4, nullptr, 0, SkPathFillType::kEvenOdd);
    EXPECT_EQ(path.getBounds(), SkRect::MakeLTRB(0, 0, 10, 10));
    EXPECT_EQ(path.countVerbs(), 4);
    EXPECT_EQ(path.getFillType(), SkPathFillType::kEvenOdd);
}

TEST(SkPath, AddPathExtendJoinsTheOpenContour)
{
    SkPath a, b;
    a.moveTo(0, 0).lineTo(10, 0);
    b.moveTo(20, 0).lineTo(20, 10);
    SkPath appended = a, extended = a;
    appended.addPath(b, SkPath::kAppend_AddPathMode);
    // Extending turns b's opening move into a line from a's last point. The matrix applies to b
    // alone, so its end (20, 10) becomes (20, 15).
    extended.addPath(b, SkMatrix::Translate(0, 5), SkPath::kExtend_AddPathMode);
    using V = SkPathVerb;
    EXPECT_EQ(appended.verbs(), (std::vector<V>{V::kMove, V::kLine, V::kMove, V::kLine}));
    EXPECT_EQ(extended.verbs(), (std::vector<V>{V::kMove, V::kLine, V::kLine, V::kLine}));
    EXPECT_EQ(extended.getPoint(3), SkPoint::Make(20, 15));

    SkPath closed = a;
    closed.close().addPath(b, SkPath::kExtend_AddPathMode); // a closed contour is not extended
    // Index 3 is the first verb added, after a's move, line and close.
    EXPECT_EQ(closed.verbs()[3], V::kMove);

    // A path added to itself doubles once, however its storage grows meanwhile.
    SkPath twice;
    twice.moveTo(0, 0);
    // One move and 99 quads make 100 verbs and 1 + 2 x 99 = 199 points, so doubling gives 200 and
    // 398. The last point (99, 2) is moved down by 10.
    for (int k = 1; k < 100; ++k)
        twice.quadTo(float(k), 1, float(k), 2);
    twice.addPath(twice, SkMatrix::Translate(0, 10));
    ASSERT_EQ(twice.countVerbs(), 200);
    ASSERT_EQ(twice.countPoints(), 398);
    EXPECT_EQ(twice.getPoint(397), SkPoint::Make(99, 12));
    EXPECT_EQ(twice.verbs()[100], V::kMove);
}

TEST(SkPath, AddArcFollowsTheOval)
{
    SkPath quarter;
    // Angles start at the right of the oval and grow clockwise with y down: 0 is (100, 50) and 90
    // is (50, 100). The bounds checks below fail if the arc takes the long way round.
    quarter.addArc(SkRect::MakeWH(100, 100), 0, 90);
    SkPoint last;
    ASSERT_TRUE(quarter.getLastPt(&last));
    EXPECT_EQ(quarter.getPoint(0).fX, 100.0f);
    EXPECT_NEAR(quarter.getPoint(0).fY, 50.0f, 1e-4);
    EXPECT_NEAR(last.fX, 50.0f, 1e-4);
    EXPECT_NEAR(last.fY, 100.0f, 1e-4);
    const SkRect b = quarter.getBounds();
    EXPECT_GE(b.fLeft, 50.0f - 1e-4f);
    EXPECT_GE(b.fTop, 50.0f - 1e-4f);

    SkPath full;
    // A sweep of 360 must give a closed contour, even from a start angle of 30.
    full.addArc(SkRect::MakeWH(100, 100), 30, 360);
    EXPECT_EQ(full.verbs().back(), SkPathVerb::kClose);
}

TEST(SkPath, RewindKeepsStorageResetFreesIt)
{
    SkPath p;
    for (int i = 0; i < 100; ++i)
        p.lineTo(float(i), float(i));
    // rewind() empties the path but keeps the memory for refilling; reset() gives it back, so the
    // capacity falls to 0.
    const size_t capacity = p.points().capacity();
    p.rewind();
    EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(p.points().capacity(), capacity);
    p.reset();
    EXPECT_EQ(p.points().capacity(), 0u);
}

TEST(SkMatrix, RotationScaleAndInversion)
{
    const SkMatrix r = SkMatrix::RotateDeg(90, {10, 10});
    // (20, 10) lies 10 to the right of the pivot and turns to 10 below it, which is clockwise with
    // y down.
    EXPECT_EQ(r.mapXY(20, 10), SkPoint::Make(10, 20));
    SkMatrix s;
    s.setScale(2, 3, 10, 10);
    EXPECT_EQ(s.mapXY(10, 10), SkPoint::Make(10, 10));
    // One unit from the pivot becomes 2 across and 3 down: 10 + 2 and 10 + 3.
    EXPECT_EQ(s.mapXY(11, 11), SkPoint::Make(12, 13));
    SkMatrix inverse;
    ASSERT_TRUE(SkMatrix::Concat(r, s).invert(&inverse));
    // Concat(r, s) applies s first and r second. Inverting the product must undo both, up to float
    // rounding.
    const SkPoint back = inverse.mapPoint(SkMatrix::Concat(r, s).mapXY(3, 4));
    EXPECT_NEAR(back.fX, 3, 1e-4);
    EXPECT_NEAR(back.fY, 4, 1e-4);
    EXPECT_FALSE(SkMatrix::Scale(0, 1).invert(&inverse));

    Raster raster(4, 4);
    raster.canvas->translate(3, 4);
    raster.canvas->scale(2, 2);
    // Later canvas calls act on points first: (1, 1) is scaled to (2, 2) and then moved to (5, 6).
    EXPECT_EQ(raster.canvas->getLocalToDevice().asM33(),
              SkMatrix::Concat(SkMatrix::Translate(3, 4), SkMatrix::Scale(2, 2)));
}

/// The primitives sheet: curves, rotation about a point, concat, nested clips, a layer, an arc.
void drawPrimitives(SkCanvas* c)
{
    // The sheet is laid out in 160 x 120 units and the caller sets the scale. Moving or
    // recolouring a shape affects the probes and both reference pictures.
    c->clear(0xFFE6E6E6);
    SkPaint blue = fill(0xFF2050C0, true);
    SkPaint red = stroke(0xFFC03020, 3, true);
    red.setStrokeCap(SkPaint::kRound_Cap);

    // Row 1: a cubic and a quadratic stroke, a filled circle.
    SkPath curve;
    curve.moveTo(10, 40).cubicTo(20, 0, 40, 60, 50, 10);
    c->drawPath(curve, red);
    SkPath quad;
    quad.moveTo(60, 40).quadTo(75, 0, 90, 40);
    c->drawPath(quad, stroke(0xFF208040, 2, true));
    c->drawCircle(120, 25, 15, blue);

    // Row 2: a square rotated 45 degrees about its centre, a skewed rectangle through concat,
    // a round-rect clip nested inside a rectangle clip.
    c->save();
    // (25, 75) is the centre of the square below, so it turns in place.
    c->rotate(45, 25, 75);
    c->drawRect(SkRect::MakeLTRB(15, 65, 35, 85), fill(0xFF8040A0, true));
    c->restore();
    c->save();
    // The matrix adds half of y to x: the top edge at y 60 shifts right by 30 and the bottom edge
    // at y 90 by 45.
    c->concat(SkMatrix::MakeAll(1, 0.5f, 0, 0, 1, 0, 0, 0, 1));
    c->drawRect(SkRect::MakeXYWH(20, 60, 30, 30), stroke(0xFF404040, 2, true));
    c->restore();
    c->save();
    // Together the clips leave x 100 to 140 and y 60 to 95: the rectangle sets the left and bottom
    // edges, the rounded one the top and right.
    c->clipRect(SkRect::MakeXYWH(100, 55, 50, 40), SkClipOp::kIntersect, true);
    c->clipRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(90, 60, 50, 40), 12, 12), SkClipOp::kIntersect, true);
    c->drawColor(0xFFF0A000);
    c->restore();

    // Row 3: a half-transparent layer over two shapes, an arc, a hairline, a difference clip.
    c->drawRect(SkRect::MakeXYWH(10, 100, 30, 15), fill(0xFF000000));
    c->saveLayerAlpha(nullptr, 128);
    c->drawRect(SkRect::MakeXYWH(25, 95, 30, 15), fill(0xFFFF0000));
    c->restore();
    // With the centre included this is a filled wedge, and the 270 degree sweep leaves the top
    // right quarter open.
    c->drawArc(SkRect::MakeXYWH(65, 92, 25, 25), 0, 270, true, fill(0xFF00A0A0, true));
    c->drawLine(95, 115, 155, 95, stroke(0xFF000000, 0, true));
    c->save();
    // The hairline above crosses this hole, near y 104 at x 128, so the probe at (128, 108) stays
    // below it.
    c->clipRect(SkRect::MakeXYWH(120, 100, 10, 10), SkClipOp::kDifference, false);
    c->drawRect(SkRect::MakeXYWH(115, 98, 20, 18), fill(0xFF606060));
    c->restore();
}

TEST(SkCanvas, PrimitivesSheetAtScaleOneAndTwo)
{
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        // The surface grows with the scale, so the same layout fills it and the probes only need
        // multiplying.
        Raster r(160 * scale, 120 * scale);
        r.canvas->scale(float(scale), float(scale));
        drawPrimitives(r.canvas);
        // Probes by arithmetic: the background, the inside of the opaque black rectangle, the layer's red
        // at half strength over black and over the background, and the hole of the difference clip.
        EXPECT_TRUE(near(r.at(2 * scale, 2 * scale), 0xFFE6E6E6, 0));
        EXPECT_TRUE(near(r.at(15 * scale, 112 * scale), 0xFF000000, 0));
        // Over black, red at 128/255 gives 0x80. Over the 0xE6 background, 230 x 127/255 is about
        // 115, or 0x73, and red adds 128 to reach 0xF3.
        EXPECT_TRUE(near(r.at(30 * scale, 105 * scale), 0xFF800000, 1));
        EXPECT_TRUE(near(r.at(50 * scale, 97 * scale), 0xFFF27373, 1));
        EXPECT_TRUE(near(r.at(128 * scale, 108 * scale), 0xFFE6E6E6, 0));
        EXPECT_TRUE(near(r.at(117 * scale, 105 * scale), 0xFF606060, 0));
        // The picture covers what the probes do not, such as curves, rotated edges and
        // anti-aliasing, with a separate reference for each scale.
        EXPECT_TRUE(
            PictureCompare::matchesReference(r.image(), "graphics", "primitives_" + std::to_string(scale) + "x"));
    }
}

} // namespace
