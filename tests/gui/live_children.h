// The children of the test program that still run, whichever of its threads forked them.
#pragma once

#include "tests/support/run_program.h"

#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <string>
#include <vector>

inline std::vector<pid_t> LiveChildren() {
    std::vector<pid_t> children;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return children;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream file(std::string("/proc/self/task/") + entry->d_name + "/children");
        pid_t pid = 0;
        while (file >> pid)
            if (!ProcessGone(pid)) children.push_back(pid);
    }
    closedir(tasks);
    return children;
}
