// TNWCircularBuffer: refusal of what does not fit, wrap-around with the mirrored copy, and the
// always-full ring with overwrite.
#include "dsp/TNWCircularBuffer.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// Every stored index k must equal its mirror at k + N.
template <typename T>
void expectMirrored(TNWCircularBuffer<T> const& ring)
{
    const unsigned N = ring.size();
    for (unsigned c = 0; c < ring.numChannels(); ++c)
        for (unsigned k = 0; k < N; ++k)
            ASSERT_EQ(ring.channel(c)[k], ring.channel(c)[k + N]) << "channel " << c << " index " << k;
}
} // namespace

TEST(CircularBuffer, RefusesWhatDoesNotFitAndWrapsWithMirroredCopies)
{
    TNWCircularBuffer<float> ring(2, 8, false);
    std::vector<float> a{1, 2, 3, 4, 5, 6}, b{-1, -2, -3}; // channel 0, channel 1 negated below
    std::vector<float> na{-1, -2, -3, -4, -5, -6}, nb{1, 2, 3};
    float const* first[] = {a.data(), na.data()};
    float const* second[] = {b.data(), nb.data()};

    ASSERT_TRUE(ring.write(first, 0, 6));
    EXPECT_EQ(ring.fillCount(), 6u);
    EXPECT_EQ(ring.writeIndex(), 6u);

    const std::vector<float> snapshot(ring.channel(0), ring.channel(0) + 16);
    EXPECT_FALSE(ring.write(second, 0, 3));
    EXPECT_FALSE(ring.writeValue(3, 9.0f));
    EXPECT_EQ(std::vector<float>(ring.channel(0), ring.channel(0) + 16), snapshot);
    EXPECT_EQ(ring.fillCount(), 6u);
    EXPECT_EQ(ring.writeIndex(), 6u);

    ring.drop(4);
    EXPECT_EQ(ring.readIndex(), 4u);
    EXPECT_EQ(ring.fillCount(), 2u);

    const std::size_t before = CountingAllocator::allocations();
    ASSERT_TRUE(ring.write(second, 0, 3));
    EXPECT_EQ(CountingAllocator::allocations(), before);
    EXPECT_EQ(ring.lastWriteStart(), 6u);
    EXPECT_EQ(ring.writeIndex(), 1u);
    EXPECT_EQ(ring.fillCount(), 5u);
    // Indices 6, 7, 0 hold the block, mirrored at 14, 15, 8.
    float const* ch0 = ring.channel(0);
    EXPECT_EQ(ch0[6], -1);
    EXPECT_EQ(ch0[7], -2);
    EXPECT_EQ(ch0[0], -3);
    EXPECT_EQ(ch0[14], -1);
    EXPECT_EQ(ch0[15], -2);
    EXPECT_EQ(ch0[8], -3);
    EXPECT_EQ(ring.channel(1)[8], 3);
    expectMirrored(ring);
    // Oldest first from readIndex: 5, 6, then the wrapped block, contiguous.
    const std::vector<float> held(ch0 + ring.readIndex(), ch0 + ring.readIndex() + ring.fillCount());
    EXPECT_EQ(held, (std::vector<float>{5, 6, -1, -2, -3}));

    // drop is limited by the fill.
    ring.drop(100);
    EXPECT_EQ(ring.fillCount(), 0u);
    EXPECT_EQ(ring.readIndex(), 1u);
}

TEST(CircularBuffer, OverwriteStaysFullAndReadsTheNewestBlockDelayed)
{
    TNWCircularBuffer<double> ring(1, 8, true);
    EXPECT_EQ(ring.fillCount(), 8u);

    std::vector<double> block{1, 2, 3};
    double const* src[] = {block.data()};
    ASSERT_TRUE(ring.write(src, 0, 3));
    EXPECT_EQ(ring.fillCount(), 8u);
    EXPECT_EQ(ring.readIndex(), 3u);
    EXPECT_EQ(ring.writeIndex(), 3u);
    EXPECT_EQ(ring.lastWriteStart(), 0u);

    // A stream in blocks of 3 (with an offset into the source): the newest block delayed by d
    // samples starts at lastWriteStart + N - d.
    std::vector<double> stream(40);
    for (unsigned i = 0; i < stream.size(); ++i)
        stream[i] = 10.0 + i;
    ring.clear();
    EXPECT_EQ(ring.fillCount(), 8u);
    EXPECT_EQ(ring.channel(0)[0], 0.0);
    double const* s[] = {stream.data()};
    const unsigned d = 4;
    for (unsigned pos = 0; pos + 3 <= stream.size(); pos += 3)
    {
        ASSERT_TRUE(ring.write(s, pos, 3));
        EXPECT_EQ(ring.readIndex(), ring.writeIndex());
        double const* delayed = ring.channel(0) + ring.lastWriteStart() + ring.size() - d;
        for (unsigned i = 0; i < 3; ++i)
        {
            const double expected = pos + i >= d ? stream[pos + i - d] : 0.0;
            ASSERT_EQ(delayed[i], expected) << "pos " << pos << " i " << i;
        }
        expectMirrored(ring);
    }

    // More than the ring holds is refused and leaves the ring full and unmoved.
    const unsigned readBefore = ring.readIndex();
    EXPECT_FALSE(ring.writeValue(9, 1.0));
    EXPECT_EQ(ring.fillCount(), 8u);
    EXPECT_EQ(ring.readIndex(), readBefore);

    ASSERT_TRUE(ring.writeValue(8, 7.0));
    for (unsigned k = 0; k < 16; ++k)
        EXPECT_EQ(ring.channel(0)[k], 7.0);
}
