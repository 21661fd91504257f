/*
 * Lets a compressor that delivers its output in pieces write to disk: the writer opens the file
 * into a variable shared with the callback, which appends each piece and notes a failed write for
 * the end.
 */
#include "gui/jpeg_file.h"

#include "core/media/jpeg_compress.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_fileLock;
FILE* g_file = nullptr;  // the file being written, under g_fileLock
bool g_writeFailed = false;

}  // namespace

int JpegFileWriteCallback(const uint8_t* data, size_t length) {
    if (!g_file || length == 0) return 0;
    // The callback returns 0 even after a short write; only the flag carries the failure back.
    if (std::fwrite(data, 1, length, g_file) != length) g_writeFailed = true;
    return 0;
}

int WriteJpegFile(const char* path, int quality, int width, int height, const uint8_t* pixels) {
    if (!path || !*path) return -1;
    std::lock_guard<std::mutex> lock(g_fileLock);
    g_file = std::fopen(path, "wb");
    if (!g_file) return -1;
    g_writeFailed = false;
    const bool compressed = CompressJpeg24(pixels, width, height, JpegPixels::Bgr, quality, JpegFileWriteCallback);
    const bool closed = std::fclose(g_file) == 0;
    g_file = nullptr;
    if (compressed && closed && !g_writeFailed) return 0;
    std::remove(path);
    return -1;
}
