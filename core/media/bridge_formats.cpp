/*
 * Takes a video header off a pipe in two steps; a wrong count stops before the record and leaves
 * the format at its defaults.
 */
#include "core/media/bridge_formats.h"

int ReadVideoHeader(const ByteReader& read, VideoFormat& format) {
    format = VideoFormat{};
    int32_t count = 0;
    if (ReadFully(read, &count, sizeof count) != sizeof count) return -1;
    if (count != static_cast<int32_t>(sizeof(VideoHeader))) return -1;
    return ReadFully(read, &format, sizeof format) == sizeof format ? 0 : -1;
}
