#include "framework/editor/window/RivetPreferenceActions.h"

#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "framework/graphics/RivetInterfaceText.h"

#include "product/data/RivetParameterDescription.h"

using namespace juce;

namespace
{
void publishLayout(RivetLayoutComponent& layout, int language, int theme)
{
    layout.dataMover.staging.language = language;
    layout.dataMover.staging.theme = theme;
    layout.dataMover.publish();
    layout.repaint();
}

void applyLanguageAndTheme(const RivetAudioProcessorEditor& editor, int language, int theme)
{
    for (auto& c : editor.controls)
        if (c != nullptr)
            c->applyLanguageAndTheme({language, theme}, editor.preferences.hoverMarkers.value != 0);
}
} // namespace

void RivetPreferenceActions::setLanguage(int language)
{
    editor.preferences.language.set(RivetLanguage::Language(language));
    const int effective = editor.getLanguageIndex();
    RivetInterfaceText::setLanguage(effective);
    const int theme = editor.themeNumber();
    editor.sketch.setLanguage(effective);
    publishLayout(editor.mainLayout, effective, theme);
    publishLayout(editor.advancedLayout, effective, theme);
    editor.hud->loadLabels(unsigned(effective));
    editor.bannerToolbar->updateZoomTooltips();
    if (editor.mainToolbar->presetName.isValid() && editor.mainToolbar->presetModified.isValid())
        editor.mainToolbar->updatePresetName(false); // "None" and "Default" in the new language
    applyLanguageAndTheme(editor, effective, theme);
    editor.renderer.backgroundDirty = true;
}

void RivetPreferenceActions::setDarkMode(int mode)
{
    editor.preferences.darkMode.set(DarkMode(mode));
    const int theme = editor.themeNumber();
    const int language = editor.getLanguageIndex();
    editor.sketch.setDarkTheme(theme);
    publishLayout(editor.mainLayout, language, theme);
    publishLayout(editor.advancedLayout, language, theme);
    editor.lookAndFeel->setTheme(theme);
    editor.taskButtons->applyTheme(theme);
    editor.sendLookAndFeelChange();
    applyLanguageAndTheme(editor, language, theme);
    editor.renderer.backgroundDirty = true;
}

void RivetPreferenceActions::setGranularity(int granularity)
{
    editor.preferences.granularity.set(Granularity(granularity));
    for (auto& c : editor.controls)
        if (c != nullptr)
            c->granularity.store(granularity == 1 ? 1 : 0);
    editor.sketch.setGranularity(granularity);
}

void RivetPreferenceActions::setKeyboardFocusMode(int mode)
{
    editor.preferences.doubleClickKeyEntry.set(DoubleClickKeyEntry(mode));
    editor.setWantsKeyboardFocus(mode != 1);
    if (mode == 1)
        if (Component* focused = Component::getCurrentlyFocusedComponent();
            focused != nullptr && (focused == &editor || editor.isParentOf(focused)))
            focused->giveAwayKeyboardFocus();
    RivetControlFactory::applyFocusMode(editor.controls, mode);
    editor.sketch.setFocusMode(mode);
    editor.sketch.setMouseClickGrabsKeyboardFocus(mode != 1);
}

void RivetPreferenceActions::toggleMetering()
{
    const bool on = editor.preferences.metering.value == 0;
    editor.preferences.metering.set(on ? meteringEnabled : meteringDisabled);
    editor.sketch.setMetering(on);
}

void RivetPreferenceActions::toggleScrollInput()
{
    const bool wasOn = editor.preferences.scrolling.value != 0;
    editor.preferences.scrolling.set(wasOn ? scrollingDisabled : scrollingEnabled);
    for (auto& c : editor.controls)
        if (c != nullptr)
        {
            const int kind = parameterDescriptions().at(c->parameterIndex).controlType;
            c->scrollEnabled.store(!wasOn && RivetControlType::takesScrollWheel(kind));
        }
}

void RivetPreferenceActions::toggleTooltips()
{
    const bool on = editor.preferences.tooltips.value == 0;
    editor.preferences.tooltips.set(on ? tooltipsEnabled : tooltipsDisabled);
    for (auto& c : editor.controls)
        if (c != nullptr)
            c->tooltipsEnabled.store(on);
    for (RivetToolbar* bar :
         {static_cast<RivetToolbar*>(editor.mainToolbar.get()), static_cast<RivetToolbar*>(editor.bannerToolbar.get())})
        for (auto& [id, b] : bar->buttons)
            b->tooltipsEnabled = on;
    for (auto& [id, b] : editor.taskButtons->buttons)
        b->tooltipsEnabled = on;
    // The HUD's buttons and the modal viewer's Dismiss button read the preference only when made.
    if (editor.hud != nullptr)
        for (auto& b : editor.hud->buttons)
            b->tooltipsEnabled = on;
    if (editor.modalViewer != nullptr && editor.modalViewer->dismissButton != nullptr)
        editor.modalViewer->dismissButton->tooltipsEnabled = on;
}

void RivetPreferenceActions::toggleHoverMarkers()
{
    auto& hoverMarkers = editor.preferences.hoverMarkers;
    hoverMarkers.set(hoverMarkers.value == 0 ? hoverMarkersEnabled : hoverMarkersDisabled);
    applyLanguageAndTheme(editor, editor.getLanguageIndex(), editor.themeNumber());
}
