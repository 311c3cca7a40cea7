// The preset dialogs: what create makes of a request, geometry after the form's layout, the Tab
// order, Return and Escape, the URL field, the "?" link, and every confirmation against the fixture
// files (the user file's bytes checked after each), with write failures shown in the dialog.
#include "platform/filewrite/TNWWholeFileWrite.h"

#include "product/data/RivetProductInfo.h"

#include "framework/editor/core/RivetModalViewer.h"
#include "framework/editor/core/RivetUrlLauncher.h"
#include "framework/editor/presets/RivetPresetModal.h"

#include "tests/framework/editor/presets/PresetBrowserFixture.h"
#include "tests/support/SmallDisk.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace PresetBrowserFixture;
using juce::KeyPress;

namespace
{
using Settings = RivetModalViewer::ModalSettings;

// Packs a request as the dialogs receive it. As the cases below use them, entry 0 chooses the
// dialog kind (0 Save, 1 Update, 2 Edit, 3 Delete, 4 Replace), 1 is the preset name, 2 the note, 3
// the preset's key and 4 the make-default flag. The settings are marked dismissible, which the
// viewer test for Escape builds on.
Settings settingsOf(std::map<int, juce::var> entries)
{
    Settings s;
    s.dismissible = 1;
    s.entries = std::move(entries);
    return s;
}

// All values are zero except index 2, so the update case can recognise this array in the written
// file. 12.5 is exact in binary, which lets the JSON number be compared with == after the trip
// from float to text and back.
RivetPresetController::Values capturedValues()
{
    RivetPresetController::Values v{};
    v.fill(0.0f);
    v[2] = 12.5f;
    return v;
}

// Keeps what a dialog asks of its surroundings, in order. A close carries the number of levels to
// go back, so {1, 1} means two separate requests of one level, while {2} means one request that
// leaves two dialogs.
struct Outcome : RivetSignals::Trackable
{
    std::vector<unsigned> closes;
    std::vector<std::map<int, juce::var>> dialogs;
    void close(unsigned n) { closes.push_back(n); }
    void dialog(Settings s) { dialogs.push_back(s.entries); }
};

// Tests that confirm several dialogs in a loop must clear the recorded outcome themselves, because
// one fixture object serves the whole test body.
class PresetDialogTest : public WindowFixture
{
protected:
    // Exceptions from create pass straight through and a refused request comes back as null;
    // CreateTable depends on both. The signals are connected before the dialog is returned, so
    // nothing a test triggers on it goes unrecorded.
    std::shared_ptr<RivetPresetModal> make(std::map<int, juce::var> entries)
    {
        auto dialog = RivetPresetModal::create(controller, "https://example.com/p/3.15.0?cmp=4",
                                               settingsOf(std::move(entries)), capturedValues());
        if (dialog != nullptr)
        {
            dialog->closeRequested.connect(&Outcome::close, &outcome);
            dialog->openDialog.connect(&Outcome::dialog, &outcome);
            // The geometry expectations below are worked out for exactly this size.
            dialog->setSize(457, 402);
        }
        return dialog;
    }

    /// Shows the dialog in the test window (over the main pane).
    void show(RivetPresetModal& dialog) { window->add(dialog, {0, 0, 457, 402}); }

    juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

    // Sends one key press per char to whatever has the focus, so the target must be focused first.
    // Each byte becomes one character, which is right only for ASCII text.
    void type(const std::string& text)
    {
        for (char c : text)
            window->key(KeyPress(c, 0, juce::juce_wchar(c)));
    }

    // Belongs to the fixture so that it outlives the dialogs, which are local to the tests and
    // hold connections to it.
    Outcome outcome;
};

// Takes the component's transform into account, which getBounds() leaves out. The elements' own
// bounds start near 0,0 whatever their place in the dialog, so positions of different elements can
// be compared only through this.
juce::Rectangle<int> placed(const juce::Component& c) { return c.getBoundsInParent(); }
} // namespace

TEST_F(PresetDialogTest, CreateTable)
{
    // An unknown kind yields null, but a known kind, or no kind at all, with a needed entry
    // missing throws. The two failures have to stay distinct for callers.
    EXPECT_EQ(make({{0, 7}}), nullptr);
    EXPECT_EQ(make({{0, -1}}), nullptr); // read unsigned
    EXPECT_THROW(make({}), std::runtime_error);
    EXPECT_THROW(make({{0, 1}}), std::runtime_error);              // Update without a key
    EXPECT_THROW(make({{0, 2}, {3, "gone"}}), std::runtime_error); // Edit of a key no preset has

    struct Case
    {
        int kind;
        size_t elements, focusables;
        bool status;
    };
    // Every kind gets the same full request, so this also shows that entries a kind has no use for
    // do no harm.
    for (const Case& c :
         {Case{0, 8, 6, true}, Case{1, 5, 3, false}, Case{2, 6, 5, true}, Case{3, 2, 2, false}, Case{4, 2, 2, false}})
    {
        SCOPED_TRACE(c.kind);
        auto d = make({{0, c.kind}, {3, "u2"}, {1, "n"}, {2, ""}, {4, false}});
        // Ends the test on null, since the lines after it dereference the dialog.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->elementList.size(), c.elements);
        EXPECT_EQ(d->focusList.size(), c.focusables);
        EXPECT_EQ(d->statusLine != nullptr, c.status);
        // Each element is a direct child of the dialog and nothing else is, so the child count
        // must equal the list's size.
        EXPECT_EQ(d->getNumChildComponents(), int(c.elements));
    }
    // Unlike Edit, Delete accepts a key that no preset has and shows "None" for the name.
    // Confirming such a dialog is covered in Confirmations: it closes and writes nothing.
    EXPECT_EQ(make({{0, 3}, {3, "gone"}})->getPresetName(), "None");
}

TEST_F(PresetDialogTest, SaveDialogElementsAndGeometry)
{
    auto dialog = make({{0, 0}});
    // A cast to a reference throws when the kind is wrong, so no null check is needed before the
    // fields are used.
    auto& save = dynamic_cast<RivetPresetSaveModal&>(*dialog);
    dialog->resized();
    EXPECT_EQ(save.nameField->editor->getText(), "");
    EXPECT_EQ(save.nameField->editor->placeholder, "New Preset");
    EXPECT_EQ(save.nameField->editor->placeholderColour, 0xBFFFFFFFu);
    EXPECT_EQ(save.urlField->editor->getText(), "https://example.com/p/3.15.0?cmp=4");
    EXPECT_TRUE(save.urlField->editor->readOnly);
    EXPECT_EQ(save.makeDefaultField->component->currentState, 0u);
    // Both keys must leave the editor unhandled, or Return could not confirm and Escape could not
    // reach the viewer.
    EXPECT_FALSE(save.nameField->editor->escapeAndReturnConsumed);

    // Sizes, and the stacking: each element below the one before it by its own y.
    const auto& e = dialog->elementList;
    // In the Save dialog, index 0 is the title, 1 the name field, 4 the URL field, 5 the "?" link,
    // 6 the status line and 7 the button row. Inserting an element shifts these indices and those
    // used in the other tests.
    EXPECT_EQ(e[0]->getWidth(), 280);
    EXPECT_EQ(e[1]->getBounds(), juce::Rectangle<int>(0, 0, 296, 34));
    // The box ends at the field's right edge: 104 + 192 = 296. The check box below starts 4
    // further in and ends there too: 108 + 188 = 296.
    EXPECT_EQ(save.nameField->editor->getBounds(), juce::Rectangle<int>(104, 4, 192, 26));
    EXPECT_EQ(e[3]->getBounds(), juce::Rectangle<int>(0, 0, 296, 34));
    EXPECT_EQ(save.makeDefaultField->component->getBounds(), juce::Rectangle<int>(108, 4, 188, 26));
    // Every field as wide: the labels (at each field's left) stand in one column.
    EXPECT_EQ(placed(*e[3]).getX(), placed(*e[1]).getX());
    // The negative y lifts the link back up beside the field above it instead of giving it a line
    // of its own.
    EXPECT_EQ(e[5]->getBounds(), juce::Rectangle<int>(326, -28, 30, 24));
    EXPECT_EQ(e[6]->getBounds(), juce::Rectangle<int>(0, 10, 220, 30));
    EXPECT_EQ(e[7]->getBounds(), juce::Rectangle<int>(0, 0, 166, 40));
    // The second button ends flush with the row: 86 + 80 = 166. It is also centred in the height,
    // with 8 above and 8 below its 24 in a row of 40.
    EXPECT_EQ(dialog->buttonRow->buttons[1]->getBounds(), juce::Rectangle<int>(86, 8, 80, 24));
    EXPECT_EQ(placed(*e[2]).getY(), placed(*e[1]).getBottom());
    EXPECT_EQ(placed(*e[4]).getY(), placed(*e[3]).getBottom());
    // The link floats: right of the URL field, level with its text box, and moves nothing below.
    EXPECT_EQ(placed(*e[5]).getX(), placed(*e[4]).getRight());
    // With the URL field's bottom at 200, the link spans 172 to 196, while the status line still
    // starts at 210, its own 10 below the field.
    EXPECT_EQ(placed(*e[5]).getY(), placed(*e[4]).getBottom() - 28);
    EXPECT_EQ(placed(*e[6]).getY(), placed(*e[4]).getBottom() + 10);

    // The Delete dialog: a 280-wide block (the title) with the row centred under it, the whole
    // centred in 457 and at the golden section of 402.
    auto del = make({{0, 3}, {3, "u1"}});
    del->resized();
    const auto title = placed(*del->elementList[0]), row = placed(*del->elementList[1]);
    // Integer division rounds down: 177 / 2 gives 88. The row then starts at 88 + 57 = 145.
    EXPECT_EQ(title.getX(), (457 - 280) / 2);
    EXPECT_EQ(row.getX(), title.getX() + (280 - 166) / 2);
    EXPECT_EQ(row.getY(), title.getBottom());
    // The 40 is the row's height. Were the title 22 high, 402 - 62 leaves 340 free, and 340 *
    // 0.38196602 = 129.9 is cut to 129, so the block sits above the middle.
    EXPECT_EQ(title.getY(), int((402 - (title.getHeight() + 40)) * 0.38196602));
}

TEST_F(PresetDialogTest, TabOrderPerKind)
{
    struct Case
    {
        int kind;
        std::vector<int> order; // indices into focusList
    };
    for (const Case& c :
         {Case{0, {0, 1, 2, 3, 4, 5}}, Case{1, {0, 1, 2}}, Case{2, {0, 1, 2, 3, 4}}, Case{3, {0, 1}}, Case{4, {0, 1}}})
    {
        SCOPED_TRACE(c.kind);
        auto d = make({{0, c.kind}, {3, "u2"}, {1, "n"}, {2, ""}, {4, false}});
        show(*d);
        auto& list = d->focusList;
        window->focus(*list.front());
        // Runs one step past the last index so that the wrap is tested as well. In the Delete
        // dialog with its two stops, i = 1 expects list[1] and i = 2 expects list[0].
        for (size_t i = 1; i <= c.order.size(); ++i)
        {
            window->key(KeyPress(KeyPress::tabKey));
            EXPECT_EQ(focused(), list[size_t(c.order[i % c.order.size()])].get()) << i;
        }
        // The loop has left the focus on the first stop, so one step backwards must wrap round to
        // the last.
        window->key(KeyPress(KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
        EXPECT_EQ(focused(), list.back().get());
        // Takes the dialog out so that the next kind stands alone in the window.
        window->editor.removeChildComponent(d.get());
    }
}

TEST_F(PresetDialogTest, ReturnEscapeUrlFieldAndLink)
{
    auto dialog = make({{0, 0}});
    auto& save = dynamic_cast<RivetPresetSaveModal&>(*dialog);
    show(*dialog);

    // Return on the check box toggles it; on "Cancel" cancels.
    window->focus(*save.makeDefaultField->component);
    // The return value tells whether the key was consumed. The empty name field must not matter
    // here: Return acts on the focused control, not on the dialog as a whole.
    EXPECT_TRUE(window->key(KeyPress(KeyPress::returnKey)));
    EXPECT_EQ(save.makeDefaultField->component->currentState, 1u);
    window->focus(*dialog->buttonRow->buttons[1]);
    EXPECT_EQ(focused(), dialog->buttonRow->buttons[1].get());
    EXPECT_TRUE(window->key(KeyPress(KeyPress::returnKey)));
    EXPECT_EQ(outcome.closes, std::vector<unsigned>{1});

    // The URL field selects everything when focused and refuses typing.
    window->focus(*save.urlField->editor);
    // The check for typing below relies on this selection. With all of the text selected, an
    // accepted "x" would replace the whole address, so unchanged text shows that the key was
    // refused.
    EXPECT_EQ(save.urlField->editor->getHighlightedRegion(),
              juce::Range<int>(0, save.urlField->editor->getText().length()));
    type("x");
    EXPECT_EQ(save.urlField->editor->getText(), "https://example.com/p/3.15.0?cmp=4");

    // Return in the name field confirms (with any modifiers).
    window->focus(*save.nameField->editor);
    // Uses key presses instead of setText, which also proves that ordinary characters get through
    // to the editor inside the dialog.
    type("Zed");
    EXPECT_TRUE(window->key(KeyPress(KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    // The first 1 is still the one from "Cancel" above, as the outcome has not been cleared; the
    // second comes from this confirmation.
    EXPECT_EQ(outcome.closes, (std::vector<unsigned>{1, 1}));
    // A close alone would not prove a save, so the recorded key must also lead to a preset the
    // controller holds.
    EXPECT_TRUE(controller->findPresetByKey(controller->getLastPresetRecorded()).isValid());
    EXPECT_EQ(controller->getCurrentPresetName(), "Zed");

    // The "?" link opens the FAQ's copy-and-paste section through the launcher.
    std::vector<juce::String> opened;
    // Catches the address while this object lives, so that the test starts no browser.
    RivetUrlLauncher::ScopedOverride launcher([&](const juce::String& url) {
        opened.push_back(url);
        return true;
    });
    // The window takes clicks in editor coordinates, so the editor's screen position is subtracted
    // from the link's.
    const auto link =
        dialog->elementList[5]->getScreenBounds().getCentre().toFloat() - window->editor.getScreenPosition().toFloat();
    window->click(link, 5000);
    EXPECT_EQ(opened, std::vector<juce::String>{juce::String(faqCopyPasteUrl())});
    window->editor.removeChildComponent(dialog.get());
}

TEST_F(PresetDialogTest, EscapeReachesADismissibleViewer)
{
    RivetModalViewer viewer(nullptr);
    struct Dismissals : RivetSignals::Trackable
    {
        int count = 0;
        void dismissed() { ++count; }
    } dismissals;
    viewer.dismissed.connect(&Dismissals::dismissed, &dismissals);
    auto dialog = make({{0, 0}});
    // The viewer is given the dialog twice, as its content and as a child component. The Pictures
    // test sets it up in the same order.
    viewer.content = dialog;
    // Index 0 is the back of the z-order, so any child of the viewer's own stays in front of the
    // dialog.
    viewer.addAndMakeVisible(*dialog, 0);
    viewer.setSettings(settingsOf({{0, 0}}));
    window->add(viewer, {0, 0, 457, 402});
    viewer.resized();
    auto& save = dynamic_cast<RivetPresetSaveModal&>(*dialog);
    window->focus(*save.nameField->editor);
    // The key starts in a text editor, which leaves it alone, and travels up through the dialog to
    // the viewer.
    EXPECT_TRUE(window->key(KeyPress(KeyPress::escapeKey)));
    EXPECT_EQ(dismissals.count, 1);
    // Repeated from a button, because a different kind of focused component must let Escape pass
    // too.
    window->focus(*dialog->buttonRow->buttons[0]);
    EXPECT_TRUE(window->key(KeyPress(KeyPress::escapeKey)));
    EXPECT_EQ(dismissals.count, 2);
    // Escape is reported through the viewer's dismissed signal and not through the dialog's
    // closeRequested, which is what "Cancel" uses.
    EXPECT_TRUE(outcome.closes.empty());
    window->editor.removeChildComponent(&viewer);
}

TEST_F(PresetDialogTest, Confirmations)
{
    // One confirmation with everything it may cause: the closes it asks for, whether the user
    // file's bytes change, and an optional look at the controller or at the dialogs opened.
    struct Case
    {
        const char* name;
        std::map<int, juce::var> request;
        // No value leaves the field as create filled it, whereas an empty string clears it. A Save
        // case must give both, since they are read without a check, and an Edit case must give
        // both or neither.
        std::optional<std::string> typedName, typedNote; // Save and Edit
        bool check = false;
        // Save, Update, Edit and Delete go back one level. Replace goes back two, past itself and
        // the Save dialog that opened it. An empty list means the dialog stays open.
        std::vector<unsigned> closes;
        bool userFileChanges;
        std::function<void(PresetDialogTest&, const std::vector<std::map<int, juce::var>>&)> verify;
    };
    const Case cases[] = {
        {"save: empty name", {{0, 0}}, "", "n", false, {}, false, nullptr},
        {"save: a name differing in case is new",
         {{0, 0}},
         "mine",
         "n",
         false,
         {1},
         true,
         [](PresetDialogTest& t, const auto&) {
             // Names are told apart by case, so "mine" joins the existing "Mine" without replacing
             // it or asking.
             EXPECT_EQ(t.controller->presets[t.indexOf("u1")].name, "Mine");
             EXPECT_EQ(t.controller->getCurrentPresetName(), "mine");
         }},
        {"save: an existing user name opens Replace",
         {{0, 0}},
         "Plain",
         "new note",
         true,
         {},
         false,
         [](PresetDialogTest&, const auto& dialogs) {
             ASSERT_EQ(dialogs.size(), 1u);
             // The typed note and the check box must travel in the new request, because the
             // Replace dialog has no fields of its own to read them from. Up to this point nothing
             // has been written.
             EXPECT_EQ(dialogs[0],
                       (std::map<int, juce::var>{{0, 4}, {3, "u3"}, {1, "Plain"}, {2, "new note"}, {4, true}}));
         }},
        {"save: make default",
         {{0, 0}},
         "Fresh",
         "",
         true,
         {1},
         true,
         [](PresetDialogTest& t, const auto&) {
             EXPECT_EQ(t.controller->presets[t.controller->defaultPresetIndex].name, "Fresh");
         }},
        {"update: captured values",
         {{0, 1}, {3, "u1"}},
         std::nullopt,
         std::nullopt,
         false,
         {1},
         true,
         [](PresetDialogTest& t, const auto&) {
             // Read from the file and not from the controller, so this shows what was stored.
             // Values are keyed by their index as text, and "2" is the one capturedValues() sets.
             const auto j = nlohmann::json::parse(PresetTestSupport::readBytes(t.user));
             const auto& p = j["KT3X"]["sections"][0]["presets"][0];
             EXPECT_EQ(p["name"], "Mine");
             EXPECT_EQ(p["uuid"], "u1");
             EXPECT_EQ(p["values"]["2"], 12.5);
         }},
        {"edit: empty name", {{0, 2}, {3, "u2"}}, "", "x", false, {}, false, nullptr},
        {"edit: unchanged, default off on the default",
         {{0, 2}, {3, "u3"}},
         std::nullopt,
         std::nullopt,
         false,
         {1},
         true,
         [](PresetDialogTest& t, const auto&) {
             // The default moves to the first factory preset, where the factory file's favourite
             // takes over (the controller's default rule).
             EXPECT_EQ(t.controller->presets[t.controller->defaultPresetIndex].sourceKind, presetSourceFactory);
         }},
        {"edit: renamed",
         {{0, 2}, {3, "u2"}},
         "Renamed",
         "note",
         false,
         {1},
         true,
         [](PresetDialogTest& t, const auto&) { EXPECT_EQ(t.controller->presets[t.indexOf("u2")].name, "Renamed"); }},
        {"delete",
         {{0, 3}, {3, "u2"}},
         std::nullopt,
         std::nullopt,
         false,
         {1},
         true,
         [](PresetDialogTest& t, const auto&) { EXPECT_FALSE(t.controller->findPresetByKey("u2").isValid()); }},
        {"delete: a key no preset has", {{0, 3}, {3, "gone"}}, std::nullopt, std::nullopt, false, {1}, false, nullptr},
        {"replace a user preset: same key",
         {{0, 4}, {3, "u1"}, {1, "Mine"}, {2, "again"}, {4, true}},
         std::nullopt,
         std::nullopt,
         false,
         {2},
         true,
         [](PresetDialogTest& t, const auto&) {
             // The preset keeps its key while its note is replaced, and entry 4 being true makes
             // it the default in the same step.
             EXPECT_EQ(t.controller->presets[t.indexOf("u1")].note, "again");
             EXPECT_EQ(t.controller->defaultPresetIndex, t.indexOf("u1"));
         }},
        {"replace a factory preset: a new key",
         {{0, 4}, {3, "c3"}, {1, "Clean Three"}, {2, "mine"}, {4, false}},
         std::nullopt,
         std::nullopt,
         false,
         {2},
         true,
         [](PresetDialogTest& t, const auto&) {
             // A factory preset cannot be overwritten, so the result is a user preset of the same
             // name under a new key, which becomes current. The factory preset c3 stays in the
             // list beside it.
             const auto& copy = t.controller->presets[t.controller->currentPresetIndex];
             EXPECT_EQ(copy.name, "Clean Three");
             EXPECT_NE(copy.uuid, "c3");
             EXPECT_EQ(copy.sourceKind, presetSourceUser);
             EXPECT_EQ(t.controller->presets[t.indexOf("c3")].sourceKind, presetSourceFactory);
         }},
        {"replace without entry 4: nothing written",
         {{0, 4}, {3, "u1"}, {1, "Mine"}, {2, "x"}},
         std::nullopt,
         std::nullopt,
         false,
         {},
         false,
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the same file, freshly loaded, so that no case depends on those
        // before it.
        PresetTestSupport::writeBytes(user, userJson());
        controller->load();
        // Makes u3 the default so that clearing the check box has something to take away. It runs
        // before the bytes are read, so a write made here is not counted as the dialog's. The case
        // is found by its name: rewording that name drops this step.
        if (std::string(c.name).find("default off") != std::string::npos)
            controller->makeDefaultPreset(indexOf("u3"));
        const std::string before = PresetTestSupport::readBytes(user);
        outcome.closes.clear();
        outcome.dialogs.clear();
        auto d = make(c.request);
        if (auto* save = dynamic_cast<RivetPresetSaveModal*>(d.get()))
        {
            save->nameField->editor->setText(*c.typedName);
            save->notesField->editor->setText(*c.typedNote);
            save->makeDefaultField->component->setState(c.check ? 1 : 0, false);
        }
        if (auto* edit = dynamic_cast<RivetPresetEditModal*>(d.get()))
        {
            if (c.typedName)
            {
                edit->nameField->editor->setText(*c.typedName);
                edit->notesField->editor->setText(*c.typedNote);
            }
            // The Edit cases all leave check false, so each confirms with the box cleared,
            // including the one where u3 was the default.
            edit->makeDefaultField->component->setState(c.check ? 1 : 0, false);
        }
        // A request without its entries throws to a direct caller, before anything is written.
        const bool incomplete = std::string(c.name).find("without entry") != std::string::npos;
        if (incomplete)
        {
            EXPECT_THROW(d->confirm(), std::runtime_error);
        }
        else
            d->confirm();
        EXPECT_EQ(outcome.closes, c.closes);
        // Compares whole files, so even a rewrite that altered only the formatting would count as
        // a change.
        EXPECT_EQ(PresetTestSupport::readBytes(user) != before, c.userFileChanges);
        if (c.verify)
            c.verify(*this, outcome.dialogs);
        // Selects the empty-name cases alone. The case that opens Replace also closes nothing, but
        // it has no message to show.
        if (c.closes.empty() && d->statusLine != nullptr && c.typedName && c.typedName->empty())
        {
            EXPECT_GT(d->statusLine->getHeight(), 18); // "Preset name is required" laid out
        }
    }

    // Cancel: one level back, nothing written.
    outcome.closes.clear();
    make({{0, 3}, {3, "u1"}})->cancel();
    EXPECT_EQ(outcome.closes, std::vector<unsigned>{1});
}

TEST_F(PresetDialogTest, AFailedWriteKeepsTheDialogOpenWithTheMessage)
{
    // Every write fails here without the disk being touched, which leaves the dialogs' handling of
    // the failure as the only thing under test.
    controller->fileWriter = [](const juce::File&, const juce::String&) { return false; };
    const std::string before = PresetTestSupport::readBytes(user);
    // The map is copied for each pass because request[0] below needs a map that is not const.
    for (std::map<int, juce::var> request : {std::map<int, juce::var>{{0, 0}},
                                             {{0, 1}, {3, "u1"}},
                                             {{0, 2}, {3, "u1"}},
                                             {{0, 3}, {3, "u1"}},
                                             {{0, 4}, {3, "u1"}, {1, "Mine"}, {2, ""}, {4, false}}})
    {
        SCOPED_TRACE(int(request[0]));
        outcome.closes.clear();
        auto d = make(request);
        // The name must be new as well as filled in. An empty one would stop at the required-name
        // message and an existing one would open Replace, and neither would attempt the write.
        if (auto* save = dynamic_cast<RivetPresetSaveModal*>(d.get()))
            save->nameField->editor->setText("Another");
        if (auto* edit = dynamic_cast<RivetPresetEditModal*>(d.get()))
            edit->nameField->editor->setText("Another");
        // Taken before confirming, as the failure may itself add an element.
        const size_t elements = d->elementList.size();
        d->confirm();
        EXPECT_TRUE(outcome.closes.empty());
        ASSERT_NE(d->statusLine, nullptr);
        EXPECT_GT(d->statusLine->getHeight(), 18);
        // Update, Delete and Replace gained a status line under the title.
        const bool hadOne = int(request[0]) == 0 || int(request[0]) == 2;
        EXPECT_EQ(d->elementList.size(), hadOne ? elements : elements + 1);
        // Save and Edit have their line just above the buttons: of Save's 8 elements it is index
        // 6. Delete grows from 2 elements to 3 and has it at index 1, between the title and the
        // buttons.
        EXPECT_EQ(d->elementList[hadOne ? d->elementList.size() - 2 : 1], d->statusLine);
        EXPECT_EQ(PresetTestSupport::readBytes(user), before);
    }
}

// A save on a nearly full disk (a real one on a small tmpfs when the test runs as root, the
// writer's seam otherwise) and one whose write is cut short: the user file keeps every preset byte
// for byte, and the Save dialog stays open saying why.
TEST_F(PresetDialogTest, ASaveTheDiskRefusesKeepsEveryPresetAndSaysWhy)
{
    tnwtest::SmallDisk disk;
    juce::File file = user;
    // On a real small disk the user file is copied over first, then the controller is pointed at
    // the copy and reloaded. Loading before the copy exists would leave it without the user
    // presets that the test counts.
    if (disk.mounted())
    {
        file = juce::File(disk.path).getChildFile("TnwUserPresets.json");
        PresetTestSupport::writeBytes(file, PresetTestSupport::readBytes(user));
        controller->sources[0].second = file.getFullPathName();
        controller->load();
    }
    struct Case
    {
        const char* what;
        tnw::platform::WriteFault fault;
        const char* reason;
    };
    // The second fault has error 0, so there is no system error to explain it and the message has
    // to come from the short length alone.
    const Case cases[] = {
        {"a full disk", {"TnwUserPresets.json", 4096, ENOSPC}, "The disk is full."},
        {"a write cut short", {"TnwUserPresets.json", 700, 0}, "The file could not be written whole."},
    };
    const std::string before = PresetTestSupport::readBytes(file);
    const std::size_t presets = controller->presets.size();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Even with the disk mounted, the short write is injected, since filling a disk produces
        // only the first kind of failure.
        const bool realDisk = disk.mounted() && c.fault.error == ENOSPC;
        if (realDisk)
            disk.fillLeaving(2048);
        // Lives for one pass only, so a fault cannot carry over into the next case or into the
        // final save.
        std::optional<tnw::platform::ScopedWriteFault> fault;
        if (!realDisk)
            fault.emplace(c.fault);
        outcome.closes.clear();
        auto d = make({{0, 0}});
        auto* save = dynamic_cast<RivetPresetSaveModal*>(d.get());
        ASSERT_NE(save, nullptr);
        // The name has 12 + 3000 = 3012 characters, more than the 2048 bytes left free on the real
        // disk, so the new file cannot fit.
        save->nameField->editor->setText("A Third One " + juce::String(std::string(3000, 'x')));
        save->confirm();
        EXPECT_TRUE(outcome.closes.empty()) << "the dialog stays open";
        ASSERT_NE(d->statusLine, nullptr);
        // The status line holds its text in pieces, which are joined so that the whole message,
        // path and reason, can be compared.
        std::string shown;
        for (const std::string& run : d->statusLine->runs())
            shown += run;
        EXPECT_EQ(shown,
                  "Could not write the user preset file: " + file.getFullPathName().toStdString() + "\n" + c.reason);
        EXPECT_EQ(PresetTestSupport::readBytes(file), before);
        // The preset added for the save must be gone from memory too, or the list would show
        // something the file does not contain.
        EXPECT_EQ(controller->presets.size(), presets);
        // Frees the space again; otherwise the save after the loop would fail as well.
        if (realDisk)
            std::filesystem::remove(disk.path + "/.filler");
    }
    // With room again the same save goes through.
    auto d = make({{0, 0}});
    // Uses the same dialog and controller with a short name, which shows that the failures left
    // nothing behind that blocks a later save.
    dynamic_cast<RivetPresetSaveModal*>(d.get())->nameField->editor->setText("A Third One");
    outcome.closes.clear();
    d->confirm();
    EXPECT_EQ(outcome.closes, std::vector<unsigned>{1});
    EXPECT_EQ(controller->presets.size(), presets + 1);
}

TEST_F(PresetDialogTest, Pictures)
{
    // Each dialog as the editor shows it: inside a dismissible modal viewer of 457 x 402.
    const std::map<int, juce::var> replace{{0, 4}, {3, "u2"}, {1, "Plain"}, {2, "a note"}, {4, true}};
    // Holds the request, the picture's name and whether to confirm with the empty name first. That
    // flag is all that separates "save" from "save_required".
    const std::tuple<std::map<int, juce::var>, const char*, bool> dialogs[] = {{{{0, 0}}, "save", false},
                                                                               {{{0, 0}}, "save_required", true},
                                                                               {{{0, 1}, {3, "u2"}}, "update", false},
                                                                               {{{0, 2}, {3, "u2"}}, "edit", false},
                                                                               {{{0, 3}, {3, "u2"}}, "delete", false},
                                                                               {replace, "replace", false}};
    for (const auto& [request, name, confirmEmpty] : dialogs)
    {
        SCOPED_TRACE(name);
        RivetModalViewer viewer(nullptr);
        auto d = make(request);
        ASSERT_NE(d, nullptr);
        viewer.content = d;
        viewer.addAndMakeVisible(*d, 0);
        viewer.setSettings(settingsOf(request));
        window->add(viewer, {0, 0, 457, 402});
        viewer.resized();
        if (confirmEmpty)
        {
            d->confirm(); // an empty name: the status line's message
            ASSERT_NE(d->statusLine, nullptr);
            // Makes sure the picture shows a dialog that is still open, not one that has already
            // asked to close.
            EXPECT_TRUE(outcome.closes.empty());
        }
        for (const auto& e : d->elementList)
            if (auto* c = dynamic_cast<juce::RivetComponent*>(e.get()))
                c->animate(true);
        // Each scale has a reference picture of its own, so "update" is compared with
        // dialog_update_1x and dialog_update_2x.
        for (float scale : {1.0f, 2.0f})
        {
            const juce::Image image = renderTree(viewer, scale, 0xFF913B40u);
            EXPECT_TRUE(PictureCompare::matchesReference(
                image, "presets", std::string("dialog_") + name + (scale == 1.0f ? "_1x" : "_2x")));
        }
        // The viewer is local to this pass, so it leaves the window before it is destroyed and the
        // next one is added.
        window->editor.removeChildComponent(&viewer);
    }
}
