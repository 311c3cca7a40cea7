// Menu ids and their decoding; the context, language and MIDI Learn menus' texts, ids, ticks and
// enablement, built from plain inputs.
#include "framework/editor/menus/RivetEditorMenus.h"
#include "framework/graphics/RivetInterfaceText.h"
#include "framework/graphics/language/RivetLanguage.h"

#include "tests/framework/editor/EditorStoreFixture.h"

#include <gtest/gtest.h>

#include <climits>

using namespace RivetEditorMenus;

namespace
{
// A flat copy of one menu item. Rows hold values, so a test can build a menu as a temporary and
// still read the rows after it is gone. For a submenu only its presence is kept; its contents are
// read separately with submenuRows or mappedSubmenu.
struct Row
{
    juce::String text;
    int id = 0;
    bool enabled = false, ticked = false, header = false, separator = false, submenu = false;
};

// Lists one level of the menu in display order, separators included, because the iterator does not
// descend into submenus unless asked. The tests' fixed indexes such as rows[2] therefore count
// separators and headers too.
std::vector<Row> rowsOf(const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        // A header is the controls' custom item with id -1.
        rows.push_back({item.text, item.itemID, item.isEnabled, item.isTicked,
                        item.itemID == -1 && item.customComponent != nullptr, item.isSeparator,
                        item.subMenu != nullptr});
    }
    return rows;
}

// Returns the first row with exactly this text, or nullptr, which the tests also use to show that
// an item is absent. The pointer refers into the caller's vector and is valid only as long as that
// vector lives.
const Row* find(const std::vector<Row>& rows, const juce::String& text)
{
    for (const auto& r : rows)
        if (r.text == text)
            return &r;
    return nullptr;
}

// Separators become "---", so one comparison of string lists checks the wording, the order and the
// position of each separator together.
juce::StringArray textsOf(const std::vector<Row>& rows)
{
    juce::StringArray texts;
    for (const auto& r : rows)
        texts.add(r.separator ? juce::String("---") : r.text);
    return texts;
}

// The plain const char* constructor of juce::String is meant for ASCII. Text with curly quotes,
// accents or other scripts has to go through CharPointer_UTF8 to be decoded as UTF-8.
juce::String utf8(const char* s) { return juce::String(juce::CharPointer_UTF8(s)); }

juce::StringArray strings(const std::vector<juce::String>& texts)
{
    juce::StringArray a;
    for (const auto& t : texts)
        a.add(t);
    return a;
}
} // namespace

// The table fits a diagonal pairing: with n = a + g, the id is n(n + 1)/2 + g. For {25, 2} that is
// 27 * 28 / 2 + 2 = 380, and for {11, 1} it is 12 * 13 / 2 + 1 = 79. Each row is checked in both
// directions, so a change to the pairing fails here before it shows up as wrong menu ids in the
// tests below.
TEST(MenuIds, PairingAndDecodingOfEveryIdInUse)
{
    const struct
    {
        int a, g, id;
    } table[] = {{1, 0, 1},    {2, 0, 3},    {3, 0, 6},    {4, 0, 10},   {5, 0, 15},   {6, 0, 21},   {7, 0, 28},
                 {8, 0, 36},   {9, 0, 45},   {24, 0, 300}, {27, 0, 378}, {11, 0, 66},  {11, 1, 79},  {12, 0, 78},
                 {12, 1, 92},  {13, 0, 91},  {14, 0, 105}, {15, 0, 120}, {16, 0, 136}, {16, 1, 154}, {17, 0, 153},
                 {18, 0, 171}, {19, 0, 190}, {20, 0, 210}, {21, 0, 231}, {22, 0, 253}, {25, 0, 325}, {25, 1, 352},
                 {25, 2, 380}, {28, 0, 406}, {28, 1, 436}, {26, 0, 351}, {29, 0, 435}, {23, 0, 276}, {23, 6, 441},
                 {23, 3, 354}, {23, 4, 382}, {23, 5, 411}, {23, 7, 472}, {23, 1, 301}, {23, 2, 327}, {23, 8, 504},
                 {23, 9, 537}};
    for (const auto& row : table)
    {
        EXPECT_EQ(RivetMenuIds::itemId(row.a, row.g), row.id) << row.a << "," << row.g;
        const auto d = RivetMenuIds::decode(row.id);
        // The assertion leaves the test when nothing was decoded, so the optional is not
        // dereferenced while empty.
        ASSERT_TRUE(d.has_value()) << row.id;
        // The extra parentheses keep the macro from splitting the braced initialiser at its comma.
        EXPECT_EQ(*d, (RivetMenuIds::Decoded{row.a, row.g})) << row.id;
    }
}

// The value 9 also lies on the a = 0 edge, as 3 * 4 / 2 + 3 is the pairing of 0 and 3. The two
// computed ids are 465 and 949; they are valid pairings whose action is above 29, so decode has to
// check the action's range as well as invert the formula.
TEST(MenuIds, ResultsOfAnyIntOutsideTheActionsDecodeToNothing)
{
    // Dismissed (0), negative, the diagonal's a = 0 (id 0, 2, 5), actions above 29, and the extremes.
    for (int r : {0, -1, -351, INT_MIN, 2, 5, 9, RivetMenuIds::itemId(30, 0), RivetMenuIds::itemId(40, 3)})
        EXPECT_FALSE(RivetMenuIds::decode(r).has_value()) << r;
    // Far results must never produce an out-of-range action, whatever the float rounding does.
    for (int r : {INT_MAX, INT_MAX - 1, 1 << 30, 123456789, 99999999})
    {
        const auto d = RivetMenuIds::decode(r);
        // Every non-negative int is the pairing of some two numbers, so a far value may land on an
        // action from 1 to 29 with a very large argument. The test therefore accepts either
        // outcome and checks only the ranges.
        if (d)
        {
            EXPECT_GE(d->action, 1);
            EXPECT_LE(d->action, 29);
            EXPECT_GE(d->argument, 0);
        }
    }
}

namespace
{
// The shared starting target: a lockable parameter that is not part of an element. Tests change
// single fields of the copy they receive, so a change to these values affects each context menu
// test that has a target.
ContextTarget inputGain()
{
    ContextTarget t;
    t.parameterIndex = 1;
    t.displayName = "Input Gain";
    t.lockable = true;
    return t;
}
} // namespace

// The full list of texts is compared, so the test also fails if a General section or an extra item
// appears when a target is set.
TEST(ContextMenu, OnAControlShowsItsSectionAndNoGeneralSection)
{
    ContextInputs in;
    in.target = inputGain();
    in.target->locked = true;
    in.currentPresetName = "Glue";
    in.presetModified = true;
    const auto rows = rowsOf(buildContextMenu(in));
    // The byte escapes are the UTF-8 curly quotes around the preset name. The header takes its
    // text from the target's displayName.
    const juce::StringArray expected{"Input Gain",
                                     "Show in Plugin Manual",
                                     "Reset to Factory Default Value",
                                     "Lock When Switching Presets",
                                     "---",
                                     "Plugin Settings",
                                     "Copy as URL to Clipboard",
                                     "Paste From Clipboard",
                                     "Reset All to Defaults",
                                     "Reset Meters",
                                     "---",
                                     "Presets",
                                     utf8("Reset to \xe2\x80\x9cGlue\xe2\x80\x9d Preset"),
                                     utf8("Update \xe2\x80\x9cGlue\xe2\x80\x9d Preset"),
                                     "Create New Preset"};
    EXPECT_EQ(textsOf(rows), expected);
    EXPECT_TRUE(rows[0].header);
    // The ids are actions 9, 8 and 24 with argument 0: 9 * 10 / 2 = 45, 8 * 9 / 2 = 36 and 24 * 25
    // / 2 = 300.
    EXPECT_EQ(rows[1].id, 45);
    EXPECT_EQ(rows[2].id, 36);
    EXPECT_EQ(rows[3].id, 300);
    EXPECT_TRUE(rows[3].ticked);
    // No clipboard text was set in the inputs, so the item stays in the menu but is disabled.
    EXPECT_FALSE(find(rows, "Paste From Clipboard")->enabled);
    EXPECT_TRUE(find(rows, utf8("Update \xe2\x80\x9cGlue\xe2\x80\x9d Preset"))->enabled);
}

// A target that cannot be locked has no lock item at all, while a disabled control keeps its reset
// item in a disabled state. The reset text is plural only when the element covers more than one
// parameter.
TEST(ContextMenu, LockItemEnablementAndNames)
{
    struct Case
    {
        const char* what;
        bool lockable, controlEnabled, modified, factory;
        std::optional<int> element;
        int elementParameters;
        const char* resetText;
    };
    // The modified and factory columns cover the Update item: modified factory preset disabled,
    // modified user preset enabled, unmodified preset disabled. The element ids 3 and 4 only mark
    // the target as an element; the count beside them decides the wording.
    const Case cases[] = {
        {"master on/off: no lock", false, true, false, false, {}, 0, "Reset to Factory Default Value"},
        {"disabled control", true, false, true, true, {}, 0, "Reset to Factory Default Value"},
        {"element of two", true, true, true, false, 3, 2, "Reset to Factory Default Values"},
        {"element of one", true, true, false, false, 4, 1, "Reset to Factory Default Value"},
    };
    for (const auto& c : cases)
    {
        ContextInputs in;
        in.target = inputGain();
        in.target->lockable = c.lockable;
        in.target->controlEnabled = c.controlEnabled;
        in.target->elementId = c.element;
        in.target->elementParameterCount = c.elementParameters;
        in.presetModified = c.modified;
        in.currentIsFactoryPreset = c.factory;
        const auto rows = rowsOf(buildContextMenu(in));
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find(rows, "Lock When Switching Presets") != nullptr, c.lockable);
        ASSERT_NE(find(rows, c.resetText), nullptr);
        EXPECT_EQ(find(rows, c.resetText)->enabled, c.controlEnabled);
        // The preset name was left empty, so the item's text has nothing between its quotes.
        EXPECT_EQ(find(rows, utf8("Update \xe2\x80\x9c\xe2\x80\x9d Preset"))->enabled, c.modified && !c.factory);
    }
}

// With no target set there is no control section, so the menu opens directly with the plugin
// settings and gains the General section at its end.
TEST(ContextMenu, BackgroundShowsGeneralSectionAndSaysWhenNoPresetsWereFound)
{
    ContextInputs in;
    in.languageMenu = buildLanguageMenu({0, 6}, 0);
    in.clipboardText = "https://example.com/halden-comp?x=1";
    in.presetsFound = false; // no preset could be read: no empty name in quotes
    const auto rows = rowsOf(buildContextMenu(in));
    EXPECT_EQ(find(rows, "Show in Plugin Manual"), nullptr);
    EXPECT_EQ(rows[0].text, "Plugin Settings"); // the leading separator is not shown
    EXPECT_TRUE(find(rows, "Paste From Clipboard")->enabled);
    const auto none = find(rows, "No Presets Found");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->enabled);
    EXPECT_EQ(find(rows, utf8("Reset to \xe2\x80\x9c\xe2\x80\x9d Preset")), nullptr);
    EXPECT_EQ(find(rows, utf8("Update \xe2\x80\x9c\xe2\x80\x9d Preset")), nullptr);
    EXPECT_NE(find(rows, "Create New Preset"), nullptr);
    const auto texts = textsOf(rows);
    const int general = texts.indexOf("General");
    // Guards the general - 1 lookup below: indexOf returns -1 when the text is missing.
    ASSERT_GE(general, 0);
    EXPECT_EQ(texts[general - 1], "---");
    const juce::StringArray tail{
        "General", "Language", "Preferences", "Diagnostics", "MIDI Learn", "---", "Read Halden Compressor Manual"};
    // An out-of-range index into a StringArray yields an empty string, so a menu that ends too
    // early fails the comparison instead of reading past the end.
    for (int i = 0; i < tail.size(); ++i)
        EXPECT_EQ(texts[general + i], tail[i]);
    // 378 is action 27 with argument 0, from 27 * 28 / 2, and belongs to the manual item that
    // closes the menu.
    EXPECT_EQ(rows.back().id, 378);

    in.languageMenu.reset(); // fewer than two languages offered
    EXPECT_FALSE(textsOf(rowsOf(buildContextMenu(in))).contains("Language"));
}

// The word may stand anywhere in the clipboard text, with other characters directly against it,
// even a replacement character or an accented letter. Different case or one missing letter leaves
// the item disabled.
TEST(ContextMenu, PasteNeedsThePathWordCaseSensitive)
{
    for (const auto& [text, enabled] : std::vector<std::pair<juce::String, bool>>{
             {"", false},
             {"HALDEN-COMP", false},
             {"halden-com", false},
             {"xx halden-comp", true},
             {juce::String(juce::CharPointer_UTF8("\xef\xbf\xbdhalden-comp\xc3\xa9")), true}})
    {
        ContextInputs in;
        in.clipboardText = text;
        EXPECT_EQ(find(rowsOf(buildContextMenu(in)), "Paste From Clipboard")->enabled, enabled) << text;
    }
}

// Items keep the order of the offered list rather than numeric order. Each id is action 23 with
// the language's index as argument, so index 6 in second place gives 29 * 30 / 2 + 6 = 441. The
// current language 4 is at position 3, so that row alone is ticked.
TEST(LanguageMenu, NativeNamesIdsAndTheTick)
{
    const std::vector<int> offered{0, 6, 3, 4, 5, 7, 1, 2, 8, 9};
    const auto rows = rowsOf(buildLanguageMenu(offered, 4));
    const int ids[] = {276, 441, 354, 382, 411, 472, 301, 327, 504, 537};
    // The French name is split into two literals because a hex escape takes in every hex digit
    // that follows, and the letter a would be read as part of it.
    const char* names[] = {
        "English",
        "Espa\xc3\xb1ol",
        "Portugu\xc3\xaas",
        "Fran\xc3\xa7"
        "ais",
        "Italiano",
        "\xd8\xa7\xd9\x84\xd8\xb9\xd9\x8e\xd8\xb1\xd9\x8e\xd8\xa8\xd9\x90\xd9\x8a\xd9\x8e\xd9\x91\xd8\xa9",
        "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4",
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
        "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87",
        "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87"};
    ASSERT_EQ(rows.size(), 10u);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].id, ids[i]);
        EXPECT_EQ(rows[i].text, utf8(names[i]));
        EXPECT_EQ(rows[i].ticked, offered[i] == 4);
        EXPECT_TRUE(rows[i].enabled);
    }
    // Index 12 still has a name of its own although it is not among the offered languages; an
    // index beyond it or below zero gives an empty string.
    EXPECT_EQ(languageName(12), "None");
    EXPECT_TRUE(languageName(13).isEmpty());
    EXPECT_TRUE(languageName(-1).isEmpty());
}

namespace
{
// Stands in for the lookup of parameter names. An unknown index gives an empty string, which is
// how the test with index 40 gets an entry the menu leaves out.
juce::String nameOf(int index)
{
    static const std::map<int, juce::String> names{{0, "Master On/Off"}, {6, "Master Mix"}, {1, "Input Gain"}};
    const auto it = names.find(index);
    return it == names.end() ? juce::String() : it->second;
}

// Finds the first item that has a submenu. The result is owned by that item, so the menu must
// outlive the pointer; title is written only when a submenu is found.
const juce::PopupMenu* mappedSubmenu(const juce::PopupMenu& menu, juce::String& title)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().subMenu != nullptr)
        {
            title = it.getItem().text;
            return it.getItem().subMenu.get();
        }
    return nullptr;
}
} // namespace

TEST(MidiLearnMenu, EmptyMapShowsMappedZeroAndTheLearnItem)
{
    // The callback fails the test if it runs, which shows that building the menu removes nothing
    // by itself.
    const auto menu = buildMidiLearnMenu({}, true, nameOf, [](auto) { FAIL(); });
    const auto rows = rowsOf(menu);
    // An empty map gives no Clear All item. The trailing space after the count is part of the
    // expected title.
    EXPECT_EQ(textsOf(rows), strings({"Mapped (0) ", "---", utf8("MIDI Learn\xe2\x80\xa6")}));
    EXPECT_TRUE(rows[0].enabled);
    // 435 is action 29 with argument 0, from 29 * 30 / 2. The tick follows the second argument of
    // buildMidiLearnMenu, as the two calls in this test show.
    EXPECT_EQ(rows[2].id, 435);
    EXPECT_TRUE(rows[2].ticked);
    EXPECT_FALSE(rowsOf(buildMidiLearnMenu({}, false, nameOf, [](auto) {}))[2].ticked);
}

// Two of the five mappings are not listed: index 40 has no name, and message type 5 is unknown
// although its index 6 does have one. The title therefore counts 3. Clear All must still pass on
// all five keys, or the hidden mappings could not be removed from this menu.
TEST(MidiLearnMenu, EntriesInKeyOrderEachRemovingItsKeyAndClearAllRemovingEvery)
{
    using T = MidiMessageType;
    RivetMidiMap map{{{T::note, 60}, 1},
                     {{T::controlChange, 7}, 6},
                     {{T::pitchBend, -1}, 0},
                     {{T::controlChange, 9}, 40}, // a restored index beyond the product's
                     {{T(5), 3}, 6}};             // a restored unknown message type
    // Records one list of keys per callback call. The lambda refers to this vector, so it has to
    // stay alive while the menu's actions can still be invoked.
    std::vector<std::vector<MidiKey>> cleared;
    const auto menu =
        buildMidiLearnMenu(map, false, nameOf, [&](std::vector<MidiKey> keys) { cleared.push_back(keys); });
    const auto rows = rowsOf(menu);
    EXPECT_EQ(textsOf(rows), strings({"Clear All", "Mapped (3) ", "---", utf8("MIDI Learn\xe2\x80\xa6")}));

    juce::String title;
    const juce::PopupMenu* mapped = mappedSubmenu(menu, title);
    ASSERT_NE(mapped, nullptr);
    const auto entries = rowsOf(*mapped);
    // The order follows the map's keys, not the order written above: pitch bend, then control
    // change, then note.
    EXPECT_EQ(textsOf(entries),
              juce::StringArray({"Pitch Bend: Master On/Off", "CC #7: Master Mix", "Note C4: Input Gain"}));
    for (const auto& e : entries)
        EXPECT_TRUE(e.ticked && e.enabled);

    int i = 0;
    // Invokes only the second entry, CC #7, so the recorded call must hold that single key and
    // nothing from its neighbours.
    for (juce::PopupMenu::MenuItemIterator it(*mapped); it.next(); ++i)
        if (i == 1)
            it.getItem().action();
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0], (std::vector<MidiKey>{{T::controlChange, 7}}));

    // A new iterator stands before the first item, so next() must be called once before getItem();
    // here that reaches Clear All, the top row.
    juce::PopupMenu::MenuItemIterator top(menu);
    ASSERT_TRUE(top.next());
    top.getItem().action();
    ASSERT_EQ(cleared.size(), 2u);
    EXPECT_EQ(cleared[1].size(), map.size()); // the unlisted entries go too
}

// Note 60 is C4 in the test above, so 61 is one semitone higher, Db4. Note 128 lies past the MIDI
// range of 0 to 127 and gets an empty note name while the rest of the text is kept.
TEST(MidiLearnMenu, NoteNamesUseFlatsWithMiddleCInOctaveFour)
{
    EXPECT_EQ(midiMapEntryText({MidiMessageType::note, 61}, "X"), "Note Db4: X");
    EXPECT_EQ(midiMapEntryText({MidiMessageType::note, 128}, "X"), "Note : X");
    EXPECT_EQ(midiMapEntryText({MidiMessageType::controlChange, 20}, "Master Mix"), "CC #20: Master Mix");
}

namespace
{
// Copies the submenu's rows into the caller's vector, so the result remains valid after a
// temporary menu is destroyed. When no submenu has this title, out keeps its former contents, so
// callers assert on the result before they read it.
const std::vector<Row>* submenuRows(const juce::PopupMenu& menu, const juce::String& title, std::vector<Row>& out)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == title && it.getItem().subMenu != nullptr)
        {
            out = rowsOf(*it.getItem().subMenu);
            return &out;
        }
    return nullptr;
}
} // namespace

// A system that reports no dark appearance gets one item that switches between Off and On.
TEST(PreferencesMenu, OrderIdsTicksAndTheSingleDarkModeItem)
{
    // The store is emptied before the preferences object is constructed, and the fields this test
    // relies on are then set explicitly.
    EditorStore::clearAll();
    RivetUserPrefs prefs;
    prefs.darkMode.value = darkModeAuto;
    prefs.uiScale.value = 100;
    prefs.gpuAcceleration.value = gpuEnabled;
    // The second argument is the GPU setting the editor was opened with. The third replaces the
    // system's answer about dark appearance, so this case can be tested on any machine.
    const auto menu = buildPreferencesMenu(prefs, gpuEnabled, false);
    const auto rows = rowsOf(menu);
    EXPECT_EQ(textsOf(rows), strings({"Advanced Pane", "Control Granularity", "Enable Dark Mode",
                                      "Enable Hover Markers", "Enable Metering", "Enable Scroll Input",
                                      "Enable Tooltips", "GPU Acceleration", "Keyboard Focus", "Window Size"}));
    // DarkMode 2 on a system without a dark appearance: unticked, and choosing it asks for On.
    EXPECT_FALSE(rows[2].ticked);
    // The id carries the value to be set, not the current one: 352 is action 25 with argument 1,
    // and once dark mode is on the item carries 325, argument 0.
    EXPECT_EQ(rows[2].id, 352);
    EXPECT_EQ(*RivetMenuIds::decode(rows[2].id), (RivetMenuIds::Decoded{25, 1}));
    prefs.darkMode.value = darkModeOn;
    // The earlier menu and rows do not follow the changed preference, so the menu is built again.
    // The row is copied out of the temporary vector.
    const auto darkOn = rowsOf(buildPreferencesMenu(prefs, gpuEnabled, false))[2];
    EXPECT_TRUE(darkOn.ticked);
    EXPECT_EQ(darkOn.id, 325);

    std::vector<Row> sub;
    ASSERT_NE(submenuRows(menu, "Advanced Pane", sub), nullptr);
    EXPECT_EQ(sub[0].id, 66);
    EXPECT_EQ(sub[1].id, 79);
    ASSERT_NE(submenuRows(menu, "Keyboard Focus", sub), nullptr);
    EXPECT_EQ(sub[0].id, 78);
    EXPECT_EQ(sub[1].id, 92);
    ASSERT_NE(submenuRows(menu, "Control Granularity", sub), nullptr);
    EXPECT_EQ(sub[0].id, 136);
    EXPECT_EQ(sub[1].id, 154);
    ASSERT_NE(submenuRows(menu, "Window Size", sub), nullptr);
    ASSERT_EQ(sub.size(), 5u);
    // Each size is an action of its own, 18 to 22 with argument 0, unlike the two-entry submenus
    // above, which share one action and differ in the argument.
    const int sizeIds[] = {171, 190, 210, 231, 253};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(sub[size_t(i)].id, sizeIds[i]);
        // A uiScale of 100 corresponds to factor 1.0, the second entry.
        EXPECT_EQ(sub[size_t(i)].ticked, i == 1);
    }
    EXPECT_EQ(sub[1].text, "Standard (1.0x)");
    // In a language that writes a decimal comma the factors have it too ("Petite (0,8x)").
    RivetInterfaceText::setLanguage(RivetLanguage::French);
    std::vector<Row> french;
    ASSERT_NE(
        submenuRows(buildPreferencesMenu(prefs, gpuEnabled, false), RivetInterfaceText::tr("Window Size"), french),
        nullptr);
    // The language is global state, so English is restored for what runs afterwards. The French
    // rows are copies and keep their text, so they can be checked after the switch.
    RivetInterfaceText::setLanguage(RivetLanguage::English);
    ASSERT_EQ(french.size(), 5u);
    EXPECT_TRUE(french[0].text.endsWith(" (0,8x)")) << french[0].text;
    EXPECT_TRUE(french[1].text.endsWith(" (1,0x)")) << french[1].text;
    // Pairs of row index and expected id. The ids stand for actions 17, 13, 14 and 15, so they do
    // not rise with the row order.
    const int toggles[][2] = {{3, 153}, {4, 91}, {5, 105}, {6, 120}};
    for (const auto& t : toggles)
        EXPECT_EQ(rows[size_t(t[0])].id, t[1]);
}

// JUCE reports the desktop's dark appearance on Linux too, so the menu offers the three-way choice
// there and a user can always go back to "Auto", the default.
TEST(PreferencesMenu, DarkModeOffersOffOnAndAutoOnThisSystem)
{
    EditorStore::clearAll();
    // The three-way submenu depends on this answer, as buildPreferencesMenu is called below
    // without the argument that would replace it.
    EXPECT_TRUE(systemReportsDarkAppearance());
    RivetUserPrefs prefs;
    for (const DarkMode value : {darkModeOff, darkModeOn, darkModeAuto})
    {
        SCOPED_TRACE(int(value));
        prefs.darkMode.value = value;
        const auto menu = buildPreferencesMenu(prefs, gpuEnabled);
        const auto rows = rowsOf(menu);
        EXPECT_EQ(textsOf(rows), strings({"Advanced Pane", "Control Granularity", "Dark Mode", "Enable Hover Markers",
                                          "Enable Metering", "Enable Scroll Input", "Enable Tooltips",
                                          "GPU Acceleration", "Keyboard Focus", "Window Size"}));
        std::vector<Row> sub;
        ASSERT_NE(submenuRows(menu, "Dark Mode", sub), nullptr);
        EXPECT_EQ(textsOf(sub), strings({"Off", "On", "Auto"}));
        const int ids[] = {325, 352, 380};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(sub[i].id, ids[i]);
            // Compares row position with enum value, so the rows Off, On and Auto must stay in the
            // order of the values 0, 1 and 2. The same numbers are the arguments in the ids; for
            // Auto that is 27 * 28 / 2 + 2 = 380.
            EXPECT_EQ(sub[i].ticked, int(i) == int(value));
        }
    }
}

TEST(PreferencesMenu, CustomWindowSizeAndTheReopenSuffix)
{
    EditorStore::clearAll();
    RivetUserPrefs prefs;
    prefs.uiScale.value = 90;
    prefs.gpuAcceleration.value = gpuReduced;
    std::vector<Row> sub;
    const auto menu = buildPreferencesMenu(prefs, gpuEnabled);
    ASSERT_NE(submenuRows(menu, "Window Size", sub), nullptr);
    // A uiScale of 90 matches none of the five fixed sizes, so a separator and a Custom row follow
    // them, making seven.
    ASSERT_EQ(sub.size(), 7u);
    EXPECT_TRUE(sub[5].separator);
    EXPECT_EQ(sub[6].text, "Custom (0.9x)");
    // The Custom row only shows the present size: it is disabled, and its id of -1 decodes to no
    // action.
    EXPECT_EQ(sub[6].id, -1);
    EXPECT_TRUE(sub[6].ticked);
    EXPECT_FALSE(sub[6].enabled);

    // Switched to Reduced after opening with Enabled: the chosen entry asks for a reopen.
    ASSERT_NE(submenuRows(menu, "GPU Acceleration", sub), nullptr);
    EXPECT_EQ(textsOf(sub), strings({"Enabled", "Reduced (Reopen to Update)"}));
    // Enabled comes first but carries argument 1, giving 29 * 30 / 2 + 1 = 436, while Reduced
    // carries argument 0 and id 406. Row position and argument run in opposite directions here, so
    // neither can be derived from the other.
    EXPECT_EQ(sub[0].id, 436);
    EXPECT_EQ(sub[1].id, 406);
    EXPECT_TRUE(sub[1].ticked);
    // Switched back: the suffix goes.
    prefs.gpuAcceleration.value = gpuEnabled;
    // The suffix depends on the chosen setting differing from the one the editor opened with, and
    // it goes on the chosen entry only. With both set to Enabled neither entry has it.
    ASSERT_NE(submenuRows(buildPreferencesMenu(prefs, gpuEnabled), "GPU Acceleration", sub), nullptr);
    EXPECT_EQ(textsOf(sub), strings({"Enabled", "Reduced"}));
    // Opened with Reduced and switched to Enabled.
    ASSERT_NE(submenuRows(buildPreferencesMenu(prefs, gpuReduced), "GPU Acceleration", sub), nullptr);
    EXPECT_EQ(textsOf(sub), strings({"Enabled (Reopen to Update)", "Reduced"}));
}
