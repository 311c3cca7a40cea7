// The preset dialogs: Save ("Create New Preset"), Update, Edit, Delete and Replace. Each is a form
// of a title, labelled fields, a check box, a link, a status line and a row of two buttons, made by
// RivetPresetModal::create from the request's settings. A dialog never closes itself: it asks the
// editor to go back modal levels (`closeRequested`) or to open another dialog on top (`openDialog`).
//
// The dialogs write the 24 plain values and their preset URL captured when they were made. A file
// that cannot be written leaves the dialog open with the controller's message in its status line.
//
// Threads: message thread; texts reach the painters through the components' atomic hand-overs.
#pragma once

#include "framework/controls/RivetGenericForm.h"
#include "framework/controls/RivetTextButton.h"
#include "framework/controls/RivetTextEditor.h"
#include "framework/editor/core/RivetModalViewer.h"
#include "framework/graphics/RivetTextBlock.h"
#include "framework/processor/RivetPresetController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The "?" link beside the URL field: opens its address through the URL launcher, and calls
/// `notOpened` with it when the link does not open.
class RivetPresetHelpLink : public juce::RivetClickableLink
{
public:
    void mouseDown(const juce::MouseEvent& e) override;
    juce::String address;
    std::function<void(juce::String)> notOpened;
};

class RivetPresetModal : public juce::RivetGenericForm, public RivetSignals::Trackable
{
public:
    using ModalSettings = RivetModalViewer::ModalSettings;
    using Values = RivetPresetController::Values;

    /// Tab and Shift+Tab over the dialog's focus list, wrapping at both ends.
    class PresetKeyboardFocusTraverser : public juce::ComponentTraverser
    {
    public:
        explicit PresetKeyboardFocusTraverser(const std::vector<std::shared_ptr<juce::Component>>* focusList);
        juce::Component* getDefaultComponent(juce::Component* parent) override;
        juce::Component* getNextComponent(juce::Component* current) override;
        juce::Component* getPreviousComponent(juce::Component* current) override;
        std::vector<juce::Component*> getAllComponents(juce::Component* parent) override;

    private:
        const std::vector<std::shared_ptr<juce::Component>>* const focusList;
    };

    /// The dialog of settings entry 0 (0 Save, 1 Update, 2 Edit, 3 Delete, 4 Replace); empty for
    /// another kind. Throws std::runtime_error "TNWChecked: value not valid" without entry 0, and
    /// for Update, Edit, Delete and Replace without entry 3 (Edit also for a key no preset has).
    static std::shared_ptr<RivetPresetModal> create(std::shared_ptr<RivetPresetController> controller,
                                                    juce::String presetURL, const ModalSettings& settings,
                                                    Values presetValues);

    RivetPresetModal(std::shared_ptr<RivetPresetController> controller, juce::String presetURL, ModalSettings settings,
                     Values presetValues);
    ~RivetPresetModal() override;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    /// Return, with any modifiers, confirms.
    bool keyPressed(const juce::KeyPress& key) override;

    virtual void confirm() = 0;
    /// Back one level.
    virtual void cancel();

    // ---- builders (used by create)
    void addTitle(const std::string& text);
    std::shared_ptr<juce::RivetTextEditorWithLabel> makeTextField(const std::string& label, bool optional);
    std::shared_ptr<juce::RivetTextEditorWithLabel> makeNameField(const juce::String& text,
                                                                  const juce::String& placeholder);
    std::shared_ptr<juce::RivetTextEditorWithLabel> makeNotesField(const juce::String& text);
    std::shared_ptr<juce::RivetTextEditorWithLabel> makeUrlField();
    std::shared_ptr<juce::RivetComponentWithLabel<juce::RivetTextButton>> makeToggleField(const std::string& label);
    std::shared_ptr<RivetPresetHelpLink> makeHelpLink();
    std::shared_ptr<juce::RivetTextBlock> makeHelpText();
    void addStatusLine();
    void addButtonRow(const std::string& confirmLabel);

    /// The message in the status line, italic 14, centred; the form is not laid out again.
    void showStatus(const std::string& message);
    /// The controller's name for the key of entry 3 ("None" for an unknown key or an empty name).
    juce::String getPresetName() const;

    RivetSignals::Signal<void(unsigned int)> closeRequested;
    RivetSignals::Signal<void(ModalSettings)> openDialog;
    /// The "?" link's address did not open (the editor says so).
    RivetSignals::Signal<void(juce::String)> linkNotOpened;

    const std::shared_ptr<RivetPresetController> controller;
    const Values presetValues;
    const juce::String presetURL;
    std::vector<std::shared_ptr<juce::Component>> elementList;
    std::vector<std::shared_ptr<juce::Component>> focusList;
    std::shared_ptr<juce::RivetTextBlock> statusLine;
    const ModalSettings settings;
    std::shared_ptr<juce::RivetTextButtonRow> buttonRow;

protected:
    /// Entry `key` as text; throws "TNWChecked: value not valid" when absent.
    juce::String settingText(int key) const;
    /// Default on: the preset becomes the default; off on the current default: the first factory
    /// preset (or 0) becomes it. Nothing for a key no preset has.
    void applyMakeDefault(const juce::String& key, bool on);
    /// Runs a write; a failure is shown in the status line (made below the title when the dialog
    /// has none) and false returned.
    bool attempt(const std::function<void()>& write);
    static bool isOn(const juce::RivetComponentWithLabel<juce::RivetTextButton>& field);

private:
    void showFailure(const std::string& message);
    void confirmClicked();
    void cancelClicked();
};

class RivetPresetSaveModal : public RivetPresetModal
{
public:
    using RivetPresetModal::RivetPresetModal;
    void confirm() override;
    std::shared_ptr<juce::RivetTextEditorWithLabel> nameField, notesField, urlField;
    std::shared_ptr<juce::RivetComponentWithLabel<juce::RivetTextButton>> makeDefaultField;
};

class RivetPresetUpdateModal : public RivetPresetModal
{
public:
    using RivetPresetModal::RivetPresetModal;
    void confirm() override;
    std::shared_ptr<juce::RivetTextEditorWithLabel> urlField;
};

class RivetPresetEditModal : public RivetPresetModal
{
public:
    using RivetPresetModal::RivetPresetModal;
    void confirm() override;
    std::shared_ptr<juce::RivetTextEditorWithLabel> nameField, notesField;
    std::shared_ptr<juce::RivetComponentWithLabel<juce::RivetTextButton>> makeDefaultField;
};

class RivetPresetDeleteModal : public RivetPresetModal
{
public:
    using RivetPresetModal::RivetPresetModal;
    void confirm() override;
};

class RivetPresetReplaceModal : public RivetPresetModal
{
public:
    using RivetPresetModal::RivetPresetModal;
    void confirm() override;
};
