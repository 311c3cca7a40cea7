// Running JUCE's message loop from a test: this JUCE is built without modal loops, so tests step
// the Linux loop themselves (timers, asynchronous calls, window events).
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own step of the Linux message loop (one pending message, or none).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace MessageLoopPump
{
/// Runs the message loop until `done` or `timeoutMs` milliseconds have passed.
inline void until(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (!done() && juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

/// Runs the message loop for about `ms` milliseconds.
inline void runFor(int ms)
{
    until([] { return false; }, ms);
}

/// Runs the message loop for about `ms` milliseconds as an application's message thread does: asleep
/// until the next event (a timer, a window event, a posted message) instead of looking every
/// millisecond, so that what the process costs meanwhile is the application's own.
inline void runBlockingFor(int ms)
{
    struct Wake : juce::Timer
    {
        void timerCallback() override { stopTimer(); }
    } wake;
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(ms);
    for (auto now = juce::Time::getMillisecondCounter(); now < end; now = juce::Time::getMillisecondCounter())
    {
        // A message at the end at the latest, also when the wake came a little early: with no other
        // event due (a window at rest, no timers) the loop would sleep for good.
        if (!wake.isTimerRunning())
            wake.startTimer(int(end - now));
        juce::dispatchNextMessageOnSystemQueue(false);
    }
}
} // namespace MessageLoopPump
