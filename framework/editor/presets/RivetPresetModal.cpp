/*
 * Builds the dialogs that save, update, edit, delete and replace presets, and carries out what the
 * user confirms in them. The factory picks a dialog type from the request's entries, fills two
 * shared lists through the builders (elementList for the form's order, focusList for the Tab
 * order) and hands the finished element list to the form. The confirm button and Return both reach
 * the dialog type's confirm, which writes through the preset controller. A successful write emits
 * closeRequested; a failed one leaves the dialog open with the message in its status line. A save
 * under a name already taken writes nothing and asks for a replace dialog instead.
 */
#include "framework/editor/presets/RivetPresetModal.h"

#include "product/data/RivetProductInfo.h"

#include "framework/editor/core/RivetUrlLauncher.h"
#include "framework/graphics/RivetFonts.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/processor/RivetFrameworkHelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace juce;
using RivetInterfaceText::tr;

namespace
{
// Opaque ARGB colours, passed to every makeFont call below.
constexpr uint32_t white = 0xFFFFFFFFu, secondColour = 0xFF111111u;
/// The least room between a dialog button's text and each of its sides.
constexpr int buttonTextRoom = 10;

// Uses the text of an empty TNWChecked, so a missing request entry reads the same as a missing
// value wherever the exception is caught.
[[noreturn]] void notValid() { throw std::runtime_error("TNWChecked: value not valid"); }

/// Index of the first preset whose name is `name`, exactly (letter case counts).
TNWChecked<unsigned> firstWithName(const RivetPresetController& controller, const String& name)
{
    // Stays invalid when no preset has the name; callers test isValid() before using the index.
    TNWChecked<unsigned> found;
    for (unsigned i = 0; i < controller.presets.size(); ++i)
        if (controller.presets[i].name == name)
        {
            // With several presets of one name the lowest index wins.
            found = i;
            break;
        }
    return found;
}
} // namespace

// ---- "?" link

void RivetPresetHelpLink::mouseDown(const MouseEvent&)
{
    // Without an address a click does nothing.
    if (address.isEmpty())
        return;
    // The callback owns copies of the report function and the address, so a late report does not
    // need the link to exist any more.
    RivetUrlLauncher::launch(address, [report = notOpened, url = address] {
        if (report)
            report(url);
    });
}

// ---- focus traverser

RivetPresetModal::PresetKeyboardFocusTraverser::PresetKeyboardFocusTraverser(
    const std::vector<std::shared_ptr<Component>>* list)
    : focusList(list)
{
}

Component* RivetPresetModal::PresetKeyboardFocusTraverser::getDefaultComponent(Component*)
{
    // The list is the dialog's own, held by pointer, so controls added after the traverser was
    // made are seen too.
    return focusList->empty() ? nullptr : focusList->front().get();
}

// Moves forward in focusList. The last control and one that is not in the list both fall through
// to the first: with six entries the loop covers indexes 0 to 4, so index 5 wraps to 0.
Component* RivetPresetModal::PresetKeyboardFocusTraverser::getNextComponent(Component* current)
{
    if (focusList->empty())
        return nullptr;
    for (size_t i = 0; i + 1 < focusList->size(); ++i)
        if ((*focusList)[i].get() == current)
            return (*focusList)[i + 1].get();
    return focusList->front().get();
}

// The mirror of getNextComponent: the search starts at index 1, so the first control and an
// unknown one both go to the last.
Component* RivetPresetModal::PresetKeyboardFocusTraverser::getPreviousComponent(Component* current)
{
    if (focusList->empty())
        return nullptr;
    for (size_t i = 1; i < focusList->size(); ++i)
        if ((*focusList)[i].get() == current)
            return (*focusList)[i - 1].get();
    return focusList->back().get();
}

std::vector<Component*> RivetPresetModal::PresetKeyboardFocusTraverser::getAllComponents(Component*)
{
    // Lists the controls in focus order, which is the order in which the builders ran.
    std::vector<Component*> all;
    for (const auto& c : *focusList)
        all.push_back(c.get());
    return all;
}

// ---- creation

namespace
{
/// `text` in the interface language with "{}" standing for `value` (a quoted preset name).
String trWith(const String& text, const String& value) { return tr(text).replace("{}", value); }

/// A dialog that only asks "<Verb> “name”?" and confirms with a button of the same verb.
template <typename Modal>
std::shared_ptr<RivetPresetModal> makeConfirmation(const char* verb, std::shared_ptr<RivetPresetController> controller,
                                                   String presetURL, const RivetPresetModal::ModalSettings& settings,
                                                   RivetPresetModal::Values presetValues)
{
    // The dialog has to exist before its title can be made, because getPresetName reads the key
    // from the dialog's own settings.
    auto dialog =
        std::make_shared<Modal>(std::move(controller), std::move(presetURL), settings, std::move(presetValues));
    dialog->addTitle(trWith(String(verb) + " {}?", addCurlyQuotes(dialog->getPresetName())).toStdString());
    dialog->addButtonRow(verb);
    return dialog;
}
} // namespace

std::shared_ptr<RivetPresetModal> RivetPresetModal::create(std::shared_ptr<RivetPresetController> controller,
                                                           String presetURL, const ModalSettings& settings,
                                                           Values presetValues)
{
    // Entry 0 carries the kind of dialog: 0 save, 1 update, 2 edit, 3 delete, 4 replace. A request
    // without it throws; an unknown kind returns null.
    const auto kindEntry = settings.entries.find(0);
    if (kindEntry == settings.entries.end())
        notValid();
    // A negative kind turns into a large unsigned number and so ends in the default case.
    const auto kind = unsigned(int(kindEntry->second));
    std::shared_ptr<RivetPresetModal> dialog;
    switch (kind)
    {
    case 0:
    {
        // In each case the order of push_back is the order on the form, while the order of the
        // make calls is the Tab order, since the builders add to focusList themselves. Here that
        // gives name, notes, toggle, URL, Save, Cancel.
        auto save = std::make_shared<RivetPresetSaveModal>(controller, presetURL, settings, presetValues);
        save->addTitle(tr("Create New Preset").toStdString());
        // The suggested name is a placeholder, not text: confirming with the field untouched still
        // counts as an empty name.
        save->nameField = save->makeNameField({}, tr("New Preset"));
        save->elementList.push_back(save->nameField);
        save->notesField = save->makeNotesField({});
        save->elementList.push_back(save->notesField);
        save->makeDefaultField = save->makeToggleField("Make Default");
        save->elementList.push_back(save->makeDefaultField);
        save->urlField = save->makeUrlField();
        save->elementList.push_back(save->urlField);
        save->elementList.push_back(save->makeHelpLink());
        save->addStatusLine();
        save->addButtonRow("Save");
        dialog = save;
        break;
    }
    case 1:
    {
        // This dialog starts without a status line; showFailure inserts one if the write fails.
        auto update = std::make_shared<RivetPresetUpdateModal>(controller, presetURL, settings, presetValues);
        update->addTitle(trWith("Update {}", addCurlyQuotes(update->getPresetName())).toStdString());
        update->urlField = update->makeUrlField();
        update->elementList.push_back(update->urlField);
        update->elementList.push_back(update->makeHelpLink());
        update->elementList.push_back(update->makeHelpText());
        update->addButtonRow("Save");
        dialog = update;
        break;
    }
    case 2:
    {
        auto edit = std::make_shared<RivetPresetEditModal>(controller, presetURL, settings, presetValues);
        const String name = edit->getPresetName();
        // Entry 3 is the preset's uuid, the key for all lookups, so changing the name in the field
        // does not affect which preset is edited.
        const String key = edit->settingText(3);
        edit->addTitle(trWith("Edit {}", addCurlyQuotes(name)).toStdString());
        edit->nameField = edit->makeNameField(name, {});
        edit->elementList.push_back(edit->nameField);
        edit->notesField = edit->makeNotesField(controller->getPresetNote(key).get());
        edit->elementList.push_back(edit->notesField);
        edit->makeDefaultField = edit->makeToggleField("Make Default");
        // The toggle starts on when this preset is the default, so that confirming without
        // touching it keeps the default where it is. State 1 is what isOn reads as on.
        const TNWChecked<unsigned> index = controller->findPresetByKey(key);
        if (index.isValid() && index.get() == controller->defaultPresetIndex)
            edit->makeDefaultField->component->setState(1, false);
        edit->elementList.push_back(edit->makeDefaultField);
        edit->addStatusLine();
        edit->addButtonRow("Save");
        dialog = edit;
        break;
    }
    case 3:
    {
        dialog = makeConfirmation<RivetPresetDeleteModal>("Delete", controller, presetURL, settings, presetValues);
        break;
    }
    case 4:
    {
        dialog = makeConfirmation<RivetPresetReplaceModal>("Replace", controller, presetURL, settings, presetValues);
        break;
    }
    default:
        return nullptr;
    }
    // Comes last because the form takes the list as it stands at this call; showFailure has to
    // call setElements again after it changes the list.
    dialog->setElements(dialog->elementList);
    return dialog;
}

RivetPresetModal::RivetPresetModal(std::shared_ptr<RivetPresetController> c, String url, ModalSettings s, Values values)
    : controller(std::move(c)),
      presetValues(values),
      presetURL(std::move(url)),
      settings(std::move(s))
{
    // Keyboard focus belongs to the controls in focusList, not to the dialog around them.
    setWantsKeyboardFocus(false);
}

RivetPresetModal::~RivetPresetModal() = default;

// Gives a request entry as text and throws when it is absent, so a confirm that reads its entries
// first stops before it writes anything.
String RivetPresetModal::settingText(int key) const
{
    const auto entry = settings.entries.find(key);
    if (entry == settings.entries.end())
        notValid();
    return entry->second.toString();
}

// Looks the name up in the controller by the key in entry 3; the name in entry 1 of a replace
// request is not used here.
String RivetPresetModal::getPresetName() const { return controller->getPresetName(settingText(3)).get(); }

// ---- builders

void RivetPresetModal::addTitle(const std::string& text)
{
    // The paragraph is laid out at 280 before its height is asked for, since the height depends on
    // where lines break. A height of 20.4 gives a title 32 high; without a valid height only the
    // 12 of spacing remain.
    auto title = std::make_shared<RivetTextBlock>();
    title->style = makeFont(2, white, 1, secondColour, 0, 17.0f);
    title->setParagraphText(text);
    title->paragraph->layout(280.0f);
    title->publishParagraph();
    const TNWChecked<float> height = title->paragraphHeight();
    title->setBounds(0, 0, 280, int((height.isValid() ? height.get() : 0.0f) + 12.0f));
    elementList.push_back(title);
}

// Makes a labelled editor and puts it into focusList, but not into elementList: the caller decides
// where it stands on the form.
std::shared_ptr<RivetTextEditorWithLabel> RivetPresetModal::makeTextField(const std::string& label, bool optional)
{
    auto field = std::make_shared<RivetTextEditorWithLabel>(tr(label).toStdString(), optional);
    field->setBounds(0, 0, labelledFieldWidth, 34);
    field->editor->textStyle = makeFont(0, white, 0, secondColour, 0, 18.0f);
    field->editor->scaffold->setColour(TextEditor::backgroundColourId, scaffold->findColour(0x3000002));
    // Return and Escape are left to the dialog, whose keyPressed confirms on Return.
    field->editor->escapeAndReturnConsumed = false;
    focusList.push_back(field->editor);
    return field;
}

std::shared_ptr<RivetTextEditorWithLabel> RivetPresetModal::makeNameField(const String& text, const String& placeholder)
{
    auto field = makeTextField("Preset Name", false);
    field->editor->setText(text);
    field->editor->setCaretPosition(0);
    if (placeholder.isNotEmpty())
        field->editor->setTextToShowWhenEmpty(placeholder, scaffold->findColour(0x3000004));
    return field;
}

std::shared_ptr<RivetTextEditorWithLabel> RivetPresetModal::makeNotesField(const String& text)
{
    auto field = makeTextField("Notes", true);
    field->editor->setText(text);
    field->editor->setCaretPosition(0);
    return field;
}

std::shared_ptr<RivetTextEditorWithLabel> RivetPresetModal::makeUrlField()
{
    auto field = makeTextField("Preset URL", false);
    RivetTextEditor& editor = *field->editor;
    // The address is there to be copied: it cannot be edited, and focusing the field selects all
    // of it. The font set by makeTextField is replaced after the text went in, so the layout is
    // brought up to date at the end.
    editor.setText(presetURL);
    editor.textStyle = makeFont(1, white, 0, secondColour, 0, 16.0f);
    editor.setReadOnly(true);
    editor.selectAllWhenFocused = true;
    editor.setCaretPosition(0);
    editor.updateLayout();
    return field;
}

std::shared_ptr<RivetComponentWithLabel<RivetTextButton>> RivetPresetModal::makeToggleField(const std::string& label)
{
    auto box = std::make_shared<RivetTextButton>(0, 2);
    {
        // The write access to the painter's data lasts until the end of this block and is given up
        // before the button is used further.
        auto d = box->painter->data.write();
        d->style = 2;
        d->outlined = true;
        d->checkAtRight = RivetInterfaceText::rightToLeft(); // beside its label
    }
    // A click steps the state, which isOn later compares with 1; the buttons of the button row
    // have this turned off.
    box->cycleOnClick = true;
    box->setWantsKeyboardFocus(true);
    box->setMouseClickGrabsKeyboardFocus(true);
    auto field = std::make_shared<RivetComponentWithLabel<RivetTextButton>>(box, tr(label).toStdString(), false);
    field->setBounds(0, 0, labelledFieldWidth, 34);
    // The box takes the focus, not the labelled field that wraps it.
    focusList.push_back(box);
    return field;
}

std::shared_ptr<RivetPresetHelpLink> RivetPresetModal::makeHelpLink()
{
    auto link = std::make_shared<RivetPresetHelpLink>();
    link->setLink("?", faqCopyPasteUrl());
    link->address = String::fromUTF8(faqCopyPasteUrl().c_str());
    // Beside the URL field's end: at its right, or at its left read right to left (the form centres a
    // floating element by its own bounds, so the mirrored place is the negated one).
    link->setBounds(RivetInterfaceText::rightToLeft() ? -(labelledFieldWidth + 30) : labelledFieldWidth + 30, -28, 30,
                    24);
    link->getProperties().set("floating", true);
    // The link is reached by mouse only: it is not in focusList either.
    link->setWantsKeyboardFocus(false);
    // The launcher may report after the dialog has closed.
    link->notOpened = [dialog = SafePointer<RivetPresetModal>(this)](String url) {
        if (dialog != nullptr)
            dialog->linkNotOpened.emit(url);
    };
    return link;
}

std::shared_ptr<RivetTextBlock> RivetPresetModal::makeHelpText()
{
    // Every piece not ending in a line break is followed by one space; another language has the
    // sentence as a whole, the product's name in place of its "{}".
    const std::string pieces[] = {"Copy and paste this URL into any\n", productName(),
                                  "to instantly set all controls to this preset."};
    std::string text;
    // The first piece ends in a line break and gets no space; the product name and the last piece
    // each get one, so the name does not run into the word after it.
    for (const std::string& piece : pieces)
        text += piece + (!piece.empty() && piece.back() == '\n' ? "" : " ");
    const String sentence = "Copy and paste this URL into any\n{} to instantly set all controls to this preset.";
    // A result equal to the English sentence means there is no translation, and the text joined
    // above stays.
    if (const String own = tr(sentence); own != sentence)
        text = own.replace("{}", String::fromUTF8(productName().c_str())).toStdString();
    auto help = std::make_shared<RivetTextBlock>();
    help->setParagraphText(text);
    // The text wraps at 256, which is 40 less than the width of the block it is shown in.
    help->paragraph->layout(296.0f - 40.0f);
    help->publishParagraph();
    const TNWChecked<float> height = help->paragraphHeight();
    help->setBounds(0, 12, 296, int(height.isValid() ? height.get() : 0.0f));
    return help;
}

// Reserves an empty line on the form that showStatus fills later. It appends to elementList, and
// showFailure relies on that when it moves the line.
void RivetPresetModal::addStatusLine()
{
    statusLine = std::make_shared<RivetTextBlock>();
    statusLine->setBounds(0, 10, 220, 30);
    elementList.push_back(statusLine);
}

// Called after the fields are made, so that the confirm button and Cancel end the Tab order.
// Button 0 confirms and button 1 cancels.
void RivetPresetModal::addButtonRow(const std::string& confirmLabel)
{
    // The row comes with its two buttons (ids 0 and 1, 80 by 24 at (0, 8) and (86, 8)), then laid
    // out for their texts.
    buttonRow = std::make_shared<RivetTextButtonRow>();
    const uint32_t fill = scaffold->findColour(0x3000002);
    const std::string labels[2] = {tr(confirmLabel).toStdString(), tr("Cancel").toStdString()};
    for (unsigned i = 0; i < 2; ++i)
    {
        RivetTextButton& button = *buttonRow->buttons[i];
        button.setAllStatesData(labels[i], makeFont(0, white, 1, secondColour, 0, 14.0f), false);
        {
            auto d = button.painter->data.write();
            d->style = 1;
            d->outlined = true;
        }
        button.scaffold->setColour(1, 0xB2FFFFFFu);
        // The confirm button is set apart by a fill moved 20 percent towards white; Cancel keeps
        // the plain one.
        button.scaffold->setColour(0, i == 0 ? Colour(fill).interpolatedWith(Colours::white, 0.2f).getARGB() : fill);
        // These buttons only report clicks and hold no on or off state.
        button.cycleOnClick = false;
        button.setWantsKeyboardFocus(true);
        // Clicking a button leaves the keyboard focus where it was, though Tab still reaches the
        // button.
        button.setMouseClickGrabsKeyboardFocus(false);
        focusList.push_back(buttonRow->buttons[i]);
    }
    // Both as wide as the longer text needs, with room on each side (French "Enregistrer" filled
    // the row's 80 px), in reading order.
    float widest = 0.0f;
    for (const std::string& label : labels)
    {
        // Measured in the same font the buttons are given above, or the width would not fit the
        // text. A widest text of 61.3 rounds up to 62 and makes both buttons 82 wide.
        RivetTextItem item;
        makeShapedTextBlob(item, label, makeFont(0, white, 1, secondColour, 0, 14.0f), SkPoint::Make(0, 0));
        widest = std::max(widest, item.bounds.width());
    }
    buttonRow->layOutButtons(int(std::ceil(widest)) + 2 * buttonTextRoom, RivetInterfaceText::rightToLeft());
    buttonRow->buttons[0]->clicked.connect(&RivetPresetModal::confirmClicked, this);
    buttonRow->buttons[1]->clicked.connect(&RivetPresetModal::cancelClicked, this);
    elementList.push_back(buttonRow);
}

// Shows a message in the existing status line, replacing the one before, and does nothing without
// a line. Failures go through showFailure, which creates the line first.
void RivetPresetModal::showStatus(const std::string& message)
{
    if (statusLine == nullptr)
        return;
    statusLine->style = makeFont(1, white, 1, secondColour, 0, 14.0f);
    statusLine->paragraph.reset(); // a fresh paragraph holding only this message
    // Callers pass the English text; translation happens here.
    statusLine->setParagraphText(RivetInterfaceText::trJoined(String::fromUTF8(message.c_str())).toStdString());
    const int width = statusLine->getWidth();
    statusLine->paragraph->layout(float(width));
    statusLine->publishParagraph();
    const TNWChecked<float> height = statusLine->paragraphHeight();
    // Keep the transform the form gave it: only the bounds change.
    statusLine->setBounds(0, 6, width, int((height.isValid() ? height.get() : 0.0f) + 18.0f));
    // A message of more than one line (a file's path, then why it could not be written) takes the
    // room it needs: the form is laid out again, so that it runs into nothing below it.
    if (height.isValid() && height.get() > 26.0f)
        resized();
}

// ---- keys and buttons

std::unique_ptr<ComponentTraverser> RivetPresetModal::createKeyboardFocusTraverser()
{
    // The traverser points at the dialog's focusList and must not outlive the dialog.
    return std::make_unique<PresetKeyboardFocusTraverser>(&focusList);
}

// Takes Return as a click on the confirm button; returning false leaves every other key unhandled
// here.
bool RivetPresetModal::keyPressed(const KeyPress& key)
{
    if (key.getKeyCode() != KeyPress::returnKey)
        return false;
    confirmClicked();
    return true;
}

// The common way into confirm for the button and for Return. An exception ends here as a message
// in the dialog and does not travel on into the signal or key handling that made the call.
void RivetPresetModal::confirmClicked()
{
    try
    {
        confirm();
    }
    catch (const std::exception& e)
    {
        // Only a request without its entries gets here (file failures are caught where they happen).
        showFailure(e.what());
    }
}

void RivetPresetModal::cancelClicked() { cancel(); }

// Emits 1, as a completed save, update, edit or delete does; a completed replace emits 2.
void RivetPresetModal::cancel() { closeRequested.emit(1); }

bool RivetPresetModal::isOn(const RivetComponentWithLabel<RivetTextButton>& field)
{
    return field.component != nullptr && field.component->currentState == 1;
}

// Runs a write and tells whether it went through. On a std::exception the message is shown and
// false returned, and the callers then skip closeRequested, so the user's input stays on screen
// for another try.
bool RivetPresetModal::attempt(const std::function<void()>& write)
{
    try
    {
        write();
        return true;
    }
    catch (const std::exception& e)
    {
        showFailure(e.what());
        return false;
    }
}

void RivetPresetModal::showFailure(const std::string& message)
{
    if (statusLine == nullptr)
    {
        // Update, Delete and Replace have no status line until the first failure: one goes in under
        // the title and the form is laid out again.
        addStatusLine();
        // addStatusLine put the line at the end, below the buttons. It is taken off and inserted
        // at index 1, which needs the title at index 0: title, buttons becomes title, status,
        // buttons. Later failures find the line in place and skip this.
        elementList.pop_back();
        elementList.insert(elementList.begin() + 1, statusLine);
        setElements(elementList);
        resized();
    }
    showStatus(message);
}

// Sets or clears the default mark of the preset with this key. It is called after the write and
// looks the index up anew, since the write may have moved the preset. An unknown key changes
// nothing.
void RivetPresetModal::applyMakeDefault(const String& key, bool on)
{
    const TNWChecked<unsigned> index = controller->findPresetByKey(key);
    if (!index.isValid())
        return;
    if (on)
        controller->makeDefaultPreset(index.get());
    else if (index.get() == controller->defaultPresetIndex)
    {
        // Some preset has to be the default, so clearing the mark passes it to the first factory
        // preset. With two user presets ahead of the factory ones that is index 2; without any
        // factory preset index 0 is taken. Clearing the mark of a preset that is not the default
        // does nothing.
        unsigned firstFactory = 0;
        for (unsigned i = 0; i < controller->presets.size(); ++i)
            if (controller->presets[i].sourceKind == presetSourceFactory)
            {
                firstFactory = i;
                break;
            }
        controller->makeDefaultPreset(firstFactory);
    }
}

// ---- confirmations

void RivetPresetSaveModal::confirm()
{
    const String name = nameField->editor->getText();
    if (name.isEmpty())
    {
        showStatus("Preset name is required");
        return;
    }
    const String note = notesField->editor->getText();
    const bool on = isOn(*makeDefaultField);
    // Looked up before anything is written, so a name already in use leads to a question and not
    // to a second preset of that name.
    const TNWChecked<unsigned> existing = firstWithName(*controller, name);
    if (existing.isValid())
    {
        // The request carries all that was typed: 0 the kind (replace), 1 the name, 2 the note, 3
        // the uuid of the preset found, 4 the state of the toggle.
        // RivetPresetReplaceModal::confirm reads the same numbers, so both must change together.
        // The preset address and values are not in it; the new dialog gets them through its
        // constructor.
        ModalSettings replace;
        replace.dismissible = 1;
        replace.entries[0] = 4;
        replace.entries[3] = controller->presets[existing.get()].uuid;
        replace.entries[1] = name;
        replace.entries[2] = note;
        replace.entries[4] = on;
        openDialog.emit(replace);
        return;
    }
    // The save runs first because it returns the key under which the new preset is then marked as
    // default.
    if (attempt([&] { applyMakeDefault(controller->saveNewPreset(name, note, presetURL, presetValues), on); }))
        closeRequested.emit(1);
}

// Passes on only the address and the values for the preset's key; name and note are not part of
// this write.
void RivetPresetUpdateModal::confirm()
{
    const String key = settingText(3);
    if (attempt([&] { controller->updatePreset(key, presetURL, presetValues); }))
        closeRequested.emit(1);
}

void RivetPresetEditModal::confirm()
{
    const String key = settingText(3);
    const String name = nameField->editor->getText();
    // Checked before the controller is called, so an empty name never reaches editPreset.
    if (name.isEmpty())
    {
        showStatus("Preset name is required");
        return;
    }
    const String note = notesField->editor->getText();
    const bool on = isOn(*makeDefaultField);
    // Both steps use the key, not an index, so the default mark finds the preset even if the edit
    // changed its place in the list.
    if (attempt([&] {
            controller->editPreset(key, name, note);
            applyMakeDefault(key, on);
        }))
        closeRequested.emit(1);
}

void RivetPresetDeleteModal::confirm()
{
    const String key = settingText(3);
    const TNWChecked<unsigned> index = controller->findPresetByKey(key);
    // A preset that is no longer there needs no deleting, and the dialog closes as after a
    // success. Only a failed delete keeps it open.
    if (index.isValid() && !attempt([&] { controller->deletePreset(index.get()); }))
        return;
    closeRequested.emit(1);
}

void RivetPresetReplaceModal::confirm()
{
    // Every entry is read before anything is written.
    const String key = settingText(3), name = settingText(1), note = settingText(2);
    // A request without this entry throws here, still ahead of any write, and confirmClicked shows
    // the message.
    const auto onEntry = settings.entries.find(4);
    if (onEntry == settings.entries.end())
        throw std::runtime_error("TNWChecked: value not valid");
    const bool on = bool(onEntry->second);

    // Keys are identities: a user copy of a factory preset gets a key of its own, or every lookup
    // (first match, user presets first) would find the copy in place of the factory preset.
    const TNWChecked<unsigned> index = controller->findPresetByKey(key);
    // A key that is not found counts as not factory and goes to replacePreset.
    const bool factory = index.isValid() && controller->presets[index.get()].sourceKind == presetSourceFactory;
    // For a factory preset the new content is saved as a further preset and the default mark goes
    // to the key returned for it; the factory preset itself is not written to. A user preset is
    // replaced under its own key, which then also serves for the mark.
    if (attempt([&] {
            if (factory)
                applyMakeDefault(controller->saveNewPreset(name, note, presetURL, presetValues), on);
            else
            {
                controller->replacePreset(key, name, note, presetURL, presetValues);
                applyMakeDefault(key, on);
            }
        }))
        closeRequested.emit(2);
}
