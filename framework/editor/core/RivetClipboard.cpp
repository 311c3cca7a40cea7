/*
 * Sends each copy and paste to the ScopedMemoryClipboard that memory() points to, or to JUCE's
 * system clipboard while that pointer is null.
 */
#include "framework/editor/core/RivetClipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace RivetClipboard
{
namespace
{
ScopedMemoryClipboard*& memory()
{
    static ScopedMemoryClipboard* m = nullptr;
    return m;
}
} // namespace

void copyText(const juce::String& text)
{
    if (auto* m = memory())
    {
        m->text = text;
        ++m->copies;
        return;
    }
    juce::SystemClipboard::copyTextToClipboard(text);
}

juce::String getText()
{
    if (auto* m = memory())
        return m->text;
    return juce::SystemClipboard::getTextFromClipboard();
}

ScopedMemoryClipboard::ScopedMemoryClipboard() { memory() = this; }

ScopedMemoryClipboard::~ScopedMemoryClipboard()
{
    // An object already replaced by a newer one leaves the pointer alone.
    if (memory() == this)
        memory() = nullptr;
}
} // namespace RivetClipboard
