// The one clock of the controls: wall-clock milliseconds for key presses, tap tempo and "now", and
// steady time for the pending commit of a typed choice number. Tests replace both readings so that no
// test waits for real time; mouse times never come from here (they travel with JUCE's events).
//
// Threads: message thread (the controls' clock readings and a test's replacement).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace juce
{

namespace RivetControlClock
{
using SteadyTime = std::chrono::steady_clock::time_point;

/// Wall-clock time in milliseconds (JUCE's current time), or the test's reading.
int64_t wallMilliseconds();
/// The steady clock, or the test's reading.
SteadyTime steadyNow();

/// Replaces the readings (an empty function restores the real clock).
void setForTesting(std::function<int64_t()> wall, std::function<SteadyTime()> steady);
} // namespace RivetControlClock

} // namespace juce
