// Sketch elements on raster targets (and one GPU target): which layers a draw redraws and composites,
// layer surfaces, invalidation, the default mouse handler, hit tests, dimming, and the drawing helpers.
#include "vector/TNWDispatch.h"

#include "framework/sketch/TNWSketch.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EGLTestContext.h"
#include "tests/support/TestRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace juce;

namespace
{
constexpr int inputMeter = 0; // (0, 0, 79, 290)
constexpr int sidebar = 2;    // (399, 64, 54, 54): inside the meter column

/// An element with one layer that counts its draws and fills itself with `colour`.
struct CountingElement
{
    // The draw function captures `this`, so an instance must stay where it was constructed: a
    // copied or moved one would still count into the old object.
    explicit CountingElement(TNWSketch::Flags flags = {}, uint32_t colour = 0xFFFFFFFFu) : element(inputMeter, flags)
    {
        element.addLayer(0, [this, colour](SkCanvas* canvas) {
            // Counted before the null check, because a draw without a canvas still runs this
            // function and the tests count that run too.
            ++draws;
            lastCanvas = canvas;
            if (canvas != nullptr)
                canvas->drawColor(colour);
        });
    }
    TNWSketch element;
    int draws = 0;
    SkCanvas* lastCanvas = nullptr;
};

MouseEvent eventWith(ModifierKeys mods)
{
    return MouseEvent(Desktop::getInstance().getMainMouseSource(), {1, 2}, mods, MouseInputSource::defaultPressure, 0,
                      0, 0, 0, nullptr, nullptr, Time(), {1, 2}, Time(), 1, false);
}

// Alpha is replaced by 1, and JUCE's 0..1 hue is scaled to degrees. `Colour` stores 8 bits per
// channel, so the result is slightly rounded and callers compare it with a tolerance.
float hueOf(SkColor4f c)
{
    const Colour j = Colour::fromFloatRGBA(c.fR, c.fG, c.fB, 1.0f);
    return j.getHue() * 360.0f;
}
} // namespace

TEST(SketchElement, ConstructionFromTheElementTable)
{
    try
    {
        // FAIL() ends the test if the constructor accepts the unknown index 7. The message is
        // compared character for character, including its two spaces.
        TNWSketch(7, {});
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
    TNWSketch meter(inputMeter, {true, false});
    EXPECT_FALSE(meter.inMeterColumn);
    // The sidebar element spans x 399 to 453, within the column's 395 to 457, whereas the input
    // meter ends at x 79.
    EXPECT_TRUE(TNWSketch(sidebar, {}).inMeterColumn);
    EXPECT_TRUE(meter.clickResetsMeters);
    EXPECT_EQ(meter.parameterBinding().index, 1);
    EXPECT_TRUE(meter.parameterBinding().valid);
    EXPECT_EQ(meter.drawCostCoefficient, 0.7356421947479248f);
    EXPECT_EQ(meter.language, 12);
    EXPECT_EQ(meter.variant, -1);
    EXPECT_TRUE(meter.metering);
    EXPECT_EQ(TNWSketch::sidebarBounds(), Rectangle<float>(395, 0, 62, 402));
}

TEST(SketchElement, DirtyRulesRedrawAndComposite)
{
    struct Case
    {
        const char* name;
        // When set, a layer in state 1 waits until a draw is forced. When clear, state 1 is enough
        // for a redraw.
        bool hardDirtyOnly;
        // 0 is clean, 1 soft-dirty, 2 hard-dirty.
        int state;
        bool force;
        bool metering, meterLayer, hidden, redrawAll;
        // The two results differ when a layer is hidden, or when it is a meter layer with metering
        // off under `redrawAll`: it is then drawn into its own surface and marked clean, but stays
        // out of the target.
        bool redrawn, composited;
        // A redraw brings the state to 0. A skipped layer keeps its state, so in the fifth row the
        // pending 2 survives the frame.
        int stateAfter;
    } cases[] = {
        {"soft-dirty, hard only, unforced", true, 1, false, true, false, false, false, false, false, 1},
        {"soft-dirty, hard only, forced", true, 1, true, true, false, false, false, true, true, 0},
        {"soft-dirty, plain element", false, 1, false, true, false, false, false, true, true, 0},
        {"clean", false, 0, false, true, false, false, false, false, false, 0},
        {"meter layer, metering off", false, 2, false, false, true, false, false, false, false, 2},
        {"meter layer, metering off, redraw all", false, 2, false, false, true, false, true, true, false, 0},
        {"hidden layer", false, 2, false, true, false, true, false, true, false, 0},
    };
    for (const auto& k : cases)
    {
        // A fresh element for each case, so no surface, state or draw count carries over from the
        // row before.
        CountingElement e({false, k.hardDirtyOnly});
        auto& layer = e.element.layers[0];
        layer.state = k.state;
        // addLayer has already set this flag from the element table, so it is overwritten to let
        // the row decide.
        layer.meterLayer = k.meterLayer;
        layer.hidden = k.hidden;
        e.element.metering = k.metering;
        e.element.redrawAll = k.redrawAll;
        Raster target(8, 8);
        e.element.draw(target.canvas, k.force);
        EXPECT_EQ(e.draws == 1, k.redrawn) << k.name;
        // The layer fills itself with opaque white and the target starts blank, so a white pixel
        // can only have come from compositing.
        EXPECT_EQ(target.at(4, 4) == 0xFFFFFFFFu, k.composited) << k.name;
        EXPECT_EQ(layer.state, k.stateAfter) << k.name;
        EXPECT_TRUE(e.element.redrawAll == k.redrawAll) << "the host clears redrawAll, not draw";
    }
}

TEST(SketchElement, AddedLayersWithoutDrawFunctionsAreLeftAlone)
{
    CountingElement e;
    // Adding index 3 grows the list to four, which leaves layers 1 and 2 present but without a
    // draw function.
    e.element.addLayer(3, [](SkCanvas*) {});
    ASSERT_EQ(e.element.layers.size(), 4u);
    EXPECT_EQ(e.element.layers[1].state, 0);
    EXPECT_FALSE(e.element.layers[2].draw);
    EXPECT_EQ(e.element.layers[3].state, 2);
    EXPECT_TRUE(e.element.layers[3].meterLayer) << "the table's meter rows make meter layers";
    const TNWSketch::SkiaDrawLayer* first = &e.element.layers[0];
    e.element.addLayer(9, [](SkCanvas*) {});
    // The list has grown again for index 9, so a container that relocates its elements on growth
    // would fail here and would leave references to layers dangling.
    EXPECT_EQ(&e.element.layers[0], first) << "layers never move";

    // A redraw of everything skips the layers that have nothing to draw with (no exception).
    e.element.layers[1].state = 2;
    e.element.redrawAll = true;
    Raster target(8, 8);
    // Layer 1 now has every reason to be redrawn (state 2, `redrawAll` and a forced draw), yet its
    // empty function must not be called. It keeps state 2 and gets no surface.
    EXPECT_NO_THROW(e.element.draw(target.canvas, true));
    EXPECT_EQ(e.element.layers[1].state, 2);
    EXPECT_EQ(e.element.layers[1].surface, nullptr);
}

TEST(SketchElement, NoCanvasAndNoSurfaceKeepTheBookkeeping)
{
    CountingElement e;
    // With no canvas the draw function still runs, receives null and leaves the layer clean. The
    // layer therefore has to be marked dirty again before the second draw, or no surface would be
    // made.
    e.element.draw(nullptr, false);
    EXPECT_EQ(e.draws, 1);
    EXPECT_EQ(e.lastCanvas, nullptr);
    EXPECT_EQ(e.element.layers[0].state, 0);

    EXPECT_EQ(e.element.layers[0].surface, nullptr);

    // The surface is made at the next redraw that has a canvas.
    e.element.layers[0].state = 2;
    Raster target(6, 6);
    e.element.draw(target.canvas, false);
    EXPECT_NE(e.element.layers[0].surface, nullptr);
    // The draw function is handed the layer's own canvas, not the target's; the target only
    // receives the composite.
    EXPECT_EQ(e.lastCanvas, e.element.layers[0].surface->getCanvas());
}

TEST(SketchElement, RasterSurfaceMatchesTheTarget)
{
    CountingElement e;
    Raster target(40, 30);
    target.canvas->scale(2.0f, 2.0f);
    auto& layer = e.element.layers[0];
    layer.ensureSurface(target.canvas);
    ASSERT_NE(layer.surface, nullptr);
    // The size comes from the target's device pixels, not from its logical size of 20 by 15 at
    // scale 2.
    EXPECT_EQ(layer.surface->width(), 40);
    EXPECT_EQ(layer.surface->height(), 30);
    EXPECT_EQ(layer.surface->imageInfo().colorType(), kBGRA_8888_SkColorType);
    // Rows are packed without padding: 40 * 30 * 4 = 4800 bytes.
    EXPECT_EQ(layer.pixels.size(), 40u * 30u * 4u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(layer.pixels.data()) % vTNW_alignment(), 0u);
    EXPECT_EQ(layer.surface->getCanvas()->getLocalToDevice().asM33(), target.canvas->getLocalToDevice().asM33());
    EXPECT_EQ(layer.surface->getCanvas()->recordingContext(), nullptr);

    // Drawn in the target's coordinates: a 5 by 5 logical square covers 10 by 10 pixels.
    layer.draw = [](SkCanvas* c) {
        SkPaint p;
        p.setColor(0xFF0000FFu);
        c->drawRect(SkRect::MakeXYWH(0, 0, 5, 5), p);
    };
    layer.state = 2;
    e.element.draw(target.canvas, false);
    // At scale 2 the square ends at pixel 10, so 9 is inside and 11 is outside, which still shows
    // the blank target.
    EXPECT_EQ(target.at(9, 9), 0xFF0000FFu);
    EXPECT_EQ(target.at(11, 11), 0u);

    // Invalidation drops the surfaces; the next redraw makes them again.
    auto backing = std::make_shared<SkiaCanvasWithBackingTexture>();
    // MakeRaster allocates its own pixels, so this array only needs to be non-empty for the check
    // that invalidation frees it.
    backing->pixels.allocateArray(64);
    backing->surface = SkSurface::MakeRaster(SkImageInfo::Make(4, 4, kBGRA_8888_SkColorType, kPremul_SkAlphaType));
    // The element shares ownership of the record. Invalidation empties the record rather than
    // destroying it, so the test can inspect it through its own pointer.
    e.element.backing = backing;
    e.element.invalidateLayers();
    EXPECT_EQ(layer.surface, nullptr);
    EXPECT_EQ(backing->surface, nullptr);
    EXPECT_TRUE(backing->pixels.empty());
    layer.state = 2;
    e.element.draw(target.canvas, false);
    EXPECT_NE(layer.surface, nullptr);
}

TEST(SketchElement, RedrawAndCompositeAllocateNothingAfterTheFirstFrame)
{
    // The input meter's size at scale 2 (158 by 580 pixels): the first frame makes the layer's
    // surface; every later frame redraws it and composites it on the heap it already has.
    CountingElement e(TNWSketch::Flags{}, 0xFF336699u);
    Raster target(158, 580);
    target.canvas->scale(2.0f, 2.0f);
    auto& layer = e.element.layers[0];
    layer.state = 2;
    e.element.draw(target.canvas, false);
    ASSERT_NE(layer.surface, nullptr);

    // Read after the first frame, so that making the surface is not counted.
    const size_t before = CountingAllocator::threadAllocations();
    for (int frame = 0; frame < 10; ++frame)
    {
        layer.state = 2;
        e.element.draw(target.canvas, false);
    }
    EXPECT_EQ(CountingAllocator::threadAllocations() - before, 0u);
    // One first frame plus ten more. Without this check, frames that skipped the redraw would also
    // pass the allocation test.
    EXPECT_EQ(e.draws, 11);
    EXPECT_EQ(target.at(100, 300), 0xFF336699u);
}

TEST(SketchElement, GpuTargetGivesARenderTargetLayer)
{
    // Declared first and so destroyed last: the Skia context and the surfaces below are released
    // while the GL context still exists.
    EGLTestContext gl(16, 16);
    if (!gl.valid())
        GTEST_SKIP() << "no OpenGL context: " << gl.why();
    sk_sp<GrDirectContext> context = GrDirectContext::MakeGL();
    ASSERT_NE(context, nullptr);
    sk_sp<SkSurface> target = SkSurface::MakeRenderTarget(
        context.get(), SkBudgeted::kNo, SkImageInfo::Make(16, 12, kBGRA_8888_SkColorType, kPremul_SkAlphaType), 0);
    ASSERT_NE(target, nullptr);
    CountingElement e;
    auto& layer = e.element.layers[0];
    layer.ensureSurface(target->getCanvas());
    ASSERT_NE(layer.surface, nullptr);
    EXPECT_EQ(layer.surface->getCanvas()->recordingContext(), context.get());
    EXPECT_TRUE(layer.pixels.empty()) << "no memory of the layer's own";

    CountingElement rasterOnly;
    // Kind 2 gives the layer a raster surface in its own memory even though the target is on the
    // GPU.
    rasterOnly.element.layers[0].surfaceKind = 2;
    rasterOnly.element.layers[0].ensureSurface(target->getCanvas());
    ASSERT_NE(rasterOnly.element.layers[0].surface, nullptr);
    EXPECT_EQ(rasterOnly.element.layers[0].surface->getCanvas()->recordingContext(), nullptr);
    EXPECT_FALSE(rasterOnly.element.layers[0].pixels.empty());
}

TEST(SketchElement, DimmedCompositeAndHighlighting)
{
    CountingElement e;
    e.element.setHighlighted(true);
    EXPECT_TRUE(e.element.dimmed);
    EXPECT_TRUE(e.element.restyled);
    Raster target(4, 4);
    e.element.draw(target.canvas, false);
    // An opaque white layer on a blank target leaves only the dimming in the alpha: 0.4 * 255 =
    // 102.
    EXPECT_EQ(target.at(1, 1) >> 24, 102u) << "40 % opaque";

    e.element.restyled = false;
    e.element.disabledByParameter = true;
    // Dimming has two causes, and removing one while the other holds changes nothing visible, so
    // `restyled` stays false.
    e.element.setHighlighted(false);
    EXPECT_TRUE(e.element.dimmed) << "still disabled by a parameter";
    EXPECT_FALSE(e.element.restyled);
}

TEST(SketchElement, HitTestAndDefaultMouseHandler)
{
    TNWSketch meter(inputMeter, {true, false});
    EXPECT_TRUE(meter.hitTest(79, 290)) << "edges included";
    EXPECT_TRUE(meter.hitTest(0, 0));
    EXPECT_FALSE(meter.hitTest(79.5f, 10));
    EXPECT_FALSE(meter.hitTest(-0.5f, 10));

    std::vector<SketchParameterChange> changes;
    EXPECT_FALSE(meter.handleMouse(sketchMouseDown, eventWith(ModifierKeys::rightButtonModifier), changes));
    // (Control is JUCE's Command outside macOS, so a Control-click here is a Command-click.)
    EXPECT_TRUE(changes.empty()) << "a popup-menu click goes to the editor";
    // Shift turns the same right click into a press on the element. It raises parameter 21, not
    // the element's bound parameter 1, and sets `pressed`.
    EXPECT_TRUE(meter.handleMouse(
        sketchMouseDown, eventWith(ModifierKeys(ModifierKeys::rightButtonModifier | ModifierKeys::shiftModifier)),
        changes));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].parameterIndex, 21);
    EXPECT_EQ(changes[0].normalisedValue, 1.0f);
    EXPECT_TRUE(meter.pressed);
    EXPECT_FALSE(meter.handleMouse(sketchMouseMove, eventWith({}), changes));
    // Leaving the element ends the press as a release would, sending 0 so that the parameter does
    // not stay at 1. The move before it added no change.
    EXPECT_TRUE(meter.handleMouse(sketchMouseExit, eventWith({}), changes));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].normalisedValue, 0.0f);
    EXPECT_FALSE(meter.pressed);
    EXPECT_FALSE(meter.handleMouse(sketchMouseUp, eventWith({}), changes)) << "nothing held any more";

    TNWSketch quiet(inputMeter, {false, false});
    EXPECT_FALSE(quiet.handleMouse(sketchMouseDown, eventWith({}), changes));

    std::vector<std::shared_ptr<Component>> components{std::make_shared<Component>()};
    meter.collectControls(components);
    EXPECT_TRUE(meter.controls.empty());
}

TEST(SketchDrawing, TextInBoxAndColoursAndPowers)
{
    Raster target(60, 20);
    // The returned box is relative to the text's baseline, not to the target: the bottom is 0 and
    // the top is negative.
    const SkRect r = drawTextInBox(target.canvas, "-12", 0xFFFFFFFFu, 1, SkRect::MakeXYWH(0, 0, 60, 20), 10.0f);
    EXPECT_EQ(r.fLeft, 0.0f);
    EXPECT_EQ(r.fBottom, 0.0f);
    EXPECT_LT(r.fTop, 0.0f) << "minus the cap height";
    EXPECT_GT(r.fRight, 0.0f);
    bool inked = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            inked = inked || target.at(x, y) != 0;
    EXPECT_TRUE(inked);

    const SkColor4f hue350 = SkColor4f::FromColor(Colour::fromHSV(350.0f / 360.0f, 1.0f, 1.0f, 1.0f).getARGB());
    const SkColor4f hue10 = SkColor4f::FromColor(Colour::fromHSV(10.0f / 360.0f, 1.0f, 1.0f, 1.0f).getARGB());
    const SkColor4f mid = interpolateColourHsl(hue350, hue10, 0.5f);
    // Hues just either side of red, such as 359.6 and 0.4, become 179.6 and 180.4 after the half
    // turn, so both pass. Going the long way round would give hue 180, which becomes 0 and fails.
    EXPECT_NEAR(std::fmod(hueOf(mid) + 180.0f, 360.0f), 180.0f, 1.0f) << "the shorter way round: hue 0";
    EXPECT_NEAR(mid.fR, 1.0f, 1e-3f);

    const SkColor4f grey{0.5f, 0.5f, 0.5f, 1.0f}, red{1.0f, 0.0f, 0.0f, 1.0f};
    for (float t : {0.25f, 0.5f, 0.75f})
    {
        const SkColor4f c = interpolateColourHsl(grey, red, t);
        // Grey has no hue of its own, so the blend must take red's; any other hue on the way would
        // separate green from blue.
        EXPECT_NEAR(c.fG, c.fB, 1e-5f) << "a red hue throughout";
        EXPECT_GT(c.fR, c.fG);
    }
    const SkColor4f half = interpolateColourHsl(red, SkColor4f{0, 0, 1, 0}, 0.5f);
    EXPECT_NEAR(half.fA, 0.5f, 1e-6f);

    EXPECT_EQ(intPow(2, 20), 1048576);
    EXPECT_EQ(intPow(-7, 0), 1);
    EXPECT_EQ(intPow(3, 1), 3);
    EXPECT_EQ(intPow(-2, 3), -8);
    EXPECT_EQ(intPow(2, 31), std::numeric_limits<int32_t>::min()) << "32-bit wrap-around";
    // 2^32 has no bits set in its low 32, so the wrapped result is 0.
    EXPECT_EQ(intPow(2, 32), 0);
}
