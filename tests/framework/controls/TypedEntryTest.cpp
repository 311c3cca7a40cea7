// Keys without the window: step modes, the stepping walk, typed texts read into values, choice
// numbers with their pending commit, and tap tempo.
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetControl.h"
#include "framework/controls/RivetNumberControl.h"
#include "framework/controls/RivetSlider.h"
#include "framework/processor/RivetFrameworkHelpers.h"
#include "framework/processor/RivetParameterText.h"

#include "tests/support/ControlHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <memory>
#include <optional>
#include <string>

using namespace juce;
using ControlHarness::FixtureProcessor;
using ControlHarness::HostEvent;
using ControlHarness::ScopedTestClock;

namespace
{
// Returns a copy, so a test can change fields of its row without touching the shared table. An
// index outside the table throws from at().
RivetParameterDescription row(int index) { return parameterDescriptions().at(size_t(index)); }

// Google Test builds a new fixture for each test, so values and exclusions set on the parameters
// do not reach the next test. The controls hold pointers into the processor, so they must not
// outlive it; the tests keep them as locals, which are destroyed before the fixture.
struct Entry : ::testing::Test
{
    FixtureProcessor processor;
    ScopedTestClock clock;

    std::unique_ptr<RivetControl> control(int index, RivetControl::Options o)
    {
        return std::make_unique<RivetControl>(&processor.parameter(index), unsigned(index), o);
    }
    // Takes a changed row in place of the one the control would otherwise work from. The parameter
    // stays the fixture's, so a row with another valueKind changes how the control reads text, not
    // what the processor stores.
    std::unique_ptr<RivetControl> control(int index, RivetControl::Options o, RivetParameterDescription r)
    {
        return std::make_unique<RivetControl>(&processor.parameter(index), unsigned(index), o, std::move(r));
    }
    // Drops the result of each key, so a refused character goes unnoticed here; tests that care
    // call handleTypedCharacter directly. It sends one character per byte and therefore suits
    // ASCII texts only.
    void type(RivetControl& c, const char* text)
    {
        for (const char* p = text; *p != 0; ++p)
            c.keys.handleTypedCharacter(juce_wchar(*p));
    }
    float plain(int index) { return processor.parameter(index).plainValue(); }
};

// Kind 1 takes number texts that wait for commitTypedText, and kind 2 takes choice numbers that
// commit by themselves. The value text test uses kind 3, under which a note name such as "c#5" can
// be typed.
RivetControl::Options entry(int kind)
{
    RivetControl::Options o;
    o.entryKind = kind;
    return o;
}
} // namespace

TEST(StepMode, FromModifiersWithButtonsMasked)
{
    using M = ModifierKeys;
    // Command gives mode 0 at either granularity. Shift swaps the two plain results: without it
    // granularity 0 gives 1 and granularity 1 gives 2, with it 2 and 1. Command and shift
    // together, or alt alone, count as no modifier. The rows with a mouse button show that a held
    // button does not change the mode.
    struct Case
    {
        int flags, granularity, mode;
    } cases[] = {
        {M::commandModifier, 0, 0},
        {M::commandModifier | M::leftButtonModifier, 1, 0},
        {M::shiftModifier, 0, 2},
        {M::shiftModifier | M::rightButtonModifier, 1, 1},
        {0, 0, 1},
        {0, 1, 2},
        {M::leftButtonModifier, 0, 1},
        {M::commandModifier | M::shiftModifier, 0, 1},
        {M::altModifier, 1, 2},
    };
    for (const auto& k : cases)
        EXPECT_EQ(stepModeForModifiers(M(k.flags), k.granularity), k.mode) << k.flags << " g" << k.granularity;
}

TEST(TypedValue, ReadingTable)
{
    // The four rows start from the same parameter and differ in valueKind and displayMode, so a
    // different reading of the same text comes from those two fields and not from the range.
    auto hz = row(param::sidechainExternal);
    hz.valueKind = 5;
    hz.displayMode = 1;
    auto ms = row(param::sidechainExternal);
    ms.valueKind = 8;
    auto seconds = row(param::sidechainExternal);
    seconds.valueKind = 4;
    auto hzTempo = row(param::sidechainExternal);
    hzTempo.valueKind = 5;
    // An empty TNWChecked means that no tempo is known, which is different from a tempo of zero.
    const TNWChecked<double> at120(120.0), none;

    // At 120 beats a minute a quarter lasts 60 / 120 = 0.5 s: 500 in the millisecond row, 0.5 in
    // the seconds row and 1 / 0.5 = 2 in the frequency row. T takes two thirds of it (333.333) and
    // D one and a half (750). Without a tempo "1/4" is the plain fraction 0.25. Notes count from
    // A4 = 440, so "a-1" is five octaves lower, 440 / 32 = 13.75.
    struct Case
    {
        const char* text;
        const RivetParameterDescription* d;
        bool tempoUnits;
        TNWChecked<double> tempo;
        bool valid;
        float value;
        // Zero asks for the exact float. The rows with a tolerance have results that a float
        // cannot hold exactly, such as semitone ratios and thirds.
        float tolerance;
    } cases[] = {
        {"1.5k", &hz, false, none, true, 1500.0f, 0.0f},
        {"-3", &seconds, false, none, true, -3.0f, 0.0f},
        {"k", &hz, false, none, false, 0, 0},
        {"A4", &hz, false, none, true, 440.0f, 0.0f},
        {"c#5", &hz, false, none, true, 554.365f, 0.001f},
        {"Bb3", &hz, false, none, true, 233.082f, 0.001f},
        {"bb3", &hz, false, none, true, 233.082f, 0.001f},
        {"a-1", &hz, false, none, true, 13.75f, 0.0001f},
        {"C11", &hz, false, none, true, 261.626f, 0.001f},
        {"C99999999999999999999", &hz, false, none, true, 261.626f, 0.001f}, // saturated octave: base note
        {"Cb-1", &hz, false, none, false, 0, 0},                             // note -1
        {"B#10", &hz, false, none, false, 0, 0},                             // note 144
        {"1/4", &ms, true, at120, true, 500.0f, 0.0f},
        {"1/4T", &ms, true, at120, true, 333.333f, 0.001f},
        {"1/4D", &ms, true, at120, true, 750.0f, 0.0f},
        {"1/4", &ms, true, none, true, 0.25f, 0.0f},
        {"1/4", &hzTempo, true, at120, true, 2.0f, 0.0f},
        {"0/4", &hzTempo, true, at120, false, 0, 0}, // no period
        {"1/4", &seconds, true, at120, true, 0.5f, 0.0f},
        {"0/0", &seconds, false, none, false, 0, 0},
        {"1/0", &seconds, false, none, false, 0, 0},
        {"1/0T", &ms, true, at120, false, 0, 0},
        {"3/4/5", &seconds, false, none, true, 3.0f, 0.0f},
        {"12", &seconds, false, none, true, 12.0f, 0.0f},
    };
    for (const auto& k : cases)
    {
        const auto v = readTypedValue(k.text, *k.d, k.tempoUnits, k.tempo);
        // Must be an ASSERT: the next check dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_EQ(v.has_value(), k.valid) << k.text;
        if (k.valid)
            EXPECT_NEAR(*v, k.value, k.tolerance) << k.text;
    }
    // 400 nines lie far above the largest double, about 1.8e308, so the number overflows while it
    // is read. The second text checks that the k multiplier does not let such a number through.
    const std::string digits(400, '9');
    EXPECT_FALSE(readTypedValue(String(digits), seconds, false, none).has_value()) << "infinity is no value";
    EXPECT_FALSE(readTypedValue(String(digits) + "k", seconds, false, none).has_value());
}

TEST(TypedValue, LabelPatternsAndValueLists)
{
    auto d = row(param::sidechainExternal);
    // The result is the position of the pattern that matches, so the order of the list decides the
    // value: "off" stands first and gives 0, "on" gives 1.
    d.typedPatterns = {std::regex("^off$"), std::regex("^on$")};
    EXPECT_EQ(readTypedValue("on", d, false, {}), 1.0f);
    EXPECT_EQ(readTypedValue("off", d, false, {}), 0.0f);

    auto list = row(param::sidechainExternal);
    // With a value list the result is the index of the nearest entry, not the entry: "4" gives 2.
    // 3.5 is nearer to 4 than to 2 and gives index 2 as well, while 3 lies midway and keeps the
    // lower index 1. Texts below the first entry or above the last give the ends of the
    // parameter's range.
    list.typedValues = {1.0f, 2.0f, 4.0f, 8.0f};
    struct Case
    {
        const char* text;
        float index;
    } cases[] = {{"0.5", list.minValue},       {"9", list.maxValue}, {"4", 2.0f},
                 {"3", 1.0f} /* tie: lower */, {"3.5", 2.0f},        {"1", 0.0f}};
    for (const auto& k : cases)
        EXPECT_EQ(readTypedValue(k.text, list, false, {}), k.index) << k.text;
}

TEST_F(Entry, NumberEntryCommitsInsideOneKeyGesture)
{
    auto c = control(20, entry(1));
    // The result tells the caller whether the key was used. Outside an entry a refused key is
    // passed on, so that it can serve elsewhere; once an entry has begun it is swallowed, although
    // the text stays as it was.
    EXPECT_FALSE(c->keys.handleTypedCharacter('x')) << "refused and not consumed outside an entry";
    EXPECT_FALSE(c->keys.handleTypedCharacter(' '));
    type(*c, "-3");
    EXPECT_EQ(c->keys.getTypedText(), "-3");
    EXPECT_TRUE(c->keys.handleTypedCharacter('x')) << "refused but consumed during an entry";
    EXPECT_EQ(c->keys.getTypedText(), "-3");
    // Clears what was recorded so far, so that the two counts below cover the commit alone.
    processor.clearEvents();
    EXPECT_TRUE(c->keys.commitTypedText());
    EXPECT_EQ(plain(20), -3.0f);
    EXPECT_TRUE(c->keys.getTypedText().isEmpty());
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 20), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 20), 1);
    // The result says whether there was a text to deal with, not whether a value was set. It is
    // false with an empty entry and true for the lone "k" below, which leaves the value at -3.
    EXPECT_FALSE(c->keys.commitTypedText()) << "nothing typed";

    type(*c, "k");
    EXPECT_EQ(c->keys.getTypedText(), "k") << "a lone k is accepted while typing";
    EXPECT_TRUE(c->keys.commitTypedText()) << "handled";
    EXPECT_EQ(plain(20), -3.0f) << "but sets nothing";

    // Deleting the last remaining character ends the entry, so a second Backspace is no longer
    // used by the control.
    type(*c, "5");
    EXPECT_TRUE(c->keys.deleteLastCharacter());
    EXPECT_TRUE(c->keys.getTypedText().isEmpty());
    EXPECT_FALSE(c->keys.deleteLastCharacter());
}

TEST_F(Entry, TypedTextChangesAreReported)
{
    // Records each report in order. Deleting from "42" reports the remaining "4", and the first
    // cancel reports an empty text. The second cancel finds no entry and reports nothing, which is
    // why four strings are expected from five calls.
    struct Recording : RivetControl
    {
        using RivetControl::RivetControl;
        void typedTextChanged(const String& t) override { seen.add(t); }
        StringArray seen;
    } c(&processor.parameter(param::sidechainExternal), param::sidechainExternal, entry(1));
    c.keys.handleTypedCharacter('4');
    c.keys.handleTypedCharacter('2');
    c.keys.deleteLastCharacter();
    c.keys.cancelTypedText();
    c.keys.cancelTypedText();
    EXPECT_EQ(c.seen, StringArray({"4", "42", "4", ""}));
}

TEST_F(Entry, TapKeyAndTempoPattern)
{
    // The tapTempo option is off in both halves of this test, so t is judged as a typed character.
    // The valueKind of the row passed to the control decides whether it is accepted.
    auto ms = row(param::compAttack);
    ms.valueKind = 8; // tempo-synchronisable milliseconds: t is part of the pattern
    auto c = control(7, entry(1), ms);
    EXPECT_TRUE(c->keys.handleTypedCharacter('t')) << "an ordinary character matching the pattern";
    EXPECT_EQ(c->keys.getTypedText(), "t");
    c->keys.cancelTypedText();

    auto plainKind = control(19, entry(1));
    EXPECT_FALSE(plainKind->keys.handleTypedCharacter('t')) << "not in the number pattern";
}

TEST_F(Entry, MomentaryParameterKeepsItsKeyGestureOpen)
{
    // For an ordinary parameter a commit leaves one begin and one end. Here the gesture opened
    // from the keys is still counted as held after the commit, and no end has reached the host.
    auto c = control(21, entry(1));
    type(*c, "1");
    c->keys.commitTypedText();
    EXPECT_EQ(processor.parameter(param::resetMeters).gestureCount(gestureFromKeys), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 21), 0);
}

TEST_F(Entry, ChoiceNumbersCommitAtOnceOrAfterTheSecondDigitPause)
{
    auto power = control(0, entry(2));
    // Choices are typed from 1 and stored from 0, so "2" sets 1. Where one digit is enough the
    // commit happens inside the key call and leaves no typed text behind.
    power->keys.handleTypedCharacter('1');
    EXPECT_TRUE(power->keys.getTypedText().isEmpty()) << "parameter 0 takes one digit";
    EXPECT_EQ(plain(0), 0.0f) << "choice 1 is value 0";
    power->keys.handleTypedCharacter('2');
    EXPECT_EQ(plain(0), 1.0f);
    power->keys.handleTypedCharacter('0');
    EXPECT_EQ(plain(0), 0.0f) << "0 - 1 is not above 0: the first choice";

    auto amount = control(2, entry(2));
    // Runs and finishes one frame before anything is typed, so the frames below differ from a
    // settled state only by the typed digits.
    amount->animate(true);
    amount->painter->finishAnimationFrame();
    const float before = plain(2);
    amount->keys.handleTypedCharacter('4');
    // The digits fall at 0 and 200 ms. The frame at 450 ms is exactly 250 ms after the second
    // digit and still waits; the one at 451 ms commits 42 - 1 = 41. Were the pause counted from
    // the first digit, the frame at 450 ms would already commit.
    clock.advance(200);
    amount->keys.handleTypedCharacter('2');
    clock.advance(250);
    amount->animate(true);
    EXPECT_EQ(plain(2), before) << "250 ms after the last digit, not yet over";
    clock.advance(1);
    // The pending number is committed by animate, not by a timer of its own, so a control that
    // gets no frames keeps its digits pending.
    amount->animate(true);
    EXPECT_EQ(plain(2), 41.0f);
    EXPECT_TRUE(amount->keys.getTypedText().isEmpty());
    EXPECT_TRUE(amount->painter->animations[2].running.load());
}

TEST_F(Entry, ChoiceNumberTakesTheNearestAllowedValue)
{
    auto& p = processor.parameter(param::loFiType);
    // The flags are indexed by the integer value, not by the typed choice number: this excludes
    // value 1, which is choice "2". They sit on the parameter, so a control made from the
    // unchanged row obeys them too.
    p.excludedIntegers = {false, true, false};
    p.hasExcludedIntegers = true;
    auto c = control(14, entry(2));
    c->keys.handleTypedCharacter('2');
    EXPECT_EQ(plain(14), 2.0f) << "1 is excluded; 0 and 2 are equally near: the upper one";

    p.excludedIntegers = {true, true, true};
    processor.clearEvents();
    c->keys.handleTypedCharacter('1');
    EXPECT_EQ(processor.count(HostEvent::valueChanged, 14), 0) << "nothing allowed: nothing set";
}

TEST_F(Entry, StepWalkWrapsUsesCoarseStopsAndTheGrid)
{
    RivetControl::Options wrap;
    wrap.wrapAround = true;
    // This parameter runs from 0 to 2. With wrapAround a step past either end lands on the other
    // end, while a step from 1 is an ordinary one.
    auto speed = control(11, wrap);
    EXPECT_EQ(speed->nextValueUp(granularityStandard, 2.0f), 0.0f);
    EXPECT_EQ(speed->nextValueDown(granularityStandard, 0.0f), 2.0f);
    EXPECT_EQ(speed->nextValueUp(granularityStandard, 1.0f), 2.0f);

    auto stops = row(param::compressionAmount);
    // A coarse step goes to the next stop strictly beyond the current value: from 10 up to 25, but
    // from 25 on to 50, since staying on the stop would not move. Beyond the last stop in either
    // direction the value stays where it is.
    stops.snapValues = {0.0f, 25.0f, 50.0f, 100.0f};
    auto amount = control(2, {}, stops);
    struct Case
    {
        bool up;
        float x, expected;
    } coarse[] = {{true, 10, 25}, {true, 25, 50}, {true, 100, 100}, {false, 30, 25}, {false, 25, 0}, {false, 0, 0}};
    for (const auto& k : coarse)
    {
        const float next =
            k.up ? amount->nextValueUp(granularityCoarse, k.x) : amount->nextValueDown(granularityCoarse, k.x);
        EXPECT_EQ(next, k.expected) << k.x;
    }

    auto tilt = control(20, {});
    // nextStepValue gives the size of the step, not the new value, so it is added or subtracted
    // and the sum is then put on the grid. Both signs and zero are tried because the size is asked
    // for separately by direction and position.
    for (float x : {-37.0f, 0.0f, 3.0f, 55.0f})
    {
        const float up = float(nextStepValue(param::sidechainTilt, true, x).value());
        const float down = float(nextStepValue(param::sidechainTilt, false, x).value());
        EXPECT_EQ(tilt->nextValueUp(granularityStandard, x), snapToStepGrid(param::sidechainTilt, 1, x + up)) << x;
        EXPECT_EQ(tilt->nextValueDown(granularityStandard, x), snapToStepGrid(param::sidechainTilt, 1, x - down)) << x;
    }
    EXPECT_EQ(tilt->nextValueUp(granularityStandard, 100.0f), 100.0f) << "the top stays";
    EXPECT_EQ(tilt->nextValueDown(granularityStandard, -100.0f), -100.0f);
}

TEST_F(Entry, SteppingSkipsExcludedChoicesAndEndsWhenNoneIsAllowed)
{
    auto& p = processor.parameter(param::wowFlutterSpeed);
    p.excludedIntegers = {false, true, false};
    p.hasExcludedIntegers = true;
    auto c = control(11, {});
    c->stepUp({});
    EXPECT_EQ(plain(11), 2.0f) << "1 skipped";
    // Brings the control's displayed value level with the parameter before the next step, so that
    // the step starts from 2 and meets the maximum.
    c->setDisplayedValue(p.getValue());
    c->stepUp({});
    EXPECT_EQ(plain(11), 2.0f) << "no wrap: stops at the maximum";

    // Nothing allowed at all: with wrapAround the walk would circle for ever; it gives up after one cycle.
    p.excludedIntegers = {true, true, true};
    RivetControl::Options wrap;
    wrap.wrapAround = true;
    auto circling = control(11, wrap);
    processor.clearEvents();
    circling->stepUp({});
    circling->stepDown({});
    EXPECT_EQ(processor.count(HostEvent::valueChanged, 11), 0);
}

TEST_F(Entry, TapTempoSmoothsRestartsAndKeepsSourcesApart)
{
    auto r = row(param::compAttack); // 0.1 .. 8
    r.valueKind = 8;
    r.tapTempoScale = 10.0f; // value = seconds x 10; window = 8 / 10 x 1.2 = 0.96 s
    RivetControl::Options o;
    o.tapTempo = true;
    // The first argument of handleTapTempo is the source of the tap and the second its time in
    // milliseconds. Taps at 1000 and 1500 are 0.5 s apart, and 0.5 x 10 gives the value 5.
    auto c = control(7, o, r);
    c->animate(true);
    c->painter->finishAnimationFrame();
    const float start = plain(7);

    c->keys.handleTapTempo(1, 1000);
    EXPECT_EQ(plain(7), start) << "the first tap only starts";
    c->keys.handleTapTempo(1, 1500);
    EXPECT_EQ(plain(7), 5.0f);
    EXPECT_TRUE(c->painter->animations[6].running.load()) << "tap flash";
    c->keys.handleTapTempo(1, 2000);
    EXPECT_EQ(plain(7), 5.0f);
    c->keys.handleTapTempo(1, 2600);
    // The new interval is 0.6 s and the earlier one 0.5 s. The weight of the old one is 0.3 to the
    // power 0.5 / 1.6, about 0.69, so the result is about 0.531 s, or 5.31 before it is put on the
    // grid. One uneven tap thus moves the value by part of the difference.
    const double smoothed = 0.6 + (0.5 - 0.6) * std::exp(std::log(0.3) * 0.5 / 1.6);
    EXPECT_EQ(plain(7), snapToStepGrid(param::compAttack, 0, float(smoothed * 10.0)));
    const float afterFour = plain(7);

    c->keys.handleTapTempo(1, 3600); // 1.0 s > window: restart
    EXPECT_EQ(plain(7), afterFour);
    // Both taps come 300 ms after the one before, well inside the window, so it is the change of
    // source that restarts them. The tap at 4500 is the first to follow one of its own source in
    // time: 0.3 s gives 3.
    c->keys.handleTapTempo(2, 3900); // another source: restart
    c->keys.handleTapTempo(1, 4200); // and back: restart again
    EXPECT_EQ(plain(7), afterFour);
    c->keys.handleTapTempo(1, 4500);
    EXPECT_EQ(plain(7), 3.0f);

    // The t key taps only with the option, and only outside an entry.
    processor.clearEvents();
    // The key handler takes the time of a tap from the test clock. 10000 is far outside the window
    // after 4500, so the first t starts a new series and sets nothing. The second comes 0.4 s
    // later and gives 4, which is why one gesture is counted for two keys.
    clock.wallMs = 10000;
    EXPECT_TRUE(c->keys.handleTypedCharacter('t'));
    clock.wallMs = 10400;
    EXPECT_TRUE(c->keys.handleTypedCharacter('T'));
    EXPECT_EQ(plain(7), 4.0f);
    EXPECT_EQ(processor.count(HostEvent::gestureBegin, 7), 1);
    EXPECT_EQ(processor.count(HostEvent::gestureEnd, 7), 1);
}

TEST_F(Entry, ValueTextRunsColoursAndCaret)
{
    auto hz = row(param::sidechainTilt);
    hz.valueFonts = {{4, 18.0f, {}}, {6, 14.0f, {}}};
    RivetControl::Options o = entry(3);
    auto c = control(20, o, hz);
    c->setDisplayedValue(normalisedFromPlain(param::sidechainTilt, 50.0f));

    // A value: main text, a spacer at a quarter of the size, the unit in font 4 in the text's colour.
    c->buildTextData();
    // The pointer is fetched again after later calls of buildTextData, so that the checks read the
    // text just built and do not rely on the earlier text object living on.
    const auto* line = &c->painter->data.staging.textData->lines[0];
    ASSERT_TRUE(line->ready.load());
    ASSERT_EQ(line->items.size(), 3u);
    EXPECT_EQ(line->items[0].text, "50");
    EXPECT_EQ(line->items[1].text, " ");
    EXPECT_EQ(line->items[1].style.size, 4.5f);
    EXPECT_EQ(line->items[2].style.fontId, 4);
    EXPECT_EQ(line->items[2].text, unitToSymbolGlyphs(RivetParameterText::unitText(20, false, 50.0f), 0).toStdString());
    const uint32_t colour = line->items[0].style.colour;
    EXPECT_EQ(line->items[2].style.colour, colour) << "a unit as readable as its number";
    EXPECT_EQ(line->alignment, hz.valueTextAlignment);
    EXPECT_FLOAT_EQ(line->advance,
                    line->items[0].bounds.width() + line->items[1].bounds.width() + line->items[2].bounds.width());

    // A value the configuration does not allow: half the alpha.
    processor.parameter(param::sidechainTilt).excludedValues.insert(50.0f);
    c->buildTextData();
    line = &c->painter->data.staging.textData->lines[0];
    EXPECT_EQ(line->items[0].style.colour >> 24, 128u);
    processor.parameter(param::sidechainTilt).excludedValues.clear();

    // Typed text: sharp and flat as glyphs, upper case, a caret that blinks every 33 frames.
    type(*c, "c#5");
    c->buildTextData();
    line = &c->painter->data.staging.textData->lines[0];
    ASSERT_EQ(line->items.size(), 2u);
    EXPECT_EQ(line->items[0].text, ("C" + unitToSymbolGlyphs("#", 0) + "5").toStdString());
    EXPECT_EQ(line->items[1].text, "|");
    EXPECT_EQ(line->items[1].style.colour >> 24, 255u);
    // The blink counts calls of buildTextData, not time. In its dark half the caret stays in the
    // line as a run with alpha 0, so the number of runs does not change as it blinks.
    for (int i = 0; i < 33; ++i)
        c->buildTextData();
    line = &c->painter->data.staging.textData->lines[0];
    EXPECT_EQ(line->items[1].style.colour >> 24, 0u) << "phase past one half";
    c->keys.cancelTypedText();

    // The second-line font of a numbers style: no spacer, the unit one size smaller, glyph style by kind.
    auto compact = row(param::sidechainTilt);
    // A single font entry serves both number and unit here, and the unit's size comes from it: 12
    // - 1 = 11. Control kind 0 asks for glyph style 2 and kind 6 for style 1.
    compact.valueFonts = {{13, 12.0f, {}}};
    for (int kind : {0, 6})
    {
        compact.controlType = kind;
        auto k = control(20, {}, compact);
        k->setDisplayedValue(normalisedFromPlain(param::sidechainTilt, 50.0f));
        k->buildTextData();
        const auto& l = k->painter->data.staging.textData->lines[0];
        ASSERT_EQ(l.items.size(), 2u);
        EXPECT_EQ(l.items[1].style.size, 11.0f);
        EXPECT_EQ(l.items[1].text,
                  unitToSymbolGlyphs(RivetParameterText::unitText(20, false, 50.0f), kind == 0 ? 2 : 1).toStdString());
    }

    // Two lines for the sketch control kind: the value, then the unit.
    auto twoLines = row(param::sidechainTilt);
    twoLines.controlType = 12;
    auto t = control(20, {}, twoLines);
    t->setDisplayedValue(normalisedFromPlain(param::sidechainTilt, 50.0f));
    t->buildTextData();
    const auto& data = *t->painter->data.staging.textData;
    ASSERT_EQ(data.lines[0].items.size(), 1u);
    EXPECT_EQ(data.lines[0].items[0].text, "50");
    // The second line keeps the three runs of the one-line form, with an empty main text in front,
    // so the unit is not its first run.
    ASSERT_EQ(data.lines[1].items.size(), 3u);
    EXPECT_EQ(data.lines[1].items[0].text, "");

    auto bare = row(param::sidechainTilt);
    // The main font is required: with an empty list the build throws instead of falling back to
    // another font. In the same way, formatting a source that was given no value throws instead of
    // drawing an empty text.
    bare.valueFonts.clear();
    auto b = control(20, {}, bare);
    EXPECT_THROW(b->buildTextData(), std::out_of_range);
    RivetTextLine scratch;
    RivetControl::ValueTextSource noValue;
    EXPECT_THROW(c->formatValueText(scratch, noValue), std::runtime_error);
}

namespace
{
/// The options the editor gives the control it makes for a product row.
RivetControl::Options editorOptions(const RivetParameterDescription& d)
{
    // Sliders and number boxes derive their options from the row. The other kinds get choice
    // number entry, so digits typed there are choices counted from 1.
    switch (d.controlType)
    {
    case RivetControlType::slider:
        return RivetSlider::optionsFor(d);
    case RivetControlType::number:
        return RivetNumberControl::optionsFor(d);
    default:
        return entry(2);
    }
}

/// Sets the C library's and C++'s global locale for its lifetime (std::regex reads the latter).
struct ScopedLocale
{
    explicit ScopedLocale(const char* name)
    {
        // Has to come first: std::locale(name) throws for a locale that is not installed, while
        // setlocale returns null. In that case the C++ locale is left alone and set stays false,
        // which the caller must check.
        if (std::setlocale(LC_ALL, name) == nullptr)
            return;
        std::locale::global(std::locale(name));
        set = true;
    }
    ~ScopedLocale()
    {
        // Puts both libraries back to the C locale, not to whatever was set before. This also runs
        // when the constructor gave up or the test is skipped early.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
    bool set = false;
};
} // namespace

// What the product's value boxes make of typed texts, under the C locale and a decimal-comma one: a
// decimal comma reads as the point ("0,5" in Output was 5 dB, "1,5" in Input +12 dB, and the box
// showed "05"), a sign is part of the number, a unit or any other character is refused where it is
// typed (the box dips, as on a tap), and a text that holds no number sets nothing and is refused the
// same way, never read as another number.
TEST_F(Entry, ProductValueBoxesReadTypedTextsAsTyped)
{
    struct Case
    {
        int index;
        const char* typed;          ///< UTF-8, typed one character at a time
        const char* shown;          ///< what the box shows before the commit
        std::optional<float> value; ///< the number set (on the parameter's grid); none: unchanged
        // Covers two ways of refusal. In "1,2,3" the second comma is refused as it is typed and
        // the 3 still follows, leaving "1,23". In "-" the key is accepted and the commit refuses
        // the text. For "abc" it is false, because outside an entry an unused key is no refusal.
        bool refused;               ///< some key or the text was refused visibly
    } cases[] = {
        {param::outputGain, "0,5", "0,5", 0.5f, false},
        {param::outputGain, "0.5", "0.5", 0.5f, false},
        {param::inputGain, "1,5", "1,5", 1.5f, false},
        {param::inputGain, "-1,5", "-1,5", -1.5f, false},
        {param::inputGain, "+3", "+3", 3.0f, false},
        {param::outputGain, ",5", ",5", 0.5f, false},
        {param::outputGain, "-12,3", "-12,3", -12.3f, false},
        {param::outputGain, "1,2,3", "1,23", 1.23f, true},
        {param::outputGain, "1.2,3", "1.23", 1.23f, true},
        {param::outputGain, "3 dB", "3", 3.0f, true},
        {param::outputGain, "--3", "-3", -3.0f, true},
        {param::outputGain, "3-", "3", 3.0f, true},
        {param::outputGain, "-", "-", std::nullopt, true},
        {param::outputGain, ",", ",", std::nullopt, true},
        {param::outputGain, "-,", "-,", std::nullopt, true},
        {param::outputGain, "k", "k", std::nullopt, true},
        {param::outputGain, "abc", "", std::nullopt, false}, // never an entry: the keys go on to the editor
        {param::compressionAmount, "50%", "50", 50.0f, true},
        {param::compressionAmount, "33,3", "33,3", 33.0f, false},
        {param::masterMix, "5,5", "5,5", 5.5f, false},
        {param::compAttack, "0,5", "0,5", 0.5f, false},
        {param::compAttack, "2,5x", "2,5", 2.5f, true},
        {param::wowFlutterPhase, "90\xc2\xb0", "90", 90.0f, true},
        {param::loFiNoiseGain, "-12,5", "-12,5", -12.5f, false},
        {param::loFiNoiseGain, "Off", "", std::nullopt, false},
        {param::sidechainTilt, "-50", "-50", -50.0f, false},
        {param::sidechainExternal, "12,0", "12,0", 12.0f, false},
        {param::preprocessInputGain, "+2,5", "+2,5", 2.5f, false},
        {param::preprocessInputGain, "-2,5", "-2,5", -2.5f, false},
    };
    for (const char* locale : {"C", "de_DE.UTF-8"})
    {
        SCOPED_TRACE(locale);
        ScopedLocale scoped(locale);
        // The C round has already run when the second locale is found missing, so its checks still
        // count. GTEST_SKIP returns from the test, and the scoped locale is undone on the way out.
        if (!TestEnvironment::check(scoped.set, std::string("the locale ") + locale))
            GTEST_SKIP() << locale << " is not installed (tools/test.sh generates de_DE.UTF-8)";
        for (const auto& k : cases)
        {
            SCOPED_TRACE(std::string(parameterDescriptions().at(size_t(k.index)).name) + " <- " + k.typed);
            auto c = control(k.index, editorOptions(row(k.index)));
            auto& p = processor.parameter(k.index);
            // The parameters are shared by the cases, so each one starts from the minimum. A
            // number left by the case before could otherwise pass for the one expected here.
            p.setValue(normalisedFromPlain(k.index, row(k.index).minValue));
            c->setDisplayedValue(p.getValue());
            c->animate(true);
            c->painter->finishAnimationFrame();
            // The slots a new painter starts at their ends run out over two painted frames.
            for (int frame = 0; frame < 2; ++frame)
                c->painter->advanceAnimations();
            // Slot 6 is read at the end as the sign of a refusal, so it must be at rest before the
            // first key.
            ASSERT_FALSE(c->painter->animations[6].running.load());
            const float before = plain(k.index);

            // Decodes before typing, so that the degree sign arrives as one character and not as
            // two bytes.
            const String typed = String::fromUTF8(k.typed);
            for (int i = 0; i < typed.length(); ++i)
                c->keys.handleTypedCharacter(typed[i]);
            EXPECT_EQ(c->keys.getTypedText(), String::fromUTF8(k.shown));
            // With nothing typed the box draws the parameter's value, so there is no typed run to
            // compare. Otherwise the caret stands at the end and the first run holds the whole
            // text, in upper case as it is drawn.
            if (c->keys.getTypedText().isNotEmpty())
            {
                c->buildTextData();
                const auto& line = c->painter->data.staging.textData->lines[0];
                ASSERT_FALSE(line.items.empty());
                EXPECT_EQ(line.items[0].text, String::fromUTF8(k.shown).toUpperCase().toStdString());
            }
            c->keys.commitTypedText();
            EXPECT_TRUE(c->keys.getTypedText().isEmpty());
            // The expected number goes through the same grid as the commit, since a float such as
            // -12.3 may differ slightly from the grid's own value.
            if (k.value)
                EXPECT_EQ(plain(k.index), snapToStepGrid(k.index, 0, *k.value));
            else
                EXPECT_EQ(plain(k.index), before);
            EXPECT_EQ(c->painter->animations[6].running.load(), k.refused) << "the refusal is seen";
        }
    }
}

// A choice box takes choice numbers only: a comma or a letter starts no entry.
TEST_F(Entry, ChoiceBoxesTakeDigitsOnly)
{
    auto power = control(param::masterOnOff, editorOptions(row(param::masterOnOff)));
    EXPECT_FALSE(power->keys.handleTypedCharacter(','));
    EXPECT_FALSE(power->keys.handleTypedCharacter('a'));
    EXPECT_TRUE(power->keys.getTypedText().isEmpty());
    power->keys.handleTypedCharacter('2');
    EXPECT_EQ(plain(param::masterOnOff), 1.0f);
}

// The caret is drawn where it stands in the typed text, the text right of it after it.
TEST_F(Entry, CaretInsideTheTypedTextIsDrawnThere)
{
    auto c = control(param::outputGain, editorOptions(row(param::outputGain)));
    type(*c, "0,5");
    // False moves the caret left and true moves it right. One move from the end puts it between
    // the comma and the 5, so the line splits into three runs.
    EXPECT_TRUE(c->keys.moveTypedCaret(false));
    c->buildTextData();
    auto* line = &c->painter->data.staging.textData->lines[0];
    ASSERT_EQ(line->items.size(), 3u);
    EXPECT_EQ(line->items[0].text, "0,");
    EXPECT_EQ(line->items[1].text, "|");
    EXPECT_EQ(line->items[2].text, "5");
    EXPECT_GT(line->items[2].bounds.left(), line->items[1].bounds.left());

    // Ends because each call takes the caret one place left until it reaches 0. With no text
    // before the caret there is no empty first run: the caret itself comes first.
    while (c->keys.getTypedCaret() > 0)
        c->keys.moveTypedCaret(false);
    // The key counts as used for as long as an entry is open, even where the caret cannot move;
    // otherwise the same arrow would go on to step the value in the middle of typing.
    EXPECT_TRUE(c->keys.moveTypedCaret(false)) << "at the start: used, and the caret stays";
    c->buildTextData();
    line = &c->painter->data.staging.textData->lines[0];
    ASSERT_EQ(line->items.size(), 2u);
    EXPECT_EQ(line->items[0].text, "|");
    EXPECT_EQ(line->items[1].text, "0,5");
    EXPECT_TRUE(c->keys.deleteLastCharacter()) << "Backspace at the start is used and deletes nothing";
    EXPECT_EQ(c->keys.getTypedText(), "0,5");

    c->keys.cancelTypedText();
    EXPECT_FALSE(c->keys.moveTypedCaret(true)) << "no entry: the arrows step the value";
}
