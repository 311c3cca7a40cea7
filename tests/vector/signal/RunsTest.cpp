// The runs of equal values (vRunFirsts, vRunSpread) on every class: the plain scalar form and each
// class against a reference written from the rule (a sample starts a run when it differs from the
// one before as != says, sample 0 always), then each class against the plain form bit for bit.
// Runs that end at, before and after every lane of a step of eight, single samples, NaN runs, -0
// beside +0, and every count around the step.
#include "tests/support/KernelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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

/// The plain form, sample by sample: the reference of every class.
unsigned plainFirsts(double const* x, double* firsts, unsigned n)
{
    firsts[0] = x[0];
    unsigned runs = 1;
    for (unsigned i = 1; i < n; ++i)
    {
        firsts[runs] = x[i];
        runs += x[i] != x[i - 1] ? 1u : 0u;
    }
    return runs;
}

void plainSpread(double* x, double const* firsts, unsigned runs, unsigned n)
{
    unsigned run = runs - 1;
    for (unsigned i = n - 1; i > 0; --i)
    {
        bool const starts = x[i] != x[i - 1];
        x[i] = firsts[run];
        run -= starts ? 1u : 0u;
    }
    x[0] = firsts[0];
}

/// gather, then each first replaced by its run number, then spread: by the class's kernels, or by
/// the plain form when simd is null.
Result run(Levels const& level, TNWSIMD const* simd, unsigned& runs)
{
    Result r{std::vector<double>(level.size()), level};
    auto const n = unsigned(level.size());
    runs = simd ? simd->vRunFirsts(level.data(), r.firsts.data(), n) : plainFirsts(level.data(), r.firsts.data(), n);
    std::vector<double> numbers(runs);
    for (unsigned k = 0; k < runs; ++k)
        numbers[k] = double(k);
    if (simd)
        simd->vRunSpread(r.spread.data(), numbers.data(), runs, n);
    else
        plainSpread(r.spread.data(), numbers.data(), runs, n);
    return r;
}

void checkAgainstTheRule(Levels const& level, TNWSIMD const* simd, std::string const& name)
{
    SCOPED_TRACE(name + ", " + std::to_string(level.size()) + " samples");
    std::vector<unsigned> const expected = runOf(level);
    unsigned runs = 0;
    Result const r = run(level, simd, runs);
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

TEST(Runs, PlainFormFollowsTheRule)
{
    unsigned index = 0;
    for (Levels const& level : cases())
        checkAgainstTheRule(level, nullptr, "case " + std::to_string(index++));
}

class Runs : public tnwtest::SimdClassTest
{};

TEST_P(Runs, FollowTheRuleAndMatchThePlainForm)
{
    unsigned index = 0;
    for (Levels const& level : cases())
    {
        std::string const name = "case " + std::to_string(index++);
        checkAgainstTheRule(level, simd.get(), name);
        // Every count from one sample up, so that the last step ends at every lane.
        for (unsigned n = 1; n <= std::min<std::size_t>(level.size(), 24); ++n)
        {
            SCOPED_TRACE(name + ", first " + std::to_string(n));
            Levels const part(level.begin(), level.begin() + n);
            unsigned plainRuns = 0, classRuns = 0;
            Result const plain = run(part, nullptr, plainRuns);
            Result const wide = run(part, simd.get(), classRuns);
            ASSERT_EQ(classRuns, plainRuns);
            for (unsigned k = 0; k < plainRuns; ++k)
                ASSERT_TRUE(sameBits(wide.firsts[k], plain.firsts[k])) << "run " << k;
            for (unsigned i = 0; i < n; ++i)
                ASSERT_TRUE(sameBits(wide.spread[i], plain.spread[i])) << "sample " << i;
        }
    }
}

TNW_INSTANTIATE_FOR_ALL_CLASSES(Runs);
