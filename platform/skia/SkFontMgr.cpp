// The system font manager on fontconfig. Typefaces are made once per (file, face index) and kept.
#include "SkFontMgr.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace
{
int toFcWeight(int w)
{
    // fontconfig's weight scale differs from the OpenType one; it converts.
    return FcWeightFromOpenType(w);
}

// Maps a 1 to 9 width class onto fontconfig's named widths by table position, clamping
// out-of-range input to the nearest end: 5 reads index 4, FC_WIDTH_NORMAL, while 0 reads index 0
// and 12 reads index 8.
int toFcWidth(int w)
{
    static constexpr int widths[] = {FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
                                     FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
                                     FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};
    return widths[w < 1 ? 0 : (w > 9 ? 8 : w - 1)];
}

// Both match methods take the mutex for their whole run, and it covers the fontconfig calls as
// well as the typeface map. The private helpers rely on that lock being held and must not take it
// themselves, since std::mutex is not recursive.
class FontconfigManager final : public SkFontMgr
{
public:
    // The configuration belongs to this object. It stays null when fontconfig fails to load, and
    // both match methods then return null.
    FontconfigManager() : config(FcInitLoadConfigAndFonts()) {}
    ~FontconfigManager() override
    {
        if (config != nullptr)
            FcConfigDestroy(config);
    }

    sk_sp<SkTypeface> matchFamilyStyle(const char familyName[], const SkFontStyle& style) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (config == nullptr)
            return nullptr;
        FcPattern* pattern = makePattern(familyName, style, nullptr, 0);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        // The match is a pattern of its own, so the request can go now; the match has to be
        // destroyed separately.
        FcPatternDestroy(pattern);
        if (match == nullptr)
            return nullptr;
        sk_sp<SkTypeface> tf = typefaceOf(match);
        FcPatternDestroy(match);
        return tf;
    }

    sk_sp<SkTypeface> matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style,
                                                const char* bcp47[], int bcp47Count,
                                                SkUnichar character) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (config == nullptr || character < 0)
            return nullptr;
        FcPattern* pattern = makePattern(familyName, style, bcp47, bcp47Count);
        FcResult result = FcResultNoMatch;
        // Candidates come back closest first. The FcTrue trims fonts that add no characters beyond
        // those of the fonts before them.
        FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
        if (sorted == nullptr)
            return nullptr;
        sk_sp<SkTypeface> found;
        for (int k = 0; k < sorted->nfont && found == nullptr; ++k)
        {
            // Borrowed from the font's pattern, so it is not destroyed here.
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[k], FC_CHARSET, 0, &charset) != FcResultMatch
                || !FcCharSetHasChar(charset, FcChar32(character)))
                continue;
            sk_sp<SkTypeface> tf = typefaceOf(sorted->fonts[k]);
            // The charset only nominates a font; the opened typeface must also map the character
            // to a nonzero glyph, otherwise the search moves on to the next candidate.
            if (tf != nullptr && tf->unicharToGlyph(character) != 0)
                found = tf;
        }
        FcFontSetDestroy(sorted);
        return found;
    }

private:
    // Builds the request for a match; the caller destroys it. A null or empty family adds no name,
    // leaving the choice to the substitutions below.
    FcPattern* makePattern(const char familyName[], const SkFontStyle& style, const char* bcp47[],
                           int bcp47Count) const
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
        // Fontconfig expects both substitutions before a match or sort, with the configuration's
        // rules applied ahead of the defaults.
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
        // Copies the path, because the string fontconfig returned lives inside the pattern. The
        // mask keeps the face number and drops the upper bits, where fontconfig puts a variable
        // font's named instance: 0x20001 becomes face 1.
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
};
} // namespace

sk_sp<SkFontMgr> SkFontMgr::RefDefault()
{
    // Built on the first call, under C++'s thread-safe static initialization, and shared by later
    // callers.
    static const sk_sp<SkFontMgr> manager(new FontconfigManager());
    return manager;
}

sk_sp<SkTypeface> SkFontMgr::legacyMakeTypeface(const char familyName[], SkFontStyle style) const
{
    sk_sp<SkTypeface> tf = matchFamilyStyle(familyName, style);
    return tf != nullptr ? tf : SkTypeface::MakeDefault();
}
