/*
 * Wraps POSIX file calls in helpers that turn a failure, a null path included, into a return
 * value; folder creation, removal and saving also report the errno text through Diagnose. Text is
 * loaded in chunks into the caller's string and saved through a temporary file that takes the
 * target's name only once complete. The questions about a path rest on stat or on its spelling
 * alone.
 */
#include "kzcommon/file_utils.h"

#include "kzcommon/diagnostics.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

std::atomic<BrowseForPathHook> g_browse{nullptr};

// write may take only part of the data, so the loop moves past what was taken; EINTR means a
// signal came before anything was written, and the call is repeated.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int FileExist(const char* path) {
    struct stat st{};
    return path && *path && ::stat(path, &st) == 0;
}

int IsDirectory(const char* path) {
    struct stat st{};
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int IsDriveValid(const char* path) {
    if (!path || !*path) return 0;
    // A relative path is judged by the current folder. An absolute one is cut at its second slash:
    // "/mnt/a/b" becomes "/mnt", while "/" stays whole.
    if (path[0] != '/') return IsDirectory(".");
    std::string top(path);
    size_t slash = top.find('/', 1);
    if (slash != std::string::npos) top.resize(slash);
    return IsDirectory(top.c_str());
}

int IsCapDevicePath(const char* path) {
    return path && std::strncmp(path, "dshow://", 8) == 0;
}

int IsNetworkPath(const char* path) {
    if (!path || IsCapDevicePath(path)) return 0;
    return std::strstr(path, "://") != nullptr || std::strncmp(path, "\\\\", 2) == 0;
}

int MakeDir(const char* path) {
    if (!path || !*path) return -1;
    std::string p(path);
    // Running up to p.size() makes the last part too, and starting at 1 avoids an empty name
    // before a leading slash: "/a/b" makes "/a", then "/a/b".
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != '/') continue;
        std::string part = p.substr(0, i);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            Diagnose("file: cannot create folder %s: %s", part.c_str(), std::strerror(errno));
            return -1;
        }
    }
    // EEXIST is also given for a plain file of that name, so the result needs this last check.
    return IsDirectory(path) ? 0 : -1;
}

int RemoveFile(const char* path, int retryMs) {
    if (!path || !*path) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(retryMs);
    while (true) {
        if (::unlink(path) == 0 || errno == ENOENT) return 0;
        // Tested after the attempt, so a retryMs of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            Diagnose("file: cannot remove %s: %s", path, std::strerror(errno));
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int64_t GetFileBytes(const char* path) {
    struct stat st{};
    if (!path || ::stat(path, &st) != 0) return -1;
    return st.st_size;
}

uint32_t GetFileKB(const char* path) {
    int64_t bytes = GetFileBytes(path);
    // Rounds down: 1023 bytes give 0, as does a missing file.
    return bytes > 0 ? static_cast<uint32_t>(bytes / 1024) : 0;
}

long long LoadTextFile(const char* path, std::string& buffer) {
    buffer.clear();
    if (!path) return -1;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char chunk[65536];
    while (true) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            buffer.clear();
            return -1;
        }
        if (n == 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return static_cast<long long>(buffer.size());
}

int SaveTextFile(const char* path, std::string_view text) {
    if (!path || !*path) return -1;
    // Beside the target, so the rename normally stays within one file system, which rename
    // requires.
    std::string temp = std::string(path) + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        Diagnose("file: cannot write %s: %s", path, std::strerror(errno));
        return -1;
    }
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    bool ok = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    // close stands first so that it runs even when writing failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path) != 0) {
        Diagnose("file: cannot write %s: %s", path, std::strerror(errno));
        ::unlink(temp.c_str());
        return -1;
    }
    return 0;
}

const std::string& GetAppPath() {
    static const std::string folder = ExecutableFolder();
    return folder;
}

void SetBrowseForPathHook(BrowseForPathHook hook) { g_browse = hook; }

int BrowseForPath(const char* title, std::string& path) {
    // One load into a local, so a hook replaced meanwhile cannot turn null between test and call.
    BrowseForPathHook hook = g_browse;
    return hook ? hook(title, path) : 0;
}
