// The interface languages. The value is the Language preference; 12 means no language chosen.
// Language tags, by value: "en", "ko", "ja", "pt", "fr", "it", "es", "ar", "zh-Hans", "zh-Hant",
// "zxx", "he", "none".
#pragma once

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
    None = 12    ///< no language chosen
};
} // namespace RivetLanguage
