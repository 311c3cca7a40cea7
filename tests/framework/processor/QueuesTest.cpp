// The rings of callables, the single-job worker thread and the asynchronous-update queue on
// JUCE's message loop.

#include "dsp/TNWSingleFunctionWorkThread.h"

#include "framework/processor/LockFreeAsyncUpdateQueue.h"
#include "framework/processor/LockFreeFunctionFifo.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace
{
struct Consumer
{
    std::vector<int> ran;
};
using Ring = LockFreeFunctionFifo<Consumer>;

/// Waits up to `limit` for `condition`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

int threadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task"))
    {
        while (const dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

/// The calling thread's id as /proc/self/task names it.
pid_t taskId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool taskListed(pid_t id) { return access(("/proc/self/task/" + std::to_string(id)).c_str(), F_OK) == 0; }
} // namespace

TEST(FunctionFifo, HoldsNinetyNineAndDropsTheHundredth)
{
    Ring ring;
    for (int i = 0; i < 99; ++i)
        EXPECT_TRUE(ring.push([i](Consumer* c) { c->ran.push_back(i); })) << i;
    EXPECT_EQ(ring.pending(), 99);
    EXPECT_FALSE(ring.push([](Consumer* c) { c->ran.push_back(-1); }));

    Consumer consumer;
    ring.drain(&consumer);
    ASSERT_EQ(consumer.ran.size(), 99u);
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ(consumer.ran[std::size_t(i)], i);
    EXPECT_EQ(ring.pending(), 0);
    EXPECT_TRUE(ring.push([](Consumer* c) { c->ran.push_back(99); }));
    ring.drain(&consumer);
    EXPECT_EQ(consumer.ran.back(), 99);
}

TEST(FunctionFifo, EditorRingOpensAtItsFirstDrain)
{
    Ring ring(true);
    EXPECT_FALSE(ring.push([](Consumer* c) { c->ran.push_back(1); }));
    EXPECT_EQ(ring.pending(), 0);

    ring.drain(nullptr); // the first editor drains an empty ring
    EXPECT_TRUE(ring.consumerSeen.load());

    // The editor is gone again: work is kept for the next one.
    EXPECT_TRUE(ring.push([](Consumer* c) { c->ran.push_back(2); }));
    Consumer next;
    ring.drain(&next);
    EXPECT_EQ(next.ran, std::vector<int>{2});
}

TEST(FunctionFifo, CallablesPostedDuringTheDrainRunInIt)
{
    Ring ring;
    ring.push([&ring](Consumer* c) {
        c->ran.push_back(1);
        ring.push([](Consumer* c2) { c2->ran.push_back(2); });
    });
    Consumer consumer;
    ring.drain(&consumer);
    EXPECT_EQ(consumer.ran, (std::vector<int>{1, 2}));
}

TEST(FunctionFifo, ProducerDestroysTheCallableItReplaces)
{
    struct Probe
    {
        std::atomic<std::thread::id>* destroyedOn;
        ~Probe() { *destroyedOn = std::this_thread::get_id(); }
    };
    Ring ring;
    Consumer consumer;
    std::atomic<std::thread::id> destroyedOn{};
    std::thread([&] { ring.push([probe = std::make_shared<Probe>(&destroyedOn)](Consumer*) {}); }).join();
    ring.drain(&consumer);
    EXPECT_EQ(destroyedOn.load(), std::thread::id()) << "a drained callable stays in its slot";

    // Once around the ring: the push that reuses slot 0 destroys the probe's callable.
    std::atomic<bool> filled{false};
    std::atomic<bool> drained{false};
    std::thread::id producerId;
    std::thread producer([&] {
        producerId = std::this_thread::get_id();
        for (int i = 0; i < 99; ++i)
            ring.push([](Consumer*) {});
        filled = true;
        eventually([&] { return drained.load(); });
        EXPECT_EQ(destroyedOn.load(), std::thread::id());
        ring.push([](Consumer*) {});
    });
    ASSERT_TRUE(eventually([&] { return filled.load(); }));
    ring.drain(&consumer);
    drained = true;
    producer.join();
    EXPECT_EQ(destroyedOn.load(), producerId);
}

TEST(WorkThread, RunsJobsInOrderOnItsOwnThread)
{
    TNWSingleFunctionWorkThread worker;
    std::vector<int> order;
    std::thread::id ranOn;
    for (int i = 0; i < 5; ++i)
        worker.post([&order, &ranOn, i] {
            order.push_back(i);
            ranOn = std::this_thread::get_id();
        });
    worker.waitUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(WorkThread, DestructionLetsTheRunningJobFinish)
{
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    {
        TNWSingleFunctionWorkThread worker;
        worker.post([&] {
            started = true;
            std::this_thread::sleep_for(20ms);
            finished = true;
        });
        ASSERT_TRUE(eventually([&] { return started.load(); }));
    }
    EXPECT_TRUE(finished.load());
}

TEST(WorkThread, AJobThatThrowsLeavesTheWorkerRunning)
{
    TNWSingleFunctionWorkThread worker;
    worker.post([] { throw std::runtime_error("job failed"); });
    std::atomic<bool> ran{false};
    worker.post([&ran] { ran = true; });
    worker.waitUntilIdle();
    EXPECT_TRUE(ran.load());
}

TEST(WorkThread, APosterAndAWaiterAtOnceNeverHang)
{
    // The audio thread posts while the message thread waits for the worker to be idle: every
    // wake-up must reach the thread that can proceed.
    auto run = std::async(std::launch::async, [] {
        TNWSingleFunctionWorkThread worker;
        std::atomic<int> jobs{0};
        std::thread poster([&] {
            // A post never waits: a full ring refuses the job, and the poster tries again.
            for (int i = 0; i < 3000; ++i)
                while (!worker.post([&jobs] { ++jobs; }))
                    std::this_thread::yield();
        });
        std::thread waiter([&] {
            for (int i = 0; i < 3000; ++i)
                worker.waitUntilIdle();
        });
        poster.join();
        waiter.join();
        worker.waitUntilIdle();
        return jobs.load();
    });
    if (run.wait_for(30s) != std::future_status::ready)
    {
        // The hung threads cannot be joined: report and leave at once.
        std::fprintf(stderr, "deadlock: the worker or a waiter missed its wake-up\n");
        std::_Exit(1);
    }
    EXPECT_EQ(run.get(), 3000);
}

namespace
{
/// The queue with its handleAsyncUpdate calls counted.
struct CountingQueue : LockFreeAsyncUpdateQueue
{
    void handleAsyncUpdate() override
    {
        ++updates;
        LockFreeAsyncUpdateQueue::handleAsyncUpdate();
    }
    std::atomic<int> updates{0};
};

/// Runs JUCE's message loop on this thread while `audio` runs on another; `audio` returns when
/// the loop may stop.
template <typename Audio>
void runWithMessageLoop(Audio audio)
{
    std::thread audioThread([&] {
        audio();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    audioThread.join();
}
} // namespace

TEST(AsyncUpdateQueue, TenPostsOneUpdate)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CountingQueue queue;
    std::atomic<bool> holdMessageThread{true};
    juce::MessageManager::callAsync([&] {
        while (holdMessageThread.load())
            std::this_thread::sleep_for(100us);
    });
    std::vector<int> updateOfCallable(10, -1);
    std::atomic<int> ran{0};
    runWithMessageLoop([&] {
        for (int i = 0; i < 10; ++i)
            queue.push([&, i](LockFreeAsyncUpdateQueue*) {
                updateOfCallable[std::size_t(i)] = queue.updates.load();
                ++ran;
            });
        holdMessageThread = false;
        EXPECT_TRUE(eventually([&] { return ran.load() == 10; }));
    });
    EXPECT_EQ(queue.updates.load(), 1);
    EXPECT_EQ(updateOfCallable, std::vector<int>(10, 1));
    EXPECT_FALSE(queue.updatePending.load());
}

TEST(AsyncUpdateQueue, APostDuringTheDrainIsNeverLost)
{
    juce::ScopedJuceInitialiser_GUI juce;
    CountingQueue queue;
    constexpr int rounds = 200;
    std::atomic<int> draining{0};
    std::atomic<int> posted{0};
    std::atomic<int> lateRan{0};
    runWithMessageLoop([&] {
        for (int round = 1; round <= rounds; ++round)
        {
            queue.push([&, round](LockFreeAsyncUpdateQueue*) {
                draining = round;
                // Hold the drain until the audio thread has posted again (or give up).
                eventually([&] { return posted.load() >= round; }, 100ms);
            });
            ASSERT_TRUE(eventually([&] { return draining.load() == round; }));
            queue.push([&](LockFreeAsyncUpdateQueue*) { ++lateRan; });
            posted = round;
            ASSERT_TRUE(eventually([&] { return lateRan.load() == round; })) << "round " << round;
        }
    });
    EXPECT_EQ(lateRan.load(), rounds);
}

TEST(AsyncUpdateQueue, DestroyedWithATriggerInFlightRunsNothing)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // A sanitizer's runtime starts a thread of its own with the first one the program makes. A
    // joined thread can stay listed for a moment while the kernel finishes its exit.
    pid_t first = 0;
    std::thread([&] { first = taskId(); }).join();
    ASSERT_TRUE(eventually([&] { return !taskListed(first); }));
    const int threadsBefore = threadCount();
    std::atomic<bool> ran{false};
    auto queue = std::make_unique<LockFreeAsyncUpdateQueue>();
    std::thread audio([&] { queue->push([&](LockFreeAsyncUpdateQueue*) { ran = true; }); });
    audio.join();
    queue->triggerThread.waitUntilIdle(); // the update message is posted and not yet delivered
    queue.reset();
    // The audio thread and the queue's own are joined; either may still be listed for a moment.
    EXPECT_TRUE(eventually([&] { return threadCount() == threadsBefore; }))
        << threadCount() << " threads, " << threadsBefore << " before";

    juce::MessageManager::callAsync([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
    EXPECT_FALSE(ran.load());
}
