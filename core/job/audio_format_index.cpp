#include "core/job/audio_format_index.h"

#include <cstring>

namespace {

struct FormatEncoder {
    const char* name;
    int32_t encoder;
};

constexpr FormatEncoder kFormatEncoders[] = {
    {"MP3", 0},      {"Vorbis", 1}, {"HE-AAC", 2},  {"HE-AAC V2", 2}, {"LC-AAC", 3}, {"WMA 9", 7},
    {"MusePack", 10}, {"Speex", 11}, {"AMR", 12},   {"WavPack", 15},  {"FLAC", 16},  {"APE", 17},
    {"PCM", 22},
};

constexpr int32_t kFFmpegEncoder = 13;

}  // namespace

int32_t GetAudioEncoderIndex(const char* formatName) {
    if (!formatName) return kFFmpegEncoder;
    for (const FormatEncoder& entry : kFormatEncoders) {
        if (std::strcmp(entry.name, formatName) == 0) return entry.encoder;
    }
    return kFFmpegEncoder;
}
