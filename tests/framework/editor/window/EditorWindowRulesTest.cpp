// The editor window's rules that need no window: sizes for a scale, zoom steps, the language in
// effect, the advanced pane at opening, the GL version check and the GPU-load average.
#include "framework/editor/core/RivetWindowSize.h"
#include "framework/editor/window/RivetEditorRules.h"
#include "framework/processor/RivetCPUUsage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

// Checks the editor's rules as plain function calls, mostly through tables whose rows pair inputs
// with the exact expected result. Each table loop names its row with SCOPED_TRACE and uses
// non-fatal expectations, so one failing row neither hides the later ones nor loses its inputs.
// Most tests keep nothing between rows. The load, frame-time and host-record tests instead drive
// one object through a sequence, so their statements depend on the order they stand in, and the GL
// test changes the process-wide locale and puts it back.
TEST(EditorWindowSize, ScalesWithinTheLimits)
{
    struct Case
    {
        bool open;
        float scale;
        int wrapper;
        int width, height;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Width is base times scale, cut to a whole number and held within 100 to 2000, or 453 to 1511
    // for AAX; height then follows from that width. Closed at 0.8: 457 * 0.8 = 365.6 gives 365,
    // and 365 * 402 / 457 = 321.07 gives 321. Open at 3.0: 2379 is held to 2000, and 2000 * 402 /
    // 793 = 1013.9 gives 1013. NaN ends at the lower limit, infinity at the upper one.
    const Case cases[] = {
        {false, 1.0f, 0, 457, 402},
        {true, 1.0f, 0, 793, 402},
        {false, 0.8f, 0, 365, 321},
        {false, 2.0f, 0, 914, 804},
        {false, 0.0f, 0, 100, 87},
        {false, -3.0f, 0, 100, 87},
        {false, nan, 0, 100, 87},
        {false, 1e30f, 0, 2000, 1759},
        {false, inf, 0, 2000, 1759},
        {true, 3.0f, 0, 2000, 1013},
        {false, 0.8f, wrapperTypeAAX, 453, 398},
        {true, 2.0f, wrapperTypeAAX, 1511, 765},
        {false, 1.2f, 2, 548, 482},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.open << " " << c.scale << " " << c.wrapper);
        const EditorWindowSize size = editorWindowSize(c.open, c.scale, c.wrapper);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        // The returned scale is worked out again from the final width, not handed through: a
        // request for 0.8 comes back as 365 / 457, about 0.7987, so content drawn at it fills the
        // whole-pixel window.
        EXPECT_FLOAT_EQ(size.scale, float(c.width) / float(editorBaseWidth(c.open)));
    }
}

TEST(EditorWindowSize, PercentRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(roundPercent(119.5f), 120);
    EXPECT_EQ(roundPercent(119.49f), 119);
    EXPECT_EQ(roundPercent(-0.5f), -1);
    // Converting a float beyond int's range is undefined in C++, so large values must be held to
    // the limit before the conversion, and NaN needs a result of its own.
    EXPECT_EQ(roundPercent(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(roundPercent(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(WindowSizeSteps, NearestAndNeighbours)
{
    struct Case
    {
        // The limits are window widths in pixels, while percent is a zoom step; base, the unscaled
        // width, links them: a step is offered only if base * step / 100 lies within the limits.
        int percent, minWidth, maxWidth, base;
        bool grow, shrink;
        float smaller, larger;
    };
    // The percent is first matched to the nearest offered step, and the neighbours are taken from
    // there, so 300 counts as 200 and yields 140 below. At an end of the range the missing
    // neighbour is the step itself, with its flag false. The last row's limits admit no step: both
    // flags are false and both neighbours read 100.
    const Case cases[] = {
        {100, 100, 2000, 457, true, true, 80, 120},
        {110, 100, 2000, 457, true, true, 80, 120}, // 100 and 120 equally near: the first wins
        {80, 100, 2000, 457, true, false, 80, 100},
        {200, 100, 2000, 457, false, true, 140, 200},
        {300, 100, 2000, 457, false, true, 140, 200},
        {100, 453, 1511, 457, true, false, 100, 120}, // AAX, closed: 80 % (365.6) is not offered
        {140, 453, 1511, 793, false, true, 120, 140}, // AAX, open: 200 % (1586) is not offered
        {100, 3000, 4000, 457, false, false, 100, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.percent << " " << c.minWidth << " " << c.maxWidth << " " << c.base);
        const WindowSizeSteps s = getWindowSizeSteps(c.percent, c.minWidth, c.maxWidth, c.base);
        EXPECT_EQ(s.canGrow, c.grow);
        EXPECT_EQ(s.canShrink, c.shrink);
        EXPECT_EQ(s.smaller, c.smaller);
        EXPECT_EQ(s.larger, c.larger);
    }
    // The distance from this value to any step does not fit in an int, so a plain int subtraction
    // would overflow. The result must still be the lowest step, 80, with 100 above it.
    const WindowSizeSteps extreme = getWindowSizeSteps(std::numeric_limits<int>::min(), 100, 2000, 457);
    EXPECT_TRUE(extreme.canGrow);
    EXPECT_EQ(extreme.smaller, 80);
    EXPECT_EQ(extreme.larger, 100);
}

TEST(EditorLanguage, PreferenceAndHostCode)
{
    struct Case
    {
        int preference;
        const char* code;
        int expected;
    };
    // Preferences up to 9 stand whatever the host's code says, and 12 follows that code. Only the
    // language part of the code counts, so "fr-CA" gives 4 like "fr", and the three Chinese codes
    // all give 8. Codes without a translation, an empty or one-letter code, and the preferences
    // 10, 11, 99 and -1 fall back to 0.
    const Case cases[] = {
        {6, "en", 6},     {9, "ja", 9},      {11, "en", 0},    {10, "fr", 0},     {12, "en-GB", 0}, {12, "ko", 1},
        {12, "ja-JP", 2}, {12, "pt-BR", 3},  {12, "fr", 4},    {12, "it", 5},     {12, "es", 6},    {12, "ar", 7},
        {12, "he", 0},    {12, "zh-CHS", 8}, {12, "zh-CN", 8}, {12, "zh-TW", 8},  {12, "de", 0},    {12, "", 0},
        {12, "z", 0},     {99, "fr", 0},     {12, "fr-CA", 4}, {12, "es-419", 6}, {-1, "fr", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.preference << " " << c.code);
        EXPECT_EQ(languageIndexFor(c.preference, c.code), c.expected);
    }
}

TEST(EditorAdvancedPane, StateAtOpening)
{
    struct Case
    {
        const char* open;   // nullptr: attribute missing
        const char* isOpen; // nullptr: attribute missing
        int alwaysOpen;
        bool expected;
    };
    // A present AdvancedPaneOpen decides alone, even when empty: the third row stays closed
    // although both other inputs say open. Only when it is missing do the other two count, and
    // then either one is enough, so "0" with alwaysOpen 1 opens the pane. Text that is no true
    // value, such as "junk", reads as closed.
    const Case cases[] = {
        {"1", nullptr, 0, true},      {"0", "1", 1, false},        {"", "1", 1, false},
        {nullptr, "1", 0, true},      {nullptr, "0", 1, true},     {nullptr, nullptr, 1, true},
        {nullptr, nullptr, 0, false}, {nullptr, "junk", 0, false}, {"true", nullptr, 0, true},
    };
    for (const Case& c : cases)
    {
        // A new element for each row keeps an attribute of one row from leaking into the next,
        // where it has to be missing.
        juce::XmlElement e("PluginState");
        if (c.open != nullptr)
            e.setAttribute("AdvancedPaneOpen", c.open);
        if (c.isOpen != nullptr)
            e.setAttribute("AdvancedPaneIsOpen", c.isOpen);
        SCOPED_TRACE(e.toString());
        EXPECT_EQ(initialAdvancedPaneOpen(e, c.alwaysOpen), c.expected);
    }
}

TEST(EditorGLCheck, VersionTextUnderAnyLocale)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // The lowest accepted version is 3.2, with major and minor compared as numbers: 10.0 passes
    // although its first digit is below 3. The text must begin with the number and hold a minor
    // part, so "3", "3." and the ES text fail. The twenty-digit major exceeds a 64-bit integer and
    // must still count as large, not wrap round.
    const Case cases[] = {
        {"3.1 Mesa 22.3.6", false},
        {"3.2 NVIDIA 525", true},
        {"4.1 ATI-4.8", true},
        {"3.2.1", true},
        {"4.5 (Core Profile) Mesa 22.3.6", true},
        {"3.3", true},
        {"2.1", false},
        {"10.0", true},
        {"OpenGL ES 3.2", false},
        {"", false},
        {"3", false},
        {"3.", false},
        {"99999999999999999999.0", true},
    };
    // Under a decimal-comma locale a locale-following reader takes "3.3" for 3.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string the pointer refers to, so the name is copied
    // before the locale changes.
    const std::string saved = previous != nullptr ? previous : "C";
    // A null result means that the locale is not installed and that the current one stays in
    // force; the rows then still run, but without the decimal comma.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(glVersionSupported(c.text), c.expected);
    }
    // The locale belongs to the whole process, so it goes back before other tests run. The loop
    // above uses EXPECT, not ASSERT, because an early return would skip this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_FALSE(glVersionSupported(nullptr));
    if (!comma)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; the version texts were read under " << saved;
}

// The running mean the audio thread publishes: each block's load folded in with Welford's update,
// started afresh after the reader's -1.
TEST(EditorLoadMean, WelfordMeanAndRestart)
{
    RivetAudioProcessor::CPUUsage usage;
    addUsageSample(usage, 30.0);
    addUsageSample(usage, 60.0);
    addUsageSample(usage, 90.0);
    EXPECT_EQ(usage.count, 3);
    EXPECT_NEAR(usage.mean, 60.0, 1e-9);
    // Step by step: 30 gives mean 30 and m2 0; 60 gives mean 45 and adds 30 * 15 = 450; 90 gives
    // mean 60 and adds 45 * 30 = 1350, 1800 in all.
    EXPECT_NEAR(usage.m2, 1800.0, 1e-9); // (30-60)^2 + 0 + (90-60)^2
    EXPECT_EQ(usage.meanCopy, usage.mean);
    EXPECT_EQ(usage.m2Copy, usage.m2);
    EXPECT_FLOAT_EQ(usage.load.load(), 60.0f);

    // Only the count is cleared here; mean and m2 still hold 60 and 1800. The next sample must
    // therefore drop the old m2 itself, which the exact comparison with 0 below checks.
    usage.count = 0; // the audio thread's answer to the reader's -1: the mean starts again
    addUsageSample(usage, 12.0);
    EXPECT_EQ(usage.count, 1);
    EXPECT_NEAR(usage.load.load(), 12.0f, 1e-4);
    EXPECT_EQ(usage.m2, 0.0);
}

// The render thread's frames add their time while the panel asks, and only then; they publish no
// percent of their own (a frame's cost says nothing of how often frames come).
TEST(EditorGPULoad, FramesAddTheirTimeWhileAskedFor)
{
    RivetAudioProcessor::CPUUsage usage;
    usage.enabled = true;
    const auto t0 = std::chrono::steady_clock::time_point{};
    // Passing the time points in makes a frame's length exact, with no sleeping and no dependence
    // on the machine's speed.
    const auto frame = [&](std::chrono::nanoseconds length) {
        beginUsageFrame(usage, t0);
        endUsageFrame(usage, t0 + length);
    };
    frame(std::chrono::nanoseconds(5'000'000));
    frame(std::chrono::nanoseconds(10'000'000));
    EXPECT_EQ(usage.busyNanoseconds.load(), 15'000'000);
    // The load keeps its -1 although 15 ms have been added up: ending a frame touches the sum
    // only.
    EXPECT_EQ(usage.load.load(), -1.0f);

    usage.enabled = false; // nothing measured while nobody asks
    frame(std::chrono::nanoseconds(8'000'000));
    EXPECT_EQ(usage.busyNanoseconds.load(), 15'000'000);
}

TEST(EditorHostInfo, FirstRecordAlwaysLaterOnlyOnAChange)
{
    // Holds the last record taken; take answers whether the given one is new and has to be
    // applied.
    HostInfoCopy copy;
    RivetAudioProcessor::AudioParamsForUI zeros;
    zeros.inputLayoutIndex = 0;
    zeros.outputLayoutIndex = 0;
    EXPECT_TRUE(copy.take(zeros)) << "the first record, even all zeros";
    EXPECT_FALSE(copy.take(zeros));

    RivetAudioProcessor::AudioParamsForUI record = defaultAudioConfiguration();
    EXPECT_TRUE(copy.take(record));
    EXPECT_EQ(copy.fields.hostSampleRate, 48000.0);
    EXPECT_EQ(copy.fields.outputLayoutIndex, 1);
    EXPECT_FALSE(copy.take(record));
    // Tries one altered field against the base record, then takes the base record again, so that
    // each check below differs from the held record in just that field. The altered value must
    // differ from the default configuration's, or the check would fail for the wrong reason.
    const auto changed = [&](auto mutate) {
        RivetAudioProcessor::AudioParamsForUI r = record;
        mutate(r);
        const bool taken = copy.take(r);
        copy.take(record);
        return taken;
    };
    EXPECT_TRUE(changed([](auto& r) { r.dspBlockSize = 128; }));
    EXPECT_TRUE(changed([](auto& r) { r.hostBlockSize = 512; }));
    EXPECT_TRUE(changed([](auto& r) { r.dspSampleRate = 96000.0; }));
    EXPECT_TRUE(changed([](auto& r) { r.hostSampleRate = 44100.0; }));
    EXPECT_TRUE(changed([](auto& r) { r.numInputChannels = 1; }));
    EXPECT_TRUE(changed([](auto& r) { r.numOutputChannels = 1; }));
    EXPECT_TRUE(changed([](auto& r) { r.latencySamples = 64; }));
    EXPECT_TRUE(changed([](auto& r) { r.inputLayoutIndex = 0; }));
    EXPECT_TRUE(changed([](auto& r) { r.outputLayoutIndex = 0; }));
}

TEST(EditorFrameRequest, FourMillisecondsAfterTheLastFrame)
{
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::seconds(1);
    // The limit is inclusive: one nanosecond short of 4 ms is refused, exactly 4 ms is due.
    EXPECT_FALSE(frameRequestDue(t0, t0 + std::chrono::nanoseconds(3'999'999)));
    EXPECT_TRUE(frameRequestDue(t0, t0 + std::chrono::nanoseconds(4'000'000)));
    EXPECT_TRUE(frameRequestDue(t0, t0 + std::chrono::milliseconds(16)));
}

// Frames on demand: a change of the views, the render thread's wake time and a filling render ring
// ask at once; waiting input asks at once while the meters move and otherwise once the watch
// interval has passed; nothing else asks at all.
TEST(EditorFrameRequest, OnlyForSomethingNew)
{
    using namespace std::chrono_literals;
    struct Case
    {
        const char* what;
        bool views, wake, input, urgent, moved;
        std::chrono::milliseconds since;
        bool wanted;
    };
    // Waiting input alone has to reach 40 ms, limit included; the urgent flag or moving meters
    // lift that wait. Moving meters without waiting input ask for nothing, since there is nothing
    // new to show.
    const Case cases[] = {
        {"nothing, for a long time", false, false, false, false, false, 10s, false},
        {"a view changed", true, false, false, false, false, 0ms, true},
        {"the render thread's wake time", false, true, false, false, false, 0ms, true},
        {"the render ring a quarter full", false, false, true, true, false, 0ms, true},
        {"records while the meters move", false, false, true, false, true, 16ms, true},
        {"records, meters still, within the watch interval", false, false, true, false, false, 39ms, false},
        {"records, meters still, at the watch interval", false, false, true, false, false, 40ms, true},
        {"the meters moved, nothing waits", false, false, false, false, true, 16ms, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FrameDemand d;
        d.viewsChanged = c.views;
        d.renderWakeDue = c.wake;
        d.inputWaiting = c.input;
        d.inputUrgent = c.urgent;
        d.metersMoved = c.moved;
        d.sinceLastFrame = c.since;
        EXPECT_EQ(frameWanted(d), c.wanted);
    }
}

// A frame that redraws only what changed draws into these scissor rectangles: clipped to the
// viewport, overlapping ones merged, turned to OpenGL's origin at the bottom left.
TEST(EditorFrameRequest, ScissorRectanglesOfTheChangedAreas)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        const char* what;
        std::vector<R> changed;
        std::vector<R> expected;
    };
    // The viewport is 200 by 100. Flipping replaces y by 100 - (y + height), after clipping: the
    // area at -5, -5 becomes 0, 0, 15, 15 and lands at y 85. In the last row the first two areas
    // join to an 18 by 18 box, which with the third gives 26 by 18, at y 82.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one area, flipped", {{10, 20, 30, 40}}, {{10, 100 - 60, 30, 40}}},
        {"clipped to the viewport", {{-5, -5, 20, 20}, {190, 90, 20, 20}}, {{0, 85, 15, 15}, {190, 0, 10, 10}}},
        {"outside it: nothing", {{300, 10, 5, 5}}, {}},
        {"apart: two", {{0, 0, 10, 10}, {50, 0, 10, 10}}, {{0, 90, 10, 10}, {50, 90, 10, 10}}},
        {"overlapping: their bounding box", {{0, 0, 10, 10}, {5, 5, 10, 10}}, {{0, 85, 15, 15}}},
        {"merged box overlapping a third", {{0, 0, 10, 10}, {8, 8, 10, 10}, {16, 0, 10, 10}}, {{0, 82, 26, 18}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scissorRectangles(c.changed, 200, 100), c.expected);
    }
}

// What a frame copies to the window: each area is a request the window system answers, so areas
// whose bounding box adds few pixels go as that box (a ring's four sides as one), areas far apart as
// their own (two meters at the window's two sides).
TEST(EditorFrameRequest, PresentedAreasJoinWhereTheirBoxAddsFewPixels)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        const char* what;
        std::vector<R> areas;
        int64_t spare;
        std::vector<R> expected;
    };
    // The spare value is the number of extra pixels a joined box may cover. The ring's sides hold
    // 896 pixels and their box 1280, 384 more, which 512 allows; with 100 even the cheapest pair,
    // left and right, costs 384, so all four stay. The two meters' box would add 36360. The last
    // two rows fix the limit as inclusive: 300 - 200 = 100 joins at 100, not at 99.
    const Case cases[] = {
        {"nothing", {}, 100, {}},
        {"one", {{1, 2, 3, 4}}, 100, {{1, 2, 3, 4}}},
        {"a ring's four sides: one box",
         {{0, 0, 40, 8}, {0, 8, 8, 16}, {32, 8, 8, 16}, {0, 24, 40, 8}},
         512,
         {{0, 0, 40, 32}}},
        {"the same with too little to spare",
         {{0, 0, 40, 8}, {0, 8, 8, 16}, {32, 8, 8, 16}, {0, 24, 40, 8}},
         100,
         {{0, 0, 40, 8}, {0, 8, 8, 16}, {32, 8, 8, 16}, {0, 24, 40, 8}}},
        {"two meters far apart",
         {{30, 120, 17, 120}, {350, 120, 17, 120}},
         4096,
         {{30, 120, 17, 120}, {350, 120, 17, 120}}},
        {"exactly the spare pixels", {{0, 0, 10, 10}, {20, 0, 10, 10}}, 100, {{0, 0, 30, 10}}},
        {"one pixel more", {{0, 0, 10, 10}, {20, 0, 10, 10}}, 99, {{0, 0, 10, 10}, {20, 0, 10, 10}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Vectors compare element by element, so the order of the resulting areas is checked along
        // with their bounds.
        EXPECT_EQ(presentedAreas(c.areas, c.spare), c.expected);
    }
}
