#include "gui/external_player.h"

#include "core/prefs/pref_access.h"
#include "platform/subprocess.h"

#include <memory>
#include <thread>

namespace {

constexpr int kReapIntervalMs = 60000;

}  // namespace

int OpenInExternalPlayer(const std::string& file) {
    const char* path = GetPrefString("overall.preview.extPlayerPath");
    return StartDetachedPlayer(path && *path ? path : "xdg-open", file) > 0 ? 0 : -1;
}

int StartDetachedPlayer(const std::string& program, const std::string& file) {
    SubprocessSpec spec;
    // A name that begins with '-' would be read as an option.
    spec.argv = {program, file.starts_with("-") ? "./" + file : file};
    return StartDetachedProgram(std::move(spec));
}

int StartDetachedProgram(SubprocessSpec spec) {
    spec.stdio[0] = kNullStream;
    spec.diesWithParent = false;
    auto player = std::make_shared<Subprocess>();
    if (player->Start(spec) != 0) return -1;
    const int pid = player->pid();
    // Reaped when it ends, however long the user watches.
    std::thread([player] {
        while (player->Wait(kReapIntervalMs) == 0) {
        }
    }).detach();
    return pid;
}
