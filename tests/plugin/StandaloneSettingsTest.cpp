// The Standalone's settings file as the program reads and writes it: JUCE's form both ways (a file
// JUCE's PropertiesFile wrote is read, one written here JUCE reads); a named pipe in its place
// never stalls the start; a file that cannot be read (mode 000, as a user) is kept and never written
// over; a damaged one (garbage, cut short, a state JUCE's decoder or the processor would refuse) is
// kept as a copy and replaced; a full disk (a small tmpfs as root, the writer's seam otherwise) and
// a write cut short leave the file byte for byte and say why; the temporary files a killed run left
// go at the start.
#include "plugin/StandaloneSettings.h"

#include "tests/support/FileTraps.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/XmlStateBlob.h"

#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

using tnw::platform::ScopedWriteFault;
using tnw::platform::WriteFault;

namespace
{
/// A folder of this test alone, removed with everything in it.
struct ScratchFolder
{
    ScratchFolder()
        : path(std::filesystem::temp_directory_path() / ("standalone-settings-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    juce::File file(const std::string& name) const { return juce::File((path / name).string()); }
    std::filesystem::path path;
};

void put(const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData(bytes.data(), bytes.size());
}

std::string bytesOf(const juce::File& file) { return tnwtest::fileBytes(file.getFullPathName().toStdString()); }

/// A plug-in state string as the Standalone keeps it: JUCE's base64 of a host state blob.
juce::String stateString(const std::string& xml)
{
    const std::vector<std::uint8_t> blob = XmlStateBlob::wrap(xml);
    return juce::MemoryBlock(blob.data(), blob.size()).toBase64Encoding();
}

const std::string goodState = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS _2=\"0.75\" _5=\"0.5\">"
                              "<PluginState LastPresetRecorded=\"p\"/></MYPLUGINSETTINGS>";

/// A settings file as the program leaves it: the state, the audio device (XML), the window.
std::string settingsText()
{
    juce::XmlElement root("PROPERTIES");
    auto* state = root.createNewChildElement("VALUE");
    state->setAttribute("name", StandaloneSettings::stateKey);
    state->setAttribute("val", stateString(goodState));
    auto* device = root.createNewChildElement("VALUE");
    device->setAttribute("name", "audioSetup");
    device->createNewChildElement("DEVICESETUP")->setAttribute("deviceType", "ALSA");
    auto* x = root.createNewChildElement("VALUE");
    x->setAttribute("name", "windowX");
    x->setAttribute("val", 120);
    return root.toString().toStdString();
}
} // namespace

TEST(StandaloneSettings, ReadsAndWritesJucesForm)
{
    const ScratchFolder folder;
    const juce::File file = folder.file("Halden Compressor 3.settings");

    // A file JUCE's own settings class wrote is read.
    {
        juce::PropertiesFile::Options options;
        juce::PropertiesFile juceFile(file, options);
        juceFile.setValue(StandaloneSettings::stateKey, stateString(goodState));
        juce::XmlElement device("DEVICESETUP");
        device.setAttribute("deviceType", "ALSA");
        juceFile.setValue("audioSetup", &device);
        juceFile.setValue("windowX", 120);
        ASSERT_TRUE(juceFile.save());
    }
    StandaloneSettings settings(file);
    settings.load();
    EXPECT_EQ(settings.reading, StandaloneSettings::Reading::read);
    EXPECT_EQ(settings.report, "");
    EXPECT_EQ(settings.getValue(StandaloneSettings::stateKey), stateString(goodState));
    EXPECT_EQ(settings.getIntValue("windowX"), 120);
    const auto device = settings.getXmlValue("audioSetup");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getStringAttribute("deviceType"), "ALSA");
    EXPECT_FALSE(settings.needsToBeSaved());

    // Written here, JUCE reads it back the same.
    settings.setValue("windowY", 80);
    EXPECT_TRUE(settings.needsToBeSaved());
    ASSERT_TRUE(settings.save());
    EXPECT_FALSE(settings.needsToBeSaved());
    juce::PropertiesFile::Options options;
    juce::PropertiesFile again(file, options);
    EXPECT_EQ(again.getIntValue("windowY"), 80);
    EXPECT_EQ(again.getValue(StandaloneSettings::stateKey), stateString(goodState));
    EXPECT_EQ(again.getXmlValue("audioSetup")->getStringAttribute("deviceType"), "ALSA");
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path)->path().filename(), "Halden Compressor 3.settings");
}

// A named pipe in the file's place: the start neither waits on it nor writes over it.
TEST(StandaloneSettings, ANamedPipeNeverStallsTheStart)
{
    const ScratchFolder folder;
    const juce::File file = folder.file("Halden Compressor 3.settings");
    const tnwtest::NamedPipe pipe(file.getFullPathName().toStdString());
    ASSERT_TRUE(pipe.isMade());
    StandaloneSettings settings(file);
    EXPECT_TRUE(pipe.finishesWithin([&] { settings.load(); }));
    EXPECT_EQ(settings.reading, StandaloneSettings::Reading::unreadable);
    EXPECT_EQ(settings.report, "The settings file could not be read: " + file.getFullPathName()
                                   + "\nIt is left as it is, and the settings of this run are not saved.");
    EXPECT_TRUE(settings.logText.contains("is not a regular file")) << settings.logText;
    settings.setValue("windowX", 1);
    EXPECT_TRUE(settings.save().written());
    EXPECT_TRUE(std::filesystem::is_fifo(file.getFullPathName().toStdString()));
}

// A file its user may not read (mode 000): kept as it is with its mode, never replaced with the
// defaults at the end of the run, and the user told. Run as "nobody" when the tests run as root.
TEST(StandaloneSettings, AFileThatCannotBeReadIsKeptAndNeverWrittenOver)
{
    const ScratchFolder folder;
    const juce::File file = folder.file("Halden Compressor 3.settings");
    put(file, settingsText());
    ::chmod(folder.path.c_str(), 0777);
    ::chmod(file.getFullPathName().toRawUTF8(), 0);
    EXPECT_TRUE(tnwtest::runUnprivileged([&] {
        StandaloneSettings settings(file);
        settings.load();
        if (settings.reading != StandaloneSettings::Reading::unreadable || settings.mayWrite()
            || !settings.report.startsWith("The settings file could not be read: " + file.getFullPathName())
            || !settings.logText.contains("Permission denied"))
            return false;
        settings.setValue(StandaloneSettings::stateKey, "defaults of this run");
        return settings.save().written() && settings.needsToBeSaved();
    }));
    struct stat after
    {};
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0u);
    ::chmod(file.getFullPathName().toRawUTF8(), 0644);
    EXPECT_EQ(bytesOf(file), settingsText());
    EXPECT_FALSE(file.getSiblingFile(file.getFileName() + ".damaged").exists());
}

// What is not a settings file, or holds a plug-in state that JUCE's decoder or the processor would
// refuse, is kept as "<name>.damaged" and replaced at the first save; nothing of it is used.
TEST(StandaloneSettings, ADamagedFileIsKeptAsACopyAndReplaced)
{
    const std::string full = settingsText();
    const auto withState = [&](const juce::String& state) {
        return "<PROPERTIES><VALUE name=\"filterState\" val=\"" + state.toStdString()
               + "\"/><VALUE name=\"windowX\" val=\"5\"/></PROPERTIES>";
    };
    struct Case
    {
        const char* what;
        std::string contents;
        const char* problem;
    };
    const Case cases[] = {
        {"garbage",
         "\x7f"
         "ELF garbage",
         "it is not a settings file"},
        {"cut short", full.substr(0, full.size() / 2), "it is not a settings file"},
        {"cut right after a value's quote", "<PROPERTIES><VALUE name=\"filterState\" val=\"",
         "it is not a settings file"},
        {"another document", "<OTHER/>", "it is not a settings file"},
        {"a state string JUCE's decoder would throw on", withState("-1."), "plug-in state that could not be read"},
        {"a state whose value is not a number", withState(stateString("<MYPLUGINSETTINGS _5=\"abc\"/>")),
         "plug-in state that could not be read"},
        {"a state that is not well-formed",
         withState(stateString("<MYPLUGINSETTINGS _5=\"0.5\"><a></MYPLUGINSETTINGS>")),
         "plug-in state that could not be read"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder;
        const juce::File file = folder.file("Halden Compressor 3.settings");
        const juce::File kept = folder.file("Halden Compressor 3.settings.damaged");
        put(file, c.contents);
        StandaloneSettings settings(file);
        settings.load();
        EXPECT_EQ(settings.reading, StandaloneSettings::Reading::damaged);
        EXPECT_EQ(settings.report, "The settings file is damaged: " + file.getFullPathName()
                                       + "\nA copy of it is kept: " + kept.getFullPathName()
                                       + "\nThe Standalone starts with its default settings.");
        EXPECT_TRUE(settings.logText.contains(c.problem)) << settings.logText;
        EXPECT_TRUE(settings.logText.contains("could not be read")) << settings.logText;
        EXPECT_EQ(settings.getAllProperties().size(), 0);
        EXPECT_EQ(bytesOf(kept), c.contents);
        EXPECT_EQ(bytesOf(file), c.contents);
        settings.setValue("windowX", 7);
        ASSERT_TRUE(settings.save());
        StandaloneSettings fresh(file);
        fresh.load();
        EXPECT_EQ(fresh.reading, StandaloneSettings::Reading::read);
        EXPECT_EQ(fresh.getIntValue("windowX"), 7);
        EXPECT_EQ(bytesOf(kept), c.contents);
    }

    // A damaged file whose copy cannot be made is not written over either.
    const ScratchFolder folder;
    const juce::File file = folder.file("Halden Compressor 3.settings");
    put(file, "garbage");
    const ScopedWriteFault noRoom({".damaged", 0});
    StandaloneSettings settings(file);
    settings.load();
    EXPECT_EQ(settings.reading, StandaloneSettings::Reading::unreadable);
    EXPECT_TRUE(settings.report.contains("The disk is full.")) << settings.report;
    settings.setValue("windowX", 7);
    EXPECT_TRUE(settings.save().written());
    EXPECT_EQ(bytesOf(file), "garbage");
}

// A full disk (a real one on a small tmpfs as root, the writer's seam otherwise) and a write cut
// short: the file keeps every byte, the changes wait for the next write, and the message says why.
TEST(StandaloneSettings, AWriteTheDiskRefusesKeepsTheFile)
{
    tnwtest::SmallDisk disk;
    const ScratchFolder folder;
    const juce::File file = disk.mounted() ? juce::File(disk.path).getChildFile("Halden Compressor 3.settings")
                                           : folder.file("Halden Compressor 3.settings");
    const std::string old = settingsText();
    struct Case
    {
        const char* what;
        WriteFault fault;
        const char* reason;
    };
    const Case cases[] = {
        {"a full disk", {"Compressor 3.settings", 700, ENOSPC}, "The disk is full."},
        {"a write cut short", {"Compressor 3.settings", 700, 0}, "The file could not be written whole."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        put(file, old);
        StandaloneSettings settings(file);
        settings.load();
        ASSERT_EQ(settings.reading, StandaloneSettings::Reading::read);
        settings.setValue("windowX", 9);
        settings.setValue("pad", juce::String(std::string(40000, 'p')));
        const bool realDisk = disk.mounted() && c.fault.error == ENOSPC;
        tnw::platform::WholeFileWrite result;
        {
            if (realDisk)
                disk.fillLeaving(4096);
            std::optional<ScopedWriteFault> fault;
            if (!realDisk)
                fault.emplace(c.fault);
            result = settings.save();
            if (realDisk)
                std::filesystem::remove(disk.path + "/.filler");
        }
        EXPECT_FALSE(result.written());
        EXPECT_EQ(result.reason(), c.reason);
        EXPECT_EQ(settings.writeFailureMessage(result),
                  "Could not write the settings file: " + file.getFullPathName() + "\n" + c.reason
                      + "\nThe file keeps what it held, and the Standalone tries again later.");
        EXPECT_EQ(bytesOf(file), old);
        EXPECT_TRUE(settings.needsToBeSaved());
        // Room again: the next save writes what waited.
        ASSERT_TRUE(settings.save());
        StandaloneSettings fresh(file);
        fresh.load();
        EXPECT_EQ(fresh.getIntValue("windowX"), 9);
    }
}

TEST(StandaloneSettings, LeftoverTemporariesGoAtTheStart)
{
    const ScratchFolder folder;
    const juce::File file = folder.file("Halden Compressor 3.settings");
    put(file, settingsText());
    const juce::File leftover = folder.file(".Halden Compressor 3.settings.tmp-k1LLed");
    put(leftover, "<PROPERTIES><VAL");
    StandaloneSettings settings(file);
    settings.load();
    EXPECT_FALSE(leftover.exists());
    EXPECT_EQ(settings.reading, StandaloneSettings::Reading::read);
    EXPECT_EQ(bytesOf(file), settingsText());
}
