/*
 * Colours are looked up by position: a binary search finds an id's index in the sorted id list,
 * and the same index selects its atomic in a parallel array. The constructor fills both, and later
 * reads and writes by id go through that search, so the id list must keep its order and length.
 */
#include "framework/graphics/RivetColorPalette.h"

#include <algorithm>

namespace juce
{

RivetColorPalette::RivetColorPalette(const RivetColourPairs& pairs)
{
    ids.reserve(pairs.size());
    for (const auto& p : pairs)
        ids.push_back(p.first);
    std::sort(ids.begin(), ids.end());
    colours.reset(new std::atomic<uint32_t>[ids.size()]);
    for (size_t i = 0; i < ids.size(); ++i)
        colours[i].store(0);
    // Pairs (7, A), (3, B), (7, C) give ids 3, 7, 7; C replaces A at position 1.
    for (const auto& p : pairs)
        colours[size_t(indexOf(p.first))].store(p.second);
}

long RivetColorPalette::indexOf(int id) const
{
    const auto it = std::lower_bound(ids.begin(), ids.end(), id);
    return it != ids.end() && *it == id ? long(it - ids.begin()) : -1;
}

RivetColourPairs RivetColorPalette::toPairs() const
{
    RivetColourPairs pairs;
    pairs.reserve(ids.size());
    // Each load is separate, so a concurrent store can show up in part of the result.
    for (size_t i = 0; i < ids.size(); ++i)
        pairs.emplace_back(ids[i], colours[i].load());
    return pairs;
}

bool RivetColorPalette::lookup(int id, uint32_t& colour) const
{
    const long i = indexOf(id);
    if (i < 0)
        return false;
    colour = colours[size_t(i)].load();
    return true;
}

uint32_t RivetColorPalette::find(int id) const
{
    uint32_t c = 0;
    lookup(id, c);
    return c;
}

bool RivetColorPalette::store(int id, uint32_t colour)
{
    const long i = indexOf(id);
    if (i < 0)
        return false;
    colours[size_t(i)].store(colour);
    return true;
}

} // namespace juce
