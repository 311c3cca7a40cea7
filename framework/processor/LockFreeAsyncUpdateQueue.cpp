#include "LockFreeAsyncUpdateQueue.h"

#include <utility>

LockFreeAsyncUpdateQueue::~LockFreeAsyncUpdateQueue()
{
    cancelPendingUpdate();
    triggerThread.waitUntilIdle();
    // The members go next: the trigger thread is stopped and joined, then the ring's callables are
    // destroyed; the AsyncUpdater base finally cancels a trigger that the last job may have sent.
}

void LockFreeAsyncUpdateQueue::push(Function f)
{
    // A dropped callable still needs the update: the ones already waiting must run.
    fifo.push(std::move(f));
    if (updatePending.exchange(true))
        return;
    // The job captures only `this`, so the std::function holds it without allocating.
    triggerThread.waitUntilIdle();
    triggerThread.post([this] { triggerAsyncUpdate(); });
}

void LockFreeAsyncUpdateQueue::handleAsyncUpdate()
{
    // Cleared before the drain: a push that misses this drain sends a new trigger.
    updatePending.exchange(false);
    fifo.drain(this);
}
