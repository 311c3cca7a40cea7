// Two threads at once, built with ThreadSanitizer: a ring carrying a million callables from a
// producer to a consumer, and a parameter set on one thread while another reads and polls it.
// (The worker thread's poster-and-waiter check is QueuesTest.cpp's, which can end a hang.)

#include "product/defs/TNWParameterRules.h"

#include "framework/processor/LockFreeFunctionFifo.h"
#include "framework/processor/RivetAudioParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ThreadStress, RingKeepsOrderAndLosesNothing)
{
    struct Sink
    {
        std::int64_t next = 0;
        std::int64_t outOfOrder = 0;
    };
    constexpr std::int64_t count = 1000000;
    LockFreeFunctionFifo<Sink> ring;
    Sink sink;
    std::atomic<bool> producerDone{false};
    std::atomic<std::int32_t> maxPending{0};

    std::thread producer([&] {
        for (std::int64_t i = 0; i < count; ++i)
        {
            // A refused push only means the ring is full: try again once the consumer has caught up.
            while (!ring.push([i](Sink* s) {
                if (s->next++ != i)
                    ++s->outOfOrder;
            }))
                std::this_thread::yield();
            const std::int32_t pending = ring.pending();
            if (pending > maxPending.load(std::memory_order_relaxed))
                maxPending.store(pending, std::memory_order_relaxed);
        }
        producerDone = true;
    });
    while (!(producerDone.load() && ring.pending() == 0))
    {
        ring.drain(&sink);
        std::this_thread::yield();
    }
    producer.join();
    ring.drain(&sink);
    EXPECT_EQ(sink.next, count);
    EXPECT_EQ(sink.outOfOrder, 0);
    EXPECT_LE(maxPending.load(), 99);
}

TEST(ThreadStress, ParameterValueAcrossThreads)
{
    RivetAudioParameter parameter(param::compressionAmount); // plain 25 and 75 map to 0.25 and 0.75 exactly
    parameter.setValue(0.25f);
    // Take the set-up change now, so that every poll below reports values the automation wrote
    // (the first one would otherwise still carry the default as its previous value).
    float ignoredCurrent = 0.0f;
    float ignoredPrevious = 0.0f;
    parameter.pollValueChange(ignoredCurrent, ignoredPrevious);
    std::atomic<bool> done{false};
    std::thread automation([&] {
        for (int i = 0; i < 200000; ++i)
            parameter.setValue((i & 1) != 0 ? 0.75f : 0.25f);
        done = true;
    });
    int badReads = 0;
    int badPolls = 0;
    while (!done.load())
    {
        const float v = parameter.getValue();
        badReads += v != 0.25f && v != 0.75f;
        float current = 0.0f;
        float previous = 0.0f;
        if (parameter.pollValueChange(current, previous))
            badPolls += (current != 0.25f && current != 0.75f) || (previous != 0.25f && previous != 0.75f);
    }
    automation.join();
    EXPECT_EQ(badReads, 0);
    EXPECT_EQ(badPolls, 0);
    EXPECT_EQ(parameter.plainValue(), 75.0f);
}
