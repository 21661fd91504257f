#include "platform/process_control.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Applies one per-thread setting to every thread, again for threads started
// meanwhile, until a pass finds no new ones. 0, or -errno of the first refusal.
template <typename Apply>
int ForEachThread(pid_t pid, Apply apply) {
    std::set<long> done;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    for (int pass = 0; pass < 4; ++pass) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) return done.empty() ? -ESRCH : 0;
        bool found = false;
        int result = 0;
        while (dirent* entry = readdir(dir)) {
            char* end = nullptr;
            long tid = std::strtol(entry->d_name, &end, 10);
            if (tid <= 0 || *end || done.count(tid)) continue;
            found = true;
            done.insert(tid);
            // A thread that ended meanwhile needs nothing.
            if (apply(static_cast<pid_t>(tid)) != 0 && errno != ESRCH && !result) result = -errno;
        }
        closedir(dir);
        if (result) return result;
        if (!found) break;
    }
    return done.empty() ? -ESRCH : 0;
}

}  // namespace

int SetProcessNice(pid_t pid, int nice) {
    return ForEachThread(pid, [nice](pid_t tid) { return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice); });
}

int SetProcessAffinity(pid_t pid, uint64_t mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (uint64_t{1} << cpu)) CPU_SET(cpu, &set);
    return ForEachThread(pid, [&set](pid_t tid) { return sched_setaffinity(tid, sizeof set, &set); });
}

int SetThreadNice(pid_t tid, int nice) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0 ? 0 : -errno;
}
