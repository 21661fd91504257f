/*
 * Wraps file system calls so that a check and the action it guards are one step wherever possible.
 * New names are claimed by calls that fail if the name exists, not by looking first. The
 * operations that work in two steps, copy or link and then unlink, take back the new name when the
 * second step fails. Type checks use lstat through LinkStat, so a symbolic link is judged as a
 * link and not as its target.
 */
#include "core/files/file_moves.h"

#include "core/host/logger.h"
#include "kzcommon/file_utils.h"
#include "platform/pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

bool LinkStat(const std::string& path, struct stat* st) { return !path.empty() && ::lstat(path.c_str(), st) == 0; }

}  // namespace

bool IsRegularFile(const std::string& path) {
    struct stat st{};
    return LinkStat(path, &st) && S_ISREG(st.st_mode);
}

// Uses stat, which follows links, so a link and its target count as the same file.
bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a{}, b{};
    if (first.empty() || second.empty() || ::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int RemoveRegularFile(const std::string& path, int retryMs) {
    struct stat st{};
    if (!LinkStat(path, &st)) return errno == ENOENT ? 0 : -1;
    if (!S_ISREG(st.st_mode)) {
        Logger().Log("file: " + path + " is not a regular file and is left alone");
        return -1;
    }
    return RemoveFile(path.c_str(), retryMs);
}

int MoveFileNoReplace(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return -1;
    // The kernel tests the target and renames in one step, so a file created there meanwhile is
    // not lost.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EINVAL) {
        // A file system without the no-replace flag: a hard link refuses an existing target just as well.
        if (::link(from.c_str(), to.c_str()) != 0) return -1;
        // If the old name cannot be removed, the new link is dropped again and the file keeps its
        // original name.
        if (::unlink(from.c_str()) == 0) return 0;
        ::unlink(to.c_str());
        return -1;
    }
    // Only a move between file systems goes on to copying; an existing target (EEXIST), for one,
    // ends here.
    if (errno != EXDEV || !IsRegularFile(from)) return -1;
    std::error_code error;
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error)) return -1;
    if (::unlink(from.c_str()) == 0) return 0;
    ::unlink(to.c_str());  // the copy is ours: the original stays where it was
    return -1;
}

int CopyFileReplacing(const std::string& from, const std::string& to) {
    if (!IsRegularFile(from)) return -1;
    struct stat st{};
    // A missing target passes, but a symbolic link is refused, as overwriting would write through
    // it.
    if (LinkStat(to, &st) && !S_ISREG(st.st_mode)) return -1;
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) ? 0 : -1;
}

int CopyFileNoReplace(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || !IsRegularFile(from)) return -1;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    // O_EXCL fails on any existing name, even a dangling link, which is why the later unlink can
    // only hit this call's own file.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return -1;
    }
    char block[65536];
    bool ok = true;
    // A result of 0 ends the copy; a negative read or a short write clears `ok`.
    for (ssize_t got; ok && (got = ReadFd(in, block, sizeof block)) != 0;)
        ok = got > 0 && WriteFd(out, block, static_cast<size_t>(got)) == got;
    ::close(in);
    // Closing can report a write error that was held back until then, so it counts as a failed
    // copy.
    if (::close(out) != 0) ok = false;
    if (ok) return 0;
    ::unlink(to.c_str());  // made by this call, so ours to remove
    return -1;
}

bool CreateNewFile(const std::string& path) {
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string CreateUniqueFile(const std::string& stem, const std::string& suffix) {
    std::string name = stem + "XXXXXX" + suffix;
    // Replaces the six X in place, and needs the suffix length to find them: "/tmp/jobXXXXXX.avi"
    // passes 4. The file stays on disk to hold the name, so removing it is up to the caller.
    int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return std::string();
    ::close(fd);
    return name;
}
