// TNWEasingFloat: ramp lengths and shape, redirected ramps (slope carried, no overshoot), stop,
// jump after reset, partners, block-size independence, the operation codes and the equal-power
// crossfade.
#include "dsp/TNWEasingFloat.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

TNWAudioConfig config(unsigned blockSize, std::shared_ptr<TNWResetter> resetter = nullptr)
{
    return TNWAudioConfig{blockSize, kRate, std::move(resetter), 1};
}

/// Runs `v` for `total` samples in blocks of `block`, collecting buffer values.
template <typename T>
std::vector<T> run(TNWEasingFloat<T>& v, unsigned total, unsigned block)
{
    std::vector<T> out;
    while (out.size() < total)
    {
        const unsigned n = std::min<unsigned>(block, total - unsigned(out.size()));
        v.process(n);
        out.insert(out.end(), v.buffer(), v.buffer() + n);
    }
    return out;
}

double smoothStep(double u) { return u * u * (3.0 - 2.0 * u); }
} // namespace

// span 1, rate 10 per second at 48 kHz, from 0: the length is the larger of the minimum time and
// the slope limit, and the ramp is the smooth step.
TEST(EasingFloat, RampLengthAndShape)
{
    struct Case
    {
        float target;
        float factor;
        unsigned length;
    };
    const Case cases[] = {{1.0f, 1.0f, 4800}, {1.0f, 0.25f, 4800}, {0.1f, 0.25f, 1200}, {-0.5f, 0.25f, 2400}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " factor " << c.factor);
        TNWEasingFloat<float> v(config(512));
        v.setTarget(c.target, c.factor);
        ASSERT_TRUE(v.isRamping());
        const std::vector<float> samples = run(v, c.length, 512);
        for (unsigned k = 0; k + 1 < c.length; ++k)
            ASSERT_NEAR(samples[k], c.target * smoothStep(double(k + 1) / c.length), 2e-6) << "sample " << k;
        // The last sample of the ramp is the target itself; the value still reports ramping for the
        // block in which it got there, and settles in the next process.
        EXPECT_EQ(samples.back(), c.target);
        EXPECT_TRUE(v.isRamping());
        v.process(7);
        EXPECT_FALSE(v.isRamping());
        EXPECT_EQ(v.value(), c.target);
        for (unsigned i = 0; i < 7; ++i)
            EXPECT_EQ(v.buffer()[i], c.target);
    }
}

TEST(EasingFloat, RedirectedRampCarriesItsSlopeAndStaysBetweenTargets)
{
    // Reversal at the steepest point: the next ramp has the same length, so the per-sample slope
    // carries over unchanged.
    {
        TNWEasingFloat<float> v(config(512));
        v.setTarget(1.0f, 1.0f);
        std::vector<float> s = run(v, 2400, 100);
        v.setTarget(0.0f, 1.0f);
        const std::vector<float> after = run(v, 4800, 100);
        const double before = double(s[2399]) - s[2398];
        const double next = double(after[0]) - s[2399];
        EXPECT_NEAR(next, before, 1e-3 * before);
        for (float x : after)
            ASSERT_TRUE(x >= 0.0f && x <= 1.0f) << x;
        EXPECT_EQ(after.back(), 0.0f);
    }
    // Redirected late to a nearer target: the carried slope would carry the cubic past the old
    // target; it is held at the old target (or at a user limit, which takes precedence).
    for (const TNWChecked<float> user : {TNWChecked<float>(), TNWChecked<float>(0.97f)})
    {
        TNWEasingFloat<float> v(config(512));
        v.upperLimit = user;
        v.setTarget(1.0f, 1.0f);
        run(v, 3840, 512); // u = 0.8
        v.setTarget(0.9f, 1.0f);
        const std::vector<float> after = run(v, 4800, 512);
        const float cap = user.isValid() ? user.get() : 1.0f;
        EXPECT_EQ(*std::max_element(after.begin(), after.end()), cap);
        EXPECT_EQ(after.back(), 0.9f);
    }
}

TEST(EasingFloat, StopJumpAndNonFiniteTargets)
{
    auto resetter = std::make_shared<TNWResetter>();
    TNWEasingFloat<double> v(config(64, resetter));

    // A target equal to the current value stops the ramp at once.
    v.setTarget(1.0, 0.25);
    v.process(64);
    const double reached = v.value();
    v.setTarget(reached, 0.25);
    EXPECT_FALSE(v.isRamping());
    v.process(64);
    EXPECT_EQ(v.buffer()[63], reached);

    // NaN and infinite targets change nothing.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    {
        v.setTarget(bad, 0.25);
        EXPECT_FALSE(v.isRamping());
        EXPECT_EQ(v.value(), reached);
    }

    // reset (through the DSP object's resetter) arms a jump that lasts until the next process.
    resetter->resetAll();
    v.setTarget(0.7, 0.25);
    EXPECT_FALSE(v.isRamping());
    EXPECT_EQ(v.value(), 0.7);
    v.setTarget(0.3, 0.25);
    EXPECT_EQ(v.value(), 0.3);
    v.process(64);
    EXPECT_EQ(v.buffer()[0], 0.3);
    v.setTarget(0.5, 0.25);
    EXPECT_TRUE(v.isRamping());

    // An infinite rate always jumps.
    v.rate = std::numeric_limits<double>::infinity();
    v.setTarget(-2.0, 0.25);
    EXPECT_EQ(v.value(), -2.0);
    EXPECT_FALSE(v.isRamping());
}

TEST(EasingFloat, PartnersGivePerSampleValuesAndBlockingDoesNotMatter)
{
    auto rampedProduct = [](unsigned block) {
        TNWEasingFloat<float> gain(config(512)), level(config(512));
        level.jumpTo(2.0f);
        level.addOperation(0, &gain); // level x gain
        gain.setTarget(1.0f, 0.25f);
        std::vector<float> out;
        for (unsigned done = 0; done < 6000; done += block)
        {
            const unsigned n = std::min(block, 6000 - done);
            gain.process(n);
            level.process(n);
            if (done == 0)
            {
                EXPECT_TRUE(level.isRamping());
                for (unsigned i = 0; i < n; ++i)
                    EXPECT_EQ(level.buffer()[i], 2.0f * gain.buffer()[i]);
            }
            out.insert(out.end(), level.buffer(), level.buffer() + n);
        }
        return out;
    };
    const std::vector<float> whole = rampedProduct(512);
    EXPECT_EQ(rampedProduct(1), whole);
    EXPECT_EQ(rampedProduct(37), whole);
    EXPECT_EQ(whole.back(), 2.0f);

    // A null partner, and a partner that already uses this value, are ignored.
    TNWEasingFloat<float> a(config(8)), b(config(8));
    a.jumpTo(3.0f);
    b.jumpTo(5.0f);
    a.addOperation(0, nullptr);
    b.addOperation(0, &a);
    a.addOperation(0, &b);
    a.process(8);
    b.process(8);
    EXPECT_EQ(a.value(), 3.0f);
    EXPECT_EQ(b.value(), 15.0f);
}

TEST(EasingFloat, SettledValueFollowsItsOwnAndItsPartnersJumps)
{
    // Settled blocks reuse what the operations gave last time: a jump of the value or of a
    // partner, and a longer block than before, must still come through.
    TNWEasingFloat<double> gain(config(64)), level(config(64));
    level.addOperation(0);        // dB to gain
    level.addOperation(0, &gain); // x gain
    gain.jumpTo(2.0);
    level.jumpTo(-6.0);
    auto block = [&](unsigned n) {
        gain.process(n);
        level.process(n);
        return std::vector<double>(level.buffer(), level.buffer() + n);
    };
    double const halfGain = std::exp(-6.0 * 0.11512925464970228);
    EXPECT_EQ(block(16), std::vector<double>(16, 2.0 * halfGain));
    EXPECT_EQ(block(64), std::vector<double>(64, 2.0 * halfGain));
    gain.jumpTo(3.0);
    EXPECT_EQ(block(64), std::vector<double>(64, 3.0 * halfGain));
    level.jumpTo(0.0);
    EXPECT_EQ(block(32), std::vector<double>(32, 3.0));
    EXPECT_EQ(level.value(), 3.0);
    gain.setTarget(1.0, 0.25);
    EXPECT_TRUE(block(8).back() < 3.0);
    EXPECT_TRUE(level.isRamping());
}

// Each operation per sample (while ramping) and on the settled scalar path.
TEST(EasingFloat, OperationCodes)
{
    struct Unary
    {
        int code;
        double (*f)(double);
    };
    const Unary unary[] = {
        {0, [](double x) { return std::exp(x * 0.11512925464970228); }},
        {1, [](double x) { return std::exp(x); }},
        {2, [](double x) { return std::pow(2.0, x); }},
        {3, [](double x) { return std::fabs(x); }},
        {4, [](double x) { return x * x; }},
        {5, [](double x) { return std::sqrt(x); }},
        {6, [](double x) { return std::pow(x, 1.0 / 3.0); }},
        {7, [](double x) { return std::pow(x, 0.25); }},
        {8, [](double x) { return 1.0 - x; }},
        {9, [](double x) { return std::log(x); }},
        {42, [](double x) { return x; }}, // unknown: kept, ignored
    };
    for (const Unary& op : unary)
    {
        SCOPED_TRACE(testing::Message() << "code " << op.code);
        TNWEasingFloat<double> v(config(256));
        v.addOperation(op.code);
        v.jumpTo(2.0);
        EXPECT_EQ(v.value(), op.f(2.0)); // settled: the scalar functions, pow included
        v.setTarget(3.0, 0.25);
        v.process(256);
        TNWEasingFloat<double> plain(config(256));
        plain.jumpTo(2.0);
        plain.setTarget(3.0, 0.25);
        plain.process(256);
        for (unsigned i = 0; i < 256; ++i)
            ASSERT_NEAR(v.buffer()[i], op.f(plain.buffer()[i]), 1e-14 * std::fabs(op.f(plain.buffer()[i])) + 1e-15)
                << i;
    }

    struct Binary
    {
        int type;
        double (*f)(double, double);
    };
    const Binary binary[] = {
        {0, [](double x, double p) { return x * p; }},
        {1, [](double x, double p) { return x / p; }},
        {2, [](double x, double p) { return std::pow(x, p); }},
        {3, [](double x, double p) { return std::pow(p, x); }},
        {7, [](double x, double) { return x; }},
    };
    for (const Binary& op : binary)
    {
        SCOPED_TRACE(testing::Message() << "type " << op.type);
        TNWEasingFloat<double> v(config(64)), p(config(64));
        v.addOperation(op.type, &p);
        v.jumpTo(1.5);
        p.jumpTo(2.5);
        v.process(64);
        EXPECT_EQ(v.value(), op.f(1.5, 2.5));
        p.setTarget(4.0, 0.25);
        p.process(64);
        v.process(64);
        for (unsigned i = 0; i < 64; ++i)
            ASSERT_NEAR(v.buffer()[i], op.f(1.5, p.buffer()[i]), 1e-14 * std::fabs(op.f(1.5, p.buffer()[i])));
    }
}

TEST(EasingFloat, EqualPowerCrossfade)
{
    constexpr unsigned n = 32;
    std::vector<float> to(n), from(n), scratch(n), out(n);
    for (unsigned i = 0; i < n; ++i)
    {
        to[i] = 1.0f + float(i);
        from[i] = -0.5f - float(i);
    }
    // out separate, out aliasing `to`, out aliasing `from`.
    auto crossfade = [&](TNWEasingFloat<float>& v, int alias) {
        std::vector<float> t = to, f = from;
        float* o = alias == 1 ? t.data() : alias == 2 ? f.data() : out.data();
        v.crossfadeEqualPower(scratch.data(), t.data(), f.data(), o, n);
        return std::vector<float>(o, o + n);
    };

    TNWEasingFloat<float> v(config(n));
    for (int alias = 0; alias < 3; ++alias)
    {
        SCOPED_TRACE(testing::Message() << "alias " << alias);
        v.jumpTo(0.0f);
        EXPECT_EQ(crossfade(v, alias), from);
        v.jumpTo(1.0f);
        EXPECT_EQ(crossfade(v, alias), to);
        v.jumpTo(0.5f);
        const std::vector<float> half = crossfade(v, alias);
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR(half[i], (to[i] + from[i]) * std::sqrt(0.5f), 2e-6f * std::fabs(to[i]));
    }

    // Ramping: per sample, the same with either alias.
    TNWEasingFloat<float> r(config(n));
    r.setTarget(1.0f, 0.25f);
    r.process(n);
    ASSERT_TRUE(r.isRamping());
    const std::vector<float> separate = crossfade(r, 0);
    for (unsigned i = 0; i < n; ++i)
    {
        const double theta = r.buffer()[i] * 1.5707963267948966;
        EXPECT_NEAR(separate[i], to[i] * std::sin(theta) + from[i] * std::cos(theta), 1e-5 * std::fabs(to[i]));
    }
    for (int alias = 1; alias < 3; ++alias)
    {
        const std::vector<float> aliased = crossfade(r, alias);
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR(aliased[i], separate[i], 1e-5f * std::fabs(to[i])) << "alias " << alias;
    }
    // One array for all three.
    std::vector<float> same = to;
    r.crossfadeEqualPower(scratch.data(), same.data(), same.data(), same.data(), n);
    for (unsigned i = 0; i < n; ++i)
    {
        const double theta = r.buffer()[i] * 1.5707963267948966;
        EXPECT_NEAR(same[i], to[i] * (std::sin(theta) + std::cos(theta)), 1e-5 * std::fabs(to[i]));
    }
}

TEST(EasingFloat, BlockWorkAllocatesNothing)
{
    TNWEasingFloat<double> gain(config(512)), level(config(512));
    gain.addOperation(0);
    level.addOperation(0, &gain);
    level.addOperation(7);
    std::vector<double> scratch(512), a(512, 1.0), b(512, 2.0), out(512);

    const std::size_t before = CountingAllocator::allocations();
    gain.setTarget(-6.0, 0.25);
    for (int block = 0; block < 40; ++block)
    {
        gain.process(512);
        level.process(512);
        gain.crossfadeEqualPower(scratch.data(), a.data(), b.data(), out.data(), 512);
    }
    gain.reset();
    gain.setTarget(0.0, 0.25);
    gain.process(0);
    EXPECT_EQ(CountingAllocator::allocations(), before);
}
