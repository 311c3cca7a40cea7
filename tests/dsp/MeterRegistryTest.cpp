// MeterMessaging and its stores: the registry's life cycle (closed until opened, consumers in
// registration order, detach), the ring (capacity, one empty slot, wrap-around, overflow and its
// collapse to the newest record) and the pushes (channel rule, clamping to the record, refusals
// that change nothing). Also built with AddressSanitizer, where the clamp cases would show a
// write past a record's buffer.
#include "dsp/MeterMessaging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using SharedMeterTypes::DataArray;
using SharedMeterTypes::DataPoint;
using SharedMeterTypes::TNWAudioBufferMeter;

namespace
{
using AudioRecord = TNWAudioBufferMeter<double>;

/// A registry of five meters and a log of what its consumers received.
struct Registry : ::testing::Test
{
    MeterMessaging registry{5};
    std::vector<std::string> log;

    MeterMessaging::Consumer logger(std::string name)
    {
        return [this, name](MeterData const& d) {
            if (auto const* p = dynamic_cast<DataPoint<float> const*>(&d))
                log.push_back(name + ":" + std::to_string(int(p->value)));
            else
                log.push_back(name + ":?");
        };
    }
    unsigned available(std::uint32_t meter) { return registry.storeOf(meter)->available(); }
};

TNWAudioBuffer<double> block(unsigned channels, unsigned n)
{
    TNWAudioBuffer<double> b(channels, n);
    for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i)
            b.channel(c)[i] = 1000.0 * (c + 1) + i;
    return b;
}
} // namespace

TEST_F(Registry, ClosedUntilOpenedThenDeliversInPushOrder)
{
    EXPECT_FALSE(registry.isActive());
    EXPECT_TRUE(registry.isClosed());
    registry.dispatch(); // nothing registered: returns at once
    registry.pushDataPoint(2, 1.0f);
    EXPECT_EQ(registry.storeOf(2), nullptr);

    registry.registerConsumer<DataPoint<float>>(2, logger("a"));
    registry.registerConsumer<DataPoint<float>>(2, logger("b"));
    EXPECT_TRUE(registry.isActive());
    registry.pushDataPoint(2, 1.0f); // still closed
    EXPECT_TRUE(registry.storeOf(2)->isEmpty());
    EXPECT_FALSE(registry.hasRecordsWaiting());

    registry.open();
    for (int v = 1; v <= 3; ++v)
        registry.pushDataPoint(2, float(v));
    EXPECT_TRUE(registry.hasRecordsWaiting()); // what the editor's timer asks a frame for
    registry.dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:2", "b:2", "a:3", "b:3"}));
    EXPECT_TRUE(registry.storeOf(2)->isEmpty());
    EXPECT_FALSE(registry.hasRecordsWaiting());
}

TEST_F(Registry, OverflowDropsTheNewestThenDeliversOnlyTheLatest)
{
    registry.registerConsumer<DataPoint<float>>(2, logger("a"));
    registry.registerConsumer<DataPoint<float>>(2, logger("b"));
    registry.open();
    for (int v = 1; v <= 45; ++v)
        registry.pushDataPoint(2, float(v));
    EXPECT_FALSE(registry.hasOverflowed());
    EXPECT_EQ(available(2), 45u);

    registry.pushDataPoint(2, 46.0f); // one slot always stays empty
    EXPECT_TRUE(registry.hasOverflowed());
    EXPECT_EQ(available(2), 45u);

    registry.dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"a:45", "b:45"}));
    EXPECT_TRUE(registry.storeOf(2)->isEmpty());
    EXPECT_FALSE(registry.hasOverflowed());

    // Delivery is back to normal afterwards.
    registry.pushDataPoint(2, 7.0f);
    registry.pushDataPoint(2, 8.0f);
    log.clear();
    registry.dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"a:7", "b:7", "a:8", "b:8"}));
}

TEST(MeterStore, CapacityAndAvailableAcrossTheWrap)
{
    struct Case
    {
        unsigned queueLength;
        std::int32_t capacity;
    };
    for (Case c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 3}, Case{46, 46}})
    {
        AtomicFIFODataStore<DataPoint<float>> store(c.queueLength);
        EXPECT_EQ(store.getCapacity(), c.capacity) << c.queueLength;
        EXPECT_TRUE(store.isEmpty());
        EXPECT_EQ(store.available(), 0u);
        unsigned pushed = 0;
        while (DataPoint<float>* r = store.slotToFill())
        {
            r->value = float(pushed++);
            store.publish();
        }
        EXPECT_EQ(pushed, unsigned(c.capacity - 1)) << c.queueLength;
    }

    AtomicFIFODataStore<DataPoint<float>> store(46);
    auto pushN = [&](unsigned n) {
        for (unsigned i = 0; i < n; ++i)
        {
            store.slotToFill()->value = float(i);
            store.publish();
        }
    };
    pushN(40);
    for (int i = 0; i < 40; ++i)
        store.pop();
    pushN(10); // write index 4, read index 40
    EXPECT_EQ(store.available(), 10u);
    EXPECT_EQ(static_cast<DataPoint<float> const&>(store.front()).value, 0.0f);
}

TEST_F(Registry, AudioBlocksFollowTheChannelRuleAndAreClampedToTheRecord)
{
    registry.registerConsumer<AudioRecord>(
        0, [](MeterData const&) {}, 2u, 64u);
    registry.registerConsumer<AudioRecord>(
        1, [](MeterData const&) {}, 1u, 64u);
    registry.open();
    auto front = [&](std::uint32_t meter) -> AudioRecord const& {
        return dynamic_cast<AudioRecord const&>(registry.storeOf(meter)->front());
    };

    const TNWAudioBuffer<double> mono = block(1, 128), stereo = block(2, 128);
    registry.pushAudioBuffer(0, mono, 32);
    ASSERT_EQ(available(0), 1u);
    EXPECT_EQ(front(0).numSamples, 32u);
    EXPECT_EQ(front(0).buffer->channel(0)[31], 1031.0);
    EXPECT_EQ(front(0).buffer->channel(1)[31], 1031.0);

    registry.pushAudioBuffer(1, stereo, 16);
    EXPECT_EQ(front(1).buffer->channel(0)[15], 1015.0);
    EXPECT_EQ(front(1).buffer->numChannels(), 1u);

    // A push longer than the record's capacity (64) copies what fits.
    registry.storeOf(0)->pop();
    registry.pushAudioBuffer(0, stereo, 128);
    EXPECT_EQ(front(0).numSamples, 64u);
    EXPECT_EQ(front(0).buffer->channel(1)[63], 2063.0);

    // The digital-reference record: two values, clamped to its capacity as well.
    registry.registerConsumer<DataArray<float>>(
        4, [](MeterData const&) {}, 2u);
    const float values[3] = {-36.0f, 512.0f, 99.0f};
    registry.pushDataArray(4, values, 3);
    auto const& array = dynamic_cast<DataArray<float> const&>(registry.storeOf(4)->front());
    EXPECT_EQ(array.count, 2u);
    EXPECT_EQ(array.values[0], -36.0f);
    EXPECT_EQ(array.values[1], 512.0f);
}

TEST_F(Registry, RefusedPushesChangeNothing)
{
    registry.registerConsumer<DataPoint<float>>(2, logger("gr"));
    registry.open();
    registry.pushDataPoint(2, 1.0f);

    auto unchanged = [&](char const* what) {
        EXPECT_EQ(available(2), 1u) << what;
        EXPECT_FALSE(registry.hasOverflowed()) << what;
    };
    registry.pushDataPoint(3, 5.0f); // no store for meter 3
    registry.pushDataPoint(9, 5.0f); // no such meter
    EXPECT_EQ(registry.storeOf(3), nullptr);
    // A record of another type than the store holds is no store for the push.
    registry.pushAudioBuffer(2, block(1, 8), 8);
    unchanged("storeless or mismatched");

    EXPECT_TRUE(registry.hasRecordsWaiting());
    registry.detachAll();
    EXPECT_TRUE(registry.isClosed());
    EXPECT_FALSE(registry.isActive());
    EXPECT_FALSE(registry.hasRecordsWaiting()) << "the record left has no one to go to";
    registry.pushDataPoint(2, 2.0f);
    unchanged("closed");
    registry.open(); // open again, but the meter's consumer is gone: disabled
    registry.pushDataPoint(2, 3.0f);
    unchanged("disabled");
    EXPECT_FALSE(registry.hasRecordsWaiting());
    registry.dispatch(); // inactive: returns at once, the store keeps its record
    EXPECT_TRUE(log.empty());
    unchanged("after dispatch");
}

TEST_F(Registry, ChunksOfOnePartFillOneRecord)
{
    // A part the DSP runs in chunks: one record holds the chunks end to end, published with the
    // last; a part whose earlier chunks missed the record publishes nothing.
    registry.registerConsumer<AudioRecord>(
        0, [](MeterData const&) {}, 2u, 64u);
    registry.open();
    auto front = [&]() -> AudioRecord const& { return dynamic_cast<AudioRecord const&>(registry.storeOf(0)->front()); };
    const TNWAudioBuffer<double> stereo = block(2, 40);

    registry.pushAudioBufferChunk(0, stereo, 20, false, false);
    registry.pushAudioBufferChunk(0, stereo, 10, true, false);
    EXPECT_EQ(available(0), 0u) << "unpublished until the part ends";
    registry.pushAudioBufferChunk(0, stereo, 5, true, true);
    ASSERT_EQ(available(0), 1u);
    EXPECT_EQ(front().numSamples, 35u);
    EXPECT_EQ(front().buffer->channel(1)[19], 2019.0);
    EXPECT_EQ(front().buffer->channel(1)[20], 2000.0);
    EXPECT_EQ(front().buffer->channel(0)[34], 1004.0);
    registry.storeOf(0)->pop();

    // Longer than the record (64): what fits, and the record says so.
    registry.pushAudioBufferChunk(0, stereo, 40, false, false);
    registry.pushAudioBufferChunk(0, stereo, 40, true, true);
    ASSERT_EQ(available(0), 1u);
    EXPECT_EQ(front().numSamples, 64u);
    EXPECT_EQ(front().buffer->channel(0)[63], 1023.0);
    registry.storeOf(0)->pop();

    // The store replaced between chunks (the editor registered again): the part is dropped, the
    // next one is whole.
    registry.pushAudioBufferChunk(0, stereo, 20, false, false);
    registry.registerConsumer<AudioRecord>(
        0, [](MeterData const&) {}, 2u, 64u);
    registry.pushAudioBufferChunk(0, stereo, 20, true, true);
    EXPECT_EQ(available(0), 0u);
    registry.pushAudioBufferChunk(0, stereo, 7, false, true);
    ASSERT_EQ(available(0), 1u);
    EXPECT_EQ(front().numSamples, 7u);

    // A part whose first chunk came while the meter was closed is dropped too.
    registry.storeOf(0)->pop();
    registry.detachAll();
    registry.pushAudioBufferChunk(0, stereo, 20, false, false);
    registry.registerConsumer<AudioRecord>(
        0, [](MeterData const&) {}, 2u, 64u);
    registry.open();
    registry.pushAudioBufferChunk(0, stereo, 20, true, true);
    EXPECT_EQ(available(0), 0u);
}
