// How the preset browser reports a preset file it could not write from a place that has no status
// line of its own (a row's drag, "Make Default" from the menu or its key): an asynchronous alert.
// Tests replace the reporter to see the message without a window.
#pragma once

#include <functional>
#include <string>

namespace RivetPresetFailure
{
/// Shows `message` to the user (asynchronously; returns at once).
void show(const std::string& message);

/// Replaces the reporter while it lives.
class ScopedReporter
{
public:
    explicit ScopedReporter(std::function<void(const std::string&)> replacement);
    ~ScopedReporter();
    ScopedReporter(const ScopedReporter&) = delete;
    ScopedReporter& operator=(const ScopedReporter&) = delete;

private:
    std::function<void(const std::string&)> previous;
};
} // namespace RivetPresetFailure
