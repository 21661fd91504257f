#include "gui/current_task.h"

#include <atomic>

namespace {
std::atomic<CurrentTaskErrorSource> g_source{nullptr};
}

void SetCurrentTaskErrorSource(CurrentTaskErrorSource source) { g_source = source; }

bool GetCurrentTaskError(int32_t* errorCode) {
    CurrentTaskErrorSource source = g_source.load();
    int32_t code = 0;
    if (!source || !source(&code)) return false;
    if (errorCode) *errorCode = code;
    return true;
}
