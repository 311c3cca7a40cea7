#include "product/data/RivetLanguageLists.h"

namespace
{
[[maybe_unused]] const bool builtAtLoad = (allLanguages(), interfaceLanguages(), true);
} // namespace

const std::vector<int>& allLanguages()
{
    // English, Spanish, Portuguese, French, Italian, Korean, Japanese, Arabic, Hebrew,
    // Simplified Chinese, Traditional Chinese, "zxx", none.
    static const std::vector<int> languages{0, 6, 3, 4, 5, 1, 2, 7, 11, 8, 9, 10, 12};
    return languages;
}

const std::vector<int>& interfaceLanguages()
{
    // English, Spanish, Portuguese, French, Italian, Arabic, Korean, Japanese,
    // Simplified Chinese, Traditional Chinese. Hebrew, "zxx" and none are not offered.
    static const std::vector<int> languages{0, 6, 3, 4, 5, 7, 1, 2, 8, 9};
    return languages;
}
