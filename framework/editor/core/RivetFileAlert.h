// How the editor tells the user that a file it keeps for them could not be written where no dialog
// of its own can show it (a preference changed from a menu): an asynchronous alert in the
// interface's language, each line of the message translated on its own. Tests replace the
// reporter to see the texts without a window.
//
// Threads: message thread.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace RivetFileAlert
{
/// Shows `message` under `title`, both English texts translated when shown (returns at once).
void show(const juce::String& title, const juce::String& message);

/// Replaces the reporter while it lives; it gets the English title and message.
class ScopedReporter
{
public:
    explicit ScopedReporter(std::function<void(const juce::String&, const juce::String&)> replacement);
    ~ScopedReporter();
    ScopedReporter(const ScopedReporter&) = delete;
    ScopedReporter& operator=(const ScopedReporter&) = delete;

private:
    std::function<void(const juce::String&, const juce::String&)> previous;
};
} // namespace RivetFileAlert
