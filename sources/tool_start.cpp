#include "sources/tool_start.h"

#include "core/child_process.h"

bool DecoderStarted(CChildProcess& process, int waitMs) {
    if (process.Wait(waitMs) == 0) return true;
    int code = -1;
    return !process.GetExitCode(&code) && code == 0;
}
