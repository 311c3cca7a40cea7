// The user preferences: the read step with its repairs and the advanced pane's fallback to the maker
// domain, the setter, the registry, the value names.

#include "framework/editor/core/RivetUserPrefs.h"

#include "tests/framework/editor/EditorStoreFixture.h"
#include "tests/support/FileTraps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace EditorStore;
using Stored = std::variant<std::monostate, int, std::string>;

namespace
{
// Both hooks empty the store, so a test starts with nothing saved and leaves nothing behind for
// the next. The tests share one pattern: put raw values into the product() or maker() domain,
// construct a RivetUserPrefs, whose constructor does the reading and repairing, then compare its
// members with what read() finds in the store afterwards.
class UserPrefs : public ::testing::Test
{
protected:
    void SetUp() override { clearAll(); }
    void TearDown() override { clearAll(); }
};
} // namespace

// Each key is looked up in both domains, so a default written to the wrong one fails as surely as
// one not written. Stored() holds std::monostate and stands for a key that is absent.
TEST_F(UserPrefs, EmptyStoreWritesEveryDefaultIntoItsOwnDomain)
{
    // Construction alone fills the store: nothing is set on this const object, so every value
    // found below was written by its constructor.
    const RivetUserPrefs prefs;
    EXPECT_EQ(read(product(), "AlwaysOpenAdvPane"), Stored(0));
    EXPECT_EQ(read(product(), "UIScale"), Stored(100));
    EXPECT_EQ(read(maker(), "AlwaysOpenAdvPane"), Stored());
    EXPECT_EQ(read(maker(), "UIScale"), Stored());
    EXPECT_EQ(read(maker(), "Language"), Stored(std::string("None")));
    const std::pair<const char*, int> makerInts[] = {
        {"DarkMode", 2}, {"Metering", 1},     {"DoubleClickKeyEntry", 0}, {"Scrolling", 1},
        {"Tooltips", 1}, {"HoverMarkers", 1}, {"Granularity", 0},         {"GPUAcceleration", 1}};
    for (const auto& [key, value] : makerInts)
    {
        EXPECT_EQ(read(maker(), key), Stored(value)) << key;
        EXPECT_EQ(read(product(), key), Stored()) << key;
    }
    EXPECT_EQ(prefs.language.value, RivetLanguage::None);
    EXPECT_EQ(prefs.uiScale.value, 100);
    EXPECT_EQ(prefs.darkMode.value, darkModeAuto);
    EXPECT_EQ(prefs.alwaysOpenAdvPane.scope, prefScopeProduct);
    EXPECT_EQ(prefs.uiScale.scope, prefScopeProduct);
    EXPECT_EQ(prefs.darkMode.scope, prefScopeMaker);
}

// Each row stores one raw value, constructs the preferences and checks three things: the value in
// memory, whether the file changed, and what the store holds afterwards.
TEST_F(UserPrefs, StoredValuesAreKeptOrRepaired)
{
    // Selects the put function and with it the one field of i, d and s that counts; the other two
    // are only fillers.
    enum Kind
    {
        integer,
        real,
        text
    };
    struct Case
    {
        const char* key;
        Kind kind;
        int i;
        double d;
        const char* s;
        int expected;   // current value (Language: the enum value)
        bool rewritten; // the stored object was replaced
        // A whole real compares as an int here: 1.0 reads back as Stored(1) although the file was
        // not rewritten.
        Stored storedAfter;
    };
    // Two kinds of repair appear. A choice out of range or of the wrong type returns to its
    // default, so DarkMode 7 becomes 2 and the text "1" is replaced by the integer 1, Tooltips'
    // default. UIScale moves to the nearer limit instead: 37 becomes 80 and 201 becomes 200, not
    // the default 100. Language names must match in case, so "french" becomes None (12).
    const Case cases[] = {
        {"DarkMode", integer, 7, 0, "", 2, true, Stored(2)},
        {"DarkMode", integer, -1, 0, "", 2, true, Stored(2)},
        {"DarkMode", integer, 0, 0, "", 0, false, Stored(0)},
        {"Tooltips", text, 0, 0, "1", 1, true, Stored(1)},
        {"Tooltips", real, 0, 2.5, "", 1, true, Stored(1)},
        {"Tooltips", real, 0, 1.0, "", 1, false, Stored(1)},
        {"Tooltips", real, 0, 1e12, "", 1, true, Stored(1)},
        {"Metering", integer, 0, 0, "", 0, false, Stored(0)},
        {"Granularity", integer, 2, 0, "", 0, true, Stored(0)},
        {"GPUAcceleration", integer, -5, 0, "", 1, true, Stored(1)},
        {"DoubleClickKeyEntry", integer, 1, 0, "", 1, false, Stored(1)},
        // The window size is limited to the size steps' range, 80 to 200.
        {"UIScale", integer, 90, 0, "", 90, false, Stored(90)},
        {"UIScale", integer, 37, 0, "", 80, true, Stored(80)},
        {"UIScale", integer, 0, 0, "", 80, true, Stored(80)},
        {"UIScale", integer, -400, 0, "", 80, true, Stored(80)},
        {"UIScale", integer, 201, 0, "", 200, true, Stored(200)},
        {"UIScale", integer, 100000, 0, "", 200, true, Stored(200)},
        {"Language", text, 0, 0, "French", 4, false, Stored(std::string("French"))},
        {"Language", text, 0, 0, "french", 12, true, Stored(std::string("None"))},
        {"Language", text, 0, 0, "", 12, true, Stored(std::string("None"))},
        {"Language", integer, 4, 0, "", 12, true, Stored(std::string("None"))},
    };
    for (const Case& c : cases)
    {
        // The other preferences need valid values first. On an empty store the constructor would
        // write their defaults, and the file would change even in rows that expect no rewrite.
        clearAll();
        populateValid();
        // UIScale is the only key in the table that lives in the product domain.
        const std::string domain = std::string(c.key) == "UIScale" ? product() : maker();
        if (c.kind == integer)
            putInt(domain, c.key, c.i);
        else if (c.kind == real)
            putDouble(domain, c.key, c.d);
        else
            putString(domain, c.key, c.s);
        // The row's own value has to reach the file before the snapshot, otherwise writing it
        // would be mistaken for a repair.
        prefAppSynchronize(domain);
        const FileVersion before(domain);
        const RivetUserPrefs prefs;
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.i) + " " + std::to_string(c.d) + " " + c.s);
        EXPECT_EQ(!(FileVersion(domain) == before), c.rewritten);
        EXPECT_EQ(read(domain, c.key), c.storedAfter);
        // The members differ in type, so each key needs its own branch. A row with a key that has
        // no branch would compare 0 with its expected value.
        int current = 0;
        const std::string key = c.key;
        if (key == "DarkMode")
            current = prefs.darkMode.value;
        if (key == "Tooltips")
            current = prefs.tooltips.value;
        if (key == "Metering")
            current = prefs.metering.value;
        if (key == "Granularity")
            current = prefs.granularity.value;
        if (key == "GPUAcceleration")
            current = prefs.gpuAcceleration.value;
        if (key == "DoubleClickKeyEntry")
            current = prefs.doubleClickKeyEntry.value;
        if (key == "UIScale")
            current = prefs.uiScale.value;
        if (key == "Language")
            current = prefs.language.value;
        EXPECT_EQ(current, c.expected);
    }
}

// A name far longer than any language gets the same repair as an unknown one: None in memory and
// in the store.
TEST_F(UserPrefs, OverlongLanguageNameReadsAsNone)
{
    putString(maker(), "Language", std::string(8192, 'F'));
    const RivetUserPrefs prefs;
    EXPECT_EQ(prefs.language.value, RivetLanguage::None);
    EXPECT_EQ(read(maker(), "Language"), Stored(std::string("None")));
}

// Each block is one state of the two domains, with clearAll() between them so that no value
// carries over.
TEST_F(UserPrefs, AdvancedPaneFallsBackToTheMakerDomainOnce)
{
    {
        populateValid();
        // A null value removes the key, leaving the product domain valid except for this one gap.
        prefSetAppValue("AlwaysOpenAdvPane", nullptr, product());
        putInt(maker(), "AlwaysOpenAdvPane", 1);
        prefAppSynchronize(maker());
        prefAppSynchronize(product());
        // Both files are recorded, because the fallback must neither change the maker's file nor
        // copy its value into the product's.
        const FileVersion makerBefore(maker()), productBefore(product());
        const RivetUserPrefs prefs;
        EXPECT_EQ(prefs.alwaysOpenAdvPane.value, advPaneOpen);
        EXPECT_TRUE(FileVersion(maker()) == makerBefore); // nothing written anywhere
        EXPECT_TRUE(FileVersion(product()) == productBefore);
        EXPECT_EQ(read(product(), "AlwaysOpenAdvPane"), Stored()); // a valid value is not copied
    }
    clearAll();
    {
        const RivetUserPrefs prefs;
        EXPECT_EQ(prefs.alwaysOpenAdvPane.value, advPaneClosed);
        EXPECT_EQ(read(product(), "AlwaysOpenAdvPane"), Stored(0));
        EXPECT_EQ(read(maker(), "AlwaysOpenAdvPane"), Stored());
    }
    clearAll();
    {
        // 5 is no valid state, so the fallback fails and the default is used. The repair goes to
        // the product domain, which owns this preference.
        putInt(maker(), "AlwaysOpenAdvPane", 5);
        const RivetUserPrefs prefs;
        EXPECT_EQ(prefs.alwaysOpenAdvPane.value, advPaneClosed);
        EXPECT_EQ(read(product(), "AlwaysOpenAdvPane"), Stored(0));
        EXPECT_EQ(read(maker(), "AlwaysOpenAdvPane"), Stored(5)); // the maker's value is left alone
    }
    clearAll();
    {
        // The product domain's own value wins; the maker's is not read.
        putInt(product(), "AlwaysOpenAdvPane", 0);
        putInt(maker(), "AlwaysOpenAdvPane", 1);
        const RivetUserPrefs prefs;
        EXPECT_EQ(prefs.alwaysOpenAdvPane.value, advPaneClosed);
    }
    clearAll();
    {
        // No other preference falls back: UIScale in the maker domain is ignored.
        putInt(maker(), "UIScale", 140);
        const RivetUserPrefs prefs;
        // 140 lies within 80 to 200, so a fallback would have shown it unchanged; 100 can only be
        // the default.
        EXPECT_EQ(prefs.uiScale.value, 100);
    }
}

// The setter stores what it is given, and checking is left to the next construction. The inner
// scope ends the first object before the second reads the store.
TEST_F(UserPrefs, SetterWritesAtOnceAndTheNextEditorReadsIt)
{
    {
        RivetUserPrefs prefs;
        prefs.uiScale.set(90);
        prefs.language.set(RivetLanguage::Japanese);
        prefs.darkMode.set(DarkMode(7)); // stored unchecked
        EXPECT_EQ(prefs.uiScale.value, 90);
        // Read while prefs still exists, so the write cannot be left to its destructor.
        EXPECT_EQ(read(product(), "UIScale"), Stored(90));
        EXPECT_EQ(read(maker(), "Language"), Stored(std::string("Japanese")));
        EXPECT_EQ(read(maker(), "DarkMode"), Stored(7));
        EXPECT_EQ(prefs.darkMode.currentValueName(), "On");
    }
    const RivetUserPrefs next;
    EXPECT_EQ(next.uiScale.value, 90);
    EXPECT_EQ(next.language.value, RivetLanguage::Japanese);
    EXPECT_EQ(next.darkMode.value, darkModeAuto); // 7 is repaired by the next read
}

TEST_F(UserPrefs, RegistryHoldsEveryIdAndRefusesOthers)
{
    RivetUserPrefs prefs;
    ASSERT_EQ(prefs.registry.size(), 11u);
    // Equal addresses show that the registry leads to the members themselves and not to copies, so
    // a change made through at() reaches the member.
    EXPECT_EQ(&prefs.at(prefLanguage), static_cast<PrefBase*>(&prefs.language));
    EXPECT_EQ(&prefs.at(prefUIScale), static_cast<PrefBase*>(&prefs.uiScale));
    EXPECT_EQ(prefs.at(prefHoverMarkers).key(), "HoverMarkers");
    try
    {
        prefs.at(Prefs(11));
        FAIL() << "no throw";
    }
    catch (const std::out_of_range& e)
    {
        // The exact text is part of the check, including the two blanks after the colon.
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

// Names need no store, so this is a plain TEST. It has its own suite name because GoogleTest does
// not allow TEST and TEST_F to share one.
TEST(UserPrefsNames, ValueNames)
{
    UIScalePref scale;
    // Five sizes have names of their own; any other is shown as Custom with one decimal. 37 gives
    // 0.37 and so 0.4, and 125 gives 1.25, whose half is rounded up to 1.3. Naming does not limit
    // the value: 0 and -50 keep their own figures.
    const std::pair<int, const char*> sizes[] = {
        {80, "Small (0.8x)"}, {100, "Standard (1.0x)"}, {120, "Large (1.2x)"}, {140, "Extra Large (1.4x)"},
        {200, "XXL (2.0x)"},  {90, "Custom (0.9x)"},    {37, "Custom (0.4x)"}, {125, "Custom (1.3x)"},
        {0, "Custom (0.0x)"}, {-50, "Custom (-0.5x)"},
    };
    for (const auto& [value, name] : sizes)
        EXPECT_EQ(scale.valueName(value), name) << value;

    EXPECT_EQ(DarkModePref().valueName(DarkMode(0)), "Off");
    EXPECT_EQ(DarkModePref().valueName(DarkMode(2)), "Auto");
    // A value outside the enum still gets a name, and which one depends on the preference: "On"
    // here, "Single-Click" and "Standard" below.
    EXPECT_EQ(DarkModePref().valueName(DarkMode(9)), "On");
    EXPECT_EQ(DoubleClickKeyEntryPref().valueName(DoubleClickKeyEntry(5)), "Single-Click");
    EXPECT_EQ(GranularityPref().valueName(Granularity(5)), "Standard");
    EXPECT_EQ(GranularityPref().valueName(controlGranularityCoarse), "Coarse");
    EXPECT_EQ(GPUAccelerationPref().valueName(gpuReduced), "Reduced");
    EXPECT_EQ(AlwaysOpenAdvPanePref().valueName(AlwaysOpenAdvPane(3)), "Open in New Instances");
    EXPECT_EQ(MeteringPref().valueName(Metering(3)), "Enabled");
    EXPECT_EQ(LanguagePref().valueName(RivetLanguage::ChineseTraditional), "ChineseTraditional");
    // 13 and -1 lie just outside the languages 0 to 12 and give an empty name.
    EXPECT_EQ(LanguagePref().valueName(RivetLanguage::Language(13)), "");
    EXPECT_EQ(LanguagePref().valueName(RivetLanguage::Language(-1)), "");
    EXPECT_EQ(LanguagePref().displayName(), "Language");
    // Every language name reads back as its language.
    for (int l = 0; l <= 12; ++l)
        EXPECT_EQ(LanguagePref().fromStored(LanguagePref().valueName(RivetLanguage::Language(l))), l);
}

TEST_F(UserPrefs, SettingsFileThatCannotBeReadIsKeptWhileTheDefaultsRunInMemory)
{
    // The user's settings in a file the store cannot take in: an editor opening meanwhile runs on
    // the defaults, writes nothing over the file, and the store says why.
    const std::string file = prefFileForDomain(maker());
    // Opening an ofstream does not create missing folders, and the store may not have made this
    // one yet.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The closing brace is left off so that each case can append one more member before closing
    // the object. The three values differ from the defaults, so a file that was read after all
    // would show.
    const std::string settings = R"({"DarkMode": 0, "Tooltips": 0, "Language": "French")";
    struct Case
    {
        const char* name;
        std::string contents;
    };
    // The note alone is 1048577 characters, one more than 1 MiB, so the first file is over the
    // limit whatever the settings add. The second is small and fails by its depth alone.
    const Case cases[] = {
        {"over 1 MiB", settings + R"(, "notes": ")" + std::string((1 << 20) + 1, 'n') + "\"}"},
        {"nested too deep", settings + R"(, "deep": )" + tnwtest::nestedJson(200) + "}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before the preferences are constructed.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.contents;
        const RivetUserPrefs prefs;
        EXPECT_EQ(prefs.darkMode.value, darkModeAuto);
        EXPECT_EQ(prefs.tooltips.value, tooltipsEnabled);
        EXPECT_EQ(prefs.language.value, RivetLanguage::None);
        // Compared byte for byte, since the constructor would normally write defaults for keys it
        // cannot find.
        EXPECT_EQ(tnwtest::fileBytes(file), c.contents);
        // The problem text names the file concerned and is kept per domain: the product domain
        // reports none.
        EXPECT_NE(preferenceStoreProblem(maker()).find(file), std::string::npos) << preferenceStoreProblem(maker());
        EXPECT_EQ(preferenceStoreProblem(product()), "");
    }

    // Mended, the file is taken in again at the next synchronise and its values kept.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << settings << "}";
    // Synchronising makes the store read the mended file and clears the problem before the next
    // construction.
    prefAppSynchronize(maker());
    EXPECT_EQ(preferenceStoreProblem(maker()), "");
    const RivetUserPrefs mended;
    EXPECT_EQ(mended.darkMode.value, darkModeOff);
    EXPECT_EQ(mended.language.value, RivetLanguage::French);
}
