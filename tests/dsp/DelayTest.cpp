// TNWDelay: whole-block, per-channel, fixed-delay and modulated reads against a model that keeps
// the whole history, for float and double, across blocks of varying length; no allocation after
// prepare.
#include "dsp/TNWDelay.h"

#include "tests/dsp/AlignedAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr unsigned kChannels = 2, kBlock = 64, kMaxDelay = 100;

template <typename T>
class DelayLine : public ::testing::Test
{
protected:
    DelayLine() { line.prepare(kChannels, kBlock, kMaxDelay); }

    /// Writes n new samples: channel 0 counts 1, 2, 3, ...; channel 1 the same negated times 10.
    void push(unsigned n)
    {
        TNWAudioBuffer<T> in(kChannels, kBlock);
        for (unsigned i = 0; i < n; ++i)
        {
            T const v = T(history.size() + 1);
            in.channel(0)[i] = v;
            in.channel(1)[i] = -10 * v;
            history.push_back(v);
        }
        line.write(in, n);
        lastN = n;
    }

    /// The model: sample i of the last block delayed by d on channel c (zero before the start).
    T expected(unsigned c, unsigned i, double d) const
    {
        long const k = static_cast<long>(history.size()) - lastN + i - static_cast<long>(d);
        if (k < 0)
            return T(0);
        return c == 0 ? history[k] : -10 * history[k];
    }

    TNWDelay<T> line;
    std::vector<T> history;
    unsigned lastN = 0;
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(DelayLine, Types);
} // namespace

TYPED_TEST(DelayLine, ReadsTheBlockJustWrittenDelayed)
{
    using T = TypeParam;
    TNWAudioBuffer<T> out(kChannels, kBlock);
    // Blocks of several lengths, so reads cross the wrap of the ring at every offset.
    unsigned const lengths[] = {64, 64, 17, 64, 1, 40, 64, 63, 64, 64, 30};
    for (unsigned n : lengths)
    {
        this->push(n);
        for (unsigned d : {0u, 1u, 64u, 99u, 100u})
        {
            if (d + n > kMaxDelay + kBlock)
                continue;
            this->line.read(d, out, n);
            for (unsigned c = 0; c < kChannels; ++c)
                for (unsigned i = 0; i < n; ++i)
                    ASSERT_EQ(out.channel(c)[i], this->expected(c, i, d))
                        << "n " << n << " delay " << d << " channel " << c << " sample " << i;
        }
        // Per channel, and channel 0 into a plain array.
        unsigned const delays[] = {3, 77};
        this->line.readPerChannel(delays, out, n);
        std::vector<T> mono(n);
        this->line.read(50, mono.data(), n);
        for (unsigned i = 0; i < n; ++i)
        {
            ASSERT_EQ(out.channel(0)[i], this->expected(0, i, 3));
            ASSERT_EQ(out.channel(1)[i], this->expected(1, i, 77));
            ASSERT_EQ(mono[i], this->expected(0, i, 50));
        }
    }
}

TYPED_TEST(DelayLine, FixedDelayAddsToEveryRead)
{
    using T = TypeParam;
    this->line.fixedDelay = 20;
    TNWAudioBuffer<T> out(kChannels, kBlock);
    TNWArray<T> mono(kBlock, true);
    for (int b = 0; b < 4; ++b)
    {
        this->push(kBlock);
        this->line.read(10, out, kBlock);
        this->line.read(80, mono, kBlock);
        unsigned const delays[] = {0, 44};
        TNWAudioBuffer<T> per(kChannels, kBlock);
        this->line.readPerChannel(delays, per, kBlock);
        for (unsigned i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ(out.channel(1)[i], this->expected(1, i, 30));
            ASSERT_EQ(mono[i], this->expected(0, i, 100));
            ASSERT_EQ(per.channel(0)[i], this->expected(0, i, 20));
            ASSERT_EQ(per.channel(1)[i], this->expected(1, i, 64));
        }
    }
}

TYPED_TEST(DelayLine, ModulatedReadTruncatesTheIndex)
{
    using T = TypeParam;
    this->push(64);
    this->push(64);
    this->push(33);
    unsigned const n = 33;
    T const base = T(this->line.readDistance());
    std::vector<T> out(n), delays(n, T(0));

    this->line.readModulated(this->line.readStart(0), delays.data(), out.data(), n, base);
    for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ(out[i], this->expected(0, i, 0)) << i;

    // A fractional delay reads the sample before: the index is truncated, not rounded.
    std::fill(delays.begin(), delays.end(), T(0.5));
    this->line.readModulated(this->line.readStart(0), delays.data(), out.data(), n, base);
    for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ(out[i], this->expected(0, i, 1)) << i;

    // Per-sample delays, fixed delay included: delay d reads ceil(d) + fixedDelay back.
    this->line.fixedDelay = 5;
    for (unsigned i = 0; i < n; ++i)
        delays[i] = T(0.25 + 2.9 * i);
    this->line.readModulated(this->line.readStart(1), delays.data(), out.data(), n, base);
    for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ(out[i], this->expected(1, i, std::ceil(double(delays[i])) + 5)) << i;
}

TYPED_TEST(DelayLine, ArrayWriteFillClearAndNoAllocation)
{
    using T = TypeParam;
    TNWAudioBuffer<T> a(kChannels, kBlock), b(kChannels, kBlock), c(kChannels, kBlock), d(kChannels, kBlock),
        e(kChannels, kBlock);
    TNWArray<T> in(kBlock, T(3));
    std::vector<T> delays(kBlock, T(1)), mono(kBlock, T(9));

    std::size_t const before = allAllocations();
    this->line.write(in, 16); // one array goes into every channel
    this->line.read(0, a, 16);
    this->line.read(1, b, 16);
    this->line.readModulated(this->line.readStart(0), delays.data(), mono.data(), 16, T(this->line.readDistance()));
    this->line.fillWith(T(-2));
    this->line.read(kMaxDelay, c, kBlock);
    this->line.clear();
    this->line.read(kMaxDelay, d, kBlock);
    this->line.read(0, e, kBlock);
    std::size_t const after = allAllocations();

    EXPECT_EQ(after, before);
    EXPECT_EQ(a.channel(0)[15], T(3));
    EXPECT_EQ(a.channel(1)[0], T(3));
    EXPECT_EQ(b.channel(1)[0], T(0));
    EXPECT_EQ(b.channel(1)[1], T(3));
    EXPECT_EQ(mono[0], T(0));
    EXPECT_EQ(mono[15], T(3));
    for (unsigned ch = 0; ch < kChannels; ++ch)
        for (unsigned i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ(c.channel(ch)[i], T(-2));
            ASSERT_EQ(d.channel(ch)[i], T(0));
            ASSERT_EQ(e.channel(ch)[i], T(0));
        }
}
