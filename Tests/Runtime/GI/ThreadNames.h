/*
 * Takes a momentary count by listing the process's task folder and comparing each thread's whole
 * name.
 */
#pragma once

// Threads of this process by name, from /proc/self/task/*/comm.

#include <dirent.h>
#include <fstream>
#include <string>

inline int CountThreadsNamed(const std::string& name)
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
            // Linux keeps at most 15 characters of a thread name, so a longer argument matches
            // nothing; "EnlightenWorker" is exactly 15.
            if (std::getline(comm, line) && line == name)
                ++count;
        }
        closedir(tasks);
    }
    return count;
}
