// TNWSingleFunctionWorkThread: a worker thread that runs one posted job at a time. The DSP host
// builds and releases DSP objects on one, and the processor's asynchronous-update queue triggers
// its message-thread update from one, so that the audio thread never does either itself.
//
// Threads: post and waitUntilIdle from any thread but the worker itself (a job must not post to
// or wait for its own worker); construction and destruction on one owning thread. A post blocks
// while the previous job runs, so a real-time caller posts only when it knows the worker is idle
// or accepts that wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TNWSingleFunctionWorkThread
{
public:
    /// Starts the worker with an empty job and nothing pending.
    TNWSingleFunctionWorkThread();
    /// Ends the loop and joins the thread; a running job finishes first, a pending one is not run.
    ~TNWSingleFunctionWorkThread();

    TNWSingleFunctionWorkThread(const TNWSingleFunctionWorkThread&) = delete;
    TNWSingleFunctionWorkThread& operator=(const TNWSingleFunctionWorkThread&) = delete;

    /// Hands `job` to the worker (an exception it lets out is dropped, and the worker goes on): waits while the previous job is pending or running, installs the
    /// new one (the previous job object is destroyed here, on the caller's thread) and wakes the
    /// worker. Moving a std::function allocates nothing.
    void post(std::function<void()> job);

    /// Returns once no job is pending or running.
    void waitUntilIdle();

private:
    void run();

    std::unique_ptr<std::thread> thread;
    std::function<void()> mJob = [] {};
    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> mQuit{false};
    std::atomic<bool> mPending{false};
};
