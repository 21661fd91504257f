#include "core/files/read_speed.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 1 << 20;

}  // namespace

float MeasureReadSpeed(const char* path, int kilobytes) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0.0f;
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> block(kBlockBytes);
    const int64_t wanted = static_cast<int64_t>(kilobytes) * 1024;
    int64_t total = 0;
    const auto start = std::chrono::steady_clock::now();
    while (total < wanted) {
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
