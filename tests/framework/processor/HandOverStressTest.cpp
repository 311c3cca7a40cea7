// The three-slot hand-over of the editor's configuration record between a writer and a reader
// thread, under ThreadSanitizer: every record taken is whole, newer than the one before, and the
// last one published is taken; published by exchange, the references the writer gets back are
// released on a third thread through a release ring.
#include "framework/processor/RivetHostInfoHandOver.h"
#include "framework/processor/RivetReleaseRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
struct Record
{
    int a = 0;
    double b = 0.0;
    int c = 0;
};
} // namespace

TEST(HostInfoHandOver, WriterAndReaderThreads)
{
    RivetHostInfoHandOver<Record> handOver;
    constexpr int count = 200000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= count; ++i)
            handOver.publish({i, double(i), -i});
        done = true;
    });
    int last = 0;
    bool torn = false, backwards = false;
    Record r;
    while (!done.load() || handOver.hasNew())
        if (handOver.take(r))
        {
            torn |= r.b != double(r.a) || r.c != -r.a;
            backwards |= r.a <= last;
            last = r.a;
        }
    writer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(last, count);
    EXPECT_FALSE(handOver.take(r));
}

TEST(HostInfoHandOver, ExchangedRecordsReleasedOnAThirdThread)
{
    // As after an HQ switch inside a block: the writer publishes by exchange and hands the weak
    // reference it gets back to a release ring; the reader takes records; a third thread drops
    // what the ring holds.
    struct Held
    {
        int a = 0;
        std::weak_ptr<int> reference;
    };
    RivetHostInfoHandOver<Held> handOver;
    RivetReleaseRing<std::weak_ptr<int>, 32> released;
    constexpr int count = 50000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= count; ++i)
        {
            const auto owner = std::make_shared<int>(i);
            Held record{i, owner};
            handOver.publishExchanging(record);
            while (!released.put(record.reference))
                std::this_thread::yield();
        }
        done = true;
    });
    std::thread releaser([&] {
        while (!done.load())
            released.releaseAll();
        released.releaseAll();
    });
    int last = 0;
    bool backwards = false;
    Held taken;
    while (!done.load() || handOver.hasNew())
        if (handOver.take(taken))
        {
            backwards |= taken.a <= last;
            last = taken.a;
        }
    writer.join();
    releaser.join();
    EXPECT_FALSE(backwards);
    EXPECT_EQ(last, count);
}
