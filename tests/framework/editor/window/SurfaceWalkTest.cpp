// A walk over the editor's surfaces besides the drawn controls, written to PNG files for a person to
// look at: the preset browser, the "+" dialog (also after a save on a full disk) and the Edit dialog
// of a user preset, the "Could Not Open Link" alert, the alerts of files that could not be written
// or read, the background menu and each of its submenus (the diagnostics panel among them), a tooltip
// and MIDI learn, in both themes, for each language and window size asked for. Nothing is compared:
// it is run by hand, disabled otherwise, e.g. with HOME pointing at an empty folder and
//   HALDEN_WALK_DIR=/tmp/walk HALDEN_WALK_LANGUAGES=ar,ja,en HALDEN_WALK_SIZES=80,100,200
// in the environment of
//   editor_window_tests --gtest_also_run_disabled_tests --gtest_filter='SurfaceWalk*'
// (languages by their codes: en, ko, ja, pt, fr, it, es, ar, zh-Hans, zh-Hant; sizes in percent,
// 80,100,200 when not given).
#include "platform/filewrite/TNWWholeFileWrite.h"

#include "framework/editor/core/RivetFileAlert.h"
#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/editor/menus/RivetEditorMenus.h"
#include "framework/editor/presets/RivetPresetModal.h"
#include "framework/editor/presets/RivetPresetView.h"
#include "framework/editor/window/RivetAudioProcessorEditor.h"
#include "framework/editor/window/RivetEditorRules.h"
#include "framework/graphics/RivetInterfaceText.h"

#include "tests/framework/editor/window/EditorWindowShots.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/MessageLoopPump.h"
#include "tests/support/StubDSPHost.h"
#include "tests/support/SupportFolderFixture.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace EditorWindowShots;

namespace
{
void save(const Image& image, const String& path)
{
    if (!image.isValid())
        return;
    File file(path);
    file.deleteFile();
    FileOutputStream out(file);
    PNGImageFormat().writeImageToStream(image, out);
}

Component* desktopWindowNamed(const String& name)
{
    Component* window = nullptr;
    MessageLoopPump::until(
        [&] {
            for (int i = 0; i < Desktop::getInstance().getNumComponents() && window == nullptr; ++i)
                if (Component* c = Desktop::getInstance().getComponent(i); c != nullptr && c->getName() == name)
                    window = c;
            return window != nullptr;
        },
        1500);
    return window;
}

Image captureComponent(Component& c)
{
    std::string error;
    MessageLoopPump::runFor(400);
    return WindowCapture::capture(reinterpret_cast<unsigned long>(c.getPeer()->getNativeHandle()), error);
}
} // namespace

TEST(SurfaceWalk, DISABLED_WriteEverySurface)
{
    const char* dir = std::getenv("HALDEN_WALK_DIR");
    ASSERT_NE(dir, nullptr) << "HALDEN_WALK_DIR names the folder the pictures go to";
    const String folder(dir);
    SupportFolderFixture support;
    support.installShippedFiles();
    const auto listOf = [](const char* name, const char* otherwise) {
        const char* given = std::getenv(name);
        return StringArray::fromTokens(String(given != nullptr ? given : otherwise), ",", "");
    };
    const StringArray tags = listOf("HALDEN_WALK_LANGUAGES", "ar"), sizes = listOf("HALDEN_WALK_SIZES", "80,100,200");
    for (const String& tag : tags)
        for (const String& size : sizes)
            for (const DarkMode theme : {darkModeOff, darkModeOn})
            {
                const int language = tag == "zh-Hant" ? int(RivetLanguage::ChineseTraditional)
                                                      : languageIndexFor(RivetLanguage::None, tag);
                const int percent = size.getIntValue();
                const String name =
                    folder + "/" + tag + "-" + size + "-" + (theme == darkModeOn ? "dark" : "light") + "-";
                setPreferences({percent, false, theme, RivetLanguage::Language(language)});
                RivetAudioProcessor processor{makeStubDSPHost};
                auto editor = std::make_unique<RivetAudioProcessorEditor>(processor);
                showAndWaitForDrawing(*editor, {0, 0});
                std::string error;
                const String key = processor.presetController->saveNewPreset(
                    "Vocal Bus 2", "warm, 3 dB", RivetPresetUrl::getPresetUrl(processor),
                    RivetPresetUrl::collectPlainValues(processor));

                // The browser.
                editorParts(*editor).mainToolbar->button(taskPresets).setState(1, false);
                editorParts(*editor).taskActions.handleTaskButton(taskPresets, 1);
                save(settledCapture(*editor, error), name + "browser.png");
                // The "+" dialog, then the Edit dialog of the user preset.
                editorParts(*editor).presetView->openDialog.emit(makeModalSettings(0));
                save(settledCapture(*editor, error), name + "dialog-save.png");
                // The same dialog after a save the disk refused: it stays open and says why.
                if (auto* dialog = dynamic_cast<RivetPresetSaveModal*>(editorParts(*editor).modalViewer->content.get()))
                {
                    dialog->nameField->editor->setText("Vocal Bus 3");
                    const tnw::platform::ScopedWriteFault full({"TnwUserPresets.json", 0});
                    dialog->confirm();
                    save(settledCapture(*editor, error), name + "dialog-save-disk-full.png");
                }
                editorParts(*editor).modalViewer->dismissed.emit();
                MessageLoopPump::runFor(200);
                RivetModalViewer::ModalSettings edit = makeModalSettings(2);
                edit.entries[3] = key;
                editorParts(*editor).presetView->openDialog.emit(edit);
                save(settledCapture(*editor, error), name + "dialog-edit.png");
                editorParts(*editor).modalViewer->dismissed.emit();
                MessageLoopPump::runFor(200);
                editorParts(*editor).presetView->closeRequested.emit();
                MessageLoopPump::runFor(200);

                // The link alert.
                editorParts(*editor).linkOpener.showAlert("https://tarnwell.example/manual#attack");
                if (Component* alert = editorParts(*editor).linkOpener.alert.getComponent())
                {
                    save(captureComponent(*alert), name + "alert.png");
                    alert->exitModalState(0);
                    delete alert;
                }

                // The alerts of a file that could not be written or read: a preference set from a
                // menu on a full disk, "Reset All to Defaults" without any preset, and the
                // Standalone's about its settings file (the same alert over its window).
                {
                    const auto captureAlert = [&](const String& file) {
                        AlertWindow* alert = nullptr;
                        MessageLoopPump::until(
                            [&] {
                                for (int i = 0; i < Desktop::getInstance().getNumComponents() && alert == nullptr; ++i)
                                    alert = dynamic_cast<AlertWindow*>(Desktop::getInstance().getComponent(i));
                                return alert != nullptr;
                            },
                            1500);
                        if (alert == nullptr)
                            return;
                        save(captureComponent(*alert), name + file);
                        alert->exitModalState(0);
                        delete alert;
                        MessageLoopPump::runFor(200);
                    };
                    {
                        const tnw::platform::ScopedWriteFault full({"/example.tarnwell.settings", 0});
                        editorParts(*editor).preferences.tooltips.set(tooltipsDisabled);
                    }
                    captureAlert("alert-preferences-disk-full.png");
                    editorParts(*editor).preferences.tooltips.set(tooltipsEnabled);
                    processor.presetController->presets.clear();
                    editorParts(*editor).parameterActions.resetAllToDefaults();
                    captureAlert("alert-reset-without-presets.png");
                    processor.presetController->load();
                    RivetFileAlert::show(
                        "Halden Compressor 3",
                        "Could not write the settings file: /home/user/.config/Halden Compressor 3.settings\n"
                        "The disk is full.\n"
                        "The file keeps what it held, and the Standalone tries again later.");
                    captureAlert("alert-standalone-disk-full.png");
                    RivetFileAlert::show(
                        "Halden Compressor 3",
                        "The settings file is damaged: /home/user/.config/Halden Compressor 3.settings\n"
                        "A copy of it is kept: /home/user/.config/Halden Compressor 3.settings.damaged\n"
                        "The Standalone starts with its default settings.");
                    captureAlert("alert-standalone-damaged.png");
                }

                // The background menu and its Diagnostics submenu.
                editorParts(*editor).menuDispatcher.showContextMenu({30, 391}, &editorParts(*editor).content);
                if (Component* menu = desktopWindowNamed("menu"))
                    save(captureComponent(*menu), name + "menu.png");
                PopupMenu::dismissAllActiveMenus();
                MessageLoopPump::runFor(300);
                {
                    PopupInfo info;
                    const auto in = editorParts(*editor).menuDispatcher.contextMenuInputs(
                        {30, 391}, &editorParts(*editor).content, info);
                    const PopupMenu menu = RivetEditorMenus::buildContextMenu(in);
                    int submenus = 0;
                    for (PopupMenu::MenuItemIterator it(menu); it.next();)
                        if (it.getItem().subMenu != nullptr)
                        {
                            const PopupMenu sub = *it.getItem().subMenu;
                            editorParts(*editor).menuDispatcher.showPopupMenu({30, 100}, sub);
                            if (Component* window = desktopWindowNamed("menu"))
                                save(captureComponent(*window), name + "submenu-" + String(++submenus) + ".png");
                            PopupMenu::dismissAllActiveMenus();
                            MessageLoopPump::runFor(300);
                        }
                }

                // A tooltip, as the look and feel draws it.
                {
                    auto& laf = editor->getLookAndFeel();
                    // A name and a value, and a line mixing the language with Latin letters and figures.
                    const String tip = RivetInterfaceText::trJoined("Input Gain: 0.0 dB") + "\n"
                                       + RivetInterfaceText::trJoined(editorParts(*editor).controls.at(2)->tooltipText)
                                       + " (HQ 2x)";
                    const Rectangle<int> b = laf.getTooltipBounds(tip, {0, 0}, {0, 0, 1000, 1000});
                    const float s = float(percent) / 100.0f;
                    Image image(Image::ARGB, int(b.getWidth() * s), int(b.getHeight() * s), true, SoftwareImageType());
                    {
                        Graphics g(image);
                        g.addTransform(AffineTransform::scale(s));
                        laf.drawTooltip(g, tip, b.getWidth(), b.getHeight());
                    }
                    save(image, name + "tooltip.png");
                }

                // MIDI learn.
                editor->toggleMidiLearn();
                save(captureComponent(*editor), name + "midi-learn.png");
                editor->toggleMidiLearn();
                editor.reset();
            }
    resetPreferences();
}
