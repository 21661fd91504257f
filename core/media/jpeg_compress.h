// Baseline JPEG compression of a packed 24-bit picture with libjpeg, through
// a destination that hands the compressed bytes to a sink in blocks. The web
// server's frame picture, the preview strip's saved frames and the image
// sequencer's stills share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Receives the next compressed bytes.
using JpegSink = std::function<void(const uint8_t* bytes, size_t length)>;

// The byte order of a pixel of the picture handed over.
enum class JpegPixels { Rgb, Bgr };

// Compresses width x height pixels, rows top to bottom, 3 x width bytes each
// in that order, at the quality (clamped to 1..100) with baseline tables.
// False on a libjpeg error (the sink may then have had part of the picture).
bool CompressJpeg24(const uint8_t* pixels, int width, int height, JpegPixels order, int quality,
                    const JpegSink& sink);
