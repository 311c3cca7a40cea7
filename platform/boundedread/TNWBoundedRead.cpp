/*
 * Reads a regular file into memory up to a byte bound, and measures how deep the brackets of a
 * JSON text nest. readBoundedFile opens the path, refuses what is not a regular file or is already
 * too large, then reads until the system reports the end, so the size from fstat is only a first
 * guess. Each outcome is returned as a status, and most failures add words that describe the
 * cause. The descriptor closes itself on every return path.
 */
#include "platform/boundedread/TNWBoundedRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tnw::platform
{
namespace
{
BoundedRead failed(BoundedReadStatus status, std::string problem)
{
    BoundedRead result;
    result.status = status;
    result.problem = std::move(problem);
    return result;
}

std::string errorText(int error) { return std::strerror(error); }

// Owns one descriptor and closes it on destruction; a negative value from a failed open is kept
// and never closed. Copying is deleted because two owners would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};
} // namespace

BoundedRead readBoundedFile(const std::string& path, std::size_t maxBytes)
{
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a writer, for good.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
    {
        // Saved before any string is built, since later library calls may overwrite errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return failed(BoundedReadStatus::missing, {});
        return failed(BoundedReadStatus::unreadable, "cannot be read (" + errorText(error) + ")");
    }

    struct stat info
    {};
    if (::fstat(file.get(), &info) != 0)
        return failed(BoundedReadStatus::unreadable, "cannot be read (" + errorText(errno) + ")");
    // Must come before the first read: a named pipe without a writer gives 0 bytes at once and
    // would pass for an empty file.
    if (!S_ISREG(info.st_mode))
        return failed(BoundedReadStatus::notRegularFile,
                      S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file");
    const std::string tooLarge = "is larger than " + describeByteBound(maxBytes);
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes)
        return failed(BoundedReadStatus::tooLarge, tooLarge);

    // The size may change while it is read: at most one byte past the bound is ever taken.
    BoundedRead result;
    result.status = BoundedReadStatus::ok;
    // The spare byte lets an unchanged file end without growing the buffer: for 100 bytes the
    // buffer holds 101, the first read fills 100, and the next asks for 1 and gets 0.
    result.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;)
    {
        if (used == result.bytes.size())
        {
            if (used > maxBytes)
                return failed(BoundedReadStatus::tooLarge, tooLarge);
            // Grows by at least one byte, because used is at most maxBytes here; a read of length
            // 0 would look like the end of the file. From a full buffer of 1 byte the next size is
            // 4098, or maxBytes + 1 if that is smaller.
            result.bytes.resize(std::min(maxBytes + 1, used * 2 + 4096));
        }
        const ssize_t n = ::read(file.get(), result.bytes.data() + used, result.bytes.size() - used);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return failed(BoundedReadStatus::unreadable, "cannot be read (" + errorText(errno) + ")");
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    if (used > maxBytes)
        return failed(BoundedReadStatus::tooLarge, tooLarge);
    result.bytes.resize(used);
    return result;
}

// Scans once without recursion, so the check itself needs no deep stack. With maxDepth 1, "[1]"
// passes and "[[1]]" stops at its second bracket; with 0 every array or object is refused.
bool jsonNestingWithin(std::string_view text, unsigned maxDepth) noexcept
{
    unsigned depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text)
    {
        if (inString)
        {
            // An escape covers exactly the next character, so an escaped quote does not end the
            // string and a doubled backslash does not hide the quote after it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return true;
}

std::string describeByteBound(std::size_t bytes)
{
    // 1048576 gives "1 MiB", while 1572864 is no whole multiple and gives "1572864 bytes".
    constexpr std::size_t mebibyte = std::size_t(1) << 20;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}
} // namespace tnw::platform
