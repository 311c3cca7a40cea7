// LockFreeAsyncUpdateQueue: work from the audio thread to the message thread. The audio thread
// posts callables to a ring and, when no update is on its way yet, hands the queue's own trigger
// thread a job that calls JUCE's triggerAsyncUpdate, which takes locks and allocates and so must
// not run on the audio thread. JUCE then calls handleAsyncUpdate on the message thread, which
// drains the ring. The processor keeps one as RivetAudioProcessor::LockFreeAsyncUpdateQueue.
//
// Threads: push on the audio thread (one producer); handleAsyncUpdate and destruction on the
// message thread. push never waits, locks or allocates: the trigger goes through the trigger
// thread's lock-free hand-over.
#pragma once

#include "dsp/TNWSingleFunctionWorkThread.h"

#include "framework/processor/LockFreeFunctionFifo.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

class LockFreeAsyncUpdateQueue : public juce::AsyncUpdater
{
public:
    using Function = std::function<void(LockFreeAsyncUpdateQueue*)>;

    LockFreeAsyncUpdateQueue() = default;
    /// Cancels a pending update, waits until the trigger thread is idle and stops it, then
    /// destroys the callables still in the ring without running them.
    ~LockFreeAsyncUpdateQueue() override;

    /// Audio thread. Posts `f` (dropped when the ring is full; false then) and makes sure an
    /// update follows.
    bool push(Function f) noexcept;

    /// Message thread (JUCE): clears the pending flag, then runs every waiting callable.
    void handleAsyncUpdate() override;

    LockFreeFunctionFifo<LockFreeAsyncUpdateQueue> fifo{false};
    TNWSingleFunctionWorkThread triggerThread;
    /// Set by the first push after a drain started; cleared when the next drain starts.
    std::atomic<bool> updatePending{false};
};
