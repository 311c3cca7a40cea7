#include "dsp/TNWSingleFunctionWorkThread.h"

#include <algorithm>
#include <cerrno>
#include <utility>

// The ring: job k lives in slot k % capacity. The poster fills a slot only when the worker has
// finished the job that used it last (posted - finished < queueLength, which is at most capacity),
// and the worker empties the slot before it counts that job finished, so the two never touch one
// slot at once. A poster's semaphore token is given after the job is published; the worker takes
// one token per job.

TNWSingleFunctionWorkThread::TNWSingleFunctionWorkThread(std::uint32_t length)
    : queueLength(std::clamp(length, 1u, capacity))
{
    sem_init(&wake, 0, 0);
    thread = std::make_unique<std::thread>([this] { run(); });
}

TNWSingleFunctionWorkThread::~TNWSingleFunctionWorkThread()
{
    mQuit.store(true);
    sem_post(&wake);
    thread->join();
    {
        // Wake anyone still waiting for jobs that will not run now.
        std::lock_guard<std::mutex> lock(idleMutex);
    }
    idle.notify_all();
    sem_destroy(&wake);
}

bool TNWSingleFunctionWorkThread::post(std::function<void()> job) noexcept
{
    std::uint32_t const index = posted.load(std::memory_order_relaxed);
    if (index - finished.load(std::memory_order_acquire) >= queueLength)
        return false;
    slots[index % capacity] = std::move(job);
    posted.store(index + 1, std::memory_order_release);
    sem_post(&wake);
    return true;
}

bool TNWSingleFunctionWorkThread::isBusy() const noexcept
{
    return finished.load(std::memory_order_acquire) != posted.load(std::memory_order_acquire);
}

void TNWSingleFunctionWorkThread::waitUntilIdle()
{
    std::uint32_t const target = posted.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> lock(idleMutex);
    idle.wait(lock, [this, target] {
        // Wrap-safe: the worker has reached the target when the difference is not negative.
        return static_cast<std::int32_t>(finished.load(std::memory_order_acquire) - target) >= 0 || mQuit.load();
    });
}

void TNWSingleFunctionWorkThread::run()
{
    for (;;)
    {
        while (sem_wait(&wake) != 0 && errno == EINTR)
        {
        }
        if (mQuit.load())
            return;
        std::uint32_t const index = finished.load(std::memory_order_relaxed);
        if (index == posted.load(std::memory_order_acquire))
            continue;
        {
            std::function<void()> job = std::move(slots[index % capacity]);
            slots[index % capacity] = nullptr;
            // A job's failure is the job's to report; the worker lives on for the next one.
            try
            {
                job();
            }
            catch (...)
            {
            }
        }
        {
            std::lock_guard<std::mutex> lock(idleMutex);
            finished.store(index + 1, std::memory_order_release);
        }
        idle.notify_all();
    }
}
