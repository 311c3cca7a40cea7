/*
 * A map finds the laid-out paragraphs, and a deque of the same keys remembers the order they were
 * made in. The two must change together, or eviction would miss entries.
 */
#include "framework/graphics/RivetTextLayoutCache.h"

#include "framework/graphics/RivetInterfaceText.h"

#include <tuple>
#include <utility>

namespace juce
{

namespace
{
constexpr float layoutWidthForCaches = 300.0f;
} // namespace

bool TextLayoutKey::operator<(const TextLayoutKey& o) const
{
    return std::tie(text, style.fontId, style.size, style.colour, style.alignment, rightToLeft)
           < std::tie(o.text, o.style.fontId, o.style.size, o.style.colour, o.style.alignment, o.rightToLeft);
}

RivetParagraph& TextLayoutCache::get(const std::string& text, const RivetTextStyle& style)
{
    TextLayoutKey key{text, style, RivetInterfaceText::rightToLeft()};
    auto it = entries.find(key);
    if (it != entries.end())
        return it->second;
    // Room is made before inserting: with capacity 2 and A, B held, asking for C drops A, even if
    // A was just used.
    if (int(entries.size()) >= capacity && !order.empty())
    {
        entries.erase(order.front());
        order.pop_front();
    }
    RivetParagraph& p = entries[key];
    p.reset(false);
    p.addText(text, style);
    p.layout(layoutWidthForCaches);
    order.push_back(std::move(key));
    return p;
}

} // namespace juce
