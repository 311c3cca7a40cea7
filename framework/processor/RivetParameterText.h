// The value and unit texts of the product's parameters, as the host, the controls and the sketch
// show them: a value name or label where the description has one, otherwise the number formatted
// by the description (its decimals from the precision step, kilohertz and seconds above 1000 where
// the unit asks for them), with the language's decimal separator.
//
// Threads: the texts allocate, so they belong to the message thread; hosts may ask for them on
// other threads, where they only read constant tables.
#pragma once

#include <juce_core/juce_core.h>

class RivetAudioParameter;

namespace RivetParameterText
{
/// A value text and whether it is one of the parameter's value labels.
struct ValueText
{
    juce::String text;
    bool isLabel = false;
};

/// The text of plain `value` of parameter `index` (value names, labels, then the formatted
/// number, whose decimal separator is the language's: ',' in Portuguese, French, Italian and
/// Spanish, '.' in the others and in the host's text, language 0, whatever the process's locale).
/// Throws std::out_of_range "array::at" for an index outside 0 to 23.
ValueText valueToText(int index, bool useSingleName, int language, bool keepZeroFormat, float value);
/// The unit shown after plain `value`: empty for a labelled value. Throws "array::at" for an
/// index outside 0 to 23.
juce::String unitText(int index, bool ignoreTextStyle, float value);
/// The value text, one blank (always), the unit.
juce::String valueTextWithUnit(const RivetAudioParameter& parameter, int language, float value);
} // namespace RivetParameterText
