/*
 * Passes a title and a message to one replaceable function, which by default opens an asynchronous
 * JUCE message box with translated texts; ScopedReporter swaps that function and its destructor
 * puts the earlier one back.
 */
#include "framework/editor/core/RivetFileAlert.h"

#include "framework/graphics/RivetInterfaceText.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace RivetFileAlert
{
namespace
{
std::function<void(const juce::String&, const juce::String&)>& reporter()
{
    static std::function<void(const juce::String&, const juce::String&)> instance = [](const juce::String& title,
                                                                                       const juce::String& message) {
        // Without an icon, as the editor's other alert (JUCE's icon would stand under the text).
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, RivetInterfaceText::tr(title),
                                               RivetInterfaceText::trJoined(message), RivetInterfaceText::tr("OK"));
    };
    return instance;
}
} // namespace

void show(const juce::String& title, const juce::String& message)
{
    // A ScopedReporter given an empty function silences show; calling an empty std::function would
    // throw.
    if (reporter())
        reporter()(title, message);
}

ScopedReporter::ScopedReporter(std::function<void(const juce::String&, const juce::String&)> replacement)
    : previous(std::move(reporter()))
{
    reporter() = std::move(replacement);
}

// Nested reporters must end in reverse order, or an older one comes back too early.
ScopedReporter::~ScopedReporter() { reporter() = std::move(previous); }
} // namespace RivetFileAlert
