#include "sources/tool_start.h"

#include "core/child_process.h"

namespace {
constexpr int kStartCheckMs = 500;
}

bool DecoderStarted(CChildProcess& process) {
    if (process.Wait(kStartCheckMs) == 0) return true;
    int code = -1;
    return !process.GetExitCode(&code) && code == 0;
}
