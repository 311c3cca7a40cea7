#include "framework/editor/core/RivetPresetUrl.h"

#include "product/data/RivetParameterDescription.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/processor/RivetAudioProcessor.h"
#include "framework/processor/RivetPresetController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace RivetPresetUrl
{

std::string formatNumber(double value)
{
    // to_chars' general form with precision 6 is printf's %g in the C locale: six significant
    // digits, exponent form below 1e-4 and from 1e6, trailing zeros and a bare point dropped.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

PlainValues collectPlainValues(const RivetAudioProcessor& processor)
{
    PlainValues values{};
    for (int i = 0; i < parameterCount; ++i)
        values[size_t(i)] = processor.parameters[size_t(i)] != nullptr
                                ? processor.parameters[size_t(i)]->plainValue()
                                : parameterDescriptions().at(size_t(i)).defaultValue;
    return values;
}

juce::String makePresetUrl(const PlainValues& values)
{
    std::string query = "?";
    const auto& descriptions = parameterDescriptions();
    for (int i = 1; i < parameterCount; ++i)
    {
        const RivetParameterDescription& d = descriptions.at(size_t(i));
        const float v = values[size_t(i)];
        if (v == d.defaultValue) // a NaN never equals and is always written
            continue;
        // A value that follows its source is implied by the source while the condition holds.
        if (d.followsSource && d.conditionParameter >= 0 && d.conditionParameter < parameterCount
            && values[size_t(d.conditionParameter)] > 0.0f)
            continue;
        if (d.identifiers.empty() || d.identifiers.front() == nullptr)
            continue;
        query += d.identifiers.front();
        query += '=';
        query += formatNumber(double(v));
        query += '&';
    }
    std::string url = productPageUrl() + "/" + productVersion();
    if (query.size() >= 2)
        url += query.substr(0, query.size() - 1);
    return juce::String::fromUTF8(url.c_str());
}

juce::String getPresetUrl(const RivetAudioProcessor& processor) { return makePresetUrl(collectPlainValues(processor)); }

float plainToNormalised(int index, float plain)
{
    if (index < 0 || index >= parameterCount)
        return 0.0f;
    return normalisedFromPlain(index, plain);
}

namespace
{
/// Splits like StringArray::addTokens with the double quote as quote character: separators inside
/// quotes do not split, empty pieces are kept, an empty text gives none.
juce::StringArray split(const juce::String& text, const char* separator)
{
    juce::StringArray pieces;
    pieces.addTokens(text, separator, "\"");
    return pieces;
}

/// `text`'s bytes with every malformed UTF-8 sequence (stray continuation bytes, overlong forms,
/// surrogates, values above U+10FFFF, cut-off sequences) replaced by U+FFFD. JUCE's tokenizer decodes
/// malformed bytes leniently (a stray 0xBF reads as '?') and then steps back over them by another
/// rule, which can end a token before its start: pasted bytes must be well-formed before splitting.
juce::String wellFormed(const juce::String& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.toRawUTF8());
    const size_t n = text.getNumBytesAsUTF8();
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        const unsigned char b = bytes[i];
        size_t length = 0;
        uint32_t cp = 0, minimum = 0;
        if (b < 0x80)
            length = 1, cp = b;
        else if (b >= 0xC2 && b <= 0xDF)
            length = 2, cp = b & 0x1Fu, minimum = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, cp = b & 0x0Fu, minimum = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, cp = b & 0x07u, minimum = 0x10000;
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k)
        {
            valid = (bytes[i + k] & 0xC0u) == 0x80u;
            cp = (cp << 6) | (bytes[i + k] & 0x3Fu);
        }
        valid = valid && cp >= minimum && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (valid)
        {
            out.append(reinterpret_cast<const char*>(bytes + i), length);
            i += length;
        }
        else
        {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return juce::String::fromUTF8(out.data(), int(out.size()));
}

/// A double beyond the float range becomes the infinity of its sign (the plain conversion is undefined).
float toFloat(double v)
{
    if (std::isfinite(v) && std::abs(v) > double(std::numeric_limits<float>::max()))
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(v);
}

void setAndNotify(RivetAudioParameter& parameter, float normalised)
{
    // A pasted text may map to a non-finite or out-of-range value (the logarithmic scales give -inf
    // for 0 and NaN below it): the host is only ever handed a value within 0 to 1.
    if (std::isnan(normalised))
        normalised = parameter.getDefaultValue();
    normalised = std::clamp(normalised, 0.0f, 1.0f);
    parameter.setValue(normalised);
    parameter.sendValueChangedMessageToListeners(normalised);
}
} // namespace

void applyPresetUrl(RivetAudioProcessor& processor, const juce::String& text)
{
    const auto& descriptions = parameterDescriptions();
    std::map<juce::String, int> lookup;
    for (int i = 0; i < parameterCount; ++i)
        for (const char* identifier : descriptions.at(size_t(i)).identifiers)
            if (identifier != nullptr)
                lookup[juce::String(identifier)] = i;

    const juce::String previousKey =
        processor.presetController != nullptr ? processor.presetController->getLastPresetRecorded() : juce::String();
    processor.parameterManager.beginPresetChange(previousKey);

    std::array<bool, parameterCount> named{};
    // A preset URL is a few hundred bytes; a longer text is no preset URL and names no parameter
    // (splitting megabytes of separators would only cost memory).
    const juce::String safeText = text.getNumBytesAsUTF8() <= maximumTextBytes ? wellFormed(text) : juce::String();
    const juce::StringArray pieces = split(safeText, "?");
    const juce::String query = pieces.size() > 1 ? pieces[1] : juce::String();

    auto applyItems = [&](const char* itemSeparator, const char* valueSeparator) {
        for (const juce::String& item : split(query, itemSeparator))
        {
            const juce::StringArray parts = split(item, valueSeparator);
            const juce::String key = parts.size() > 0 ? parts[0] : juce::String();
            const juce::String valueText = parts.size() > 1 ? parts[1] : juce::String();
            const auto found = lookup.find(key);
            if (found == lookup.end())
                continue;
            const int index = found->second;
            auto* parameter = processor.parameters[size_t(index)];
            if (parameter == nullptr)
                continue;
            named[size_t(index)] = true;
            auto p = valueText.getCharPointer();
            const double plain = juce::CharacterFunctions::readDoubleValue(p);
            setAndNotify(*parameter, plainToNormalised(index, toFloat(plain)));
        }
    };
    if (query.isNotEmpty())
    {
        applyItems("&", "=");
        applyItems("/", ":");
    }

    for (int i = 0; i < parameterCount; ++i)
        if (!named[size_t(i)] && processor.parameters[size_t(i)] != nullptr)
            setAndNotify(*processor.parameters[size_t(i)],
                         plainToNormalised(i, descriptions.at(size_t(i)).defaultValue));

    processor.parameterManager.endPresetChange("");
}

} // namespace RivetPresetUrl
