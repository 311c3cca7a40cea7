// RivetHelpers::AsyncFunction: a one-shot delayed call on the message thread. Started with a period
// it fires once, stopping itself before it calls the function; stopping or destroying it cancels a
// pending call. Message thread only.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <utility>

namespace RivetHelpers
{
class AsyncFunction : private juce::Timer
{
public:
    explicit AsyncFunction(std::function<void()> function) : call(std::move(function)) {}
    ~AsyncFunction() override { stopTimer(); }

    /// Fires once after `periodMs`; a running wait starts again from now.
    void start(int periodMs) { startTimer(periodMs); }
    void stop() { stopTimer(); }
    bool isPending() const { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        stopTimer();
        if (call)
            call();
    }

    std::function<void()> call;
};
} // namespace RivetHelpers
