/*
 * Turns the first terminating signal into a flag to be polled: exchange returns the old value, so
 * only a later signal takes the default path.
 */
#include "gui/terminate_signals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnTerminate(int signal) {
    if (g_requested.exchange(true)) {
        // A signal is blocked while its handler runs, so the raised one takes effect on return.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

void InstallTerminateSignals() {
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

bool TerminateRequested() { return g_requested; }
