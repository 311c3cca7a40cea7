// The editor's menus: the context menu for what lies under the mouse, the Language, Preferences
// and MIDI Learn menus, showing them, and the one dispatcher every menu result goes through.
#include "RivetAudioProcessorEditor.h"

#include "RivetClipboard.h"
#include "RivetEditorMenus.h"
#include "RivetPresetUrl.h"

#include <RivetEditorLayout.h>
#include <MeterElements.h>
#include <RivetLanguageLists.h>
#include <RivetParameterDescription.h>
#include <RivetPresetController.h>
#include <RivetPresetView.h>

#include <algorithm>

using namespace juce;

namespace
{
// Gives an empty string for an index outside the description table or an entry without a name, so
// callers need no range check of their own. The negative test comes first because the cast to
// size_t would turn -1 into a huge value.
String parameterName(int index)
{
    const auto& table = parameterDescriptions();
    if (index < 0 || size_t(index) >= table.size() || table.at(size_t(index)).name == nullptr)
        return {};
    // The table's bytes are wrapped as UTF-8 because juce::String treats a plain char pointer as
    // ASCII, which would garble accented or non-Latin names.
    return String(CharPointer_UTF8(table.at(size_t(index)).name));
}

/// Where and how the editor's menus open: at `position` of `content` (a zero-size area on the
/// screen), item 0 visible, one column, items 22 pixels high.
PopupMenu::Options menuOptions(Component& content, Point<int> position)
{
    const Point<int> screen = content.localPointToGlobal(position);
    // The order of the two target calls matters: withTargetComponent also sets the target area to
    // the component's whole screen bounds, and withTargetScreenArea then replaces that with the
    // single point.
    return PopupMenu::Options()
        .withTargetComponent(&content)
        .withTargetScreenArea({screen.x, screen.y, 0, 0})
        .withItemThatMustBeVisible(0)
        .withMaximumNumColumns(1)
        .withStandardItemHeight(22);
}
} // namespace

PopupMenu RivetAudioProcessorEditor::buildLanguageMenu() const
{
    return RivetEditorMenus::buildLanguageMenu(interfaceLanguages(), getLanguageIndex());
}

PopupMenu RivetAudioProcessorEditor::buildPreferencesMenu() const
{
    return RivetEditorMenus::buildPreferencesMenu(preferences, gpuAcceleration);
}

PopupMenu RivetAudioProcessorEditor::buildMidiLearnMenu()
{
    // The menu can outlive the editor, so its callback holds a SafePointer, which turns null when
    // the editor is deleted, instead of a bare this.
    SafePointer<RivetAudioProcessorEditor> self(this);
    return RivetEditorMenus::buildMidiLearnMenu(midiMap, midiLearnOn, parameterName,
                                                [self](std::vector<RivetEditorMenus::MidiKey> keys) {
                                                    if (self != nullptr)
                                                        self->midiClearMap(keys);
                                                });
}

// Describes one parameter for the context menu. Any index is accepted: one without a description
// or a control slot yields a target that is disabled and not lockable.
RivetEditorMenus::ContextTarget RivetAudioProcessorEditor::contextTargetFor(int index) const
{
    RivetEditorMenus::ContextTarget t;
    t.parameterIndex = index;
    t.displayName = parameterName(index);
    const bool known = index >= 0 && size_t(index) < controls.size() && size_t(index) < parameterDescriptions().size();
    const RivetControl* control = known ? controls[size_t(index)].get() : nullptr;
    bool enabled = control != nullptr;
    // A control counts as enabled only if it and every parent up to the top are enabled. With no
    // control the loop does not run and the flag stays false.
    for (const Component* c = control; c != nullptr; c = c->getParentComponent())
        enabled = enabled && c->isEnabled();
    t.controlEnabled = enabled;
    // Parameter 0 and momentary parameters can't be locked.
    t.lockable = known && index != 0 && parameterDescriptions().at(size_t(index)).momentary != 1;
    // The short-circuit keeps an index that is not lockable, such as -1, away from the lock state
    // lookup.
    t.locked = t.lockable && processor->pluginState.getParameterLockStates().at(size_t(index));
    return t;
}

// Collects what the context menu is built from and fills info with what handleMenuResult needs
// later. Whether a target is found decides the menu's kind: the general submenus are built only
// without one.
RivetEditorMenus::ContextInputs RivetAudioProcessorEditor::contextMenuInputs(Point<int> position,
                                                                             Component* eventComponent,
                                                                             PopupInfo& info)
{
    RivetEditorMenus::ContextInputs in;
    // Only a RivetComponent is remembered, since handleMenuResult resets the interaction of that
    // type alone.
    info.component = dynamic_cast<RivetComponent*>(eventComponent) != nullptr ? eventComponent : nullptr;

    if (eventComponent != nullptr)
    {
        const auto& order = focusOrderList();
        // Walks the focus order backwards, so where controls overlap the one latest in that order
        // wins.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
        {
            const int index = *it;
            if (index < 0 || size_t(index) >= controls.size() || controls[size_t(index)] == nullptr)
                continue;
            RivetControl& control = *controls[size_t(index)];
            if (!control.isShowing())
                continue;
            // The position is relative to the component that got the event, so it is converted
            // into each control's own coordinates before the bounds test.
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
            // Left and top edges belong to the button, right and bottom do not: bounds from x 10
            // to 30 take 10 but not 30, so two adjoining buttons never both match.
            if (r.getX() <= x && x < r.getRight() && r.getY() <= y && y < r.getBottom())
            {
                in.target = contextTargetFor(button.parameterIndex);
                break;
            }
        }
    if (in.target)
        info.parameterIndex = TNWChecked<int>(in.target->parameterIndex);

    in.clipboardText = RivetClipboard::getText();
    if (presetController != nullptr)
    {
        in.currentPresetName = presetController->getCurrentPresetName();
        in.presetModified = presetController->modified;
        const auto& presets = presetController->presets;
        // The index is checked against the list size before the list is read, so a stale index or
        // an empty list simply counts as not a factory preset.
        in.currentIsFactoryPreset = presetController->hasCurrentPreset
                                    && presetController->currentPresetIndex < presets.size()
                                    && presets[presetController->currentPresetIndex].sourceKind == presetSourceFactory;
    }
    if (!in.target)
    {
        // With fewer than two languages there is nothing to choose, and the submenu is left unset.
        if (interfaceLanguages().size() >= 2)
            in.languageMenu = buildLanguageMenu();
        in.preferencesMenu = buildPreferencesMenu();
        in.diagnosticsMenu = buildDiagnosticsMenu();
        in.midiLearnMenu = buildMidiLearnMenu();
    }
    return in;
}

void RivetAudioProcessorEditor::showContextMenu(Point<int> position, Component* eventComponent)
{
    PopupInfo info;
    const RivetEditorMenus::ContextInputs in = contextMenuInputs(position, eventComponent, info);
    PopupMenu::dismissAllActiveMenus();
    popupMenuShowing = true;
    // The call returns at once and info travels by value with the callback. forComponent tracks
    // the editor weakly and passes null if it has been deleted by the time the menu closes.
    RivetEditorMenus::buildContextMenu(in).showMenuAsync(
        menuOptions(content, position).withMinimumWidth(30),
        ModalCallbackFunction::forComponent(handleMenuResult, this, info));
}

void RivetAudioProcessorEditor::showPopupMenu(Point<int> position, PopupMenu menu)
{
    PopupMenu::dismissAllActiveMenus();
    popupMenuShowing = true;
    // These menus are not opened on a control, so the callback gets a default PopupInfo with no
    // component to reset.
    menu.showMenuAsync(menuOptions(content, position),
                       ModalCallbackFunction::forComponent(handleMenuResult, this, PopupInfo{}));
}

// Runs for a dismissed menu too, with result 0. The clean-up therefore comes before decoding, or
// closing a menu without a choice would leave popupMenuShowing set and the buttons unreset.
void RivetAudioProcessorEditor::handleMenuResult(int result, RivetAudioProcessorEditor* editor, PopupInfo info)
{
    if (editor == nullptr)
        return; // closed while its menu was open
    for (const auto& usage : {editor->audioUsage, editor->gpuUsage})
        if (usage != nullptr)
        {
            usage->enabled.store(false);
            usage->load.store(-1.0f);
        }
    editor->popupMenuShowing = false;
    if (editor->bannerToolbar != nullptr)
        editor->bannerToolbar->resetMenuButtons();
    if (auto* component = dynamic_cast<RivetComponent*>(info.component))
        component->resetInteraction();

    // Undoes the pairing of RivetMenuIds::itemId. Action 23 with argument 8 has the id 31 * 32 / 2
    // + 8 = 504; decoding finds diagonal 31, then argument 504 - 496 = 8 and action 31 - 8 = 23.
    const auto decoded = RivetMenuIds::decode(result);
    if (!decoded)
        return;
    // The argument's meaning depends on the action: a flag for 11, a language value for 23, a mode
    // for 28. Actions that take none ignore it.
    const int g = decoded->argument;
    switch (decoded->action)
    {
    case 1: RivetClipboard::copyText(RivetPresetUrl::getPresetUrl(*editor->processor)); break;
    case 2: RivetPresetUrl::applyPresetUrl(*editor->processor, RivetClipboard::getText()); break;
    case 3: editor->resetAllToDefaults(); break;
    case 4: editor->resetMeters(); break;
    case 5: editor->reloadCurrentPreset(); break;
    case 6: editor->pushModalState(RivetModalState::PresetDialog, makeModalSettings(0)); break;
    case 7:
    {
        ModalSettings update = makeModalSettings(1);
        // Entry 3 is replaced by the last recorded preset; without a preset controller the entry
        // keeps what makeModalSettings(1) put there.
        if (editor->presetController != nullptr)
            update.entries[3] = var(editor->presetController->getLastPresetRecorded());
        editor->pushModalState(RivetModalState::PresetDialog, update);
        break;
    }
    case 8: editor->resetToDefault(info); break;
    case 9: editor->showInManual(info); break;
    case 11: editor->preferences.alwaysOpenAdvPane.set(g != 0 ? advPaneOpen : advPaneClosed); break;
    case 12: editor->setKeyboardFocusMode(g); break;
    case 13: editor->toggleMetering(); break;
    case 14: editor->toggleScrollInput(); break;
    case 15: editor->toggleTooltips(); break;
    case 16: editor->setGranularity(g); break;
    case 17: editor->toggleHoverMarkers(); break;
    case 18: editor->setWindowSizePreset(80.0f); break;
    case 19: editor->setWindowSizePreset(100.0f); break;
    case 20: editor->setWindowSizePreset(120.0f); break;
    case 21: editor->setWindowSizePreset(140.0f); break;
    case 22: editor->setWindowSizePreset(200.0f); break;
    case 23:
    {
        const auto& offered = interfaceLanguages();
        // A language is set only if the interface offers it at this moment, so any other argument
        // changes nothing.
        if (std::find(offered.begin(), offered.end(), g) != offered.end())
            editor->setLanguage(g);
        break;
    }
    case 24:
        // A valid element takes precedence over the parameter: the lock is toggled for each
        // parameter the element controls, and the break skips the single-parameter case even when
        // the element is not in the table.
        if (info.elementId.isValid())
        {
            const auto spec = meterElements().find(info.elementId.get());
            if (spec != meterElements().end())
                for (const int index : spec->second.controlParameters)
                    editor->toggleParameterLock(index);
            break;
        }
        if (info.parameterIndex.isValid())
            editor->toggleParameterLock(info.parameterIndex.get());
        break;
    case 25: editor->setDarkMode(g); break;
    case 27: editor->openManual(); break;
    // Only argument 1 enables full acceleration; every other value selects the reduced setting.
    case 28: editor->preferences.gpuAcceleration.set(g == 1 ? gpuEnabled : gpuReduced); break;
    case 29: editor->toggleMidiLearn(); break;
    // Action 10 passes decode, which accepts 1 to 29, and also ends here without effect.
    default: break; // 26 (the diagnostics item) has no action
    }
}
