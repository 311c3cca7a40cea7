// Opening a web address in the user's browser, through one seam: the launcher runs "xdg-open" with
// the address as its own argument (no shell), and tests replace the launch to record addresses.
// Each xdg-open is reaped once it has ended, from a timer on the message thread that never waits
// for it, so a host that runs for days collects no finished children.
//
// Threads: message thread.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace RivetUrlLauncher
{
/// Opens `url` in the default browser; false when no launcher could be started.
bool launch(const juce::String& url);

/// Replaces the launch for the lifetime of the object (tests).
class ScopedOverride
{
public:
    explicit ScopedOverride(std::function<bool(const juce::String&)> replacement);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    std::function<bool(const juce::String&)> previous;
};
} // namespace RivetUrlLauncher
