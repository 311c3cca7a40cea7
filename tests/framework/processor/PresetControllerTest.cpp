/*
 * Tests RivetPresetController against real preset files in a scratch home folder. The fixture
 * writes a user and a factory file, builds a controller that loads both, and attaches a recorder
 * that turns the controller's signals into one line of text. A test then calls the controller and
 * checks that text, the normalised values the processor holds, or the bytes of the user file.
 * Files have to be written before makeController(), because the load happens inside it. The
 * recorder keeps collecting until take() empties it, so tests call take() once after the setup to
 * see only the signals of the step they check.
 */
#include "product/data/RivetProductInfo.h"
#include "product/defs/TNWParameterTable.h"

#include "framework/processor/RivetPresetController.h"

#include "tests/framework/processor/PresetSignalRecorder.h"
#include "tests/framework/processor/PresetTestProcessor.h"
#include "tests/framework/processor/PresetTestSupport.h"
#include "tests/support/FileTraps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <regex>
#include <stdexcept>
#include <sys/stat.h>

using namespace PresetTestSupport;
using nlohmann::json;

namespace
{
/// Factory presets: F1 and F2 in "Factory A", F3 in "Factory B"; F4 only for stereo in and out.
std::string factoryJson(const std::string& favorite)
{
    // An empty argument leaves the member out altogether. Otherwise the text carries its own comma
    // and space, because "sections" follows it directly in the product object.
    const std::string fav = favorite.empty() ? "" : R"("favorite": ")" + favorite + R"(", )";
    // Expected values in the tests follow from these numbers. Parameter 1 covers 36 dB up to a
    // maximum of 12 dB, so -6 becomes 18 / 36 = 0.5 and 30 becomes 54 / 36 = 1.5, which lies above
    // the range. Parameter 2 is a percentage: 30 becomes 0.3.
    return R"({"KT3X": {)" + fav + R"("sections": [
        {"section": "Factory A", "presets": [
            {"name": "F1", "note": "first", "uuid": "f1", "values": {"1": -6, "2": 30, "6": 50}},
            {"name": "F2", "uuid": "f2", "values": {"1": 0, "2": 50}}]},
        {"section": "Factory B", "presets": [
            {"name": "F3", "uuid": "f3", "values": {"0": 0, "1": 30, "3": 40}},
            {"name": "F4", "uuid": "f4", "channels": [[2, 2]], "values": {"2": 10}}]}]}})";
}

/// User presets U1 and U2 in "User".
std::string userJson(const std::string& favorite)
{
    // As in the factory text, no favorite means no member at all, which is a different input from
    // a favorite such as "zz" that matches no preset.
    const std::string fav = favorite.empty() ? "" : R"("favorite": ")" + favorite + R"(", )";
    // U1 and U2 hold 80 and 20 for parameter 2, while a new test processor stands at 0.5. A preset
    // that was applied therefore shows as 0.8 or 0.2, and one that was only selected leaves 0.5.
    return R"({"KT3X": {)" + fav + R"("sections": [
        {"section": "User", "presets": [
            {"name": "U1", "note": "mine", "uuid": "u1", "values": {"2": 80}},
            {"name": "U2", "uuid": "u2", "values": {"2": 20}}]}]}})";
}

// Gives values in plain units, the form in which presets are saved, not normalised ones. A test
// overwrites the entry it cares about: 70 for the compression amount comes back from the processor
// as 0.7.
RivetPresetController::Values defaultPlainValues()
{
    RivetPresetController::Values v{};
    for (int i = 0; i < parameterCount; ++i)
        v[static_cast<std::size_t>(i)] = parameterSpecs[static_cast<std::size_t>(i)].defaultValue;
    return v;
}

// Members are initialised from top to bottom and destroyed in reverse. The two paths need the
// scratch home first, and the recorder has to go before the controller it listens to, which in
// turn goes before the processor it was given by reference. Keep that order when adding members.
class PresetControllerTest : public ::testing::Test
{
protected:
    ScratchHome home;
    juce::File factory = home.folder.getChildFile("Bundle/Contents/Resources/RvPresets.json");
    juce::File user = home.userFile();
    // Stereo in and out, so F4 is listed. A test that needs another layout has to replace the
    // processor before makeController(), since the controller is constructed on this very object.
    std::unique_ptr<PresetTestProcessor> processor = std::make_unique<PresetTestProcessor>(2, 2);
    std::shared_ptr<RivetPresetController> controller;
    std::unique_ptr<PresetSignalRecorder> recorder;

    // Writes both files on each call, so a file that a test deleted earlier is back afterwards. A
    // controller that is already loaded does not show the new contents until its next load().
    void writeFiles(const std::string& userFavorite, const std::string& factoryFavorite)
    {
        writeBytes(user, userJson(userFavorite));
        writeBytes(factory, factoryJson(factoryFavorite));
    }

    /// A controller wired as the processor wires it (its current preset reaches the plug-in
    /// state), on the test's two files, loaded.
    void makeController()
    {
        controller = std::make_shared<RivetPresetController>(*processor, processor->pluginState);
        // Connected before load(), so that the preset selected by the load is recorded in the
        // plug-in state too. The next load restores from that record.
        controller->presetUuidChanged.connect(&RivetPluginState::setLastPresetRecorded, &processor->pluginState);
        // The order of the sources sets the preset indices. With the user file first, U1 and U2
        // are 0 and 1 and F1 to F4 are 2 to 5; the numbers in the expected recalled(...) texts
        // rest on this.
        controller->sources = {{presetSourceUser, RivetPresetFiles::userFilePath},
                               {presetSourceFactory, factory.getFullPathName()}};
        // Attached before load(), otherwise the signals of the first load would be missed.
        recorder = std::make_unique<PresetSignalRecorder>(*controller);
        controller->load();
    }

    // The uuid must belong to a listed preset; where it may be absent, tests ask isValid() on the
    // lookup instead. Look the index up right before using it, because saving, deleting or moving
    // presets shifts the indices.
    unsigned indexOf(const char* uuid) const { return controller->findPresetByKey(uuid).get(); }
    // Needs at least one loaded preset, as the current index refers to nothing in an empty list.
    juce::String currentUuid() const { return controller->presets[controller->currentPresetIndex].uuid; }
};
} // namespace

TEST_F(PresetControllerTest, DefaultPresetRule)
{
    struct Case
    {
        const char* userFavorite;
        const char* factoryFavorite;
        bool withFactoryFile;
        const char* expectedDefault;
    };
    const Case cases[] = {
        {"u1", "f2", true, "u1"}, // a user preset made default in the user file wins
        {"f1", "f2", true, "f1"}, // so does a factory preset made default there
        {"f1", "zz", true, "f1"},
        {"zz", "f3", true, "f3"}, // a user favorite that names no record leaves the factory favorite
        {"zz", "", true, "f1"},   // no match: the first factory record
        {"", "f3", true, "f3"},
        {"", "", false, "u1"}, // no factory record: index 0
    };
    for (const Case& c : cases)
    {
        writeFiles(c.userFavorite, c.factoryFavorite);
        if (!c.withFactoryFile)
            factory.deleteFile();
        // The processor and its state live through all passes of the loop, and each load records
        // the preset it selects. Without this reset the second case would restore u1 from the
        // first one instead of choosing f1 by the favorite rule.
        processor->pluginState.setLastPresetRecorded(""); // nothing to restore
        makeController();
        EXPECT_EQ(controller->presets[controller->defaultPresetIndex].uuid, juce::String(c.expectedDefault))
            << c.userFavorite << " " << c.factoryFavorite;
        // The default is selected, not applied.
        EXPECT_TRUE(controller->hasCurrentPreset);
        EXPECT_EQ(controller->currentPresetIndex, controller->defaultPresetIndex);
        // The processor still stands at its starting value. Had the load applied the default, U1
        // would have made this 0.8 and F1 0.3.
        EXPECT_NEAR(processor->value(2), 0.5f, 1e-6f);
    }
}

TEST_F(PresetControllerTest, LoadSelectsWithoutApplyingAndEmitsNoPresetsChanged)
{
    writeFiles("", "f2");
    makeController();
    // U1, U2, F1, F2, F3 (F4 is for stereo and the test processor is stereo: listed).
    ASSERT_EQ(controller->presets.size(), 6u);
    // Sections are numbered like the files: User is 0, Factory A is 1, Factory B is 2. The section
    // signal comes first because selecting F2 opens its collapsed section.
    EXPECT_EQ(recorder->take(), "section(1) name(F2,1) uuid(f2) recalled(3) loaded");
    EXPECT_FALSE(controller->modified);
    EXPECT_TRUE(controller->sections[1].expanded);
    EXPECT_FALSE(controller->sections[0].expanded);
    EXPECT_EQ(processor->pluginState.element.getStringAttribute("LastPresetRecorded"), "f2");

    // The recorded preset is restored by the next load; expanded flags are kept by section name.
    processor->set(2, 0.9f);
    controller->updateModified({}, {});
    // Makes F3 current, which also records f3 in the plug-in state and opens Factory B. The
    // favorite is still f2, so a load that ignored the record would go back to F2.
    controller->recallPreset(indexOf("f3"), 1, false);
    // Opened by hand, as no preset of this section was ever selected. Only a flag carried over the
    // reload can leave it open.
    controller->sections[0].expanded = true;
    recorder->take();
    controller->load();
    EXPECT_EQ(currentUuid(), "f3");
    EXPECT_TRUE(controller->sections[0].expanded);
    EXPECT_TRUE(controller->sections[1].expanded);
    EXPECT_TRUE(controller->sections[2].expanded);
    // No section signal this time: Factory B was already open before the load and stayed so.
    EXPECT_EQ(recorder->take(), "name(F3,1) uuid(f3) recalled(4) loaded");
    // F3 holds nothing for parameter 2, so the 0.9 set above survived the recall, and the load
    // must not touch it either.
    EXPECT_NEAR(processor->value(2), 0.9f, 1e-6f);
}

TEST_F(PresetControllerTest, ChannelFilterUsesTheMainBuses)
{
    // One channel in and two out. F4 asks for the pair 2, 2 and drops out, while F3 names no
    // channels and stays listed.
    processor = std::make_unique<PresetTestProcessor>(1, 2);
    writeFiles("", "");
    makeController();
    EXPECT_FALSE(controller->findPresetByKey("f4").isValid());
    EXPECT_TRUE(controller->findPresetByKey("f3").isValid());
}

TEST_F(PresetControllerTest, LoadCopesWithAProcessorWithoutParametersAndWithoutFiles)
{
    // With no parameters there is nothing to compare the preset against, so the load still selects
    // F2 and leaves the modified flag off.
    processor = std::make_unique<PresetTestProcessor>(2, 2, false);
    writeFiles("", "f2");
    makeController();
    EXPECT_TRUE(controller->hasCurrentPreset);
    EXPECT_FALSE(controller->modified);

    user.deleteFile();
    factory.deleteFile();
    controller->load();
    EXPECT_TRUE(controller->presets.empty());
    EXPECT_FALSE(controller->hasCurrentPreset);
    // With an empty list even index 0 is out of range. Both calls have to answer false rather than
    // reach for a current preset that does not exist.
    EXPECT_FALSE(controller->recallPreset(0, 1, true));
    EXPECT_FALSE(controller->differsFromCurrentPreset(2, 1.0f));
    // The factory file ships in every bundle: its absence (a program moved away from its bundle's
    // folder) is named for the diagnostics report; a user file not saved yet is not.
    EXPECT_EQ(controller->loadProblems, std::vector<juce::String>{factory.getFullPathName() + " is missing"});
    EXPECT_EQ(controller->factoryFile(), factory);
}

TEST_F(PresetControllerTest, RecallSignalsAndValues)
{
    writeFiles("", "f2");
    makeController();
    recorder->take();

    // The current preset, not modified: nothing at all.
    EXPECT_FALSE(controller->recallPreset(indexOf("f2"), 1, true));
    EXPECT_EQ(recorder->take(), "");

    // After a change it is applied again, as one undo step carrying the same uuid twice.
    processor->set(2, 0.9f);
    // The change is passed in as an index and its normalised value. F2 holds 50 for parameter 2,
    // so 0.9 against 0.5 sets the flag.
    controller->updateModified(2u, 0.9f);
    EXPECT_EQ(recorder->take(), "modified(1)");
    EXPECT_TRUE(controller->recallPreset(indexOf("f2"), 1, true));
    // The started signal carries the uuid that was current before the recall and finished the one
    // after it. Everything the recall changes lies between the two, so that it forms one undo
    // step.
    EXPECT_EQ(recorder->take(), "started(f2) modified(0) name(F2,1) uuid(f2) recalled(3) finished(f2)");
    EXPECT_NEAR(processor->value(2), 0.5f, 1e-6f);

    // Another preset of another, collapsed section; absent values are left alone.
    processor->set(6, 0.25f);
    EXPECT_TRUE(controller->recallPreset(indexOf("u1"), 1, true));
    EXPECT_EQ(recorder->take(), "section(0) started(f2) modified(0) name(U1,1) uuid(u1) recalled(0) finished(u1)");
    EXPECT_NEAR(processor->value(2), 0.8f, 1e-6f);
    EXPECT_NEAR(processor->value(6), 0.25f, 1e-6f);

    // Not undoable: no step.
    EXPECT_TRUE(controller->recallPreset(indexOf("f1"), 0, true));
    EXPECT_EQ(recorder->take(), "modified(0) name(F1,1) uuid(f1) recalled(2)");
    EXPECT_NEAR(processor->value(1), 0.5f, 1e-6f);
    EXPECT_NEAR(processor->value(6), 0.5f, 1e-6f);
}

TEST_F(PresetControllerTest, LockedAbsentAndOutOfRangeValues)
{
    writeFiles("", "f2");
    makeController();
    // Neither value matches a stored one: F3 holds 40 for parameter 3 and nothing for parameter 2.
    // Whether the recall left them alone can thus be seen.
    processor->set(2, 0.77f);
    processor->set(3, 0.9f);
    RivetPluginState::LockStates locks{};
    locks[3] = true;
    processor->pluginState.setParameterLockStates(locks);

    EXPECT_TRUE(controller->recallPreset(indexOf("f3"), 1, true));
    EXPECT_NEAR(processor->value(1), 1.0f, 1e-6f);  // 30 dB is 1.5 normalised, applied as 1.0
    EXPECT_NEAR(processor->value(3), 0.9f, 1e-6f);  // locked
    EXPECT_NEAR(processor->value(2), 0.77f, 1e-6f); // absent
    EXPECT_EQ(processor->value(0), 0.0f);
    // The locked parameter 3 stands at 0.9 against the preset's 0.4, yet a recall ends unmodified.
    // The difference counts only when updateModified() compares the values again, as further down.
    EXPECT_FALSE(controller->modified);

    // Parameter 0 never counts; a parameter the preset holds nothing for does not either.
    EXPECT_FALSE(controller->differsFromCurrentPreset(0, 1.0f));
    EXPECT_FALSE(controller->differsFromCurrentPreset(2, 0.1f));
    // The stored 1.5 is compared after it is brought into range. Compared raw, the preset would
    // look modified directly after its own recall.
    EXPECT_FALSE(controller->differsFromCurrentPreset(1, 1.0f)); // 1.5 and 1.0 snap to the same 12 dB
    // Parameter 0 now differs from the stored 0 and parameter 3 is put on the stored 40 %. The
    // comparison must come out as unmodified, so parameter 0 is shown not to count.
    processor->set(0, 1.0f);
    locks[3] = false;
    processor->pluginState.setParameterLockStates(locks);
    processor->set(3, 0.4f);
    recorder->take();
    controller->updateModified({}, {});
    EXPECT_FALSE(controller->modified);
    EXPECT_EQ(recorder->take(), "");

    // A locked parameter that differs counts.
    locks[3] = true;
    processor->pluginState.setParameterLockStates(locks);
    processor->set(3, 0.9f);
    controller->updateModified({}, {});
    EXPECT_TRUE(controller->modified);
    EXPECT_EQ(recorder->take(), "modified(1)");

    // A known single change decides alone when it differs; else the others are compared.
    controller->updateModified(3u, 0.4f);
    EXPECT_FALSE(controller->modified);
}

TEST_F(PresetControllerTest, RecallWithoutACurrentPresetIsNoUndoStep)
{
    // The file ends in a reading error: its record stays without a section entry, so the load
    // selects nothing.
    writeBytes(user, R"({"KT3X": {"sections": [{"presets": [{"name": "Orphan", "uuid": "o"}, {"bad": 1}]}]}})");
    makeController();
    ASSERT_EQ(controller->presets.size(), 1u);
    EXPECT_FALSE(controller->hasCurrentPreset);
    recorder->take();
    EXPECT_TRUE(controller->recallPreset(0, 1, true));
    // An undo step needs a preset to return to. With none selected, the recall goes ahead without
    // started and finished, and without a section signal, as the record has no section.
    EXPECT_EQ(recorder->take(), "modified(0) name(Orphan,1) uuid(o) recalled(0)");
}

TEST_F(PresetControllerTest, LookupsAndTheirFailures)
{
    writeFiles("", "f2");
    makeController();
    // Recalling by key and reading a note fail loudly for an unknown uuid, while asking for a name
    // answers "None". Callers that show a name can rely on getting some text.
    EXPECT_EQ(errorOf([&] { controller->recallPresetByKey("nope"); }), "TNWChecked: value not valid");
    EXPECT_EQ(errorOf([&] { controller->getPresetNote("nope"); }), "TNWChecked: value not valid");
    EXPECT_EQ(controller->getPresetName("nope").get(), "None");
    EXPECT_EQ(controller->getPresetName("f1").get(), "F1");
    EXPECT_EQ(controller->getPresetNote("f1").get(), "first");
    EXPECT_EQ(controller->getCurrentPresetName(), "F2");

    processor->pluginState.setLastPresetRecorded("");
    // With nothing recorded, the product identifier stands in as the key. No preset has it as uuid
    // here, so the recall by that key below fails like any unknown one.
    EXPECT_EQ(controller->getLastPresetRecorded(), juce::String(productIdentifier()));
    EXPECT_EQ(controller->getCurrentPresetName(), "");
    EXPECT_EQ(errorOf([&] { controller->recallPresetByKey(controller->getLastPresetRecorded().toStdString()); }),
              "TNWChecked: value not valid");

    writeBytes(user, R"({"KT3X": {"sections": [{"presets": [{"name": "", "uuid": ")" + productIdentifier()
                         + R"(", "values": {"2": 10}}]}]}})");
    controller->load();
    // The load has just selected the factory favorite and recorded it, so the record has to be
    // emptied again.
    processor->pluginState.setLastPresetRecorded("");
    EXPECT_TRUE(controller->recallPresetByKey(controller->getLastPresetRecorded().toStdString()));
    EXPECT_NEAR(processor->value(2), 0.1f, 1e-6f);
    EXPECT_EQ(controller->getPresetName(juce::String(productIdentifier())).get(), "None");
}

TEST_F(PresetControllerTest, SaveNewPresetWritesReloadsAndRecalls)
{
    writeFiles("", "f2");
    // Starts without a user file: F1 and F2 are then 0 and 1 until the save creates one.
    user.deleteFile();
    makeController();
    recorder->take();

    auto values = defaultPlainValues();
    values[param::compressionAmount] = 70.0f;
    const juce::String uuid = controller->saveNewPreset("Mine", "a note", "https://x", values);
    // The shape of a random (version 4) UUID in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(uuid.toStdString(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_TRUE(user.existsAsFile());
    const unsigned index = indexOf(uuid.toRawUTF8());
    EXPECT_EQ(controller->presets[index].sourceKind, presetSourceUser);
    EXPECT_EQ(controller->currentPresetIndex, index);
    EXPECT_NEAR(processor->value(2), 0.7f, 1e-6f);
    // The save reloads first. Mine takes index 0, so F2 moves from 1 to 2 and is reselected there;
    // Factory A stays open because the flag follows the name, not the index. Then Mine is recalled
    // as an undoable step starting from f2.
    EXPECT_EQ(recorder->take(),
              "name(F2,1) uuid(f2) recalled(2) loaded section(0) started(f2) modified(0) name(Mine,1) uuid("
                  + uuid.toStdString() + ") recalled(0) finished(" + uuid.toStdString() + ") modified(0)");
}

TEST_F(PresetControllerTest, FailedWritesChangeNothing)
{
    writeFiles("", "f2");
    makeController();
    processor->set(2, 0.9f);
    controller->updateModified({}, {});
    // The flag must be on beforehand, otherwise the check after the failed writes could not notice
    // that one of them cleared it.
    ASSERT_TRUE(controller->modified);
    const std::string before = readBytes(user);
    const std::size_t count = controller->presets.size();
    const unsigned defaultIndex = controller->defaultPresetIndex;
    recorder->take();

    // From here on each write fails. The file has to be written before the lists, the default or
    // the signals change, or a failure would leave the controller showing something the file does
    // not hold.
    controller->fileWriter = refuseWrite;
    const std::string message = "Could not write the user preset file: " + user.getFullPathName().toStdString();
    EXPECT_EQ(errorOf([&] { controller->saveNewPreset("New", "", "", defaultPlainValues()); }), message);
    EXPECT_EQ(errorOf([&] { controller->makeDefaultPreset(indexOf("u2")); }), message);
    EXPECT_EQ(errorOf([&] { controller->deletePreset(indexOf("u1")); }), message);
    EXPECT_EQ(errorOf([&] { controller->editPreset("u1", "Renamed", "n"); }), message);
    EXPECT_EQ(readBytes(user), before);
    EXPECT_EQ(controller->presets.size(), count);
    EXPECT_EQ(controller->defaultPresetIndex, defaultIndex);
    EXPECT_TRUE(controller->modified);
    EXPECT_EQ(recorder->take(), "");

    // A user file that is not JSON is reported the same way and left as it is.
    controller->fileWriter = RivetPresetFiles::replaceFileText;
    writeBytes(user, "{not json");
    EXPECT_EQ(errorOf([&] { controller->saveNewPreset("New", "", "", defaultPlainValues()); }),
              "The user preset file is not valid: " + user.getFullPathName().toStdString());
    EXPECT_EQ(readBytes(user), "{not json");
}

TEST_F(PresetControllerTest, SavingIsRefusedWhileTheUserFileCannotBeTakenAndTheFileStays)
{
    const std::string path = user.getFullPathName().toStdString();
    const std::string notRead = "Could not read the user preset file: " + path;
    const std::string notValid = "The user preset file is not valid: " + path;
    // The user's presets, then something that keeps the file from being taken in.
    const std::string presets = userJson("");
    // Drops the closing brace of the outer object, so each case can append a member after the
    // user's presets. A save that took such a file for an empty one would replace those presets
    // with the single new one.
    const std::string prefix = presets.substr(0, presets.size() - 1);
    struct Case
    {
        const char* name;
        std::string contents;
        std::string message;
    };
    const Case cases[] = {
        {"not JSON", prefix + ", ", notValid},
        {"over 4 MiB", prefix + R"(, "notes": ")" + std::string(RivetPresetFiles::maxFileBytes, 'n') + "\"}", notRead},
        {"nested too deep", prefix + R"(, "deep": )" + tnwtest::nestedJson(1000) + "}", notValid},
    };
    writeBytes(factory, factoryJson(""));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeBytes(user, c.contents);
        makeController();
        // The factory file is fine, so the one problem belongs to the user file.
        EXPECT_EQ(controller->loadProblems.size(), 1u);
        const std::size_t count = controller->presets.size();
        EXPECT_EQ(errorOf([&] { controller->saveNewPreset("New", "", "", defaultPlainValues()); }), c.message);
        EXPECT_EQ(readBytes(user), c.contents);
        EXPECT_EQ(controller->presets.size(), count);
    }

    {
        SCOPED_TRACE("a folder");
        user.deleteFile();
        // The child keeps the folder from being empty, so a plain delete cannot clear it out of
        // the way. createDirectory() makes the missing parents as well.
        user.getChildFile("inside").createDirectory();
        makeController();
        EXPECT_EQ(errorOf([&] { controller->saveNewPreset("New", "", "", defaultPlainValues()); }),
                  "Could not write the user preset file: " + path + "\nThe file could not be written.");
        EXPECT_TRUE(user.getChildFile("inside").isDirectory());
        // Frees the path for the named pipe of the next block.
        user.deleteRecursively();
    }

    {
        SCOPED_TRACE("a named pipe");
        const tnwtest::NamedPipe pipe(path);
        ASSERT_TRUE(pipe.isMade());
        std::string message;
        // Opening a pipe for reading waits until somebody writes to it. Load and save therefore
        // both run under a time limit, and a regression shows as a failure instead of a test that
        // hangs.
        EXPECT_TRUE(pipe.finishesWithin([&] {
            makeController();
            message = errorOf([&] { controller->saveNewPreset("New", "", "", defaultPlainValues()); });
        }));
        EXPECT_EQ(message, notRead);
        EXPECT_EQ(controller->loadProblems, std::vector<juce::String>{juce::String(path) + " is not a regular file"});
    }

    {
        SCOPED_TRACE("no read permission");
        // The folder is opened to everybody while the file loses all its permissions. Replacing
        // the file would be possible, so the refusal has to come from not being able to read it.
        writeBytes(user, presets);
        ::chmod(user.getParentDirectory().getFullPathName().toRawUTF8(), 0777);
        ::chmod(path.c_str(), 0);
        // Permission bits do not stop root, so the check runs without privileges. Only the yes or
        // no of the comparison is taken out of it.
        const bool refused = tnwtest::runUnprivileged([&] {
            makeController();
            return errorOf([&] { controller->saveNewPreset("New", "", "", defaultPlainValues()); }) == notRead;
        });
        EXPECT_TRUE(refused);
        struct stat after
        {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // A file replaced by a new one would most likely come back with other permission bits.
        // They are still zero, and are widened afterwards only to read the contents.
        EXPECT_EQ(after.st_mode & 07777, 0u);
        ::chmod(path.c_str(), 0644);
        EXPECT_EQ(readBytes(user), presets);
    }
}

TEST_F(PresetControllerTest, DeletingTheCurrentPresetFallsBackToTheDefaultWithoutApplyingIt)
{
    writeFiles("", "f2");
    makeController();
    controller->recallPreset(indexOf("u2"), 1, true);
    EXPECT_NEAR(processor->value(2), 0.2f, 1e-6f);
    recorder->take();

    // The deletion reloads the files, and the recorded u2 is gone from them, so the favorite is
    // selected in its place.
    controller->deletePreset(indexOf("u2"));
    EXPECT_FALSE(controller->findPresetByKey("u2").isValid());
    EXPECT_EQ(currentUuid(), "f2");
    EXPECT_NEAR(processor->value(2), 0.2f, 1e-6f);
    EXPECT_TRUE(controller->modified); // 20 % against the default's 50 %
    // One user preset fewer moves F2 from index 3 to 2. The flag is set before the loaded signal,
    // so a listener to that signal already sees the final state.
    EXPECT_EQ(recorder->take(), "name(F2,1) uuid(f2) recalled(2) modified(1) loaded");
}

TEST_F(PresetControllerTest, StaleIndicesAreRefused)
{
    writeFiles("", "f2");
    makeController();
    const std::string before = readBytes(user);
    recorder->take();
    // The first index past the end, such as one kept from before a reload. The recall answers
    // false and the other calls return without an error or a write.
    const auto beyond = static_cast<unsigned>(controller->presets.size());
    EXPECT_FALSE(controller->recallPreset(beyond, 1, true));
    controller->deletePreset(beyond);
    controller->movePreset(beyond, 0);
    controller->makeDefaultPreset(beyond);
    EXPECT_EQ(readBytes(user), before);
    EXPECT_EQ(recorder->take(), "");
}

TEST_F(PresetControllerTest, MakeDefaultUpdateEditAndMove)
{
    writeFiles("", "f2");
    makeController();
    recorder->take();

    // Already the default: nothing.
    controller->makeDefaultPreset(controller->defaultPresetIndex);
    EXPECT_EQ(recorder->take(), "");

    controller->makeDefaultPreset(indexOf("u2"));
    EXPECT_EQ(controller->presets[controller->defaultPresetIndex].uuid, "u2");
    // The choice is stored as the favorite of the user file. For a factory preset it goes to the
    // same place, which is why the user file's favorite is looked up first.
    EXPECT_EQ(json::parse(readBytes(user))["KT3X"]["favorite"], "u2");
    ASSERT_FALSE(recorder->events.empty());
    EXPECT_EQ(recorder->events.back(), "presetsChanged");
    recorder->take();

    // Updating a factory preset changes nothing; a user preset keeps its name and note.
    const std::string before = readBytes(user);
    auto values = defaultPlainValues();
    values[param::compressionAmount] = 33.0f;
    // Only user presets can be written, so this is silently ignored, not reported as an error.
    controller->updatePreset("f1", "", values);
    EXPECT_EQ(readBytes(user), before);
    EXPECT_EQ(recorder->take(), "");
    controller->updatePreset("u1", "https://u", values);
    // Copies the entry out, since the parsed document is a temporary that ends with this
    // statement.
    const json updated = json::parse(readBytes(user))["KT3X"]["sections"][0]["presets"][0];
    EXPECT_EQ(updated["name"], "U1");
    EXPECT_EQ(updated["note"], "mine");
    EXPECT_EQ(updated["uuid"], "u1");
    // Stored in plain units: 33, not 0.33.
    EXPECT_EQ(updated["values"]["2"], 33.0);
    EXPECT_EQ(currentUuid(), "u1");
    recorder->take();

    // Renaming the current preset announces the new name.
    controller->editPreset("u1", "Renamed", "mine");
    EXPECT_EQ(controller->presets[indexOf("u1")].name, "Renamed");
    // The flag is 0 here, while selecting a preset announces its name with 1.
    EXPECT_EQ(recorder->events.front(), "name(Renamed,0)");
    EXPECT_EQ(errorOf([&] { controller->editPreset("nope", "x", "y"); }), "TNWChecked: value not valid");

    controller->movePreset(indexOf("u2"), 0);
    EXPECT_EQ(controller->presets[0].uuid, "u2");
    EXPECT_EQ(controller->presets[1].uuid, "u1");
}

TEST_F(PresetControllerTest, SetCurrentPresetSelectsAndSetsModified)
{
    writeFiles("", "f2");
    makeController();
    recorder->take();
    // An unknown uuid is ignored here, unlike in recallPresetByKey(), which fails.
    controller->setCurrentPreset("nope", true);
    EXPECT_EQ(recorder->take(), "");
    controller->setCurrentPreset("f1", true);
    // Selecting announces the name and uuid once; setting the flag afterwards announces them
    // again, this time with 0 behind the name.
    EXPECT_EQ(recorder->take(), "name(F1,1) uuid(f1) recalled(2) modified(1) name(F1,0) uuid(f1)");
    EXPECT_TRUE(controller->modified);
    // F1 would give 0.5. The value is still that of 0 dB: 24 of the 36 dB, or two thirds.
    EXPECT_NEAR(processor->value(1), 2.0f / 3.0f, 1e-6f); // not applied
}

TEST_F(PresetControllerTest, DefaultSourcesAreTheUserFileThenTheFactoryFileInTheBundle)
{
    writeFiles("", "");
    controller = std::make_shared<RivetPresetController>(*processor, processor->pluginState);
    // Attached before the sources are added, because adding them starts the load.
    recorder = std::make_unique<PresetSignalRecorder>(*controller);
    controller->addDefaultSources();
    ASSERT_EQ(controller->sources.size(), 2u);
    EXPECT_EQ(controller->sources[0], PresetSource(presetSourceUser, "~/Music/Tarnwell/TnwUserPresets.json"));
    // A relative path, resolved against the bundle of the running program. The fixture's own
    // factory file is not read here, so only a user preset is looked up below.
    EXPECT_EQ(controller->sources[1], PresetSource(presetSourceFactory, "Contents/Resources/RvPresets.json"));
    // The user file in HOME was read; the loaded signal ends the load.
    EXPECT_TRUE(controller->findPresetByKey("u1").isValid());
    ASSERT_FALSE(recorder->events.empty());
    EXPECT_EQ(recorder->events.back(), "loaded");
}

// A temporary file a process killed while it saved left beside the user file goes when a
// controller takes up its default sources; the user file stays.
TEST_F(PresetControllerTest, LeftoverTemporariesOfTheUserFileGoAtStart)
{
    writeFiles("", "");
    const juce::File leftover = user.getSiblingFile(".TnwUserPresets.json.tmp-k1LLed");
    // Cut off in the middle, as an interrupted write would leave it. The text must not find its
    // way into the user file.
    writeBytes(leftover, "{\"KT3X\": {\"sec");
    const std::string before = readBytes(user);
    controller = std::make_shared<RivetPresetController>(*processor, processor->pluginState);
    controller->addDefaultSources();
    EXPECT_FALSE(leftover.exists());
    EXPECT_EQ(readBytes(user), before);
}
