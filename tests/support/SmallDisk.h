// A small disk that fills up, for the tests of the code that writes the user's files: a tmpfs of
// its own size mounted on a fresh folder while the object lives (root only: the tests run as root
// under tools/test.sh), with `fillLeaving` taking up all but a given number of bytes of it. As any
// other user it mounts nothing (`mounted()` false), and the tests fall back to the writer's seam
// (TNWWholeFileWrite.h), which fails the writes as a full disk does.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tnwtest
{
class SmallDisk
{
public:
    explicit SmallDisk(std::size_t bytes = 256 * 1024)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "small-disk-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        path = pattern;
        if (::geteuid() != 0)
            return;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        isMounted = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }

    ~SmallDisk()
    {
        if (isMounted)
            ::umount2(path.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }

    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return isMounted; }

    /// Bytes the disk still takes.
    std::size_t freeBytes() const
    {
        struct statvfs info
        {};
        if (::statvfs(path.c_str(), &info) != 0)
            return 0;
        return std::size_t(info.f_bavail) * std::size_t(info.f_frsize);
    }

    /// Fills the disk with a file of its own until at most `bytes` are left (in whole pages).
    void fillLeaving(std::size_t bytes)
    {
        std::ofstream filler(path + "/.filler", std::ios::binary | std::ios::app);
        const std::string page(4096, 'f');
        while (freeBytes() > bytes && filler.write(page.data(), std::streamsize(page.size())))
            filler.flush();
    }

    std::string path;

private:
    bool isMounted = false;
};
} // namespace tnwtest
