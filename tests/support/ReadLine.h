// One line of a child process's output, read from a pipe with a deadline (POSIX), for the tests
// that start a program and wait for what it prints.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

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
