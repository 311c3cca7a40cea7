// Writing a file the user keeps (the user preset file, the preferences, the Standalone's session)
// whole or not at all. The bytes go to a temporary file in the same folder; every write is
// checked (a short write goes on with the rest, a write that fails or gives nothing ends it), the
// file is flushed to the disk and its size checked, and only then is it renamed over the old file
// and the folder synced. On any failure the old file stays byte for byte and the temporary file is
// removed. A file that replaces another keeps its permissions; a new one gets the process's
// default (0666 less the umask).
//
// The temporary file is named "." + the file's name + ".tmp-" + six random characters, and its
// writer holds an exclusive advisory lock on it until it is renamed or removed, so that a
// temporary file left by a killed process (whose lock went with it) can be told from one that is
// being written: removeLeftoverTemporaries removes only the former, only of that one file's
// name, only in its folder.
//
// Threads: any thread; no shared state but the test seam, which tests set while nothing writes.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace tnw::platform
{
/// Why a write failed, in the groups the user is told about.
enum class WriteFailure
{
    none,
    diskFull,     ///< no room left on the disk, or the user's quota is used up
    notPermitted, ///< the folder or the file may not be written
    readOnly,     ///< the disk is mounted read-only
    deviceError,  ///< the disk reported an input/output error
    incomplete,   ///< the file did not come out whole (a write gave nothing, the size is off)
    noFolder,     ///< the folder is missing, or something else stands in its place
    other         ///< any other error the system reported
};

/// What a write gave.
struct WholeFileWrite
{
    WriteFailure failure = WriteFailure::none;
    /// errno of the step that failed; 0 when it failed without one (a write that gave nothing).
    int error = 0;
    /// The step that failed, for the log ("writing the temporary file").
    std::string step;

    bool written() const noexcept { return failure == WriteFailure::none; }
    explicit operator bool() const noexcept { return written(); }
    /// One sentence for the user, an interface text looked up by its English ("The disk is full.");
    /// empty when the file was written.
    std::string reason() const;
    /// For the log: the reason and the system's own words ("The disk is full. (writing the
    /// temporary file: No space left on device)"); empty when the file was written.
    std::string detail() const;
};

/// The reason sentence of each failure (empty for none): the interface texts' keys.
std::string describeWriteFailure(WriteFailure failure);

/// Replaces the file at `path` with `bytes` as the header says. With `createFolders`, missing
/// folders on the way are made first (0777 less the umask).
WholeFileWrite writeWholeFile(const std::string& path, std::string_view bytes, bool createFolders = false);

/// Whether `name` (a file name without its folder) is a temporary name of the file named
/// `fileName`.
bool isTemporaryNameOf(std::string_view name, std::string_view fileName) noexcept;

/// Removes, from the folder of `path`, the temporary files of that file that no writer holds (left
/// by a process that was killed or crashed while it wrote). Only regular files of exactly that
/// name pattern are touched. Returns how many were removed.
int removeLeftoverTemporaries(const std::string& path);

/// Tests: makes the writes of files whose path ends with `pathEnd` fail as a disk does, while it
/// lives. The writes into the temporary file accept `room` bytes in all: the write that reaches the
/// limit is cut short there (a short write) and the next one fails with `error` (ENOSPC: a full
/// disk; 0: it gives nothing, as no disk should). `maxPerCall` cuts every write to at most that
/// many bytes (short writes that a correct writer simply continues). `syncError`, when not 0, makes
/// flushing the file to the disk fail with it. One seam at a time.
struct WriteFault
{
    std::string pathEnd;
    std::size_t room = std::numeric_limits<std::size_t>::max();
    int error = 28; // ENOSPC
    std::size_t maxPerCall = std::numeric_limits<std::size_t>::max();
    int syncError = 0;
};

class ScopedWriteFault
{
public:
    explicit ScopedWriteFault(WriteFault fault);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};
} // namespace tnw::platform
