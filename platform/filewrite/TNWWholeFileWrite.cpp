/*
 * Replaces a file by writing a locked temporary beside it and renaming that over the old name, and
 * clears away temporaries whose writer is gone. writeWholeFile runs the steps in a fixed order:
 * create and lock, set permissions, write, flush, check the size, rename, sync the folder. A
 * failure before the rename returns early, and the destructor of Temporary then removes the
 * unfinished file. The advisory lock is what writers and the clean-up use to keep out of each
 * other's way. The only state in the process is the test fault, which a mutex guards.
 */
#include "platform/filewrite/TNWWholeFileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tnw::platform
{
namespace
{
// Used both to build temporary names and to recognise them, so the two stay in step. Changing it
// leaves files with the earlier infix unrecognised by the clean-up.
constexpr std::string_view temporaryInfix = ".tmp-";
constexpr std::size_t randomLength = 6; // mkostemp's XXXXXX

std::mutex& faultMutex()
{
    static std::mutex m;
    return m;
}

// Callers hold faultMutex while they use the reference.
std::optional<WriteFault>& activeFault()
{
    static std::optional<WriteFault> fault;
    return fault;
}

/// The test seam for `path`, if one is set for it.
std::optional<WriteFault> faultFor(const std::string& path)
{
    // The lock covers the comparison and the copy that is returned, so the caller can write
    // without holding it. The length test comes first because the subtraction would wrap for a
    // path shorter than pathEnd; an empty pathEnd matches every path.
    const std::lock_guard<std::mutex> lock(faultMutex());
    const std::optional<WriteFault>& fault = activeFault();
    if (!fault || path.size() < fault->pathEnd.size()
        || path.compare(path.size() - fault->pathEnd.size(), fault->pathEnd.size(), fault->pathEnd) != 0)
        return std::nullopt;
    return fault;
}

WriteFailure failureOf(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
        return WriteFailure::diskFull;
    case EACCES:
    case EPERM:
        return WriteFailure::notPermitted;
    case EROFS:
        return WriteFailure::readOnly;
    case EIO:
        return WriteFailure::deviceError;
    case ENOENT:
    case ENOTDIR:
        return WriteFailure::noFolder;
    default:
        return WriteFailure::other;
    }
}

// Takes the errno by value, so callers can pass errno directly: it is read before the destructor
// of Temporary calls unlink and close, which may change it.
WholeFileWrite failed(const char* step, int error)
{
    WholeFileWrite result;
    result.failure = failureOf(error);
    result.error = error;
    result.step = step;
    return result;
}

// Leaves error at 0, so detail() adds no system text.
WholeFileWrite incomplete(const char* step)
{
    WholeFileWrite result;
    result.failure = WriteFailure::incomplete;
    result.step = step;
    return result;
}

/// The file permissions a new file gets: 0666 less the process's umask, read without changing it.
mode_t newFileMode()
{
    // Used when the status file or its Umask line cannot be read; it gives new files 0644.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, "Umask:", 6) == 0)
            {
                // The value is octal: "0022" after the label becomes 022, and 0666 less that is
                // 0644.
                mask = mode_t(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// "a/b.txt" gives "a" and "b.txt", "b.txt" gives "." and "b.txt", and "/b.txt" gives "/" and
// "b.txt". A path that ends in a slash gives an empty name, which writeWholeFile refuses.
void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool makeFolders(const std::string& folder)
{
    // Makes each leading part in turn, parents first: "/a/b" tries "/a", then "/a/b". The search
    // starts at 1 so that a leading slash does not yield an empty part, and parts that already
    // exist are passed over.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

/// An open temporary file that is removed again unless it was renamed into place.
class Temporary
{
public:
    ~Temporary()
    {
        if (fd >= 0)
        {
            // The name is removed while the lock is still held. After a rename the old name is no
            // longer ours, so only the descriptor is closed.
            if (!renamed)
                ::unlink(path.c_str());
            ::close(fd);
        }
    }

    /// Creates and locks a fresh temporary file for `folder`/`name`; the errno on failure.
    int create(const std::string& folder, const std::string& name)
    {
        // A start-up clean-up of another process may take a file between its creation and our
        // lock and remove it: then it is no longer ours, and another name is tried.
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            // Built anew for each attempt, because mkostemp overwrites the six X characters. The
            // file lies in the target's folder since rename cannot cross file systems.
            std::string pattern = folder + "/." + name + std::string(temporaryInfix) + "XXXXXX";
            const int made = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (made < 0)
                return errno;
            while (::flock(made, LOCK_EX) != 0 && errno == EINTR)
            {
            }
            struct stat opened
            {
            }, named{};
            // Checks that the name still leads to the file that was locked. Inode numbers are
            // unique only within one device, so both are compared.
            if (::fstat(made, &opened) == 0 && ::stat(pattern.c_str(), &named) == 0 && opened.st_ino == named.st_ino
                && opened.st_dev == named.st_dev)
            {
                fd = made;
                path = std::move(pattern);
                return 0;
            }
            ::close(made);
        }
        return EEXIST;
    }

    // Stays -1 until create succeeds, which tells the destructor that there is nothing to remove
    // or close.
    int fd = -1;
    std::string path;
    bool renamed = false;
};

/// write(2) through the test seam. `written` counts what the seam let through so far.
ssize_t writeSome(int fd, const char* data, std::size_t size, const std::optional<WriteFault>& fault,
                  std::size_t& written)
{
    if (!fault)
        return ::write(fd, data, size);
    // With room 10 and maxPerCall 4, a 16-byte file goes out as 4, 4 and 2 bytes, and the next
    // call fails. A file of exactly 10 bytes succeeds, as no further call is made.
    size = std::min(size, fault->maxPerCall);
    if (written >= fault->room)
    {
        if (fault->error == 0)
            return 0;
        errno = fault->error;
        return -1;
    }
    size = std::min(size, fault->room - written);
    const ssize_t n = ::write(fd, data, size);
    if (n > 0)
        written += std::size_t(n);
    return n;
}
} // namespace

std::string describeWriteFailure(WriteFailure failure)
{
    // There is no default case, so a compiler can warn when a new failure has no sentence here.
    switch (failure)
    {
    case WriteFailure::none:
        return {};
    case WriteFailure::diskFull:
        return "The disk is full.";
    case WriteFailure::notPermitted:
        return "Writing there is not permitted.";
    case WriteFailure::readOnly:
        return "The disk is read-only.";
    case WriteFailure::deviceError:
        return "The disk reported an error.";
    case WriteFailure::incomplete:
        return "The file could not be written whole.";
    case WriteFailure::noFolder:
        return "Its folder is missing.";
    case WriteFailure::other:
        break;
    }
    return "The file could not be written.";
}

std::string WholeFileWrite::reason() const { return describeWriteFailure(failure); }

std::string WholeFileWrite::detail() const
{
    if (written())
        return {};
    std::string text = reason() + " (" + step;
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    return text + ")";
}

WholeFileWrite writeWholeFile(const std::string& path, std::string_view bytes, bool createFolders)
{
    std::string folder, name;
    splitPath(path, folder, name);
    if (name.empty())
        return failed("naming the file", EISDIR);
    if (createFolders && !makeFolders(folder))
        return failed("creating its folder", errno);

    Temporary temporary;
    if (const int error = temporary.create(folder, name); error != 0)
        return failed("creating the temporary file", error);

    // A file that replaces another keeps its permissions.
    struct stat old
    {};
    // The mask keeps the permission bits and drops the file type. fchmod ignores the umask, so
    // newFileMode has to subtract it itself.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : newFileMode();
    // mkostemp creates the file with 0600; without this step the finished file would be open to
    // its owner alone.
    if (::fchmod(temporary.fd, mode) != 0)
        return failed("setting the temporary file's permissions", errno);

    // Fetched once, so the whole write follows the same fault setting.
    const std::optional<WriteFault> fault = faultFor(path);
    std::size_t seamWritten = 0;
    // Continues after a short write: if 4 of 10 bytes were taken, the next call starts at offset 4
    // with 6 left. Empty input skips the loop and still puts an empty file in place.
    for (std::size_t done = 0; done < bytes.size();)
    {
        const ssize_t n = writeSome(temporary.fd, bytes.data() + done, bytes.size() - done, fault, seamWritten);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return failed("writing the temporary file", errno);
        }
        // Without this exit a write that keeps giving 0 would repeat forever.
        if (n == 0)
            return incomplete("writing the temporary file");
        done += std::size_t(n);
    }

    if (fault && fault->syncError != 0)
        return failed("flushing the temporary file to the disk", fault->syncError);
    // Has to precede the rename: otherwise a system crash could leave the final name on a file
    // whose contents never reached the disk.
    if (::fsync(temporary.fd) != 0)
        return failed("flushing the temporary file to the disk", errno);

    struct stat written
    {};
    if (::fstat(temporary.fd, &written) != 0)
        return failed("checking the temporary file", errno);
    if (written.st_size < 0 || std::size_t(written.st_size) != bytes.size())
        return incomplete("checking the temporary file's size");

    // Renamed while still locked, so that no clean-up takes it on the way.
    if (::rename(temporary.path.c_str(), path.c_str()) != 0)
        return failed("renaming the temporary file into place", errno);
    // Set only after the rename succeeded; from here the destructor just closes the descriptor,
    // which releases the lock.
    temporary.renamed = true;

    // The file is in place; syncing the folder makes the rename itself survive a crash of the
    // system. A folder that cannot be synced changes nothing of what was written.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        (void)::fsync(folderFd);
        ::close(folderFd);
    }
    // A default result has failure none, which means written.
    return {};
}

bool isTemporaryNameOf(std::string_view name, std::string_view fileName) noexcept
{
    // For "a.txt" the prefix is 1 + 5 + 5 = 11 characters, so a matching name such as
    // ".a.txt.tmp-Ab3dE9" has 17.
    const std::size_t prefix = 1 + fileName.size() + temporaryInfix.size();
    // The length is compared before any indexing: it keeps name[0] and the substr calls in range,
    // and substr would throw out of this noexcept function otherwise.
    if (fileName.empty() || name.size() != prefix + randomLength || name[0] != '.'
        || name.substr(1, fileName.size()) != fileName
        || name.substr(1 + fileName.size(), temporaryInfix.size()) != temporaryInfix)
        return false;
    for (const char c : name.substr(prefix))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

int removeLeftoverTemporaries(const std::string& path)
{
    std::string folder, name;
    splitPath(path, folder, name);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return 0;
    // Belongs to the directory stream and is closed by closedir. Opening and unlinking relative to
    // it keeps both in the folder being listed, even if that folder is renamed meanwhile.
    const int folderFd = ::dirfd(directory);
    int removed = 0;
    while (const dirent* entry = ::readdir(directory))
    {
        if (!isTemporaryNameOf(entry->d_name, name))
            continue;
        // Opened without following a link; only a regular file whose lock no writer holds is a
        // leftover.
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info
        {};
        // The lock attempt does not wait, so a file being written is left alone. Once gained, the
        // lock is held across the unlink; a writer waiting for it in create then finds its name
        // gone and tries another.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            if (::unlinkat(folderFd, entry->d_name, 0) == 0)
                ++removed;
        ::close(fd);
    }
    ::closedir(directory);
    return removed;
}

ScopedWriteFault::ScopedWriteFault(WriteFault fault)
{
    const std::lock_guard<std::mutex> lock(faultMutex());
    activeFault() = std::move(fault);
}

// Clears the fault instead of restoring an earlier one, so nested instances would end the outer
// one's effect too.
ScopedWriteFault::~ScopedWriteFault()
{
    const std::lock_guard<std::mutex> lock(faultMutex());
    activeFault().reset();
}
} // namespace tnw::platform
