// How busy the threads of this process are, read from /proc/self/task: each thread's name and its
// context switches (a voluntary one is the thread going to sleep; each wake-up that follows is one
// more). The idle test and the plug-in benchmark use it to see a thread that should sleep waking.
//
// Linux only. Threads: any.
#pragma once

#include <dirent.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ThreadActivity
{
struct Thread
{
    pid_t tid = 0;
    std::string name;          ///< cut to 15 characters by the kernel
    long long voluntary = 0;   ///< voluntary_ctxt_switches
    long long involuntary = 0; ///< nonvoluntary_ctxt_switches
};

inline std::vector<Thread> threads()
{
    std::vector<Thread> result;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return result;
    while (const dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        Thread t;
        t.tid = pid_t(std::stol(entry->d_name));
        std::ifstream comm(base + "/comm");
        std::getline(comm, t.name);
        std::ifstream status(base + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                t.voluntary = std::stoll(line.substr(line.find(':') + 1));
            else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                t.involuntary = std::stoll(line.substr(line.find(':') + 1));
        result.push_back(t);
    }
    closedir(dir);
    return result;
}

/// The first thread whose name is `name` (as the kernel keeps it: at most 15 characters).
inline std::optional<Thread> threadNamed(const std::string& name)
{
    for (const Thread& t : threads())
        if (t.name == name.substr(0, 15))
            return t;
    return std::nullopt;
}
} // namespace ThreadActivity
