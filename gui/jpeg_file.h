// JPEG files of the preview strip's saved frames.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes a packed BGR24 picture (rows top to bottom, 3 x width bytes each) as
// a baseline JPEG file of the quality: 0, or -1 when the file cannot be made
// or the compression fails (a file begun is then removed). One file is open
// at a time; callers on other threads wait.
int WriteJpegFile(const char* path, int quality, int width, int height, const uint8_t* pixels);
// The compressor's destination: appends the bytes to the file being written.
int JpegFileWriteCallback(const uint8_t* data, size_t length);
