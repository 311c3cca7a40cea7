#include "framework/editor/core/RivetUrlLauncher.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace RivetUrlLauncher
{
namespace
{
/// Keeps each launched xdg-open until it has ended and collects its exit status (waitpid without
/// waiting), so that no finished child stays behind as a zombie while the host runs. Looks every
/// 200 ms on the message thread, and only while a child is still running. Deleted at JUCE's
/// shutdown; a child still running then is left to the host.
class ChildReaper : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    ~ChildReaper() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void adopt(std::unique_ptr<juce::ChildProcess> child)
    {
        children.push_back(std::move(child));
        reapEnded();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(ChildReaper)

private:
    void timerCallback() override { reapEnded(); }

    void reapEnded()
    {
        // isRunning() collects the status of a child that has ended.
        std::erase_if(children, [](const std::unique_ptr<juce::ChildProcess>& c) { return !c->isRunning(); });
        if (children.empty())
            stopTimer();
        else if (!isTimerRunning())
            startTimer(200);
    }

    std::vector<std::unique_ptr<juce::ChildProcess>> children;
};

JUCE_IMPLEMENT_SINGLETON(ChildReaper)

bool launchWithXdgOpen(const juce::String& url)
{
    // An argument vector: the address reaches xdg-open as one argument whatever it holds.
    auto process = std::make_unique<juce::ChildProcess>();
    if (!process->start(juce::StringArray{"xdg-open", url}, 0))
        return false;
    ChildReaper::getInstance()->adopt(std::move(process));
    return true;
}

std::function<bool(const juce::String&)>& current()
{
    static std::function<bool(const juce::String&)> f = launchWithXdgOpen;
    return f;
}
} // namespace

bool launch(const juce::String& url) { return current()(url); }

ScopedOverride::ScopedOverride(std::function<bool(const juce::String&)> replacement) : previous(current())
{
    current() = std::move(replacement);
}

ScopedOverride::~ScopedOverride() { current() = std::move(previous); }
} // namespace RivetUrlLauncher
