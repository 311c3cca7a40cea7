// The product's constant texts: name, version, codes, web addresses, identifier, the paths of the
// font and translation files in the maker's shared support folder, and the alternate display names
// offered to hosts that lack the room for the full name.
//
// The version appears three times: productVersion, the folder of translationsPath and, shortened,
// the end of manualUrl; they change together.
//
// Threads: each is built on first use (and at load) and never changes; any thread may read them.
#pragma once

#include <string>
#include <vector>

/// "Halden Compressor": the editor's menu, the diagnostics heading, the preset dialogs.
const std::string& productName();
/// "3.15.0": recorded as the plug-in state's "InstantiationVersion"; diagnostics; preset URLs.
const std::string& productVersion();
/// "KT3X": the key of this product's presets in a preset file.
const std::string& productCode();
/// A fixed 36-character UUID: the current-preset key when none was recorded.
const std::string& productIdentifier();
/// The product page; its last path segment is "halden-comp". Preset URLs are built on it.
const std::string& productPageUrl();
/// The manual: the product page address followed by "/manual/3.15".
const std::string& manualUrl();
/// The maker's site: "https://tarnwell.example", the host of every address above.
const std::string& makerSiteUrl();
/// The FAQ's copy-and-paste section, the preset dialogs' "?" link.
const std::string& faqCopyPasteUrl();
/// Words that mark a clipboard text as a preset URL of this product: "halden-comp".
const std::vector<std::string>& productUrlWords();
/// The variable text font with weight, width and slant axes (macOS path; resolved by the text layer).
const std::string& variableTextFontPath();
/// The typeface of font id 13 (macOS path; resolved by the text layer).
const std::string& secondTextFontPath();
/// The face of the Japanese, Korean and Chinese letters the text fonts lack (macOS path; resolved by
/// the text layer).
const std::string& cjkTextFontPath();
/// The gzip-compressed JSON translations (macOS path; resolved by the drawing layer).
const std::string& translationsPath();
/// Six names from the longest to the shortest, "Tnw Halden Compressor 3" to "K".
const std::vector<std::string>& alternateDisplayNames();

/// A meter offered to hosts that show plug-in meters beside the track: its name and its kind, 0 to
/// 5 in the order input, output, compressor/limiter gain reduction, expander/gate gain reduction,
/// analysis, other.
struct RivetHostMeter
{
    std::string name;
    int kind = 0;
};

/// The product's host meters: one, "Gain Reduction" of kind 2.
const std::vector<RivetHostMeter>& hostMeterList();
