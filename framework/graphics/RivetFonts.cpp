/*
 * Turns a font id into a typeface and then into a complete text style. Text ids become instances
 * of one variable font file, cut at the positions in a table, while the symbol, number and custom
 * ids come from data embedded in the binary. Each typeface is created on first request and held in
 * a function-local static, so later requests share it. A separate font manager handles fallback
 * for single characters, weighing an installed CJK face against the system's fonts.
 */
#include "framework/graphics/RivetFonts.h"

#include "platform/paths/TNWSupportPaths.h"

#include "product/data/RivetProductInfo.h"

#include "framework/graphics/language/RivetLanguage.h"

#include <BinaryData.h>
#include <juce_core/juce_core.h>

namespace juce
{

namespace
{
constexpr SkFourByteTag wghtTag = SkSetFourByteTag('w', 'g', 'h', 't');
constexpr SkFourByteTag wdthTag = SkSetFourByteTag('w', 'd', 't', 'h');
constexpr SkFourByteTag slntTag = SkSetFourByteTag('s', 'l', 'n', 't');

// The position struct only points at the coordinates, so the vector must stay alive until
// makeClone has returned.
sk_sp<SkTypeface> cloneAt(const SkTypeface& typeface, const RivetFontAxes& axes)
{
    std::vector<SkFontArguments::VariationPosition::Coordinate> coords;
    for (const auto& [tag, value] : axes)
        coords.push_back({tag, value});
    return typeface.makeClone(
        SkFontArguments().setVariationDesignPosition({coords.data(), int(coords.size())}).setCollectionIndex(0));
}

// Font ids 3, 4 and 5 share this one typeface; they differ only in id and family name.
sk_sp<SkTypeface> numbersTypeface()
{
    static const sk_sp<SkTypeface> tf =
        makeTypefaceFromData(BinaryData::TnwNumbersCompressed_ttf, size_t(BinaryData::TnwNumbersCompressed_ttfSize));
    return tf;
}
} // namespace

// JUCE keeps the macOS release in the low byte: 7 to 14 stand for 10.7 to 10.14, and 10.15 gives
// 15. On those releases axis positions are not applied, so the ids cut from the variable font
// share its default look.
bool usesDefaultVariableInstance()
{
    const auto os = SystemStats::getOperatingSystemType();
    if ((os & SystemStats::MacOSX) == 0)
        return false;
    const int minor = os & 0xFF;
    return minor >= 7 && minor <= 14;
}

// Copies the bytes, so the caller may release its buffer afterwards. Data that cannot be read as a
// font gives null.
sk_sp<SkTypeface> makeTypefaceFromData(const void* data, size_t size)
{
    return SkTypeface::MakeFromData(SkData::MakeWithCopy(data, size), 0);
}

// Opens the font file on every call; textInstance() does the caching.
sk_sp<SkTypeface> makeTextFontInstance(float wght, float wdth, float slnt)
{
    const std::string path = resolveSupportPath(variableTextFontPath());
    sk_sp<SkTypeface> file = SkTypeface::MakeFromFile(path.c_str(), 0);
    if (file == nullptr || usesDefaultVariableInstance())
        return file; // a missing file has nothing to clone: the entry stays null
    return cloneAt(*file, {{wghtTag, wght}, {wdthTag, wdth}, {slntTag, slnt}});
}

namespace
{
/// Axis positions (wght, wdth, slnt) of the ids that are instances of the variable text font.
struct TextAxes
{
    float wght, wdth, slnt;
};
// Rows stand in font-id order, so id 7 reads {800, 60, 0}. The empty rows belong to ids that
// typefaceForFont() serves from another source; they only keep the later rows at the right index.
constexpr TextAxes textAxes[rivetFontCount] = {
    {600, 90, 0}, {500, 90, -10}, {800, 100, 0},  {},           {},           {}, {},
    {800, 60, 0}, {800, 50, 0},   {500, 50, -10}, {550, 80, 0}, {700, 50, 0}, {}, {},
};

/// One cache entry per variable-font id, made on first use.
template <int Id>
sk_sp<SkTypeface> textInstance()
{
    // A null result is cached too: a font file that was missing at the first request stays missing
    // until the process restarts.
    static const sk_sp<SkTypeface> tf = makeTextFontInstance(textAxes[Id].wght, textAxes[Id].wdth, textAxes[Id].slnt);
    return tf;
}
} // namespace

// An unknown id, such as -1 or 99, falls through to the regular text font, matching the fallback
// in fontFamilyName(). The result can be null when a font file fails to load, so callers must
// check before dereferencing it.
sk_sp<SkTypeface> typefaceForFont(int fontId)
{
    switch (fontId)
    {
    case fontTextItalic:
        return textInstance<fontTextItalic>();
    case fontTextBold:
        return textInstance<fontTextBold>();
    case fontSymbols:
    case fontNumbers:
    case fontNumbersNarrow:
        return numbersTypeface();
    case fontPluginSymbols:
    {
        static const sk_sp<SkTypeface> tf =
            makeTypefaceFromData(BinaryData::PluginSymbols_otf, size_t(BinaryData::PluginSymbols_otfSize));
        return tf;
    }
    case fontTextBoldNarrow:
        return textInstance<fontTextBoldNarrow>();
    case fontTextBoldNumbers:
        return textInstance<fontTextBoldNumbers>();
    case fontTextNarrowest:
        return textInstance<fontTextNarrowest>();
    case fontTextTableNumbers:
        return textInstance<fontTextTableNumbers>();
    case fontSwissNumbers:
        return textInstance<fontSwissNumbers>();
    case fontCustomEmbed:
    {
        static const sk_sp<SkTypeface> tf =
            makeTypefaceFromData(BinaryData::CustomEmbedFont_ttf, size_t(BinaryData::CustomEmbedFont_ttfSize));
        return tf;
    }
    case fontTextVariable:
    {
        // The second text font is used as stored, without axis positions.
        static const sk_sp<SkTypeface> tf =
            SkTypeface::MakeFromFile(resolveSupportPath(secondTextFontPath()).c_str(), 0);
        return tf;
    }
    default:
        return textInstance<fontTextRegular>();
    }
}

float labelFloorPixels(int language) { return language == RivetLanguage::Arabic ? 8.5f : 8.0f; }

// Null when the file cannot be opened; the outcome of the first call is kept.
sk_sp<SkTypeface> cjkTypeface()
{
    static const sk_sp<SkTypeface> tf = SkTypeface::MakeFromFile(resolveSupportPath(cjkTextFontPath()).c_str(), 0);
    return tf;
}

// Both ends of a range count as inside. U+3042 matches the 0x3000 row, while U+0041 matches none
// and returns false.
bool isCjkCharacter(SkUnichar c)
{
    static constexpr std::pair<SkUnichar, SkUnichar> blocks[] = {
        {0x1100, 0x11FF},   // Hangul Jamo
        {0x2E80, 0x2FFF},   // CJK and Kangxi radicals, ideographic description
        {0x3000, 0x33FF},   // CJK punctuation, kana, Bopomofo, Hangul compatibility, enclosed, compatibility
        {0x3400, 0x4DBF},   // CJK extension A
        {0x4E00, 0x9FFF},   // CJK unified ideographs
        {0xA960, 0xA97F},   // Hangul Jamo extended A
        {0xAC00, 0xD7FF},   // Hangul syllables, Jamo extended B
        {0xF900, 0xFAFF},   // CJK compatibility ideographs
        {0xFE30, 0xFE4F},   // CJK compatibility forms
        {0xFF00, 0xFFEF},   // half-width and full-width forms
        {0x20000, 0x3134F}, // CJK extensions B to G
    };
    for (const auto& [first, last] : blocks)
        if (c >= first && c <= last)
            return true;
    return false;
}

namespace
{
/// The system's faces, with the installed CJK face put first for the CJK scripts and last for the rest.
class InterfaceFontManager final : public SkFontMgr
{
public:
    sk_sp<SkTypeface> matchFamilyStyle(const char familyName[], const SkFontStyle& style) const override
    {
        return system->matchFamilyStyle(familyName, style);
    }

    sk_sp<SkTypeface> matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style, const char* bcp47[],
                                                int bcp47Count, SkUnichar c) const override
    {
        const sk_sp<SkTypeface> cjk = cjkTypeface();
        // Glyph 0 is the font's missing-glyph slot, so a nonzero result means the face can draw
        // the character.
        const bool cjkHasIt = cjk != nullptr && cjk->unicharToGlyph(c) != 0;
        if (cjkHasIt && isCjkCharacter(c))
            return cjk;
        // Reached by non-CJK characters and by CJK ones the installed face lacks. The installed
        // face is then the last resort, used only when the system finds nothing.
        if (sk_sp<SkTypeface> tf = system->matchFamilyStyleCharacter(familyName, style, bcp47, bcp47Count, c))
            return tf;
        return cjkHasIt ? cjk : nullptr;
    }

private:
    const sk_sp<SkFontMgr> system = SkFontMgr::RefDefault();
};
} // namespace

sk_sp<SkFontMgr> interfaceFontManager()
{
    static const sk_sp<SkFontMgr> manager(new InterfaceFontManager());
    return manager;
}

// The style keeps the id exactly as passed, even an unknown one, while its typeface is already the
// resolved one. Nonempty axes cut a fresh clone on each call, which is not cached.
RivetTextStyle makeFont(int fontId, uint32_t colour, int alignment, uint32_t strokeColour, int strokeWidth, float size,
                        const RivetFontAxes& axes)
{
    RivetTextStyle style;
    style.fontId = fontId;
    style.size = size;
    style.colour = colour;
    style.alignment = alignment;
    style.strokeColour = strokeColour;
    style.strokeWidth = strokeWidth;
    sk_sp<SkTypeface> typeface = typefaceForFont(fontId);
    // Skipped for a null typeface, which cannot be cloned, and on the macOS releases that stay
    // with the default instance.
    if (!axes.empty() && typeface != nullptr && !usesDefaultVariableInstance())
        typeface = cloneAt(*typeface, axes);
    style.font = SkFont(std::move(typeface), size);
    style.font.setEdging(SkFont::Edging::kSubpixelAntiAlias);
    // Without hinting and with subpixel positioning, glyphs keep fractional advances, so text
    // width scales evenly with size instead of snapping to whole pixels.
    style.font.setHinting(SkFontHinting::kNone);
    style.font.setSubpixel(true);
    return style;
}

} // namespace juce
