// The runs of equal peak levels: both forms against a reference written from the rule (a sample
// starts a run when it differs from the one before as != says, sample 0 always), then the wide
// form against the plain one bit for bit. Runs that end at, before and after every lane of a step
// of eight, single samples, NaN runs, -0 beside +0, and every count around the step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "product/dsp/TNWPeakRuns.h"

namespace
{
using Levels = std::vector<double>;

/// Which run each sample belongs to, from the rule.
std::vector<unsigned> runOf(Levels const& level)
{
    std::vector<unsigned> run(level.size());
    for (std::size_t i = 1; i < level.size(); ++i)
        run[i] = run[i - 1] + (level[i] != level[i - 1] ? 1u : 0u);
    return run;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/// Runs of the given lengths, each a new value; `value(k)` gives run k's value.
template <typename Value>
Levels runsOf(std::vector<unsigned> const& lengths, Value value)
{
    Levels level;
    for (unsigned k = 0; k < lengths.size(); ++k)
        level.insert(level.end(), lengths[k], value(k));
    return level;
}

std::vector<Levels> cases()
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Levels> all{
        {0.25},
        Levels(37, 0.5),
        {nan, nan, 1.0, nan, 1.0, 1.0, nan, nan, nan, 2.0},
        {0.0, -0.0, 0.0, 1.0, -0.0, -0.0, 0.0, 2.0, 2.0, -0.0},
        {1e-300, 1e-300, 0.0, 1e300, std::numeric_limits<double>::infinity(), 3.0},
    };
    auto counting = [](unsigned k) { return 0.001 * double(k + 1); };
    for (unsigned length : {1u, 3u, 7u, 8u, 9u, 15u, 16u, 17u})
        all.push_back(runsOf(std::vector<unsigned>(6, length), counting));
    all.push_back(runsOf({7, 1, 8, 1, 9, 2, 6, 16, 1, 1, 1, 24}, counting));
    // A peak that falls back to a value it had: equal values in runs that are not neighbours.
    all.push_back(runsOf({5, 4, 5, 12, 3}, [](unsigned k) { return k % 2 == 0 ? 0.5 : 0.25; }));
    std::mt19937 random(7);
    for (unsigned n : {1u, 2u, 5u, 8u, 13u, 31u, 40u, 64u, 511u, 512u, 2048u})
    {
        Levels level;
        while (level.size() < n)
        {
            unsigned const length = 1 + random() % 20;
            level.insert(level.end(), length, std::ldexp(double(random() % 1000), -10));
        }
        level.resize(n);
        all.push_back(level);
    }
    return all;
}

struct Result
{
    std::vector<double> firsts;
    Levels spread;
};

/// gather, then each first replaced by its run number, then spread.
Result run(Levels const& level, bool wide, unsigned& runs)
{
    Result r{std::vector<double>(level.size()), level};
    runs = tnw::peakruns::gather(level.data(), r.firsts.data(), unsigned(level.size()), wide);
    r.firsts.resize(runs);
    std::vector<double> numbers(runs);
    for (unsigned k = 0; k < runs; ++k)
        numbers[k] = double(k);
    tnw::peakruns::spread(r.spread.data(), numbers.data(), runs, unsigned(level.size()), wide);
    return r;
}

void checkAgainstTheRule(Levels const& level, bool wide, std::string const& name)
{
    SCOPED_TRACE(name + (wide ? " wide" : " plain") + ", " + std::to_string(level.size()) + " samples");
    std::vector<unsigned> const expected = runOf(level);
    unsigned runs = 0;
    Result const r = run(level, wide, runs);
    ASSERT_EQ(runs, expected.back() + 1);
    for (std::size_t i = 0; i < level.size(); ++i)
    {
        ASSERT_EQ(r.spread[i], double(expected[i])) << "sample " << i;
        if (i == 0 || expected[i] != expected[i - 1])
        {
            ASSERT_TRUE(sameBits(r.firsts[expected[i]], level[i])) << "first of run " << expected[i];
        }
    }
}
} // namespace

TEST(PeakRuns, PlainFormFollowsTheRule)
{
    unsigned index = 0;
    for (Levels const& level : cases())
        checkAgainstTheRule(level, false, "case " + std::to_string(index++));
}

TEST(PeakRuns, WideFormFollowsTheRuleAndMatchesThePlainOne)
{
    if (!tnw::peakruns::wideAvailable())
        GTEST_SKIP() << "this processor has no AVX-512F: the wide form cannot run here";
    unsigned index = 0;
    for (Levels const& level : cases())
    {
        std::string const name = "case " + std::to_string(index++);
        checkAgainstTheRule(level, true, name);
        // Every count from one sample up, so that the last step ends at every lane.
        for (unsigned n = 1; n <= std::min<std::size_t>(level.size(), 24); ++n)
        {
            SCOPED_TRACE(name + ", first " + std::to_string(n));
            Levels const part(level.begin(), level.begin() + n);
            unsigned plainRuns = 0, wideRuns = 0;
            Result const plain = run(part, false, plainRuns);
            Result const wide = run(part, true, wideRuns);
            ASSERT_EQ(wideRuns, plainRuns);
            for (unsigned k = 0; k < plainRuns; ++k)
                ASSERT_TRUE(sameBits(wide.firsts[k], plain.firsts[k])) << "run " << k;
            for (unsigned i = 0; i < n; ++i)
                ASSERT_TRUE(sameBits(wide.spread[i], plain.spread[i])) << "sample " << i;
        }
    }
}
