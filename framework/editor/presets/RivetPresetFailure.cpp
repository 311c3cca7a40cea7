/*
 * Passes failure messages to one replaceable function, by default a translated JUCE alert.
 */
#include "framework/editor/presets/RivetPresetFailure.h"

#include "framework/graphics/RivetInterfaceText.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace RivetPresetFailure
{
namespace
{
std::function<void(const std::string&)>& reporter()
{
    // Created on the first call and returned by reference, so ScopedReporter can exchange it in
    // place.
    static std::function<void(const std::string&)> instance = [](const std::string& message) {
        // The button's text too: JUCE's own "OK" stays English.
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, RivetInterfaceText::tr("Presets"),
                                               RivetInterfaceText::trJoined(juce::String::fromUTF8(message.c_str())),
                                               RivetInterfaceText::tr("OK"));
    };
    return instance;
}
} // namespace

void show(const std::string& message)
{
    // An empty replacement silences messages instead of throwing std::bad_function_call.
    if (reporter())
        reporter()(message);
}

// The old reporter is saved before the body overwrites it; nested scopes must end in reverse
// order.
ScopedReporter::ScopedReporter(std::function<void(const std::string&)> replacement) : previous(std::move(reporter()))
{
    reporter() = std::move(replacement);
}

ScopedReporter::~ScopedReporter() { reporter() = std::move(previous); }
} // namespace RivetPresetFailure
