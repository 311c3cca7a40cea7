// Opening a web address in the user's browser, through one seam: the launcher runs "xdg-open" with
// the address as its own argument (no shell), and tests replace the launch to record addresses.
//
// A link that does not open is reported to the caller: at once when no xdg-open can be started (none
// on the PATH, or not executable), and when the xdg-open that was started ends with an error (it
// found no browser, or the browser refused the address). Each xdg-open is watched from a timer on the
// message thread that never waits for it, which also reaps it once it has ended, so a host that runs
// for days collects no finished children. One that keeps running (a browser it started in the
// foreground) is neither waited for nor reported.
//
// Threads: message thread.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace RivetUrlLauncher
{
/// Opens `url` in the default browser. `failed` (when given) is called on the message thread when
/// the link does not open: from inside this call when no launcher could be started (the result is
/// then false), or later, when the launcher ends with an error status within 10 s of its start. It
/// is never called for a launcher that succeeds or keeps running (a browser in the foreground).
bool launch(const juce::String& url, std::function<void()> failed = {});

/// Replaces the launch for the lifetime of the object (tests): the replacement returns whether the
/// link opened, and `failed` is called at once when it did not.
class ScopedOverride
{
public:
    explicit ScopedOverride(std::function<bool(const juce::String&)> replacement);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    std::function<bool(const juce::String&, std::function<void()>)> previous;
};

/// The launcher's command name ("xdg-open"), looked up on the PATH.
constexpr const char* launcherName = "xdg-open";
} // namespace RivetUrlLauncher
