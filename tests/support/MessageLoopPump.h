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
} // namespace MessageLoopPump
