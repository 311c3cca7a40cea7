// The system font manager on fontconfig. Typefaces are made once per (file, face index) and kept, and
// so is fontconfig's answer to each request.
#include "platform/skia/text/SkFontMgr.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace
{
int toFcWeight(int w)
{
    // fontconfig's weight scale differs from the OpenType one; it converts.
    return FcWeightFromOpenType(w);
}

int toFcWidth(int w)
{
    static constexpr int widths[] = {FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
                                     FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
                                     FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};
    return widths[w < 1 ? 0 : (w > 9 ? 8 : w - 1)];
}

class FontconfigManager final : public SkFontMgr
{
public:
    FontconfigManager() : config(FcInitLoadConfigAndFonts()) {}
    ~FontconfigManager() override
    {
        for (auto& [key, order] : fallbackOrders)
            if (order.sorted != nullptr)
                FcFontSetDestroy(order.sorted);
        if (config != nullptr)
            FcConfigDestroy(config);
    }

    // fontconfig's answers only change with its configuration, which this manager reads once, so
    // each request is matched once and its answer kept: matching costs far more than laying out the
    // text it serves (a list of a thousand preset rows matched the same two families for every row).

    sk_sp<SkTypeface> matchFamilyStyle(const char familyName[], const SkFontStyle& style) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (config == nullptr)
            return nullptr;
        const std::string& key = requestKey(familyName, style, nullptr, 0);
        if (const auto it = matches.find(key); it != matches.end())
            return it->second;
        FcPattern* pattern = makePattern(familyName, style, nullptr, 0);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        sk_sp<SkTypeface> tf;
        if (match != nullptr)
        {
            tf = typefaceOf(match);
            FcPatternDestroy(match);
        }
        matches.emplace(key, tf); // no match stays no match
        return tf;
    }

    sk_sp<SkTypeface> matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style, const char* bcp47[],
                                                int bcp47Count, SkUnichar character) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (config == nullptr || character < 0)
            return nullptr;
        const std::string& key = requestKey(familyName, style, bcp47, bcp47Count);
        auto it = fallbackOrders.find(key);
        if (it == fallbackOrders.end())
        {
            FcPattern* pattern = makePattern(familyName, style, bcp47, bcp47Count);
            FcResult result = FcResultNoMatch;
            FallbackOrder order;
            order.sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
            FcPatternDestroy(pattern);
            it = fallbackOrders.emplace(key, std::move(order)).first;
        }
        FallbackOrder& order = it->second;
        if (const auto known = order.byCharacter.find(character); known != order.byCharacter.end())
            return known->second;
        sk_sp<SkTypeface> found;
        for (int k = 0; order.sorted != nullptr && k < order.sorted->nfont && found == nullptr; ++k)
        {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(order.sorted->fonts[k], FC_CHARSET, 0, &charset) != FcResultMatch
                || !FcCharSetHasChar(charset, FcChar32(character)))
                continue;
            sk_sp<SkTypeface> tf = typefaceOf(order.sorted->fonts[k]);
            if (tf != nullptr && tf->unicharToGlyph(character) != 0)
                found = tf;
        }
        // Any text may be pasted in, so the characters kept per request are bounded; a cleared
        // list only costs the walks over the order again.
        if (order.byCharacter.size() >= maxCharactersPerRequest)
            order.byCharacter.clear();
        order.byCharacter.emplace(character, found);
        return found;
    }

private:
    static constexpr size_t maxCharactersPerRequest = 4096;

    /// The fonts in order of preference for one request, and the answer for each character asked.
    struct FallbackOrder
    {
        FcFontSet* sorted = nullptr; ///< null when fontconfig found nothing
        std::unordered_map<SkUnichar, sk_sp<SkTypeface>> byCharacter;
    };

    /// The cache key of a request, built in a buffer kept for it (under the lock): family, style and
    /// languages, each field ended by a zero byte.
    const std::string& requestKey(const char familyName[], const SkFontStyle& style, const char* bcp47[],
                                  int bcp47Count) const
    {
        keyBuffer.clear();
        if (familyName != nullptr)
            keyBuffer.append(familyName);
        keyBuffer.push_back('\0');
        for (int v : {style.weight(), style.width(), int(style.slant())})
            keyBuffer.append(std::to_string(v)).push_back('\0');
        for (int k = 0; bcp47 != nullptr && k < bcp47Count; ++k)
            if (bcp47[k] != nullptr && bcp47[k][0] != '\0')
                keyBuffer.append(bcp47[k]).push_back('\0');
        return keyBuffer;
    }

    FcPattern* makePattern(const char familyName[], const SkFontStyle& style, const char* bcp47[], int bcp47Count) const
    {
        FcPattern* pattern = FcPatternCreate();
        if (familyName != nullptr && familyName[0] != '\0')
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName));
        FcPatternAddInteger(pattern, FC_WEIGHT, toFcWeight(style.weight()));
        FcPatternAddInteger(pattern, FC_WIDTH, toFcWidth(style.width()));
        FcPatternAddInteger(pattern, FC_SLANT,
                            style.slant() == SkFontStyle::kUpright_Slant
                                ? FC_SLANT_ROMAN
                                : (style.slant() == SkFontStyle::kItalic_Slant ? FC_SLANT_ITALIC : FC_SLANT_OBLIQUE));
        for (int k = 0; bcp47 != nullptr && k < bcp47Count; ++k)
            if (bcp47[k] != nullptr && bcp47[k][0] != '\0')
                FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(bcp47[k]));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        return pattern;
    }

    /// The typeface of a matched pattern's file and index, made once.
    sk_sp<SkTypeface> typefaceOf(FcPattern* pattern) const
    {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
            return nullptr;
        FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
        const auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index & 0xFFFF);
        auto it = typefaces.find(key);
        if (it != typefaces.end())
            return it->second;
        sk_sp<SkTypeface> tf = SkTypeface::MakeFromFile(key.first.c_str(), key.second);
        typefaces.emplace(key, tf); // a file that failed stays null
        return tf;
    }

    FcConfig* config = nullptr;
    mutable std::mutex mutex;
    mutable std::map<std::pair<std::string, int>, sk_sp<SkTypeface>> typefaces;
    mutable std::unordered_map<std::string, sk_sp<SkTypeface>> matches;
    mutable std::unordered_map<std::string, FallbackOrder> fallbackOrders;
    mutable std::string keyBuffer;
};
} // namespace

sk_sp<SkFontMgr> SkFontMgr::RefDefault()
{
    static const sk_sp<SkFontMgr> manager(new FontconfigManager());
    return manager;
}

sk_sp<SkTypeface> SkFontMgr::legacyMakeTypeface(const char familyName[], SkFontStyle style) const
{
    sk_sp<SkTypeface> tf = matchFamilyStyle(familyName, style);
    return tf != nullptr ? tf : SkTypeface::MakeDefault();
}
