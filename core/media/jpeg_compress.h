// Baseline JPEG compression of a packed BGR24 picture with libjpeg, through a
// destination that hands the compressed bytes to a callback in blocks. The
// web server's frame picture and the preview strip's saved frames share it.
#pragma once

#include <cstddef>
#include <cstdint>

// Receives the next compressed bytes; what it answers is not looked at.
using JpegSink = int (*)(const uint8_t* bytes, size_t length);

// Compresses width x height pixels, rows top to bottom, 3 x width bytes each
// in B, G, R order, at the quality (clamped to 1..100) with baseline tables.
// False on a libjpeg error (the sink may then have had part of the picture).
bool CompressJpegBgr24(const uint8_t* pixels, int width, int height, int quality, JpegSink sink);
