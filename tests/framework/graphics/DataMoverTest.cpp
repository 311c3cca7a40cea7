// TNWDataMover: the read statuses, the newest-only hand-over, no allocation in publish and read, and a
// two-thread stress in which the reader never sees a torn record or goes back in sequence.
#include "framework/graphics/TNWDataMover.h"

#ifdef HALDEN_COUNT_ALLOCATIONS
#include "tests/support/CountingAllocator.h"
#endif

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using juce::TNWDataMover;

TEST(TNWDataMover, ReadStatusesFollowThePublications)
{
    TNWDataMover<int> mover(7);
    // A read yields a pointer to the current slot and a status telling whether its value was
    // already handed out.
    const auto first = mover.read();
    ASSERT_NE(first.first, nullptr);
    EXPECT_EQ(*first.first, 7);
    EXPECT_EQ(first.second, TNWDataMover<int>::kFresh) << "the initial value is fresh";

    const auto again = mover.read();
    EXPECT_EQ(again.first, first.first) << "no publish: same slot";
    EXPECT_EQ(again.second, TNWDataMover<int>::kUnchanged);

    // Three publications with no read in between: 1 and 2 are overwritten and never reach the
    // reader.
    for (int v : {1, 2, 3})
        mover.write(v);
    const auto newest = mover.read();
    EXPECT_EQ(*newest.first, 3) << "only the newest of three publishes";
    EXPECT_EQ(newest.second, TNWDataMover<int>::kFresh);
    EXPECT_EQ(mover.read().second, TNWDataMover<int>::kUnchanged);

    {
        // The handle gives access to the staging value, and its destruction at the end of this
        // block is what publishes it.
        auto handle = mover.write();
        *handle = 11;
        EXPECT_EQ(mover.read().second, TNWDataMover<int>::kUnchanged) << "nothing published before the handle goes";
    }
    // This read takes the new value, so the next must report unchanged. Had the handle published
    // twice, the next one would be fresh.
    EXPECT_EQ(*mover.read().first, 11);
    EXPECT_EQ(mover.read().second, TNWDataMover<int>::kUnchanged) << "the handle published exactly once";
}

TEST(TNWDataMover, StagingStartsAsTheInitialValue)
{
    TNWDataMover<std::array<int, 2>> mover({4, 5});
    {
        auto handle = mover.write();
        // Only the second element is written. The 4 read back in the first one shows that staging
        // was filled from the constructor argument.
        handle->at(1) = 9;
    }
    const auto read = mover.read();
    EXPECT_EQ(*read.first, (std::array<int, 2>{4, 9}));
}

#ifdef HALDEN_COUNT_ALLOCATIONS
TEST(TNWDataMover, PublishAndReadAllocateNothing)
{
    TNWDataMover<std::vector<float>> mover(std::vector<float>(64, 1.0f));
    // The rounds from here to the baseline let each slot get its storage, because copying into a
    // vector without enough capacity allocates.
    mover.staging.assign(64, 2.0f);
    mover.publish();
    mover.read();
    mover.publish(); // every slot now holds a vector of the same size
    mover.read();
    mover.publish();
    mover.read();
    // The baseline is taken after the warm-up, so only the loop is measured.
    const size_t before = CountingAllocator::allocations();
    for (int i = 0; i < 100; ++i)
    {
        // One element changes and the size stays 64, so the copies fit the capacity that is
        // already there.
        mover.staging[0] = float(i);
        mover.publish();
        mover.read();
    }
    EXPECT_EQ(CountingAllocator::allocations(), before);
}
#endif

namespace
{
/// 256 bytes: a sequence number, a payload derived from it, and a checksum over both.
struct Record
{
    uint64_t sequence = 0;
    uint64_t payload[30] = {};
    uint64_t checksum = 0;

    // For seq 0 the payload is 0, 1, 2 and so on; for seq 1 it starts at 2654435761. Multiplying
    // by i + 1 in the checksum makes the position of a word count as well as its value. Unsigned
    // overflow wraps, so large numbers stay well defined.
    void fill(uint64_t seq)
    {
        sequence = seq;
        checksum = seq;
        for (int i = 0; i < 30; ++i)
        {
            payload[i] = seq * 2654435761u + uint64_t(i);
            checksum ^= payload[i] * uint64_t(i + 1);
        }
    }
    // Recomputes every word from the sequence number, so words mixed from two publications fail at
    // the first mismatch. The checksum comparison then covers the last field.
    bool intact() const
    {
        uint64_t c = sequence;
        for (int i = 0; i < 30; ++i)
        {
            if (payload[i] != sequence * 2654435761u + uint64_t(i))
                return false;
            c ^= payload[i] * uint64_t(i + 1);
        }
        return c == checksum;
    }
};
// 8 + 30 × 8 + 8 bytes, with no padding.
static_assert(sizeof(Record) == 256);
} // namespace

TEST(TNWDataMover, TwoThreadsNeverTearOrGoBack)
{
    constexpr uint64_t publishes = HALDEN_MOVER_PUBLISHES;
    Record initial;
    // A default Record is not intact, since payload[1] would be 0 and not 1. Filling it for
    // sequence 0 lets the reader check the initial value like any other.
    initial.fill(0);
    TNWDataMover<Record> mover(initial);
    std::atomic<bool> done{false};
    // Plain counters are enough: only the reader writes them, and the main thread looks at them
    // after join.
    long torn = 0, backwards = 0, reads = 0;

    std::thread reader([&] {
        uint64_t last = 0;
        for (;;)
        {
            // The flag is loaded before the read. If it is set, all publications came earlier, so
            // an unchanged status means the last one was taken. Loaded after the read, it could
            // hide a publication that arrived in between.
            const bool finished = done.load();
            const auto [record, status] = mover.read();
            if (record != nullptr)
            {
                ++reads;
                if (!record->intact())
                    ++torn;
                // Equal numbers are allowed, because a read without a new publication returns the
                // same record again.
                if (record->sequence < last)
                    ++backwards;
                last = record->sequence;
            }
            if (finished && status == TNWDataMover<Record>::kUnchanged)
                break;
        }
        EXPECT_EQ(last, publishes) << "the last publication reaches the reader";
    });
    for (uint64_t s = 1; s <= publishes; ++s)
    {
        mover.staging.fill(s);
        mover.publish();
    }
    // Set only after the last publication; the reader's exit test depends on that order.
    done.store(true);
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_GT(reads, 0);
}
