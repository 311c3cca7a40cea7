#include "framework/processor/LockFreeAsyncUpdateQueue.h"

#include <utility>

LockFreeAsyncUpdateQueue::~LockFreeAsyncUpdateQueue()
{
    cancelPendingUpdate();
    triggerThread.waitUntilIdle();
    // The members go next: the trigger thread is stopped and joined, then the ring's callables are
    // destroyed; the AsyncUpdater base finally cancels a trigger that the last job may have sent.
}

bool LockFreeAsyncUpdateQueue::push(Function f) noexcept
{
    // A dropped callable still needs the update: the ones already waiting must run.
    const bool stored = fifo.push(std::move(f));
    if (updatePending.exchange(true))
        return stored;
    // The job captures only `this`, so the std::function holds it without allocating. At most two
    // triggers are ever in the worker's ring (one finishing, one new), far below its capacity;
    // were one refused, the next push after a drain would send the update.
    if (!triggerThread.post([this] { triggerAsyncUpdate(); }))
        updatePending.store(false);
    return stored;
}

void LockFreeAsyncUpdateQueue::handleAsyncUpdate()
{
    // Cleared before the drain: a push that misses this drain sends a new trigger.
    updatePending.exchange(false);
    fifo.drain(this);
}
