// Result ids of the editor's menus. Every item's id packs an action number (1 to 29) and one
// argument (0 or more) with the Cantor pairing, so one static dispatcher can run any item after its
// menu closed, whatever menu it came from.
//
// Threads: any (pure functions).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace RivetMenuIds
{
/// The highest action number the dispatcher knows.
inline constexpr int lastAction = 29;

/// The id of the item for `action` with `argument`: (a + g)(a + g + 1) / 2 + g.
constexpr int itemId(int action, int argument) noexcept
{
    return (action + argument) * (action + argument + 1) / 2 + argument;
}

struct Decoded
{
    int action = 0;
    int argument = 0;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

/// The action and argument of a menu result, or nothing for a dismissed menu (0), any other result
/// that is not positive, and one whose action lies outside 1 to 29. The diagonal index is found in
/// single precision (exact for every id in use); a result far beyond them may land on a neighbouring
/// diagonal, which then shows as a negative argument or action and is refused the same way.
inline std::optional<Decoded> decode(int result) noexcept
{
    if (result <= 0)
        return std::nullopt;
    const float r = static_cast<float>(result);
    const auto e = static_cast<std::int64_t>(std::floor((std::sqrt(8.0f * r + 1.0f) - 1.0f) * 0.5f));
    const std::int64_t g = static_cast<std::int64_t>(result) - e * (e + 1) / 2;
    const std::int64_t a = e - g;
    if (g < 0 || a < 1 || a > lastAction)
        return std::nullopt;
    return Decoded{static_cast<int>(a), static_cast<int>(g)};
}
} // namespace RivetMenuIds
