// How many threads of this process bear the folder watcher's name, read from /proc.
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

namespace gui_test {

inline int WatcherThreads() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* e = readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            if (std::getline(comm, name) && name == "folder-watcher") ++count;
        }
        closedir(tasks);
    }
    return count;
}

}  // namespace gui_test
