// TNWAbstractDSP::setLatency and TNWLatencySanitizer<float>: the extra delay that makes an
// oversampled latency a whole multiple of the factor, measured on an impulse; when none is built;
// the stored latency after later calls; the sanitizer reset with the object.
#include "dsp/TNWAbstractDSP.h"

#include "product/defs/MeterIds.h"
#include "product/defs/TNWParameterTable.h"

#include "tests/dsp/AlignedAllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TNWAbstractDSP::HostConfig makeConfig()
{
    TNWAbstractDSP::HostConfig c;
    c.maxBlockSize = 64;
    c.sampleRate = 48000.0;
    c.numInputChannels = 1;
    c.numOutputChannels = 2;
    return c;
}

class LatencyDSP : public TNWAbstractDSP
{
public:
    explicit LatencyDSP(unsigned factor)
        : TNWAbstractDSP(makeConfig(), factor, parameterSpecs.data(), parameterCount, 1, MeterId::count, {}, {})
    {
    }
    void process(TNWAudioBuffer<float> const&, TNWAudioBuffer<float>&, TNWAudioBuffer<float> const*, unsigned,
                 bool) override
    {
    }
    using TNWAbstractDSP::setLatency;
    void addChild(std::shared_ptr<TNWAbstractDSP> child) { children.push_back(std::move(child)); }
    std::size_t registered() const { return resetter->blocks().size(); }
};

/// Where an impulse at `at` comes out of the sanitizer, over three blocks; -1 if nowhere.
long impulseOut(TNWLatencySanitizer<float>& s, unsigned n, unsigned at)
{
    TNWAudioBuffer<float> io(2, n);
    long found = -1;
    for (unsigned b = 0; b < 3; ++b)
    {
        for (unsigned c = 0; c < 2; ++c)
            for (unsigned i = 0; i < n; ++i)
                io.channel(c)[i] = (b * n + i == at) ? 1.0f : 0.0f;
        s.process(io, n);
        for (unsigned i = 0; i < n; ++i)
            if (io.channel(0)[i] != 0.0f)
            {
                EXPECT_EQ(io.channel(1)[i], 1.0f);
                found = b * n + i;
            }
    }
    return found;
}
} // namespace

TEST(LatencyAlignment, SanitizerMakesTheLatencyAWholeMultipleOfTheFactor)
{
    LatencyDSP dsp(4);
    EXPECT_EQ(dsp.getLatencySamples(), 0u);
    dsp.setLatency(10);
    EXPECT_EQ(dsp.getLatencySamples(), 12u);
    auto* s = dsp.getLatencySanitizer();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getExtraDelay(), 2u);
    EXPECT_EQ(s->getOversamplingFactor(), 4u);
    EXPECT_EQ(s->getNumChannels(), 2u); // the larger channel count
    EXPECT_EQ(s->getBlockSize(), 256u); // the DSP's own block and rate
    EXPECT_EQ(s->getSampleRate(), 192000.0);
    // An impulse comes out exactly two samples later, also across a block boundary.
    EXPECT_EQ(impulseOut(*s, 256, 5), 7);
    EXPECT_EQ(impulseOut(*s, 256, 255), 257);
    EXPECT_EQ(impulseOut(*s, 100, 199), 201);

    // Later calls leave the stored latency alone.
    dsp.setLatency(20);
    EXPECT_EQ(dsp.getLatencySamples(), 12u);
}

TEST(LatencyAlignment, NoSanitizerWhenNoneIsNeeded)
{
    struct Case
    {
        unsigned factor, samples, latency;
    };
    for (Case c : {Case{4, 12, 12}, Case{4, 0, 0}, Case{0, 10, 10}, Case{1, 7, 7}, Case{2, 6, 6}})
    {
        LatencyDSP dsp(c.factor);
        dsp.setLatency(c.samples);
        EXPECT_EQ(dsp.getLatencySamples(), c.latency) << "factor " << c.factor << " samples " << c.samples;
        EXPECT_EQ(dsp.getLatencySanitizer(), nullptr) << "factor " << c.factor << " samples " << c.samples;
    }
    // Remainder F / 2 gives F / 2.
    LatencyDSP two(2);
    two.setLatency(5);
    ASSERT_NE(two.getLatencySanitizer(), nullptr);
    EXPECT_EQ(two.getLatencySanitizer()->getExtraDelay(), 1u);
    EXPECT_EQ(two.getLatencySamples(), 6u);
}

TEST(LatencyAlignment, ChildrenCountAndAReplacedSanitizerLeavesTheResetter)
{
    LatencyDSP dsp(4);
    auto child = std::make_shared<LatencyDSP>(0);
    child->setLatency(3);
    dsp.addChild(child);
    std::size_t const before = dsp.registered();
    dsp.setLatency(6); // 6 + 3 = 9: three more
    EXPECT_EQ(dsp.getLatencySanitizer()->getExtraDelay(), 3u);
    EXPECT_EQ(dsp.getLatencySamples(), 12u);
    EXPECT_EQ(dsp.registered(), before + 1);

    dsp.setLatency(1); // 1 + 12 = 13: a new sanitizer of 3 replaces the old one
    EXPECT_EQ(dsp.registered(), before + 1);
    EXPECT_EQ(dsp.getLatencySamples(), 12u);
}

TEST(LatencyAlignment, ObjectResetSilencesTheSanitizerWithoutAllocating)
{
    LatencyDSP dsp(2);
    dsp.setLatency(1);
    auto& s = *dsp.getLatencySanitizer();
    TNWAudioBuffer<float> io(2, 128);
    io.channel(0)[127] = 1.0f;
    io.channel(1)[127] = 1.0f;
    std::size_t const before = allAllocations();
    s.process(io, 128); // the impulse is now held in the line
    dsp.reset();
    io.channel(0)[127] = 0.0f;
    io.channel(1)[127] = 0.0f;
    s.process(io, 128);
    std::size_t const after = allAllocations();
    EXPECT_EQ(after, before);
    EXPECT_EQ(io.channel(0)[0], 0.0f);
    EXPECT_EQ(io.channel(1)[0], 0.0f);
}
