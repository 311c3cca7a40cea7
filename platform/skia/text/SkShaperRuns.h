// The shaper's itemising and shaping steps as plain functions over run lists, shared by SkShaper and
// the paragraph module. Offsets are bytes into the whole UTF-8 text.
#pragma once

#include "platform/skia/text/SkShaper.h"

#include <string>
#include <vector>

namespace SkShaperRuns
{

template <typename T>
struct Run
{
    size_t end; ///< byte just past the run
    T value;
};

/// FriBidi levels per run, and the paragraph's own level when `paragraphLevel` is given (0 left to
/// right, 1 right to left); false when FriBidi fails.
bool bidiRuns(const char* utf8, size_t length, uint8_t bidiLevel, std::vector<Run<uint8_t>>& out,
              uint8_t* paragraphLevel = nullptr);
/// Whether the text holds a strong character of that direction (a letter of a right-to-left
/// script for `rightToLeft`, else one of a left-to-right script).
bool holdsStrong(const char* utf8, size_t length, bool rightToLeft);
std::vector<Run<SkFourByteTag>> scriptRuns(const char* utf8, size_t length, SkFourByteTag defaultScript);
/// Font runs over [begin, end) (the text before begin is only context).
std::vector<Run<SkFont>> fontRuns(const char* utf8, size_t begin, size_t end, const SkFont& font,
                                  const SkFontMgr* fallback, const char* requestName, SkFontStyle requestStyle,
                                  const char* language);

/// One shaped run in logical order; glyphs in visual order within it.
struct ShapedRun
{
    SkFont font;
    uint8_t level = 0;
    size_t begin = 0, end = 0;
    std::vector<SkGlyphID> glyphs;
    std::vector<SkPoint> positions; ///< from the run's start, offsets included, y down
    std::vector<SkPoint> offsets;   ///< the glyph offsets alone
    std::vector<float> advances;
    std::vector<uint32_t> clusters; ///< byte offsets into the whole text
    float advance = 0;
};

/// Shapes text[begin, end) over the intersection of the run lists (each covering at least that range).
std::vector<ShapedRun> shape(const char* utf8, size_t length, size_t begin, size_t end,
                             const std::vector<Run<SkFont>>& fonts, const std::vector<Run<uint8_t>>& levels,
                             const std::vector<Run<SkFourByteTag>>& scripts, const char* language,
                             const SkShaper::Feature* features, size_t featureCount);

/// Visual order of runs with these levels (Unicode rule L2: reverse every sequence at each level from
/// the highest down to the lowest odd one).
std::vector<size_t> visualOrder(const std::vector<uint8_t>& levels);

/// The language of the global C++ locale, as the language iterator reports it.
std::string stdLanguage();

} // namespace SkShaperRuns
