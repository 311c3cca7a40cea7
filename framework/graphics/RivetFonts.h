// Fonts and text styles of the interface: the typeface of each font id (embedded fonts, the variable
// text font at fixed axis positions, the second text font), kept once per process, and the text
// style record that every text-drawing part passes around.
//
// Typefaces come from three places: the embedded resources (ids 3, 4 and 5 share one typeface, 6 and
// 12 one each), the variable text font ".textv.1" in the support folder (ids 0-2 and 7-11, clones at
// the table's axis positions) and the second text font ".text2v.1" in the same folder (id 13). A file
// that cannot be opened leaves a null typeface, which draws in the default face.
//
// Letters a text's own face lacks come from the interface's font manager: the CJK face installed
// beside the text fonts (".textcjk.1") for the Japanese, Korean and Chinese letters, whatever faces
// the system has, and the system's faces (fontconfig) for everything else, the CJK face last of all.
//
// Threads: any thread; every cache entry is made once under thread-safe static initialisation.
#pragma once

#include "platform/skia/text/SkFont.h"
#include "platform/skia/text/SkFontMgr.h"

#include "framework/graphics/RivetFontFamilies.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace juce
{

/// Variation coordinates: (axis tag, value) in the order given.
using RivetFontAxes = std::vector<std::pair<SkFourByteTag, float>>;

/// What a text is drawn in.
struct RivetTextStyle
{
    int32_t fontId = 0;        ///< RivetFontId
    SkFont font;               ///< the id's typeface at `size`: subpixel anti-aliased, unhinted
    float size = 0;            ///< logical pixels
    uint32_t colour = 0;       ///< ARGB fill
    int32_t alignment = 0;     ///< 0 left, 1 centre, 2 right
    uint32_t strokeColour = 0; ///< ARGB outline
    int32_t strokeWidth = 0;   ///< outline width in logical pixels; 0 draws none
};

/// The typeface of a font id, made on first use and kept; null when its file failed to open.
/// Ids outside 1 to 13 give id 0's.
sk_sp<SkTypeface> typefaceForFont(int fontId);

/// The variable text font at (wght, wdth, slnt); null when its file cannot be opened. On macOS 10.7
/// to 10.14 the file's default instance. Fills the cache only.
sk_sp<SkTypeface> makeTextFontInstance(float wght, float wdth, float slnt);

/// The typeface of an embedded font's bytes (copied).
sk_sp<SkTypeface> makeTypefaceFromData(const void* data, size_t size);

/// A text style of the id's typeface, cloned at `axes` when given (a null typeface stays null).
RivetTextStyle makeFont(int fontId, uint32_t colour, int alignment, uint32_t strokeColour, int strokeWidth, float size,
                        const RivetFontAxes& axes = {});

/// The installed CJK face, made on first use and kept; null when its file is missing.
sk_sp<SkTypeface> cjkTypeface();

/// Whether `c` is a letter or sign of the Japanese, Korean or Chinese scripts (Han, kana, Hangul,
/// Bopomofo, their punctuation and the full-width forms).
bool isCjkCharacter(SkUnichar c);

/// The font manager every shaped text and paragraph of the interface falls back through: for a CJK
/// character the installed CJK face first, for any other the system's faces first, then the other.
/// Made once; any thread.
sk_sp<SkFontMgr> interfaceFontManager();

/// The smallest window size (80 %): a text that must stay readable holds its floor there.
inline constexpr float smallestInterfaceScale = 0.8f;

/// The label floor of language index `language`: the least size, in pixels on the screen, at which
/// its labels read (8 px; 8.5 px in Arabic, whose letters stand small beside capitals of the same
/// size).
float labelFloorPixels(int language);

/// The least size, in the interface's own pixels, of a text that holds the label floor at every window
/// size: the floor at the smallest size.
inline float readableTextSize(int language) { return labelFloorPixels(language) / smallestInterfaceScale; }

/// True on macOS 10.7 to 10.14, where the variable font's instances are not used.
bool usesDefaultVariableInstance();

} // namespace juce
