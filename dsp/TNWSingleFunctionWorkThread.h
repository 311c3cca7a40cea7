// TNWSingleFunctionWorkThread: a worker thread that runs posted jobs one at a time, in the order
// they were posted. The DSP host builds and releases DSP objects on one, and the processor's
// asynchronous-update queue triggers its message-thread update from one, so that the audio thread
// never does either itself.
//
// Posting is a lock-free hand-over: the job is moved into a fixed ring of slots and the worker is
// woken through a semaphore, so a post never waits, locks or allocates (moving a std::function
// whose callable is kept in place allocates nothing) and the audio thread may post. The worker
// drains the ring and destroys each job after running it, on its own thread.
//
// Threads: post from one thread at a time (the audio thread while audio runs, the owner
// otherwise); waitUntilIdle from any thread but the worker (it blocks); construction and
// destruction on one owning thread. A job must not post to or wait for its own worker.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <thread>

class TNWSingleFunctionWorkThread
{
public:
    /// Jobs that can wait at once; a post into a full ring is refused.
    static constexpr std::uint32_t capacity = 8;

    /// Starts the worker with nothing posted. `queueLength` (1 to `capacity`; tests shorten it)
    /// is how many jobs may wait or run at once.
    explicit TNWSingleFunctionWorkThread(std::uint32_t queueLength = capacity);
    /// Ends the loop and joins the thread: a running job finishes first, jobs still waiting are
    /// destroyed without running.
    ~TNWSingleFunctionWorkThread();

    TNWSingleFunctionWorkThread(const TNWSingleFunctionWorkThread&) = delete;
    TNWSingleFunctionWorkThread& operator=(const TNWSingleFunctionWorkThread&) = delete;

    /// Hands `job` to the worker and returns at once: false (the job is dropped) when the queue's
    /// length of jobs are still waiting or running. An exception a job lets out is dropped, and the worker
    /// goes on. Never waits, locks or allocates.
    bool post(std::function<void()> job) noexcept;

    /// Returns once every job posted before the call has finished (or the worker is stopping).
    void waitUntilIdle();

    /// Whether a posted job has not finished yet (a snapshot).
    bool isBusy() const noexcept;

private:
    void run();

    std::array<std::function<void()>, capacity> slots;
    std::uint32_t const queueLength;
    /// Jobs posted so far; written by the poster.
    std::atomic<std::uint32_t> posted{0};
    /// Jobs finished so far; written by the worker, after it destroyed the job.
    std::atomic<std::uint32_t> finished{0};
    std::atomic<bool> mQuit{false};
    /// One token per posted job, and one to stop.
    sem_t wake;
    /// Between the worker and the threads in waitUntilIdle only; a post never touches them.
    std::mutex idleMutex;
    std::condition_variable idle;
    /// Declared last: started once everything above exists.
    std::unique_ptr<std::thread> thread;
};
