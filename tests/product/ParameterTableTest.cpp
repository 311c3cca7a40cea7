/*
 * Checks the constant parameter table, first at compile time and then record by record. The first
 * test walks the table in index order and holds each record to shared rules on range, default,
 * step ratios and flags. The second pins single values that those rules would let drift unnoticed.
 * Neither test changes any state, so their order is free.
 */
#include "product/defs/TNWParameterRules.h"
#include "product/defs/TNWParameterTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// parameterSpecs is constant data: usable in constant expressions, so no reader can see it unbuilt.
static_assert(parameterSpecs.size() == 24);
// Exact comparison works here because -18 has an exact float form.
static_assert(parameterSpecs[17].defaultValue == -18.0f);

TEST(ParameterSpecs, RecordInvariants)
{
    std::set<std::string> identifiers;
    for (int i = 0; i < parameterCount; ++i)
    {
        const TNWParameterSpec& s = parameterSpecs[static_cast<std::size_t>(i)];
        // Adds the index to any failure message from this pass, since the checks below read the
        // same for each record.
        SCOPED_TRACE(testing::Message() << "index " << i);
        EXPECT_EQ(s.index, i);
        // Stops the test on null, because building the std::string for the set from a null pointer
        // is undefined.
        ASSERT_NE(s.identifier, nullptr);
        identifiers.insert(s.identifier);
        EXPECT_LT(s.minValue, s.maxValue);
        EXPECT_GE(s.defaultValue, s.minValue);
        EXPECT_LE(s.defaultValue, s.maxValue);
        // The comparison is exact, so snapping has to return the very same float and not just a
        // near one.
        EXPECT_EQ(snapToDisplayPrecision(s, s.defaultValue), s.defaultValue); // defaults lie on their grid
        for (const TNWStepRatio& r : {s.precisionStep, s.coarseStep, s.standardStep})
        {
            EXPECT_GE(r.numerator, 1);
            EXPECT_GE(r.denominator, 1);
        }
        // No grid is coarser than the one above it.
        EXPECT_LE(s.precisionStep.value(), s.standardStep.value());
        EXPECT_LE(s.standardStep.value(), s.coarseStep.value());
        EXPECT_EQ(s.rangeDivisor, -1.0f);
        EXPECT_FALSE(s.scaleStepWithMagnitude);
        EXPECT_FALSE(s.fixedPrecisionStep);
        EXPECT_FALSE(s.powerOfTwoSteps);
        EXPECT_FALSE(s.finerStepBelowOneAlt);
        EXPECT_EQ(s.extraDecimalBelowTen, i == 6);        // "mix" only
        EXPECT_EQ(s.finerStepBelowOne, i == 7 || i == 8); // "cat" and "cre" only
    }
    // The set drops duplicates, so two records sharing an identifier would leave 23 entries
    // instead of 24.
    EXPECT_EQ(identifiers.size(), std::size_t(parameterCount));
}

TEST(ParameterSpecs, SpotChecks)
{
    EXPECT_STREQ(parameterSpecs[0].identifier, "power");
    EXPECT_STREQ(parameterSpecs[12].identifier, "wfp");
    EXPECT_STREQ(parameterSpecs[23].identifier, "ppog");

    const TNWParameterSpec& lfng = parameterSpecs[13];
    EXPECT_EQ(lfng.minValue, -96.0f);
    EXPECT_EQ(lfng.maxValue, 12.0f);
    EXPECT_EQ(lfng.standardStep, (TNWStepRatio{1, 1})); // 1 dB, where the other gains step by 0.5 dB
    EXPECT_EQ(parameterSpecs[1].standardStep, (TNWStepRatio{1, 2}));

    EXPECT_EQ(parameterSpecs[7].minValue, 0.1f); // the float nearest 0.1
    EXPECT_EQ(parameterSpecs[7].coarseStep, (TNWStepRatio{1, 1}));
    EXPECT_EQ(parameterSpecs[12].coarseStep, (TNWStepRatio{15, 1}));
    EXPECT_EQ(parameterSpecs[3].defaultValue, 15.0f);
    EXPECT_EQ(parameterSpecs[9].defaultValue, 1.0f);
    EXPECT_EQ(parameterSpecs[20].minValue, -100.0f);
}
