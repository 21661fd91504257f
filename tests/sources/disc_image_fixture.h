// BIN/CUE disc images written by the tests: libcdio opens them as discs, so
// the disc layer and the CD audio source run on real tables of contents and
// sectors without a drive. The samples are a pattern that differs per sector.
#pragma once

#include "sources/disc_access.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

struct DiscImage {
    std::string cue;  // the drive's name
    std::string bin;
    std::string Track(int n) const { return cue + "/Track" + (n < 10 ? "0" : "") + std::to_string(n) + ".cda"; }
};

inline std::string SectorPattern(int32_t first, int32_t count) {
    std::string bytes(static_cast<size_t>(count) * kCdSectorBytes, '\0');
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const uint32_t v = static_cast<uint32_t>(first) * 31 + static_cast<uint32_t>(i) * 7;
        bytes[i] = static_cast<char>(v & 0xFF);
        bytes[i + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    return bytes;
}

// Two tracks of 225 and 163 sectors (3 s and 2.17 s); with dataFirst the first is a MODE1 data track.
inline DiscImage MakeTwoTrackImage(const TempDir& dir, bool dataFirst = false) {
    DiscImage image{dir.file(dataFirst ? "mixed.cue" : "disc.cue"), dir.file(dataFirst ? "mixed.bin" : "disc.bin")};
    std::string bin;
    for (int32_t s = 0; s < 388; ++s) bin += SectorPattern(s, 1);
    WriteFile(image.bin, bin);
    const std::string name = dataFirst ? "mixed.bin" : "disc.bin";
    WriteFile(image.cue, "FILE \"" + name + "\" BINARY\n  TRACK 01 " + (dataFirst ? "MODE1/2352" : "AUDIO") +
                             "\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n");
    return image;
}

// One audio track of 74 minutes in a sparse image.
inline DiscImage MakeLongImage(const TempDir& dir) {
    DiscImage image{dir.file("long.cue"), dir.file("long.bin")};
    const int fd = ::open(image.bin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (::ftruncate(fd, static_cast<off_t>(74LL * 60 * 75 * kCdSectorBytes)) != 0) image.bin.clear();
        ::close(fd);
    }
    WriteFile(image.cue, "FILE \"long.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    return image;
}
