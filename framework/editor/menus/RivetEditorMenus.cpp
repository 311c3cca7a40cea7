/*
 * Builds the editor's popup menus from values handed in, keeping no state between calls. The
 * context menu takes the language, preferences, diagnostics and MIDI Learn menus ready-made, so
 * those have to be built before it. Most choices are reported by item id, where a setting's id
 * also carries the chosen value; the entries that clear MIDI mappings carry a callback instead.
 * Texts are translated while a menu is built, so a menu has to be rebuilt after a language change.
 */
#include "framework/editor/menus/RivetEditorMenus.h"

#include "framework/controls/RivetPopupMenu.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/language/RivetLanguage.h"
#include "framework/processor/RivetFrameworkHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace RivetEditorMenus
{
using RivetInterfaceText::tr;

namespace
{
/// `text` in the interface language with "{}" standing for `value` (a name, a number).
juce::String trWith(const char* text, const juce::String& value) { return tr(text).replace("{}", value); }
} // namespace

// A click on a control puts that control's section first and leaves out the General section;
// without a target it is the other way round. The ready-made submenus in `in` are therefore read
// only when there is no target.
juce::PopupMenu buildContextMenu(const ContextInputs& in)
{
    juce::PopupMenu menu;
    if (in.target)
    {
        const ContextTarget& t = *in.target;
        juce::addMenuHeader(menu, tr(t.displayName));
        menu.addItem(showInManual, tr("Show in Plugin Manual"));
        // An element with three parameters gets the plural text; a target without an element id
        // stays singular whatever its count.
        const bool plural = t.elementId.has_value() && t.elementParameterCount > 1;
        menu.addItem(resetToDefault, tr(plural ? "Reset to Factory Default Values" : "Reset to Factory Default Value"),
                     t.controlEnabled);
        if (t.lockable)
            menu.addItem(lockWhenSwitching, tr("Lock When Switching Presets"), true, t.locked);
    }

    menu.addSeparator();
    juce::addMenuHeader(menu, tr("Plugin Settings"));
    menu.addItem(copyAsUrl, tr("Copy as URL to Clipboard"));
    // Enabled by a plain substring test; the clipboard text is not parsed here.
    menu.addItem(pasteFromClipboard, tr("Paste From Clipboard"), in.clipboardText.contains(urlPathWord));
    menu.addItem(resetAllToDefaults, tr("Reset All to Defaults"));
    menu.addItem(resetMeters, tr("Reset Meters"));

    menu.addSeparator();
    juce::addMenuHeader(menu, tr("Presets"));
    if (in.presetsFound)
    {
        const juce::String quoted = addCurlyQuotes(in.currentPresetName);
        menu.addItem(resetToPreset, trWith("Reset to {} Preset", quoted), in.presetModified);
        // A factory preset can be reset to but not updated, so this entry needs both a modified
        // and a non-factory preset.
        menu.addItem(updatePreset, trWith("Update {} Preset", quoted), in.presetModified && !in.currentIsFactoryPreset);
    }
    else
        menu.addItem(resetToPreset, tr("No Presets Found"), false);
    menu.addItem(createNewPreset, tr("Create New Preset"));

    if (!in.target)
    {
        menu.addSeparator();
        juce::addMenuHeader(menu, tr("General"));
        // The language submenu is optional: a null pointer leaves the entry out.
        if (in.languageMenu)
            menu.addSubMenu(tr(in.languageMenuName), *in.languageMenu);
        menu.addSubMenu(tr("Preferences"), in.preferencesMenu);
        menu.addSubMenu(tr("Diagnostics"), in.diagnosticsMenu);
        menu.addSubMenu(tr("MIDI Learn"), in.midiLearnMenu);
        menu.addSeparator();
        menu.addItem(readManual, trWith("Read {} Manual", in.productName));
    }
    return menu;
}

// Each name is fixed text that does not pass through `tr`, so it reads the same in every interface
// language. These are display texts only; the stored preference uses LanguagePref::valueName. A
// number outside 0 to 12 gives an empty string.
juce::String languageName(int language)
{
    switch (language)
    {
    case 0:
        return "English";
    case 1:
        return juce::CharPointer_UTF8("\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4");
    case 2:
        return juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
    case 3:
        return juce::CharPointer_UTF8("Portugu\xc3\xaas");
    case 4:
        // The literal is split because a hex escape takes in every hex digit that follows it: the
        // "a" of "ais" would otherwise become part of the escape.
        return juce::CharPointer_UTF8("Fran\xc3\xa7"
                                      "ais");
    case 5:
        return "Italiano";
    case 6:
        return juce::CharPointer_UTF8("Espa\xc3\xb1ol");
    case 7:
        return juce::CharPointer_UTF8("\xd8\xa7\xd9\x84\xd8\xb9\xd9\x8e\xd8\xb1\xd9\x8e\xd8\xa8\xd9\x90"
                                      "\xd9\x8a\xd9\x8e\xd9\x91\xd8\xa9");
    case 8:
        return juce::CharPointer_UTF8("\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87");
    case 9:
        return juce::CharPointer_UTF8("\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87");
    case 10:
        return "Asemic";
    case 11:
        return juce::CharPointer_UTF8("\xd7\xa2\xd6\xb4\xd7\x91\xd6\xb0\xd7\xa8\xd6\xb4\xd7\x99\xd7\xaa");
    case 12:
        return "None";
    default:
        return {};
    }
}

juce::PopupMenu buildLanguageMenu(const std::vector<int>& languages, int languageInEffect)
{
    juce::PopupMenu menu;
    for (const int language : languages)
        menu.addItem(RivetMenuIds::itemId(RivetMenuIds::languageSetting, language), languageName(language), true,
                     language == languageInEffect);
    return menu;
}

// Tests the family bits first, since the version comparison means something only within macOS.
// JUCE's plain MacOSX value is lower than that of any numbered version, so it needs its own
// equality test. Systems outside the three families give false.
bool systemReportsDarkAppearance()
{
    const auto os = juce::SystemStats::getOperatingSystemType();
    // JUCE reads the desktop's theme on Linux (the XSettings theme name) and tells the editor when it
    // changes, so "Auto" means the same there as on the other systems.
    if ((os & juce::SystemStats::Windows) != 0 || (os & juce::SystemStats::Linux) != 0)
        return true;
    // An unrecognised macOS version counts as a later one.
    return (os & juce::SystemStats::MacOSX) != 0
           && (os == juce::SystemStats::MacOSX || os >= juce::SystemStats::MacOSX_10_14);
}

namespace
{
// Returns an Item instead of adding to a menu, so that buildPreferencesMenu can sort its entries
// by their translated text first.
juce::PopupMenu::Item item(const juce::String& text, int id, bool ticked)
{
    juce::PopupMenu::Item i(tr(text));
    i.itemID = id;
    i.isTicked = ticked;
    return i;
}

// The entry owns its submenu and keeps item id 0, so only the entries inside it report a choice.
juce::PopupMenu::Item submenu(const std::string& text, juce::PopupMenu menu)
{
    juce::PopupMenu::Item i(tr(text));
    i.subMenu = std::make_unique<juce::PopupMenu>(std::move(menu));
    return i;
}

juce::String str(const std::string& s) { return juce::String(juce::CharPointer_UTF8(s.c_str())); }

/// A window size's name ("Small (0.8x)") with its name in the interface language and its factor
/// written with the language's decimal separator ("Petite (0,8x)").
juce::String sizeText(const std::string& valueName)
{
    const juce::String text = str(valueName);
    // The split lets the name be translated apart from the number: "Extra Large (1.4x)" becomes
    // "Extra Large" and " (1.4x)", the second part keeping its leading space. Text without " (" is
    // translated whole.
    const int factor = text.lastIndexOf(" (");
    if (factor < 0)
        return tr(text);
    return tr(text.substring(0, factor))
           + str(RivetLanguage::withDecimalSeparator(text.substring(factor).toStdString(),
                                                     RivetInterfaceText::language()));
}
} // namespace

// Collects one entry per preference except the language, then sorts and adds them. `gpuAtOpening`
// is compared with the stored GPU preference to decide whether a reopen hint is shown.
juce::PopupMenu buildPreferencesMenu(const RivetUserPrefs& prefs, int gpuAtOpening, bool darkAppearanceReported)
{
    using namespace RivetMenuIds;
    std::vector<juce::PopupMenu::Item> entries;

    const auto& pane = prefs.alwaysOpenAdvPane;
    juce::PopupMenu paneMenu;
    paneMenu.addItem(
        item(str(pane.valueName(advPaneClosed)), itemId(advancedPaneSetting, 0), pane.value == advPaneClosed));
    // Testing against closed here as well keeps exactly one of the two entries ticked for any
    // value.
    paneMenu.addItem(
        item(str(pane.valueName(advPaneOpen)), itemId(advancedPaneSetting, 1), pane.value != advPaneClosed));
    entries.push_back(submenu(pane.displayName(), std::move(paneMenu)));

    const auto& gran = prefs.granularity;
    juce::PopupMenu granMenu;
    granMenu.addItem(
        item(str(gran.valueName(controlGranularityStandard)), itemId(granularitySetting, 0), gran.value == 0));
    granMenu.addItem(
        item(str(gran.valueName(controlGranularityCoarse)), itemId(granularitySetting, 1), gran.value == 1));
    entries.push_back(submenu(gran.displayName(), std::move(granMenu)));

    const auto& focus = prefs.doubleClickKeyEntry;
    juce::PopupMenu focusMenu;
    focusMenu.addItem(item(str(focus.valueName(keyEntrySingleClick)), itemId(keyEntrySetting, 0), focus.value == 0));
    focusMenu.addItem(item(str(focus.valueName(keyEntryDoubleClick)), itemId(keyEntrySetting, 1), focus.value == 1));
    entries.push_back(submenu(focus.displayName(), std::move(focusMenu)));

    const auto& dark = prefs.darkMode;
    if (darkAppearanceReported)
    {
        juce::PopupMenu darkMenu;
        for (const DarkMode v : {darkModeOff, darkModeOn, darkModeAuto})
            darkMenu.addItem(item(str(dark.valueName(v)), itemId(darkModeSetting, v), dark.value == v));
        entries.push_back(submenu(dark.displayName(), std::move(darkMenu)));
    }
    else
    {
        // One item that switches between Off and On.
        const bool on = dark.value == darkModeOn;
        // The id carries the value to switch to, not the current one: On gives 0, while Off and
        // Auto give 1. A stored Auto therefore shows unticked, and choosing the entry asks for On.
        entries.push_back(item("Enable " + str(dark.displayName()), itemId(darkModeSetting, on ? 0 : 1), on));
    }

    // Unlike the settings above, the four toggles have 0 as the value part of their id in both
    // states, so the id does not tell which state is wanted.
    entries.push_back(item(str(prefs.metering.displayName()), itemId(meteringToggle, 0), prefs.metering.value != 0));
    entries.push_back(item(str(prefs.scrolling.displayName()), itemId(scrollingToggle, 0), prefs.scrolling.value != 0));
    entries.push_back(item(str(prefs.tooltips.displayName()), itemId(tooltipsToggle, 0), prefs.tooltips.value != 0));
    entries.push_back(
        item(str(prefs.hoverMarkers.displayName()), itemId(hoverMarkersToggle, 0), prefs.hoverMarkers.value != 0));

    const auto& gpu = prefs.gpuAcceleration;
    // The hint goes on the ticked entry only while it differs from the value at opening. Opened
    // with 1 and now 0, "Reduced" carries it; switching back to 1 removes it.
    const juce::String reopen = " " + tr("(Reopen to Update)");
    juce::PopupMenu gpuMenu;
    gpuMenu.addItem(
        item(tr(gpu.valueName(gpuEnabled)) + (gpu.value == 1 && gpuAtOpening != 1 ? reopen : juce::String()),
             itemId(gpuSetting, 1), gpu.value == 1));
    gpuMenu.addItem(
        item(tr(gpu.valueName(gpuReduced)) + (gpu.value == 0 && gpuAtOpening != 0 ? reopen : juce::String()),
             itemId(gpuSetting, 0), gpu.value == 0));
    entries.push_back(submenu(gpu.displayName(), std::move(gpuMenu)));

    const auto& scale = prefs.uiScale;
    juce::PopupMenu sizeMenu;
    bool anyTicked = false;
    const int sizes[] = {80, 100, 120, 140, 200};
    // The position picks the id, so the ids from `windowSize80` on must be consecutive and in the
    // order of `sizes`: 140 at index 3 uses `windowSize80 + 3`.
    for (int i = 0; i < 5; ++i)
    {
        const bool ticked = scale.value == sizes[i];
        anyTicked = anyTicked || ticked;
        sizeMenu.addItem(item(sizeText(scale.valueName(sizes[i])), itemId(windowSize80 + i, 0), ticked));
    }
    // A scale between the steps, such as 130, matches none of them and is shown as a ticked but
    // disabled "Custom (1.3x)". Its id is -1 because JUCE reserves 0 for no choice.
    if (!anyTicked)
    {
        sizeMenu.addSeparator();
        sizeMenu.addItem(-1, sizeText(scale.valueName(scale.value)), false, true);
    }
    entries.push_back(submenu(scale.displayName(), std::move(sizeMenu)));

    // The order follows the translated texts and so varies with the language; code must not rely
    // on an entry's position. Equal texts keep the order in which they were collected.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.text.compareNatural(b.text) < 0; });
    juce::PopupMenu menu;
    for (auto& e : entries)
        menu.addItem(std::move(e));
    return menu;
}

// Gives texts such as "CC #74: " followed by the translated parameter name. An unknown message
// type gives an empty string, which buildMidiLearnMenu takes as a sign not to list the entry.
juce::String midiMapEntryText(const MidiKey& key, const juce::String& parameterName)
{
    juce::String prefix;
    switch (key.first)
    {
    case MidiMessageType::pitchBend:
        prefix = tr("Pitch Bend");
        break;
    case MidiMessageType::controlChange:
        prefix = "CC #" + juce::String(key.second);
        break;
    case MidiMessageType::note:
        // Notes are named with flats and with middle C in octave 4: 60 is "C4" and 61 is "Db4". A
        // number outside 0 to 127 leaves the name blank.
        prefix = trWith("Note {}", key.second >= 0 && key.second <= 127
                                       ? juce::MidiMessage::getMidiNoteName(key.second, false, true, 4)
                                       : juce::String());
        break;
    default:
        return {};
    }
    return prefix + ": " + tr(parameterName);
}

juce::PopupMenu buildMidiLearnMenu(const RivetMidiMap& map, bool learning,
                                   const std::function<juce::String(int)>& parameterName,
                                   const std::function<void(std::vector<MidiKey>)>& clearKeys)
{
    juce::PopupMenu mapped;
    int listed = 0;
    std::vector<MidiKey> allKeys;
    for (const auto& [key, parameterIndex] : map)
    {
        // Collected before the entry can be skipped, so "Clear All" also removes mappings that are
        // not listed. With three mappings, one of them unnamed, the menu shows "Mapped (2)" and
        // clears three.
        allKeys.push_back(key);
        const juce::String name = parameterName(parameterIndex);
        const juce::String text = name.isEmpty() ? juce::String() : midiMapEntryText(key, name);
        if (text.isEmpty())
            continue; // a restored entry this product cannot name: kept, not listed
        juce::PopupMenu::Item item(text);
        // Choosing a ticked entry clears just that mapping. The action runs after this function
        // has returned, so it holds its own copies of the callback and the key; `key = key` is
        // needed because C++17 lambdas cannot capture a structured binding by name.
        item.setTicked(true).setAction([clearKeys, key = key] { clearKeys({key}); });
        mapped.addItem(std::move(item));
        ++listed;
    }

    juce::PopupMenu menu;
    // Tests the map, not the listed count, so mappings that cannot be named can still be cleared.
    if (!map.empty())
    {
        juce::PopupMenu::Item clearAll(tr("Clear All"));
        clearAll.setAction([clearKeys, allKeys] { clearKeys(allKeys); });
        menu.addItem(std::move(clearAll));
    }
    // Enabled also when empty (JUCE's addSubMenu would disable an empty one).
    juce::PopupMenu::Item mappedItem(trWith("Mapped ({}) ", juce::String(listed)));
    mappedItem.subMenu = std::make_unique<juce::PopupMenu>(std::move(mapped));
    mappedItem.isEnabled = true;
    menu.addItem(std::move(mappedItem));
    menu.addSeparator();
    menu.addItem(midiLearnToggle, tr(juce::String(juce::CharPointer_UTF8("MIDI Learn\xe2\x80\xa6"))), true, learning);
    return menu;
}
} // namespace RivetEditorMenus
