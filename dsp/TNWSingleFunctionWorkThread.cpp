#include "TNWSingleFunctionWorkThread.h"

#include <utility>

// Posters and the worker wait on one condition for opposite states (a poster for "not pending",
// the worker for "pending or quit"), and two posters can wait at once (the audio thread and a
// reset or destructor on the message thread). Every change of state therefore wakes all waiters:
// waking a single one could wake a poster that goes back to sleep while the worker, or the other
// poster, waits forever.

TNWSingleFunctionWorkThread::TNWSingleFunctionWorkThread()
{
    thread = std::make_unique<std::thread>([this] { run(); });
}

TNWSingleFunctionWorkThread::~TNWSingleFunctionWorkThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        mQuit = true;
    }
    condition.notify_all();
    thread->join();
}

void TNWSingleFunctionWorkThread::post(std::function<void()> job)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return !mPending.load(); });
        // Installed and marked pending before the mutex is released, so the worker cannot miss it.
        mJob = std::move(job);
        mPending = true;
    }
    condition.notify_all();
}

void TNWSingleFunctionWorkThread::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return !mPending.load(); });
}

void TNWSingleFunctionWorkThread::run()
{
    while (!mQuit.load())
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [this] { return mPending.load() || mQuit.load(); });
            if (!mQuit.load())
            {
                // A job's failure is the job's to report; the worker lives on for the next one.
                try
                {
                    mJob();
                }
                catch (...)
                {
                }
            }
            mPending = false;
        }
        condition.notify_all();
    }
}
