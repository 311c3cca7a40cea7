// The editor's fixed layout: pane rectangles, the toolbar and task-button items, the heads-up
// button row and the keyboard focus order. The canvas is 793 by 402 logical pixels: the main pane
// is the left 457, the advanced pane the remaining 336. Rectangles are (x, y, width, height) in
// canvas coordinates; the editor truncates them to integers when it places a component.
//
// Threads: constant after the first build (also run at load); read on the message thread.
#pragma once

#include "product/data/RivetCheckedTables.h"
#include "product/data/RivetParameterDescription.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

/// The canvas: both panes side by side, in logical pixels. The editor window is the main pane
/// (with the right-hand column) while the advanced pane is closed, and the whole canvas while it is
/// open; the window scales them as one.
inline constexpr int canvasWidth = 793;
inline constexpr int canvasHeight = 402;
/// The main pane's width, the right-hand column included; the advanced pane begins there.
inline constexpr int mainPaneWidth = 457;

/// The whole canvas: the live view and the two layouts cover it.
inline juce::Rectangle<float> canvasBounds() noexcept { return {0.0f, 0.0f, float(canvasWidth), float(canvasHeight)}; }
/// The main panel that holds the main pane's controls.
inline juce::Rectangle<float> mainPanelBounds() noexcept { return {0.0f, 0.0f, 395.0f, 350.0f}; }
/// The advanced pane; elements that slide with it are visible only inside its x extent.
inline juce::Rectangle<float> advancedPaneBounds() noexcept
{
    return {float(mainPaneWidth), 0.0f, float(canvasWidth - mainPaneWidth), float(canvasHeight)};
}
/// The right-hand column and the task buttons; an element inside it is a sidebar element.
inline juce::Rectangle<float> sidebarBounds() noexcept { return {395.0f, 0.0f, 62.0f, 402.0f}; }
/// The preset browser, over the main panel.
inline juce::Rectangle<float> presetViewBounds() noexcept { return {0.0f, 0.0f, 395.0f, 350.0f}; }
/// The main toolbar.
inline juce::Rectangle<float> mainToolbarBounds() noexcept { return {0.0f, 350.0f, 395.0f, 30.0f}; }
/// The bottom strip panel and the bottom toolbar.
inline juce::Rectangle<float> bottomBarBounds() noexcept { return {0.0f, 380.0f, 395.0f, 22.0f}; }

/// Place of one toolbar item or task button, keyed by its RvTaskButtonId.
struct ToolbarItemLayout
{
    std::int32_t id = 0; ///< equal to the key
    float x = 0.0f;      ///< canvas rectangle
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::int32_t symbolSize = 0; ///< point size of the item's symbol glyph
    std::int32_t bar = 0;        ///< 0 task buttons in the sidebar, 1 main toolbar, 2 bottom toolbar
};

/// Items by id; `at(id)` throws std::out_of_range "map::at:  key not found" for a missing id.
const RivetCheckedMap<int, ToolbarItemLayout>& toolbarItemLayout();

/// One multi-state button of the heads-up row, bound to one parameter.
struct HUDButtonSpec
{
    bool onOffStates = false; ///< state 1 when the value equals the second text's value
    std::int32_t parameterIndex = 0;
    juce::Rectangle<float> bounds;
    std::vector<ParameterValueText> valueTexts; ///< one state per text
};

/// The heads-up row of buttons.
struct HUDControlSpec
{
    juce::Rectangle<float> bounds;
    std::vector<HUDButtonSpec> buttons;
};

/// The product's heads-up row: one button for "lfng", {0, "Noise On"}, {-96, "Noise Off"}.
const HUDControlSpec& hudControlSpec();

/// Parameter index at each keyboard focus position 0 to 23; the inverse of the descriptions'
/// `focusOrder`.
const std::vector<int>& focusOrderList();

/// The keyboard focus walk. From the control of parameter `current` Tab (`forward`) goes to the
/// next focus position and Shift-Tab to the previous one, both modulo 24, passing over controls
/// for which `canTakeFocus` (given a parameter index) is false; after 24 candidates it gives up,
/// so a pane where nothing can take the focus ends the walk instead of circling forever. With the
/// focus on no control (`current` negative) the walk starts at position 0 (Tab) or 23 (Shift-Tab)
/// and gives no result when that first candidate cannot take the focus. `current` above 23 throws
/// std::out_of_range "array::at". Message thread.
std::optional<int> nextFocusParameter(int current, bool forward, const std::function<bool(int)>& canTakeFocus);
