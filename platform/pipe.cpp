/*
 * Creates pipes and moves bytes through them. OpenPipe ignores SIGPIPE first, lifts both ends
 * above the standard streams and only then fills the caller's struct, so a failure leaves it at
 * -1. WriteFd waits for room without limit, while WriteFdWithin alternates non-blocking writes
 * with short polls and lets a callback steer the waiting. Both go back to write after a poll, and
 * it is that write which reports a vanished reader.
 */
#include "platform/pipe.h"

#include "platform/monotonic_clock.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace {

// The longest a bounded write waits for room before it asks again.
constexpr int kWriteSliceMs = 100;

// Waits up to ms for room in the pipe: false on a poll failure.
bool WaitWritable(int fd, int ms) {
    pollfd p{fd, POLLOUT, 0};
    // A time-out and an interruption also answer true, so true does not promise room; the caller's
    // next write finds out.
    return poll(&p, 1, ms) >= 0 || errno == EINTR;
}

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
    // close may change errno, and OpenPipe reports the one fcntl left.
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
        if (n < 0 && errno == EAGAIN) {
            if (!WaitWritable(fd, -1)) return -1;
            continue;
        }
        if (n <= 0) return -1;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(count);
}

ssize_t WriteFdWithin(int fd, const void* data, size_t count, int stallMs, const std::function<PipeWait()>& between) {
    const int flags = fcntl(fd, F_GETFL);
    // O_NONBLOCK belongs to the open file description, so duplicates of fd become non-blocking
    // too.
    if (flags < 0 || (!(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)) return -1;
    const char* p = static_cast<const char*>(data);
    size_t left = count;
    int64_t stalled = 0;  // ms waited since the reader last took bytes
    while (left) {
        ssize_t n = write(fd, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
            // The bound limits one stall, not the whole transfer: a slow reader that keeps taking
            // bytes never times out.
            stalled = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) return -1;
        const PipeWait verdict = between ? between() : PipeWait::Wait;
        if (verdict == PipeWait::GiveUp) {
            errno = ECANCELED;
            return -1;
        }
        // Tested before the wait, so the bound can be overrun by about one slice: with stallMs 250
        // and full slices, stalled goes 100, 200, 300 and the write ends at 300. With stallMs 0 it
        // ends at the first full pipe, unless held.
        if (verdict == PipeWait::Wait && stalled >= stallMs) {
            errno = ETIMEDOUT;
            return -1;
        }
        const int64_t before = NowMs();
        if (!WaitWritable(fd, kWriteSliceMs)) return -1;
        // The measured time is added, not the slice, because poll returns early on room or a
        // signal. Hold leaves the count as it was rather than clearing it.
        if (verdict == PipeWait::Wait) stalled += NowMs() - before;
    }
    return static_cast<ssize_t>(count);
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}
