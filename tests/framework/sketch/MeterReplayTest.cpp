// The recorded meter records (tools/record_meter_fixture: the product DSP at 48 kHz, blocks of 512,
// over silence, a 0 dBFS sine, the same at -18 dBFS and silence again) replayed through the meter
// registry into the product view, at the block cadence: the blocks whose end falls in each 1/60 s
// frame are pushed (the test thread standing in for the audio thread), then dispatch, intake,
// animation and every element's draw, the steady clock stepped by 1/60 s. Also the steady replay
// frames counted for allocations.
#include "dsp/MeterMessaging.h"

#include "product/defs/MeterIds.h"

#include "framework/controls/RivetControlClock.h"

#include "plugin/view/TNW0002RivetSketch.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EGLTestContext.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/SketchGLFrame.h"
#include "tests/support/TestRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace juce;

namespace
{
constexpr float frameSeconds = 1.0f / 60.0f;

struct Block
{
    unsigned frames = 0;
    double input[2]{}, output[2]{}, sidechain[2]{};
    float gainReduction = 0.0f;
    float reference[2]{};
};

struct Fixture
{
    double sampleRate = 0.0;
    unsigned blockSize = 0;
    std::vector<Block> blocks;
};

float numberOrMinusInfinity(const var& v) { return v.isVoid() ? -INFINITY : float(double(v)); }

Fixture loadFixture()
{
    Fixture f;
    const var root = JSON::parse(File(HALDEN_SKETCH_FIXTURES "/meter-records.json"));
    f.sampleRate = double(root["sampleRate"]);
    f.blockSize = unsigned(int(root["blockSize"]));
    if (const auto* rows = root["blocks"].getArray())
        for (const var& row : *rows)
        {
            Block b;
            b.frames = unsigned(int(row[0]));
            for (int c = 0; c < 2; ++c)
            {
                b.input[c] = double(row[1 + c]);
                b.output[c] = double(row[3 + c]);
                b.sidechain[c] = double(row[5 + c]);
                b.reference[c] = numberOrMinusInfinity(row[8 + c]);
            }
            b.gainReduction = numberOrMinusInfinity(row[7]);
            f.blocks.push_back(b);
        }
    return f;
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

/// The product view fed from the fixture frame by frame, each element drawn into a raster of its own.
struct Replay
{
    explicit Replay(const Fixture& f, bool dark, bool gpu = false)
        : fixture(f),
          audio{int32_t(f.blockSize), int32_t(f.blockSize), f.sampleRate, f.sampleRate, 2, 2, 2, 0, 0},
          sketch({793, 402, gpu}, audio, &registry),
          in(2, f.blockSize),
          out(2, f.blockSize),
          side(2, f.blockSize)
    {
        registry.open();
        sketch.advancedPaneOpen = true;
        for (const auto& element : sketch.elements)
        {
            element->darkStyle = dark && !element->inMeterColumn;
            element->themeChanged();
            rasters.push_back(std::make_unique<Raster>(int(std::ceil(element->info->bounds.getWidth())),
                                                       int(std::ceil(element->info->bounds.getHeight()))));
        }
    }
    ~Replay() { registry.detachAll(); }

    /// One audio-block record: its recorded peak as the first sample of each channel.
    static void fill(TNWAudioBuffer<double>& buffer, const double (&peaks)[2])
    {
        for (unsigned c = 0; c < 2; ++c)
        {
            std::fill_n(buffer.channel(c), buffer.length(), 0.0);
            buffer.channel(c)[0] = peaks[c];
        }
    }

    /// Pushes the blocks ending within the next frame; returns how many.
    int pushFrame()
    {
        int pushed = 0;
        frameEnd += 1.0 / 60.0;
        while (next < fixture.blocks.size() && blockEnd + fixture.blocks[next].frames / fixture.sampleRate <= frameEnd)
        {
            const Block& b = fixture.blocks[next++];
            blockEnd += b.frames / fixture.sampleRate;
            fill(in, b.input);
            fill(out, b.output);
            fill(side, b.sidechain);
            registry.pushAudioBuffer(MeterId::Input, in, b.frames);
            registry.pushAudioBuffer(MeterId::Output, out, b.frames);
            registry.pushAudioBuffer(MeterId::Sidechain, side, b.frames);
            registry.pushDataPoint(MeterId::GainReduction, b.gainReduction);
            registry.pushDataArray(MeterId::DigitalReference, b.reference, 2);
            last = b;
            ++pushed;
        }
        return pushed;
    }

    /// A whole frame; `drawIndicator` false leaves the pointer's blurred shadow out (see the allocation test).
    int frame(bool drawIndicator = true)
    {
        const int pushed = pushFrame();
        registry.dispatch();
        sketch.intakeParameters(false, cells);
        for (size_t i = 0; i < sketch.elements.size(); ++i)
        {
            sketch.elements[i]->animate(frameSeconds);
            if (drawIndicator || sketch.elements[i] != sketch.referenceIndicator)
                sketch.elements[i]->draw(rasters[i]->canvas, false);
        }
        sketch.animation.advance();
        clock.now += std::chrono::microseconds(16667);
        return pushed;
    }

    /// A whole frame as the editor composites it on its GL context: the elements' backing records
    /// drawn and blended over a cleared framebuffer.
    int compositeFrame(const SketchGLContextView& view)
    {
        const int pushed = pushFrame();
        registry.dispatch();
        sketch.intakeParameters(false, cells);
        compositeSketchFrame(sketch, view, firstComposite);
        firstComposite = false;
        clock.now += std::chrono::microseconds(16667);
        return pushed;
    }

    const Fixture& fixture;
    bool firstComposite = true;
    ManualClock clock;
    MeterMessaging registry{5};
    RvSketchAudioParams audio;
    TNW0002RivetSketch sketch;
    std::array<SketchValueCell, RivetSketchAbstract::parameterCount> cells;
    TNWAudioBuffer<double> in, out, side;
    std::vector<std::unique_ptr<Raster>> rasters;
    size_t next = 0;
    double frameEnd = 0.0, blockEnd = 0.0;
    Block last;
};
} // namespace

TEST(MeterReplay, FixtureIsTheRecordedSignal)
{
    const Fixture f = loadFixture();
    ASSERT_EQ(f.sampleRate, 48000.0);
    ASSERT_EQ(f.blockSize, 512u);
    ASSERT_EQ(f.blocks.size(), 375u); // 4 s of whole blocks
    EXPECT_EQ(f.blocks[10].input[0], 0.0);
    EXPECT_EQ(f.blocks[60].input[0], 1.0);
    EXPECT_NEAR(f.blocks[200].input[0], std::pow(10.0, -18.0 / 20.0), 1e-6);
    EXPECT_LT(f.blocks[60].gainReduction, -1.0f);
}

TEST(MeterReplay, ProductViewFollowsTheRecordedMeters)
{
    const Fixture fixture = loadFixture();
    ASSERT_FALSE(fixture.blocks.empty());
    for (bool dark : {false, true})
    {
        SCOPED_TRACE(dark ? "dark" : "light");
        Replay replay(fixture, dark);
        auto& sketch = replay.sketch;
        int loudFrames = -1, frameNumber = 0;
        bool compressed = false, ledOnInLoud = true, ledOffInSilence = true;
        float levelBefore = 0.0f;
        bool releaseChecked = false, indicatorChecked = false, pictured = false;
        while (replay.next < fixture.blocks.size())
        {
            const double targetBefore = sketch.inputMeter->targetLevel;
            levelBefore = sketch.inputMeter->smoothedLevel;
            replay.frame();
            ++frameNumber;
            const bool loud = replay.last.input[0] == 1.0;
            if (loud && loudFrames < 0)
                loudFrames = 0;
            if (loudFrames >= 0 && loud)
            {
                ++loudFrames;
                EXPECT_EQ(sketch.inputMeter->targetLevel, 0.0f);
                if (loudFrames == 3)
                    EXPECT_GE(sketch.inputMeter->clipAmount, 0.99f);
                if (loudFrames >= 30)
                {
                    EXPECT_NEAR(sketch.inputMeter->displayLevel, 2.0f / 3.0f, 1e-3); // 2/3 of the 218-px bar
                    ledOnInLoud = ledOnInLoud && sketch.sidechainLed->displayLevel >= 0.999f;
                }
            }
            // The first frame after the loud segment: the bar falls by the 250 ms release.
            if (!loud && loudFrames > 0 && !releaseChecked && targetBefore == 0.0f)
            {
                releaseChecked = true;
                const float target = sketch.inputMeter->targetLevel;
                EXPECT_NEAR(sketch.inputMeter->smoothedLevel,
                            target + (levelBefore - target) * std::exp(-1000.0f / 250.0f * frameSeconds), 1e-3);
            }
            if (replay.last.gainReduction < -1.0f && frameNumber > 10 && sketch.grHistory->currentValue < -1.0f)
                compressed = true;
            if (replay.last.input[0] == 0.0 && loudFrames < 0 && frameNumber > 5)
                ledOffInSilence = ledOffInSilence && sketch.sidechainLed->displayLevel == 0.0f;
            // Near the end of the -18 dBFS segment the loud chunks have left the indicator's window.
            // A frame inside the compression segment, drawn whole at 1x and 2x.
            if (replay.next >= 100 && !pictured)
            {
                pictured = true;
                for (float s : {1.0f, 2.0f})
                {
                    auto& box = *sketch.grHistory;
                    Raster raster(int(std::ceil(box.info->bounds.getWidth() * s)),
                                  int(std::ceil(box.info->bounds.getHeight() * s)));
                    raster.canvas->scale(s, s);
                    box.draw(raster.canvas, true);
                    const std::string name =
                        std::string("gr-history-fixture-") + (dark ? "dark" : "light") + (s == 1.0f ? "-1x" : "-2x");
                    EXPECT_TRUE(PictureCompare::matchesReference(raster.image(), "sketch", name));
                    // Probe: the newest points (entering at the left) lie well below the 0 dB line at y 1.
                    int traced = 0;
                    for (int y = int(10 * s); y < int(54 * s); ++y)
                        for (int x = 0; x < int(10 * s); ++x)
                            traced += (raster.at(x, y) >> 24) > 64 ? 1 : 0;
                    EXPECT_GT(traced, 0) << name;
                }
            }
            if (replay.next >= 330 && !indicatorChecked)
            {
                indicatorChecked = true;
                EXPECT_NEAR(sketch.referenceIndicator->targetPosition, 0.5f, 1e-3);
            }
        }
        EXPECT_GT(loudFrames, 50);
        EXPECT_TRUE(releaseChecked);
        EXPECT_TRUE(indicatorChecked);
        EXPECT_TRUE(compressed);
        EXPECT_TRUE(ledOnInLoud);
        EXPECT_TRUE(ledOffInSilence);

        // The indicator glides by e^(-dt / 3 s).
        const float target = sketch.referenceIndicator->targetPosition;
        const float before = sketch.referenceIndicator->position;
        replay.frame();
        EXPECT_NEAR(sketch.referenceIndicator->position, target + (before - target) * std::exp(-frameSeconds / 3.0f),
                    1e-5);

        // The records have stopped: the trace is back at 0 within 0.25 s after 0.25 s.
        for (int i = 0; i < 30; ++i)
            replay.frame();
        EXPECT_EQ(sketch.grHistory->currentValue, 0.0f);
    }
}

TEST(MeterReplay, SteadyFramesWithRecordsArrivingAllocateNothing)
{
    const Fixture fixture = loadFixture();
    Replay replay(fixture, false);
    // Warm-up: the history fills its span, the indicator's window its chunks, every layer is drawn.
    for (int i = 0; i < 120; ++i)
        replay.frame();
    // The pointer's soft shadow is blurred in the drawing layer's own scratch memory: its element is
    // animated but not drawn inside the count (the display tests count it alone).
    int pushed = 0;
    const size_t before = CountingAllocator::threadAllocations();
    for (int i = 0; i < 60; ++i)
        pushed += replay.frame(false);
    EXPECT_EQ(CountingAllocator::threadAllocations() - before, 0u);
    EXPECT_GT(pushed, 80); // about 1.6 blocks per frame
}

TEST(MeterReplay, WholeProductViewAtAFixtureFrameComposited)
{
    // The advanced pane open, light theme, at the first frame after block 100 (1.07 s: inside the
    // 0 dBFS segment, the compressor working), composited on the GL context and read back.
    const Fixture fixture = loadFixture();
    ASSERT_FALSE(fixture.blocks.empty());
    for (float scale : {1.0f, 2.0f})
    {
        EGLTestContext gl(int(793 * scale), int(402 * scale));
        if (!gl.valid())
            GTEST_SKIP() << gl.why();
        const SketchGLContextView view{[] { return true; }, [scale] { return double(scale); }};
        Replay replay(fixture, false);
        while (replay.next < 100)
            replay.compositeFrame(view);
        EXPECT_EQ(replay.sketch.visibleElements.size(), 5u);
        EXPECT_EQ(replay.sketch.inputMeter->targetLevel, 0.0f);
        const Image picture = gl.readBack();
        EXPECT_TRUE(PictureCompare::matchesReference(
            picture, "sketch", std::string("product-view-fixture-") + (scale == 1.0f ? "1x" : "2x")));
        // Probes: the input bar (x 35.5..43.5, bottom 272) is filled at 2/3 of 218 px once it has
        // risen (its top at 272 - 145.3 = 126.7 at the end of the glide), empty left of its edge.
        const float level = replay.sketch.inputMeter->displayLevel;
        const float top = 272.0f - 218.0f * level;
        EXPECT_GT(level, 0.5f);
        EXPECT_NE(gl.pixelAt(int(39 * scale), int((top + 4.0f) * scale)) >> 24, 0u);
        EXPECT_NE(gl.pixelAt(int(39 * scale), int(268 * scale)) >> 24, 0u);
        EXPECT_EQ(gl.pixelAt(int(30 * scale), int(200 * scale)) >> 24, 0u);
        EXPECT_NE(gl.pixelAt(int(420 * scale), int(64 * scale)) >> 24, 0u); // the gain-reduction box's frame line
    }
}
