/*
 * Each action stores its preference and then copies the result into the views that keep a version
 * of it. For language and dark mode the value passed on is the one windowState reports after the
 * write, not the argument, so the write has to come first. The toggles work out the new state from
 * the stored value, where 0 means off. Null entries in the controls list are skipped.
 */
#include "framework/editor/window/RivetPreferenceActions.h"

#include "product/data/RivetParameterDescription.h"

#include "framework/editor/window/RivetControlFactory.h"
#include "framework/graphics/RivetInterfaceText.h"

using namespace juce;

namespace
{
// Both values go into staging before the single publish, so the new language and theme are
// published together; the repaint comes last so that it follows them.
void publishLayout(RivetLayoutComponent& layout, int language, int theme)
{
    layout.dataMover.staging.language = language;
    layout.dataMover.staging.theme = theme;
    layout.dataMover.publish();
    layout.repaint();
}
} // namespace

void RivetPreferenceActions::applyLanguageAndTheme(int language, int theme)
{
    for (auto& c : views.controls)
        if (c != nullptr)
            c->applyLanguageAndTheme({language, theme}, views.preferences.hoverMarkers.value != 0);
}

void RivetPreferenceActions::setLanguage(int language)
{
    views.preferences.language.set(RivetLanguage::Language(language));
    const int effective = views.windowState.getLanguageIndex();
    RivetInterfaceText::setLanguage(effective);
    const int theme = views.windowState.themeNumber();
    views.sketch.setLanguage(effective);
    publishLayout(views.mainLayout, effective, theme);
    publishLayout(views.advancedLayout, effective, theme);
    views.hud->loadLabels(unsigned(effective));
    views.bannerToolbar->updateZoomTooltips();
    // No force is needed: a translated name differs from the one shown and gets laid out, while an
    // unchanged one is skipped. Both values must have been set, as the update reads both.
    if (views.mainToolbar->presetName.isValid() && views.mainToolbar->presetModified.isValid())
        views.mainToolbar->updatePresetName(false); // "None" and "Default" in the new language
    applyLanguageAndTheme(effective, theme);
    views.backgroundDirty = true;
}

void RivetPreferenceActions::setDarkMode(int mode)
{
    views.preferences.darkMode.set(DarkMode(mode));
    const int theme = views.windowState.themeNumber();
    const int language = views.windowState.getLanguageIndex();
    views.sketch.setDarkTheme(theme);
    publishLayout(views.mainLayout, language, theme);
    publishLayout(views.advancedLayout, language, theme);
    views.lookAndFeel.setTheme(theme);
    views.taskButtons->applyTheme(theme);
    // Must follow setTheme: it triggers the toolbars' lookAndFeelChanged, which styles their items
    // with the text colour looked up at that moment. The task buttons have no such step, hence
    // applyTheme above.
    views.window.sendLookAndFeelChange();
    applyLanguageAndTheme(language, theme);
    views.backgroundDirty = true;
}

void RivetPreferenceActions::setGranularity(int granularity)
{
    views.preferences.granularity.set(Granularity(granularity));
    // The controls are given 1 or 0: an argument of 2 becomes 0 here, while the sketch gets the
    // argument itself.
    for (auto& c : views.controls)
        if (c != nullptr)
            c->granularity.store(granularity == 1 ? 1 : 0);
    views.sketch.setGranularity(granularity);
}

void RivetPreferenceActions::setKeyboardFocusMode(int mode)
{
    views.preferences.doubleClickKeyEntry.set(DoubleClickKeyEntry(mode));
    views.window.setWantsKeyboardFocus(mode != 1);
    // Clearing the wish for focus does not take away focus already held, so mode 1 also releases
    // it when the window or a component nested in it has it; focus in another window is left
    // alone.
    if (mode == 1)
        if (Component* focused = Component::getCurrentlyFocusedComponent();
            focused != nullptr && (focused == &views.window || views.window.isParentOf(focused)))
            focused->giveAwayKeyboardFocus();
    RivetControlFactory::applyFocusMode(views.controls, mode);
    views.sketch.setFocusMode(mode);
    views.sketch.setMouseClickGrabsKeyboardFocus(mode != 1);
}

void RivetPreferenceActions::toggleMetering()
{
    const bool on = views.preferences.metering.value == 0;
    views.preferences.metering.set(on ? meteringEnabled : meteringDisabled);
    views.sketch.setMetering(on);
}

void RivetPreferenceActions::toggleScrollInput()
{
    const bool wasOn = views.preferences.scrolling.value != 0;
    views.preferences.scrolling.set(wasOn ? scrollingDisabled : scrollingEnabled);
    for (auto& c : views.controls)
        if (c != nullptr)
        {
            // wasOn is the old state, so the new one is its negation. Switching on enables just
            // the control types that take the wheel; switching off disables them all.
            const int kind = parameterDescriptions().at(c->parameterIndex).controlType;
            c->scrollEnabled.store(!wasOn && RivetControlType::takesScrollWheel(kind));
        }
}

void RivetPreferenceActions::toggleTooltips()
{
    const bool on = views.preferences.tooltips.value == 0;
    views.preferences.tooltips.set(on ? tooltipsEnabled : tooltipsDisabled);
    for (auto& c : views.controls)
        if (c != nullptr)
            c->tooltipsEnabled.store(on);
    for (RivetToolbar* bar :
         {static_cast<RivetToolbar*>(views.mainToolbar.get()), static_cast<RivetToolbar*>(views.bannerToolbar.get())})
        for (auto& [id, b] : bar->buttons)
            b->tooltipsEnabled = on;
    for (auto& [id, b] : views.taskButtons->buttons)
        b->tooltipsEnabled = on;
    // The HUD's buttons and the modal viewer's Dismiss button read the preference only when made.
    if (views.hud != nullptr)
        for (auto& b : views.hud->buttons)
            b->tooltipsEnabled = on;
    if (views.modalViewer.dismissButton != nullptr)
        views.modalViewer.dismissButton->tooltipsEnabled = on;
}

void RivetPreferenceActions::toggleHoverMarkers()
{
    auto& hoverMarkers = views.preferences.hoverMarkers;
    hoverMarkers.set(hoverMarkers.value == 0 ? hoverMarkersEnabled : hoverMarkersDisabled);
    // Language and theme are sent again unchanged, because the marker flag reaches the controls in
    // the same call.
    applyLanguageAndTheme(views.windowState.getLanguageIndex(), views.windowState.themeNumber());
}
