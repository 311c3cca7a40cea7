/*
 * Gives the controls wall-clock and steady time, each reading taken from a replaceable function
 * when one is set and from the real clock otherwise.
 */
#include "framework/controls/RivetControlClock.h"

#include <juce_core/juce_core.h>

#include <utility>

namespace juce
{

namespace
{
std::function<int64_t()>& wallOverride()
{
    // A function-local static is built on first use, so a reading taken during static
    // initialisation still finds it constructed.
    static std::function<int64_t()> f;
    return f;
}

std::function<RivetControlClock::SteadyTime()>& steadyOverride()
{
    static std::function<RivetControlClock::SteadyTime()> f;
    return f;
}
} // namespace

int64_t RivetControlClock::wallMilliseconds()
{
    const auto& f = wallOverride();
    return f ? f() : Time::currentTimeMillis();
}

RivetControlClock::SteadyTime RivetControlClock::steadyNow()
{
    const auto& f = steadyOverride();
    return f ? f() : std::chrono::steady_clock::now();
}

void RivetControlClock::setForTesting(std::function<int64_t()> wall, std::function<SteadyTime()> steady)
{
    wallOverride() = std::move(wall);
    steadyOverride() = std::move(steady);
}

} // namespace juce
