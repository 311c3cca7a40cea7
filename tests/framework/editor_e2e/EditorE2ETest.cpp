// The editor end to end, as a user drives it in a host: clicks, drags and keys through the window's
// peer, menus chosen by clicking their items, MIDI from the host thread; every outcome checked on
// the processor, the preset and preference files and the screen.
#include "product/data/RivetParameterDescription.h"
#include "product/defs/TNWParameterRules.h"

#include "framework/editor/core/RivetPresetUrl.h"
#include "framework/editor/presets/RivetPresetModal.h"
#include "framework/graphics/RvDrawingJSON.h"

#include "tests/framework/editor/EditorTestDisplay.h"
#include "tests/framework/editor_e2e/EditorSession.h"
#include "tests/support/EditorTestAccess.h"
#include "tests/support/SupportFolderFixture.h"

#include <gtest/gtest.h>

using namespace juce;
using EditorE2E::MenuRow;
using EditorE2E::pollUntil;
using EditorE2E::Session;

namespace
{
using param::masterOnOff, param::inputGain, param::compressionAmount, param::masterMix, param::hqMode,
    param::resetMeters;

String utf8(const char* s) { return String(CharPointer_UTF8(s)); }
const String ellipsis = utf8("\xe2\x80\xa6");
String quoted(const String& name) { return utf8("\xe2\x80\x9c") + name + utf8("\xe2\x80\x9d"); }

class EditorE2ETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!editorTestDisplayAvailable())
            GTEST_SKIP() << "no X display";
        session = std::make_unique<Session>();
        ASSERT_NE(processor().getDSPHost(), nullptr) << processor().getPreparationError();
        ASSERT_TRUE(session->host().waitBlocks(2)) << "the host calls processBlock";
        ASSERT_TRUE(session->waitForDrawnFrame()) << "the editor's frame reaches the screen";
    }
    void TearDown() override { session.reset(); }

    Session& s() { return *session; }
    RivetAudioProcessorEditor& editor() { return session->editor(); }
    RivetAudioProcessor& processor() { return session->processor(); }

    /// The user presets named `name` in the user file.
    std::vector<var> userPresetsNamed(const String& name)
    {
        std::vector<var> found;
        const var file = EditorE2E::readUserPresetFile();
        if (auto* product = file.getDynamicObject())
            for (const auto& member : product->getProperties())
                if (auto* sections = member.value["sections"].getArray())
                    for (const var& section : *sections)
                        if (auto* presets = section["presets"].getArray())
                            for (const var& preset : *presets)
                                if (preset["name"].toString() == name)
                                    found.push_back(preset);
        return found;
    }

    String favorite()
    {
        const var file = EditorE2E::readUserPresetFile();
        if (auto* product = file.getDynamicObject())
            for (const auto& member : product->getProperties())
                if (member.value.hasProperty("favorite"))
                    return member.value["favorite"].toString();
        return {};
    }

    static bool dimmed(const RivetControl& c) { return c.painter->data.staging.modalDimmed; }

    /// Waits until the browser's list has the keyboard focus (it takes it when its rebuild shows it).
    bool browserHasFocus()
    {
        return pollUntil([&] {
            const auto& list = editorParts(editor()).presetView->list;
            return list != nullptr && list->hasKeyboardFocus(true);
        });
    }

    /// Pixels that differ (any channel by more than 24) between two shots of one size.
    static int changedPixels(const Image& a, const Image& b, Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
                n += std::abs(p.getRed() - q.getRed()) > 24 || std::abs(p.getGreen() - q.getGreen()) > 24
                     || std::abs(p.getBlue() - q.getBlue()) > 24;
            }
        return n;
    }

    /// Waits until the screen differs from `before` in at least `pixels` pixels of `area`.
    bool screenChanges(const Image& before, Rectangle<int> area, int pixels)
    {
        return pollUntil([&] {
            const Image now = s().screenshot();
            return now.getBounds() == before.getBounds() && changedPixels(before, now, area) >= pixels;
        });
    }

    std::unique_ptr<Session> session;
};

const RivetPresetElement* rowNamed(RivetPresetView& view, const String& name)
{
    if (view.list == nullptr)
        return nullptr;
    for (const auto& header : view.list->headers)
        for (const auto& row : header->rows)
            if (row->record.name == name)
                return row.get();
    return nullptr;
}
} // namespace

// The browser from the preset name, then a user preset's whole life: saved with "n" (and saved again
// under its name: Replace over Save, back two levels), renamed and made the default from its row's
// menu, deleted with the Delete key.
TEST_F(EditorE2ETest, PresetBrowserSaveEditMakeDefaultAndDelete)
{
    auto& controller = *processor().presetController;
    ASSERT_GE(controller.presets.size(), 2u) << "the factory presets lie beside the test";
    const Image closedShot = s().screenshot();

    // The preset name opens the browser over the main pane; only the main pane's controls dim.
    s().click(s().toolbarButton(taskPresets));
    EXPECT_EQ(editor().modalState(), RivetModalState::PresetBrowser);
    ASSERT_TRUE(editorParts(editor()).presetView->isShowing());
    for (const auto& c : editorParts(editor()).controls)
        EXPECT_EQ(dimmed(*c), c->parameterIndex != masterOnOff && c->description.panel == 0) << c->parameterIndex;
    EXPECT_TRUE(screenChanges(closedShot, {10, 30, 370, 300}, 5000)) << "the browser is drawn over the main pane";

    // Escape closes it: nothing modal left, the Presets button off, nothing dimmed.
    ASSERT_TRUE(browserHasFocus());
    s().key(KeyPress(KeyPress::escapeKey));
    EXPECT_EQ(editor().modalState(), RivetModalState::None);
    EXPECT_FALSE(editorParts(editor()).presetView->isVisible());
    EXPECT_EQ(editorParts(editor()).mainToolbar->button(taskPresets).currentState, 0u);
    for (const auto& c : editorParts(editor()).controls)
        EXPECT_FALSE(dimmed(*c)) << c->parameterIndex;

    // "n", a name, Return: the preset is in the user file with the URL of the values the dialog
    // captured, current, and its name on the toolbar.
    s().click(s().toolbarButton(taskPresets));
    ASSERT_TRUE(browserHasFocus());
    processor().parameters[compressionAmount]->setValueNotifyingHost(0.8f);
    ASSERT_TRUE(pollUntil([&] { return controller.modified; }));
    s().key(KeyPress('n', 0, 'n'));
    ASSERT_EQ(editor().modalState(), RivetModalState::PresetDialog);
    const String capturedUrl = RivetPresetUrl::getPresetUrl(processor());
    s().type("E2E Glue");
    s().key(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(editor().modalState(), RivetModalState::PresetBrowser) << "the dialog returns to the browser";
    auto saved = userPresetsNamed("E2E Glue");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["url"].toString(), capturedUrl);
    const String uuid = saved[0]["uuid"].toString();
    EXPECT_EQ(controller.getLastPresetRecorded(), uuid);
    EXPECT_EQ(controller.getCurrentPresetName(), "E2E Glue");
    EXPECT_TRUE(pollUntil([&] { return editorParts(editor()).mainToolbar->shownName == "E2E Glue"; }));

    // The same name again: Replace over Save; confirming goes back two levels, to the browser.
    ASSERT_TRUE(browserHasFocus());
    s().key(KeyPress('n', 0, 'n'));
    s().type("E2E Glue");
    s().key(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(editor().modalState(), RivetModalState::PresetDialog);
    EXPECT_EQ(editor().modalHistorySize(), 3u) << "Replace over Save over the browser";
    s().key(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(editor().modalState(), RivetModalState::PresetBrowser);
    EXPECT_EQ(editor().modalHistorySize(), 1u);
    ASSERT_EQ(userPresetsNamed("E2E Glue").size(), 1u);
    const String replacedUuid = userPresetsNamed("E2E Glue")[0]["uuid"].toString();

    // Its row's menu, "Edit": renamed with Make Default.
    const RivetPresetElement* row = nullptr;
    ASSERT_TRUE(pollUntil([&] {
        row = rowNamed(*editorParts(editor()).presetView, "E2E Glue");
        return row != nullptr && row->isShowing();
    }));
    s().rightClick(const_cast<RivetPresetElement&>(*row));
    ASSERT_TRUE(Session::waitForMenu());
    ASSERT_TRUE(s().chooseMenuItem({"Edit"}));
    ASSERT_EQ(editor().modalState(), RivetModalState::PresetDialog);
    auto* edit = dynamic_cast<RivetPresetEditModal*>(editorParts(editor()).modalViewer->content.get());
    ASSERT_NE(edit, nullptr);
    s().click(*edit->nameField->editor);
    s().key(KeyPress('a', ModifierKeys::commandModifier, 'a'));
    s().type("E2E Glue 2");
    s().click(*edit->makeDefaultField->component);
    EXPECT_EQ(edit->makeDefaultField->component->currentState, 1u);
    s().click(*edit->buttonRow->buttons[0]); // the check box has the keyboard focus: its own Return toggles it
    EXPECT_EQ(editor().modalState(), RivetModalState::PresetBrowser);
    EXPECT_TRUE(userPresetsNamed("E2E Glue").empty());
    ASSERT_EQ(userPresetsNamed("E2E Glue 2").size(), 1u);
    EXPECT_EQ(userPresetsNamed("E2E Glue 2")[0]["uuid"].toString(), replacedUuid);
    EXPECT_EQ(favorite(), replacedUuid);
    ASSERT_TRUE(
        pollUntil([&] { return (row = rowNamed(*editorParts(editor()).presetView, "E2E Glue 2")) != nullptr; }));
    EXPECT_EQ(row->painter->defaultIndex.load(), row->painter->ownIndex) << "the star on its row";

    // Delete, Return: gone; the default (a factory preset again) is current, the values untouched.
    ASSERT_TRUE(browserHasFocus());
    std::array<float, parameterCount> before{};
    for (int i = 0; i < parameterCount; ++i)
        before[size_t(i)] = s().value(i);
    s().key(KeyPress(KeyPress::deleteKey));
    ASSERT_EQ(editor().modalState(), RivetModalState::PresetDialog);
    s().key(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(editor().modalState(), RivetModalState::PresetBrowser);
    EXPECT_TRUE(userPresetsNamed("E2E Glue 2").empty());
    EXPECT_EQ(controller.presets.at(controller.defaultPresetIndex).sourceKind, presetSourceFactory);
    ASSERT_TRUE(controller.hasCurrentPreset);
    EXPECT_EQ(controller.currentPresetIndex, controller.defaultPresetIndex);
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ(s().value(i), before[size_t(i)]) << i;

    // The browser's close button: nothing modal left, the Presets button off.
    s().click(*editorParts(editor()).presetView->buttons[2].button);
    EXPECT_EQ(editor().modalState(), RivetModalState::None);
    EXPECT_EQ(editorParts(editor()).mainToolbar->button(taskPresets).currentState, 0u);
}

// A drag on Input Gain, Undo and Redo from the toolbar; the two buttons show what is left to do.
// The Edit dialog opened from a row's menu takes keys at once, as the "+" dialog does. A menu's
// window takes the X focus from the editor's window while it is open and gives it back after it
// closed, by then behind the dialog the menu's choice opened: JUCE then focused the window itself
// (or the browser's hidden list), and the name field showed its caret but took no key until clicked.
TEST_F(EditorE2ETest, EditDialogFromTheMenuTakesKeysAtOnce)
{
    s().click(s().toolbarButton(taskPresets));
    ASSERT_TRUE(browserHasFocus());
    s().key(KeyPress('n', 0, 'n'));
    s().type("Keys");
    s().key(KeyPress(KeyPress::returnKey));
    ASSERT_EQ(userPresetsNamed("Keys").size(), 1u);
    const RivetPresetElement* row = nullptr;
    const auto showing = [&] {
        return (row = rowNamed(*editorParts(editor()).presetView, "Keys")) != nullptr && row->isShowing();
    };
    if (!pollUntil(showing, 2000) && row != nullptr) // its section closed: opened
        for (const auto& header : editorParts(editor()).presetView->list->headers)
            for (const auto& r : header->rows)
                if (r.get() == row)
                    s().click(header->arrow);
    ASSERT_TRUE(pollUntil(showing));

    ComponentPeer* peer = s().window().getPeer();
    ASSERT_NE(peer, nullptr);
    s().rightClick(const_cast<RivetPresetElement&>(*row));
    ASSERT_TRUE(Session::waitForMenu());
    peer->handleFocusLoss(); // the menu's window took the focus
    ASSERT_TRUE(s().chooseMenuItem({"Edit"}));
    ASSERT_EQ(editor().modalState(), RivetModalState::PresetDialog);
    peer->handleFocusGain(); // and the window has it back
    auto* edit = dynamic_cast<RivetPresetEditModal*>(editorParts(editor()).modalViewer->content.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(pollUntil([&] { return edit->nameField->editor->hasKeyboardFocus(false); }, 2000))
        << "the name field has the keyboard";
    s().type("My ");
    EXPECT_EQ(edit->nameField->editor->getText(), "My Keys");
    s().key(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(userPresetsNamed("My Keys").size(), 1u);
}

TEST_F(EditorE2ETest, DragUndoRedo)
{
    auto& undo = editorParts(editor()).mainToolbar->button(taskUndo);
    auto& redo = editorParts(editor()).mainToolbar->button(taskRedo);
    const float start = s().value(inputGain);
    s().drag(s().control(inputGain), {0.0f, -40.0f});
    const float dragged = s().value(inputGain);
    EXPECT_GT(dragged, start + 0.01f);
    ASSERT_TRUE(pollUntil([&] { return undo.currentState == 1u; }));
    EXPECT_EQ(redo.currentState, 0u);

    s().click(undo);
    EXPECT_FLOAT_EQ(s().value(inputGain), start);
    EXPECT_EQ(undo.currentState, 0u);
    EXPECT_EQ(redo.currentState, 1u);
    s().click(redo);
    EXPECT_FLOAT_EQ(s().value(inputGain), dragged);
    EXPECT_EQ(undo.currentState, 1u);
    EXPECT_EQ(redo.currentState, 0u);
}

// A/B: B, a change, A is back, B has the change, copying makes both equal.
TEST_F(EditorE2ETest, CompareAAndB)
{
    auto& toolbar = *editorParts(editor()).mainToolbar;
    const float a = s().value(compressionAmount);
    s().click(s().toolbarButton(taskToggleB));
    EXPECT_EQ(toolbar.button(taskToggleB).currentState, 1u);
    s().drag(s().control(compressionAmount), {0.0f, -30.0f});
    const float b = s().value(compressionAmount);
    ASSERT_GT(std::abs(b - a), 0.01f);
    s().click(s().toolbarButton(taskToggleA));
    EXPECT_FLOAT_EQ(s().value(compressionAmount), a);
    EXPECT_EQ(toolbar.button(taskToggleA).currentState, 1u);
    s().click(s().toolbarButton(taskToggleB));
    EXPECT_FLOAT_EQ(s().value(compressionAmount), b);
    s().click(s().toolbarButton(taskCopyAB)); // B to A
    s().click(s().toolbarButton(taskToggleA));
    EXPECT_FLOAT_EQ(s().value(compressionAmount), b) << "A and B are equal after the copy";
}

// MIDI learn from its menu: the pink frame on the screen, a click on Master Mix chooses the target
// (HQ Mode cannot be one), a controller from the host maps to it, and removing the mapping from the
// menu stops it.
TEST_F(EditorE2ETest, MidiLearnMapAndRemove)
{
    s().click(editorParts(editor()).taskButtons->button(taskAdvancedControls)); // HQ Mode lives in the advanced pane
    ASSERT_TRUE(editor().isAdvancedPaneOpen());
    auto& learnButton = editorParts(editor()).bannerToolbar->button(taskMidiLearn);
    s().click(learnButton);
    ASSERT_TRUE(Session::waitForMenu());
    ASSERT_TRUE(s().chooseMenuItem({"MIDI Learn" + ellipsis}));
    ASSERT_NE(editorParts(editor()).midiLearnOverlay, nullptr);
    EXPECT_TRUE(processor().midiLearnActive.load());
    EXPECT_TRUE(pollUntil([&] {
        const Colour edge = Session::meanColour(s().screenshot(), {0, 150, 2, 100});
        return edge.getRed() > edge.getGreen() + 25 && edge.getBlue() > edge.getGreen() + 10;
    })) << "the pink glow along the edge";

    ASSERT_TRUE(s().control(hqMode).isShowing());
    ASSERT_TRUE(s().control(masterMix).isShowing());
    const int targetBefore = processor().midiLearnTarget.load();
    s().click(s().control(hqMode));
    EXPECT_EQ(processor().midiLearnTarget.load(), targetBefore) << "HQ Mode takes no focus while learning";
    s().click(s().control(masterMix)); // through the overlay
    EXPECT_EQ(processor().midiLearnTarget.load(), masterMix);

    using T = MidiMessageType;
    const RivetMidiMap learned{{{T::controlChange, 20}, masterMix}};
    s().host().queue(MidiMessage::controllerEvent(1, 20, 64));
    ASSERT_TRUE(pollUntil([&] { return processor().pluginState.getMidiMap() == learned; }));
    EXPECT_TRUE(processor().pluginState.element.getStringAttribute("MidiMap").contains("20"));

    // The menu lists the mapping; "MIDI Learn…" ends learning.
    s().click(learnButton);
    ASSERT_TRUE(s().openSubmenu({"Mapped (1) "}));
    const auto mapped = Session::menuRows();
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped[0].text, "CC #20: Master Mix");
    EXPECT_TRUE(mapped[0].ticked);
    ASSERT_TRUE(s().chooseMenuItem({"MIDI Learn" + ellipsis}));
    EXPECT_FALSE(processor().midiLearnActive.load());
    EXPECT_EQ(editorParts(editor()).midiLearnOverlay, nullptr);
    EXPECT_EQ(learnButton.currentState, 0u);

    // The controller moves Master Mix: 127 is its top.
    s().host().queue(MidiMessage::controllerEvent(1, 20, 127));
    EXPECT_TRUE(pollUntil([&] { return s().value(masterMix) == 1.0f; }));

    // Removed from the menu: the controller moves nothing any more.
    s().click(learnButton);
    ASSERT_TRUE(s().chooseMenuItem({"Mapped (1) ", "CC #20: Master Mix"}));
    EXPECT_TRUE(processor().pluginState.getMidiMap().empty());
    EXPECT_TRUE(editor().getMidiMap().empty());
    ASSERT_TRUE(s().host().waitBlocks(2)); // the removal reaches the audio side at a block's start
    processor().parameters[masterMix]->setValueNotifyingHost(0.5f);
    s().host().queue(MidiMessage::controllerEvent(1, 20, 0));
    ASSERT_TRUE(s().host().waitBlocks(3));
    EXPECT_EQ(s().value(masterMix), 0.5f);
    s().click(learnButton);
    ASSERT_TRUE(Session::waitForMenu());
    EXPECT_EQ(Session::menuRows().front().text, "Mapped (0) ");
    EXPECT_TRUE(s().dismissMenus());
}

// Language, Dark Mode, zoom, tooltips and the pane at opening from the toolbar's menus: the
// preferences are written, the views follow, and a new editor on a new processor opens with them.
TEST_F(EditorE2ETest, PreferencesFromTheMenusSurviveANewInstance)
{
    // The translations as the install step ships them.
    SupportFolderFixture support;
    support.installShippedFiles();
    Image shot = s().screenshot();
    s().click(s().toolbarButton(taskLanguage));
    ASSERT_TRUE(s().chooseMenuItem({utf8("Fran\xc3\xa7"
                                         "ais")}));
    EXPECT_EQ(RivetUserPrefs().language.toStored(RivetUserPrefs().language.value), "French");
    EXPECT_EQ(editor().getLanguageIndex(), 4);
    EXPECT_EQ(editorParts(editor()).mainLayout.dataMover.staging.language, 4);
    EXPECT_EQ(editorParts(editor()).advancedLayout.dataMover.staging.language, 4);
    for (const auto& c : editorParts(editor()).controls)
        EXPECT_EQ(c->painter->data.staging.language, 4) << c->parameterIndex;
    EXPECT_TRUE(screenChanges(shot, shot.getBounds(), 300)) << "the background is drawn again in French";

    shot = s().screenshot();
    const float lightness = Session::meanColour(shot, shot.getBounds()).getPerceivedBrightness();
    s().click(s().toolbarButton(taskPreferences));
    ASSERT_TRUE(s().chooseMenuItem({"Dark Mode", "On"}));
    EXPECT_EQ(RivetUserPrefs().darkMode.value, darkModeOn);
    EXPECT_EQ(editorParts(editor()).lookAndFeel->theme.load(), 1);
    EXPECT_TRUE(pollUntil([&] {
        const Image now = s().screenshot();
        return Session::meanColour(now, now.getBounds()).getPerceivedBrightness() < lightness - 0.1f;
    })) << "the window darkens";

    s().click(s().toolbarButton(taskZoomIn));
    EXPECT_EQ(editor().getWidth(), 548);
    EXPECT_EQ(RivetUserPrefs().uiScale.value, 120);
    s().click(s().toolbarButton(taskPreferences));
    ASSERT_TRUE(s().chooseMenuItem({"Enable Tooltips"}));
    s().click(s().toolbarButton(taskPreferences));
    ASSERT_TRUE(s().chooseMenuItem({"Advanced Pane", "Open in New Instances"}));
    EXPECT_EQ(RivetUserPrefs().tooltips.value, tooltipsDisabled);
    EXPECT_EQ(RivetUserPrefs().alwaysOpenAdvPane.value, advPaneOpen);

    s().reopen();
    ASSERT_TRUE(s().waitForDrawnFrame());
    EXPECT_EQ(editor().getWidth(), 951);
    EXPECT_EQ(editor().getHeight(), 482);
    EXPECT_TRUE(editor().isAdvancedPaneOpen());
    EXPECT_EQ(editor().getLanguageIndex(), 4);
    EXPECT_EQ(editor().themeNumber(), 1);
    for (const auto& c : editorParts(editor()).controls)
        EXPECT_FALSE(c->tooltipsEnabled.load()) << c->parameterIndex;
    for (RivetToolbar* bar : {static_cast<RivetToolbar*>(editorParts(editor()).mainToolbar.get()),
                              static_cast<RivetToolbar*>(editorParts(editor()).bannerToolbar.get())})
        for (const auto& [id, b] : bar->buttons)
            EXPECT_FALSE(b->tooltipsEnabled) << int(id);
    for (const auto& [id, b] : editorParts(editor()).taskButtons->buttons)
        EXPECT_FALSE(b->tooltipsEnabled) << int(id);
    for (const auto& b : editorParts(editor()).hud->buttons)
        EXPECT_FALSE(b->tooltipsEnabled);
    EXPECT_FALSE(editorParts(editor()).modalViewer->dismissButton->tooltipsEnabled);
}

// A locked parameter keeps its value when the next preset comes.
TEST_F(EditorE2ETest, LockedParameterSurvivesNextPreset)
{
    auto& controller = *processor().presetController;
    ASSERT_GE(controller.presets.size(), 2u);
    processor().parameters[inputGain]->setValueNotifyingHost(0.123f);
    const float kept = s().value(inputGain); // on the parameter's grid
    s().rightClick(s().control(inputGain));
    ASSERT_TRUE(s().chooseMenuItem({"Lock When Switching Presets"}));
    EXPECT_TRUE(processor().pluginState.getParameterLockStates()[inputGain]);
    const unsigned before = controller.currentPresetIndex;
    s().click(s().toolbarButton(taskNextPreset));
    EXPECT_NE(controller.currentPresetIndex, before);
    EXPECT_FLOAT_EQ(s().value(inputGain), kept);
}

// The settings URL through the clipboard: copied, two changes, pasted back; one Undo undoes the paste.
TEST_F(EditorE2ETest, CopyAndPasteTheSettingsUrl)
{
    auto& options = editorParts(editor()).taskButtons->button(taskShowPluginOptions);
    s().click(options);
    ASSERT_TRUE(s().chooseMenuItem({"Copy as URL to Clipboard"}));
    EXPECT_EQ(s().clipboard.copies, 1);
    EXPECT_TRUE(s().clipboard.text.startsWith("https://tarnwell.example/products/halden-comp/")) << s().clipboard.text;

    const float gain = s().value(inputGain), amount = s().value(compressionAmount);
    s().drag(s().control(inputGain), {0.0f, -30.0f});
    s().drag(s().control(compressionAmount), {0.0f, 30.0f});
    const float changedGain = s().value(inputGain), changedAmount = s().value(compressionAmount);
    ASSERT_NE(changedGain, gain);
    ASSERT_NE(changedAmount, amount);

    s().click(options);
    ASSERT_TRUE(s().chooseMenuItem({"Paste From Clipboard"}));
    EXPECT_NEAR(s().value(inputGain), gain, 1.0e-4f);
    EXPECT_NEAR(s().value(compressionAmount), amount, 1.0e-4f);
    s().click(s().toolbarButton(taskUndo));
    EXPECT_NEAR(s().value(inputGain), changedGain, 1.0e-4f);
    EXPECT_NEAR(s().value(compressionAmount), changedAmount, 1.0e-4f);
}

namespace
{
/// One press of the table: where (canvas coordinates), what the user meant to press there, and the
/// plain value it gives `parameter` (a scale label); -1: no value of any parameter moves.
struct PressPoint
{
    std::string what;
    Point<float> at;
    int parameter = -1;
    float value = 0.0f;
};

Rectangle<float> boundsOf(const nlohmann::json& entry)
{
    const auto& b = entry.at("bounds");
    return {b.at(0).get<float>(), b.at(1).get<float>(), b.at(2).get<float>(), b.at(3).get<float>()};
}

/// Where a press may change a value: a slider's track and its scale labels' zones along the axis,
/// the press rectangles of toggles, and the whole of every other control's active area (with the
/// rows of its arrows), in canvas coordinates.
bool onAValue(Point<float> p)
{
    for (const auto& d : parameterDescriptions())
    {
        const Rectangle<float> active = d.activeBounds + d.bounds.getPosition();
        if (d.controlType == 0)
        {
            if (active.contains(p))
                return true;
            const float along = d.isHorizontal ? p.x - d.bounds.getX() : p.y - d.bounds.getY();
            for (const auto& mark : d.scaleMarks)
                if (d.bounds.contains(p) && along > mark.from - 1.0f && along < mark.to + 1.0f)
                    return true;
        }
        else if (d.controlType == 7 || d.controlType == 8)
        {
            for (const auto& r : d.valueRects)
                if (r.contains(p))
                    return true;
        }
        else if (d.controlType == 3 || d.controlType == 13)
        {
            if (p.y >= active.getY() && p.y < active.getBottom() && d.bounds.contains(p))
                return true;
        }
        else if (d.bounds.contains(p) && (d.controlType != 6 || active.contains(p)))
            return true;
    }
    return false;
}

/// The table: every title and caption (its middle and both ends), every scale label (the middle of
/// its part on its mark's span), and the ground of every control's box around its active parts
/// (corners and edge middles).
std::vector<PressPoint> pressTable(bool advancedPane)
{
    std::vector<PressPoint> table;
    const RvDrawingJSON::Document document = RvDrawingJSON::getShared()->document();
    const auto texts = [&](const nlohmann::json& list, Point<float> origin, const std::string& kind) {
        if (!list.is_array())
            return;
        for (const auto& entry : list)
        {
            const Rectangle<float> b = boundsOf(entry) + origin;
            if (!advancedPane && b.getX() >= 457.0f)
                continue;
            const std::string label = kind + " " + entry.value("label", std::string());
            for (const float x : {b.getCentreX(), b.getX() + 1.0f, b.getRight() - 1.0f})
                table.push_back({label, {x, b.getCentreY()}});
        }
    };
    texts(rvLookup(*document, {"clump-labels", "en"}), {}, "caption");
    if (advancedPane)
        texts(rvLookup(*document, {"clump-labels-adv", "en"}), {}, "caption");
    for (const auto& d : parameterDescriptions())
    {
        if (!advancedPane && d.bounds.getX() >= 457.0f)
            continue;
        const std::string index = std::to_string(d.index);
        texts(rvLookup(*document, {"param-labels", index, "en"}), d.bounds.getPosition(), "title");
        const std::string prefix = std::string(d.name) + " scale ";
        const nlohmann::json& backgrounds = rvLookup(*document, {"param-bgs", index});
        if (backgrounds.is_array())
            for (const auto& entry : backgrounds)
            {
                const std::string label = entry.value("label", std::string());
                if (label.rfind(prefix, 0) != 0)
                    continue;
                const float value = std::stof(label.substr(prefix.size()));
                // Pressed at both ends of the number and in its middle, along the slider's axis (a
                // number at a track's end stands inside the track, off its mark: pressed at its far
                // end it still gives its value, not the box moved under the pointer).
                const Rectangle<float> ink = boundsOf(entry) + d.bounds.getPosition();
                const float from = d.isHorizontal ? ink.getX() : ink.getY();
                const float to = d.isHorizontal ? ink.getRight() : ink.getBottom();
                for (const float at : {from + 0.5f, 0.5f * (from + to), to - 0.5f})
                    table.push_back(
                        {label,
                         d.isHorizontal ? Point<float>(at, ink.getCentreY()) : Point<float>(ink.getCentreX(), at),
                         int(d.index), value});
            }
        const Rectangle<float> box = d.bounds.reduced(2.0f);
        for (const Point<float> p :
             {box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight(),
              Point<float>(box.getCentreX(), box.getY()), Point<float>(box.getCentreX(), box.getBottom()),
              Point<float>(box.getX(), box.getCentreY()), Point<float>(box.getRight(), box.getCentreY())})
            if (!onAValue(p))
                table.push_back({std::string("ground of ") + d.name, p});
    }
    return table;
}
} // namespace

// A press moves a value only on that value's scale label (or a control's own active part): the
// titles, the group captions and the ground around the controls never move one, at 100 % and at
// 200 %, for every kind of control. Each scale label sets its slider to the label's value, pressed
// anywhere on it (at both its ends and in its middle).
TEST_F(EditorE2ETest, PressesMoveValuesOnlyOnScaleLabels)
{
    s().click(editorParts(editor()).taskButtons->button(taskAdvancedControls));
    ASSERT_TRUE(editor().isAdvancedPaneOpen());
    const std::vector<PressPoint> table = pressTable(true);
    ASSERT_GT(table.size(), 150u);
    for (const float percent : {100.0f, 200.0f})
    {
        SCOPED_TRACE(percent);
        editor().setWindowSizePreset(percent);
        ASSERT_EQ(editorParts(editor()).editorScale.load(), percent / 100.0f);
        for (const PressPoint& press : table)
        {
            SCOPED_TRACE(press.what + " at " + press.at.toString().toStdString());
            // The point on the screen: the pointer cannot leave it (the window at 200 % is wider).
            const Point<int> screen = editorParts(editor()).content.localPointToGlobal(press.at).roundToInt();
            const auto area = Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
            if (!area.reduced(2).contains(screen))
            {
                const Point<int> window = s().window().getPosition();
                s().window().setTopLeftPosition(
                    std::clamp(window.x + area.getCentreX() - screen.x, area.getRight() - s().window().getWidth(), 20),
                    window.y);
            }
            for (const auto& parameter : processor().parameters)
                parameter->setValueNotifyingHost(parameter->getDefaultValue());
            if (press.parameter >= 0) // the slider at the end of its travel away from the label
            {
                auto& parameter = *processor().parameters[size_t(press.parameter)];
                parameter.setValueNotifyingHost(normalisedFromPlain(press.parameter, press.value) < 0.5f ? 1.0f : 0.0f);
                // Its box glides there: the press must not land on it on its way.
                auto& control = editorParts(editor()).controls.at(size_t(press.parameter));
                ASSERT_TRUE(pollUntil([&] {
                    return control->displayedValue.load() == parameter.getValue()
                           && !control->painter->animations[0].running.load();
                }));
            }
            std::vector<float> before;
            for (const auto& parameter : processor().parameters)
                before.push_back(parameter->getValue());
            s().clickAt(editorParts(editor()).content, press.at);
            EXPECT_TRUE(Session::menuWindows().empty()) << "a menu opened";
            s().dismissMenus();
            for (int p = 0; p < parameterCount; ++p)
            {
                const float now = processor().parameters[size_t(p)]->getValue();
                if (p == press.parameter)
                    EXPECT_NEAR(processor().parameters[size_t(p)]->plainValue(), press.value,
                                1e-3f * std::max(1.0f, std::abs(press.value)))
                        << "the label's value";
                else
                    EXPECT_EQ(now, before[size_t(p)]) << "parameter " << p << " moved";
            }
        }
    }
}

// While learning, a click anywhere on a control's active part picks it as the target: on a slider's
// track away from its value box too (where the meters of Input, Output and Digital Ref lie under it),
// and the control says so with its focus ring. HQ Mode never becomes the target by a click.
TEST_F(EditorE2ETest, MidiLearnPicksTheControlWhoseTrackIsClicked)
{
    s().click(editorParts(editor()).taskButtons->button(taskAdvancedControls));
    ASSERT_TRUE(editor().isAdvancedPaneOpen());
    editor().toggleMidiLearn();
    ASSERT_TRUE(processor().midiLearnActive.load());
    for (const auto& d : parameterDescriptions())
    {
        if (d.index == hqMode)
            continue;
        SCOPED_TRACE(d.name);
        const Rectangle<float> active = d.activeBounds;
        Point<float> at = active.getCentre();
        if (d.controlType == 0) // the end of the track away from the box
        {
            const bool high = processor().parameters[size_t(d.index)]->getValue() < 0.5f;
            at =
                d.isHorizontal
                    ? Point<float>(high ? active.getRight() - 4.0f : active.getX() + 4.0f, active.getY() + 4.0f)
                    : Point<float>(active.getRight() - 4.0f, high ? active.getY() + 14.0f : active.getBottom() - 14.0f);
        }
        s().clickAt(s().control(int(d.index)), at);
        EXPECT_EQ(processor().midiLearnTarget.load(), int(d.index)) << "the learn target";
        EXPECT_TRUE(s().control(int(d.index)).hasKeyboardFocus(false)) << "its focus ring shows it";
    }
    editor().toggleMidiLearn();
}

// Ctrl (JUCE's Command on Linux) with a click on the smaller zoom button: 80 %.
TEST_F(EditorE2ETest, CommandClickOnZoomOutGoesTo80Percent)
{
    s().click(s().toolbarButton(taskZoomOut), ModifierKeys::commandModifier);
    EXPECT_EQ(editor().getWidth(), 365);
    EXPECT_EQ(editorParts(editor()).preferences.uiScale.value, 80);
    EXPECT_EQ(RivetUserPrefs().uiScale.value, 80);
    EXPECT_EQ(s().window().getContentComponent()->getWidth(), 365);
}

// The Diagnostics menu from its button and from the background's context menu: it asks for fresh
// measurements while open, a click on the panel copies the report, and closing stops the measurements.
TEST_F(EditorE2ETest, DiagnosticsMenuFromTheButtonAndTheContextMenu)
{
    s().click(s().toolbarButton(taskDiagnostics));
    ASSERT_TRUE(Session::waitForMenu());
    EXPECT_TRUE(processor().audioCpuUsage->enabled.load());
    EXPECT_TRUE(processor().renderCpuUsage->enabled.load());
    EXPECT_TRUE(editor().popupMenuShowing);
    ASSERT_TRUE(s().chooseMenuItem({""}));
    EXPECT_EQ(s().clipboard.copies, 1);
    EXPECT_TRUE(s().clipboard.text.isNotEmpty());
    EXPECT_FALSE(processor().audioCpuUsage->enabled.load());
    EXPECT_FALSE(processor().renderCpuUsage->enabled.load());
    EXPECT_EQ(processor().audioCpuUsage->load.load(), -1.0f);
    EXPECT_FALSE(editor().popupMenuShowing);
    EXPECT_EQ(editorParts(editor()).bannerToolbar->button(taskDiagnostics).currentState, 0u);

    s().click(editorParts(editor()).taskButtons->button(taskShowPluginOptions));
    ASSERT_TRUE(s().openSubmenu({"Diagnostics"}));
    EXPECT_TRUE(processor().audioCpuUsage->enabled.load());
    ASSERT_TRUE(s().chooseMenuItem({""}));
    EXPECT_EQ(s().clipboard.copies, 2);
    EXPECT_FALSE(processor().audioCpuUsage->enabled.load());
}

// The context menu for what lies under the pointer: a control's own section (no lock item for
// Master On/Off nor the momentary Reset Meters), the HUD button where no control is, the background's
// "General" section, and empty quotes when the recorded preset is gone.
TEST_F(EditorE2ETest, ContextMenuForWhatLiesUnderThePointer)
{
    s().click(
        editorParts(editor()).taskButtons->button(taskAdvancedControls)); // Reset Meters lives in the advanced pane
    ASSERT_TRUE(editor().isAdvancedPaneOpen());
    const String presetName = processor().presetController->getCurrentPresetName();
    ASSERT_TRUE(presetName.isNotEmpty());
    // A point of the content where only the groups lie (no control, toolbar or HUD).
    Point<float> background;
    bool found = false;
    for (int y = 4; y < 400 && !found; y += 6)
        for (int x = 4; x < 790 && !found; x += 6)
        {
            Component* at = editorParts(editor()).content.getComponentAt(x, y);
            if (at == &editorParts(editor()).content || at == &editorParts(editor()).mainGroup
                || at == &editorParts(editor()).advancedGroup || at == &editorParts(editor()).sidebarGroup
                || at == &editorParts(editor()).footerGroup || at == &editorParts(editor()).sketch)
            {
                bool underControl = false;
                for (const auto& c : editorParts(editor()).controls)
                {
                    const Point<int> screen = editorParts(editor()).content.localPointToGlobal(Point<int>(x, y));
                    underControl = underControl || (c->isShowing() && c->getScreenBounds().contains(screen));
                }
                if (!underControl && !editorParts(editor()).hud->getBounds().contains(x, y))
                {
                    background = {float(x), float(y)};
                    found = true;
                }
            }
        }
    ASSERT_TRUE(found);
    struct Case
    {
        const char* what;
        std::function<void()> rightClick;
        const char* header; ///< the first row; "" for none (the menu starts with "Plugin Settings")
        bool lockItem, general;
        String presetName;
    };
    const Case cases[] = {
        {"Input Gain", [&] { s().rightClick(s().control(inputGain)); }, "Input Gain", true, false, presetName},
        {"Master On/Off", [&] { s().rightClick(s().control(masterOnOff)); }, "Master On/Off", false, false, presetName},
        {"Reset Meters", [&] { s().rightClick(s().control(resetMeters)); }, "Reset Meters", false, false, presetName},
        {"HUD button", [&] { s().rightClick(*editorParts(editor()).hud); }, "Lo-Fi Noise Gain", true, false,
         presetName},
        {"background", [&] { s().clickAt(editorParts(editor()).content, background, {}, true); }, "", false, true,
         presetName},
        {"no current preset",
         [&] {
             processor().pluginState.element.setAttribute("LastPresetRecorded", "no-such-preset");
             s().click(editorParts(editor()).taskButtons->button(taskShowPluginOptions));
         },
         "", false, true, String()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(pollUntil([&] { return Session::menuWindows().empty(); }));
        c.rightClick();
        ASSERT_TRUE(Session::waitForMenu());
        StringArray texts;
        for (const MenuRow& row : Session::menuRows())
            texts.add(row.text);
        EXPECT_EQ(texts[0], String(*c.header != 0 ? c.header : "Plugin Settings"));
        const bool parameterItems = *c.header != 0;
        EXPECT_EQ(texts.contains("Show in Plugin Manual"), parameterItems);
        EXPECT_EQ(texts.contains("Reset to Factory Default Value"), parameterItems);
        EXPECT_EQ(texts.contains("Lock When Switching Presets"), c.lockItem);
        EXPECT_EQ(texts.contains("General"), c.general);
        EXPECT_EQ(texts.contains("Read Halden Compressor Manual"), c.general);
        EXPECT_TRUE(texts.contains("Reset to " + quoted(c.presetName) + " Preset")) << texts.joinIntoString("|");
        EXPECT_TRUE(texts.contains("Update " + quoted(c.presetName) + " Preset"));
        EXPECT_TRUE(s().dismissMenus());
        EXPECT_TRUE(pollUntil([&] { return !editor().popupMenuShowing; }));
    }
}

// The context menu's preset items: "Reset to … Preset" undoes an edit, "Create New Preset" opens the
// Save dialog over nothing and Cancel leaves nothing behind.
TEST_F(EditorE2ETest, ContextMenuPresetItems)
{
    auto& controller = *processor().presetController;
    const float saved = s().value(compressionAmount);
    processor().parameters[compressionAmount]->setValueNotifyingHost(saved > 0.5f ? 0.1f : 0.9f);
    ASSERT_TRUE(pollUntil([&] { return controller.modified; }));
    s().click(editorParts(editor()).taskButtons->button(taskShowPluginOptions));
    ASSERT_TRUE(s().chooseMenuItem({"Reset to " + quoted(controller.getCurrentPresetName()) + " Preset"}));
    EXPECT_FLOAT_EQ(s().value(compressionAmount), saved);

    s().click(editorParts(editor()).taskButtons->button(taskShowPluginOptions));
    ASSERT_TRUE(s().chooseMenuItem({"Create New Preset"}));
    ASSERT_EQ(editor().modalState(), RivetModalState::PresetDialog);
    auto* dialog = dynamic_cast<RivetPresetModal*>(editorParts(editor()).modalViewer->content.get());
    ASSERT_NE(dialog, nullptr);
    s().click(*dialog->buttonRow->buttons[1]); // Cancel
    EXPECT_EQ(editor().modalState(), RivetModalState::None);
    EXPECT_EQ(editor().modalHistorySize(), 0u);
    EXPECT_FALSE(editorParts(editor()).modalViewer->isVisible());
    EXPECT_FALSE(editorParts(editor()).presetView->isVisible());

    // Saved from the context menu, changed, updated from it: the user file holds the new values' URL.
    s().click(editorParts(editor()).taskButtons->button(taskShowPluginOptions));
    ASSERT_TRUE(s().chooseMenuItem({"Create New Preset"}));
    s().type("Context Preset");
    s().key(KeyPress(KeyPress::returnKey));
    ASSERT_EQ(editor().modalState(), RivetModalState::None);
    ASSERT_EQ(userPresetsNamed("Context Preset").size(), 1u);
    processor().parameters[compressionAmount]->setValueNotifyingHost(0.25f);
    ASSERT_TRUE(pollUntil([&] { return controller.modified; }));
    const String newUrl = RivetPresetUrl::getPresetUrl(processor());
    ASSERT_NE(userPresetsNamed("Context Preset")[0]["url"].toString(), newUrl);
    s().click(editorParts(editor()).taskButtons->button(taskShowPluginOptions));
    ASSERT_TRUE(s().chooseMenuItem({"Update " + quoted("Context Preset") + " Preset"}));
    ASSERT_EQ(editor().modalState(), RivetModalState::PresetDialog);
    EXPECT_NE(dynamic_cast<RivetPresetUpdateModal*>(editorParts(editor()).modalViewer->content.get()), nullptr);
    s().key(KeyPress(KeyPress::returnKey));
    EXPECT_EQ(editor().modalState(), RivetModalState::None);
    ASSERT_EQ(userPresetsNamed("Context Preset").size(), 1u);
    EXPECT_EQ(userPresetsNamed("Context Preset")[0]["url"].toString(), newUrl);
}
