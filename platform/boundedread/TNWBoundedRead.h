// Reading a file that lies where any program of the user may write (the preferences files, the
// preset files): only a regular file is read, it is opened without blocking (a named pipe or a
// device in its place never stalls the caller), and only up to a size bound; and a JSON text's
// nesting is checked before a parser sees it (copying, comparing and printing a JSON value recurse
// once per level, so a deep enough text would end the process on its stack).
//
// Threads: any thread; no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tnw::platform
{
enum class BoundedReadStatus
{
    ok,             ///< the whole file is in `bytes`
    missing,        ///< no file (or a folder on the way is missing)
    notRegularFile, ///< a folder, a named pipe, a device or a socket
    tooLarge,       ///< more than the bound
    unreadable      ///< it could not be opened or read (permissions, I/O error)
};

struct BoundedRead
{
    BoundedReadStatus status = BoundedReadStatus::missing;
    std::string bytes;
    /// For anything but ok and missing: why, in words ("cannot be read (Permission denied)").
    std::string problem;
};

/// The bytes of the regular file `path` when it holds at most `maxBytes`. Never blocks on open.
BoundedRead readBoundedFile(const std::string& path, std::size_t maxBytes);

/// True when no array or object in `text` opens more than `maxDepth` levels deep (brackets inside
/// strings do not count). Says nothing about whether the text is otherwise valid JSON.
bool jsonNestingWithin(std::string_view text, unsigned maxDepth) noexcept;

/// "1 MiB", "4 MiB", or a byte count where the bound is not a whole number of MiB.
std::string describeByteBound(std::size_t bytes);
} // namespace tnw::platform
