// Font ids of the interface's text and the family names that join a text style to its typeface.
// The text layer registers each typeface under its family name and every text run names the family
// of its font id, so this table is the one place the names are defined.
//
// Threads: constant data; any thread.
#pragma once

#include <array>
#include <string>

/// Font id 0 to 13. Other values are accepted where a font id is read and stand for id 0.
enum RivetFontId : int
{
    fontTextRegular = 0,       ///< variable text font, weight 600, width 90, slant 0
    fontTextItalic = 1,        ///< variable text font, weight 500, width 90, slant -10
    fontTextBold = 2,          ///< variable text font, weight 800, width 100, slant 0
    fontSymbols = 3,           ///< embedded numbers font
    fontNumbers = 4,           ///< embedded numbers font
    fontNumbersNarrow = 5,     ///< embedded numbers font
    fontPluginSymbols = 6,     ///< embedded symbols font
    fontTextBoldNarrow = 7,    ///< variable text font, weight 800, width 60, slant 0
    fontTextBoldNumbers = 8,   ///< variable text font, weight 800, width 50, slant 0
    fontTextNarrowest = 9,     ///< variable text font, weight 500, width 50, slant -10
    fontTextTableNumbers = 10, ///< variable text font, weight 550, width 80, slant 0; not in the collection
    fontSwissNumbers = 11,     ///< variable text font, weight 700, width 50, slant 0
    fontCustomEmbed = 12,      ///< embedded custom text font; not in the collection
    fontTextVariable = 13      ///< second text font file, without axis positions
};

/// Number of font ids.
inline constexpr int rivetFontCount = 14;

/// The family name of each font id, in font-id order. Constant data: complete before any reader runs.
inline constexpr std::array<const char*, rivetFontCount> fontFamilyNames{
    "RivetTextRegular",      "RivetTextItalic",    "RivetTextBold",       "RivetSymbols",         "RivetNumbers",
    "RivetNumbersNarrow",    "RivetPluginSymbols", "RivetTextBoldNarrow", "RivetTextBoldNumbers", "RivetTextNarrowest",
    "RivetTextTableNumbers", "RivetSwissNumbers",  "RivetCustomEmbed",    "RivetTextVariable"};

/// The family name of `fontId` (a copy); an id outside 0 to 13 gives the name of id 0.
std::string fontFamilyName(int fontId);
