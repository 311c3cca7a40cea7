// The interface languages. The value is the Language preference; 12 means no language chosen.
// Each language has the tag under which the drawing description and the translations file key
// its drawn texts.
#pragma once

#include <cstddef>
#include <string>

namespace RivetLanguage
{
enum Language : int
{
    English = 0,
    Korean = 1,
    Japanese = 2,
    Portuguese = 3,
    French = 4,
    Italian = 5,
    Spanish = 6,
    Arabic = 7,
    ChineseSimplified = 8,
    ChineseTraditional = 9,
    Asemic = 10, ///< tag "zxx"
    Hebrew = 11,
    None = 12 ///< no language chosen
};

/// Whether language index `language` is written right to left (Arabic, Hebrew). Any thread.
inline bool readsRightToLeft(int language) { return language == Arabic || language == Hebrew; }

/// Whether language index `language` is written in the Japanese, Korean or Chinese scripts. Any thread.
inline bool writtenInCJK(int language)
{
    return language == Korean || language == Japanese || language == ChineseSimplified
           || language == ChineseTraditional;
}

/// Whether language index `language` writes a decimal comma (Portuguese, French, Italian, Spanish):
/// every number the interface shows in it then has the comma, as its own words do ("33,3 tours").
/// Any thread.
inline bool writesDecimalComma(int language)
{
    return language == Portuguese || language == French || language == Italian || language == Spanish;
}

/// `text` with each decimal point (a '.' between two digits) written as language index `language`
/// writes it: a comma where it writes one, else unchanged. Any thread.
inline std::string withDecimalSeparator(std::string text, int language)
{
    if (!writesDecimalComma(language))
        return text;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] == '.' && digit(text[i - 1]) && digit(text[i + 1]))
            text[i] = ',';
    return text;
}

/// The tag of language index `language`: "en", "ko", "ja", "pt", "fr", "it", "es", "ar", "zh-Hans",
/// "zh-Hant", "zxx", "he", "none" for 0 to 12, and an empty text (under which no lookup finds
/// anything) for any other index. Any thread.
inline std::string toLanguageTag(int language)
{
    static constexpr const char* tags[] = {"en", "ko",      "ja",      "pt",  "fr", "it",  "es",
                                           "ar", "zh-Hans", "zh-Hant", "zxx", "he", "none"};
    if (language < 0 || language >= int(std::size(tags)))
        return {};
    return tags[language];
}
} // namespace RivetLanguage
