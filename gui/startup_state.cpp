/*
 * Holds the process-wide start-up record, host record and GUI lock as function-local statics,
 * built on first use; ResetStartup renews the start-up record and the three atomics but leaves the
 * host record alone.
 */
#include "gui/startup_state.h"

#include "core/host/engine_host.h"

std::atomic<int32_t> ActionOnFinish{0};
std::atomic<bool> quitAfterRun{false};
std::atomic<int32_t> runningRow{0};

StartupState& TheStartup() {
    static StartupState state;
    return state;
}

void ResetStartup() {
    TheStartup() = StartupState{};
    ActionOnFinish = 0;
    quitAfterRun = false;
    runningRow = 0;
}

EngineHost& AppHost() {
    static EngineHost host;
    return host;
}

std::recursive_timed_mutex& GuiMutex() {
    static std::recursive_timed_mutex mutex;
    return mutex;
}
