// TNWBiquad and TNWBiquadM: designs loaded and filtered against a plain transposed direct form II,
// refusal of designs that do not fit, raw coefficients, and the interpolated filter's crossfade
// from the old to the new design, sample by sample, at 48 kHz; no allocation while processing.
#include "dsp/TNWBiquad.h"

#include "tests/dsp/AlignedAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr unsigned kBlock = 512;
constexpr double kRate = 48000.0;

TNWAudioConfig config(std::shared_ptr<TNWResetter> resetter = nullptr, unsigned channels = 1)
{
    return TNWAudioConfig{kBlock, kRate, std::move(resetter), channels};
}

std::vector<double> noise(unsigned n, unsigned seed)
{
    std::vector<double> x(n);
    unsigned s = seed;
    for (double& v : x)
    {
        s = s * 1664525u + 1013904223u;
        v = (s >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
    return x;
}

/// A cascade in transposed direct form II, one sample at a time, from normalised sections.
struct Reference
{
    std::vector<double> c; // 5 per section
    std::vector<double> s;
    explicit Reference(std::vector<TNWBiquadSection> const& sections, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            auto const& x = sections[i];
            c.insert(c.end(), {x.b0 / x.a0, x.b1 / x.a0, x.b2 / x.a0, x.a1 / x.a0, x.a2 / x.a0});
        }
        s.assign(2 * count, 0.0);
    }
    void process(double* io, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
        {
            double x = io[i];
            for (std::size_t k = 0; k < s.size() / 2; ++k)
            {
                double const* q = &c[5 * k];
                double const y = q[0] * x + s[2 * k];
                s[2 * k] = q[1] * x + s[2 * k + 1] - q[3] * y;
                s[2 * k + 1] = q[2] * x - q[4] * y;
                x = y;
            }
            io[i] = x;
        }
    }
};

Reference designed(unsigned type, double f, double g, double q, double order)
{
    std::vector<TNWBiquadSection> s(8);
    unsigned const k = designBiquadCascade(s, type, false, kRate, f, g, q, order);
    return Reference(s, k);
}

void expectNear(std::vector<double> const& got, std::vector<double> const& want, double tol, char const* what)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tol) << what << " sample " << i;
}
} // namespace

TEST(BiquadFilter, DesignsFilterFromZeroStateAndUnusedStagesPass)
{
    TNWBiquad<double> filter(config(), 4, false);
    EXPECT_TRUE(filter.setFilter(0, false, 1200, 0, 0.7, 3)); // two of four stages
    Reference ref = designed(0, 1200, 0, 0.7, 3);
    for (unsigned b = 0; b < 3; ++b)
    {
        auto x = noise(kBlock, b + 1), y = x;
        filter.process(x.data(), kBlock);
        ref.process(y.data(), kBlock);
        expectNear(x, y, 1e-12, "order 3");
    }
    // A new design starts from silence, not from the old state.
    EXPECT_TRUE(filter.setFilter(6, false, 3000, 6, 1.2, 1));
    Reference peak = designed(6, 3000, 6, 1.2, 1);
    auto x = noise(kBlock, 9), y = x;
    filter.process(x.data(), kBlock);
    peak.process(y.data(), kBlock);
    expectNear(x, y, 1e-12, "new design");

    // An unknown type loads no section: the signal passes unchanged.
    EXPECT_TRUE(filter.setFilter(40, false, 3000, 6, 1.2, 1));
    x = noise(kBlock, 10);
    y = x;
    filter.process(x.data(), kBlock);
    EXPECT_EQ(x, y);
}

TEST(BiquadFilter, DesignThatDoesNotFitIsRefusedAndChangesNothing)
{
    TNWBiquad<double> filter(config(), 1, false);
    ASSERT_TRUE(filter.setFilter(0, false, 800, 0, 0.7, 2));
    Reference ref = designed(0, 800, 0, 0.7, 2);
    auto x = noise(kBlock, 3), y = x;
    filter.process(x.data(), kBlock);
    ref.process(y.data(), kBlock);

    // Order 4 needs two sections; Linkwitz-Riley order 4 too; order 3 two as well.
    EXPECT_FALSE(filter.setFilter(0, false, 800, 0, 0.7, 4));
    EXPECT_FALSE(filter.setFilter(2, false, 800, 0, 0.7, 4));
    EXPECT_FALSE(filter.setFilter(1, false, 800, 0, 0.7, 3));
    double const raw[10] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(filter.setCoefficients(raw, 2));
    EXPECT_FALSE(filter.isPending());
    EXPECT_EQ(filter.getNumStages(), 1u);

    // The running design and its state carry on untouched.
    x = noise(kBlock, 4);
    y = x;
    filter.process(x.data(), kBlock);
    ref.process(y.data(), kBlock);
    expectNear(x, y, 1e-12, "after refusal");
}

TEST(BiquadFilter, RawCoefficientsLoadLikeADesign)
{
    TNWBiquad<double> filter(config(), 2, false);
    // Two sections given as b0, b1, b2, a1, a2 with a0 = 1.
    std::vector<double> const raw = {0.5, 0.2, 0.1, -0.4, 0.1, 1.1, -0.3, 0.0, 0.25, 0.0};
    ASSERT_TRUE(filter.setCoefficients(raw.data(), 2));
    Reference ref(std::vector<TNWBiquadSection>{{0.5, 0.2, 0.1, 1, -0.4, 0.1}, {1.1, -0.3, 0, 1, 0.25, 0}}, 2);
    auto x = noise(kBlock, 5), y = x;
    filter.process(x.data(), kBlock);
    ref.process(y.data(), kBlock);
    expectNear(x, y, 1e-12, "raw");
}

namespace
{
/// An interpolated filter beside two plain ones that run the old and the new design on their own.
struct FadeRig
{
    TNWBiquad<double> filter{config(), 2, true};
    double position = 0; // samples since the running fade started
    unsigned block = 0;

    /// Processes one block; returns the interpolated output and the two plain outputs.
    void run(TNWBiquad<double>& oldRef, TNWBiquad<double>& newRef, std::vector<double>& y, std::vector<double>& o,
             std::vector<double>& w)
    {
        y = noise(kBlock, 100 + block++);
        o = y;
        w = y;
        filter.process(y.data(), kBlock);
        oldRef.process(o.data(), kBlock);
        newRef.process(w.data(), kBlock);
    }
};

/// The crossfade weight of sample k (0-based) of a 7200-sample fade: the smooth step.
double weight(double k)
{
    double const u = std::min((k + 1.0) / 7200.0, 1.0);
    return u * u * (3.0 - 2.0 * u);
}
} // namespace

TEST(BiquadFilter, InterpolatedFilterCrossfadesFromOldToNewOver150Ms)
{
    FadeRig rig;
    TNWBiquad<double> a(config(), 2, false), b(config(), 2, false), c(config(), 2, false), unused(config(), 2, false);
    a.setFilter(0, false, 500, 0, 0.7, 2);
    b.setFilter(1, false, 2000, 0, 0.7, 4);
    c.setFilter(6, false, 1000, 9, 2, 1);
    std::vector<double> y, o, w;

    // Right after construction the first design is taken at once.
    ASSERT_TRUE(rig.filter.setFilter(0, false, 500, 0, 0.7, 2));
    rig.run(a, unused, y, o, w);
    EXPECT_EQ(y, o);
    EXPECT_FALSE(rig.filter.isFading());

    // Design b: the output moves from a's output to b's (b starting from silence).
    ASSERT_TRUE(rig.filter.setFilter(1, false, 2000, 0, 0.7, 4));
    unsigned fadeBlocks = 0;
    for (unsigned k = 0; k < 16; ++k)
    {
        if (k == 3) // arrives during the fade: waits for it
        {
            ASSERT_TRUE(rig.filter.setFilter(6, false, 1000, 9, 2, 1));
        }
        rig.run(a, b, y, o, w);
        for (unsigned i = 0; i < kBlock; ++i)
        {
            double const x = weight(k * kBlock + i);
            ASSERT_NEAR(y[i], o[i] + x * (w[i] - o[i]), 1e-12) << "block " << k << " sample " << i;
        }
        fadeBlocks += rig.filter.isFading() ? 1 : 0;
        if (k >= 3)
        {
            EXPECT_TRUE(rig.filter.isPending());
        }
    }
    // 7200 samples end inside block 14; block 15 is the one in which the crossfade stops ramping,
    // and it already gives b's output exactly.
    EXPECT_EQ(fadeBlocks, 15u);
    EXPECT_EQ(y, w);

    // Now the waiting design c fades in from b.
    EXPECT_TRUE(rig.filter.isPending());
    for (unsigned k = 0; k < 16; ++k)
    {
        rig.run(b, c, y, o, w);
        for (unsigned i = 0; i < kBlock; ++i)
            ASSERT_NEAR(y[i], o[i] + weight(k * kBlock + i) * (w[i] - o[i]), 1e-12) << "block " << k;
    }
    EXPECT_FALSE(rig.filter.isFading());
    EXPECT_FALSE(rig.filter.isPending());
    rig.run(b, c, y, o, w);
    EXPECT_EQ(y, w);
}

TEST(BiquadFilter, AfterResetTheNextDesignIsTakenAtOnce)
{
    auto resetter = std::make_shared<TNWResetter>();
    TNWBiquad<double> filter(config(resetter), 1, true);
    filter.setFilter(10, false, 700, 0, 0.7, 1);
    std::vector<double> x = noise(kBlock, 1);
    filter.process(x.data(), kBlock);
    filter.setFilter(11, false, 700, 0, 0.7, 1);
    x = noise(kBlock, 2);
    filter.process(x.data(), kBlock);
    ASSERT_TRUE(filter.isFading());
    for (int k = 0; k < 15; ++k)
        filter.process(x.data(), kBlock);
    ASSERT_FALSE(filter.isFading());

    resetter->resetAll(); // as the DSP object's reset does
    filter.setFilter(12, false, 1500, 0, 3, 1);
    TNWBiquad<double> fresh(config(), 1, false);
    fresh.setFilter(12, false, 1500, 0, 3, 1);
    std::vector<double> y = noise(kBlock, 3), z = y;
    filter.process(y.data(), kBlock);
    fresh.process(z.data(), kBlock);
    EXPECT_EQ(y, z);
    EXPECT_FALSE(filter.isFading());
}

TEST(BiquadFilter, BankFiltersPerChannelAndResetsTogether)
{
    auto resetter = std::make_shared<TNWResetter>();
    TNWBiquadM<double> bank(config(resetter, 2), false);
    EXPECT_TRUE(bank.filter(0).setFilter(4, false, 300, 6, 1, 1));
    EXPECT_TRUE(bank.filter(1).setFilter(5, false, 6000, -4, 1, 1));
    EXPECT_FALSE(bank.filter(1).setFilter(0, false, 6000, 0, 1, 3)); // one section per channel
    Reference r0 = designed(4, 300, 6, 1, 1), r1 = designed(5, 6000, -4, 1, 1);

    std::vector<double> x0 = noise(kBlock, 1), x1 = noise(kBlock, 2);
    std::vector<double> y0 = x0, y1 = x1;
    bank.filter(0).process(x0.data(), kBlock);
    bank.filter(1).process(x1.data(), kBlock);
    r0.process(y0.data(), kBlock);
    r1.process(y1.data(), kBlock);
    expectNear(x0, y0, 1e-12, "channel 0");
    expectNear(x1, y1, 1e-12, "channel 1");

    // Reset through the owner's resetter clears both states: an impulse then gives the impulse
    // response from silence.
    resetter->resetAll();
    std::vector<double> imp(kBlock, 0.0), refImp(kBlock, 0.0);
    imp[0] = refImp[0] = 1.0;
    Reference fresh = designed(5, 6000, -4, 1, 1);
    bank.filter(1).process(imp.data(), kBlock);
    fresh.process(refImp.data(), kBlock);
    expectNear(imp, refImp, 1e-12, "after reset");
}

TEST(BiquadFilter, ProcessingAndDesignAllocateNothing)
{
    TNWBiquad<double> plain(config(), 4, false), faded(config(), 4, true);
    std::vector<double> x = noise(kBlock, 1);
    std::size_t const before = allAllocations();
    for (int k = 0; k < 20; ++k)
    {
        plain.setFilter(k % 2 ? 0 : 3, false, 500 + k, 3, 0.7, 6);
        faded.setFilter(k % 2 ? 1 : 2, false, 500 + k, 3, 0.7, 4);
        plain.process(x.data(), kBlock);
        faded.process(x.data(), kBlock);
        faded.process(x.data(), 17);
    }
    faded.reset();
    EXPECT_EQ(allAllocations(), before);
}

TEST(BiquadFilter, AllocationCounterSeesAlignedArrays)
{
    // The no-allocation checks above count TNWArray storage too.
    std::size_t const before = allAllocations();
    TNWArray<double> a(64, true);
    EXPECT_EQ(allAllocations(), before + 1);
}
