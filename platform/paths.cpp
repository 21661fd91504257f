/*
 * Builds folder names from the environment and from /proc, with fallbacks when a source is
 * missing. Results pass through WithSlash or are cut after a slash, so callers can append a file
 * name directly.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string FromEnv(const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v ? std::string(v) : std::string();
}

}  // namespace

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "./";
    // readlink writes no terminator, so the length must come from n.
    std::string path(buffer, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

std::string UserConfigBase() {
    std::string base = FromEnv("XDG_CONFIG_HOME");
    if (base.empty()) {
        std::string home = FromEnv("HOME");
        base = (home.empty() ? std::string("/tmp") : home) + "/.config";
    }
    return WithSlash(base);
}

std::string UserConfigFolder() { return WithSlash(UserConfigBase() + "velquarion"); }

std::string TempFolder() {
    std::string dir = FromEnv("TMPDIR");
    return WithSlash(dir.empty() ? std::string("/tmp") : dir);
}
