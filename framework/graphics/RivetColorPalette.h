// RivetColorPalette: colour ids (sorted) and their ARGB values (0xAARRGGBB). The set of ids is fixed
// at construction; values change in place, atomically, so painters on the render thread look
// colours up without locks while the message thread changes them. Adding an id means building a new
// palette (copy on write).
//
// Threads: lookups and in-place stores from any thread, lock-free.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace juce
{

using RivetColourPairs = std::vector<std::pair<int, uint32_t>>;

class RivetColorPalette
{
public:
    /// Ids sorted ascending with duplicates kept; each pair's colour is stored at the first position of
    /// its id, so with a repeated id the last pair wins and the extra positions stay 0 (unreachable).
    explicit RivetColorPalette(const RivetColourPairs& pairs);

    /// (id, colour) for every position, in id order.
    RivetColourPairs toPairs() const;
    /// True when the palette has the id.
    bool contains(int id) const { return indexOf(id) >= 0; }
    /// Writes the id's colour to `colour` and returns true; false (nothing written) when absent.
    bool lookup(int id, uint32_t& colour) const;
    /// The id's colour, or 0 when absent.
    uint32_t find(int id) const;
    /// Stores the colour of an id the palette has (atomic, in place); false when absent.
    bool store(int id, uint32_t colour);

    std::vector<int> ids;
    std::unique_ptr<std::atomic<uint32_t>[]> colours;

private:
    /// Position of the first entry of the id (binary lower-bound search), or -1.
    long indexOf(int id) const;
};

} // namespace juce
