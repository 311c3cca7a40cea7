// The editor's menu actions: preferences applied to the views, parameter resets and locks, the
// meters' reset, the manual and the links. Message thread.
#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/editor/core/RivetUrlLauncher.h"

#include "product/data/MeterElements.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

using namespace juce;

namespace
{
// The renderer paints these layouts into its cached background on the render thread without the
// message thread's lock, so a new language and theme must go through the data mover: both are
// staged, then published together. Writing to the layout directly would race with that painting.
void publishLayout(RivetLayoutComponent& layout, int language, int theme)
{
    layout.dataMover.staging.language = language;
    layout.dataMover.staging.theme = theme;
    layout.dataMover.publish();
    layout.repaint();
}

// The description holds the default in plain units while the parameter takes a normalised value,
// hence the conversion. setValue() alone tells no listener, so the same value is then sent to
// them. An index outside the tables, a negative one included, throws from at().
void setToDefault(RivetAudioProcessor& processor, int index)
{
    const float plain = parameterDescriptions().at(size_t(index)).defaultValue;
    RivetAudioParameter& parameter = *processor.parameters.at(size_t(index));
    const float v = normalisedFromPlain(index, plain);
    parameter.setValue(v);
    parameter.sendValueChangedMessageToListeners(v);
}
} // namespace

void RivetAudioProcessorEditor::setLanguage(int language)
{
    preferences.language.set(RivetLanguage::Language(language));
    // Read after the preference is set, so the views below get the index the editor resolves to
    // and not the raw argument.
    const int effective = getLanguageIndex();
    RivetInterfaceText::setLanguage(effective);
    const int theme = themeNumber();
    sketch.setLanguage(effective);
    publishLayout(mainLayout, effective, theme);
    publishLayout(advancedLayout, effective, theme);
    hud->loadLabels(unsigned(effective));
    for (auto& c : controls)
        if (c != nullptr)
            c->applyLanguageAndTheme({effective, theme}, preferences.hoverMarkers.value != 0);
    // Raised after both layouts are published. The render thread clears this flag as it starts to
    // paint, so raising it earlier could cache a background with the old texts and leave nothing
    // to ask for another.
    renderer.backgroundDirty = true;
}

void RivetAudioProcessorEditor::setDarkMode(int mode)
{
    preferences.darkMode.set(DarkMode(mode));
    const int theme = themeNumber();
    // The language does not change here, but layouts and controls take language and theme as a
    // pair, so the current one is passed along.
    const int language = getLanguageIndex();
    sketch.setDarkTheme(theme);
    publishLayout(mainLayout, language, theme);
    publishLayout(advancedLayout, language, theme);
    lookAndFeel->setTheme(theme);
    taskButtons->applyTheme(theme);
    // Must follow setTheme(): components told of the change may read their colours from the
    // look-and-feel straight away.
    sendLookAndFeelChange();
    for (auto& c : controls)
        if (c != nullptr)
            c->applyLanguageAndTheme({language, theme}, preferences.hoverMarkers.value != 0);
    renderer.backgroundDirty = true;
}

void RivetAudioProcessorEditor::setGranularity(int granularity)
{
    preferences.granularity.set(Granularity(granularity));
    // Controls hold only 1 or 0: a granularity of 1 stays 1 and any other value becomes 0. The
    // sketch gets the number unchanged.
    for (auto& c : controls)
        if (c != nullptr)
            c->granularity.store(granularity == 1 ? 1 : 0);
    sketch.setGranularity(granularity);
}

void RivetAudioProcessorEditor::setKeyboardFocusMode(int mode)
{
    preferences.doubleClickKeyEntry.set(DoubleClickKeyEntry(mode));
    setWantsKeyboardFocus(mode != 1);
    // Refusing focus from now on does not take away focus already held, so it is given up here.
    // The parent test leaves alone a focused component outside this editor.
    if (mode == 1)
        if (Component* focused = Component::getCurrentlyFocusedComponent();
            focused != nullptr && (focused == this || isParentOf(focused)))
            focused->giveAwayKeyboardFocus();
    RivetControlFactory::applyFocusMode(controls, mode);
    sketch.setFocusMode(mode);
    sketch.setMouseClickGrabsKeyboardFocus(mode != 1);
}

void RivetAudioProcessorEditor::toggleMetering()
{
    const bool on = preferences.metering.value == 0;
    preferences.metering.set(on ? meteringEnabled : meteringDisabled);
    sketch.setMetering(on);
}

void RivetAudioProcessorEditor::toggleScrollInput()
{
    const bool wasOn = preferences.scrolling.value != 0;
    preferences.scrolling.set(wasOn ? scrollingDisabled : scrollingEnabled);
    for (auto& c : controls)
        if (c != nullptr)
        {
            // Switching on reaches only the control types that take the wheel; switching off
            // stores false in every control.
            const int kind = parameterDescriptions().at(c->parameterIndex).controlType;
            c->scrollEnabled.store(!wasOn && RivetControlType::takesScrollWheel(kind));
        }
}

void RivetAudioProcessorEditor::toggleTooltips()
{
    const bool on = preferences.tooltips.value == 0;
    preferences.tooltips.set(on ? tooltipsEnabled : tooltipsDisabled);
    for (auto& c : controls)
        if (c != nullptr)
            c->tooltipsEnabled.store(on);
    // The casts give both toolbars one pointer type, which the braced list needs to deduce its
    // element type.
    for (RivetToolbar* bar : {static_cast<RivetToolbar*>(mainToolbar.get()), static_cast<RivetToolbar*>(bannerToolbar.get())})
        for (auto& [id, b] : bar->buttons)
            b->tooltipsEnabled = on;
    for (auto& [id, b] : taskButtons->buttons)
        b->tooltipsEnabled = on;
    // The HUD's buttons and the modal viewer's Dismiss button read the preference only when made.
    if (hud != nullptr)
        for (auto& b : hud->buttons)
            b->tooltipsEnabled = on;
    if (modalViewer != nullptr && modalViewer->dismissButton != nullptr)
        modalViewer->dismissButton->tooltipsEnabled = on;
}

void RivetAudioProcessorEditor::toggleHoverMarkers()
{
    preferences.hoverMarkers.set(preferences.hoverMarkers.value == 0 ? hoverMarkersEnabled : hoverMarkersDisabled);
    // The marker setting travels with language and theme in one call, so those two are sent again
    // unchanged.
    for (auto& c : controls)
        if (c != nullptr)
            c->applyLanguageAndTheme({getLanguageIndex(), themeNumber()}, preferences.hoverMarkers.value != 0);
}

// A meter element takes precedence over a parameter: its popup resets each parameter listed for
// that element and stops there. A popup with neither id changes nothing.
void RivetAudioProcessorEditor::resetToDefault(const PopupInfo& info)
{
    if (info.elementId.isValid())
    {
        for (const int index : meterElements().at(info.elementId.get()).controlParameters)
            setToDefault(*processor, index);
        return;
    }
    if (info.parameterIndex.isValid())
        setToDefault(*processor, info.parameterIndex.get());
}

// Flips one entry in the full set of locks and stores the set before applying it.
// applyParameterLocks() may store it again if a control refuses the lock.
void RivetAudioProcessorEditor::toggleParameterLock(int index)
{
    const RivetParameterDescription& d = parameterDescriptions().at(size_t(index));
    if (index == param::masterOnOff || d.momentary == 1)
        return;
    RivetPluginState::LockStates locks = processor->pluginState.getParameterLockStates();
    locks.at(size_t(index)) = !locks.at(size_t(index));
    processor->pluginState.setParameterLockStates(locks);
    applyParameterLocks(locks);
}

void RivetAudioProcessorEditor::resetAllToDefaults()
{
    if (presetController != nullptr)
        presetController->recallPreset(presetController->defaultPresetIndex, 1, true);
    // The locks are cleared after the recall, which therefore runs with the old ones still in
    // place. This happens even without a preset controller.
    processor->pluginState.setParameterLockStates({});
    applyParameterLocks(processor->pluginState.getParameterLockStates());
}

void RivetAudioProcessorEditor::applyParameterLocks(RivetPluginState::LockStates locks)
{
    // The control decides which parameters take a lock (never 0 nor a momentary one); what its
    // marker shows afterwards is what gets stored, so the stored locks always match the screen.
    RivetPluginState::LockStates shown = locks;
    // For example, if locks[5] is true but control 5 refuses it, shown[5] reads back false, the
    // sets differ and the corrected one is stored. A parameter without a control has nothing to
    // read back, so its description decides.
    for (size_t i = 0; i < locks.size(); ++i)
    {
        if (i < controls.size() && controls[i] != nullptr)
        {
            controls[i]->setLocked(locks[i]);
            shown[i] = controls[i]->painter->data.staging.locked;
        }
        else
        {
            const RivetParameterDescription& d = parameterDescriptions().at(i);
            if (i == 0 || d.momentary == 1)
                shown[i] = false;
        }
    }
    if (shown != locks)
        processor->pluginState.setParameterLockStates(shown);
}

// Sends a pulse: listeners hear 1, then 0. Ending at 0 makes the next reset a change again.
void RivetAudioProcessorEditor::resetMeters()
{
    RivetAudioParameter& reset = *processor->parameters.at(param::resetMeters);
    reset.setValue(1.0f);
    reset.sendValueChangedMessageToListeners(1.0f);
    reset.setValue(0.0f);
    reset.sendValueChangedMessageToListeners(0.0f);
}

// The anchor is an element's helpAnchor or a parameter's compactName, added after "#". An element
// without an anchor opens nothing, and does not fall back to the parameter.
void RivetAudioProcessorEditor::showInManual(const PopupInfo& info)
{
    if (info.elementId.isValid())
    {
        const MeterElementSpec spec = meterElements().at(info.elementId.get());
        if (spec.helpAnchor != nullptr)
            openLink(String(manualUrl()) + "#" + spec.helpAnchor);
        return;
    }
    if (info.parameterIndex.isValid())
        openLink(String(manualUrl()) + "#" + parameterDescriptions().at(size_t(info.parameterIndex.get())).compactName);
}

void RivetAudioProcessorEditor::openManual() { openLink(String(manualUrl())); }

void RivetAudioProcessorEditor::openLink(const String& url)
{
    // The launcher may report a failure after this editor has gone.
    RivetUrlLauncher::launch(url, [editor = SafePointer<RivetAudioProcessorEditor>(this), url] {
        if (editor != nullptr)
            editor->showLinkAlert(url);
    });
}

void RivetAudioProcessorEditor::showLinkAlert(String url)
{
    // The pointer is null once an alert has been dismissed and deleted, so this deletes only one
    // that still exists.
    if (auto* shown = linkAlert.getComponent())
        delete shown; // one alert at a time: the newest address
    using RivetInterfaceText::tr;
    AlertWindow* alert = getLookAndFeel().createAlertWindow(tr("Could Not Open Link"),
                                                            tr("No web browser opened this address:") + "\n" + url,
                                                            tr("OK"), {}, {}, MessageBoxIconType::NoIcon, 1, this);
    linkAlert = alert;
    // The last argument makes the window delete itself when dismissed, so linkAlert only observes
    // it and does not own it.
    alert->enterModalState(true, nullptr, true);
}
