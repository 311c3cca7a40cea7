// The three-slot hand-over of the editor's configuration record between a writer and a reader
// thread, under ThreadSanitizer: every record taken is whole, newer than the one before, and the
// last one published is taken.
#include "RivetHostInfoHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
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
