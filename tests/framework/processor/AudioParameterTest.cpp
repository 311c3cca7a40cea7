// The parameter object: stored values and flags, the editor's poll, host notifications and
// gestures, value texts, allowed values and the link machinery (inert in the product's table, so
// exercised here on a fixture).

#include "product/defs/TNWParameterRules.h"

#include "framework/processor/RivetAudioParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
// NaN compares unequal even to itself, so the tests that feed it in check which stored value or
// flag survived instead of comparing against it.
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr float infValue = std::numeric_limits<float>::infinity();

/// Counts what a host hears of a parameter.
struct HostListener : juce::AudioProcessorParameter::Listener
{
    // Registers itself for its whole lifetime and keeps only a reference, so it has to be declared
    // after the parameter it watches: locals are destroyed in reverse order, and removeListener
    // needs a parameter that still exists.
    explicit HostListener(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
    ~HostListener() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float v) override { values.push_back(v); }
    // The conditional yields the counter itself, not a copy, so the increment lands on begins or
    // on ends.
    void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends) += 1; }

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
    int begins = 0;
    int ends = 0;
};
} // namespace

// A fresh parameter starts with all its copies of the value in agreement: current, previous, last
// polled and both halves of the audio snap cache hold the plain default, -18. Nothing counts as a
// change yet, so the first poll by an editor has nothing to report.
TEST(AudioParameter, ConstructionState)
{
    RivetAudioParameter p(17);
    EXPECT_EQ(p.getParameterID(), "17");
    EXPECT_EQ(p.getName(100), "Digital Ref Level");
    EXPECT_EQ(p.getLabel(), "");
    EXPECT_EQ(p.getVersionHint(), 0x10000);
    EXPECT_EQ(RivetAudioParameter(21).getVersionHint(), 0x30A00);
    EXPECT_EQ(RivetAudioParameter(param::postprocessOutputGain).getVersionHint(), 0x30C00);
    EXPECT_EQ(p.plainValue(), -18.0f);
    EXPECT_EQ(p.previousPlainValue(), -18.0f);
    EXPECT_EQ(p.lastPolledValue.load(), -18.0f);
    EXPECT_FLOAT_EQ(p.getValue(), 0.5f);
    EXPECT_FLOAT_EQ(p.getDefaultValue(), 0.5f);
    EXPECT_FALSE(p.changed.load());
    EXPECT_TRUE(p.enabled.load());
    EXPECT_TRUE(p.active.load());
    EXPECT_FALSE(p.layoutUnavailable.load());
    EXPECT_EQ(p.audioSnapCache().first, -18.0f);
    EXPECT_EQ(p.audioSnapCache().second, -18.0f);
    EXPECT_EQ(p.lastChange.load().first, p.lastChange.load().second);
    EXPECT_EQ(p.linkKind, 0);
    EXPECT_FALSE(p.isMetaParameter());
    EXPECT_TRUE(p.isAutomatable());
    // Valid indices run from 0 to parameterCount - 1, so parameterCount itself is the first one
    // refused.
    EXPECT_THROW(RivetAudioParameter{parameterCount}, std::out_of_range);
}

TEST(AudioParameter, StepsAndDiscreteness)
{
    // For the continuous parameters the step count is the number of display positions, both ends
    // included. Parameter 1 runs from -24 to 12 dB in tenths: 36 / 0.1 + 1 = 361. Parameter 2 runs
    // from 0 to 100 in whole numbers, which makes 101.
    struct Case
    {
        int index;
        int steps;
        bool discrete;
    };
    const Case cases[] = {{0, 2, true},   {9, 2, true},      {11, 3, true},    {14, 3, true},
                          {21, 2, true},  {1, 361, false},   {12, 361, false}, {2, 101, false},
                          {7, 80, false}, {13, 1081, false}, {20, 201, false}, {22, 601, false}};
    for (const Case& c : cases)
    {
        const RivetAudioParameter p(c.index);
        EXPECT_EQ(p.getNumSteps(), c.steps) << c.index;
        EXPECT_EQ(p.isDiscrete(), c.discrete) << c.index;
    }
}

TEST(AudioParameter, SetValueStoresTheSnappedValue)
{
    RivetAudioParameter p(1);
    // Half of the -24 to 12 range is -24 + 0.5 * 36 = -6. The previous value becomes the 0 dB the
    // parameter started at, and lastPolledValue stays there too, because setting a value does not
    // count as polling it.
    p.setValue(0.5f);
    EXPECT_EQ(p.plainValue(), -6.0f);
    EXPECT_EQ(p.previousPlainValue(), 0.0f);
    EXPECT_EQ(p.lastPolledValue.load(), 0.0f);
    EXPECT_TRUE(p.changed.load());
    EXPECT_NEAR(p.getValue(), 0.5f, 1e-6f);
    EXPECT_EQ(p.getText(0.5f, 100), "-6.0 dB");

    // The same value again: previous stays the value before the first call, the flag is raised.
    p.changed = false;
    // setValueInternal returns the plain value it stored, not the normalised one it was given.
    EXPECT_EQ(p.setValueInternal(0.5f), -6.0f);
    EXPECT_EQ(p.previousPlainValue(), 0.0f);
    EXPECT_TRUE(p.changed.load());

    RivetAudioParameter mix(6);
    // 0.0996 maps to 9.96 %, and the display shows whole percents, so 10 is what gets stored.
    // Value and text therefore agree.
    mix.setValue(0.0996f);
    EXPECT_EQ(mix.plainValue(), 10.0f);
    EXPECT_EQ(mix.getText(0.0996f, 100), "10 %");
}

// NaN has no place in the range and is dropped: neither the stored value nor the changed flag
// moves. The infinities do have a direction, so each is stored as the end of the range it points
// to.
TEST(AudioParameter, NonFiniteNormalisedValues)
{
    RivetAudioParameter p(1);
    p.setValue(0.5f);
    p.changed = false;
    p.setValue(nanValue);
    EXPECT_EQ(p.plainValue(), -6.0f);
    EXPECT_FALSE(p.changed.load());
    p.setValue(infValue);
    EXPECT_EQ(p.plainValue(), 12.0f);
    p.setValue(-infValue);
    EXPECT_EQ(p.plainValue(), -24.0f);
    p.setValue(1.2f); // 19.2 dB is limited by the snap
    EXPECT_EQ(p.plainValue(), 12.0f);
}

TEST(AudioParameter, PollReportsOneChangeWithTheValueBeforeTheLaterSet)
{
    // Parameter 2 starts at 50. The two sets store 10 and then 20, and the poll hands out 20 with
    // 10 as its predecessor, not the 50 that was last polled. The values it hands out are
    // normalised (0.2 and 0.1), while lastPolledValue is kept in plain units.
    RivetAudioParameter p(2);
    p.setValue(0.1f);
    p.setValue(0.2f);
    float current = -1.0f;
    float previous = -1.0f;
    ASSERT_TRUE(p.pollValueChange(current, previous));
    EXPECT_FLOAT_EQ(current, 0.2f);
    EXPECT_FLOAT_EQ(previous, 0.1f);
    EXPECT_EQ(p.lastPolledValue.load(), 20.0f);
    // -1 lies outside the normalised range, so finding it again after the call proves that a poll
    // returning false leaves both arguments unwritten.
    current = previous = -1.0f;
    EXPECT_FALSE(p.pollValueChange(current, previous));
    EXPECT_EQ(current, -1.0f);
    EXPECT_EQ(previous, -1.0f);
}

TEST(AudioParameter, DisabledOrInactiveStillNotifiesTheHost)
{
    // Either flag alone is enough to block a change, so the same checks run once with enabled
    // cleared and once with active cleared.
    for (const bool disable : {true, false})
    {
        RivetAudioParameter p(2);
        HostListener host(p);
        (disable ? p.enabled : p.active) = false;
        // The set is dropped entirely: the value stays at its default of 50 and no change is
        // flagged for the editor.
        p.setValue(0.9f);
        EXPECT_EQ(p.plainValue(), 50.0f);
        EXPECT_FALSE(p.changed.load());
        // The host is still told the requested 0.9 although the parameter keeps 50, and no gesture
        // is opened around it.
        p.setValueNotifying(true, 0.9f);
        EXPECT_EQ(p.plainValue(), 50.0f);
        ASSERT_EQ(host.values.size(), 1u);
        EXPECT_EQ(host.values[0], 0.9f);
        EXPECT_EQ(host.begins, 0);
        // With false as the first argument the host is not told, so the count stays at the one
        // value from the call before.
        p.setValueNotifying(false, 0.9f);
        EXPECT_EQ(host.values.size(), 1u);
    }
}

TEST(AudioParameter, SetValueNotifyingIsOneGesture)
{
    // With notification on, the host hears begin, value and end from a single call. The count for
    // gestureFromValueSet is back at 0 afterwards, so the next call can open a gesture of its own.
    RivetAudioParameter p(2);
    HostListener host(p);
    p.setValueNotifying(true, 0.3f);
    EXPECT_EQ(p.plainValue(), 30.0f);
    EXPECT_EQ(host.values, std::vector<float>{0.3f});
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(p.gestureCount(gestureFromValueSet), 0);
}

namespace
{
// Fails at the point where setValueNotifying has already opened its gesture and is about to store
// the value, which is the moment the cleanup has to cover.
struct ThrowingParameter : RivetAudioParameter
{
    using RivetAudioParameter::RivetAudioParameter;
    void setValue(float) override { throw std::runtime_error("refused"); }
};
} // namespace

TEST(AudioParameter, GesturesCloseWhenABlockThrows)
{
    ThrowingParameter p(2);
    HostListener host(p);
    // The exception still reaches the caller, but the gesture is ended on the way out. A host left
    // with a begin and no end would treat the control as still being held.
    EXPECT_THROW(p.setValueNotifying(true, 0.3f), std::runtime_error);
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(p.gestureCount(gestureFromValueSet), 0);

    // The same protection for a caller that opens the gesture itself: the guard ends it when its
    // destructor runs because of an exception. The host's second end comes from here, the first
    // from the setValueNotifying call above.
    try
    {
        p.beginChangeGestureFrom(gestureFromPointer);
        RivetAudioParameter::endChangeGestureCleanup cleanup(p, gestureFromPointer);
        throw std::runtime_error("drag failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(p.gestureCount(gestureFromPointer), 0);
    EXPECT_EQ(host.ends, 2);

    // Left normally, the guard leaves the gesture to its owner.
    p.beginChangeGestureFrom(gestureFromPointer);
    {
        // The guard needs a name. An unnamed temporary would be destroyed at the end of this
        // statement and would cover nothing that follows.
        RivetAudioParameter::endChangeGestureCleanup cleanup(p, gestureFromPointer);
    }
    EXPECT_EQ(p.gestureCount(gestureFromPointer), 1);
}

// Gestures are counted per source, but the host hears a begin only when the first one opens and an
// end only when the last one closes. In the overlapping case source 0 opens (begin), source 1
// joins, source 0 closes while 1 is still open, and source 1 closes (end). An end for a source
// that has none open is ignored, even while another source is active.
TEST(AudioParameter, GesturesReachTheHostOnce)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<bool, int>> steps; // (begin, source)
        int begins;
        int ends;
        std::vector<int> counts; // sources 0, 1, 2 afterwards
    };
    const Case cases[] = {
        {"overlapping sources", {{true, 0}, {true, 1}, {false, 0}, {false, 1}}, 1, 1, {0, 0, 0}},
        {"end with nothing open", {{false, 2}}, 0, 0, {0, 0, 0}},
        {"twice opened, once closed", {{true, 1}, {true, 1}, {false, 1}}, 1, 0, {0, 1, 0}},
        {"end of a source with none open", {{true, 0}, {false, 1}}, 1, 0, {1, 0, 0}},
        {"new source after all closed", {{true, 0}, {false, 0}, {true, 2}, {false, 2}}, 2, 2, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        RivetAudioParameter p(3);
        HostListener host(p);
        for (const auto& [begin, source] : c.steps)
            begin ? p.beginChangeGestureFrom(source) : p.endChangeGestureFrom(source);
        EXPECT_EQ(host.begins, c.begins) << c.name;
        EXPECT_EQ(host.ends, c.ends) << c.name;
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(p.gestureCount(s), c.counts[std::size_t(s)]) << c.name << " source " << s;
    }
    // The sources are 0, 1 and 2, so 3 is refused instead of being reported as a count of 0. The
    // comparison covers the whole message, including its two spaces after the colon.
    const RivetAudioParameter p(3);
    try
    {
        (void)p.gestureCount(3);
        ADD_FAILURE();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

TEST(AudioParameter, ValueForText)
{
    struct Case
    {
        int index;
        const char* text;
        float expected;
    };
    // Texts are parsed to a plain value, limited to the range and returned normalised. For
    // parameter 1, "-6 dB" gives (-6 + 24) / 36 = 0.5 and "+3" gives 27 / 36 = 0.75. "Off" is read
    // as 0 dB, not as the bottom of the range.
    const Case cases[] = {
        {1, "-6 dB", 0.5f},    {1, "Off", normalisedFromPlain(1, 0.0f)},
        {1, "  -6.0dB", 0.5f}, {1, "+3", normalisedFromPlain(1, 3.0f)},
        {1, "1e30", 1.0f},  // beyond the range: the top
        {2, "-50 %", 0.0f}, // below the range: the bottom
        {7, "0", 0.0f},     // ln 0 is -infValue: the bottom
        {7, "nanValue", 0.0f}, {7, "2", normalisedFromPlain(7, 2.0f)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RivetAudioParameter(c.index).getValueForText(c.text), c.expected)
            << c.index << " '" << c.text << "'";
    // The same "Off" as an independent number, since the table's entry is computed with the
    // product's own mapping: 24 / 36 = 0.6667.
    EXPECT_NEAR(RivetAudioParameter(1).getValueForText("Off"), 0.6667f, 5e-5f);
}

TEST(AudioParameter, DefaultValueIsLimitedToTheNormalisedRange)
{
    RivetAudioParameter p(7);
    EXPECT_NEAR(p.getDefaultValue(), 0.5255f, 5e-5f);
    // defaultValue is plain and can hold anything, so the limit is applied when it is read as a
    // normalised value. A finite 100 above the range reads as 1, but infinity reads as 0, just as
    // NaN does.
    for (const auto& [plain, expected] : {std::pair{100.0f, 1.0f}, std::pair{0.0f, 0.0f}, std::pair{-1.0f, 0.0f},
                                          std::pair{nanValue, 0.0f}, std::pair{infValue, 0.0f}})
    {
        p.defaultValue = plain;
        EXPECT_EQ(p.getDefaultValue(), expected) << plain;
    }
}

TEST(AudioParameter, AllowedValues)
{
    RivetAudioParameter speed(11);
    // The flags are indexed by the plain value, here 0, 1 and 2 for the three speeds. A normalised
    // 0.5 is plain 1, which is why its text is the middle entry.
    ASSERT_TRUE(speed.hasExcludedIntegers);
    ASSERT_EQ(speed.excludedIntegers.size(), 3u);
    EXPECT_TRUE(speed.isValueAllowed(1.0f));
    EXPECT_EQ(speed.getText(0.5f, 100), "45 RPM");
    // Excluding a speed does not remove it: getText still names it, in brackets, and the other
    // entries keep their text.
    speed.excludedIntegers[1] = true;
    EXPECT_FALSE(speed.isValueAllowed(1.0f));
    EXPECT_FALSE(speed.isValueAllowed(0.6f)); // rounds to 1
    EXPECT_TRUE(speed.isValueAllowed(1.5f));  // rounds to 2
    EXPECT_FALSE(speed.isValueAllowed(2.5f)); // outside the range
    EXPECT_FALSE(speed.isValueAllowed(nanValue));
    EXPECT_EQ(speed.getText(0.5f, 100), "(45 RPM)");
    EXPECT_EQ(speed.getText(1.0f, 100), "78 RPM");

    RivetAudioParameter tilt(20);
    EXPECT_FALSE(tilt.hasExcludedIntegers);
    EXPECT_TRUE(tilt.isValueAllowed(0.0f));
    // Values outside the integer flags are excluded by equality. Negative and positive zero
    // compare equal, so inserting one excludes both, while -100 stays allowed.
    tilt.excludedValues.insert(-0.0f);
    EXPECT_FALSE(tilt.isValueAllowed(0.0f));
    EXPECT_FALSE(tilt.isValueAllowed(-0.0f));
    EXPECT_TRUE(tilt.isValueAllowed(-100.0f));
    EXPECT_FALSE(tilt.isValueAllowed(100.5f));

    // The first argument selects the conversion: 0 snaps 3.4 to the display grid, 1 returns it
    // unchanged, and 2 normalises it, where plain 0 in the range -100 to 100 becomes 0.5.
    EXPECT_EQ(tilt.convertValue(0, 3.4f), 3.0f);
    EXPECT_EQ(tilt.convertValue(1, 3.4f), 3.4f);
    EXPECT_EQ(tilt.convertValue(2, 0.0f), 0.5f);
}

namespace
{
/// A value source, a gate and a target that both link, as the processor's link pass would wire them.
struct LinkFixture : ::testing::Test
{
    RivetAudioParameter source{2}; // value source, plain 0..100
    RivetAudioParameter gate{18};  // gate, starts at 0
    RivetAudioParameter target{3};

    // Each link is entered on both sides, under the other parameter's index: links leads from a
    // linking parameter to what it drives, linkedFrom leads back. The entries are plain pointers
    // to the fixture's members, so they are valid as long as the fixture is.
    void SetUp() override
    {
        source.linkKind = RivetMetaParameter::linkValueSource;
        gate.linkKind = RivetMetaParameter::linkGate;
        source.links[target.index] = &target;
        gate.links[target.index] = &target;
        target.linkedFrom[source.index] = &source;
        target.linkedFrom[gate.index] = &gate;
    }
};

struct RecordingHost : RivetLinkedParameterHost
{
    // Records the target's index first and the linking parameter's second.
    void forwardLinkedParameterChange(RivetMetaParameter& t, RivetMetaParameter& s) override
    {
        calls.emplace_back(t.index, s.index);
    }
    std::vector<std::pair<int, int>> calls;
};
} // namespace

TEST_F(LinkFixture, GateHoldsTheTargetOnTheSourceValue)
{
    HostListener host(target);
    // Being a meta parameter follows from the link kind: a parameter without links has kind 0 and
    // answers false.
    EXPECT_TRUE(source.isMetaParameter());
    source.setValue(0.3f);
    EXPECT_EQ(target.plainValue(), 15.0f); // gate closed: nothing follows

    gate.setValue(1.0f); // opens: the target takes the source's value and ignores its own setValue
    EXPECT_EQ(target.plainValue(), 30.0f);
    // An open gate works by clearing the target's active flag, which is what makes its own
    // setValue a no-op. Values from the source get past that flag.
    EXPECT_FALSE(target.active.load());
    target.setValue(0.9f);
    EXPECT_EQ(target.plainValue(), 30.0f);

    source.setValue(0.6f);
    EXPECT_EQ(target.plainValue(), 60.0f);

    gate.setValue(1.0f); // unchanged gate value: no reaction
    // As long as the gate is open the host hears nothing of the target's moves to 30 and 60. The
    // one notification comes when the gate closes.
    EXPECT_TRUE(host.values.empty());

    gate.setValue(0.0f); // closes: the host hears the source value, the target is free again
    EXPECT_TRUE(target.active.load());
    EXPECT_EQ(host.values, std::vector<float>{0.6f});
    source.setValue(0.1f);
    EXPECT_EQ(target.plainValue(), 60.0f);
    target.setValue(0.2f);
    EXPECT_EQ(target.plainValue(), 20.0f);

    // Index 7 is not among the target's linkedFrom entries, so the call changes nothing.
    target.linkedParameterChanged(7); // not a linking parameter
    EXPECT_EQ(target.plainValue(), 20.0f);
}

TEST_F(LinkFixture, InvertedTargetTakesOneMinusTheValue)
{
    // Inversion is applied to the normalised value: 0.25 from the source becomes 0.75, plain 75,
    // and 0.9 becomes 0.1, plain 10.
    target.RivetMetaParameter::inverted = true;
    source.setValue(0.25f);
    gate.setValue(1.0f);
    EXPECT_EQ(target.plainValue(), 75.0f);
    source.setValue(0.9f);
    EXPECT_EQ(target.plainValue(), 10.0f);
}

TEST_F(LinkFixture, KindThreeReachesTheDSPWhileItExists)
{
    source.linkKind = RivetMetaParameter::linkToDSP;
    auto dsp = std::make_shared<RecordingHost>();
    target.dspHost = dsp;
    source.setValue(0.4f);
    // The pair is (target, source). With this link kind the source's change goes to the DSP host
    // and the target's own value is left at 15.
    EXPECT_EQ(dsp->calls, (std::vector<std::pair<int, int>>{{3, 2}}));
    // This releases the host, because the parameter's dspHost does not keep it alive. The next
    // change has to notice that and skip the call.
    dsp.reset();
    source.setValue(0.5f); // the host is gone: nothing to call
    EXPECT_EQ(target.plainValue(), 15.0f);
}
