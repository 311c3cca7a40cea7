/*
 * Tests RivetPresetFiles, which reads preset files into records and sections and rewrites the user
 * file. The first half feeds JSON texts to the reader and checks what is kept, what is skipped and
 * where an error ends the file. The second half changes the user file through changeUserFile(),
 * which parses it, hands the document to a callback and writes the result back. A bad input or a
 * failed write must leave the bytes on disk as they were, so many tests compare the file before
 * and after. The last tests use oversized, deeply nested and special files.
 */
#include "framework/processor/RivetPresetFiles.h"

#include "tests/framework/processor/PresetTestSupport.h"
#include "tests/support/FileTraps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace PresetTestSupport;
using nlohmann::json;

namespace
{
// Holds what one source yields. A record points to its section by index, and candidates collects
// the uuids that the files name as favorite.
struct ReadResult
{
    std::vector<RivetPresetRecord> records;
    std::vector<RivetPresetSection> sections;
    std::vector<juce::String> candidates;
};

// The lists start empty on each call, so indices in the result count from 0. The writer matters
// only for a user file with the older product member, which the read rewrites; the problem text is
// asked for by passing a pointer.
ReadResult readSource(PresetSourceKind kind, const juce::File& file, int inputs = 2, int outputs = 2,
                      const RivetPresetFiles::FileWriter& writer = RivetPresetFiles::replaceFileText,
                      juce::String* problem = nullptr)
{
    ReadResult r;
    RivetPresetFiles::readPresetSource(kind, file.getFullPathName(), inputs, outputs, r.records, r.sections,
                                       r.candidates, writer, problem);
    return r;
}

/// A product object holding one section with the given preset objects.
std::string fileWith(const std::string& presets, const std::string& productExtra = "")
{
    // The extra text goes in front of "sections", so it has to end with its own comma, as in
    // "favorite": "u1", followed by a space.
    return R"({"KT3X": {)" + productExtra + R"("sections": [{"section": "S", "presets": [)" + presets + "]}]}}";
}

// Reads as a factory source, a kind that is not rewritten by reading. Each call of read() replaces
// the file, so one test can try many texts.
class PresetFile : public ::testing::Test
{
protected:
    ScratchHome home;
    juce::File file = home.folder.getChildFile("source.json");

    ReadResult read(const std::string& text, int inputs = 2, int outputs = 2)
    {
        writeBytes(file, text);
        return readSource(presetSourceFactory, file, inputs, outputs);
    }
};
} // namespace

TEST_F(PresetFile, PlainValuesBecomeNormalisedWithoutLimiting)
{
    // Parameter 1 covers 36 dB up to 12 dB: -6 gives 18 / 36 = 0.5 and 30 gives 54 / 36 = 1.5.
    // Parameter 12 turns 90 into a quarter of its range.
    const ReadResult r = read(fileWith(R"({"name": "A", "values": {"1": -6, "6": 50}},
                                          {"name": "B", "values": {"1": 30, "7": 8.0, "12": 90}},
                                          {"name": "C", "values": {"1": "3", "2": true, "3": null, "4": [1]}},
                                          {"name": "D", "values": [1, 2, 3]},
                                          {"name": "E", "values": {"7": 0, "8": -1}})"));
    ASSERT_EQ(r.records.size(), 5u);

    const auto& a = r.records[0].values;
    EXPECT_NEAR(a[1].get(), 0.5f, 1e-6f);
    EXPECT_NEAR(a[6].get(), 0.5f, 1e-6f);
    // Counting shows that parameters the preset does not name are absent, not zero. A recall
    // leaves absent ones alone but would apply a zero.
    int present = 0;
    for (const auto& v : a)
        present += v.isValid() ? 1 : 0;
    EXPECT_EQ(present, 2);

    const auto& b = r.records[1].values;
    EXPECT_NEAR(b[1].get(), 1.5f, 1e-6f); // above the 12 dB maximum: kept, limited only at recall
    // Parameter 7 runs on a logarithmic scale, where 8.0 is the upper end.
    EXPECT_NEAR(b[7].get(), 1.0f, 1e-5f);
    EXPECT_NEAR(b[12].get(), 0.25f, 1e-6f);

    // Strings, booleans, null, arrays and a "values" that is not an object hold nothing.
    for (int preset : {2, 3})
        for (const auto& v : r.records[static_cast<std::size_t>(preset)].values)
            EXPECT_FALSE(v.isValid());

    // A time constant of 0 has no logarithm (-inf, limited at recall); below 0 it is no value.
    EXPECT_TRUE(std::isinf(r.records[4].values[7].get()));
    EXPECT_FALSE(r.records[4].values[8].isValid());
}

TEST_F(PresetFile, StringsAndRecordFields)
{
    const ReadResult r = read(fileWith(R"({"name": "Ä Name", "note": "a note", "uuid": "u-1"},
                                          {"name": "", "note": null})"));
    ASSERT_EQ(r.records.size(), 2u);
    // Spelled out as UTF-8 bytes, so the check does not depend on how the compiler reads the
    // source file.
    EXPECT_EQ(r.records[0].name, juce::String::fromUTF8("\xc3\x84 Name"));
    EXPECT_EQ(r.records[0].note, "a note");
    EXPECT_EQ(r.records[0].uuid, "u-1");
    EXPECT_EQ(r.records[0].sourceKind, presetSourceFactory);
    // A null note counts as an empty one. That tolerance is not general: a null uuid ends the
    // file, as a later test shows.
    EXPECT_EQ(r.records[1].note, "");
    EXPECT_EQ(r.records[1].uuid, "");
    ASSERT_EQ(r.sections.size(), 1u);
    EXPECT_EQ(r.sections[0].name, "S");
    EXPECT_EQ(r.sections[0].firstPreset, 0);
    EXPECT_EQ(r.sections[0].presetCount, 2);
    // endPreset is one past the last record, here 0 + 2.
    EXPECT_EQ(r.sections[0].endPreset, 2);
    EXPECT_FALSE(r.sections[0].expanded);
}

TEST_F(PresetFile, ChannelFilterAgainstMainBusChannelCounts)
{
    struct Case
    {
        const char* channels;
        // The expectation for one channel in and two out. A preset is listed when one of its pairs
        // equals 1, 2 or when it has no usable pair at all.
        bool listedForMonoToStereo;
    };
    // Traced for 1 in and 2 out: [true,2] reads as 1, 2 and [1.9,2.2] is cut to 1, 2, so both
    // match. The object yields the pair 2, 2, which does not match, so that preset is left out.
    const Case cases[] = {
        {R"([[2,2]])", false},      {R"([])", true},         {R"(null)", true},
        {R"([[2,2],[1,2]])", true}, {R"([[true,2]])", true}, // a boolean counts as 0 or 1
        {R"([[1.9,2.2]])", true},                            // numbers are truncated toward zero
        {R"([[1,2,3],[2]])", true},                          // elements of another size are skipped: no pair at all
        {R"({"a": [2,2]})", false},                          // an object's member values are its elements
    };
    for (const Case& c : cases)
    {
        const ReadResult r = read(fileWith(std::string(R"({"name": "A", "channels": )") + c.channels + "}"), 1, 2);
        EXPECT_EQ(r.records.size(), c.listedForMonoToStereo ? 1u : 0u) << c.channels;
        // A section whose presets were all filtered out gets no entry, so the list never shows an
        // empty heading for it.
        EXPECT_EQ(r.sections.size(), c.listedForMonoToStereo ? 1u : 0u) << c.channels;
    }

    // Without "channels" a preset is listed for every configuration.
    EXPECT_EQ(read(fileWith(R"({"name": "A"})"), 1, 1).records.size(), 1u);

    // Odd shapes end the file: a two-member object, a member that is no number or boolean.
    for (const char* bad : {R"([{"a":1,"b":2}])", R"([["x",2]])", R"([[null,2]])"})
        EXPECT_TRUE(read(fileWith(std::string(R"({"name": "A", "channels": )") + bad + "}"), 1, 2).records.empty())
            << bad;
}

TEST_F(PresetFile, FilteredSectionGetsNoEntryAndLaterRecordsReferToTheNextFreeEntry)
{
    // S1 is filtered out and the null section is passed over, so "Any" becomes entry 0 although it
    // is third in the file. An index into the sections list is therefore not a position in the
    // JSON array, and must not be used as one when writing.
    const ReadResult r = read(R"({"KT3X": {"sections": [
        {"section": "Stereo only", "presets": [{"name": "S1", "channels": [[2,2]]}]},
        null,
        {"section": "Any", "presets": [{"name": "A1"}, {"name": "A2"}]},
        {"section": 7, "presets": [{"name": "B1"}]}]}})",
                              1, 2);
    ASSERT_EQ(r.records.size(), 3u);
    ASSERT_EQ(r.sections.size(), 2u);
    EXPECT_EQ(r.sections[0].name, "Any");
    EXPECT_EQ(r.records[0].sectionIndex, 0u);
    EXPECT_EQ(r.records[1].sectionIndex, 0u);
    EXPECT_EQ(r.sections[1].name, ""); // a name that is not a string
    // A and its neighbour take records 0 and 1, so the next section starts at 2.
    EXPECT_EQ(r.sections[1].firstPreset, 2);
    EXPECT_EQ(r.records[2].sectionIndex, 1u);
}

TEST_F(PresetFile, ReadingErrorEndsTheFileKeepingWhatWasReadBefore)
{
    // The entry without a name ends the reading. A and B came before it and stay; C and the whole
    // third section are lost.
    const ReadResult r = read(R"({"KT3X": {"favorite": "f", "sections": [
        {"section": "First", "presets": [{"name": "A"}]},
        {"section": "Second", "presets": [{"name": "B"}, {"note": "no name"}, {"name": "C"}]},
        {"section": "Third", "presets": [{"name": "D"}]}]}})");
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[1].name, "B");
    // The index equals the size of the sections list, so it points past its end. Code that follows
    // sectionIndex has to check it against the size first.
    EXPECT_EQ(r.records[1].sectionIndex, 1u); // its section got no entry
    ASSERT_EQ(r.sections.size(), 1u);
    EXPECT_EQ(r.sections[0].name, "First");
    // The favorite is taken before the sections are read, so an error among the presets does not
    // lose it.
    ASSERT_EQ(r.candidates.size(), 1u);

    // Each of these ends the file at the preset or section that holds it.
    const char* errors[] = {
        R"({"name": 5})",
        R"({"name": "A", "note": 5})",
        R"({"name": "A", "uuid": null})",
        R"(5)",
    };
    for (const char* bad : errors)
        EXPECT_TRUE(read(fileWith(bad)).records.empty()) << bad;
    // A number in place of a section is an error, so the good section after it is not reached. A
    // null there is merely passed over.
    EXPECT_TRUE(read(R"({"KT3X": {"sections": [5, {"presets": [{"name": "A"}]}]}})").records.empty());
}

TEST_F(PresetFile, FavoriteAndTopLevelShapes)
{
    // The two counts belong together: a favorite that is only missing costs nothing, one of the
    // wrong type costs the presets as well.
    struct Case
    {
        const char* favorite;
        std::size_t candidates;
        std::size_t records;
    };
    // null, [] and {} hold nothing and count as no favorite. 5 and [1] hold something that is not
    // a string, and that is an error.
    const Case cases[] = {
        {R"("favorite": "u1", )", 1, 1}, {R"("favorite": null, )", 0, 1}, {R"("favorite": [], )", 0, 1},
        {R"("favorite": {}, )", 0, 1},   {R"("favorite": 5, )", 0, 0}, // the wrong type ends the file before its sections
        {R"("favorite": [1], )", 0, 0},
    };
    for (const Case& c : cases)
    {
        const ReadResult r = read(fileWith(R"({"name": "A"})", c.favorite));
        EXPECT_EQ(r.candidates.size(), c.candidates) << c.favorite;
        EXPECT_EQ(r.records.size(), c.records) << c.favorite;
    }

    // Text that is not strict JSON, a top level that is not an object, no product object, an empty
    // file: nothing.
    for (const char* text :
         {"", "not json", R"({"KT3X": {}} // comment)", R"([{"KT3X": {}}])",
          R"({"other": {"sections": [{"presets": [{"name": "A"}]}]}})", R"({"KT3X": [{"sections": []}]})"})
    {
        const ReadResult r = read(text);
        EXPECT_TRUE(r.records.empty() && r.candidates.empty()) << text;
    }

    // A missing file and a folder read as empty.
    EXPECT_TRUE(readSource(presetSourceFactory, home.folder.getChildFile("missing.json")).records.empty());
    EXPECT_TRUE(readSource(presetSourceFactory, home.folder).records.empty());
}

TEST_F(PresetFile, OlderProductMemberMigratesTheUserFileOnDisk)
{
    const std::string older =
        R"({"0002": {"sections": [{"section": "Mine", "presets": [{"name": "Old", "uuid": "o"}]}]}})";
    const juce::File user = home.userFile();
    writeBytes(user, older);

    // Reading has a side effect here: the contents of the older member are copied to the current
    // one, and the file is written back.
    const ReadResult r = readSource(presetSourceUser, user);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].name, "Old");
    EXPECT_EQ(r.records[0].sourceKind, presetSourceUser);

    // The older member stays beside its copy, so a program that knows only that one still finds
    // its presets.
    const json expected = {{"0002", json::parse(older)["0002"]}, {"KT3X", json::parse(older)["0002"]}};
    // dump(4) indents by four spaces and ends lines with a bare line feed, so the expected text is
    // converted to CR LF. The document sorts its members by key, which puts "0002" first.
    EXPECT_EQ(readBytes(user), withCrLf(expected.dump(4)));
    // Checks one line ending by its literal bytes, without relying on the helper used above.
    EXPECT_NE(readBytes(user).find("\r\n    \"KT3X\": {"), std::string::npos);
}

TEST_F(PresetFile, OlderProductMemberOfTheFactoryFileOrOfAnUnwritableUserFileMigratesInMemory)
{
    const std::string older =
        R"({"0002": {"favorite": "o", "sections": [{"presets": [{"name": "Old", "uuid": "o"}]}]}})";

    writeBytes(file, older);
    // The factory file belongs to the bundle and stays as it is; the migration happens only in the
    // document in memory. The favorite moves along with the presets.
    const ReadResult factory = readSource(presetSourceFactory, file);
    EXPECT_EQ(factory.records.size(), 1u);
    EXPECT_EQ(factory.candidates.size(), 1u);
    EXPECT_EQ(readBytes(file), older);

    const juce::File user = home.userFile();
    writeBytes(user, older);
    // A migration that cannot be written is no reason to hide the presets: the record is still
    // delivered, and the next read can try again.
    const ReadResult unwritable = readSource(presetSourceUser, user, 2, 2, refuseWrite);
    EXPECT_EQ(unwritable.records.size(), 1u);
    EXPECT_EQ(readBytes(user), older);

    // With both members present, nothing is rewritten.
    const std::string both = R"({"0002": {}, "KT3X": {"sections": [{"presets": [{"name": "New"}]}]}})";
    writeBytes(user, both);
    EXPECT_EQ(readSource(presetSourceUser, user).records.size(), 1u);
    EXPECT_EQ(readBytes(user), both);
}

TEST(PresetFileLocations, UserFileInHomeAndFactoryFileInTheBundle)
{
    ScratchHome home;
    // The stored path starts with a tilde and resolves into the scratch home. An absolute path
    // comes back unchanged.
    EXPECT_EQ(RivetPresetFiles::resolveSourcePath(RivetPresetFiles::userFilePath), home.userFile());
    EXPECT_EQ(RivetPresetFiles::resolveSourcePath("/abs/RvPresets.json"), juce::File("/abs/RvPresets.json"));

    struct Case
    {
        const char* executable;
        const char* bundle;
    };
    // Where the module lies below a Contents folder, the bundle is the folder that holds Contents,
    // two levels above the module's own name. Without such a folder, as for LV2 or a plain
    // program, it is the folder the module lies in.
    const Case cases[] = {
        {"/p/Halden.component/Contents/MacOS/Halden", "/p/Halden.component"},
        {"/p/Halden.vst3/Contents/x86_64-linux/Halden.so", "/p/Halden.vst3"},
        {"/p/Halden.lv2/Halden.so", "/p/Halden.lv2"},
        {"/opt/halden/Halden", "/opt/halden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RivetPresetFiles::bundleFolderOf(juce::File(c.executable)).getFullPathName(), juce::String(c.bundle))
            << c.executable;

    // Here the module is the test program itself, so the expectation is worked out at run time and
    // holds wherever the tests are built.
    const juce::File module = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    EXPECT_EQ(RivetPresetFiles::resolveSourcePath(RivetPresetFiles::factoryFilePath),
              RivetPresetFiles::bundleFolderOf(module).getChildFile("Contents/Resources/RvPresets.json"));
}

// ---- Writing ----------------------------------------------------------------------------------

namespace
{
// Entries that are not listed stay 0. The index must lie between 0 and parameterCount - 1, as
// nothing checks it here.
std::array<float, parameterCount> valuesWith(std::initializer_list<std::pair<int, float>> set)
{
    std::array<float, parameterCount> v{};
    for (const auto& [i, x] : set)
        v[static_cast<std::size_t>(i)] = x;
    return v;
}

// Each test owns a scratch home, and no user file exists until the test writes one.
class PresetWrite : public ::testing::Test
{
protected:
    ScratchHome home;
    juce::File user = home.userFile();

    // The callback changes the parsed document and answers whether it should be written. The
    // result is true when a write took place. The flag emptyIsNull decides whether an empty file
    // counts as a null document or as an error.
    bool change(RivetPresetFiles::MissingUserFile missing, bool emptyIsNull, const std::function<bool(json&)>& f,
                const RivetPresetFiles::FileWriter& writer = RivetPresetFiles::replaceFileText)
    {
        return RivetPresetFiles::changeUserFile(user, missing, emptyIsNull, f, writer);
    }

    // Goes through the same path as a real save: a missing file is created and an empty one is
    // accepted.
    void save(const juce::String& name, const juce::String& uuid, const std::array<float, parameterCount>& values = {})
    {
        change(RivetPresetFiles::MissingUserFile::create, true, [&](json& d) {
            RivetPresetFiles::writePresetInto(d, name, "note", "url", uuid, values);
            return true;
        });
    }

    // Parses the file anew on each call, so keep the result for several checks. On a const
    // document the index operator adds nothing, so ask only for members that exist.
    json document() { return json::parse(readBytes(user)); }
};
} // namespace

TEST_F(PresetWrite, SavingIntoAnEmptyObjectGivesTheGoldenText)
{
    writeBytes(user, "{}");
    change(RivetPresetFiles::MissingUserFile::create, true, [](json& d) {
        // Name, uuid and values are fixed, so the output is the same on each run. 0.1f has no
        // exact binary form, so comparing bytes also settles how a float is turned into text.
        RivetPresetFiles::writePresetInto(d, juce::String::fromUTF8("Warm \xc3\xa9"), "a note", "https://x/p",
                                          "0a1b2c3d-0000-4000-8000-00000000000a", valuesWith({{1, 0.1f}, {6, 100.0f}}));
        return true;
    });
    const juce::File golden = juce::File(HALDEN_PRESET_TEST_DATA).getChildFile("SaveIntoEmptyObject.json");
    // Stops here if the test data is not found, so that a wrong path is not mistaken for a wrong
    // text.
    ASSERT_TRUE(golden.existsAsFile());
    EXPECT_EQ(readBytes(user), readBytes(golden));
}

TEST_F(PresetWrite, SameNameReplacesTheWholeEntryOtherNamesAppend)
{
    writeBytes(user, R"({"KT3X": {"favorite": "keep", "sections": [
        {"section": "User", "presets": [{"name": "Mine", "uuid": "old", "channels": [[2,2]], "extra": 1}]},
        {"section": "Other", "presets": [{"name": "Elsewhere", "uuid": "e"}]}]}, "top": true})");
    save("Mine", "new");
    save("Elsewhere", "e2"); // exists only in the second section: appended to the first

    const json d = document();
    const json& first = d["KT3X"]["sections"][0]["presets"];
    ASSERT_EQ(first.size(), 2u);
    // The entry is built anew, not merged: the old uuid goes, and "channels" and "extra" with it.
    // Members outside the entry, such as the favorite and "top", stay.
    EXPECT_EQ(first[0]["uuid"], "new");
    EXPECT_FALSE(first[0].contains("channels"));
    EXPECT_FALSE(first[0].contains("extra"));
    EXPECT_EQ(first[1]["name"], "Elsewhere");
    // The lookup by name covers only the first section, so the preset of the same name in the
    // second one is neither replaced nor moved.
    EXPECT_EQ(d["KT3X"]["sections"][1]["presets"].size(), 1u);
    EXPECT_EQ(d["KT3X"]["favorite"], "keep");
    EXPECT_EQ(d["top"], true);
}

TEST_F(PresetWrite, MissingStructureIsCreatedOnTheWay)
{
    // The preset lands at KT3X/sections/0/presets in every case.
    for (const char* before : {"", "null", R"({"KT3X": null})", R"({"KT3X": {"sections": []}})",
                               R"({"KT3X": {"sections": [null]}})", R"({"KT3X": {"sections": [{"presets": null}]}})"})
    {
        // Each text stops one step earlier or later on the way to the presets array. A missing or
        // null step is filled in, while one of another type is refused, as the test of failures
        // shows.
        writeBytes(user, before);
        save("P", "u");
        const json d = document();
        ASSERT_TRUE(d["KT3X"]["sections"][0]["presets"].is_array()) << before;
        EXPECT_EQ(d["KT3X"]["sections"][0]["presets"][0]["name"], "P") << before;
    }

    // A missing file is created with its folders.
    user.getParentDirectory().deleteRecursively();
    save("P", "u");
    const json d = document();
    EXPECT_EQ(d["KT3X"]["sections"][0]["section"], "User");
    EXPECT_EQ(d["KT3X"]["sections"][0]["about"], "User presets. Hooray!\n");
}

TEST_F(PresetWrite, DeleteRemovesEveryEntryWithTheUuidAndWritesEvenWithoutMatch)
{
    // The uuid x stands three times over two sections, and D has none. All three go, and an entry
    // without a uuid is not an error.
    writeBytes(user, R"({"KT3X": {"sections": [
        {"presets": [{"name": "A", "uuid": "x"}, {"name": "B", "uuid": "x"}, {"name": "C", "uuid": "y"}, {"name": "D"}]},
        {"presets": [{"name": "E", "uuid": "x"}]}]}})");
    EXPECT_TRUE(change(RivetPresetFiles::MissingUserFile::doNothing, true, [](json& d) {
        RivetPresetFiles::deletePresetFrom(d, "x");
        return true;
    }));
    const json d = document();
    ASSERT_EQ(d["KT3X"]["sections"][0]["presets"].size(), 2u);
    EXPECT_EQ(d["KT3X"]["sections"][0]["presets"][0]["name"], "C");
    EXPECT_TRUE(d["KT3X"]["sections"][1]["presets"].empty());

    // An empty file is a null document: deleting from it writes "null".
    writeBytes(user, "");
    change(RivetPresetFiles::MissingUserFile::doNothing, true, [](json& d) {
        RivetPresetFiles::deletePresetFrom(d, "x");
        return true;
    });
    // The deletion must not build up the missing structure: a null document stays null and is
    // written as such.
    EXPECT_EQ(readBytes(user), "null");

    // A missing file: nothing at all, no file created.
    user.deleteFile();
    // The callback would ask for a write, but with doNothing a missing file ends the call with
    // false.
    EXPECT_FALSE(change(RivetPresetFiles::MissingUserFile::doNothing, true, [](json&) { return true; }));
    EXPECT_FALSE(user.exists());
}

TEST_F(PresetWrite, MovePositionIsLimitedToEachSection)
{
    writeBytes(user, R"({"KT3X": {"sections": [
        {"presets": [{"uuid": "a"}, {"uuid": "m"}, {"uuid": "b"}, {"uuid": "c"}, {"uuid": "d"}]},
        {"presets": [{"uuid": "m"}, {"uuid": "z"}]}]}})");
    change(RivetPresetFiles::MissingUserFile::doNothing, true, [](json& d) {
        // The position counts after the entry is taken out: a m b c d becomes a b c d, and
        // inserting at 3 gives a b c m d. In the second section only z is left, so 3 is lowered to
        // 1, its end.
        RivetPresetFiles::movePresetIn(d, "m", 3);
        return true;
    });
    const json d = document();
    const auto uuids = [&](int s) {
        std::string out;
        for (const json& p : d["KT3X"]["sections"][s]["presets"])
            out += p["uuid"].get<std::string>();
        return out;
    };
    EXPECT_EQ(uuids(0), "abcmd");
    EXPECT_EQ(uuids(1), "zm"); // beyond its array: placed at its end

    // The first section could be changed, the second has an object where the array should be. The
    // whole change is dropped, so the file never holds a move that was done in one section only.
    writeBytes(user, R"({"KT3X": {"sections": [{"presets": [{"uuid": "a"}]}, {"presets": {"uuid": "a"}}]}})");
    const std::string before = readBytes(user);
    EXPECT_NE(errorOf([&] {
                  change(RivetPresetFiles::MissingUserFile::doNothing, true, [](json& d) {
                      RivetPresetFiles::movePresetIn(d, "a", 0);
                      return true;
                  });
              }).find("The user preset file is not valid: "),
              std::string::npos);
    EXPECT_EQ(readBytes(user), before);
}

TEST_F(PresetWrite, EditChangesNameAndNoteOfTheFirstSectionOnly)
{
    writeBytes(user, R"({"KT3X": {"sections": [{"presets": [{"uuid": "a", "name": "A", "note": "n", "url": "k"}]},
                                                {"presets": [{"uuid": "b", "name": "B"}]}]}})");
    const auto edit = [&](const char* uuid) {
        return change(RivetPresetFiles::MissingUserFile::readEmpty, false,
                      [&](json& d) { return RivetPresetFiles::editPresetIn(d, uuid, "New", "Note"); });
    };
    EXPECT_TRUE(edit("a"));
    const json d = document();
    EXPECT_EQ(d["KT3X"]["sections"][0]["presets"][0]["name"], "New");
    // Only name and note are replaced, so the link survives an edit. Saving under the same name,
    // in contrast, builds the whole entry anew.
    EXPECT_EQ(d["KT3X"]["sections"][0]["presets"][0]["url"], "k");

    const std::string before = readBytes(user);
    // No match means false and untouched bytes, while a deletion without a match still rewrites
    // the file.
    EXPECT_FALSE(edit("b")); // not in the first section: nothing written
    EXPECT_EQ(readBytes(user), before);

    writeBytes(user, ""); // empty text is an error for an edit
    EXPECT_NE(errorOf([&] { edit("a"); }).find("The user preset file is not valid: "), std::string::npos);
    EXPECT_EQ(readBytes(user), "");
}

TEST_F(PresetWrite, FailuresThrowAndLeaveTheFileAsItWas)
{
    const std::string original = R"({"KT3X": {"sections": [{"presets": [{"name": "Keep", "uuid": "k"}]}]}})";
    // Runs the same save with the given writer and returns the message of the exception, so one
    // helper covers both a failing write and a bad document.
    const auto saveWith = [&](const RivetPresetFiles::FileWriter& writer) {
        return errorOf([&] {
            change(
                RivetPresetFiles::MissingUserFile::create, true,
                [](json& d) {
                    RivetPresetFiles::writePresetInto(d, "N", "", "", "u", {});
                    return true;
                },
                writer);
        });
    };

    writeBytes(user, original);
    // With this writer the message ends after the path; no line with a reason follows.
    EXPECT_EQ(saveWith(refuseWrite), "Could not write the user preset file: " + user.getFullPathName().toStdString());
    EXPECT_EQ(readBytes(user), original);

    // Not JSON, or the wrong shape on the operation's path.
    for (const char* bad : {"{oops", R"([1, 2])", R"({"KT3X": "text"})", R"({"KT3X": {"sections": 5}})",
                            R"({"KT3X": {"sections": [5]}})", R"({"KT3X": {"sections": [{"presets": {}}]}})"})
    {
        // The bad texts go one level deeper each time, from the root to the presets array. The
        // real writer is used, so only the check of the document keeps it from overwriting the
        // file.
        writeBytes(user, bad);
        EXPECT_EQ(saveWith(RivetPresetFiles::replaceFileText),
                  "The user preset file is not valid: " + user.getFullPathName().toStdString())
            << bad;
        EXPECT_EQ(readBytes(user), bad);
    }

    // A file that did not exist and could not be written is not left behind empty.
    user.deleteFile();
    EXPECT_EQ(saveWith(refuseWrite), "Could not write the user preset file: " + user.getFullPathName().toStdString());
    EXPECT_FALSE(user.exists());
}

TEST(PresetFileBounds, FilesOutOfBoundsYieldNothingAndAreReportedAndLeftAsTheyAre)
{
    const std::string presets = fileWith(R"({"name": "A", "uuid": "a", "values": {"1": 0}})");
    // Without its closing brace the text can take one more member, and left as it is it serves as
    // the case that is not JSON.
    const std::string open = presets.substr(0, presets.size() - 1);
    struct Case
    {
        const char* name;
        PresetSourceKind kind;
        std::string contents;
        const char* problem;
    };
    // In the first case the string alone is as long as the limit, so the text around it takes the
    // file over it. The second needs just 65 levels to go past the allowed 64.
    const Case cases[] = {
        {"over 4 MiB", presetSourceUser,
         open + R"(, "notes": ")" + std::string(RivetPresetFiles::maxFileBytes, 'n') + "\"}", "is larger than 4 MiB"},
        {"nested too deep", presetSourceFactory, open + R"(, "deep": )" + tnwtest::nestedJson(65) + "}",
         "nests deeper than 64 levels"},
        // The older product member would be copied and the file rewritten: both recurse per level.
        {"older member nested too deep", presetSourceUser,
         R"({"0002": {"sections": [{"presets": [{"name": "A"}]}], "deep": )" + tnwtest::nestedJson(2000) + "}}",
         "nests deeper than 64 levels"},
        {"not JSON", presetSourceFactory, open, "is not valid JSON"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new home for each case, so nothing is left from the one before.
        ScratchHome home;
        const juce::File file = home.userFile();
        writeBytes(file, c.contents);
        juce::String problem;
        const ReadResult r = readSource(c.kind, file, 2, 2, RivetPresetFiles::replaceFileText, &problem);
        EXPECT_TRUE(r.records.empty());
        EXPECT_EQ(problem, file.getFullPathName() + " " + c.problem);
        // This matters most for the older member: its migration would normally rewrite the user
        // file, so the depth has to be checked before the copy is made.
        EXPECT_EQ(readBytes(file), c.contents);
    }

    // A file within the bounds is read and reports nothing; a folder reads as empty, quietly.
    ScratchHome home;
    writeBytes(home.userFile(), presets);
    juce::String problem;
    EXPECT_EQ(
        readSource(presetSourceUser, home.userFile(), 2, 2, RivetPresetFiles::replaceFileText, &problem).records.size(),
        1u);
    // The file has to go first, because a folder cannot be created at a path that is taken.
    home.userFile().deleteFile();
    home.userFile().createDirectory();
    EXPECT_TRUE(readSource(presetSourceUser, home.userFile(), 2, 2, RivetPresetFiles::replaceFileText, &problem)
                    .records.empty());
    EXPECT_EQ(problem, "");
}

TEST(PresetFileBounds, NamedPipeIsRefusedWithoutWaiting)
{
    ScratchHome home;
    // The pipe can be created only inside an existing folder, and a new scratch home has none at
    // this path yet.
    home.userFile().getParentDirectory().createDirectory();
    const tnwtest::NamedPipe pipe(home.userFile().getFullPathName().toStdString());
    ASSERT_TRUE(pipe.isMade());
    juce::String problem;
    ReadResult r;
    // Opening a pipe with no writer at the other end would wait for ever. The type of the file
    // must be found out without such an open, and the time limit catches a read that waits.
    EXPECT_TRUE(pipe.finishesWithin(
        [&] { r = readSource(presetSourceUser, home.userFile(), 2, 2, RivetPresetFiles::replaceFileText, &problem); }));
    EXPECT_TRUE(r.records.empty());
    EXPECT_EQ(problem, home.userFile().getFullPathName() + " is not a regular file");
}

TEST(PresetWriteFailure, PathsThatCannotHoldTheFile)
{
    // Real file-system failures (not permission bits, which stop nothing when the tests run as
    // root): a plain file where a folder should be, a folder where the file should be.
    struct Case
    {
        // Each case prepares its obstacle in an empty home and names the line of the message that
        // it leads to.
        const char* name;
        std::function<void(ScratchHome&)> prepare;
        std::string reason;
    };
    // In the first case Music is a plain file, so the folder below it cannot be made. In the
    // second the folder has a child, so it cannot be removed like an empty one.
    const Case cases[] = {
        {"plain file as folder",
         [](ScratchHome& h) { writeBytes(h.folder.getChildFile("Music"), "a file where the folder should be"); },
         "Its folder is missing."},
        {"folder as file", [](ScratchHome& h) { h.userFile().getChildFile("inside").createDirectory(); },
         "The file could not be written."},
    };
    for (const Case& c : cases)
    {
        ScratchHome home;
        c.prepare(home);
        const juce::File user = home.userFile();
        // Taken after the preparation and compared at the end, so that neither attempt may have
        // turned the folder into a file or the other way round.
        const bool wasFolder = user.isDirectory();
        // The message names the file, then says why on a line of its own.
        EXPECT_EQ(errorOf([&] {
                      RivetPresetFiles::changeUserFile(
                          user, RivetPresetFiles::MissingUserFile::create, true,
                          [](json& d) {
                              // Setting a favorite works on the empty document too, so the
                              // callback succeeds and the failure comes from writing.
                              RivetPresetFiles::setFavoriteIn(d, "u");
                              return true;
                          },
                          RivetPresetFiles::replaceFileText);
                  }),
                  "Could not write the user preset file: " + user.getFullPathName().toStdString() + "\n" + c.reason)
            << c.name;
        // The writer by itself answers false and does not throw; changeUserFile() turns that into
        // the exception.
        EXPECT_FALSE(RivetPresetFiles::replaceFileText(user, "x")) << c.name;
        EXPECT_EQ(user.isDirectory(), wasFolder) << c.name;
    }
}
