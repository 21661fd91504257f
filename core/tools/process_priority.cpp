/*
 * Turns one preference into a priority class for child processes and a nice value for threads; the
 * two switches number their levels differently, so a change to one does not carry over.
 */
#include "core/tools/process_priority.h"

#include "core/tools/child_process.h"
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "platform/process_control.h"

uint32_t GetProcessPriorityClass() {
    switch (GetPrefInt("overall.generic.priority")) {
    case 1: return IdlePriorityClass;
    case 2:
    case 3: return BelowNormalPriorityClass;
    case 4: return NormalPriorityClass;
    case 5: return AboveNormalPriorityClass;
    default: return GetEngineHost().processorCount > 2 ? NormalPriorityClass : BelowNormalPriorityClass;
    }
}

namespace {

// Thread priorities as nice values, on the same scale as the classes.
constexpr int kLowestNice = 19;
constexpr int kBelowNormalNice = 10;
constexpr int kNormalNice = 0;
constexpr int kAboveNormalNice = -5;

}  // namespace

// Setting 3 gives nice 0 here but the below-normal class above; setting 4 gives -5 here but the
// normal class there.
int SetThreadPriorityFromPrefs(pid_t thread) {
    int nice = kBelowNormalNice;
    switch (GetPrefInt("overall.generic.priority")) {
    case 0: return 0;
    case 1: nice = kLowestNice; break;
    case 3: nice = kNormalNice; break;
    case 4: nice = kAboveNormalNice; break;
    default: break;
    }
    return SetThreadNice(thread, nice);
}
