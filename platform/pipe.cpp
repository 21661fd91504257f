#include "platform/pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace {

int ReadPipeMaxSize() {
    int size = 0;
    if (FILE* f = std::fopen("/proc/sys/fs/pipe-max-size", "re")) {
        if (std::fscanf(f, "%d", &size) != 1) size = 0;
        std::fclose(f);
    }
    return size > 0 ? size : 1 << 20;
}

}  // namespace

int LargestPipeSize() {
    static const int size = ReadPipeMaxSize();
    return size;
}

int EnlargePipe(int fd) {
    if (fcntl(fd, F_SETPIPE_SZ, LargestPipeSize()) >= 0) return LargestPipeSize();
    return fcntl(fd, F_GETPIPE_SZ);
}

void IgnoreBrokenPipeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

int MoveAboveStdio(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

int OpenPipe(PipeFds& fds, bool enlarge) {
    IgnoreBrokenPipeSignal();
    int ends[2];
    fds = PipeFds{};
    if (pipe2(ends, O_CLOEXEC) != 0) return -errno;
    // A program started with a closed standard stream could get 0..2 here,
    // which a child's standard streams would then overwrite.
    ends[0] = MoveAboveStdio(ends[0]);
    ends[1] = MoveAboveStdio(ends[1]);
    if (ends[0] < 0 || ends[1] < 0) {
        int error = errno;
        if (ends[0] >= 0) close(ends[0]);
        if (ends[1] >= 0) close(ends[1]);
        return -error;
    }
    if (enlarge) EnlargePipe(ends[1]);
    fds.read = ends[0];
    fds.write = ends[1];
    return 0;
}

ssize_t ReadFd(int fd, void* buffer, size_t count) {
    while (true) {
        ssize_t n = read(fd, buffer, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t WriteFd(int fd, const void* data, size_t count) {
    const char* p = static_cast<const char*>(data);
    size_t left = count;
    while (left) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(count);
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}
