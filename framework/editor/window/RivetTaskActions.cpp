/*
 * Routes a click or key to the service that carries it out. The slots turn raw button ids into
 * RvTaskButtonId and pass them to one handler per kind of click; ids a handler does not list do
 * nothing. The A/B keys go through the same handler as the A/B buttons, so the toolbar is updated
 * the same way for both. Preset stepping and zooming are worked out here, and each zoom path ends
 * in applyZoom, which keeps the stored percentage in step with the window.
 */
#include "framework/editor/window/RivetTaskActions.h"

#include "product/data/RivetEditorLayout.h"

#include "framework/editor/core/RivetClipboard.h"
#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/editor/core/RivetWindowSize.h"

#include <algorithm>

using namespace juce;

namespace
{
/// The menu of a banner button opens at the top-left corner of the button's rectangle.
Point<int> buttonOrigin(RvTaskButtonId id)
{
    const ToolbarItemLayout& item = toolbarItemLayout().at(int(id));
    return {int(item.x), int(item.y)};
}

/// The context menu a task button opens starts at the bottom-left corner of the button's rectangle.
Point<int> buttonBottomLeft(RvTaskButtonId id)
{
    const ToolbarItemLayout& item = toolbarItemLayout().at(int(id));
    // The sum is taken before the fraction is cut off: y 10.5 and height 20.5 give 31, not 30.
    return {int(item.x), int(item.y + item.height)};
}
} // namespace

void RivetTaskActions::toolbarButtonClicked(unsigned int state, unsigned int id)
{
    handleTaskButton(RvTaskButtonId(id), int(state));
}

void RivetTaskActions::toolbarButtonAltClicked(unsigned int id) { handleTaskButtonAltClick(RvTaskButtonId(id)); }

void RivetTaskActions::toolbarButtonCommandClicked(unsigned int id)
{
    handleTaskButtonCommandClick(RvTaskButtonId(id));
}

void RivetTaskActions::taskButtonClicked(unsigned int state, unsigned int id)
{
    handleTaskButtons(RvTaskButtonId(id), int(state));
}

void RivetTaskActions::handleTaskButton(RvTaskButtonId id, int state)
{
    RivetAudioProcessor& processor = services.processor;
    RivetMenuDispatcher& menus = services.menus;
    switch (id)
    {
    case taskUndo:
        processor.undoManager.undo();
        break;
    case taskRedo:
        processor.undoManager.redo();
        break;
    case taskPrevPreset:
        stepPreset(-1);
        break;
    case taskNextPreset:
        stepPreset(1);
        break;
    case taskPresets:
        // The presets button alternates between two states, so 1 means this click is to open the
        // browser and 0 that it is to close it.
        if (state == 1)
            services.modalSurfaces.setState(RivetModalState::PresetBrowser, true, {});
        else
            services.modalSurfaces.popState();
        break;
    case taskToggleA:
    case taskToggleB:
    case taskCopyAB:
    {
        // The A and B buttons make the same call, so neither picks a side by itself; only the copy
        // button passes true. A result of 1 is shown as B active.
        const auto& presetController = services.presetController;
        const String key = presetController != nullptr ? presetController->getLastPresetRecorded() : String();
        const int32_t ab = processor.parameterManager.toggleAB(key, id == taskCopyAB);
        services.mainToolbar->setABState(ab == 1);
        break;
    }
    case taskPreferences:
        menus.showPopupMenu(buttonOrigin(id), menus.buildPreferencesMenu());
        break;
    case taskDiagnostics:
        menus.showPopupMenu(buttonOrigin(id), menus.buildDiagnosticsMenu());
        break;
    case taskManual:
        services.linkOpener.openManual();
        break;
    case taskLanguage:
        menus.showPopupMenu(buttonOrigin(id), menus.buildLanguageMenu());
        break;
    case taskSettingsURL:
        services.linkOpener.openLink(RivetPresetUrl::getPresetUrl(processor));
        break;
    case taskZoomIn:
        zoomStep(true);
        break;
    case taskZoomOut:
        zoomStep(false);
        break;
    case taskMidiLearn:
        menus.showPopupMenu(buttonOrigin(id), menus.buildMidiLearnMenu());
        break;
    default:
        break;
    }
}

void RivetTaskActions::handleTaskButtonAltClick(RvTaskButtonId id)
{
    if (id == taskZoomIn || id == taskZoomOut)
        applyZoom(1.0f, 100);
    else if (id == taskPresets)
        services.parameterActions.reloadCurrentPreset();
}

void RivetTaskActions::handleTaskButtonCommandClick(RvTaskButtonId id)
{
    if (id == taskZoomOut)
        applyZoom(0.79999995f, 80); // just below 0.8, so that 80 % never rounds up past the step
    else if (id == taskZoomIn)
        applyZoom(2.0f, 200);
    else if (id == taskSettingsURL)
        RivetClipboard::copyText(RivetPresetUrl::getPresetUrl(services.processor));
}

void RivetTaskActions::handleTaskButtons(RvTaskButtonId id, int flag)
{
    switch (id)
    {
    case taskAdvancedControls:
        services.window.setAdvancedPaneOpen(flag != 0, false);
        break;
    case taskShowPluginOptions:
        services.menus.showContextMenu(buttonBottomLeft(id), nullptr);
        break;
    case taskGetCurrentSettings:
        services.linkOpener.openLink(RivetPresetUrl::getPresetUrl(services.processor));
        break;
    default:
        break;
    }
}

void RivetTaskActions::handleABAction(RivetControl::ABAction action)
{
    // The state 0 passed here is not read for these ids, and taskToggleB would have the same
    // effect as taskToggleA.
    if (action == RivetControl::switchAB)
        handleTaskButton(taskToggleA, 0);
    else if (action == RivetControl::copyActiveSide)
        handleTaskButton(taskCopyAB, 0);
}

void RivetTaskActions::stepPreset(int direction)
{
    const auto& presetController = services.presetController;
    // An empty list has to be ruled out first: count - 1 below would wrap round to the largest
    // unsigned value.
    if (presetController == nullptr || !presetController->hasCurrentPreset || presetController->presets.empty())
        return;
    const auto count = unsigned(presetController->presets.size());
    // An index past the end counts as the last preset: with 5 presets, index 9 becomes 4, from
    // which next gives 0 and previous 3. From 0, previous wraps to 4.
    const unsigned current = std::min(presetController->currentPresetIndex, count - 1);
    const unsigned next =
        direction < 0 ? (current == 0 ? count - 1 : current - 1) : (current + 1 >= count ? 0 : current + 1);
    presetController->recallPreset(next, 1, true);
}

void RivetTaskActions::zoomStep(bool larger)
{
    const EditorWidthLimits limits = editorWidthLimits(int(services.processor.wrapperType));
    const int baseWidth = editorBaseWidth(services.window.isAdvancedPaneOpen());
    const WindowSizeSteps steps =
        getWindowSizeSteps(services.preferences.uiScale.value, limits.minWidth, limits.maxWidth, baseWidth);
    // The percentage is rounded first and the scale derived from it, so both name the same size: a
    // step rounded to 120 gives scale 1.2 and stores 120.
    const int percent = roundPercent(larger ? steps.larger : steps.smaller);
    applyZoom(float(percent) / 100.0f, percent);
}

// Scale and percentage come separately because they can differ slightly: the 80 % step passes
// 0.79999995 but stores 80. When the size is refused the old percentage stays, so the next
// zoomStep still starts from the last accepted one.
void RivetTaskActions::applyZoom(float scale, int percent)
{
    // The preference follows only a size the host accepted.
    if (services.window.applyScale(services.window.isAdvancedPaneOpen(), scale))
    {
        services.preferences.uiScale.set(percent);
        services.lookAndFeel.uiScalePercent.store(percent);
    }
}
