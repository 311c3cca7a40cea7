// The preference storage over the platform store: found flags and conversions, the two scopes,
// persistence through synchronising, two writers of one file, texts kept byte for byte, files that
// are not JSON objects and files that cannot be read (never written over). CTest points HOME and
// XDG_CONFIG_HOME into the build tree.

#include "framework/processor/RivetPreferences.h"

#include "tests/support/FileTraps.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tnw::platform;

namespace
{
/// A key no other test (or earlier run) uses.
std::string uniqueKey(const std::string& name)
{
    static const std::string run = std::to_string(::getpid()) + "." + std::to_string(std::rand());
    return name + "." + run;
}

/// A settings file of this test alone, removed with its lock file at the end of the test.
struct ScratchFile
{
    explicit ScratchFile(const std::string& name) : path(prefFileForDomain("example.tarnwell.test." + uniqueKey(name)))
    {
    }
    ~ScratchFile()
    {
        std::remove(path.c_str());
        std::remove((path + ".lock").c_str());
        std::remove((path + ".damaged").c_str());
    }
    operator const std::string&() const { return path; }
    const std::string path;
};

std::string stringAt(PreferenceStore& store, const std::string& key)
{
    const PrefValueRef v = store.copyValue(key);
    if (v == nullptr)
        return "<none>";
    char buffer[256] = {};
    const bool ok = prefStringGetCString(v, buffer, sizeof(buffer));
    prefRelease(v);
    return ok ? buffer : "<not a string>";
}

void setString(PreferenceStore& store, const std::string& key, const std::string& text)
{
    const PrefValueRef v = prefCreateString(text);
    store.setValue(key, v);
    prefRelease(v);
}
} // namespace

TEST(Preferences, Domains)
{
    EXPECT_EQ(makePreferenceDomain(""), "example.tarnwell");
    EXPECT_EQ(makePreferenceDomain("0002"), "example.tarnwell.0002");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr) << "run through CTest, which sets a scratch XDG_CONFIG_HOME";
    EXPECT_EQ(prefFileForDomain("example.tarnwell"), std::string(config) + "/Tarnwell/example.tarnwell.settings");
    EXPECT_EQ(prefFileForDomain("a/b:c"), std::string(config) + "/Tarnwell/a_b_c.settings");

    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say: ~/.config then.
    const std::string saved = config;
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(prefFileForDomain("example.tarnwell"),
              std::string(std::getenv("HOME")) + "/.config/Tarnwell/example.tarnwell.settings");
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(Preferences, FoundFlagsAndConversions)
{
    const std::string domain = makePreferenceDomain("0002");
    PrefType never(domain, uniqueKey("never"));
    EXPECT_EQ(never.getInt(), 0);
    EXPECT_FALSE(never.found);
    EXPECT_EQ(never.getString(), "");
    EXPECT_FALSE(never.found);

    PrefType zero(domain, uniqueKey("zero"));
    zero.setInt(0);
    EXPECT_TRUE(zero.found);
    zero.found = false;
    EXPECT_EQ(zero.getInt(), 0);
    EXPECT_TRUE(zero.found);
    EXPECT_EQ(zero.getString(), ""); // a number read as a string
    EXPECT_FALSE(zero.found);

    PrefType empty(domain, uniqueKey("empty"));
    empty.setString("");
    EXPECT_TRUE(empty.found);
    empty.found = false;
    EXPECT_EQ(empty.getString(), "");
    EXPECT_TRUE(empty.found);
    EXPECT_EQ(empty.getInt(), 0); // a string read as a number
    EXPECT_FALSE(empty.found);

    PrefType negative(domain, uniqueKey("negative"));
    negative.setInt(-42);
    EXPECT_EQ(negative.getInt(), -42);
    EXPECT_TRUE(negative.found);

    struct DoubleCase
    {
        double stored;
        int expected;
        bool exact;
    };
    const DoubleCase doubles[] = {{3.0, 3, true},
                                  {2.5, 2, false},
                                  {-2.5, -2, false},
                                  {1e12, std::numeric_limits<int>::max(), false},
                                  {-1e12, std::numeric_limits<int>::min(), false},
                                  {std::numeric_limits<double>::quiet_NaN(), 0, false}};
    for (const DoubleCase& c : doubles)
    {
        PrefType p(domain, uniqueKey("double" + std::to_string(c.stored)));
        const PrefValueRef number = prefCreateNumber(c.stored);
        setPreferenceValue(p.domain, p.key, number);
        releaseIfNotNull(number);
        EXPECT_EQ(p.getInt(), c.expected) << c.stored;
        EXPECT_EQ(p.found, c.exact) << c.stored;
    }
}

TEST(Preferences, LongStrings)
{
    const std::string domain = makePreferenceDomain("");
    PrefType whole(domain, uniqueKey("8191"));
    whole.setString(std::string(8191, 'a'));
    EXPECT_EQ(whole.getString(), std::string(8191, 'a'));
    EXPECT_TRUE(whole.found);

    PrefType tooLong(domain, uniqueKey("8192"));
    tooLong.setString(std::string(8192, 'b'));
    EXPECT_EQ(tooLong.getString(), "");
    EXPECT_TRUE(tooLong.found);

    // Counted in bytes of UTF-8: 4095 two-byte characters and one byte fit, 4096 do not.
    PrefType wide(domain, uniqueKey("wide"));
    std::string text;
    for (int i = 0; i < 4095; ++i)
        text += "\xc3\xa9";
    wide.setString(text + "x");
    EXPECT_EQ(wide.getString(), text + "x");
    wide.setString(text + "\xc3\xa9");
    EXPECT_EQ(wide.getString(), "");
}

TEST(Preferences, ScopesAreApart)
{
    const std::string key = uniqueKey("scope");
    PrefType maker(makePreferenceDomain(""), key);
    PrefType product(makePreferenceDomain("0002"), key);
    maker.setInt(7);
    EXPECT_EQ(product.getInt(), 0);
    EXPECT_FALSE(product.found);
    product.setString("dark");
    EXPECT_EQ(maker.getInt(), 7);
    EXPECT_TRUE(maker.found);
    EXPECT_EQ(product.getString(), "dark");
}

TEST(Preferences, SynchronisedValuesReachAFreshStore)
{
    const std::string domain = makePreferenceDomain("0002");
    const std::string key = uniqueKey("persisted");
    PrefType p(domain, key);
    p.setInt(1234);
    synchronizePreferences(domain);

    PreferenceStore fresh(prefFileForDomain(domain));
    const PrefValueRef v = fresh.copyValue(key);
    ASSERT_NE(v, nullptr);
    int out = 0;
    EXPECT_TRUE(prefNumberGetInt(v, out));
    EXPECT_EQ(out, 1234);
    prefRelease(v);

    // Leave the shared file as it was.
    setPreferenceValue(domain, key, nullptr);
    synchronizePreferences(domain);
    PreferenceStore after(prefFileForDomain(domain));
    EXPECT_EQ(after.copyValue(key), nullptr);
}

TEST(Preferences, TwoWritersOfOneFileKeepBoth)
{
    const ScratchFile file("writers");
    PreferenceStore first(file);
    PreferenceStore second(file);
    setString(first, "Theme", "dark");
    setString(second, "Scale", "150");
    EXPECT_TRUE(first.synchronize());
    EXPECT_TRUE(second.synchronize());
    EXPECT_EQ(stringAt(second, "Theme"), "dark"); // synchronising takes in the other's writes
    EXPECT_TRUE(first.synchronize());
    EXPECT_EQ(stringAt(first, "Scale"), "150");

    PreferenceStore third(file);
    EXPECT_EQ(stringAt(third, "Theme"), "dark");
    EXPECT_EQ(stringAt(third, "Scale"), "150");
}

TEST(Preferences, TextsAreKeptByteForByte)
{
    const ScratchFile file("texts");
    const std::string texts[] = {R"(<v type="int" text="42"/>)", "&amp; \"quoted\" \\ back",
                                 "caf\xc3\xa9 \xe2\x80\x9cx\xe2\x80\x9d", "line\nbreak\ttab", " padded "};
    const std::string keys[] = {"k0", "k1", "k2", "k3", "k4"};
    {
        PreferenceStore store(file);
        for (std::size_t i = 0; i < std::size(texts); ++i)
            setString(store, keys[i], texts[i]);
        ASSERT_TRUE(store.synchronize());
    }
    PreferenceStore fresh(file);
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(stringAt(fresh, keys[i]), texts[i]) << i;
    EXPECT_EQ(prefCreateString("bad \xff utf-8"), nullptr);
}

// A file that is not a JSON object (garbage, a file cut short, another JSON value) is kept as a copy
// beside it, named in damage() (the diagnostics report's "Files Not Read"), and replaced by what the
// store writes; an empty file holds nothing to keep.
TEST(Preferences, DamagedFilesAreKeptAsACopyAndReplaced)
{
    const std::string cut = R"({"DarkMode": 1, "Language": "Fre)";
    for (const std::string& contents :
         std::vector<std::string>{"{ not json", cut, "[1, 2, 3]", "\"text\"", "", std::string("\0\x01\x02", 3)})
    {
        SCOPED_TRACE(contents);
        const ScratchFile file("corrupt");
        {
            PreferenceStore make(file);
            setString(make, "x", "y");
            ASSERT_TRUE(make.synchronize());
        }
        std::ofstream(file.path, std::ios::binary | std::ios::trunc) << contents;
        PreferenceStore store(file);
        EXPECT_EQ(store.copyValue("x"), nullptr);
        EXPECT_EQ(store.problem(), "");
        if (contents.empty())
        {
            EXPECT_EQ(store.damage(), "");
            EXPECT_FALSE(std::filesystem::exists(file.path + ".damaged"));
        }
        else
        {
            EXPECT_EQ(store.damage(), file.path + " is not valid JSON: it is kept as " + file.path
                                          + ".damaged, and the preferences start from their defaults");
            EXPECT_EQ(tnwtest::fileBytes(file.path + ".damaged"), contents);
        }
        setString(store, "after", "ok");
        EXPECT_TRUE(store.synchronize());
        PreferenceStore fresh(file);
        EXPECT_EQ(stringAt(fresh, "after"), "ok");
        if (!contents.empty())
            EXPECT_EQ(tnwtest::fileBytes(file.path + ".damaged"), contents);
    }

    // A damaged file whose copy cannot be made is kept as it is, as one that cannot be read.
    const ScratchFile file("no-room-for-a-copy");
    std::ofstream(file.path, std::ios::binary | std::ios::trunc) << cut;
    {
        const ScopedWriteFault full({".damaged", 0});
        PreferenceStore store(file);
        setString(store, "after", "default");
        EXPECT_FALSE(store.synchronize());
        EXPECT_NE(store.problem().find("is not valid JSON, and no copy of it could be kept (The disk is full."),
                  std::string::npos)
            << store.problem();
    }
    EXPECT_EQ(tnwtest::fileBytes(file.path), cut);
    EXPECT_FALSE(std::filesystem::exists(file.path + ".damaged"));
}

TEST(Preferences, ForeignMemberTypesAreLeftOut)
{
    const ScratchFile file("foreign");
    std::ofstream(file.path, std::ios::binary | std::ios::trunc)
        << R"({"a": [1], "b": true, "c": 5, "d": "e", "f": 9e99})";
    PreferenceStore store(file);
    EXPECT_EQ(store.copyValue("a"), nullptr);
    EXPECT_EQ(store.copyValue("b"), nullptr);
    EXPECT_EQ(stringAt(store, "d"), "e");
    const PrefValueRef c = store.copyValue("c");
    ASSERT_NE(c, nullptr);
    int out = 0;
    EXPECT_TRUE(prefNumberGetInt(c, out));
    EXPECT_EQ(out, 5);
    prefRelease(c);
    const PrefValueRef f = store.copyValue("f");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(prefNumberGetInt(f, out));
    EXPECT_EQ(out, std::numeric_limits<int>::max());
    prefRelease(f);
}

TEST(Preferences, FilesThatCannotBeReadAreKeptAndNeverWrittenOver)
{
    // Each holds "x": a value the store must not take for missing and then write defaults over.
    const std::string object = R"({"x": "kept")";
    struct Case
    {
        const char* name;
        std::string contents;
        const char* problem;
    };
    const Case cases[] = {
        {"over 1 MiB", object + R"(, "pad": ")" + std::string(1 << 20, 'p') + "\"}", "is larger than 1 MiB"},
        {"nested too deep", object + R"(, "deep": )" + tnwtest::nestedJson(65) + "}", "nests deeper than 64 levels"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScratchFile file(c.name);
        std::filesystem::create_directories(std::filesystem::path(file.path).parent_path());
        std::ofstream(file.path, std::ios::binary | std::ios::trunc) << c.contents;
        PreferenceStore store(file);
        EXPECT_EQ(store.copyValue("x"), nullptr); // not taken in: the defaults run in memory
        setString(store, "after", "default");
        EXPECT_FALSE(store.synchronize());
        EXPECT_EQ(stringAt(store, "after"), "default");
        EXPECT_EQ(store.problem(), file.path + " " + c.problem);
        EXPECT_EQ(tnwtest::fileBytes(file.path), c.contents);
        // Once the file can be read again its values come back; what was written meanwhile stayed
        // in memory and does not replace them.
        std::ofstream(file.path, std::ios::binary | std::ios::trunc) << object << "}";
        EXPECT_TRUE(store.synchronize());
        EXPECT_EQ(store.problem(), "");
        EXPECT_EQ(stringAt(store, "x"), "kept");
        EXPECT_EQ(stringAt(store, "after"), "<none>");
        EXPECT_EQ(tnwtest::fileBytes(file.path), object + "}");
    }

    {
        // A folder where the file should be.
        const ScratchFile file("folder");
        std::filesystem::create_directories(file.path + "/inside");
        PreferenceStore store(file);
        setString(store, "after", "default");
        EXPECT_FALSE(store.synchronize());
        EXPECT_EQ(store.problem(), file.path + " is a folder, not a file");
        EXPECT_TRUE(std::filesystem::is_directory(file.path + "/inside"));
        std::filesystem::remove_all(file.path);
    }
}

TEST(Preferences, NamedPipeInPlaceOfTheFileNeverStallsTheStore)
{
    const ScratchFile file("pipe");
    std::filesystem::create_directories(std::filesystem::path(file.path).parent_path());
    const tnwtest::NamedPipe pipe(file.path);
    ASSERT_TRUE(pipe.isMade());
    PreferenceStore store(file);
    EXPECT_TRUE(pipe.finishesWithin([&] {
        EXPECT_EQ(store.copyValue("x"), nullptr);
        setString(store, "after", "default");
        EXPECT_FALSE(store.synchronize());
    }));
    EXPECT_EQ(store.problem(), file.path + " is not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(file.path));
}

TEST(Preferences, FileWithoutReadPermissionIsKeptAndTheDefaultsRunInMemory)
{
    // As a user whose settings file has mode 000 in a folder of their own: the store must not take
    // "cannot read" for "empty" and replace the file (which the folder would allow).
    const ScratchFile file("locked");
    const std::filesystem::path folder = std::filesystem::path(file.path).parent_path() / "locked-folder";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "example.tarnwell.settings").string();
    const std::string contents = R"({"DarkMode": 0, "Language": "French"})";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    ::chmod(folder.c_str(), 0777);
    ::chmod(path.c_str(), 0);
    EXPECT_TRUE(tnwtest::runUnprivileged([&] {
        PreferenceStore store(path);
        if (store.copyValue("DarkMode") != nullptr)
            return false;
        setString(store, "Language", "None");
        return !store.synchronize() && stringAt(store, "Language") == "None"
               && store.problem() == path + " cannot be read (Permission denied)";
    }));
    struct stat after
    {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0u);
    EXPECT_EQ(tnwtest::fileBytes(path), contents);
    std::filesystem::remove_all(folder);
}

namespace
{
/// A settings file for the full-disk test: on a small tmpfs when the test runs as root, else in
/// the scratch folder with the writer's seam standing for the full disk.
struct FullDiskCase
{
    const char* what;
    WriteFault fault; ///< the seam; its room unused on a real full disk
};
} // namespace

// A full disk (a real one on a small tmpfs as root, the writer's seam otherwise) and a write cut
// short: the file keeps what it held byte for byte, the changes stay pending and are said in
// lastWriteFailure() with the reason the user reads, and once a write succeeds the pending
// changes all reach the file.
TEST(Preferences, AWriteThatFailsKeepsTheFileAndThePendingChanges)
{
    tnwtest::SmallDisk disk;
    const bool realDisk = disk.mounted();
    const std::string folder =
        realDisk ? disk.path : std::filesystem::path(prefFileForDomain("x")).parent_path().string();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/example.tarnwell.fulldisk.settings";
    const std::string old = R"({"DarkMode": 1, "Language": "French", "Pad": ")" + std::string(3000, 'p') + "\"}";
    const FullDiskCase cases[] = {
        {"a full disk", {"fulldisk.settings", 0, ENOSPC}},
        {"a write cut short that the next write does not finish", {"fulldisk.settings", 700, 0}},
    };
    for (const FullDiskCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << old;
        PreferenceStore store(path);
        setString(store, "Language", "Japanese");
        setString(store, "Pad", std::string(6000, 'q'));
        std::string reason;
        {
            const bool full = realDisk && c.fault.error == ENOSPC;
            if (full)
                disk.fillLeaving(4096);
            std::optional<ScopedWriteFault> fault;
            if (!full)
                fault.emplace(c.fault);
            EXPECT_FALSE(store.synchronize());
            reason = store.lastWriteFailure().reason();
            if (full)
                std::filesystem::remove(disk.path + "/.filler");
        }
        EXPECT_EQ(reason, c.fault.error == ENOSPC ? "The disk is full." : "The file could not be written whole.");
        EXPECT_TRUE(tnwtest::fileBytes(path) == old) << "the file changed";
        EXPECT_EQ(stringAt(store, "Language"), "Japanese") << "the change holds in memory";
        // Room again: the next synchronise writes what waited.
        EXPECT_TRUE(store.synchronize());
        EXPECT_TRUE(store.lastWriteFailure().written());
        PreferenceStore fresh(path);
        EXPECT_EQ(stringAt(fresh, "Language"), "Japanese");
        EXPECT_TRUE(tnwtest::fileBytes(path).find(std::string(6000, 'q')) != std::string::npos);
    }
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".lock");
}

// Temporary files a process killed while it wrote left beside the file go at the store's first use.
TEST(Preferences, LeftoverTemporariesGoAtFirstUse)
{
    const ScratchFile file("leftover");
    std::filesystem::create_directories(std::filesystem::path(file.path).parent_path());
    const std::string name = std::filesystem::path(file.path).filename().string();
    const std::string leftover =
        (std::filesystem::path(file.path).parent_path() / ("." + name + ".tmp-k1LLed")).string();
    std::ofstream(leftover) << "{\"cut";
    PreferenceStore store(file);
    EXPECT_EQ(store.copyValue("x"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(leftover));
}
