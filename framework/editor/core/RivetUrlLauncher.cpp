#include "framework/editor/core/RivetUrlLauncher.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <utility>
#include <vector>

extern char** environ;

namespace RivetUrlLauncher
{
namespace
{
/// Watches each started xdg-open until it has ended and collects its exit status (waitpid without
/// waiting), so that no finished child stays behind as a zombie while the host runs, and tells the
/// caller when it ended with an error. Looks every 100 ms on the message thread, and only while a
/// child is still running. Deleted at JUCE's shutdown; a child still running then is left to the
/// host.
class ChildReaper : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    ~ChildReaper() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void adopt(pid_t pid, std::function<void()> failed)
    {
        children.push_back({pid, std::move(failed), juce::Time::getMillisecondCounter()});
        if (!isTimerRunning())
            startTimer(100);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(ChildReaper)

private:
    struct Child
    {
        pid_t pid;
        std::function<void()> failed;
        juce::uint32 started; ///< ms, JUCE's millisecond counter
    };

    /// A launcher hands the address over within moments; one still running after this has started a
    /// browser in the foreground, and how that browser ends says nothing about the link.
    static constexpr juce::uint32 reportWithinMs = 10000;

    void timerCallback() override
    {
        std::vector<std::function<void()>> failures;
        std::erase_if(children, [&failures](Child& c) {
            int status = 0;
            const pid_t r = ::waitpid(c.pid, &status, WNOHANG);
            if (r == 0)
                return false; // still running
            // Ended with an error status while it was handing the address over. A child someone else
            // reaped (r < 0), or one a signal ended, tells nothing.
            const bool error = r == c.pid && WIFEXITED(status) && WEXITSTATUS(status) != 0;
            if (error && juce::Time::getMillisecondCounter() - c.started < reportWithinMs && c.failed)
                failures.push_back(std::move(c.failed));
            return true;
        });
        if (children.empty())
            stopTimer();
        // Called after the list is settled: a report may start another launch.
        for (auto& f : failures)
            f();
    }

    std::vector<Child> children;
};

JUCE_IMPLEMENT_SINGLETON(ChildReaper)

/// Starts xdg-open on `url` (an argument vector: the address reaches it as one argument whatever it
/// holds). posix_spawnp reports a program it cannot run (none on the PATH, not executable) as an
/// error of its own, where a fork and exec would only show it later as the child's exit status.
bool launchWithXdgOpen(const juce::String& url, std::function<void()> failed)
{
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0)
        return false;
    // The child starts with the default handling of every signal and none blocked, whatever the host
    // set for its own threads.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const std::string address = url.toStdString();
    std::string name = launcherName;
    char* argv[] = {name.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, launcherName, nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return false;
    ChildReaper::getInstance()->adopt(pid, std::move(failed));
    return true;
}

std::function<bool(const juce::String&, std::function<void()>)>& current()
{
    static std::function<bool(const juce::String&, std::function<void()>)> f = launchWithXdgOpen;
    return f;
}
} // namespace

bool launch(const juce::String& url, std::function<void()> failed)
{
    if (current()(url, failed))
        return true;
    if (failed)
        failed();
    return false;
}

ScopedOverride::ScopedOverride(std::function<bool(const juce::String&)> replacement) : previous(current())
{
    current() = [r = std::move(replacement)](const juce::String& url, std::function<void()>) { return r(url); };
}

ScopedOverride::~ScopedOverride() { current() = std::move(previous); }
} // namespace RivetUrlLauncher
