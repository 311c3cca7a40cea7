/*
 * Builds the editor's popup menus and carries out the item that was picked. A position in the
 * content is turned into inputs, either a target parameter or the window-wide submenus, and
 * RivetEditorMenus makes the menu from them. The menu runs asynchronously; its callback brings the
 * result id to handleMenuResult, which decodes it and passes it to the matching service. The
 * PopupInfo filled before the menu opens travels in that callback, so the action applies to what
 * was under the point then. The popupMenuShowing flag is set on showing and cleared when the
 * result arrives.
 */
#include "framework/editor/window/RivetMenuDispatcher.h"

#include "product/data/MeterElements.h"
#include "product/data/RivetEditorLayout.h"
#include "product/data/RivetLanguageLists.h"
#include "product/data/RivetParameterDescription.h"

#include "framework/editor/core/RivetClipboard.h"
#include "framework/editor/core/RivetDiagnostic.h"
#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/editor/menus/RivetEditorMenus.h"
#include "framework/editor/presets/RivetPresetView.h"
#include "framework/editor/window/RivetModalSurfaces.h"
#include "framework/processor/RivetPresetController.h"

#include <algorithm>

using namespace juce;

namespace
{
// Gives an empty string for an index outside the table or an entry without a name. The MIDI learn
// menu takes this function as its name lookup, so an index it passes needs no check beforehand.
String parameterName(int index)
{
    const auto& table = parameterDescriptions();
    if (index < 0 || size_t(index) >= table.size() || table.at(size_t(index)).name == nullptr)
        return {};
    // The name is wrapped as UTF-8 because String's plain char constructor expects ASCII and would
    // garble other characters.
    return String(CharPointer_UTF8(table.at(size_t(index)).name));
}

/// Where and how the editor's menus open: at `position` of `content` (a zero-size area on the
/// screen), item 0 visible, one column, items 22 pixels high.
PopupMenu::Options menuOptions(Component& content, Point<int> position)
{
    // JUCE wants the target area in screen coordinates. With the content's corner at (200, 100) on
    // an unscaled screen, position (30, 40) becomes (230, 140).
    const Point<int> screen = content.localPointToGlobal(position);
    return PopupMenu::Options()
        .withTargetComponent(&content)
        .withTargetScreenArea({screen.x, screen.y, 0, 0})
        .withItemThatMustBeVisible(0)
        .withMaximumNumColumns(1)
        .withStandardItemHeight(22);
}

} // namespace

RivetMenuDispatcher::RivetMenuDispatcher(Services services) : services(std::move(services)) {}

// Collected anew on each call, so text copied from the diagnostics menu describes the moment of
// copying, not the moment the menu was opened.
RivetDiagnostic::EditorFacts RivetMenuDispatcher::diagnosticFacts() const
{
    RivetDiagnostic::EditorFacts facts;
    facts.wrapperType = int(services.processor.wrapperType);
    facts.scale = services.hostScaleFactor;
    // The host configuration the timer last took from the processor: rate, block size, layouts, latency.
    if (services.hostInfo.applied)
        facts.hostInfo = services.hostInfo.fields;
    facts.presetController = services.presetController;
    facts.userPrefs = &services.preferences;
    facts.processor = &services.processor;
    return facts;
}

PopupMenu RivetMenuDispatcher::buildLanguageMenu() const
{
    return RivetEditorMenus::buildLanguageMenu(interfaceLanguages(), services.window.getLanguageIndex());
}

PopupMenu RivetMenuDispatcher::buildPreferencesMenu() const
{
    return RivetEditorMenus::buildPreferencesMenu(services.preferences, services.gpuAcceleration);
}

PopupMenu RivetMenuDispatcher::buildMidiLearnMenu()
{
    // The item may be chosen after the editor has gone. `window` is a plain reference that cannot
    // tell, so the callback asks `owner` first.
    Component::SafePointer<Component> owner(&services.owner);
    RivetEditorWindowActions& window = services.window;
    return RivetEditorMenus::buildMidiLearnMenu(window.getMidiMap(), window.isMidiLearnOn(), parameterName,
                                                [owner, &window](std::vector<RivetEditorMenus::MidiKey> keys) {
                                                    if (owner != nullptr)
                                                        window.midiClearMap(keys);
                                                });
}

PopupMenu RivetMenuDispatcher::buildDiagnosticsMenu()
{
    RivetDiagnostic::Map quick;
    RivetDiagnostic::collect(quick, diagnosticFacts(), true);
    const RivetAudioProcessor& processor = services.processor;
    return RivetDiagnostic::getPopupMenu(std::move(quick), processor.audioCpuUsage, processor.renderCpuUsage,
                                         services.lookAndFeel, [this] { copyDiagnosticsToClipboard(); });
}

void RivetMenuDispatcher::copyDiagnosticsToClipboard()
{
    RivetClipboard::copyText(RivetDiagnostic::clipboardText(diagnosticFacts(), services.processor.audioCpuUsage,
                                                            services.processor.renderCpuUsage));
}

// An index without a control still gives a target, but one that is disabled and neither lockable
// nor locked.
RivetEditorMenus::ContextTarget RivetMenuDispatcher::contextTargetFor(int index) const
{
    RivetEditorMenus::ContextTarget t;
    t.parameterIndex = index;
    t.displayName = parameterName(index);
    const auto& controls = services.controls;
    // Both upper bounds are needed: the index is used below on the control list and on the
    // description table.
    const bool known = index >= 0 && size_t(index) < controls.size() && size_t(index) < parameterDescriptions().size();
    const RivetControl* control = known ? controls[size_t(index)].get() : nullptr;
    // Starts false without a control, and the loop is then skipped. Otherwise one disabled parent
    // anywhere up the chain makes the result false.
    bool enabled = control != nullptr;
    for (const Component* c = control; c != nullptr; c = c->getParentComponent())
        enabled = enabled && c->isEnabled();
    t.controlEnabled = enabled;
    // The masterOnOff parameter and those whose `momentary` is 1 cannot be locked. `known` is
    // tested first, so at() is not reached with an index outside the table; the next line relies
    // on `lockable` in the same way for the lock states.
    t.lockable = known && index != param::masterOnOff && parameterDescriptions().at(size_t(index)).momentary != 1;
    t.locked = t.lockable && services.processor.pluginState.getParameterLockStates().at(size_t(index));
    return t;
}

// Besides returning the inputs, this fills `info` with the component and the target's parameter
// index, which handleMenuResult needs once the menu has closed.
RivetEditorMenus::ContextInputs RivetMenuDispatcher::contextMenuInputs(Point<int> position, Component* eventComponent,
                                                                       PopupInfo& info)
{
    const auto& controls = services.controls;
    const auto& presetController = services.presetController;
    RivetEditorMenus::ContextInputs in;
    info.component = dynamic_cast<RivetComponent*>(eventComponent) != nullptr ? eventComponent : nullptr;

    if (eventComponent != nullptr)
    {
        // Walked from the last focus position to the first, so where controls overlap, the one
        // later in the order becomes the target.
        const auto& order = focusOrderList();
        for (auto it = order.rbegin(); it != order.rend(); ++it)
        {
            const int index = *it;
            if (index < 0 || size_t(index) >= controls.size() || controls[size_t(index)] == nullptr)
                continue;
            RivetControl& control = *controls[size_t(index)];
            // A hidden control keeps its bounds, so without this test one that nobody can see
            // could be hit.
            if (!control.isShowing())
                continue;
            // `position` is relative to the event component and must be converted for each
            // control. The right and bottom edges are excluded: a control 40 pixels wide is hit
            // from x = 0 to 39.
            const Point<int> p = control.getLocalPoint(eventComponent, position);
            if (p.x < 0 || p.y < 0 || p.x >= control.getWidth() || p.y >= control.getHeight())
                continue;
            in.target = contextTargetFor(index);
            break;
        }
    }
    // No control under the point: the HUD's buttons (drawn over the sketch, not controls themselves).
    if (!in.target)
        for (const HUDButtonSpec& button : hudControlSpec().buttons)
        {
            const Rectangle<float>& r = button.bounds;
            const auto x = float(position.x), y = float(position.y);
            // Left and top edges count, right and bottom do not, so an edge shared by two touching
            // buttons belongs to one of them.
            if (r.getX() <= x && x < r.getRight() && r.getY() <= y && y < r.getBottom())
            {
                // A button stands for its parameter, so it gets the same kind of target as a
                // control would.
                in.target = contextTargetFor(button.parameterIndex);
                break;
            }
        }
    // With no target, the parameter index in `info` stays as the caller passed it.
    if (in.target)
        info.parameterIndex = TNWChecked<int>(in.target->parameterIndex);

    in.clipboardText = RivetClipboard::getText();
    // Without a controller, the preset fields keep their defaults.
    if (presetController != nullptr)
    {
        in.currentPresetName = presetController->getCurrentPresetName();
        in.presetModified = presetController->modified;
        in.presetsFound = !presetController->presets.empty();
        const auto& presets = presetController->presets;
        // The index is used only while there is a current preset and it lies inside the list,
        // because the subscript is not range-checked. With 5 presets, an index of 5 gives false.
        in.currentIsFactoryPreset = presetController->hasCurrentPreset
                                    && presetController->currentPresetIndex < presets.size()
                                    && presets[presetController->currentPresetIndex].sourceKind == presetSourceFactory;
    }
    // The window-wide submenus are built only when neither a control nor a button was hit.
    if (!in.target)
    {
        // With a single language there is nothing to choose, so that submenu is left out.
        if (interfaceLanguages().size() >= 2)
            in.languageMenu = buildLanguageMenu();
        in.preferencesMenu = buildPreferencesMenu();
        in.diagnosticsMenu = buildDiagnosticsMenu();
        in.midiLearnMenu = buildMidiLearnMenu();
    }
    return in;
}

void RivetMenuDispatcher::showContextMenu(Point<int> position, Component* eventComponent)
{
    PopupInfo info;
    const RivetEditorMenus::ContextInputs in = contextMenuInputs(position, eventComponent, info);
    PopupMenu::dismissAllActiveMenus();
    services.popups.popupMenuShowing = true;
    // showMenuAsync returns at once. `in` is needed only while the menu is built, whereas `info`
    // must last until the result and is therefore copied into the callback.
    RivetEditorMenus::buildContextMenu(in).showMenuAsync(menuOptions(services.content, position).withMinimumWidth(30),
                                                         makeMenuCallback(info));
}

void RivetMenuDispatcher::showPopupMenu(Point<int> position, PopupMenu menu)
{
    PopupMenu::dismissAllActiveMenus();
    services.popups.popupMenuShowing = true;
    // A menu opened this way has no click target, so its callback carries a default PopupInfo.
    menu.showMenuAsync(menuOptions(services.content, position), makeMenuCallback(PopupInfo{}));
}

// JUCE takes ownership of the returned callback, so callers must not delete it. `info` is captured
// by value because the caller's own copy is gone by the time the menu closes.
ModalComponentManager::Callback* RivetMenuDispatcher::makeMenuCallback(PopupInfo info)
{
    return ModalCallbackFunction::create(
        [owner = Component::SafePointer<Component>(&services.owner), this, info](int result) {
            if (owner != nullptr) // otherwise closed while its menu was open, and the dispatcher with it
                handleMenuResult(result, info);
        });
}

// Also runs when a menu is closed without a choice, for which JUCE reports 0. The clean-up
// therefore stands before the decoding and its early return; moved below, it would be skipped and
// popupMenuShowing would stay true.
void RivetMenuDispatcher::handleMenuResult(int result, const PopupInfo& info)
{
    for (const auto& usage : {services.processor.audioCpuUsage, services.processor.renderCpuUsage})
        if (usage != nullptr)
        {
            // Either usage object may be absent. For one that exists, its `enabled` flag goes off
            // with the menu and the last load is replaced by -1, so no old reading is left behind.
            usage->enabled.store(false);
            usage->load.store(-1.0f);
            usage->idle.store(false);
        }
    services.popups.popupMenuShowing = false;
    if (services.bannerToolbar != nullptr)
        services.bannerToolbar->resetMenuButtons();
    if (auto* component = dynamic_cast<RivetComponent*>(info.component))
        component->resetInteraction();

    const auto decoded = RivetMenuIds::decode(result);
    if (!decoded)
        return;
    // What `g` means depends on the action: a language for languageSetting, open or closed for
    // advancedPaneSetting. The toggles and window sizes do not read it.
    const int g = decoded->argument;
    switch (decoded->action)
    {
    case RivetMenuIds::copyAsUrl:
        RivetClipboard::copyText(RivetPresetUrl::getPresetUrl(services.processor));
        break;
    case RivetMenuIds::pasteFromClipboard:
        // Reads the clipboard again instead of using the text fetched when the menu was built, so
        // something copied in between is what gets applied.
        RivetPresetUrl::applyPresetUrl(services.processor, RivetClipboard::getText());
        break;
    case RivetMenuIds::resetAllToDefaults:
        services.parameterActions.resetAllToDefaults();
        break;
    case RivetMenuIds::resetMeters:
        services.parameterActions.resetMeters();
        break;
    case RivetMenuIds::resetToPreset:
        services.parameterActions.reloadCurrentPreset();
        break;
    case RivetMenuIds::createNewPreset:
        services.modalSurfaces.pushState(RivetModalState::PresetDialog, makeModalSettings(0));
        break;
    case RivetMenuIds::updatePreset:
    {
        // Same dialog as for a new preset, but with settings made for 1 instead of 0, and with
        // entry 3 replaced by the last recorded preset when there is a controller.
        RivetModalViewer::ModalSettings update = makeModalSettings(1);
        if (services.presetController != nullptr)
            update.entries[3] = var(services.presetController->getLastPresetRecorded());
        services.modalSurfaces.pushState(RivetModalState::PresetDialog, update);
        break;
    }
    case RivetMenuIds::resetToDefault:
        services.parameterActions.resetToDefault(info);
        break;
    case RivetMenuIds::showInManual:
        services.linkOpener.showInManual(info);
        break;
    case RivetMenuIds::advancedPaneSetting:
        // Any non-zero argument means open, unlike gpuSetting below, where only 1 means enabled
        // and a 2 would give the reduced setting.
        services.preferences.alwaysOpenAdvPane.set(g != 0 ? advPaneOpen : advPaneClosed);
        break;
    case RivetMenuIds::keyEntrySetting:
        services.preferenceActions.setKeyboardFocusMode(g);
        break;
    case RivetMenuIds::meteringToggle:
        services.preferenceActions.toggleMetering();
        break;
    case RivetMenuIds::scrollingToggle:
        services.preferenceActions.toggleScrollInput();
        break;
    case RivetMenuIds::tooltipsToggle:
        services.preferenceActions.toggleTooltips();
        break;
    case RivetMenuIds::granularitySetting:
        services.preferenceActions.setGranularity(g);
        break;
    case RivetMenuIds::hoverMarkersToggle:
        services.preferenceActions.toggleHoverMarkers();
        break;
    case RivetMenuIds::windowSize80:
        services.window.setWindowSizePreset(80.0f);
        break;
    case RivetMenuIds::windowSize100:
        services.window.setWindowSizePreset(100.0f);
        break;
    case RivetMenuIds::windowSize120:
        services.window.setWindowSizePreset(120.0f);
        break;
    case RivetMenuIds::windowSize140:
        services.window.setWindowSizePreset(140.0f);
        break;
    case RivetMenuIds::windowSize200:
        services.window.setWindowSizePreset(200.0f);
        break;
    case RivetMenuIds::languageSetting:
    {
        const auto& offered = interfaceLanguages();
        // Only a language that is actually offered reaches the preference; any other number is
        // dropped without effect.
        if (std::find(offered.begin(), offered.end(), g) != offered.end())
            services.preferenceActions.setLanguage(g);
        break;
    }
    case RivetMenuIds::lockWhenSwitching:
        // An element takes precedence over a parameter and may stand for several, so the toggle is
        // called for each of its parameters. The `break` inside this branch keeps the parameter
        // index from being used as well, even when the element is not in the table.
        if (info.elementId.isValid())
        {
            const auto spec = meterElements().find(info.elementId.get());
            if (spec != meterElements().end())
                for (const int index : spec->second.controlParameters)
                    services.parameterActions.toggleParameterLock(index);
            break;
        }
        if (info.parameterIndex.isValid())
            services.parameterActions.toggleParameterLock(info.parameterIndex.get());
        break;
    case RivetMenuIds::darkModeSetting:
        services.preferenceActions.setDarkMode(g);
        break;
    case RivetMenuIds::readManual:
        services.linkOpener.openManual();
        break;
    case RivetMenuIds::gpuSetting:
        services.preferences.gpuAcceleration.set(g == 1 ? gpuEnabled : gpuReduced);
        break;
    case RivetMenuIds::midiLearnToggle:
        services.window.toggleMidiLearn();
        break;
    default:
        break; // the diagnostics item has no action
    }
}
