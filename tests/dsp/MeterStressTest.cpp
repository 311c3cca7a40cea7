// The registry under two threads, as the audio thread and the editor's render thread use it: a
// producer pushes all three record kinds with sequence numbers while the consumer keeps detaching,
// registering five meters anew (replacing every store), opening and dispatching. Built with
// ThreadSanitizer and with AddressSanitizer: no report, and every meter's records arrive in push
// order.
#include "dsp/MeterMessaging.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

using SharedMeterTypes::DataArray;
using SharedMeterTypes::DataPoint;
using SharedMeterTypes::TNWAudioBufferMeter;

TEST(MeterRegistryThreads, ReplacingStoresWhileTheAudioThreadPushes)
{
    using Clock = std::chrono::steady_clock;
    constexpr unsigned meters = 5, blockLength = 64;
    MeterMessaging registry(meters);
    std::atomic<bool> stop{false};

    std::thread audio([&] {
        TNWAudioBuffer<double> block(2, blockLength);
        for (std::uint32_t seq = 1; !stop.load(std::memory_order_relaxed); ++seq)
        {
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned i = 0; i < blockLength; ++i)
                    block.channel(c)[i] = double(seq);
            registry.pushAudioBuffer(0, block, blockLength);
            registry.pushAudioBuffer(1, block, blockLength);
            registry.pushDataPoint(2, float(seq));
            registry.pushAudioBuffer(3, block, blockLength);
            const float reference[2] = {float(seq), float(blockLength)};
            registry.pushDataArray(4, reference, 2);
            // An audio callback's worth of other work between blocks.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });

    std::array<double, meters> last{};
    std::array<unsigned, meters> delivered{};
    unsigned outOfOrder = 0, malformed = 0;
    auto consumer = [&](unsigned meter) {
        return [&, meter](MeterData const& d) {
            double seq = -1.0;
            if (auto const* a = dynamic_cast<TNWAudioBufferMeter<double> const*>(&d))
            {
                seq = a->buffer->channel(a->buffer->numChannels() - 1)[a->numSamples - 1];
                if (a->numSamples != blockLength || a->buffer->channel(0)[0] != seq)
                    ++malformed;
            }
            else if (auto const* p = dynamic_cast<DataPoint<float> const*>(&d))
                seq = p->value;
            else if (auto const* r = dynamic_cast<DataArray<float> const*>(&d))
                seq = r->count == 2 ? r->values[0] : -1.0;
            if (seq <= last[meter])
                ++outOfOrder;
            last[meter] = seq;
            ++delivered[meter];
        };
    };

    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end)
    {
        registry.detachAll();
        registry.registerConsumer<TNWAudioBufferMeter<double>>(0, consumer(0), 2u, blockLength);
        registry.registerConsumer<TNWAudioBufferMeter<double>>(1, consumer(1), 2u, blockLength);
        registry.registerConsumer<DataPoint<float>>(2, consumer(2));
        registry.registerConsumer<TNWAudioBufferMeter<double>>(3, consumer(3), 1u, blockLength);
        registry.registerConsumer<DataArray<float>>(4, consumer(4), 2u);
        registry.open();
        for (int frame = 0; frame < 10; ++frame)
        {
            registry.dispatch();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    stop.store(true);
    audio.join();

    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(malformed, 0u);
    for (unsigned m = 0; m < meters; ++m)
        EXPECT_GT(delivered[m], 0u) << "meter " << m;
}
