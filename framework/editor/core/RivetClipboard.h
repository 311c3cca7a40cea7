// The system clipboard, through one seam: the editor copies the preset URL and the diagnostics text
// and pastes preset URLs through these two calls; tests replace them with an in-memory clipboard so
// that no test depends on another program's clipboard.
//
// Threads: message thread.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace RivetClipboard
{
void copyText(const juce::String& text);
juce::String getText();

/// Replaces both calls with an in-memory clipboard for the lifetime of the object (tests).
class ScopedMemoryClipboard
{
public:
    ScopedMemoryClipboard();
    ~ScopedMemoryClipboard();
    ScopedMemoryClipboard(const ScopedMemoryClipboard&) = delete;
    ScopedMemoryClipboard& operator=(const ScopedMemoryClipboard&) = delete;

    juce::String text;
    int copies = 0;
};
} // namespace RivetClipboard
