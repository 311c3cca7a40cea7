#include "RivetUrlLauncher.h"

namespace RivetUrlLauncher
{
namespace
{
bool launchWithXdgOpen(const juce::String& url)
{
    // An argument vector: the address reaches xdg-open as one argument whatever it holds.
    juce::ChildProcess process;
    return process.start(juce::StringArray{"xdg-open", url}, 0);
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
