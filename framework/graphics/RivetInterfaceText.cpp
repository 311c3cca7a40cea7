/*
 * Looks up interface texts by their English wording in the shared drawing document and gives back
 * the English at every miss. trJoined builds on that lookup: it tries the whole text, then each
 * line, then the two sides of a joint, so the most specific translation wins.
 */
#include "framework/graphics/RivetInterfaceText.h"

#include "framework/graphics/RvDrawingJSON.h"
#include "framework/graphics/language/RivetLanguage.h"

#include <atomic>

namespace RivetInterfaceText
{
namespace
{
std::atomic<int> interfaceLanguage{RivetLanguage::English};
} // namespace

void setLanguage(int language) { interfaceLanguage.store(language); }

int language() { return interfaceLanguage.load(); }

bool rightToLeft() { return RivetLanguage::readsRightToLeft(language()); }

juce::String translated(const juce::String& english, int language)
{
    if (language == RivetLanguage::English || english.isEmpty())
        return english;
    const std::shared_ptr<juce::RvDrawingJSON> drawing = juce::RvDrawingJSON::getShared();
    // Has to come before document(), so that the document fetched includes the translations.
    drawing->mergeTranslationsOnce();
    const juce::RvDrawingJSON::Document document = drawing->document();
    const nlohmann::json& texts = juce::rvLookup(*document, {"texts", RivetLanguage::toLanguageTag(language)});
    if (!texts.is_object())
        return english;
    const auto found = texts.find(english.toStdString());
    // An empty entry counts as missing, or the label would be blank.
    if (found == texts.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        return english;
    return juce::String::fromUTF8(found->get_ref<const std::string&>().c_str());
}

juce::String trJoined(const juce::String& english)
{
    const int language = RivetInterfaceText::language();
    const juce::String whole = translated(english, language);
    if (whole != english)
        return whole;
    if (english.containsChar('\n'))
    {
        juce::StringArray lines;
        lines.addTokens(english, "\n", {});
        // A single line holds no line break, so this recursion goes one level deep.
        for (juce::String& line : lines)
            line = trJoined(line);
        return lines.joinIntoString("\n");
    }
    // The colon is tried before the dash, and `at > 0` refuses a joint with no name before it.
    // "Input Gain: 0.0 dB" is looked up as "Input Gain" and "0.0 dB"; a side without an entry
    // comes back as it was.
    for (const juce::String& joint : {juce::String(": "), juce::String(juce::CharPointer_UTF8(" \xe2\x80\x94 "))})
        if (const int at = english.indexOf(joint); at > 0)
        {
            juce::String value = translated(english.substring(at + joint.length()), language);
            // A file's path read right to left would take its leading '/' to the other end: it is
            // isolated as a left-to-right run (U+2066 ... U+2069).
            if (RivetLanguage::readsRightToLeft(language) && value.startsWithChar('/'))
                value = juce::String(juce::CharPointer_UTF8("\xe2\x81\xa6")) + value
                        + juce::String(juce::CharPointer_UTF8("\xe2\x81\xa9"));
            return translated(english.substring(0, at), language) + joint + value;
        }
    return english;
}
} // namespace RivetInterfaceText
