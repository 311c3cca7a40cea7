/*
 * Turns a plain parameter value into display text by trying sources in a fixed order: translated
 * names, value names, special labels, then a formatted number. For a number, the description and
 * the precision step choose a printf format, formatNumber prints it with a point, and the
 * language's separator is put in last. The unit is worked out separately, so unitText repeats the
 * label test and the 1000 thresholds of valueToText; a change to one needs the same change in the
 * other.
 */
#include "framework/processor/RivetParameterText.h"

#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/graphics/language/RivetLanguage.h"
#include "framework/processor/RivetAudioParameter.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <regex>
#include <stdexcept>
#include <string>

namespace
{
/// Language tags by RivetLanguage::Language value.
const char* languageCode(int language) noexcept
{
    // A tag's position is its language number, so inserting or reordering entries would shift
    // every later language to another tag.
    static constexpr const char* codes[] = {"en", "ko",      "ja",      "pt",  "fr", "it",  "es",
                                            "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none"};
    // The range test prevents a read past the table; a tag with no translated list makes
    // valueToText go on to the untranslated names.
    return language >= 0 && language < int(std::size(codes)) ? codes[language] : "";
}

juce::String fromUTF8(const char* text) { return text == nullptr ? juce::String() : juce::String::fromUTF8(text); }

/// The list position of a value: truncated toward zero; a value with no position (negative after
/// truncation, NaN, beyond any list) gives one past every list, which the lists' at() refuses.
std::size_t namePosition(float value) noexcept
{
    const float t = std::trunc(value);
    // The negated test also catches NaN, and the upper bound keeps the cast below defined. For
    // example 2.9 gives 2, -0.5 truncates to -0 and gives 0, and -1 is refused.
    if (!(t >= 0.0f) || t >= 4294967296.0f)
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(t);
}

/// The first value label within 0.01 of `value` (compared in double) with a text, or null.
const char* labelFor(const RivetParameterDescription& d, float value) noexcept
{
    // Entries without text are skipped, so a later label within reach can still match. NaN matches
    // none, because its comparison is false.
    for (const ParameterValueText& label : d.specialValueTexts)
        if (std::fabs(double(label.value) - double(value)) < 0.01 && label.text != nullptr && label.text[0] != '\0')
            return label.text;
    return nullptr;
}

/// printf-style formatting of one double with the C locale's decimal point, whatever locale the
/// host process has set.
std::string formatNumber(const std::string& format, double value)
{
    // Created once, on the first call, and kept for the life of the process, so later calls do not
    // allocate a locale.
    static const locale_t cNumeric = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    // uselocale changes the calling thread only, so other host threads keep their formatting. If
    // newlocale failed, nothing is switched and nothing is restored.
    const locale_t previous = cNumeric != locale_t(0) ? uselocale(cNumeric) : locale_t(0);
    char buffer[64];
    int n = std::snprintf(buffer, sizeof(buffer), format.c_str(), value);
    std::string text;
    // snprintf's count leaves out the terminating zero, so at most 63 characters fit; a count of
    // 64 or more takes the second pass.
    if (n >= 0 && std::size_t(n) < sizeof(buffer))
    {
        text.assign(buffer, std::size_t(n));
    }
    else if (n >= 0)
    {
        // One extra character makes room for the terminating zero, which the last resize drops
        // again.
        text.resize(std::size_t(n) + 1);
        std::snprintf(text.data(), text.size(), format.c_str(), value);
        text.resize(std::size_t(n));
    }
    // The thread's earlier locale must come back before returning, or host code on this thread
    // would go on with the C decimal point.
    if (previous != locale_t(0))
        uselocale(previous);
    return text;
}

std::string decimalsFormat(long long decimals) { return "%0." + std::to_string(decimals) + "f"; }
} // namespace

namespace RivetParameterText
{
ValueText valueToText(int index, bool useSingleName, int language, bool keepZeroFormat, float value)
{
    const RivetParameterDescription& d = parameterDescriptions().at(index);
    // A zero of either sign is written as +0 ("0.0", never "-0.0").
    if (value == 0.0f)
        value = 0.0f;

    if (!d.translatedValueLabels.empty())
    {
        const auto names = d.translatedValueLabels.find(languageCode(language));
        if (names != d.translatedValueLabels.end())
            return {juce::String::fromUTF8(names->second.at(namePosition(value)).c_str()), false};
    }

    if (d.valueLabels.size() == 1)
    {
        // A lone label names the control and not a value, so a button shows its state unless the
        // caller asks for the name.
        if (d.controlType == RivetControlType::button && !useSingleName)
            return {value > 0.0f ? "On" : "Off", false};
        return {fromUTF8(d.valueLabels.front()), false};
    }
    if (d.valueLabels.size() > 1)
        return {fromUTF8(d.valueLabels.at(namePosition(value))), false};

    // Only these special labels set isLabel; names returned above leave it false.
    if (const char* label = labelFor(d, value))
        return {fromUTF8(label), true};

    std::string format = d.format != nullptr ? d.format : "";
    // The plus is literal text in the format, so it must go for zero and negatives: "+%0.1f" would
    // print -3 as "+-3.0".
    if (!(value > 0.0f) && !format.empty() && format.front() == '+')
        format.erase(0, 1);

    double argument = value;
    if (d.displayMode == RivetDisplayMode::kilo && d.valueKind == RivetValueKind::hertz && value >= 1000.0f)
    {
        // Three significant digits are the aim of the switch: 1500 gives "1.50" and 12500 gives
        // "12.5".
        format = value < 10000.0f ? "%0.2f" : "%0.1f";
        argument = double(value) / 1000.0;
    }
    else if (d.displayMode == RivetDisplayMode::precisionDecimals)
    {
        // The step is taken at the bottom of the range, so every value of the parameter shows the
        // same number of decimals. A denominator of 100 gives two.
        const StepRatio lowest = stepRatioForValue(index, granularityPrecision, plainFromNormalised(index, 0.0f));
        const double digits = std::round(std::fmax(std::log10(double(lowest.denominator)), 0.0));
        format = decimalsFormat(static_cast<long long>(digits));
    }
    else
    {
        const StepRatio r = stepRatioForValue(index, granularityPrecision, value);
        // Enough decimals to show one step: 1/20 is 0.05, -log10 is about 1.3, rounded up to 2.
        // Steps of 1 or more give 0.
        const double decimals = std::ceil(std::fmax(-std::log10(double(r.numerator) / double(r.denominator)), 0.0));
        // A zero numerator makes the logarithm infinite, and casting that to an integer would be
        // undefined, so it counts as no decimals.
        const long long places = std::isfinite(decimals) ? static_cast<long long>(decimals) : 0;
        if (value != 0.0f && d.adaptiveDecimals && std::fabs(value) < 10.0f)
        {
            // Only the digit count is replaced, so a sign or other text in the description's
            // format survives. The pattern is compiled once.
            static const std::regex decimalsPattern(R"(\.(\d+)f)");
            format = std::regex_replace(format, decimalsPattern, "." + std::to_string(places) + "f");
        }
        else if (d.valueKind == RivetValueKind::milliseconds)
        {
            if (value >= 1000.0f)
            {
                // Dividing by 1000 moves the point three places, so three more decimals keep the
                // same resolution: 1500 ms with a 1 ms step gives "1.500".
                format = decimalsFormat(places + 3);
                argument = double(value) / 1000.0;
            }
            else
            {
                format = decimalsFormat(places);
            }
        }
        else if (value == 0.0f && !keepZeroFormat && d.lookVariant == RivetLook::sliderNamedBox)
        {
            // A plain "0" in this look, unless the caller wants zero written like its neighbours.
            format = "%0.0f";
        }
    }
    // Written with the language's decimal separator ("-6,0" in French), as its translated value
    // names are; the host's text (language 0) keeps the point.
    return {
        juce::String::fromUTF8(RivetLanguage::withDecimalSeparator(formatNumber(format, argument), language).c_str()),
        false};
}

juce::String unitText(int index, bool ignoreTextStyle, float value)
{
    const RivetParameterDescription& d = parameterDescriptions().at(index);
    if (labelFor(d, value) != nullptr)
        return {};
    if (d.displayMode == RivetDisplayMode::kilo && value >= 1000.0f && d.valueKind == RivetValueKind::hertz)
        return "kHz";
    if (value >= 1000.0f && d.valueKind == RivetValueKind::milliseconds)
        return "s";
    // This look keeps the unit only beside a one-character text: "5" keeps it, "12" does not.
    // Passing false for keepZeroFormat lets a zero shortened to "0" count as one character.
    if (!ignoreTextStyle && d.lookVariant == RivetLook::sliderNamedBox
        && valueToText(index, true, 0, false, value).text.length() > 1)
        return {};
    return fromUTF8(d.unit);
}

juce::String valueTextWithUnit(const RivetAudioParameter& parameter, int language, float value)
{
    if (value == 0.0f)
        value = 0.0f;
    // Zero keeps its decimals and the look's unit rule is ignored here. A labelled value has no
    // unit, so its text ends with the blank.
    return valueToText(parameter.index, false, language, true, value).text + " "
           + unitText(parameter.index, true, value);
}
} // namespace RivetParameterText
