// Files that trap a careless reader, for the tests of the code that reads the preferences, preset
// and translations files:
// - NamedPipe: a named pipe where a file is expected. Opening it for reading in the usual way waits
//   for a writer, for good; `finishesWithin` runs a call on its own thread and, if the call is
//   still running after the time given, opens the pipe for writing once so that a reader blocked
//   on it is released: a test of such code then fails instead of hanging.
// - runUnprivileged: runs a check as the user "nobody" (in a child process) when the tests run as
//   root, so that permission bits (a file of mode 000) stop the reader as they stop a user.
// - nestedJson: a JSON text nested `depth` levels deep; fileBytes: what a file holds, to show it
//   was left as it was.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tnwtest
{
class NamedPipe
{
public:
    /// Makes a named pipe at `path` (anything there is removed first).
    explicit NamedPipe(std::string path) : path(std::move(path))
    {
        ::unlink(this->path.c_str());
        made = ::mkfifo(this->path.c_str(), 0666) == 0;
    }
    ~NamedPipe() { ::unlink(path.c_str()); }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool isMade() const { return made; }

    /// Runs `call` and tells whether it returned within `seconds`. A call still running then is
    /// released (a reader blocked on the pipe reads an empty file) and waited for.
    bool finishesWithin(const std::function<void()>& call, double seconds = 5.0) const
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            call();
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool inTime = done;
        while (!done)
        {
            // Succeeds only while a reader waits; opening and closing gives it an end of file.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
        return inTime;
    }

    const std::string path;

private:
    bool made = false;
};

/// The uid and gid the unprivileged checks run under.
inline constexpr uid_t nobodyId = 65534;

/// Runs `check` where permission bits apply: directly when this process is not root, else in a
/// child process that has given up root for "nobody". Returns what `check` returned (false when the
/// child could not give up root). The child must not rely on anything but plain system calls and
/// the code under test: it runs with this process's memory but one thread.
inline bool runUnprivileged(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(nobodyId) == 0 && ::setuid(nobodyId) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The exact bytes of the file at `path` (empty when it cannot be read).
inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// `depth` opening brackets of alternating kinds around a number, closed again.
inline std::string nestedJson(unsigned depth)
{
    std::string open, close;
    for (unsigned i = 0; i < depth; ++i)
    {
        open += i % 2 == 0 ? "[" : "{\"d\":";
        close += i % 2 == 0 ? ']' : '}';
    }
    return open + "1" + std::string(close.rbegin(), close.rend());
}
} // namespace tnwtest
