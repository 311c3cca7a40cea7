// Child processes for the tests that start a program (an X server of their own, the test program
// in a child mode): a spawned process killed and reaped at the end, one line of its output read
// with a deadline, an Xvfb that reports its display, an environment with one variable replaced
// (POSIX).
#pragma once

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

/// A process started with posix_spawn (no allocation between fork and exec in a threaded
/// program); killed and reaped when it is still running at the end.
struct Spawned
{
    pid_t pid = -1;
    ~Spawned() { stop(SIGKILL); }
    void stop(int signal)
    {
        if (pid > 0)
        {
            kill(pid, signal);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    /// The exit status, or -1 when the process has not ended within `seconds`.
    int waitForExit(int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
};

/// A whole line from `fd` within `seconds`, without its newline; empty when none came whole before
/// the time ran out or the pipe closed.
inline std::string readLine(int fd, int seconds)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0)
            continue;
        char c = 0;
        if (read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line += c;
    }
    return {};
}

/// Starts the X server `xvfb` (the program's path) with `options` after its display report
/// (`-displayfd`) as `server`, its standard error dropped; the display it took (":N"), or empty
/// when it did not start within 30 s.
inline std::string startXvfb(const std::string& xvfb, const std::vector<std::string>& options, Spawned& server)
{
    int displayPipe[2];
    if (pipe(displayPipe) != 0)
        return {};
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(displayPipe[1])};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const bool started = posix_spawn(&server.pid, xvfb.c_str(), &files, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    if (!started)
        server.pid = -1;
    close(displayPipe[1]);
    const std::string number = started ? readLine(displayPipe[0], 30) : std::string();
    close(displayPipe[0]);
    return number.empty() ? std::string() : ":" + number;
}

/// This process's environment without DISPLAY, plus `added` ("NAME=value"), as posix_spawn takes it
/// (`pointers`, valid while the object lives).
struct ChildEnvironment
{
    explicit ChildEnvironment(const std::string& added)
    {
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0)
                strings.emplace_back(*e);
        strings.push_back(added);
        for (auto& s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    std::vector<std::string> strings;
    std::vector<char*> pointers;
};
