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
/// The action numbers: what the dispatcher runs for an item, whatever menu holds it. 10 and 26
/// (the diagnostics item) run nothing.
enum Action : int
{
    copyAsUrl = 1,
    pasteFromClipboard = 2,
    resetAllToDefaults = 3,
    resetMeters = 4,
    resetToPreset = 5,
    createNewPreset = 6,
    updatePreset = 7,
    resetToDefault = 8,
    showInManual = 9,
    advancedPaneSetting = 11, ///< argument: 1 always open, 0 closed
    keyEntrySetting = 12,     ///< argument: the keyboard focus mode
    meteringToggle = 13,
    scrollingToggle = 14,
    tooltipsToggle = 15,
    granularitySetting = 16, ///< argument: the granularity
    hoverMarkersToggle = 17,
    windowSize80 = 18, ///< 18 to 22: the window sizes 80, 100, 120, 140 and 200 %
    windowSize100 = 19,
    windowSize120 = 20,
    windowSize140 = 21,
    windowSize200 = 22,
    languageSetting = 23, ///< argument: the language
    lockWhenSwitching = 24,
    darkModeSetting = 25, ///< argument: the dark mode setting
    diagnostics = 26,
    readManual = 27,
    gpuSetting = 28, ///< argument: 1 enabled, 0 reduced
    midiLearnToggle = 29,
};

/// The highest action number the dispatcher knows.
inline constexpr int lastAction = midiLearnToggle;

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
