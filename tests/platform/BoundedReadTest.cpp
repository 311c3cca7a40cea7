// Reading the files that any program of the user may write: what each kind of path gives (never
// waiting on a named pipe), the size bound to the byte, and the JSON nesting check with brackets
// inside strings.
#include "platform/boundedread/TNWBoundedRead.h"

#include "tests/support/FileTraps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tnw::platform;

namespace
{
/// A folder of this test alone in the temporary folder, removed with everything in it.
struct ScratchFolder
{
    ScratchFolder() : path(std::filesystem::temp_directory_path() / ("bounded-read-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
} // namespace

TEST(BoundedRead, WhatEachKindOfPathGives)
{
    const ScratchFolder folder;
    write(folder.file("small"), "{\"a\": 1}");
    write(folder.file("empty"), "");
    write(folder.file("at bound"), std::string(64, 'x'));
    write(folder.file("over bound"), std::string(65, 'x'));
    std::filesystem::create_directory(folder.file("folder"));
    struct Case
    {
        std::string path;
        BoundedReadStatus status;
        std::string bytes;
    };
    const Case cases[] = {
        {folder.file("small"), BoundedReadStatus::ok, "{\"a\": 1}"},
        {folder.file("empty"), BoundedReadStatus::ok, ""},
        {folder.file("at bound"), BoundedReadStatus::ok, std::string(64, 'x')},
        {folder.file("over bound"), BoundedReadStatus::tooLarge, ""},
        {folder.file("missing"), BoundedReadStatus::missing, ""},
        {folder.file("missing/below"), BoundedReadStatus::missing, ""},
        {folder.file("small/below"), BoundedReadStatus::missing, ""},
        {folder.file("folder"), BoundedReadStatus::notRegularFile, ""},
        {"/dev/zero", BoundedReadStatus::notRegularFile, ""},
    };
    for (const Case& c : cases)
    {
        const BoundedRead read = readBoundedFile(c.path, 64);
        EXPECT_EQ(read.status, c.status) << c.path;
        EXPECT_EQ(read.bytes, c.bytes) << c.path;
        EXPECT_EQ(read.problem.empty(), c.status == BoundedReadStatus::ok || c.status == BoundedReadStatus::missing)
            << c.path << ": " << read.problem;
    }
    EXPECT_EQ(readBoundedFile(folder.file("over bound"), 64).problem, "is larger than 64 bytes");
    EXPECT_EQ(readBoundedFile(folder.file("folder"), 64).problem, "is a folder, not a file");
    EXPECT_EQ(describeByteBound(std::size_t(4) << 20), "4 MiB");
}

TEST(BoundedRead, NamedPipeIsRefusedWithoutWaiting)
{
    const ScratchFolder folder;
    const tnwtest::NamedPipe pipe(folder.file("pipe"));
    ASSERT_TRUE(pipe.isMade());
    BoundedRead read;
    EXPECT_TRUE(pipe.finishesWithin([&] { read = readBoundedFile(pipe.path, 1 << 20); }));
    EXPECT_EQ(read.status, BoundedReadStatus::notRegularFile);
    EXPECT_EQ(read.problem, "is not a regular file");
}

TEST(BoundedRead, FileWithoutReadPermissionIsUnreadable)
{
    const ScratchFolder folder;
    const std::string path = folder.file("locked");
    write(path, "{}");
    ::chmod(folder.path.c_str(), 0755);
    ::chmod(path.c_str(), 0);
    EXPECT_TRUE(tnwtest::runUnprivileged([&] {
        const BoundedRead read = readBoundedFile(path, 1 << 20);
        return read.status == BoundedReadStatus::unreadable && read.problem == "cannot be read (Permission denied)";
    }));
}

TEST(BoundedRead, NestingIsCountedOutsideStringsOnly)
{
    struct Case
    {
        const char* text;
        unsigned maxDepth;
        bool within;
    };
    const Case cases[] = {
        {"[[1]]", 2, true},
        {"[[[1]]]", 2, false},
        {"{\"a\": {\"b\": [1]}}", 3, true},
        {"{\"a\": {\"b\": [1]}}", 2, false},
        {"[1], [2], [3]", 1, true},      // siblings do not add up
        {"[\"[[[[{{{{\"]", 1, true},     // brackets inside a string
        {"[\"\\\"[[[[\"]", 1, true},     // an escaped quote does not end the string
        {"[\"\\\\\", [[1]]]", 2, false}, // an escaped backslash does: the brackets after it count
        {"]]]][[", 2, true},             // closing brackets never go below zero
        {"\"[[[", 0, true},              // an unterminated string hides the rest
        {"", 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonNestingWithin(c.text, c.maxDepth), c.within) << c.text << " within " << c.maxDepth;
    EXPECT_TRUE(jsonNestingWithin(tnwtest::nestedJson(64), 64));
    EXPECT_FALSE(jsonNestingWithin(tnwtest::nestedJson(65), 64));
    EXPECT_FALSE(jsonNestingWithin(tnwtest::nestedJson(100000), 64));
}
