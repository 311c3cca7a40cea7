// Painter animation slots and seriesExp.
#include "framework/graphics/RivetSeriesExp.h"
#include "framework/graphics/RivetSkiaComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using juce::RivetSkiaComponent;
using Animation = RivetSkiaComponent::PainterBase::Animation;

namespace
{
// Draws nothing, so the tests can call finishAnimationFrame and advanceAnimations themselves and
// decide how the two interleave.
struct NoPainter : RivetSkiaComponent::PainterBase
{
    explicit NoPainter(unsigned int n) : PainterBase(n) {}
    void paint(SkCanvas*) override {}
};

// Derives from Trackable so that it can be connected to the finished signal; the count shows both
// that the signal came and that it came once.
struct FinishCounter : RivetSignals::Trackable
{
    void finished() { ++count; }
    int count = 0;
};
} // namespace

TEST(Animation, DefaultsAndDurationTable)
{
    const Animation a;
    EXPECT_FALSE(a.running.load());
    EXPECT_EQ(a.progress.load(), 1.0f);
    EXPECT_EQ(a.durationMs.load(), 150.0f);
    // 150 ms at 60 frames per second are 9 frames, hence a step of 1/9. The coefficient below is
    // e^(-5/9), about 0.57375: the smoothing base, e^-5, spread over those 9 frames.
    EXPECT_FLOAT_EQ(a.step.load(), 1.0f / 9.0f);
    EXPECT_EQ(a.smoothingBase.load(), juce::seriesExp(-5.0f));
    EXPECT_EQ(a.smoothingCoefficient.load(), 0.57375f);
    EXPECT_TRUE(a.suppressNextStart.load());
    EXPECT_TRUE(a.enabled.load());
    EXPECT_EQ(a.frameRate, 60.0f);

    struct Row
    {
        float ms, step, coefficient, tolerance;
    };
    // 125 ms are 7.5 frames: step 1/7.5 = 0.1333333 and coefficient e^(-5/7.5) = 0.5134171. The
    // 100 ms row has a wider tolerance because its coefficient is given to four digits only.
    for (const Row& r : {Row{125, 0.1333333f, 0.5134171f, 1e-6f}, Row{500, 0.0333333f, 0.8464817f, 1e-6f},
                         Row{100, 1.0f / 6.0f, 0.4346f, 1e-4f}})
    {
        Animation s;
        s.setDuration(r.ms);
        EXPECT_NEAR(s.step.load(), r.step, 1e-6) << r.ms;
        EXPECT_NEAR(s.smoothingCoefficient.load(), r.coefficient, r.tolerance) << r.ms;
    }

    Animation same;
    // 0.5 serves as a marker: a recomputation for 150 ms would replace it with 1/9.
    same.step.store(0.5f);
    same.setDuration(150); // unchanged duration: nothing recomputed
    EXPECT_EQ(same.step.load(), 0.5f);
}

TEST(Animation, StartBeforeTheFirstFrameEndFinishesAtTheNextAdvance)
{
    NoPainter painter(1);
    Animation& a = painter.animations[0];
    FinishCounter counter;
    a.finished.connect(&FinishCounter::finished, &counter);

    a.start();
    EXPECT_EQ(a.progress.load(), 1.0f) << "suppressed: jumps to the end";
    // Takes in the start request. Without this call the advance would see the request and keep the
    // slot running, as the race case further down shows.
    painter.finishAnimationFrame();
    painter.advanceAnimations();
    EXPECT_FALSE(a.running.load());
    EXPECT_TRUE(a.finishedPending.load());
    EXPECT_EQ(counter.count, 0) << "finished is emitted on the message thread";
    painter.finishAnimationFrame();
    EXPECT_EQ(counter.count, 1);
    EXPECT_FALSE(a.finishedPending.load());
    painter.finishAnimationFrame();
    EXPECT_EQ(counter.count, 1) << "once";
    EXPECT_FALSE(a.suppressNextStart.load());
    EXPECT_FALSE(a.restartRequested.load());
}

TEST(Animation, HundredMillisecondsSmoothSixFramesLandAtTheSeventhFinishAtTheNextIntake)
{
    NoPainter painter(1);
    Animation& a = painter.animations[0];
    FinishCounter counter;
    a.finished.connect(&FinishCounter::finished, &counter);
    painter.finishAnimationFrame(); // first frame end: starts are no longer suppressed
    a.setDuration(100);
    a.start();
    // The start request is taken in before frame 1, so the seventh advance can end the run.
    painter.finishAnimationFrame();

    // Frame k draws with the progress it finds, then advances.
    for (int frame = 1; frame <= 6; ++frame)
    {
        // Frame 1 finds 0, frame 2 finds 1/6 and frame 6 finds 5/6; the sixth advance then brings
        // progress to 1.
        EXPECT_NEAR(a.progress.load(), float(frame - 1) / 6.0f, 1e-6) << "frame " << frame;
        EXPECT_LT(a.progress.load(), 1.0f) << "frame " << frame;
        painter.advanceAnimations();
        painter.finishAnimationFrame();
    }
    EXPECT_EQ(a.progress.load(), 1.0f) << "frame 7 draws the end value";
    // Reaching 1 does not stop the slot. It runs on so that the end value gets drawn, and the next
    // advance stops it.
    EXPECT_TRUE(a.running.load());
    painter.advanceAnimations();
    EXPECT_FALSE(a.running.load());
    EXPECT_EQ(counter.count, 0);
    painter.finishAnimationFrame();
    EXPECT_EQ(counter.count, 1);
}

TEST(Animation, RepeatsSkipToEndAndARacingStart)
{
    auto framesToFinish = [](int repeats, int increment) {
        Animation a;
        // No painter is involved here, so the test clears by hand the suppression and, after the
        // start, the request that a frame end would clear.
        a.suppressNextStart.store(false);
        a.setDuration(50); // 3 frames a cycle
        a.repeats = repeats;
        a.repeatIncrement = increment;
        a.start();
        a.restartRequested.store(false);
        int frames = 0;
        // The limit of 100 frames turns a slot that does not stop into a failed comparison instead
        // of a hang.
        while (a.running.load() && frames < 100)
        {
            a.advance();
            ++frames;
        }
        return frames;
    };
    // The first argument counts extra cycles, so 0 still plays one.
    EXPECT_EQ(framesToFinish(0, 1), 4);  // 3 steps, then the finishing step
    EXPECT_EQ(framesToFinish(2, 1), 12); // three cycles of 3 steps and an end step each
    EXPECT_EQ(framesToFinish(2, 2), 8);  // the counter jumps to 2 after the first cycle

    Animation skip;
    skip.suppressNextStart.store(false);
    skip.start();
    skip.restartRequested.store(false);
    skip.advance();
    // Skipping takes two advances: the first jumps from 1/9 to 1, the second ends the run and
    // leaves the flag cleared.
    skip.skipToEnd.store(true);
    skip.advance();
    EXPECT_EQ(skip.progress.load(), 1.0f);
    skip.advance();
    EXPECT_FALSE(skip.running.load());
    EXPECT_FALSE(skip.skipToEnd.load());

    // The render thread found progress 1 and is finishing while the message thread starts the slot
    // again: the start's request keeps the slot running.
    Animation race;
    // Sets up by hand the state that the two threads would produce, so the outcome does not depend
    // on timing. The run that ended is still reported through finishedPending, while the request
    // is used up.
    race.running.store(true);
    race.progress.store(1.0f);
    race.restartRequested.store(true);
    race.advance();
    EXPECT_TRUE(race.running.load());
    EXPECT_TRUE(race.finishedPending.load());
    EXPECT_FALSE(race.restartRequested.load());

    Animation disabled;
    disabled.suppressNextStart.store(false);
    disabled.enabled.store(false);
    // Suppression is off, so the jump to the end comes from the slot being disabled.
    disabled.start();
    EXPECT_EQ(disabled.progress.load(), 1.0f);
}

namespace
{
/// The series as the algorithm states it, recursion included, for comparison.
float reference(float x)
{
    // For -5 this recurses up to 0, where the series gives 1, and divides by e five times on the
    // way back. Everything stays in float so that rounding matches step by step.
    if (x < 0)
        return reference(x + 1.0f) / 2.7182817f;
    float sum = 1.0f + x;
    if (std::fabs(1.0f - sum) <= 1.1920929e-7f)
        return 1.0f;
    float power = x, factorial = 1.0f, n = 2.0f;
    for (;;)
    {
        factorial = factorial * n;
        n = n + 1.0f;
        power = power * x;
        const float next = power / factorial + sum;
        // For x = 1 the sums go 2, 2.5, 2.6667 and so on. The limit is absolute: from 2 upwards
        // neighbouring floats lie further apart than this, so the loop ends only when a term no
        // longer changes the sum.
        if (std::fabs(sum - next) <= 1.1920929e-7f)
            return sum;
        sum = next;
    }
}
} // namespace

TEST(SeriesExp, MatchesTheSeriesBitForBitInRange)
{
    EXPECT_EQ(juce::seriesExp(0.0f), 1.0f);
    EXPECT_EQ(juce::seriesExp(-1.0f), 1.0f / 2.7182817f);
    // Five divisions by the float nearest e leave seriesExp (-5) two units in the last place below
    // expf (-5); the series' own value is what the smoothers are built on.
    const float e5 = juce::seriesExp(-5.0f);
    EXPECT_EQ(e5, reference(-5.0f));
    EXPECT_LE(std::fabs(e5 - std::exp(-5.0f)), 2 * (std::nextafter(std::exp(-5.0f), 1.0f) - std::exp(-5.0f)));
    // 0.125 is exact in binary, so the 257 points from -20 to 12 are hit without drift.
    for (float x = -20.0f; x <= 12.0f; x += 0.125f)
        EXPECT_EQ(juce::seriesExp(x), reference(x)) << x;
    EXPECT_EQ(juce::seriesExp(-104.0f), reference(-104.0f));
}

TEST(SeriesExp, ReturnsAtOnceOutsideTheRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The plain series would not end for these: with NaN or infinity the difference of two sums is
    // NaN and the stop test stays false.
    EXPECT_TRUE(std::isnan(juce::seriesExp(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(juce::seriesExp(inf), inf);
    EXPECT_EQ(juce::seriesExp(-inf), 0.0f);
    EXPECT_EQ(juce::seriesExp(20.0f), std::exp(20.0f));
    // Floats near 1e9 are 64 apart, so adding 1 to -1e9 changes nothing and stepping up to 0 would
    // not get anywhere; the result has to come without the recursion.
    EXPECT_EQ(juce::seriesExp(-1e9f), 0.0f);
}
