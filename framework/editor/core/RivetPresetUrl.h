// The preset URL: the whole parameter state as a web address on the product page, and the reading of
// such a text (from the clipboard) back into the parameters as one undo step.
//
// The address is the product page, "/", the version and, when any parameter 1 to 23 differs from its
// default, "?" and "identifier=value" items joined by "&" in index order. Master On/Off (0) is never
// written. Pasted texts are untrusted: whatever they hold, every parameter ends finite and within its
// normalised range, and the paste is exactly one undo step.
//
// Threads: message thread (the parameters notify the host synchronously).
#pragma once

#include "product/defs/TNWParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>

class RivetAudioProcessor;

namespace RivetPresetUrl
{
using PlainValues = std::array<float, parameterCount>;

/// `value` in general notation with six significant digits ("0.5", "100", "-24", "12.3457",
/// "1e-05"), '.' whatever the locale. The one number writer of preset URLs and the diagnostics.
std::string formatNumber(double value);

/// The current plain values (snapped to each parameter's display precision), by index.
PlainValues collectPlainValues(const RivetAudioProcessor& processor);
/// The URL of 24 plain values.
juce::String makePresetUrl(const PlainValues& values);
/// makePresetUrl of collectPlainValues.
juce::String getPresetUrl(const RivetAudioProcessor& processor);
/// The normalised value of plain `plain` for parameter `index` (0 above 23 and below 0); unclamped.
float plainToNormalised(int index, float plain);
/// The longest text applyPresetUrl reads (64 KiB); a longer one names no parameter.
constexpr size_t maximumTextBytes = 64 * 1024;

/// Sets all 24 parameters from `text` as one undo step; parameters the text does not name return to
/// their defaults. Malformed UTF-8 is read as U+FFFD.
void applyPresetUrl(RivetAudioProcessor& processor, const juce::String& text);
} // namespace RivetPresetUrl
