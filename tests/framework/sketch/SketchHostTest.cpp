// The sketch host through the product view: parameter intake and smoothing frame by frame, the meter
// reset, the product's registrations on the meter registry, mouse dispatch and gestures, the disabled
// table, and (on an EGL context: raster and GPU backing records, and the GPU flag where no GPU
// context can be made) visibility, the draw throttle, contained drawing failures and pictures of
// the whole view at 1x and 2x.
#include "dsp/MeterMessaging.h"

#include "framework/controls/RivetControlClock.h"

#include "plugin/view/TNW0002RivetSketch.h"

#include "tests/support/EGLTestContext.h"
#include "tests/support/SketchGLFrame.h"
#include "tests/support/TestRaster.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace juce;

namespace
{
using Cells = std::array<SketchValueCell, RivetSketchAbstract::parameterCount>;

RvSketchAudioParams audio() { return {256, 256, 48000.0, 48000.0, 2, 2, 0, 0, 0}; }

/// One editor frame without drawing: intake, then the slot's advance as the component's frame ends.
void frame(RivetSketchAbstract& sketch, Cells& cells, bool newValues)
{
    sketch.intakeParameters(newValues, cells);
    sketch.animation.advance();
}

MouseEvent mouseAt(Point<float> position, Point<float> down, int clicks = 1)
{
    return MouseEvent(Desktop::getInstance().getMainMouseSource(), position, ModifierKeys(),
                      MouseInputSource::defaultPressure, 0, 0, 0, 0, nullptr, nullptr, Time(), down, Time(), clicks,
                      false);
}

struct ManualClock
{
    ManualClock()
    {
        RivetControlClock::setForTesting(nullptr, [this] { return now; });
    }
    ~ManualClock() { RivetControlClock::setForTesting(nullptr, nullptr); }
    RivetControlClock::SteadyTime now = RivetControlClock::SteadyTime(std::chrono::seconds(1000));
};
} // namespace

TEST(SketchHost, ConstructionDefaults)
{
    TNW0002RivetSketch sketch({793, 402, false}, audio(), nullptr);
    EXPECT_EQ(sketch.elements.size(), 5u);
    EXPECT_EQ(sketch.elements[0], sketch.grHistory); // order of addition (all zOrder 0)
    EXPECT_EQ(sketch.elements[4], sketch.referenceIndicator);
    EXPECT_EQ(sketch.gestureParameters.capacity(), 48u);
    EXPECT_NEAR(sketch.animation.smoothingCoefficient.load(), std::exp(-5.0f / 6.0f), 1e-6);
    EXPECT_NEAR(sketch.animation.step.load(), 1.0f / 6.0f, 1e-7);
    EXPECT_EQ(sketch.params.values.size(), std::size_t(parameterCount));
    EXPECT_EQ(sketch.params.smoothed[21].increased, &sketch.smoothedIncreased[21]);
    EXPECT_TRUE(sketch.forceRedraw);
    EXPECT_EQ(sketch.keyFocusElement.load(), -1);
}

TEST(SketchHost, SmoothingReachesTheTargetAtTheSixthFrameAndFinishesAtTheSeventh)
{
    TNW0002RivetSketch sketch({793, 402, false}, audio(), nullptr);
    Cells cells;
    cells[2].exchange({0.2f, 0.2f});
    frame(sketch, cells, true); // the first intake initialises everything
    EXPECT_EQ(sketch.smoothedValues[2], 0.2f);
    EXPECT_FLOAT_EQ(sketch.plainValues[2], 20.0f);
    EXPECT_TRUE(sketch.changed[7]);
    for (int i = 0; i < 10; ++i)
        frame(sketch, cells, false);
    struct Counter : RivetSignals::Trackable
    {
        void hit() { ++count; }
        int count = 0;
    } finished;
    sketch.animation.finished.connect(&Counter::hit, &finished);

    cells[2].exchange({0.8f, 0.8f});
    const float c = std::exp(-5.0f / 6.0f);
    for (int k = 1; k <= 6; ++k)
    {
        frame(sketch, cells, k == 1);
        EXPECT_NEAR(sketch.smoothedValues[2], 0.2f + 0.6f * (1.0f - std::pow(c, float(k))), 1e-5) << k;
        EXPECT_TRUE(sketch.smoothedChanged[2]);
        EXPECT_EQ(sketch.changed[2], k == 1);
    }
    frame(sketch, cells, false); // N + 6
    EXPECT_EQ(sketch.smoothedValues[2], 0.8f);
    EXPECT_FLOAT_EQ(sketch.smoothedPlainValues[2], 80.0f);
    EXPECT_EQ(finished.count, 0);
    frame(sketch, cells, false); // N + 7
    EXPECT_EQ(finished.count, 1);
}

TEST(SketchHost, EarlierHalfRegistersAndTheCellSettles)
{
    TNW0002RivetSketch sketch({793, 402, false}, audio(), nullptr);
    Cells cells;
    cells[9].exchange({0.1f, 0.1f});
    frame(sketch, cells, true);
    cells[9].exchange({0.1f, 0.9f}); // a switch pressed and released between two frames
    frame(sketch, cells, true);
    EXPECT_TRUE(sketch.increased[9]);
    EXPECT_TRUE(sketch.decreased[9]);
    EXPECT_TRUE(sketch.changed[9]);
    EXPECT_EQ(sketch.values[9], 0.1f);
    EXPECT_EQ(cells[9].load().earlier, 0.1f);
    // A pair written after the read is kept for the next frame.
    SketchValueCell cell;
    cell.exchange({0.3f, 0.5f});
    const SketchValueCell::Pair read = cell.load();
    cell.exchange({0.4f, 0.3f});
    EXPECT_FALSE(cell.settle(read));
    EXPECT_EQ(cell.load().latest, 0.4f);
}

TEST(SketchHost, ResetMetersRisingResetsEveryElementFallingDoesNot)
{
    ManualClock clock;
    TNW0002RivetSketch sketch({793, 402, false}, audio(), nullptr);
    Cells cells;
    frame(sketch, cells, true);
    sketch.inputMeter->smoothedLevel = sketch.inputMeter->targetLevel = 3.0f;
    sketch.forceRedraw = false;
    cells[21].exchange({1.0f, 1.0f});
    frame(sketch, cells, true);
    EXPECT_EQ(sketch.inputMeter->smoothedLevel, -24.0f);
    EXPECT_TRUE(sketch.forceRedraw);
    EXPECT_EQ(sketch.lastTick, clock.now);
    sketch.inputMeter->smoothedLevel = 3.0f;
    cells[21].exchange({0.0f, 0.0f});
    frame(sketch, cells, true);
    EXPECT_EQ(sketch.inputMeter->smoothedLevel, 3.0f);
}

TEST(ProductView, RegistersTheFiveMetersOnlyWithARegistry)
{
    {
        MeterMessaging registry(5);
        TNW0002RivetSketch unconnected({793, 402, false}, audio(), nullptr);
        EXPECT_FALSE(registry.isActive());
    }
    MeterMessaging registry(5);
    std::weak_ptr<TNWGRHistory> firstHistory;
    {
        auto first = std::make_unique<TNW0002RivetSketch>(RivetSketchAbstract::CanvasSettings{793, 402, false}, audio(),
                                                          &registry);
        firstHistory = first->grHistory;
        EXPECT_TRUE(registry.isActive());
        registry.detachAll(); // what the component does before a rebuild
    }
    EXPECT_TRUE(firstHistory.expired()); // the registration held it; detaching released it
    TNW0002RivetSketch sketch({793, 402, false}, audio(), &registry);
    registry.open();

    TNWAudioBuffer<double> block(2, 256);
    block.channel(0)[10] = 0.5;
    registry.pushAudioBuffer(0, block, 256);
    block.channel(1)[3] = -1.0;
    registry.pushAudioBuffer(1, block, 256);
    registry.pushAudioBuffer(3, block, 256);
    registry.pushDataPoint(2, -9.0f);
    const float reference[2] = {-12.0f, 6000.0f};
    registry.pushDataArray(4, reference, 2);
    registry.dispatch();
    EXPECT_NEAR(sketch.inputMeter->targetLevel, -6.0206f, 1e-3);
    EXPECT_EQ(sketch.outputMeter->targetLevel, 0.0f);
    EXPECT_EQ(sketch.sidechainLed->targetLevel, 0.0f);
    EXPECT_EQ(sketch.grHistory->lastValue, -9.0f);
    EXPECT_EQ(sketch.referenceIndicator->windowValue, -12.0f);

    // Blocks longer than the configuration are cut to the records' capacity.
    TNWAudioBuffer<double> longBlock(2, 4096);
    longBlock.channel(0)[4000] = 1.0;
    registry.pushAudioBuffer(0, longBlock, 4096);
    registry.dispatch();
    EXPECT_EQ(sketch.inputMeter->targetLevel, -24.0f);
}

TEST(ProductView, ProductSettings)
{
    TNW0002RivetSketch sketch({793, 402, false}, audio(), nullptr);
    EXPECT_TRUE(std::get<bool>(sketch.grHistory->properties.at(TNWGRHistory::ShowBorder)));
    EXPECT_EQ(sketch.referenceIndicator->pointerSide, 2);
    EXPECT_FALSE(sketch.referenceIndicator->vertical);
    EXPECT_EQ(sketch.referenceIndicator->glideMs, 3000.0f);
    EXPECT_NEAR(sketch.sidechainLed->colours[1].fR, 172.0f / 255.0f, 1e-6);
    EXPECT_EQ(sketch.sidechainLed->colours[1].fA, 1.0f);
    EXPECT_EQ(sketch.sidechainLed->colours[3].fA, 0.2f);
}

TEST(SketchHost, PressDragAndReleaseStayWithThePressedElement)
{
    TNW0002RivetSketch sketch({793, 402, false}, audio(), nullptr);
    std::vector<SketchParameterChange> changes;
    std::vector<RivetSketchAbstract::GestureEntry> gestures;
    // The bound input meter lies under (40, 100) but lets the press through: nothing there.
    EXPECT_FALSE(sketch.dispatchMouse(sketchMouseDown, mouseAt({40, 100}, {40, 100}), changes, gestures));
    EXPECT_TRUE(changes.empty());

    EXPECT_TRUE(sketch.dispatchMouse(sketchMouseDown, mouseAt({420, 90}, {420, 90}), changes, gestures));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].parameterIndex, 21);
    EXPECT_EQ(changes[0].normalisedValue, 1.0f);
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_TRUE(gestures[0].begin);
    EXPECT_EQ(sketch.keyFocusElement.load(), 0);
    changes.clear();
    gestures.clear();
    EXPECT_TRUE(sketch.dispatchMouse(sketchMouseDrag, mouseAt({100, 300}, {420, 90}), changes, gestures));
    EXPECT_TRUE(sketch.hasActive);
    EXPECT_EQ(sketch.activeElement, 0);
    EXPECT_TRUE(sketch.dispatchMouse(sketchMouseUp, mouseAt({100, 300}, {420, 90}), changes, gestures));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].normalisedValue, 0.0f);
    ASSERT_EQ(gestures.size(), 1u); // the parameter already had its begin
    EXPECT_FALSE(gestures[0].begin);
    EXPECT_TRUE(sketch.gestureParameters.empty());

    // Double-click focus: a single click clears, a double click focuses.
    sketch.doubleClickFocus = true;
    sketch.keyFocusElement = -1;
    changes.clear();
    sketch.dispatchMouse(sketchMouseDown, mouseAt({420, 90}, {420, 90}, 1), changes, gestures);
    EXPECT_EQ(sketch.keyFocusElement.load(), -1);
    sketch.dispatchMouse(sketchMouseUp, mouseAt({420, 90}, {420, 90}), changes, gestures);
    sketch.dispatchMouse(sketchMouseDown, mouseAt({420, 90}, {420, 90}, 2), changes, gestures);
    EXPECT_EQ(sketch.keyFocusElement.load(), 0);
    // Leaving every element sends the active one its exit.
    sketch.dispatchMouse(sketchMouseUp, mouseAt({420, 90}, {420, 90}), changes, gestures);
    sketch.dispatchMouse(sketchMouseMove, mouseAt({700, 10}, {700, 10}), changes, gestures);
    EXPECT_FALSE(sketch.hasActive);
}

TEST(SketchHost, DisabledTableDimsElements)
{
    TNW0002RivetSketch sketch({793, 402, false}, audio(), nullptr);
    sketch.applyDisabledTable({{2, {{5, false}, {9, true}}}, {3, {{5, false}}}});
    EXPECT_TRUE(sketch.grHistory->disabledByParameter);
    EXPECT_TRUE(sketch.grHistory->dimmed);
    EXPECT_TRUE(sketch.grHistory->restyled);
    EXPECT_FALSE(sketch.sidechainLed->dimmed);
    sketch.applyDisabledTable({{2, {{9, false}}}});
    EXPECT_FALSE(sketch.grHistory->dimmed);
}

// ---- frames on an EGL context

/// Raster backing records, GPU ones, and the GPU flag on where no GPU context can be made at the
/// first frame (the sketch keeps raster records and the raster picture comes out).
enum class BackEnd
{
    raster,
    gpu,
    gpuWithoutContext
};

class SketchFrames : public ::testing::TestWithParam<BackEnd>
{};

TEST_P(SketchFrames, VisibilityThrottleFailuresAndPictures)
{
    const bool gpuFlag = GetParam() != BackEnd::raster;
    const bool gpu = GetParam() == BackEnd::gpu;
    ManualClock clock;
    for (float scale : {1.0f, 2.0f})
    {
        EGLTestContext gl(int(793 * scale), int(402 * scale));
        if (!gl.valid())
            GTEST_SKIP() << gl.why();
        const SketchGLContextView view{[] { return true; }, [scale] { return double(scale); }};

        MeterMessaging registry(5);
        TNW0002RivetSketch sketch({793, 402, gpuFlag}, audio(), &registry);
        registry.open();
        Cells cells;
        auto runFrame = [&](bool reinitialise) {
            clock.now += std::chrono::microseconds(16667);
            registry.dispatch();
            sketch.intakeParameters(false, cells);
            compositeSketchFrame(sketch, view, reinitialise);
        };
        if (GetParam() == BackEnd::gpuWithoutContext)
        {
            // The first frame looks for the GPU context while none is current (the quad renderer was
            // made while it was): the sketch falls back to raster records and keeps them. The
            // textures made without a context are dropped and rebuilt at the next frame.
            sketch.renderer = std::make_unique<RivetGPURenderer>();
            clock.now += std::chrono::microseconds(16667);
            registry.dispatch();
            sketch.intakeParameters(false, cells);
            gl.releaseCurrent();
            sketch.updateFrame(&view, 1.0f, true);
            gl.makeCurrent();
            EXPECT_FALSE(sketch.gpu);
            sketch.releaseGPUResources();
            sketch.animation.advance();
            sketch.forceRedraw = false;
        }
        else
            runFrame(true);
        EXPECT_EQ(sketch.visibleElements.size(), 3u); // the advanced pane is closed
        EXPECT_EQ(sketch.renderScale, scale);
        EXPECT_EQ(sketch.gpu, gpu);
        sketch.advancedPaneOpen = true;

        // Feed the meters for a second: a -3 dBFS input, a 0 dBFS output, a loud sidechain, a moving
        // gain reduction and a -18 dB reference level.
        TNWAudioBuffer<double> in(2, 256), out(2, 256), side(2, 256);
        for (unsigned i = 0; i < 256; ++i)
        {
            in.channel(0)[i] = 0.7079 * std::sin(2 * M_PI * i / 64.0);
            out.channel(1)[i] = std::sin(2 * M_PI * i / 64.0);
            side.channel(0)[i] = 0.5 * std::sin(2 * M_PI * i / 64.0);
        }
        for (int f = 0; f < 60; ++f)
        {
            registry.pushAudioBuffer(0, in, 256);
            registry.pushAudioBuffer(1, out, 256);
            registry.pushAudioBuffer(3, side, 256);
            registry.pushDataPoint(2, f % 30 < 12 ? -20.0f : -6.0f);
            const float reference[2] = {-18.0f, 6000.0f};
            registry.pushDataArray(4, reference, 2);
            runFrame(f == 0);
        }
        EXPECT_EQ(sketch.visibleElements.size(), 5u);
        sketch.referenceIndicator->position = sketch.referenceIndicator->targetPosition; // skip the 3 s glide
        sketch.referenceIndicator->layers[0].state = 1; // ... which marks the pointer's layer as a glide does
        sketch.forceRedraw = true;
        runFrame(false);
        const Image picture = gl.readBack();
        const std::string name =
            std::string("product-view-") + (gpu ? "gpu-" : "raster-") + (scale == 1.0f ? "1x" : "2x");
        EXPECT_TRUE(PictureCompare::matchesReference(picture, "sketch", name));
        // The input bar (8 px at x 35.5..43.5, up from y 272) and the gain-reduction box's frame line.
        EXPECT_NE(gl.pixelAt(int(39 * scale), int(265 * scale)) >> 24, 0u);
        EXPECT_EQ(gl.pixelAt(int(30 * scale), int(265 * scale)) >> 24, 0u);
        EXPECT_NE(gl.pixelAt(int(420 * scale), int(64 * scale)) >> 24, 0u);

        // With the records stopped, the displays come to rest (the held reduction returns and scrolls
        // out): then frames draw no element and the sketch asks for none; a record moves it again.
        int settled = 0;
        while (settled < 600 && !std::isinf(sketch.secondsUntilChange()))
        {
            runFrame(false);
            ++settled;
        }
        EXPECT_LT(settled, 600);
        for (int f = 0; f < 60; ++f)
        {
            runFrame(false);
            ASSERT_FALSE(sketch.drewElements) << f;
            ASSERT_TRUE(std::isinf(sketch.secondsUntilChange())) << f;
        }
        registry.pushAudioBuffer(1, in, 256); // the output meter falls from 0 dBFS to -3 dBFS
        runFrame(false);
        EXPECT_TRUE(sketch.drewElements);
        EXPECT_EQ(sketch.secondsUntilChange(), 0.0f);

        // Throttle: a draw-cost average of 10 ms skips three frames and draws on the fourth (the bar
        // marked as a moving meter marks it: one at rest is not drawn at all).
        sketch.inputMeter->drawCostMs = 10.0f;
        const float coefficient = sketch.inputMeter->drawCostCoefficient;
        float expected = 10.0f;
        for (int i = 0; i < 3; ++i)
        {
            sketch.inputMeter->layers[0].state = 1;
            runFrame(false);
            expected *= coefficient;
            EXPECT_NEAR(sketch.inputMeter->drawCostMs, expected, 1e-4) << i;
        }
        EXPECT_LT(expected, RivetSketchAbstract::drawCostLimitMs);
        sketch.inputMeter->layers[0].state = 1;
        runFrame(false);
        EXPECT_EQ(sketch.inputMeter->layers[0].state, 0); // drawn

        // A drawing failure leaves the element out and the frame goes on.
        sketch.grHistory->layers[1].draw = [](SkCanvas*) { throw std::runtime_error("broken"); };
        sketch.grHistory->drawCostMs = sketch.outputMeter->drawCostMs = 0.0f; // not throttled on a slow machine
        sketch.grHistory->layers[1].state = 2;                                // a trace to draw
        sketch.outputMeter->layers[0].state = 1;
        runFrame(false);
        EXPECT_EQ(sketch.failedElements.count(2), 1u);
        EXPECT_EQ(sketch.outputMeter->layers[0].state, 0);
        runFrame(false);
        EXPECT_EQ(sketch.visibleElements.size(), 4u);

        sketch.releaseGPUResources();
        EXPECT_EQ(sketch.renderer, nullptr);
        EXPECT_EQ(sketch.inputMeter->backing->surface, nullptr);
        runFrame(true); // rebuilt at the next frame that re-initialises
        EXPECT_NE(sketch.inputMeter->backing->surface, nullptr);
        registry.detachAll();
    }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, SketchFrames,
                         ::testing::Values(BackEnd::raster, BackEnd::gpu, BackEnd::gpuWithoutContext),
                         [](const auto& info) {
                             return info.param == BackEnd::raster ? "raster"
                                    : info.param == BackEnd::gpu  ? "gpu"
                                                                  : "gpuFlagWithoutContext";
                         });
