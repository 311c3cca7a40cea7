// TextLayoutCache: laid-out texts kept for the look and feel's tooltips and popup-menu items, keyed
// by the text, its style and the interface's reading direction, the oldest dropped first.
//
// Threads: message thread only.
#pragma once

#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetParagraph.h"

#include <deque>
#include <map>
#include <string>

namespace juce
{

/// A laid-out text's cache key: the text, then font id, size, colour and alignment (the style's font,
/// stroke colour and stroke width take no part), then the interface's reading direction.
struct TextLayoutKey
{
    std::string text;
    RivetTextStyle style;
    bool rightToLeft = false;
    bool operator<(const TextLayoutKey& o) const;
};

/// Laid-out texts, first in first out, at most `capacity`. Message thread only.
class TextLayoutCache
{
public:
    explicit TextLayoutCache(int capacityLimit) : capacity(capacityLimit) {}
    /// The paragraph of (text, style), laid out at width 300; made (and the oldest entry dropped when
    /// full) on a miss. A hit does not change the order. Valid until the next get.
    RivetParagraph& get(const std::string& text, const RivetTextStyle& style);

    int capacity;
    std::deque<TextLayoutKey> order;
    std::map<TextLayoutKey, RivetParagraph> entries;
};

} // namespace juce
