// The interface's own texts in the language the user chose: the menus, tooltips, dialogs, the preset
// browser, the diagnostics panel and the few value texts a control shows in words ("Off"). The
// English text is the key. Its translation comes with the drawn labels': the translations file the
// build makes (from resources/drawing/interface-texts.json) holds them under "texts", language tag
// to English text to translated text, and the first non-English lookup merges the file into the
// drawing document. A text the file lacks, or every text when there is no file, stays English.
//
// The interface language is the process's: every editor of the plug-in reads the one Language
// preference, and the editor sets it here whenever it applies it.
//
// Threads: the language is an atomic, set on the message thread; lookups from any thread (the
// document is read as RvDrawingJSON.h says).
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace RivetInterfaceText
{
/// Sets the language index (0 English ... 9 Traditional Chinese) that `tr` translates into.
void setLanguage(int language);
/// The language index `tr` translates into (0 until an editor sets one).
int language();

/// Whether the interface language is written right to left: its texts then read from the right and
/// start at the right (RivetParagraph).
bool rightToLeft();

/// `english` in language index `language`, or `english` itself when there is no translation.
juce::String translated(const juce::String& english, int language);
/// `english` in the interface language.
inline juce::String tr(const juce::String& english) { return translated(english, language()); }
/// The same for a UTF-8 text held as std::string.
inline juce::String tr(const std::string& english) { return tr(juce::String::fromUTF8(english.c_str())); }
inline juce::String tr(const char* english) { return tr(juce::String::fromUTF8(english)); }

/// A text joined from a name and a value ("Input Gain: 0.0 dB", "Lo-Fi Noise Gain \u2014 Noise Off", a
/// tooltip) in the interface language: the whole text when it has a translation of its own, else
/// each line of a text of several lines on its own, else each side of the first ": " or
/// " \u2014 " translated apart (a value that is a file's path kept as one left-to-right run in a
/// language read right to left).
juce::String trJoined(const juce::String& english);
} // namespace RivetInterfaceText
