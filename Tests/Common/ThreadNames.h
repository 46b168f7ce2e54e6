#pragma once

// Threads of this process by name, from /proc/self/task/*/comm.

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

inline int CountThreadsNamedNow(const std::string& name)
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string line;
            if (std::getline(comm, line) && line == name)
                ++count;
        }
        closedir(tasks);
    }
    return count;
}

// The count once it reaches expected, retried for up to a second: a new thread names itself once
// running, and a joined one stays listed for a moment after the join returns (the kernel wakes
// the joiner before it takes the thread off the task list).
inline int CountThreadsNamed(const std::string& name, int expected)
{
    int count = CountThreadsNamedNow(name);
    for (int attempt = 0; attempt < 1000 && count != expected; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountThreadsNamedNow(name);
    }
    return count;
}
