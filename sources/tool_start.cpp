#include "sources/tool_start.h"

#include "core/child_process.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"

bool StartDecoder(CChildProcess& process, StartWay way, const std::string& line, int& writeFd, int waitMs) {
    const bool started = way == StartWay::Spawn ? process.Spawn(line.c_str(), nullptr, nullptr, {writeFd})
                                                : process.Run(line.c_str(), nullptr, {writeFd});
    CloseFd(writeFd);
    if (!started) return false;
    if (process.Wait(waitMs) == 0) return true;
    int code = -1;
    return !process.GetExitCode(&code) && code == 0;
}

std::string CommandSeconds(int32_t milliseconds) {
    return FormatGeneral(static_cast<float>(milliseconds) / 1000.0f);
}
