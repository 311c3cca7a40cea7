// The product's DSP tables: measured values in place, the derived values the tuning was checked
// against, and the shapes every reader relies on (monotone gain rows and columns, level-independent
// low timing columns, an odd monotone shaper, falling tone curves).
#include "product/dsp/TNWProductDspTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace TNWProductDspTables;

namespace
{
// These column numbers are cast to std::size_t before they index a table, so each must be a whole
// number. Position k here belongs to position k in a row's list of values, so the two lists must
// keep the same length and order.
std::vector<double> const gainColumns = {0, 1, 2, 4, 8, 16, 32, 48, 63};
// Paired with the timing rows in the same way. Columns 0 and 7 carry equal values in each row
// because the timing tables are constant up to column 7.
std::vector<double> const timingColumns = {0, 7, 8, 11, 14, 17, 20, 22};

struct GivenRow
{
    // Points to the accessor function, not to a table, so rows from A, B and C can stand in one
    // list and the table is fetched at the comparison.
    CompTimingTable const& (*table)();
    unsigned row;
    std::vector<double> values;
};
} // namespace

// Compares with exact equality, so a table that rounds, smooths or refits a measured point fails
// here even when the change is tiny.
TEST(ProductTablesDsp, MeasuredValuesStandUnchanged)
{
    EXPECT_EQ(compThresholdTable[0], -62.24801);
    EXPECT_EQ(compThresholdTable[20], -59.07888);
    EXPECT_EQ(compMakeupTable[0], 11.68705);
    EXPECT_EQ(compMakeupTable[10], 22.29148);
    EXPECT_EQ(compMakeupTable[20], 29.75937);

    struct GainRow
    {
        unsigned row;
        std::vector<double> values;
    };
    std::vector<GainRow> const gains = {{0, {0, 0.5622, 1.135, 2.278, 4.364, 7.774, 11.17, 12.1, 12.33}},
                                        {10, {0, 0.7211, 1.442, 2.883, 5.784, 11.68, 20.7, 24.93, 26.32}},
                                        {20, {0, 0.7299, 1.451, 2.899, 6.022, 12.84, 26.22, 39.31, 51.4}}};
    for (auto const& g : gains)
        for (std::size_t k = 0; k < gainColumns.size(); ++k)
            EXPECT_EQ(compGainTable()[g.row][std::size_t(gainColumns[k])], g.values[k]) << g.row << "," << k;

    // Table B has no row 10 in this list because that row is computed from rows 0 and 20; the next
    // test checks it.
    std::vector<GivenRow> const timing = {
        {compTimingTableA, 0, {-0.321, -0.321, -0.3159, -0.3436, -0.3867, -0.4014, -0.3765, -0.3877}},
        {compTimingTableA, 10, {-0.1628, -0.1628, -0.1677, -0.1986, -0.1916, -0.1733, -0.1172, -0.1025}},
        {compTimingTableA, 20, {0.0302, 0.0302, 0.01877, -0.02868, -0.0384, -0.1398, -0.1177, -0.1091}},
        {compTimingTableB, 0, {-0.2475, -0.2475, -0.2552, -0.2525, -0.2511, -0.2171, -0.2313, -0.2209}},
        {compTimingTableB, 20, {-0.1837, -0.1837, -0.1936, -0.1501, -0.1235, -0.008349, 0.0003816, 0.007197}},
        {compTimingTableC, 0, {0.5154, 0.5154, 0.5376, 0.4577, 0.241, 0.6703, 0.5578, 0.5622}},
        {compTimingTableC, 10, {0.5144, 0.5144, 0.5108, -0.1448, 0.01993, 2.948, 5.234, 6.472}},
        {compTimingTableC, 20, {8.378, 8.378, 8.378, 8.379, 8.379, 8.379, 8.011, 8.011}}};
    for (auto const& t : timing)
        for (std::size_t k = 0; k < timingColumns.size(); ++k)
            EXPECT_EQ(t.table()[t.row][std::size_t(timingColumns[k])], t.values[k]) << t.row << "," << k;
}

TEST(ProductTablesDsp, DerivedValuesMatchTheirChecks)
{
    struct Check
    {
        double actual, expected, tolerance;
    };
    // Each tolerance is half a unit of the last digit given: 5e-7 for six decimals, 5e-6 for five,
    // 5e-10 for nine. Row 5 of the gain table lies halfway between its measured neighbours: (7.774
    // + 11.68) / 2 = 9.727 at column 16. Between columns the values are not linear: column 3 of
    // row 0 expects 1.712520, while the midpoint of 1.135 and 2.278 is 1.7065.
    std::vector<Check> const checks = {
        {compGainTable()[0][3], 1.712520, 5e-7},        {compGainTable()[0][40], 11.769289, 5e-7},
        {compGainTable()[5][16], 9.727000, 5e-7},       {compGainTable()[10][24], 16.766969, 5e-7},
        {compGainTable()[20][55], 44.974073, 5e-7},     {compTimingTableA()[0][10], -0.33142, 5e-6},
        {compTimingTableC()[10][15], 0.63508, 5e-6},    {compTimingTableC()[10][16], 1.83160, 5e-6},
        {shaperTable()[1152], 0.252199413, 5e-10},      {shaperTable()[1534], 0.942856010, 5e-10},
        {toneBaseCurve()[1280], -1.708543, 5e-7},       {toneHalfAmountCurve()[768], -3.415827, 5e-7},
        {toneFullAmountCurve()[1024], -26.468587, 5e-7}};
    for (std::size_t i = 0; i < checks.size(); ++i)
        EXPECT_NEAR(checks[i].actual, checks[i].expected, checks[i].tolerance) << "check " << i;
    // B's middle row is the mean of its measured rows.
    for (std::size_t j = 0; j < compTimingColumns; ++j)
        EXPECT_NEAR(compTimingTableB()[10][j], 0.5 * (compTimingTableB()[0][j] + compTimingTableB()[20][j]), 1e-15);
}

TEST(ProductTablesDsp, GainRowsRiseFromZeroAndColumnsRiseWithTheAmount)
{
    auto const& g = compGainTable();
    for (std::size_t r = 0; r < compAmountRows; ++r)
    {
        EXPECT_EQ(g[r][0], 0.0);
        for (std::size_t k = 1; k < compGainColumns; ++k)
            EXPECT_GT(g[r][k], g[r][k - 1]) << r << "," << k;
    }
    // Column 0 is left out because it is zero in each row and so cannot rise strictly with the
    // amount.
    for (std::size_t k = 1; k < compGainColumns; ++k)
        for (std::size_t r = 1; r < compAmountRows; ++r)
            EXPECT_GT(g[r][k], g[r - 1][k]) << r << "," << k;
}

TEST(ProductTablesDsp, TimingColumnsBelowSevenHoldOneValue)
{
    // The range includes column 7 itself. The match is exact, so a reader may take any column from
    // 0 to 7 and get the same timing.
    for (auto table : {compTimingTableA, compTimingTableB, compTimingTableC})
        for (std::size_t r = 0; r < compAmountRows; ++r)
            for (std::size_t j = 1; j <= 7; ++j)
                EXPECT_EQ(table()[r][j], table()[r][0]) << r << "," << j;
}

TEST(ProductTablesDsp, ShaperIsAnOddMonotoneSoftClip)
{
    auto const& s = shaperTable();
    EXPECT_EQ(s[0], -shaperCeiling);
    EXPECT_EQ(s[1023], 0.0);
    // Entry k stands for the input (k - 1023) / 511.5, so entry 1688 is an input of about 1.3001,
    // and from there on the output stays at the ceiling. Lower down, entry 1152 is 129 / 511.5 =
    // 0.252199, which is also its expected output above: there the curve still passes its input
    // unchanged.
    for (std::size_t k = 1688; k < shaperTableSize; ++k)
        EXPECT_EQ(s[k], shaperCeiling) << k;
    double const step = 1.0 / 511.5;
    for (std::size_t k = 0; k < shaperTableSize; ++k)
    {
        EXPECT_EQ(s[k], -s[shaperTableSize - 1 - k]) << k;
        if (k > 0)
        {
            EXPECT_GE(s[k], s[k - 1]) << k;
            EXPECT_LE(s[k] - s[k - 1], step * (1.0 + 1e-12)) << k; // slope at most 1
        }
    }
}

TEST(ProductTablesDsp, ToneCurvesFallFromZeroToTheirFloors)
{
    struct Curve
    {
        double const* data;
        std::size_t size;
        double floor;
        double floorFromHz;
    };
    std::vector<Curve> const curves = {{toneBaseCurve().data(), toneBaseSize, -45.0, 30000.0},
                                       {toneHalfAmountCurve().data(), toneHalfAmountSize, -60.0, 21100.0},
                                       {toneFullAmountCurve().data(), toneFullAmountSize, -62.0, 20000.0}};
    for (auto const& c : curves)
    {
        EXPECT_EQ(c.data[0], 0.0);
        // Equal neighbours are allowed because a curve runs flat once it has reached its floor.
        for (std::size_t k = 1; k < c.size; ++k)
            EXPECT_LE(c.data[k], c.data[k - 1]) << k;
        EXPECT_EQ(c.data[c.size - 1], c.floor);
        // The floor is reached near the stated frequency, not long before.
        auto const reached = std::size_t(std::ceil(c.floorFromHz / toneTableSpacingHz));
        EXPECT_EQ(c.data[std::min(reached + 2, c.size - 1)], c.floor);
        // The subtraction is unsigned, so a new curve needs a floor frequency at least ten table
        // steps above zero.
        EXPECT_GT(c.data[reached - 10], c.floor);
    }
}
