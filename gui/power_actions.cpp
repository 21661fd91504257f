#include "gui/power_actions.h"

#include "core/host/logger.h"
#include "platform/subprocess.h"

#include <cstdlib>

namespace {

// systemctl returns as soon as logind has taken the request.
constexpr int kToolWaitMs = 30000;

// The desktop session this program runs in: the one logind named at log-in, else the caller's own.
std::string SessionName() {
    const char* id = std::getenv("XDG_SESSION_ID");
    return id && *id ? id : "self";
}

}  // namespace

std::vector<std::string> PowerActionCommand(int type) {
    switch (type) {
        case 0: return {"systemctl", "poweroff"};
        case 1: return {"systemctl", "hibernate"};
        case 2: return {"systemctl", "suspend"};
        case 3: return {"systemctl", "reboot"};
        case 4: return {"loginctl", "terminate-session", SessionName()};
        default: return {};
    }
}

int DoPowerAction(int type) {
    SubprocessSpec spec;
    spec.argv = PowerActionCommand(type);
    if (spec.argv.empty()) return -1;
    spec.stdio[0] = kNullStream;
    Subprocess tool;
    Logger logger;
    if (tool.Start(spec) != 0) {
        logger.Write(("Cannot run " + spec.argv[0]).c_str());
        return -1;
    }
    if (tool.Wait(kToolWaitMs) != 1 || tool.ExitCode() != 0) {
        logger.Write((spec.argv[0] + " " + spec.argv[1] + " failed").c_str());
        return -1;
    }
    return 0;
}
