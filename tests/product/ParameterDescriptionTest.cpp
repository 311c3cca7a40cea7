/*
 * Checks the table of control descriptions in three ways: against the parameter specs, against
 * rules that tie the fields of a record together, and against literal values for chosen rows. Most
 * look-ups go through description(), which returns a reference into one shared table. Tests that
 * change a record therefore work on a copy. normalised() recomputes the value mapping on its own,
 * so that the scale marks can be compared with positions on the track. Relations between controls,
 * such as the master switch disabling the others, have tests of their own, and a further test
 * requires the remaining rows to have none.
 */
#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/graphics/RivetFontFamilies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace
{
// The index is checked by at(), which throws std::out_of_range, so a wrong index fails the test
// instead of reading past the table.
const RivetParameterDescription& description(int i) { return parameterDescriptions().at(i); }

// Turns the exception into its text, so that a throwing and a non-throwing access can both be
// checked with one comparison. The parameter is long long so that a large index reaches at()
// without being cut to an int here.
std::string outOfRangeMessage(long long index)
{
    try
    {
        (void)parameterDescriptions().at(index);
    }
    catch (const std::out_of_range& e)
    {
        return e.what();
    }
    return "no exception";
}

/// Plain to normalised with the parameter's mapping: logarithmic for 7 and 8, linear otherwise.
double normalised(int index, double plain)
{
    // This access is unchecked: callers must pass an index from 0 to parameterCount - 1.
    const TNWParameterSpec& s = parameterSpecs[static_cast<std::size_t>(index)];
    // For index 7, with a range of 0.1 to 8, the plain value 1 gives ln 10 / ln 80, about 0.5255.
    // The plain value must be above zero here, since the logarithm of zero is minus infinity.
    if (index == 7 || index == 8)
        return std::log(plain / s.minValue) / std::log(double(s.maxValue) / s.minValue);
    // The maximum is widened to double before the subtraction, which keeps float rounding out of
    // the range.
    return (plain - s.minValue) / (double(s.maxValue) - s.minValue);
}
} // namespace

TEST(ParameterDescriptions, CheckedAccess)
{
    EXPECT_EQ(description(23).index, 23);
    EXPECT_EQ(outOfRangeMessage(parameterCount), "array::at");
    EXPECT_EQ(outOfRangeMessage(-1), "array::at");
    // Cut to 32 bits, this index would be 0, which is valid. The exception shows that the full
    // width takes part in the check.
    EXPECT_EQ(outOfRangeMessage(1LL << 40), "array::at");
}

TEST(ParameterDescriptions, AgreeWithParameterSpecs)
{
    for (int i = 0; i < parameterCount; ++i)
    {
        const RivetParameterDescription& d = description(i);
        const TNWParameterSpec& s = parameterSpecs[static_cast<std::size_t>(i)];
        SCOPED_TRACE(testing::Message() << "index " << i);
        EXPECT_EQ(d.index, i);
        // The limits and steps are kept both in the description and in the spec. They are compared
        // for exact equality, so a change to one table has to be repeated in the other.
        EXPECT_EQ(d.minValue, s.minValue);
        EXPECT_EQ(d.maxValue, s.maxValue);
        EXPECT_EQ(d.defaultValue, s.defaultValue);
        EXPECT_EQ(d.standardStep, s.standardStep);
        EXPECT_EQ(d.precisionStep, s.precisionStep);
        EXPECT_EQ(d.coarseStep, s.coarseStep);
        // Stops this test if the list is empty, because the next line reads its first entry.
        ASSERT_EQ(d.identifiers.size(), 1u);
        EXPECT_STREQ(d.identifiers[0], s.identifier);
        // The host's step count is the number of values on the precision grid.
        const double steps = (double(s.maxValue) - s.minValue) / s.precisionStep.value() + 1.0;
        // Both ends of the range count as values, hence the + 1 above. Rounding removes the error
        // of bounds such as 0.1f: index 7 gives (8 - 0.1) / 0.1 + 1, which is only nearly 80,
        // while the stored count is exactly 80.
        EXPECT_EQ(d.valueCount, float(std::round(steps)));
    }
}

TEST(ParameterDescriptions, NamesAndTexts)
{
    EXPECT_STREQ(description(0).name, "Master On/Off");
    EXPECT_STREQ(description(0).compactName, "MasterOnOff");
    EXPECT_STREQ(description(3).name, "Wow/Flutter Amount");
    EXPECT_STREQ(description(23).compactName, "PostprocessOutputGain");

    for (int i = 0; i < parameterCount; ++i)
    {
        const RivetParameterDescription& d = description(i);
        SCOPED_TRACE(testing::Message() << "index " << i);
        // The compact name is the name without blanks and punctuation.
        std::string stripped;
        // "Wow/Flutter Amount" has to become "WowFlutterAmount". The cast is needed because
        // isalnum is undefined for negative values, which a plain char can have.
        for (const char* c = d.name; *c != 0; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                stripped += *c;
        EXPECT_EQ(stripped, d.compactName);
        ASSERT_EQ(d.valueFonts.size(), 1u);
        EXPECT_EQ(d.valueFonts[0].variationAxes, (std::map<std::string, float>{{"", 0.0f}}));
        EXPECT_TRUE(d.translatedValueLabels.empty());
        ASSERT_NE(d.format, nullptr);
    }

    EXPECT_STREQ(description(12).unit, "\xC2\xB0"); // the degree sign, two bytes
    // A parameter without a unit has a null pointer here, not an empty text, so a reader of this
    // field has to test it before use.
    EXPECT_EQ(description(22).unit, nullptr);
    EXPECT_STREQ(description(22).format, "+%0.1f");
    EXPECT_EQ(description(23).valueTextAlignment, 2);
    EXPECT_EQ(fontFamilyName(description(22).valueFonts[0].fontId), "RivetNumbersNarrow");
    EXPECT_EQ(fontFamilyName(description(9).valueFonts[0].fontId), "RivetTextRegular");
    EXPECT_EQ(description(9).valueFonts[0].size, 15.0f);
    EXPECT_EQ(fontFamilyName(description(1).valueFonts[0].fontId), "RivetNumbers");

    ASSERT_EQ(description(13).specialValueTexts.size(), 1u);
    // Special texts are looked up by plain value. -96 is the lower end of this range, so the
    // parameter reads "Off" only at its very bottom.
    EXPECT_EQ(description(13).specialValueTexts[0].value, -96.0f);
    EXPECT_STREQ(description(13).specialValueTexts[0].text, "Off");
    ASSERT_EQ(description(19).specialValueTexts.size(), 1u);
    EXPECT_EQ(description(19).specialValueTexts[0].value, 0.0f);

    EXPECT_TRUE(description(6).adaptiveDecimals);
    EXPECT_EQ(description(7).displayMode, 1);
    // The choice menus (speed and type) list text items, as every other menu does.
    EXPECT_FALSE(description(11).popupShowsLabelShapes);
    EXPECT_FALSE(description(14).popupShowsLabelShapes);
    EXPECT_FALSE(description(9).popupShowsLabelShapes);
}

TEST(ParameterDescriptions, SwitchesAndChoicesHaveLabelsAndTooltips)
{
    for (int i = 0; i < parameterCount; ++i)
    {
        const RivetParameterDescription& d = description(i);
        SCOPED_TRACE(testing::Message() << "index " << i);
        // Exactly the discrete parameters are labelled, one label per value.
        EXPECT_EQ(d.stepping == 1, !d.valueLabels.empty());
        // Without labels there must be no tooltips or rectangles either, and the per-label checks
        // below do not apply.
        if (d.valueLabels.empty())
        {
            EXPECT_TRUE(d.valueTooltips.empty());
            EXPECT_TRUE(d.valueRects.empty());
            continue;
        }
        // Index 11, for example, has the values 0, 1 and 2 and therefore needs three labels. Each
        // label also has its own rectangle.
        EXPECT_EQ(float(d.valueLabels.size()), d.valueCount);
        EXPECT_EQ(d.valueRects.size(), d.valueLabels.size());
        if (i == 21)
            continue; // "rstm" has one tooltip, its name
        // The loop indexes both lists with k, so they must be equally long before it starts.
        ASSERT_EQ(d.valueTooltips.size(), d.valueLabels.size());
        for (std::size_t k = 0; k < d.valueLabels.size(); ++k)
            EXPECT_EQ(std::string(d.valueTooltips[k]), std::string(d.name) + ": " + d.valueLabels[k]);
    }
    EXPECT_STREQ(description(11).valueLabels[1], "45 RPM");
    EXPECT_STREQ(description(14).valueLabels[1], "1990's Digital");

    const RivetParameterDescription& rstm = description(21);
    EXPECT_STREQ(valueTooltip(rstm, 0), "Reset Meters");
    // Comparing two char pointers with EXPECT_EQ compares addresses, so the fallback has to return
    // the name pointer itself and not a text that merely reads the same.
    EXPECT_EQ(valueTooltip(rstm, 1), rstm.name); // no tooltip of its own: the name
    EXPECT_STREQ(valueTooltip(description(9), 1), "Comp Stereo Link: On");
    // A continuous parameter has an empty tooltip list, which leads to the same fallback even for
    // position 0.
    EXPECT_EQ(valueTooltip(description(1), 0), description(1).name);
}

TEST(ParameterDescriptions, ValueLabelPositionIsClampedIntoTheList)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int index;
        float value;
        const char* label;
    };
    // The plain value serves as list position after dropping its fraction, so 1.9 still selects
    // entry 1. Clamping has to cover values that fit no int, such as 1e30, and NaN, which takes
    // the first label.
    const Case cases[] = {
        {11, 1.0f, "45 RPM"},  {11, 1.9f, "45 RPM"},    {11, 2.0f, "78 RPM"},    // truncated
        {11, 5.0f, "78 RPM"},  {11, 1.0e30f, "78 RPM"}, {11, -1.0f, "33.3 RPM"}, // clamped
        {11, nan, "33.3 RPM"}, {0, 1.0f, "On"},         {0, 0.0f, "Off"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(valueLabel(description(c.index), c.value), c.label) << "index " << c.index << " at " << c.value;
    // With no labels there is no entry to clamp to and the result is null, so callers need to
    // check for it.
    EXPECT_EQ(valueLabel(description(1), 0.0f), nullptr);
}

TEST(ParameterDescriptions, ValueEntry)
{
    for (int i = 0; i < parameterCount; ++i)
    {
        const RivetParameterDescription& d = description(i);
        SCOPED_TRACE(testing::Message() << "index " << i);
        EXPECT_EQ(d.momentary, i == 21 ? 1 : 0);
        const int expectedVersion = i == 21 ? 0x030A00 : (i == 22 || i == 23) ? 0x030C00 : 0x010000;
        EXPECT_EQ(d.versionHint, expectedVersion);
        EXPECT_TRUE(d.snapValues.empty());
        EXPECT_TRUE(d.typedValues.empty());
        EXPECT_TRUE(d.typedPatterns.empty());
        EXPECT_EQ(d.tapTempoScale, 0.0f);
        // The choice parameters hold one flag per choice, three in both cases, and the others hold
        // none. Comparing with a vector of that length filled with false checks the size and the
        // contents at once.
        const std::size_t choiceBits = (i == 11 || i == 14) ? 3 : 0;
        EXPECT_EQ(d.disabledChoices, std::vector<bool>(choiceBits, false));
    }
    // The range of 108 in steps of 0.1 has 1080 steps and so 1081 values.
    EXPECT_EQ(description(13).valueCount, 1081.0f);
    EXPECT_EQ(description(7).valueCount, 80.0f);
    EXPECT_EQ(description(6).valueCount, 101.0f); // whole percents, although "mix" keeps a decimal below 10
    EXPECT_EQ(description(21).stepping, 1);
}

TEST(ParameterDescriptions, ControlsAndPlacement)
{
    // Both containers are filled by the loop and judged after it: one counts controls per type,
    // the other collects the focus positions to reveal duplicates and gaps.
    std::map<int, int> controlsByType;
    std::set<int> focusPositions;
    const auto canvas = juce::Rectangle<float>(0.0f, 0.0f, 793.0f, 402.0f);
    for (int i = 0; i < parameterCount; ++i)
    {
        const RivetParameterDescription& d = description(i);
        SCOPED_TRACE(testing::Message() << "index " << i);
        ++controlsByType[d.controlType];
        focusPositions.insert(d.focusOrder);
        EXPECT_TRUE(canvas.contains(d.bounds));
        // The active area is measured from the control's own top left corner, while the bounds are
        // canvas coordinates. The bounds have to be moved to the origin before the two can be
        // compared.
        EXPECT_TRUE(d.bounds.withZeroOrigin().contains(d.activeBounds));
        // The focus brackets lie inside the control.
        EXPECT_LE(d.focusFrameOrigin[0] + d.focusFrameSize[0], d.bounds.getWidth());
        EXPECT_LE(d.focusFrameOrigin[1] + d.focusFrameSize[1], d.bounds.getHeight());
        // Everything from index 7 on belongs to the advanced pane.
        EXPECT_EQ(d.panel, i == 0 ? 1 : i <= 6 ? 0 : 2);
        // Equality of the two conditions works both ways: controls from index 7 on start at x =
        // 457 or further right, and no earlier control may do so.
        EXPECT_EQ(d.bounds.getX() >= 457.0f, i >= 7);
        EXPECT_EQ(d.panelNumber, (i <= 6 || i == 16 || i >= 21) ? -1 : 0);
        EXPECT_EQ(d.meterElementId, -1);
        EXPECT_EQ(d.rangeUpperPartner, -1); // no range control
        EXPECT_FALSE(d.isReversed);
        EXPECT_FALSE(d.useHatchBounds);
        EXPECT_TRUE(d.hitRects.empty());
        EXPECT_TRUE(d.languageOffsets.empty());
        for (int c = 0; c < 3; ++c)
        {
            // Colours are whole steps of 1/255.
            EXPECT_NEAR(d.lightColour[c] * 255.0f, std::round(d.lightColour[c] * 255.0f), 1e-3);
            // The tolerance allows for the float error of dividing by 255 and multiplying back.
            EXPECT_NEAR(d.darkColour[c] * 255.0f, std::round(d.darkColour[c] * 255.0f), 1e-3);
        }
    }
    // 13 sliders, 3 buttons, one stepping control, two choice fields, four number fields, one toggle.
    EXPECT_EQ(controlsByType, (std::map<int, int>{{0, 13}, {1, 3}, {2, 1}, {3, 2}, {6, 4}, {7, 1}}));
    // As many distinct positions as parameters, with 0 the smallest and 23 the largest, means that
    // the focus order has neither gaps nor duplicates.
    EXPECT_EQ(focusPositions.size(), std::size_t(parameterCount));
    EXPECT_EQ(*focusPositions.begin(), 0);
    EXPECT_EQ(*focusPositions.rbegin(), 23);

    EXPECT_EQ(description(0).bounds, juce::Rectangle<float>(400, 217, 52, 52));
    EXPECT_EQ(description(6).activeBounds, juce::Rectangle<float>(79, 0, 237, 60));
    EXPECT_EQ(description(2).lightColour[0], 172.0f / 255.0f);
    EXPECT_EQ(description(18).darkColour[1], 151.0f / 255.0f);
    EXPECT_EQ(description(1).focusFrameSize[0], 75.5f);
    EXPECT_EQ(description(2).focusFrameSize[0], 75.0f);
    EXPECT_EQ(description(0).cornerRadius, 23.0f);
}

TEST(ParameterDescriptions, StereoLinkToggleRectangles)
{
    const RivetParameterDescription& csl = description(9);
    ASSERT_EQ(csl.valueRects.size(), 2u);
    // The position in the list is the parameter's value, so entry 1 is "On", drawn to the right of
    // "Off". A point that belongs to one rectangle must not hit the other, or a click could select
    // both values.
    EXPECT_TRUE(csl.valueRects[1].contains(juce::Point<float>(520.0f, 215.0f))); // "On"
    EXPECT_FALSE(csl.valueRects[0].contains(juce::Point<float>(520.0f, 215.0f)));
    EXPECT_TRUE(csl.valueRects[0].contains(juce::Point<float>(480.0f, 215.0f))); // "Off"
    // Unlike the active area, these rectangles are canvas coordinates, so they are compared with
    // the bounds as they stand.
    for (const auto& r : csl.valueRects)
        EXPECT_TRUE(csl.bounds.contains(r));
}

TEST(ParameterDescriptions, ScaleMarksSitOnTheTrack)
{
    // Each mark is centred on where its value lies on the track (the active area, from its bottom
    // edge up (vertical) or its left edge rightwards (horizontal)) and spans at least 8 pixels either
    // side of it; the marks at a track's end reach further, over the whole number drawn for them.
    int marked = 0;
    for (int i = 0; i < parameterCount; ++i)
    {
        const RivetParameterDescription& d = description(i);
        for (const ScaleMark& m : d.scaleMarks)
        {
            SCOPED_TRACE(testing::Message() << "index " << i << " mark " << m.value);
            // Uses the mapping defined above instead of the product's own function, so the mark
            // positions are checked independently of it.
            const double n = normalised(i, m.value);
            const auto& a = d.activeBounds;
            // Canvas y grows downwards, so a vertical track subtracts from its bottom edge: the
            // minimum, n = 0, lies at the bottom and the maximum, n = 1, at the top.
            const double point = d.isHorizontal ? a.getX() + n * a.getWidth() : a.getBottom() - n * a.getHeight();
            EXPECT_NEAR(0.5 * (m.from + m.to), point, 1e-3);
            // Twice the 8 pixels, less a small allowance for positions stored as floats.
            EXPECT_GE(m.to - m.from, 16.0 - 1e-3);
            EXPECT_GE(m.value, d.minValue);
            EXPECT_LE(m.value, d.maxValue);
            ++marked;
        }
    }
    // The sum is 52. Without this count a control that lost its marks would pass unnoticed, since
    // the inner loop would simply not run for it.
    EXPECT_EQ(marked, 4 * 2 + 5 * 3 + 5 + 3 * 2 + 5 * 2 + 3 + 3 + 2);
    EXPECT_EQ(description(1).scaleMarks[2].value, 0.0f); // listed in the given order, not sorted
    EXPECT_EQ(description(1).scaleMarks[2].from, 118.66666f);
}

TEST(ParameterDescriptions, MasterSwitchDisablesEveryOtherControl)
{
    const RivetParameterDescription& power = description(0);
    ASSERT_EQ(power.disabledParametersByValue.size(), 1u);
    // The key is the plain value of the switch, so this is the list that applies while it is off.
    // There is only this one key, because switching on disables nothing.
    const auto& disabled = power.disabledParametersByValue.at(0.0f);
    // Built in ascending order without 0: the switch must not disable itself, or it could not be
    // turned on again.
    std::vector<std::int32_t> everyOther;
    for (int p = 1; p < parameterCount; ++p)
        everyOther.push_back(p);
    EXPECT_EQ(disabled, everyOther);

    // The update order is not sorted, but it names the same 23 controls.
    ASSERT_EQ(power.dependentParameters.size(), 23u);
    EXPECT_EQ(power.dependentParameters.front(), 7);
    EXPECT_EQ(power.dependentParameters.back(), 11);
    // Sorting is done on a copy, since the table is constant and its own order is the one checked
    // in the two lines above.
    auto sorted = power.dependentParameters;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, everyOther);

    EXPECT_EQ(power.disabledElementsByValue, (std::map<float, std::vector<std::int32_t>>{{0.0f, {2, 3}}}));
    EXPECT_EQ(power.dependentElements, (std::vector<std::int32_t>{2, 3}));

    // The look-up is by exact equality of the rounded plain value.
    EXPECT_EQ(power.disabledParametersByValue.count(normalisedToPlainRounded(0, 0.4f)), 1u);
    EXPECT_EQ(power.disabledParametersByValue.count(normalisedToPlainRounded(0, 0.6f)), 0u);
}

TEST(ParameterDescriptions, StereoLinkIsForcedWithAMonoInput)
{
    const auto& overrides = description(9).layoutOverrides;
    ASSERT_EQ(overrides.size(), 2u);
    // The key is a pair of layout indices, input then output, where 0 is mono and 1 is stereo. A
    // mono input forces the link off for a mono output and on for a stereo output.
    const LayoutOverride& monoToMono = overrides.at({0, 0});
    const LayoutOverride& monoToStereo = overrides.at({0, 1});
    EXPECT_EQ(monoToMono.mode, 0);
    EXPECT_EQ(monoToMono.value.get(), 0.0f);
    EXPECT_EQ(monoToStereo.mode, 0);
    EXPECT_EQ(monoToStereo.value.get(), 1.0f);
    // Stereo to stereo has no entry, so the override does not reach that case.
    EXPECT_EQ(overrides.count({1, 1}), 0u);
}

TEST(ParameterDescriptions, NoOtherRelations)
{
    // The record type can express many relations between controls that this table leaves at their
    // neutral values: empty containers, zero, false, or -1 for an absent partner.
    for (int i = 0; i < parameterCount; ++i)
    {
        const RivetParameterDescription& d = description(i);
        SCOPED_TRACE(testing::Message() << "index " << i);
        EXPECT_TRUE(d.exclusiveGroup.empty());
        EXPECT_TRUE(d.customLinks.empty());
        EXPECT_TRUE(d.visibleParametersByValue.empty());
        EXPECT_TRUE(d.hiddenParametersByValue.empty());
        EXPECT_TRUE(d.dependencyExclusions.empty());
        EXPECT_TRUE(d.linkTargets.empty());
        EXPECT_TRUE(d.linkGroup.empty());
        EXPECT_TRUE(d.valueAvailability.empty());
        EXPECT_TRUE(d.extraRecords.empty());
        EXPECT_EQ(d.rangeLowerPartner, -1);
        EXPECT_EQ(d.rangeFactor, -1.0f);
        EXPECT_EQ(d.dependencyMode, 0);
        EXPECT_FALSE(d.isLinkGroup);
        EXPECT_FALSE(d.followsSource);
        EXPECT_EQ(d.invertSource, 0);
        EXPECT_EQ(d.clickLinkGroup + d.clickLinkShiftGroup + d.clickLinkCommandGroup, 0);
        // Row 0 is the only one that disables other controls and row 9 the only one with layout
        // overrides; their contents are checked in the two tests before this one.
        if (i != 0)
        {
            EXPECT_TRUE(d.disabledParametersByValue.empty());
            EXPECT_TRUE(d.dependentParameters.empty());
            EXPECT_TRUE(d.disabledElementsByValue.empty());
            EXPECT_TRUE(d.dependentElements.empty());
        }
        if (i != 9)
        {
            EXPECT_TRUE(d.layoutOverrides.empty());
        }
    }
}

TEST(ParameterDescriptions, CopiesOwnTheirContainersAndShareTexts)
{
    RivetParameterDescription copy = description(0);
    // The addresses are compared, so copying a record copies the pointer and both records refer to
    // one text.
    EXPECT_EQ(copy.name, description(0).name); // the same text, not a copy of it
    EXPECT_EQ(copy.disabledParametersByValue, description(0).disabledParametersByValue);

    // Changes the copy in two ways, by adding a key to a map and by emptying a vector. The shared
    // record must keep its single key and its 23 entries, otherwise one editor control could alter
    // the table for all of them.
    copy.disabledParametersByValue[1.0f] = {5};
    copy.dependentParameters.clear();
    EXPECT_EQ(description(0).disabledParametersByValue.size(), 1u);
    EXPECT_EQ(description(0).dependentParameters.size(), 23u);

    // The editor default-constructs a record and assigns a control's record to it.
    RivetParameterDescription placed;
    // A fresh record has a zero step ratio and no fonts, so it is usable as a control's
    // description only after the assignment below.
    EXPECT_EQ(placed.standardStep, (TNWStepRatio{0, 1}));
    EXPECT_TRUE(placed.valueFonts.empty());
    EXPECT_EQ(placed.rangeUpperPartner, -1);
    placed = description(9);
    EXPECT_EQ(placed.layoutOverrides.size(), 2u);
    EXPECT_STREQ(placed.name, "Comp Stereo Link");
}

TEST(ParameterDescriptions, BuiltOnce)
{
    // Both calls must return the same object. A table built anew on each call would leave
    // references obtained from earlier calls pointing at different records.
    EXPECT_EQ(&parameterDescriptions(), &parameterDescriptions());
    // at() and records() have to lead to the same storage and not to a copy, which comparing the
    // addresses shows.
    EXPECT_EQ(&description(5), &parameterDescriptions().records()[5]);
}
