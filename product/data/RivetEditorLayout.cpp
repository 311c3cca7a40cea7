/*
 * Holds the editor's fixed tables and walks the keyboard focus. Each table is a function-local
 * static behind an accessor that returns a const reference, so callers share one copy. The walk
 * finds a parameter's position through the parameter descriptions, steps from there, and maps
 * positions back to parameters through the order list.
 */
#include "product/data/RivetEditorLayout.h"

namespace
{
// The comma operator discards the references and leaves true; the calls matter because they build
// the tables during static initialisation.
[[maybe_unused]] const bool builtAtLoad = (toolbarItemLayout(), hudControlSpec(), focusOrderList(), true);
} // namespace

// Each key is repeated as its row's id and must stay equal to it; id 1 has no row, so at(1)
// throws.
const RivetCheckedMap<int, ToolbarItemLayout>& toolbarItemLayout()
{
    // id, x, y, width, height, symbol size, bar
    static const RivetCheckedMap<int, ToolbarItemLayout> table{{
        {0, {0, 406, 280, 40, 40, 26, 0}},   // "Advanced Controls"
        {2, {2, 399, 362, 54, 38, 46, 0}},   // "Show Plugin Options"
        {3, {3, 395, 0, 62, 62, 62, 0}},     // "Get Current Settings"
        {4, {4, 5, 350, 25, 30, 13, 1}},     // "Undo"
        {5, {5, 30, 350, 25, 30, 13, 1}},    // "Redo"
        {6, {6, 60, 350, 25, 30, 15, 1}},    // "Prev Preset"
        {7, {7, 85, 350, 221, 30, 13, 1}},   // "Presets"
        {8, {8, 306, 350, 25, 30, 15, 1}},   // "Next Preset"
        {9, {9, 335, 353, 21, 24, 15, 1}},   // "Toggle A/B" (A)
        {10, {10, 356, 353, 14, 24, 15, 1}}, // the A/B copy button
        {11, {11, 370, 353, 21, 24, 15, 1}}, // "Toggle A/B" (B)
        {12, {12, 86, 380, 19, 22, 14, 2}},  // "Preferences"
        {13, {13, 105, 380, 19, 22, 14, 2}}, // "Diagnostics"
        {14, {14, 124, 380, 19, 22, 14, 2}}, // "Manual"
        {15, {15, 162, 380, 19, 22, 14, 2}}, // "Language"
        {16, {16, 143, 380, 19, 22, 14, 2}}, // "Settings URL"
        {17, {17, 367, 380, 24, 22, 14, 2}}, // "Zoom"
        {18, {18, 343, 380, 24, 22, 14, 2}}, // "Zoom"
        {19, {19, 181, 380, 19, 22, 14, 2}}, // "MIDI Learn"
    }};
    return table;
}

const HUDControlSpec& hudControlSpec()
{
    static const HUDControlSpec spec{
        {403.0f, 130.0f, 46.0f, 26.0f},
        {HUDButtonSpec{true, 13, {403.0f, 130.0f, 46.0f, 26.0f}, {{0.0f, "Noise On"}, {-96.0f, "Noise Off"}}}}};
    return spec;
}

const std::vector<int>& focusOrderList()
{
    // Parameter 0 has focusOrder 6, so it stands at position 6; a change here needs the same
    // change there.
    static const std::vector<int> list{1,  2,  3,  4,  5,  6,  0,  7,  8,  9,  10, 12,
                                       11, 13, 15, 14, 18, 19, 20, 17, 16, 21, 22, 23};
    return list;
}

std::optional<int> nextFocusParameter(int current, bool forward, const std::function<bool(int)>& canTakeFocus)
{
    const auto& order = focusOrderList();
    const int count = static_cast<int>(order.size());
    // Adding count before subtracting 1 keeps the remainder from going negative: backwards from 0,
    // (0 + 24 - 1) % 24 = 23.
    const auto advance = [&](int position) {
        return forward ? (position + 1) % count : (position + count - 1) % count;
    };

    if (current < 0)
    {
        const int parameter = order[static_cast<std::size_t>(forward ? 0 : count - 1)];
        if (canTakeFocus(parameter))
            return parameter;
        return std::nullopt;
    }

    int position = parameterDescriptions().at(current).focusOrder;
    // The step comes before the test, so `current` itself is the last candidate and is returned
    // when only it can take the focus.
    for (int candidate = 0; candidate < count; ++candidate)
    {
        position = advance(position);
        const int parameter = order[static_cast<std::size_t>(position)];
        if (canTakeFocus(parameter))
            return parameter;
    }
    return std::nullopt;
}
