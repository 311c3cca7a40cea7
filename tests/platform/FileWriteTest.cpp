// Writing a file the user keeps whole or not at all: a write that works replaces the file and
// leaves no temporary file; every way a write can fail (a full disk, real on a small tmpfs and
// through the seam, a write cut short, a flush that fails, a folder that may not be written or is
// not there) leaves the old file byte for byte, its permissions as they were, no temporary file,
// and says why in the group the user is told; short writes that go on are no failure; and the
// clean-up at start removes exactly the temporary files a killed writer left.
#include "platform/filewrite/TNWWholeFileWrite.h"

#include "tests/support/FileTraps.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

using namespace tnw::platform;

namespace
{
/// A folder of this test alone, removed with everything in it.
struct ScratchFolder
{
    ScratchFolder() : path(std::filesystem::temp_directory_path() / ("file-write-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// The names in `folder`, sorted.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

/// A user preset file's worth of text, larger than any one write the seam lets through.
std::string text(std::size_t bytes, char fill)
{
    std::string t = "{\"KT3X\": \"";
    t += std::string(bytes, fill);
    return t + "\"}\r\n";
}
} // namespace

TEST(FileWrite, ReplacesTheFileWholeAndLeavesNothingBehind)
{
    const ScratchFolder folder;
    const std::string path = folder.file("TnwUserPresets.json");
    ASSERT_TRUE(writeWholeFile(path, "first"));
    EXPECT_EQ(tnwtest::fileBytes(path), "first");
    ::chmod(path.c_str(), 0640);
    const std::string next = text(100000, 'n');
    const WholeFileWrite written = writeWholeFile(path, next);
    EXPECT_TRUE(written.written());
    EXPECT_EQ(written.reason(), "");
    EXPECT_EQ(tnwtest::fileBytes(path), next);
    EXPECT_EQ(modeOf(path), 0640u) << "a replaced file keeps its permissions";
    EXPECT_EQ(namesIn(folder.path.string()), std::vector<std::string>{"TnwUserPresets.json"});

    // Missing folders are made when asked for; an empty text is a file of its own.
    const std::string deep = folder.file("a/b/new.json");
    EXPECT_EQ(writeWholeFile(deep, "x").failure, WriteFailure::noFolder);
    ASSERT_TRUE(writeWholeFile(deep, "", true));
    EXPECT_TRUE(std::filesystem::is_regular_file(deep));
    EXPECT_EQ(std::filesystem::file_size(deep), 0u);
}

// Each way a write fails, through the seam (what a disk does, for any user): the old file stays
// byte for byte with its permissions, no temporary file is left, and the reason is the one the
// user reads.
TEST(FileWrite, AFailedWriteKeepsTheOldFileByteForByte)
{
    const ScratchFolder folder;
    const std::string path = folder.file("TnwUserPresets.json");
    const std::string old = text(2857, 'o');
    const std::string next = text(20000, 'n');
    struct Case
    {
        const char* what;
        WriteFault fault;
        WriteFailure failure;
        const char* reason;
    };
    const Case cases[] = {
        {"a full disk: cut at 4096 bytes, then ENOSPC",
         {"TnwUserPresets.json", 4096, ENOSPC},
         WriteFailure::diskFull,
         "The disk is full."},
        {"a full disk before the first byte",
         {"TnwUserPresets.json", 0, ENOSPC},
         WriteFailure::diskFull,
         "The disk is full."},
        {"a quota used up", {"TnwUserPresets.json", 700, EDQUOT}, WriteFailure::diskFull, "The disk is full."},
        {"a short write, then a write that gives nothing",
         {"TnwUserPresets.json", 700, 0},
         WriteFailure::incomplete,
         "The file could not be written whole."},
        {"an input/output error",
         {"TnwUserPresets.json", 1, EIO},
         WriteFailure::deviceError,
         "The disk reported an error."},
        {"a flush to the disk that fails",
         {"TnwUserPresets.json", std::size_t(-1), ENOSPC, std::size_t(-1), EIO},
         WriteFailure::deviceError,
         "The disk reported an error."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        put(path, old);
        ::chmod(path.c_str(), 0604);
        const ScopedWriteFault fault(c.fault);
        const WholeFileWrite result = writeWholeFile(path, next);
        EXPECT_FALSE(result.written());
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.reason(), c.reason);
        EXPECT_NE(result.detail().find(c.reason), std::string::npos) << result.detail();
        EXPECT_EQ(tnwtest::fileBytes(path), old);
        EXPECT_EQ(modeOf(path), 0604u);
        EXPECT_EQ(namesIn(folder.path.string()), std::vector<std::string>{"TnwUserPresets.json"});
    }

    // The seam holds only for the file it names.
    const ScopedWriteFault fault({"other.json", 0, ENOSPC});
    EXPECT_TRUE(writeWholeFile(path, next));
    EXPECT_EQ(tnwtest::fileBytes(path), next);
}

// Writes that the system cuts short and that go on with the rest are no failure.
TEST(FileWrite, ShortWritesThatGoOnGiveTheWholeFile)
{
    const ScratchFolder folder;
    const std::string path = folder.file("example.tarnwell.settings");
    const std::string next = text(10000, 's');
    const ScopedWriteFault fault({"example.tarnwell.settings", std::size_t(-1), ENOSPC, 7});
    ASSERT_TRUE(writeWholeFile(path, next));
    EXPECT_EQ(tnwtest::fileBytes(path), next);
}

// A real full disk: a small tmpfs (root only, as the tests run under tools/test.sh) with less room
// left than the new file needs. As another user the seam above stands for it.
TEST(FileWrite, ARealFullDiskKeepsTheOldFile)
{
    tnwtest::SmallDisk disk(256 * 1024);
    if (!disk.mounted())
    {
        std::cout << "[ note ] not root: no tmpfs; the full disk is tested through the seam\n";
        return;
    }
    const std::string path = disk.path + "/TnwUserPresets.json";
    const std::string old = text(2857, 'o');
    ASSERT_TRUE(writeWholeFile(path, old));
    disk.fillLeaving(4096);
    ASSERT_LE(disk.freeBytes(), 4096u);
    const std::string next = text(12000, 'n');
    const WholeFileWrite result = writeWholeFile(path, next);
    EXPECT_EQ(result.failure, WriteFailure::diskFull) << result.detail();
    EXPECT_EQ(result.reason(), "The disk is full.");
    EXPECT_EQ(tnwtest::fileBytes(path), old);
    EXPECT_EQ(namesIn(disk.path), (std::vector<std::string>{".filler", "TnwUserPresets.json"}));
    // A text that fits still goes in whole.
    const std::string small = text(100, 's');
    EXPECT_TRUE(writeWholeFile(path, small));
    EXPECT_EQ(tnwtest::fileBytes(path), small);
}

TEST(FileWrite, AFolderThatMayNotBeWrittenKeepsTheFile)
{
    const ScratchFolder folder;
    const std::filesystem::path locked = folder.path / "locked";
    std::filesystem::create_directories(locked);
    const std::string path = (locked / "TnwUserPresets.json").string();
    put(path, "old");
    ::chmod(locked.c_str(), 0555);
    EXPECT_TRUE(tnwtest::runUnprivileged([&] {
        const WholeFileWrite result = writeWholeFile(path, "new");
        return result.failure == WriteFailure::notPermitted && result.reason() == "Writing there is not permitted.";
    }));
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(tnwtest::fileBytes(path), "old");
    EXPECT_EQ(namesIn(locked.string()), std::vector<std::string>{"TnwUserPresets.json"});
}

TEST(FileWrite, TemporaryNames)
{
    struct Case
    {
        const char* name;
        bool temporary;
    };
    const Case cases[] = {
        {".TnwUserPresets.json.tmp-a1B2c3", true},
        {".TnwUserPresets.json.tmp-a1B2c", false},   // one short
        {".TnwUserPresets.json.tmp-a1B2c3d", false}, // one long
        {".TnwUserPresets.json.tmp-a1B2c_", false},  // not a character mkostemp uses
        {"TnwUserPresets.json.tmp-a1B2c3", false},   // not hidden
        {".TnwUserPresets.jsonXtmp-a1B2c3", false},
        {".Other.json.tmp-a1B2c3", false}, // another file's
        {".TnwUserPresets.json", false},
        {"TnwUserPresets.json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTemporaryNameOf(c.name, "TnwUserPresets.json"), c.temporary) << c.name;
}

// The clean-up at start removes what a killed writer left (its lock went with it), and nothing
// else: not a temporary file a writer holds now, not another file's, not a folder or a link of
// that name, not the file itself.
TEST(FileWrite, LeftoverTemporariesAreRemovedAndNothingElse)
{
    const ScratchFolder folder;
    const std::string path = folder.file("TnwUserPresets.json");
    put(path, "kept");
    put(folder.file(".TnwUserPresets.json.tmp-AAAAAA"), "left by a kill");
    put(folder.file(".TnwUserPresets.json.tmp-BBBBBB"), "being written");
    put(folder.file(".Other.json.tmp-CCCCCC"), "another file's");
    put(folder.file("unrelated.txt"), "x");
    std::filesystem::create_directory(folder.file(".TnwUserPresets.json.tmp-DDDDDD"));
    std::filesystem::create_symlink(folder.file("unrelated.txt"), folder.file(".TnwUserPresets.json.tmp-EEEEEE"));
    const int held = ::open(folder.file(".TnwUserPresets.json.tmp-BBBBBB").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(removeLeftoverTemporaries(path), 1);
    EXPECT_EQ(namesIn(folder.path.string()),
              (std::vector<std::string>{".Other.json.tmp-CCCCCC", ".TnwUserPresets.json.tmp-BBBBBB",
                                        ".TnwUserPresets.json.tmp-DDDDDD", ".TnwUserPresets.json.tmp-EEEEEE",
                                        "TnwUserPresets.json", "unrelated.txt"}));
    EXPECT_EQ(tnwtest::fileBytes(folder.file("unrelated.txt")), "x");
    ::close(held);
    // Its writer gone, the second is a leftover too.
    EXPECT_EQ(removeLeftoverTemporaries(path), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.file(".TnwUserPresets.json.tmp-BBBBBB")));
    EXPECT_EQ(tnwtest::fileBytes(path), "kept");
    // A folder that is not there has nothing to clean.
    EXPECT_EQ(removeLeftoverTemporaries(folder.file("missing/TnwUserPresets.json")), 0);
}
