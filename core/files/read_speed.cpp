#include "core/files/read_speed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 1 << 20;

// The file opened for reading when it is a regular file, else -1. Opened
// without waiting, so a FIFO without a writer cannot hold the caller.
int OpenRegularFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

float MeasureReadSpeed(const char* path, int kilobytes) {
    const int fd = path ? OpenRegularFile(path) : -1;
    if (fd < 0) return 0.0f;
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> block(kBlockBytes);
    const int64_t wanted = kilobytes < 0 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(kilobytes) * 1024;
    int64_t total = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(kReadSpeedLimitMs);
    while (total < wanted && std::chrono::steady_clock::now() < deadline) {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got <= 0) break;
        total += got;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    close(fd);
    // A cached read can finish within the same millisecond: time it finer
    // than that so the quotient never divides by zero.
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    if (total == 0 || ms <= 0.0) return 0.0f;
    return static_cast<float>(total / 1024.0 / ms);
}
