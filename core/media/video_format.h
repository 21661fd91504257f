// The 36-byte record that describes a raw video stream, and the header with
// which sources announce it on their pipes. The records are the wire format
// itself: nine little-endian int32 on a little-endian machine.
#pragma once

#include "core/media/byte_reader.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the pipe records are written as they lie in memory");

struct VideoFormat {
    int32_t colorSpace = 0;   // a ColorSpace code (MEncoder sends a FourCC here)
    int32_t width = 0;
    int32_t height = 0;
    int32_t fieldOrder = 0;   // 'p' progressive, 't' top first, 'b' bottom first, 0 not given
    int32_t fpsNum = 0;
    int32_t fpsDen = 0;
    int32_t aspectNum = 0;    // pixel (sample) aspect, 0 when not given
    int32_t aspectDen = 0;
    int32_t frameCount = 0;   // 0 when not given
};
static_assert(sizeof(VideoFormat) == 36);
static_assert(offsetof(VideoFormat, frameCount) == 32);

// A source's raw protocol: a 32-bit count n, then the first n bytes of the
// record; the fields not sent stay 0. -1 when a count above 36 (or below 0)
// arrives or fewer bytes than announced; 0 on success.
int ReadSourceVideoHeader(const ByteReader& read, VideoFormat& format);
