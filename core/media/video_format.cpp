/*
 * Reads a source's announced video format, checking the count against the record's size before
 * that many bytes overwrite it.
 */
#include "core/media/video_format.h"

int ReadSourceVideoHeader(const ByteReader& read, VideoFormat& format) {
    format = VideoFormat{};
    int32_t count = 0;
    if (ReadFully(read, &count, sizeof count) != sizeof count) return -1;
    if (count < 0 || count > static_cast<int32_t>(sizeof(VideoFormat))) return -1;
    return ReadFully(read, &format, count) == count ? 0 : -1;
}
