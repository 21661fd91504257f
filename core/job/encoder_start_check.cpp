#include "core/job/encoder_start_check.h"

#include "core/tools/child_process.h"
#include "kzcommon/value_utils.h"

#include <sys/ioctl.h>

#include <chrono>
#include <thread>

namespace {

// The bytes a pipe holds, asked through its write end; 0 when it cannot be told.
int UnreadBytes(int writeFd) {
    int unread = 0;
    return writeFd >= 0 && ioctl(writeFd, FIONREAD, &unread) == 0 ? unread : 0;
}

// A pipe has no event for having been emptied: it is looked at in steps this long.
constexpr int kDrainStepMs = 1;

}  // namespace

bool EncoderTookInput(CChildProcess& process, int writeFd, int64_t deadline) {
    for (;;) {
        const bool running = process.Wait(0) == 0;
        if (UnreadBytes(writeFd) == 0) return true;
        if (!running) return false;
        if (GetTime() >= deadline) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kDrainStepMs));
    }
}
