/*
 * A linear scan of a small name table picks the encoder. The first exact match wins, and a null or
 * unlisted name falls back to FFmpeg.
 */
#include "core/job/audio_format_index.h"

#include "core/prefs/pref_enums.h"

#include <cstring>

namespace {

struct FormatEncoder {
    const char* name;
    int32_t encoder;
};

// Names may share an encoder, as both HE-AAC rows do. The comparison is exact, so a lower-case
// "flac" matches no row.
constexpr FormatEncoder kFormatEncoders[] = {
    {"MP3", AudioEncoderLame},
    {"Vorbis", AudioEncoderVorbis},
    {"HE-AAC", AudioEncoderNeroAac},
    {"HE-AAC V2", AudioEncoderNeroAac},
    {"LC-AAC", AudioEncoderFaac},
    {"WMA 9", AudioEncoderWindowsMedia},
    {"MusePack", AudioEncoderMusePack},
    {"Speex", AudioEncoderSpeex},
    {"AMR", AudioEncoderAmr},
    {"WavPack", AudioEncoderWavPack},
    {"FLAC", AudioEncoderFlac},
    {"APE", AudioEncoderApe},
    {"PCM", AudioEncoderPcm},
};

}  // namespace

int32_t GetAudioEncoderIndex(const char* formatName) {
    if (!formatName) return AudioEncoderFFmpeg;
    for (const FormatEncoder& entry : kFormatEncoders) {
        if (std::strcmp(entry.name, formatName) == 0) return entry.encoder;
    }
    return AudioEncoderFFmpeg;
}
