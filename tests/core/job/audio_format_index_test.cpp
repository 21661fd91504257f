/*
 * Checks which encoder index a format name gives: names match exactly, so "MP3" gives 0, while
 * "mp3", "AAC", an empty name and null all give 13.
 */
#include "core/job/audio_format_index.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(AudioEncoderIndex, FormatNamesExactly) {
    const std::pair<const char*, int> cases[] = {
        {"MP3", 0},      {"Vorbis", 1}, {"HE-AAC", 2},  {"HE-AAC V2", 2}, {"LC-AAC", 3}, {"WMA 9", 7},
        {"MusePack", 10}, {"Speex", 11}, {"AMR", 12},   {"WavPack", 15},  {"FLAC", 16},  {"APE", 17},
        {"PCM", 22},      {"AAC", 13},   {"mp3", 13},   {"", 13},
    };
    for (const auto& [name, encoder] : cases) EXPECT_EQ(encoder, GetAudioEncoderIndex(name)) << name;
    EXPECT_EQ(13, GetAudioEncoderIndex(nullptr));
}

}  // namespace
