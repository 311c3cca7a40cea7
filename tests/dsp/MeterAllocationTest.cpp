// The audio thread's side of the meter registry allocates nothing: pushes of every kind, refused
// pushes and overflows, counted by the replaced global operator new.
#include "dsp/MeterMessaging.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

TEST(MeterRegistry, PushesAllocateNothing)
{
    using namespace SharedMeterTypes;
    MeterMessaging registry(5);
    TNWAudioBuffer<double> block(2, 512);
    const float reference[2] = {-36.0f, 512.0f};
    registry.registerConsumer<TNWAudioBufferMeter<double>>(
        0, [](MeterData const&) {}, 2u, 512u);
    registry.registerConsumer<DataPoint<float>>(2, [](MeterData const&) {});
    registry.registerConsumer<DataArray<float>>(
        4, [](MeterData const&) {}, 2u);

    const std::size_t before = CountingAllocator::allocations();
    for (int round = 0; round < 60; ++round) // past 45: overflows too
    {
        registry.pushAudioBuffer(0, block, 512);
        registry.pushDataPoint(2, -3.0f);
        registry.pushDataArray(4, reference, 2);
        registry.pushDataPoint(3, 1.0f); // no store
        if (round == 0)
            registry.open(); // the first round was refused: closed
    }
    EXPECT_TRUE(registry.isActive());
    EXPECT_EQ(CountingAllocator::allocations(), before);
}
