// The four meter displays on their own: record intake, ballistics and glides frame by frame, the
// level indicator's window, the gain-reduction history's property map, mapping and glide, the bar,
// LED, pointer and grid geometry on raster targets, pictures at 1x and 2x, and steady frames that
// allocate nothing.
#include "dsp/MeterData.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetControlClock.h"
#include "framework/sketch/TNWGRHistory.h"
#include "framework/sketch/TNWLevelIndicator.h"
#include "framework/sketch/TNWLevelMeter.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/TestRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace juce;

namespace
{
constexpr float frame = 1.0f / 60.0f;

/// Steps the steady clock by hand: every frame advances it by 1/60 s.
struct ManualClock
{
    ManualClock()
    {
        RivetControlClock::setForTesting(nullptr, [this] { return now; });
    }
    ~ManualClock() { RivetControlClock::setForTesting(nullptr, nullptr); }
    void advance(double seconds)
    {
        now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
    RivetControlClock::SteadyTime now = RivetControlClock::SteadyTime(std::chrono::seconds(1000));
};

/// A block of `channels` channels holding a sine of peak `peak` in channel `loud` and silence elsewhere.
std::unique_ptr<SharedMeterTypes::TNWAudioBufferMeter<double>> block(double peak, unsigned channels = 2,
                                                                     unsigned loud = 1, unsigned frames = 256)
{
    auto record = std::make_unique<SharedMeterTypes::TNWAudioBufferMeter<double>>(channels, frames);
    for (unsigned i = 0; i < frames; ++i)
        record->buffer->channel(loud)[i] = peak * std::sin(2 * M_PI * i / 64.0); // peak at i = 16
    record->numSamples = frames;
    return record;
}

SharedMeterTypes::DataArray<float> levelRecord(float level, float frames)
{
    SharedMeterTypes::DataArray<float> record(2);
    record.values[0] = level;
    record.values[1] = frames;
    record.count = 2;
    return record;
}

SharedMeterTypes::DataPoint<float> gainRecord(float value)
{
    SharedMeterTypes::DataPoint<float> record;
    record.value = value;
    return record;
}

/// Draws the element at scale `s` onto a raster of its own size.
Raster render(TNWSketch& element, float s)
{
    Raster raster(int(std::ceil(element.info->bounds.getWidth() * s)),
                  int(std::ceil(element.info->bounds.getHeight() * s)));
    raster.canvas->scale(s, s);
    element.draw(raster.canvas, true);
    return raster;
}

RvSketchAudioParams audio48k() { return {512, 512, 48000.0, 48000.0, 2, 2, 0, 0, 0}; }
} // namespace

// ---- level meter

TEST(LevelMeter, BoundMetersTakeTheGainRangeAndTheSidebarRangeIsUnit)
{
    TNWLevelMeter input(0, 0), output(1, 0);
    EXPECT_EQ(input.levelMin, -24.0f);
    EXPECT_EQ(input.levelMax, 12.0f);
    EXPECT_EQ(output.levelMin, -24.0f);
    EXPECT_EQ(input.smoothedLevel, -24.0f);
    TNWLevelMeter unbound(2, 0);
    EXPECT_EQ(unbound.levelMin, 0.0f);
    EXPECT_EQ(unbound.levelMax, 1.0f);
    // Preset 1 reads the bound parameter; an unbound row cannot give one.
    EXPECT_THROW(TNWLevelMeter(2, 1), std::runtime_error);
    TNWLevelMeter accent(0, 1);
    EXPECT_LE((std::max({accent.colours[0].fR, accent.colours[0].fG, accent.colours[0].fB})
               + std::min({accent.colours[0].fR, accent.colours[0].fG, accent.colours[0].fB}))
                  / 2,
              0.3001f);
    TNWLevelMeter none(0, 7);
    EXPECT_EQ(none.colours[1].fA, 0.0f);
}

TEST(LevelMeter, PeakOfEveryChannelInDecibelsLimitedToTheRange)
{
    TNWLevelMeter meter(0, 0);
    struct Case
    {
        double peak;
        float expected;
    } cases[] = {{1.0, 0.0f}, {0.5, -6.0206f}, {8.0, 12.0f}, {0.0, -24.0f}, {1e-3, -24.0f}};
    for (const auto& c : cases)
    {
        meter.update(*block(c.peak));
        EXPECT_NEAR(meter.targetLevel, c.expected, 1e-3) << c.peak;
    }
    EXPECT_EQ(meter.update(*block(1.0, 1, 0, 100)), 100u);
    SharedMeterTypes::DataPoint<float> wrong;
    EXPECT_THROW(meter.update(wrong), std::bad_cast);
}

TEST(LevelMeter, NaNPeakLeavesTheTargetSilenceEmptiesAndLoudFills)
{
    TNWLevelMeter meter(0, 0);
    meter.update(*block(0.5));
    const float before = meter.targetLevel;
    for (unsigned loud : {0u, 1u})
    {
        auto poisoned = block(1.0);
        for (unsigned i = 0; i < poisoned->numSamples; i += loud + 1) // all NaN, then every other sample
            poisoned->buffer->channel(loud)[i] = std::nan("");
        poisoned->buffer->channel(1 - loud)[0] = 0.25;
        meter.update(*poisoned);
        EXPECT_EQ(meter.targetLevel, before) << loud;
    }
    meter.update(*block(0.0)); // -infinity dB: the range's minimum, an empty bar
    EXPECT_EQ(meter.targetLevel, -24.0f);
    meter.update(*block(64.0)); // far above the range: a full bar
    EXPECT_EQ(meter.targetLevel, 12.0f);
    for (int i = 0; i < 60; ++i)
        meter.animate(frame);
    EXPECT_TRUE(std::isfinite(meter.displayLevel));
}

TEST(LevelMeter, AttackAndReleasePerFrameAndTheClipColour)
{
    TNWLevelMeter meter(0, 0);
    meter.update(*block(1.0));
    meter.animate(frame);
    // 81 % of a rise in one frame (10 ms), 6.4 % of a fall (250 ms).
    EXPECT_NEAR((meter.smoothedLevel + 24.0f) / 24.0f, 1.0f - std::exp(-100.0f / 60.0f), 1e-5);
    EXPECT_NEAR(1.0f - std::exp(-100.0f / 60.0f), 0.811f, 1e-3);
    for (int i = 0; i < 3; ++i)
        meter.animate(frame);
    EXPECT_GT(meter.clipAmount, 0.99f); // within 50 ms
    EXPECT_NEAR(meter.displayLevel, 2.0f / 3.0f, 1e-3);
    const float before = meter.smoothedLevel;
    meter.update(*block(0.0));
    meter.animate(frame);
    EXPECT_NEAR((before - meter.smoothedLevel) / (before + 24.0f), 1.0f - std::exp(-4.0f / 60.0f), 1e-4);
    EXPECT_NEAR(1.0f - std::exp(-4.0f / 60.0f), 0.064f, 1e-3);
    EXPECT_NEAR(meter.clipAmount, std::exp(-frame), 0.02f);
    meter.draw(nullptr, false);
    meter.animate(frame);
    EXPECT_EQ(meter.layers[0].state, 1); // soft-dirty while the bar moves
    meter.reset();
    EXPECT_EQ(meter.smoothedLevel, -24.0f);
    EXPECT_EQ(meter.targetLevel, -24.0f);
}

TEST(LevelMeter, ProductBarIsEightPixelsWideGrowingUpFrom272)
{
    TNWLevelMeter meter(0, 0);
    meter.update(*block(1.0));
    for (int i = 0; i < 60; ++i)
        meter.animate(frame);
    Raster r = render(meter, 1.0f);
    EXPECT_NE(r.at(36, 271) >> 24, 0u);
    EXPECT_NE(r.at(42, 271) >> 24, 0u);
    EXPECT_EQ(r.at(34, 271), 0u);
    EXPECT_EQ(r.at(44, 271), 0u);
    EXPECT_EQ(r.at(39, 272), 0u);
    // Two thirds of the area's height are filled: find the bar's top.
    int top = 272;
    while (top > 0 && (r.at(39, top - 1) >> 24) != 0)
        --top;
    const float area = parameterDescriptions().at(1).activeBounds.getHeight();
    EXPECT_NEAR(272 - top, area * 2.0f / 3.0f, 1.0f);
    // Red, half transparent, in the light theme at full clip.
    const uint32_t c = r.at(39, 260);
    EXPECT_NEAR(int(c >> 24), 128, 2);
    EXPECT_NEAR(int((c >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(c & 0xFFFF, 0u);
}

TEST(LevelMeter, LedSquareMappingOffAndOnColours)
{
    TNWLEDMeter led(3);
    EXPECT_EQ(led.levelMin, -60.0f);
    EXPECT_NEAR(led.mapping(-30.0f), 0.25f, 1e-6);
    EXPECT_NEAR(led.mapping(-6.0f), 0.81f, 1e-6);
    EXPECT_FALSE(led.clipHold);
    led.animate(frame);
    Raster off = render(led, 1.0f);
    EXPECT_NEAR(int(off.at(14, 6) >> 24), 51, 2); // body (0, 0, 0, 0.2)
    EXPECT_NE(off.at(14, 1) >> 24, 0u);           // the ring at radius 4.5
    led.update(*block(1.0));
    for (int i = 0; i < 30; ++i)
        led.animate(frame);
    Raster on = render(led, 1.0f);
    EXPECT_NEAR(int(on.at(14, 6) >> 24), 204, 2);
    EXPECT_NEAR(int((on.at(14, 6) >> 16) & 0xFF), 204, 2);
    EXPECT_NE(on.at(14, 1) >> 24, 0u);
}

// ---- level indicator

TEST(LevelIndicator, SteadyLevelMovesThePointerToItsSliderPosition)
{
    TNWLevelIndicator indicator(4, audio48k(), 0.0f);
    indicator.pointerSide = 2;
    indicator.vertical = false;
    indicator.glideMs = 3000.0f;
    EXPECT_EQ(indicator.position, 1.0f); // 0 dB: the right end of the -36..0 slider
    EXPECT_TRUE(indicator.layers[0].meterLayer);
    for (int i = 0; i < 20; ++i)
        indicator.update(levelRecord(-18.0f, 6000)); // 125 ms each
    EXPECT_EQ(indicator.window.size(), 12u);
    EXPECT_FLOAT_EQ(indicator.targetPosition, 0.5f);
    indicator.position = indicator.targetPosition;
    indicator.drawn = true;
    indicator.fade = 1.0f;
    indicator.animate(0.0f);
    Raster r = render(indicator, 1.0f);
    // Triangle standing on y 60 with its tip at x 142.5, 12 pixels up.
    EXPECT_NE(r.at(142, 58) >> 24, 0u);
    EXPECT_NE(r.at(142, 50) >> 24, 0u);
    EXPECT_EQ(r.at(142, 44) >> 24, 0u);
    EXPECT_EQ(r.at(130, 58) >> 24, 0u);
}

TEST(LevelIndicator, WindowOfTwelveChunksShortBlocksAccumulateAndResetKeepsIt)
{
    TNWLevelIndicator indicator(4, audio48k(), 0.0f);
    indicator.update(levelRecord(-6.0f, 6000));
    EXPECT_EQ(indicator.windowValue, -6.0f);
    for (int i = 0; i < 11; ++i)
        indicator.update(levelRecord(-30.0f, 6000));
    EXPECT_EQ(indicator.windowValue, -6.0f); // still inside the 12 chunks
    indicator.update(levelRecord(-30.0f, 6000));
    EXPECT_EQ(indicator.windowValue, -30.0f); // dropped out
    // Short blocks (512 frames) accumulate: 11 of them stay below 125 ms.
    const size_t chunks = indicator.window.size();
    for (int i = 0; i < 11; ++i)
        indicator.update(levelRecord(-3.0f, 512));
    EXPECT_EQ(indicator.window.size(), chunks);
    indicator.update(levelRecord(-3.0f, 512));
    EXPECT_EQ(indicator.windowValue, -3.0f);
    // Snapped to the display precision, and the window survives a reset.
    indicator.reset();
    EXPECT_EQ(indicator.position, 1.0f);
    EXPECT_EQ(indicator.fade, 0.0f);
    indicator.update(levelRecord(-40.0f, 6000));
    EXPECT_EQ(indicator.windowValue, -3.0f);
    indicator.update(levelRecord(-12.04f, 6000));
    EXPECT_EQ(indicator.windowValue, snapToDisplayPrecision(17, -3.0f));
}

TEST(LevelIndicator, MeanAndMinimumStatistics)
{
    TNWLevelIndicator mean(4, audio48k(), 0.0f), minimum(4, audio48k(), 0.0f);
    mean.statistic = 1;
    minimum.statistic = 2;
    mean.reset();
    minimum.reset();
    for (float v : {-10.0f, -20.0f})
    {
        mean.update(levelRecord(v, 3000));
        mean.update(levelRecord(v, 3000));
        minimum.update(levelRecord(v, 6000));
    }
    EXPECT_NEAR(mean.windowValue, -15.0f, 0.1f);
    EXPECT_EQ(minimum.windowValue, -20.0f);
}

TEST(LevelIndicator, ZeroFrameRecordOpeningAMeanChunkTakesItsValue)
{
    // 0 frames at the start of a chunk once divided 0 by 0 and carried the chunk's start value on.
    TNWLevelIndicator mean(4, audio48k(), 0.0f);
    mean.statistic = 1;
    mean.reset();
    mean.update(levelRecord(-12.0f, 0));
    EXPECT_EQ(mean.chunkValue, -12.0f);
    mean.update(levelRecord(-12.0f, 6000));
    EXPECT_EQ(mean.windowValue, snapToDisplayPrecision(17, -12.0f));
    EXPECT_TRUE(std::isfinite(mean.targetPosition));
}

// Without a level there is nothing to point at: with no audio (no record at all) and with silence
// (the meter reports its floor, the scale's bottom) the pointer stays hidden; it once stood at 0 dB,
// full scale, with no audio device. The first level shows it where the level is, at once before its
// first drawing and fading in after; an infinite level hides it at once; a reset hides it until the
// next closed chunk.
TEST(LevelIndicator, HiddenWithoutALevelFadesInOnceDrawnAndHiddenByInfiniteLevels)
{
    TNWLevelIndicator indicator(4, audio48k(), 0.0f);
    indicator.animate(frame);
    EXPECT_EQ(indicator.fade, 0.0f) << "no audio: no pointer";
    for (int i = 0; i < 12; ++i)
        indicator.update(levelRecord(-36.0f, 6000));
    indicator.animate(frame);
    EXPECT_EQ(indicator.fade, 0.0f) << "silence: no pointer";
    indicator.update(levelRecord(-9.0f, 6000));
    indicator.animate(frame);
    EXPECT_EQ(indicator.fade, 1.0f); // not drawn yet: no smoothing
    EXPECT_EQ(indicator.position, 0.75f) << "shown where the level is, not gliding from elsewhere";

    indicator.reset();
    render(indicator, 1.0f);
    EXPECT_TRUE(indicator.drawn);
    indicator.animate(frame);
    EXPECT_EQ(indicator.fade, 0.0f) << "reset: hidden until the next chunk";
    indicator.update(levelRecord(-10.0f, 6000));
    indicator.animate(frame);
    EXPECT_NEAR(indicator.fade, 1.0f - std::exp(-4.0f * frame), 1e-6);
    indicator.update(levelRecord(-INFINITY, 512));
    indicator.animate(frame);
    EXPECT_EQ(indicator.fade, 0.0f);
    indicator.update(levelRecord(-10.0f, 512));
    indicator.animate(frame);
    EXPECT_GT(indicator.fade, 0.0f);
    SharedMeterTypes::DataPoint<float> wrong;
    EXPECT_THROW(indicator.update(wrong), std::bad_cast);
    EXPECT_THROW(TNWLevelIndicator(2, audio48k(), 0.0f), std::runtime_error); // unbound row
}

// ---- gain-reduction history

TEST(GRHistory, ProductMappingAndDefaults)
{
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    EXPECT_EQ(history.properties.size(), 20u);
    EXPECT_EQ(history.displayRange.start, -36.0f); // the default map replaces the argument
    ASSERT_TRUE(history.mappedRange.isValid());
    EXPECT_FLOAT_EQ(history.mappedRange.get().start, -36.0f);
    EXPECT_NEAR(history.mappedRange.get().end, 36.0f / 53.0f, 1e-5);
    EXPECT_NEAR(history.yOf(0.0f), 1.0f, 1e-4);
    EXPECT_NEAR(history.yOf(-36.0f), 54.0f, 1e-4);
    EXPECT_TRUE(history.clickResetsMeters);
    EXPECT_EQ(history.layers.size(), 2u);
}

TEST(GRHistory, SetPropertiesChangesOnlyDifferingEntriesOfTheStoredType)
{
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    history.layers[0].state = history.layers[1].state = 0;
    history.setProperties({{TNWGRHistory::ShowBorder, false}});
    EXPECT_EQ(history.layers[1].state, 0); // same value: nothing
    history.setProperties({{TNWGRHistory::ShowBorder, 1.0f}});
    EXPECT_TRUE(std::get<bool>(history.properties.at(TNWGRHistory::ShowBorder)) == false); // other type ignored
    EXPECT_THROW(history.setProperties({{42, true}}), std::out_of_range);
    try
    {
        history.setProperties({{42, true}});
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
    history.setProperties({{TNWGRHistory::ShowBorder, true}});
    EXPECT_EQ(history.layers[1].state, 2);

    // RestValue and ScrollDirection reset the history; TimeSpan empties the time ticks.
    history.update(gainRecord(-10.0f));
    history.animate(frame);
    EXPECT_FALSE(history.history.empty());
    history.setProperties({{TNWGRHistory::RestValue, -1.0f}});
    EXPECT_TRUE(history.history.empty());
    EXPECT_EQ(history.currentValue, -1.0f);
    history.animate(frame);
    history.setProperties({{TNWGRHistory::ScrollDirectionKey, TNWGRHistory::ScrollDirection::enterRight}});
    EXPECT_TRUE(history.history.empty());
    history.setProperties({{TNWGRHistory::TimeSpan, 3.0f}});
    EXPECT_EQ(history.timeSpan, 3.0f);
    // Insets: hi maps to the top inset, lo to H - bottom.
    history.setProperties({{TNWGRHistory::Insets, TNWRange<float>{4.0f, 6.0f}}});
    clock.advance(frame);
    history.animate(frame); // the frame recomputes the mapping
    EXPECT_NEAR(history.yOf(0.0f), 5.0f, 1e-3);
    EXPECT_NEAR(history.yOf(-36.0f), 48.0f, 1e-3);
}

TEST(GRHistory, GlideDurationsReturnToRestAndFirstFrameScroll)
{
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    // A falling value (more reduction) glides in 0.083 s: 5 frames.
    history.update(gainRecord(-12.0f));
    EXPECT_FLOAT_EQ(history.glide.duration, 0.083333336f);
    history.animate(0.5f); // first frame: the caller's elapsed time
    ASSERT_EQ(history.history.size(), 1u);
    EXPECT_NEAR(history.glide.t, 0.2f, 1e-5);
    for (int i = 0; i < 5; ++i)
    {
        clock.advance(frame);
        history.animate(frame);
    }
    EXPECT_EQ(history.currentValue, -12.0f);
    EXPECT_FALSE(history.glide.low.isValid());
    // A rising value glides over 1.5 * 12 / 54 = 0.333 s.
    history.update(gainRecord(-2.0f));
    EXPECT_NEAR(history.glide.duration, 1.5f * 12.0f / 54.0f, 1e-6);
    // Points scroll by dt / S * W per frame: after 6 frames the oldest lies 6 * 0.6 px in.
    EXPECT_NEAR(history.history.back().first, 5 * (frame / 1.5f * 54.0f), 1e-3);
    // No data for 0.25 s: back to rest within the next 0.25 s.
    for (int i = 0; i < 31; ++i)
    {
        clock.advance(frame);
        history.animate(frame);
    }
    EXPECT_EQ(history.currentValue, 0.0f);
    // The trimmed history keeps one point beyond the right edge.
    for (int i = 0; i < 200; ++i)
    {
        clock.advance(frame);
        history.animate(frame);
    }
    EXPECT_GT(history.history.back().first, 54.0f);
    EXPECT_LE(history.history[history.history.size() - 2].first, 54.0f);
    EXPECT_EQ(history.screenPoints.size(), history.history.size() * 2);
    // Infinite values are ignored; other records throw.
    const float before = history.glide.target;
    history.update(gainRecord(-INFINITY));
    EXPECT_EQ(history.glide.target, before);
    SharedMeterTypes::DataArray<float> wrong(2);
    EXPECT_THROW(history.update(wrong), std::bad_cast);
}

TEST(GRHistory, NonFiniteRecordsChangeNothing)
{
    // A NaN target is never reached: the glide stayed NaN and the trace blank until a reset.
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    history.update(gainRecord(-6.0f));
    history.animate(frame);
    const float target = history.glide.target, duration = history.glide.duration;
    for (float bad : {std::nanf(""), INFINITY, -INFINITY})
    {
        history.update(gainRecord(bad));
        EXPECT_EQ(history.glide.target, target) << bad;
        EXPECT_EQ(history.glide.duration, duration) << bad;
        EXPECT_EQ(history.lastValue, -6.0f) << bad;
    }
    for (int i = 0; i < 10; ++i)
    {
        clock.advance(frame);
        history.animate(frame);
    }
    EXPECT_EQ(history.currentValue, -6.0f);
    EXPECT_FALSE(history.screenPoints.empty());
    for (float p : history.screenPoints)
        ASSERT_TRUE(std::isfinite(p));
}

TEST(GRHistory, GridHighlightFadesOverThirtyFrames)
{
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    history.setProperties({{TNWGRHistory::ShowLevelGrid, true}});
    Raster raster(54, 54);
    history.draw(raster.canvas, true); // the first start after construction is not animated
    history.setProperties({{TNWGRHistory::HighlightLevelGrid, true}});
    EXPECT_TRUE(history.levelAnimation.running.load());
    EXPECT_NEAR(history.levelAnimation.smoothingCoefficient.load(), 0.8464817f, 1e-6);
    std::vector<float> fades;
    for (int i = 0; i < 40 && history.levelAnimation.running.load(); ++i)
    {
        // The host's poll: a running fade marks the grid layer for this frame.
        ASSERT_TRUE(history.layers[0].needsRedraw());
        history.layers[0].state = std::max(history.layers[0].state, 1);
        history.draw(raster.canvas, false);
        fades.push_back(history.levelFade);
    }
    ASSERT_GE(fades.size(), 29u);
    EXPECT_LE(fades.size(), 31u); // 500 ms at 60 frames a second
    EXPECT_NEAR(fades[0], 1.0f - 0.8464817f, 1e-5);
    for (size_t i = 1; i < fades.size(); ++i)
        EXPECT_GE(fades[i], fades[i - 1]);
    EXPECT_EQ(history.levelFade, 1.0f);
    EXPECT_FALSE(history.layers[0].needsRedraw());
}

TEST(GRHistory, RetargetKeepsTheSlopeAndStaysWithinItsBounds)
{
    TNWGRHistory::Glide glide;
    glide.retarget(-10.0f, 0.1f);
    for (int i = 0; i < 3; ++i)
        glide.step();
    const float value = glide.value;
    glide.retarget(-2.0f, 0.2f); // turns round mid-way
    EXPECT_LE(glide.low.get(), -10.0f);
    EXPECT_GE(glide.high.get(), 0.0f);
    EXPECT_EQ(glide.d, value);
    float lowest = value;
    for (int i = 0; i < 13; ++i)
    {
        glide.step();
        lowest = std::min(lowest, glide.value);
        EXPECT_GE(glide.value, glide.low.isValid() ? glide.low.get() : -10.0f);
    }
    EXPECT_LT(lowest, value); // kept falling at first: the slope carried over
    EXPECT_EQ(glide.value, -2.0f);
    EXPECT_EQ(glide.t >= 1.0f, true);
}

TEST(GRHistory, AutoRangeFollowsTheLowestValueWithinItsLimits)
{
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    history.setProperties({{TNWGRHistory::AutoRange, true}});
    history.update(gainRecord(-40.0f));
    for (int i = 0; i < 600; ++i)
    {
        clock.advance(frame);
        history.update(gainRecord(-40.0f));
        history.animate(frame);
    }
    EXPECT_NEAR(history.displayRange.start, -41.0f, 0.05f);
    history.setProperties({{TNWGRHistory::AutoRangeLimits, TNWRange<float>{-38.0f, -24.0f}}});
    clock.advance(frame);
    history.animate(frame);
    EXPECT_EQ(history.displayRange.start, -38.0f);
    EXPECT_EQ(history.gridKey, -history.mappedRange.get().start);
}

TEST(GRHistory, ProductFrameLinesOnly)
{
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    history.setProperties({{TNWGRHistory::ShowBorder, true}});
    history.animate(frame);
    Raster r = render(history, 1.0f);
    // White at 40 %, half a pixel wide on rows 0 and 53; the 2-px trace at 0 dB (y 1) in between.
    EXPECT_NEAR(int(r.at(20, 0) >> 24), 51, 6);
    EXPECT_NEAR(int(r.at(20, 53) >> 24), 51, 6);
    EXPECT_EQ(r.at(20, 30), 0u);
}

TEST(GRHistory, LevelGridOfTwelveDecibelsAndTimeGrid)
{
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    history.setProperties({{TNWGRHistory::ShowLevelGrid, true}, {TNWGRHistory::ShowTimeGrid, true}});
    history.layers[1].hidden = true;
    history.animate(frame);
    EXPECT_EQ(history.gridKey, 36.0f);
    Raster r = render(history, 1.0f);
    // -12 dB (y 18.7, snapped 19): ticks at both edges; none in the middle.
    EXPECT_NE(r.at(2, 18) >> 24, 0u);
    EXPECT_NE(r.at(51, 18) >> 24, 0u);
    EXPECT_EQ(r.at(27, 18) >> 24, 0u);
    // -24 dB (y 36.3, snapped 36): a labelled line across.
    EXPECT_NE(r.at(10, 35) >> 24, 0u);
    EXPECT_FALSE(history.labelledLines.isEmpty());
    EXPECT_FALSE(history.timeTicks.isEmpty());
    // Time ticks at 0.125 s steps: x 4.5 snapped to 5 (minor, 6 px high) and 9 (labelled, 3 px
    // high, under its label).
    EXPECT_NE(r.at(4, 49) >> 24, 0u);
    EXPECT_NE(r.at(9, 52) >> 24, 0u);
}

TEST(MeterPictures, DisplaysAt1xAnd2x)
{
    ManualClock clock;
    for (float s : {1.0f, 2.0f})
    {
        for (bool dark : {false, true})
        {
            const std::string suffix = std::string(dark ? "dark" : "light") + (s == 1.0f ? "-1x" : "-2x");
            TNWLevelMeter meter(0, 0);
            meter.darkStyle = dark;
            meter.update(*block(std::pow(10.0, -3.0 / 20.0)));
            for (int i = 0; i < 30; ++i)
                meter.animate(frame);
            Raster bar = render(meter, s);
            EXPECT_TRUE(PictureCompare::matchesReference(bar.image(), "sketch", "input-meter-" + suffix));

            TNWLEDMeter led(3);
            led.darkStyle = dark;
            led.update(*block(0.5));
            for (int i = 0; i < 30; ++i)
                led.animate(frame);
            Raster ledRaster = render(led, s);
            EXPECT_TRUE(PictureCompare::matchesReference(ledRaster.image(), "sketch", "sidechain-led-" + suffix));

            TNWLevelIndicator indicator(4, audio48k(), 0.0f);
            indicator.pointerSide = 2;
            indicator.vertical = false;
            indicator.darkStyle = dark;
            for (int i = 0; i < 12; ++i)
                indicator.update(levelRecord(-18.0f, 6000));
            indicator.position = indicator.targetPosition;
            indicator.drawn = true;
            indicator.fade = 1.0f;
            indicator.animate(0.0f);
            Raster pointer = render(indicator, s);
            EXPECT_TRUE(PictureCompare::matchesReference(pointer.image(), "sketch", "reference-indicator-" + suffix));

            TNWGRHistory history(2, true, {-32.0f, 0.0f});
            history.darkStyle = dark;
            history.setProperties({{TNWGRHistory::ShowBorder, true}});
            for (int i = 0; i < 90; ++i)
            {
                clock.advance(frame);
                history.update(gainRecord(i % 40 < 10 ? -18.0f : -4.0f));
                history.animate(frame);
            }
            Raster box = render(history, s);
            EXPECT_TRUE(PictureCompare::matchesReference(box.image(), "sketch", "gr-history-" + suffix));

            TNWGRHistory grid(2, true, {-32.0f, 0.0f});
            grid.darkStyle = dark;
            grid.setProperties({{TNWGRHistory::ShowLevelGrid, true},
                                {TNWGRHistory::ShowTimeGrid, true},
                                {TNWGRHistory::ShowZeroShadow, true},
                                {TNWGRHistory::BaselineModeKey, TNWGRHistory::BaselineMode::topEdge},
                                {TNWGRHistory::AboveZeroColour, TNWGRHistory::Colour32{0xFFFF4040u}}});
            for (int i = 0; i < 90; ++i)
            {
                clock.advance(frame);
                grid.update(gainRecord(i < 45 ? -20.0f : 0.3f));
                grid.animate(frame);
            }
            Raster gridRaster = render(grid, s);
            EXPECT_TRUE(PictureCompare::matchesReference(gridRaster.image(), "sketch", "gr-history-grid-" + suffix));
        }
    }
}

TEST(MeterPictures, MeterStatesAt1xAnd2x)
{
    ManualClock clock;
    for (float s : {1.0f, 2.0f})
    {
        const std::string scale = s == 1.0f ? "-1x" : "-2x";
        for (bool dark : {false, true})
        {
            const std::string suffix = std::string(dark ? "dark" : "light") + scale;
            // The input meter at -6 dBFS, and clipping (a 0 dBFS block held: red or pink).
            for (double peak : {0.5, 1.0})
            {
                TNWLevelMeter meter(0, 0);
                meter.darkStyle = dark;
                meter.update(*block(peak));
                for (int i = 0; i < 30; ++i)
                    meter.animate(frame);
                Raster bar = render(meter, s);
                const std::string name = peak == 1.0 ? "input-meter-clip-" : "input-meter-6db-";
                EXPECT_TRUE(PictureCompare::matchesReference(bar.image(), "sketch", name + suffix));
            }
            // The LED in silence: its off colour.
            TNWLEDMeter led(3);
            led.darkStyle = dark;
            led.update(*block(0.0));
            for (int i = 0; i < 30; ++i)
                led.animate(frame);
            Raster ledRaster = render(led, s);
            EXPECT_TRUE(PictureCompare::matchesReference(ledRaster.image(), "sketch", "sidechain-led-off-" + suffix));
        }
        // The product's box before any record: its two frame lines and the resting trace.
        TNWGRHistory history(2, true, {-32.0f, 0.0f});
        history.setProperties({{TNWGRHistory::ShowBorder, true}});
        history.animate(frame);
        Raster box = render(history, s);
        EXPECT_TRUE(PictureCompare::matchesReference(box.image(), "sketch", "gr-history-frame-lines" + scale));
    }
}

TEST(MeterAllocation, SteadyFramesAllocateNothing)
{
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    history.setProperties({{TNWGRHistory::ShowBorder, true}});
    TNWLevelMeter meter(0, 0);
    TNWLEDMeter led(3);
    TNWLevelIndicator indicator(4, audio48k(), 0.0f);
    auto loud = block(0.7);
    const auto level = levelRecord(-12.0f, 6000);
    Raster a(54, 54), b(79, 290), c(28, 12), d(336, 60);
    // The pointer's soft shadow is drawn by the drawing layer's blur, which works in scratch memory
    // of its own: the indicator is drawn outside the count.
    auto step = [&](int i) {
        clock.advance(frame);
        history.update(gainRecord(i % 20 < 10 ? -12.0f : -3.0f));
        meter.update(*loud);
        led.update(*loud);
        indicator.update(level);
        for (TNWSketch* e : std::initializer_list<TNWSketch*>{&history, &meter, &led, &indicator})
            e->animate(frame);
        history.draw(a.canvas, false);
        meter.draw(b.canvas, false);
        led.draw(c.canvas, false);
    };
    for (int i = 0; i < 200; ++i) // the history fills its span and the window its 12 chunks
    {
        step(i);
        indicator.draw(d.canvas, false);
    }
    const size_t before = CountingAllocator::threadAllocations();
    for (int i = 200; i < 260; ++i)
        step(i);
    EXPECT_EQ(CountingAllocator::threadAllocations() - before, 0u);
}

// ---- settling: a display at rest asks for no frames and draws nothing

namespace
{
/// Runs frames (clock, animate, draw into `canvas`, or bookkeeping only without one) until the
/// element says nothing changes by itself any more; the number of frames, or -1 after `limit`.
int framesUntilSettled(TNWSketch& element, ManualClock& clock, int limit, SkCanvas* canvas = nullptr)
{
    for (int i = 1; i <= limit; ++i)
    {
        clock.advance(frame);
        element.animate(frame);
        if (canvas != nullptr)
            canvas->clear(SK_ColorTRANSPARENT); // the element's layers composite over what is there
        element.draw(canvas, false);
        if (std::isinf(element.secondsUntilChange()))
            return i;
    }
    return -1;
}

/// Frames after settling: the element's layers stay clean and it keeps asking for nothing.
void expectStillSettled(TNWSketch& element, ManualClock& clock, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        clock.advance(frame);
        element.animate(frame);
        for (const auto& layer : element.layers)
            ASSERT_EQ(layer.state, 0) << "frame " << i;
        ASSERT_TRUE(std::isinf(element.secondsUntilChange())) << "frame " << i;
    }
}
} // namespace

TEST(Settling, LevelMetersSettleAfterTheirGlidesAndMoveAgainOnANewLevel)
{
    ManualClock clock;
    TNWLevelMeter input(0, 0);
    TNWLEDMeter led(3);
    // Between brackets: the frames a glide takes to arrive (attack 10 ms, release 250 ms, the clip
    // colour's 10 ms in and 1 s out).
    struct Case
    {
        const char* what;
        TNWLevelMeter* meter;
        double peak;
        int least, most;
    };
    const Case cases[] = {
        {"input meter rising to 0 dB", &input, 1.0, 3, 12},
        {"input meter falling to silence", &input, 0.0, 300, 450},
        {"input meter rising to -6 dB", &input, 0.5, 3, 12},
        {"LED lighting", &led, 1.0, 3, 12},
        {"LED going out", &led, 0.0, 100, 200},
    };
    for (TNWLevelMeter* meter : {&input, static_cast<TNWLevelMeter*>(&led)})
    {
        meter->draw(nullptr, false);
        EXPECT_TRUE(std::isinf(meter->secondsUntilChange())) << "at rest from the start";
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.meter->update(*block(c.peak));
        c.meter->animate(frame);
        EXPECT_EQ(c.meter->secondsUntilChange(), 0.0f);
        EXPECT_EQ(c.meter->layers[0].state, 1);
        const int frames = framesUntilSettled(*c.meter, clock, 1000);
        EXPECT_GE(frames, c.least);
        EXPECT_LE(frames, c.most);
        EXPECT_EQ(c.meter->smoothedLevel, c.meter->targetLevel);
        EXPECT_EQ(c.meter->clipAmount, c.peak >= 1.0 && c.meter->clipHold ? 1.0f : 0.0f);
        expectStillSettled(*c.meter, clock, 600);
        // The same level again: nothing to show.
        c.meter->update(*block(c.peak));
        c.meter->animate(frame);
        EXPECT_EQ(c.meter->layers[0].state, 0);
    }
}

TEST(Settling, LevelIndicatorSettlesOnItsPositionAndFade)
{
    ManualClock clock;
    TNWLevelIndicator indicator(4, audio48k(), 0.0f);
    Raster raster(int(std::ceil(indicator.info->bounds.getWidth())),
                  int(std::ceil(indicator.info->bounds.getHeight())));
    EXPECT_LE(framesUntilSettled(indicator, clock, 1000, raster.canvas), 2) << "hidden without a level";
    expectStillSettled(indicator, clock, 600);
    // An infinite level hides the pointer at once: at rest, hidden.
    indicator.update(levelRecord(-INFINITY, 512));
    indicator.animate(frame);
    indicator.draw(raster.canvas, false);
    EXPECT_EQ(indicator.fade, 0.0f);
    expectStillSettled(indicator, clock, 600);
    // A level: the hidden pointer appears there and fades back in (4 per second), then stops.
    for (int i = 0; i < 12; ++i)
        indicator.update(levelRecord(-18.0f, 6000));
    indicator.animate(frame);
    EXPECT_EQ(indicator.secondsUntilChange(), 0.0f);
    const int back = framesUntilSettled(indicator, clock, 1000, raster.canvas);
    EXPECT_GT(back, 100);
    EXPECT_LT(back, 200);
    EXPECT_EQ(indicator.position, indicator.targetPosition);
    EXPECT_EQ(indicator.fade, 1.0f);
    expectStillSettled(indicator, clock, 600);
}

// The history scrolls with the steady clock. A level line across the whole box (nothing happening,
// or a steady reduction) looks the same wherever it scrolled to: no drawing, no frames, for minutes
// of frames or after a long pause. A held reduction asks to be woken when its hold runs out, glides
// back to rest, and the picture then is the one a fresh drawing makes.
TEST(Settling, GainReductionHistoryScrollsALevelLineWithoutDrawing)
{
    ManualClock clock;
    TNWGRHistory history(2, true, {-32.0f, 0.0f});
    history.setProperties({{TNWGRHistory::ShowBorder, true}});
    Raster raster(54, 54);
    // The trace grows in from the entry edge: 1.5 s until it spans the box.
    const int growIn = framesUntilSettled(history, clock, 1000, raster.canvas);
    EXPECT_GE(growIn, 85);
    EXPECT_LE(growIn, 95);
    ASSERT_TRUE(history.drawnLineY.isValid());
    const std::vector<uint8_t> atRest = raster.memory;
    ASSERT_NE(atRest, Raster(54, 54).memory) << "the frame lines and the trace are drawn";
    expectStillSettled(history, clock, 60 * 60); // a minute of frames
    clock.advance(600.0);                        // ten minutes without one
    history.animate(frame);
    EXPECT_EQ(history.layers[1].state, 0);
    EXPECT_TRUE(std::isinf(history.secondsUntilChange()));

    // A steady reduction, a record every frame: it glides in, scrolls across, then holds still.
    int frames = 0;
    for (; frames < 200; ++frames)
    {
        clock.advance(frame);
        history.update(gainRecord(-6.0f));
        history.animate(frame);
        raster.canvas->clear(SK_ColorTRANSPARENT);
        history.draw(raster.canvas, false);
        if (history.secondsUntilChange() > 0.0f)
            break;
    }
    EXPECT_GE(frames, 85);
    EXPECT_LT(frames, 200);
    EXPECT_EQ(history.currentValue, -6.0f);
    for (int i = 0; i < 120; ++i)
    {
        clock.advance(frame);
        history.update(gainRecord(-6.0f));
        history.animate(frame);
        ASSERT_EQ(history.layers[1].state, 0) << i;
        // Held: woken when the hold of the latest record runs out.
        ASSERT_GT(history.secondsUntilChange(), 0.0f);
        ASSERT_LE(history.secondsUntilChange(), 0.25f);
    }

    // The records stop: nothing changes until the hold runs out, then back to rest and still again.
    const float hold = history.secondsUntilChange();
    clock.advance(hold * 0.5);
    history.animate(frame);
    EXPECT_EQ(history.layers[1].state, 0);
    EXPECT_EQ(history.currentValue, -6.0f);
    clock.advance(hold * 0.5 + 0.001);
    history.animate(frame);
    raster.canvas->clear(SK_ColorTRANSPARENT);
    history.draw(raster.canvas, false);
    EXPECT_EQ(history.secondsUntilChange(), 0.0f);
    EXPECT_GT(framesUntilSettled(history, clock, 1000, raster.canvas), 85);
    EXPECT_EQ(history.currentValue, 0.0f);
    expectStillSettled(history, clock, 600);

    // What the screen shows after all that scrolling without drawing is what a fresh drawing shows.
    raster.canvas->clear(SK_ColorTRANSPARENT);
    history.draw(raster.canvas, false);
    const std::vector<uint8_t> kept = raster.memory;
    EXPECT_EQ(kept, atRest);
    history.redrawAll = true;
    raster.canvas->clear(SK_ColorTRANSPARENT);
    history.draw(raster.canvas, false);
    EXPECT_EQ(raster.memory, kept);
}

// ---- the audio configuration record

TEST(SketchAudioParams, ValidOnlyWithPositiveBlockRateAndChannelCounts)
{
    struct Case
    {
        RvSketchAudioParams params;
        bool valid;
    } cases[] = {
        {audio48k(), true},
        {{512, 512, 48000.0, 48000.0, 2, 2, 2, 0, 0}, true},
        {{}, false},
        {{0, 512, 48000.0, 48000.0, 2, 2, 0, 0, 0}, false},
        {{-512, 512, 48000.0, 48000.0, 2, 2, 0, 0, 0}, false},
        {{512, 512, 0.0, 48000.0, 2, 2, 0, 0, 0}, false},
        {{512, 512, -48000.0, 48000.0, 2, 2, 0, 0, 0}, false},
        {{512, 512, std::nan(""), 48000.0, 2, 2, 0, 0, 0}, false},
        {{512, 512, 48000.0, 48000.0, 0, 2, 0, 0, 0}, false},
        {{512, 512, 48000.0, 48000.0, -2, 2, 0, 0, 0}, false},
        {{512, 512, 48000.0, 48000.0, 2, 0, 0, 0, 0}, false},
        {{512, 512, 48000.0, 48000.0, 2, -1, 0, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.params.isValid(), c.valid) << c.params.blockSize << " " << c.params.sampleRate << " "
                                               << c.params.mainInputChannels << " " << c.params.mainOutputChannels;
    RvSketchAudioParams other = audio48k();
    EXPECT_TRUE(other == audio48k());
    other.outputLayout = 1;
    EXPECT_FALSE(other == audio48k());
}
