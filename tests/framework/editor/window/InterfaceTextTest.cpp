// The interface's own texts in every language of the Language menu, with the translations file the
// install step ships: the menus, the tooltips, the preset dialogs, the preset browser, the
// diagnostics panel, the alerts, the values in words, the choices' names and the HUD, gathered from a
// real editor. In English every text they show has a translation in the table (or is a name, a
// number or an address that none needs); in each other language no text that has a translation is
// shown in English. No text passes for the characters it holds.
#include "platform/filewrite/TNWWholeFileWrite.h"

#include "product/data/RivetLanguageLists.h"
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/controls/RivetGenericForm.h"
#include "framework/controls/RivetIndexedControl.h"
#include "framework/editor/core/RivetDiagnostic.h"
#include "framework/editor/core/RivetFileAlert.h"
#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/editor/menus/RivetEditorMenus.h"
#include "framework/editor/presets/RivetPresetFailure.h"
#include "framework/editor/presets/RivetPresetList.h"
#include "framework/editor/presets/RivetPresetModal.h"
#include "framework/editor/presets/RivetPresetView.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/RivetTextItem.h"
#include "framework/graphics/RvDrawingJSON.h"

#include "plugin/StandaloneSettings.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/framework/editor/window/EditorWindowShots.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/StubDSPHost.h"
#include "tests/support/SupportFolderFixture.h"
#include "tests/support/WindowCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace juce;
using namespace EditorWindowShots;

namespace
{
using Texts = std::map<std::string, std::string>; ///< English text to the language's text

/// A home folder of the test's own while it lives, so that the user preset it saves lands in no other
/// test's preset file (the editor tests share one scratch home).
class ScopedHome
{
public:
    ScopedHome()
    {
        const char* home = std::getenv("HOME");
        previous = home != nullptr ? home : "";
        std::string pattern = (std::filesystem::temp_directory_path() / "interface-texts-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
        setenv("HOME", folder.c_str(), 1);
    }
    ~ScopedHome()
    {
        setenv("HOME", previous.c_str(), 1);
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::string previous, folder;
};

/// The interface texts of `tag` in the shipped translations file.
Texts shippedTexts(const SupportFolderFixture& support, const std::string& tag)
{
    std::ifstream in(support.translationsFile(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const nlohmann::json file = gunzipJson(bytes.data(), bytes.size());
    Texts texts;
    const nlohmann::json& byTag = rvLookup(file, {"texts", tag});
    if (byTag.is_object())
        for (const auto& [english, text] : byTag.items())
            texts[english] = text.get<std::string>();
    return texts;
}

/// One shown text and where it was seen.
struct Shown
{
    std::string surface;
    std::string text;
};

void addMenu(std::vector<Shown>& out, const std::string& surface, const PopupMenu& menu)
{
    for (PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const PopupMenu::Item& item = it.getItem();
        if (item.text.isNotEmpty())
            out.push_back({surface, item.text.toStdString()});
    }
}

/// The texts of a preset dialog: its title and help text, its fields' labels, tags and
/// placeholders, its buttons.
void addDialog(std::vector<Shown>& out, const std::string& surface, const RivetPresetModal& dialog)
{
    for (const auto& element : dialog.elementList)
    {
        if (auto* block = dynamic_cast<RivetTextBlock*>(element.get()))
        {
            // One text however the block was put together (a sentence with a name set into it).
            std::string text;
            for (const std::string& run : block->runs())
                text += run;
            out.push_back({surface, String::fromUTF8(text.c_str()).trimEnd().toStdString()});
        }
        if (auto* field = dynamic_cast<RivetTextEditorWithLabel*>(element.get()))
        {
            out.push_back({surface, field->painter->label});
            if (field->painter->optional)
                out.push_back({surface, field->painter->optionalTag});
            if (field->editor->placeholder.isNotEmpty())
                out.push_back({surface, field->editor->placeholder.toStdString()});
        }
        if (auto* toggle = dynamic_cast<RivetComponentWithLabel<RivetTextButton>*>(element.get()))
            out.push_back({surface, toggle->painter->label});
    }
    if (dialog.buttonRow != nullptr)
        for (const auto& button : dialog.buttonRow->buttons)
            for (const auto& state : button->states)
                if (state != nullptr && state->textLine != nullptr)
                {
                    std::string text;
                    for (const auto& item : state->textLine->items)
                        text += item.text;
                    out.push_back({surface, text});
                }
}

/// Every text the surfaces show in the editor's language.
std::vector<Shown> gatherTexts(RivetAudioProcessorEditor& editor, RivetAudioProcessor& processor)
{
    std::vector<Shown> out;
    // Menus: the context menu on a control and on the background (with its submenus), the
    // preferences in both forms of the dark-mode item, the MIDI map, a choice control's menu, the
    // text fields' menu and a preset's menu in the browser.
    PopupInfo info;
    auto onControl = editorParts(editor).menuDispatcher.contextMenuInputs(
        editorParts(editor).controls.at(2)->getBounds().getCentre(), editorParts(editor).controls.at(2).get(), info);
    addMenu(out, "context menu on a control", RivetEditorMenus::buildContextMenu(onControl));
    PopupInfo none;
    auto onBackground = editorParts(editor).menuDispatcher.contextMenuInputs({2, 2}, nullptr, none);
    onBackground.presetModified = true;
    addMenu(out, "context menu", RivetEditorMenus::buildContextMenu(onBackground));
    addMenu(out, "preferences menu", RivetEditorMenus::buildPreferencesMenu(editorParts(editor).preferences, 0, false));
    RivetMidiMap map;
    map[{MidiMessageType::controlChange, 7}] = 1;
    map[{MidiMessageType::pitchBend, 0}] = 5;
    map[{MidiMessageType::note, 60}] = 2;
    addMenu(out, "MIDI learn menu",
            RivetEditorMenus::buildMidiLearnMenu(
                map, true, [](int i) { return String::fromUTF8(parameterDescriptions().at(size_t(i)).name); },
                [](std::vector<RivetEditorMenus::MidiKey>) {}));
    if (editorParts(editor).presetView != nullptr)
        addMenu(out, "preset menu",
                editorParts(editor).presetView->makePresetMenu(unsigned(processor.presetController->presets.size())));

    // The preset bar's name: a fresh start has no preset recorded, which the bar calls "None".
    out.push_back({"preset bar", editorParts(editor).mainToolbar->shownName.toStdString()});

    // Tooltips: every control, toolbar button and task button, as the tooltip window shows them.
    for (const auto& control : editorParts(editor).controls)
        if (control != nullptr)
            out.push_back({"tooltip", RivetInterfaceText::trJoined(control->tooltipText).toStdString()});
    for (const auto* bar : {static_cast<RivetToolbar*>(editorParts(editor).mainToolbar.get()),
                            static_cast<RivetToolbar*>(editorParts(editor).bannerToolbar.get())})
        for (const auto& [id, button] : bar->buttons)
            if (button->tooltipText.isNotEmpty())
                out.push_back({"tooltip", RivetInterfaceText::trJoined(button->tooltipText).toStdString()});
    for (const auto& [id, button] : editorParts(editor).taskButtons->buttons)
        out.push_back({"tooltip", RivetInterfaceText::trJoined(button->tooltipText).toStdString()});

    // The preset dialogs of every kind, about a user preset.
    auto& controller = *processor.presetController;
    const String key = controller.saveNewPreset("Mine", "", RivetPresetUrl::getPresetUrl(processor),
                                                RivetPresetUrl::collectPlainValues(processor));
    for (int kind = 0; kind <= 4; ++kind)
    {
        RivetModalViewer::ModalSettings settings = makeModalSettings(kind);
        settings.entries[3] = key;
        const auto dialog = RivetPresetModal::create(processor.presetController, "https://tarnwell.example/x", settings,
                                                     RivetPresetUrl::collectPlainValues(processor));
        addDialog(out, "dialog " + std::to_string(kind), *dialog);
        if (kind == 0)
        {
            dialog->showStatus("Preset name is required");
            for (const std::string& run : dialog->statusLine->runs())
                out.push_back({"dialog status", run});
        }
    }

    // The browser: its title and its sections' names.
    out.push_back({"browser", RivetInterfaceText::tr("Presets").toStdString()});
    if (editorParts(editor).presetView != nullptr)
    {
        editorParts(editor).presetView->setVisible(true);
        if (auto* list = dynamic_cast<RivetPresetComponent*>(editorParts(editor).presetView->list.get()))
            for (const auto& header : list->headers)
                out.push_back({"browser section", header->painter->title.text});
    }

    // A file that could not be written or read, as the user is told: the Save dialog's status
    // line after a write the disk refused, the alerts of a preference that could not be written and
    // of "Reset All to Defaults" without presets (this test has no factory presets beside it), and
    // the Standalone's alerts about its settings file. Each line on its own, as a dialog or an
    // alert shows it.
    const auto addLines = [&out](const std::string& surface, const String& shown) {
        StringArray lines;
        lines.addTokens(shown, "\n", {});
        for (const String& line : lines)
            out.push_back({surface, line.toStdString()});
    };
    {
        RivetModalViewer::ModalSettings settings = makeModalSettings(0);
        const auto dialog = RivetPresetModal::create(processor.presetController, "https://tarnwell.example/x", settings,
                                                     RivetPresetUrl::collectPlainValues(processor));
        dialog->showStatus("Could not write the user preset file: /home/u/Music/Tarnwell/TnwUserPresets.json\n"
                           + tnw::platform::describeWriteFailure(tnw::platform::WriteFailure::diskFull));
        std::string status;
        for (const std::string& run : dialog->statusLine->runs())
            status += run;
        addLines("dialog status", String::fromUTF8(status.c_str()));
    }
    for (int failure = int(tnw::platform::WriteFailure::diskFull); failure <= int(tnw::platform::WriteFailure::other);
         ++failure)
        addLines("write failure", RivetInterfaceText::trJoined(String(
                                      tnw::platform::describeWriteFailure(tnw::platform::WriteFailure(failure)))));
    {
        std::vector<std::pair<String, String>> alerts;
        const RivetFileAlert::ScopedReporter reporter([&](const String& title, const String& message) {
            alerts.push_back({title, message});
        });
        {
            const tnw::platform::ScopedWriteFault full({"/example.tarnwell.settings", 0});
            editorParts(editor).preferences.tooltips.set(tooltipsDisabled);
        }
        editorParts(editor).preferences.tooltips.set(tooltipsEnabled);
        // As without any preset (the user preset saved above is read again after).
        processor.presetController->presets.clear();
        editorParts(editor).parameterActions.resetAllToDefaults();
        processor.presetController->load();
        EXPECT_EQ(alerts.size(), 2u) << "a preference not written and a reset without presets are told";
        for (const auto& [title, message] : alerts)
        {
            out.push_back({"alert", RivetInterfaceText::tr(title).toStdString()});
            addLines("alert", RivetInterfaceText::trJoined(message));
        }
    }
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("interface-texts-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "unreadable.settings");
        std::ofstream(folder / "damaged.settings") << "<PROPERTIES><VALUE name=\"filterState\" val=\"";
        StandaloneSettings unreadable(File((folder / "unreadable.settings").string()));
        unreadable.load();
        StandaloneSettings damaged(File((folder / "damaged.settings").string()));
        damaged.load();
        StandaloneSettings unwritten(File((folder / "unwritten.settings").string()));
        unwritten.load();
        unwritten.setValue("x", 1);
        const tnw::platform::ScopedWriteFault full({"unwritten.settings", 0});
        for (const String& report :
             {unreadable.report, damaged.report, unwritten.writeFailureMessage(unwritten.save())})
        {
            EXPECT_TRUE(report.isNotEmpty());
            addLines("Standalone alert", RivetInterfaceText::trJoined(report));
        }
        std::filesystem::remove_all(folder);
    }

    // Values in words and the choices' names as the controls show them: each control at both ends of
    // its range, its default and, for a stepped one, at every value; the choice menus a control
    // offers in words; the tooltips of each choice.
    for (const auto& control : editorParts(editor).controls)
    {
        if (control == nullptr)
            continue;
        const RivetParameterDescription& d = control->description;
        std::vector<float> values{d.minValue, d.maxValue, d.defaultValue};
        if (d.valueCount > 1.0f && d.valueCount <= 16.0f)
            for (int k = 0; k < int(d.valueCount); ++k)
                values.push_back(d.minValue + float(k) * (d.maxValue - d.minValue) / (d.valueCount - 1.0f));
        for (const float value : values)
        {
            control->setDisplayedValue(normalisedFromPlain(int(control->parameterIndex), value));
            control->buildTextData();
            const auto text = control->painter->data.staging.textData;
            for (const RivetTextLine& line : text->lines)
            {
                std::string shown;
                for (const RivetTextItem& item : line.items)
                    shown += item.text;
                if (!shown.empty())
                    out.push_back({"value of " + std::string(d.name), shown});
            }
        }
        if (auto* choice = dynamic_cast<RivetIndexedControl*>(control.get()))
            addMenu(out, "choices of " + std::string(d.name), choice->buildChoiceMenu());
        for (const char* tip : d.valueTooltips)
            out.push_back({"choice tooltip", RivetInterfaceText::trJoined(String::fromUTF8(tip)).toStdString()});
    }

    // The HUD's buttons in each of their states, by the tooltips they show.
    if (editorParts(editor).hud != nullptr)
        for (size_t i = 0; i < editorParts(editor).hud->items.size(); ++i)
        {
            const int index = editorParts(editor).hud->items[i].parameterIndex;
            const RivetParameterDescription& d = parameterDescriptions().at(size_t(index));
            for (const float value : {d.minValue, d.maxValue, d.defaultValue})
            {
                editorParts(editor).hud->parameterChanged(unsigned(index), normalisedFromPlain(index, value));
                out.push_back(
                    {"HUD",
                     RivetInterfaceText::trJoined(editorParts(editor).hud->buttons[i]->tooltipText).toStdString()});
            }
        }

    // The alerts: a link that opened in no browser, and a preset file that could not be written.
    const auto addAlert = [&out](const std::string& surface, Component* shown) {
        auto* alert = dynamic_cast<AlertWindow*>(shown);
        if (alert == nullptr)
            return;
        out.push_back({surface, alert->getName().toStdString()});
        const String prefix = alert->getName() + ". ";
        const String message = alert->getDescription().fromFirstOccurrenceOf(prefix, false, false);
        for (const String& line : StringArray::fromLines(message))
            if (line.isNotEmpty())
                out.push_back({surface, line.toStdString()});
        for (Component* child : alert->getChildren())
            if (auto* button = dynamic_cast<TextButton*>(child))
                out.push_back({surface, button->getButtonText().toStdString()});
    };
    editorParts(editor).linkOpener.showAlert("https://tarnwell.example/manual#attack");
    addAlert("link alert", editorParts(editor).linkOpener.alert.getComponent());
    editorParts(editor).linkOpener.closeAlert();
    RivetPresetFailure::show("Could not write the user preset file");
    MessageLoopPump::until(
        [] { return dynamic_cast<AlertWindow*>(Component::getCurrentlyModalComponent()) != nullptr; }, 2000);
    Component* failure = Component::getCurrentlyModalComponent();
    addAlert("preset alert", failure);
    if (dynamic_cast<AlertWindow*>(failure) != nullptr)
    {
        failure->exitModalState(0);
        MessageLoopPump::runFor(50);
    }

    // The diagnostics panel.
    std::vector<RivetDiagnostic::TextRun> runs;
    RivetDiagnostic::Map facts{{"channels", "Stereo"}, {"architecture", "x86_64"}, {"format", "VST3"},
                               {"scale", "1"},         {"bufferSize", "512"},      {"version", "3.0.0"}};
    // Loads not measured yet, then a DSP record with no audio coming.
    auto idle = std::make_shared<RivetDiagnostic::Usage>();
    idle->idle.store(true);
    for (const auto& dsp : {std::shared_ptr<RivetDiagnostic::Usage>(), idle})
    {
        RivetDiagnostic::compose(runs, facts, dsp, {}, true);
        for (const auto& run : runs)
            if (run.text.trim().isNotEmpty())
                out.push_back({"diagnostics", run.text.trimCharactersAtEnd("\n").toStdString()});
    }
    return out;
}

/// Whether `shown` is an English text (or an English template filled in) that the table translates
/// otherwise.
bool leftInEnglish(const std::string& shown, const Texts& english, const Texts& own)
{
    for (const auto& [text, translation] : own)
    {
        if (translation == text)
            continue;
        if (const auto at = text.find("{}"); at != std::string::npos)
        {
            const std::string before = text.substr(0, at), after = text.substr(at + 2);
            if (shown.size() > before.size() + after.size() && shown.compare(0, before.size(), before) == 0
                && shown.compare(shown.size() - after.size(), after.size(), after) == 0 && !(before + after).empty())
                return true;
        }
        else if (shown == text)
            return true;
        else if (const auto colon = shown.find(": "); colon != std::string::npos && shown.substr(0, colon) == text)
            return true; // "Name: value"
    }
    (void)english;
    return false;
}

/// Whether an English text needs no translation: a name, a number (with its unit letter: "0.8x"), an
/// address, a file's path, an identifier ("x86_64", a build's hash), a language's own name, or a text
/// made of those.
bool needsNoTranslation(const std::string& text)
{
    static const std::set<std::string> names{"A",    "B",       "MIDI", "CC #7", "Halden Compressor",
                                             "Mine", "Default", "XXL",  "VST3"};
    if (text.find(' ') == std::string::npos && text.find_first_of("0123456789") != std::string::npos)
        return true;
    if (text.rfind('/', 0) == 0 && text.find(' ') == std::string::npos)
        return true; // a file's path
    if (names.count(text) != 0)
        return true;
    for (const int language : interfaceLanguages())
        if (RivetEditorMenus::languageName(language).toStdString() == text)
            return true;
    bool anyLetter = false;
    for (const char c : text)
        anyLetter = anyLetter || std::isalpha(static_cast<unsigned char>(c));
    return !anyLetter || text.rfind("https://", 0) == 0;
}

/// Whether `shown` is covered by the English table: a text of it, a template of it filled in, name
/// and value joined by ": " or " \u2014 " each covered, or a covered text with a remark in brackets.
bool covered(const std::string& shown, const Texts& table)
{
    if (needsNoTranslation(shown) || table.count(shown) != 0)
        return true;
    for (const auto& [text, unused] : table)
        if (const auto at = text.find("{}"); at != std::string::npos)
        {
            const std::string before = text.substr(0, at), after = text.substr(at + 2);
            if (shown.size() >= before.size() + after.size() && shown.compare(0, before.size(), before) == 0
                && shown.compare(shown.size() - after.size(), after.size(), after) == 0)
                return true;
        }
    for (const std::string& joint : {std::string(": "), std::string(" \xe2\x80\x94 ")})
        if (const auto at = shown.find(joint); at != std::string::npos)
            return covered(shown.substr(0, at), table) && covered(shown.substr(at + joint.size()), table);
    // "Name (note)": a window size with its factor, an item with its remark.
    if (const auto at = shown.find(" ("); at != std::string::npos && shown.back() == ')')
        return covered(shown.substr(0, at), table)
               && (covered(shown.substr(at + 1), table)
                   || needsNoTranslation(shown.substr(at + 2, shown.size() - at - 3)));
    return false;
}
} // namespace

TEST(InterfaceTexts, EveryLanguageShowsTheWholeInterfaceInIt)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    const ScopedHome home;
    SupportFolderFixture support;
    support.installShippedFiles();
    const Texts english = shippedTexts(support, "es"); // its keys: the English texts
    ASSERT_GT(english.size(), 100u) << "the shipped file holds the interface texts";

    for (const int language : interfaceLanguages())
    {
        const std::string tag = RivetLanguage::toLanguageTag(language);
        SCOPED_TRACE(tag);
        setPreferences({100, true, darkModeOff, RivetLanguage::Language(language)});
        RivetAudioProcessor processor{makeStubDSPHost};
        RivetAudioProcessorEditor editor(processor);
        ASSERT_EQ(RivetInterfaceText::language(), language);
        const std::vector<Shown> texts = gatherTexts(editor, processor);
        ASSERT_GT(texts.size(), 150u);
        const Texts own = shippedTexts(support, tag);
        for (const Shown& s : texts)
        {
            if (language == RivetLanguage::English)
                EXPECT_TRUE(covered(s.text, english)) << s.surface << ": \"" << s.text << "\" has no translation";
            else
                EXPECT_FALSE(leftInEnglish(s.text, english, own)) << s.surface << ": \"" << s.text << "\" is English";
        }
    }
    resetPreferences();
}

// The table gives every text in every language of the interface, and none of them empty.
TEST(InterfaceTexts, EveryTextHasEveryLanguage)
{
    SupportFolderFixture support;
    support.installShippedFiles();
    const Texts reference = shippedTexts(support, "es");
    ASSERT_GT(reference.size(), 100u);
    for (const int language : interfaceLanguages())
    {
        if (language == RivetLanguage::English)
            continue;
        const std::string tag = RivetLanguage::toLanguageTag(language);
        const Texts own = shippedTexts(support, tag);
        for (const auto& [text, unused] : reference)
        {
            ASSERT_EQ(own.count(text), 1u) << tag << " lacks \"" << text << "\"";
            EXPECT_FALSE(own.at(text).empty()) << tag << ": \"" << text << "\"";
        }
        EXPECT_EQ(own.size(), reference.size()) << tag;
    }
}

// A menu item keeps its icon in every language: the context menus on a control and on the
// background (with their submenus) show in each language the icons they show in English.
TEST(InterfaceTexts, MenuItemsKeepTheirIconsInEveryLanguage)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    SupportFolderFixture support;
    support.installShippedFiles();
    std::vector<std::string> englishIcons;
    for (const int language : interfaceLanguages())
    {
        SCOPED_TRACE(RivetLanguage::toLanguageTag(language));
        setPreferences({100, true, darkModeOff, RivetLanguage::Language(language)});
        RivetAudioProcessor processor{makeStubDSPHost};
        RivetAudioProcessorEditor editor(processor);
        PopupInfo onControlInfo, backgroundInfo;
        std::vector<std::pair<std::string, std::string>> shown; // text and icon, in menu order
        for (const PopupMenu& menu :
             {RivetEditorMenus::buildContextMenu(editorParts(editor).menuDispatcher.contextMenuInputs(
                  editorParts(editor).controls.at(2)->getBounds().getCentre(), editorParts(editor).controls.at(2).get(),
                  onControlInfo)),
              RivetEditorMenus::buildContextMenu(
                  editorParts(editor).menuDispatcher.contextMenuInputs({2, 2}, nullptr, backgroundInfo))})
            for (PopupMenu::MenuItemIterator it(menu, true); it.next();)
                if (!it.getItem().isSeparator && it.getItem().text.isNotEmpty())
                    shown.push_back({it.getItem().text.toStdString(),
                                     RivetLookAndFeel::menuItemIcon(it.getItem().text.toStdString(), false)});
        if (language == RivetLanguage::English)
        {
            for (const auto& [text, icon] : shown)
                englishIcons.push_back(icon);
            ASSERT_GE(std::count_if(englishIcons.begin(), englishIcons.end(),
                                    [](const std::string& i) { return !i.empty(); }),
                      6);
            continue;
        }
        ASSERT_EQ(shown.size(), englishIcons.size());
        for (size_t k = 0; k < shown.size(); ++k)
            EXPECT_EQ(shown[k].second, englishIcons[k]) << "\"" << shown[k].first << "\"";
    }
    resetPreferences();
}

// The Notes field of the preset dialogs is optional: in every language its label, at the smallest
// size the field gives it, leaves room beside it for the "Optional" tag (French "Remarques" at
// 10 px ran into "Facultatif"); and the label and the tag hold the language's label floor on the
// screen at the smallest window size (an Arabic label and the tag were 8 px there).
TEST(InterfaceTexts, AnOptionalFieldsLabelFitsBesideItsTagInEveryLanguage)
{
    SupportFolderFixture support;
    support.installShippedFiles();
    for (const int language : interfaceLanguages())
    {
        SCOPED_TRACE(RivetLanguage::toLanguageTag(language));
        RivetInterfaceText::setLanguage(language);
        RivetTextEditorWithLabel field(RivetInterfaceText::tr("Notes").toStdString(), true);
        const RivetLabelledFieldPainter& painter = *field.painter;
        RivetTextItem label, tag;
        makeShapedTextBlob(label, painter.label, makeFont(0, 0xFFFFFFFFu, 0, 0xFF111111u, 0, painter.labelSize),
                           {0, 0});
        const float tagSize = RivetLabelledFieldPainter::leastTextSize();
        makeShapedTextBlob(tag, painter.optionalTag, makeFont(1, 0x88FFFFFFu, 0, 0xFF111111u, 0, tagSize), {0, 0});
        EXPECT_LE(label.bounds.width() + 4.0f + tag.bounds.width(), float(painter.labelBounds.getWidth()))
            << "\"" << painter.label << "\" at " << painter.labelSize << " px beside \"" << painter.optionalTag << "\"";
        EXPECT_GE(painter.labelSize * smallestInterfaceScale, labelFloorPixels(language));
        EXPECT_GE(tagSize * smallestInterfaceScale, labelFloorPixels(language));
    }
    RivetInterfaceText::setLanguage(RivetLanguage::English);
}

// A dialog's buttons leave room around their texts in every language, and stand in reading order:
// both as wide as the longer text needs with 10 px beside it on either side (French "Enregistrer"
// filled its 80 px, a pixel from each side), the confirming button first, at the right in Arabic.
TEST(InterfaceTexts, DialogButtonsFitTheirTextsInReadingOrderInEveryLanguage)
{
    const ScopedHome home;
    SupportFolderFixture support;
    support.installShippedFiles();
    RivetAudioProcessor processor{makeStubDSPHost};
    const String key = processor.presetController->saveNewPreset("Mine", "", RivetPresetUrl::getPresetUrl(processor),
                                                                 RivetPresetUrl::collectPlainValues(processor));
    for (const int language : interfaceLanguages())
    {
        SCOPED_TRACE(RivetLanguage::toLanguageTag(language));
        RivetInterfaceText::setLanguage(language);
        for (const int kind : {0, 3})
        {
            RivetModalViewer::ModalSettings settings = makeModalSettings(kind);
            settings.entries[3] = key;
            const auto dialog = RivetPresetModal::create(processor.presetController, "https://tarnwell.example/x",
                                                         settings, RivetPresetUrl::collectPlainValues(processor));
            ASSERT_NE(dialog, nullptr);
            ASSERT_NE(dialog->buttonRow, nullptr);
            const auto& buttons = dialog->buttonRow->buttons;
            for (const auto& button : buttons)
            {
                const RivetTextLine& line = *button->states.at(0)->textLine;
                std::string text;
                for (const auto& item : line.items)
                    text += item.text;
                const float ink = line.inkBounds().width();
                EXPECT_GE(float(button->getWidth()) - ink, 2.0f * 10.0f - 0.5f)
                    << "\"" << text << "\" (" << ink << " px) in a button " << button->getWidth() << " px wide";
            }
            EXPECT_EQ(buttons[0]->getWidth(), buttons[1]->getWidth());
            if (RivetInterfaceText::rightToLeft())
                EXPECT_GT(buttons[0]->getX(), buttons[1]->getX()) << "the confirming button at the right";
            else
                EXPECT_LT(buttons[0]->getX(), buttons[1]->getX());
        }
    }
    RivetInterfaceText::setLanguage(RivetLanguage::English);
}

// A preset dialog read right to left: the Edit dialog of a user preset in Arabic, in the editor
// window at 100 % in the light theme, mirrored. The title keeps the preset's Latin name in its own
// order inside the Arabic sentence; each field stands at the left and its label at the right of it,
// the Notes field's "Optional" tag beside the field; "Make Default"'s box beside its label; the
// confirming button at the right of the row.
TEST(InterfaceTexts, APresetDialogInArabicMatchesItsReference)
{
    if (!editorTestDisplayAvailable())
        GTEST_SKIP() << "no X display";
    const ScopedHome home;
    SupportFolderFixture support;
    support.installShippedFiles();
    setPreferences({100, false, darkModeOff, RivetLanguage::Arabic});
    {
        RivetAudioProcessor processor{makeStubDSPHost};
        RivetAudioProcessorEditor editor(processor);
        showAndWaitForDrawing(editor);
        if (HasFatalFailure())
            return;
        const String key = processor.presetController->saveNewPreset("Vocal Bus 2", "warm, 3 dB",
                                                                     RivetPresetUrl::getPresetUrl(processor),
                                                                     RivetPresetUrl::collectPlainValues(processor));
        editorParts(editor).mainToolbar->button(taskPresets).setState(1, false);
        editorParts(editor).taskActions.handleTaskButton(taskPresets, 1);
        RivetModalViewer::ModalSettings edit = makeModalSettings(2);
        edit.entries[3] = key;
        editorParts(editor).presetView->openDialog.emit(edit);
        ASSERT_TRUE(editorParts(editor).modalViewer->shown.load());
        std::string error;
        const Image shot = settledCapture(editor, error);
        ASSERT_TRUE(shot.isValid()) << error;
        EXPECT_TRUE(PictureCompare::matchesReference(shot, "editor", "dialog-edit-100-light-ar", {historyArea(1.0f)}));
    }
    resetPreferences();
}

// The factory's "Default" is a word of the interface: in French it reads "Par défaut" in the list and
// in the preset bar; the factory presets' own names and a user's preset named "Default" stay as they
// are written.
TEST(InterfaceTexts, TheFactoryDefaultReadsInTheInterfaceLanguage)
{
    SupportFolderFixture support;
    support.installShippedFiles();
    RivetPresetRecord factoryDefault, factoryOther, userDefault;
    factoryDefault.name = "Default";
    factoryOther.name = "Gentle Glue";
    userDefault.name = "Default";
    userDefault.sourceKind = presetSourceUser;
    RivetInterfaceText::setLanguage(RivetLanguage::French);
    const juce::String shown = shownPresetName(factoryDefault);
    const juce::String other = shownPresetName(factoryOther), own = shownPresetName(userDefault);
    const juce::String fromBar = shownPresetName("Default", {factoryOther, factoryDefault});
    const juce::String fromBarWithOwn = shownPresetName("Default", {factoryDefault, userDefault});
    RivetInterfaceText::setLanguage(RivetLanguage::English);
    EXPECT_EQ(shown, juce::String::fromUTF8("Par d\xc3\xa9"
                                            "faut"));
    EXPECT_EQ(fromBar, shown);
    EXPECT_EQ(other, "Gentle Glue");
    EXPECT_EQ(own, "Default");
    EXPECT_EQ(fromBarWithOwn, "Default") << "a user's own preset of that name keeps it";
    EXPECT_EQ(shownPresetName(factoryDefault), "Default");
}
