// The command-line audio families' bitrate estimates and ranges.
#include "encoders/audio_encoder_families.h"
#include "tests/encoders/audio_encoder_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Each case applies its settings, creates the encoder afresh and compares its estimate, and the
// range where one is given. The settings are undone after each case, so every case starts from the
// defaults. At least one setting is needed, as the failure message prints the first.
struct EstimateCase {
    int type;
    std::vector<std::pair<const char*, const char*>> settings;
    int bitrate;
    // The highest bitrate is in the upper 16 bits and the lowest in the lower 16: (320 << 16) | 32
    // means 32 to 320.
    uint32_t range;  // 0: not checked
};

// Some estimates differ from the number set: 4.75 kbps loses its fraction and gives 4, 128000 is
// given as 128, and FFmpeg's 200 becomes 192 for MP3 but stays 200 for LC-AAC.
TEST_F(AudioEncoders, FamilyEstimates) {
    const EstimateCase cases[] = {
        {0, {{"audioenc.lame.mode", "VBR"}, {"audioenc.lame.quality", "2"}}, 264, 0},
        {0, {{"audioenc.lame.mode", "CBR"}, {"audioenc.lame.bitrate", "192"}}, 192, 0},
        {1, {{"audioenc.vorbis.mode", "VBR"}, {"audioenc.vorbis.quality", "301"}}, 150, 0},
        {2, {{"audioenc.nero.quality", "100"}, {"overall.audio.format", "HE-AAC V2"}}, 104, 0},
        {2, {{"audioenc.nero.quality", "100"}, {"overall.audio.format", "LC-AAC"}}, 200, 0},
        {2, {{"audioenc.nero.quality", "100"}, {"overall.audio.format", "HE-AAC"}}, 112, 0},
        {2, {{"audioenc.nero.mode", "CBR"}, {"audioenc.nero.bitrate", "96"}}, 96, 0},
        {3, {{"audioenc.faac.quality", "150"}}, 150, 0},
        {8, {{"audioenc.helixmp3.mode", "VBR"}}, 0, 0},
        {9, {{"audioenc.fraunhofer.bitrate", "128000"}}, 128, 0},
        {9, {{"audioenc.fraunhofer.mode", "VBR 3"}}, 112, 0},
        {11, {{"audioenc.speex.mode", "ABR"}, {"audioenc.speex.bitrate", "16"}}, 16, 0},
        {12, {{"audioenc.amr.modenb", "4.75 kbps"}}, 4, 0},
        {12, {{"audioenc.amr.codec", "AMR-WB"}, {"audioenc.amr.modewb", "23.85 kbps"}}, 23, 0},
        {13, {{"audioenc.ffmpeg.bitrate", "200"}, {"overall.audio.format", "MP3"}}, 192, (320u << 16) | 32},
        {13, {{"audioenc.ffmpeg.bitrate", "200"}, {"overall.audio.format", "AC-3"}}, 192, (640u << 16) | 32},
        {13, {{"audioenc.ffmpeg.bitrate", "200"}, {"overall.audio.format", "LC-AAC"}}, 200, (576u << 16) | 32},
        {13, {{"audioenc.ffmpeg.bitrate", "100"}, {"overall.audio.format", "MP2"}}, 96, (384u << 16) | 32},
    };
    for (const EstimateCase& c : cases) {
        for (const auto& [key, value] : c.settings) Set(key, value);
        std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(c.type);
        EXPECT_EQ(c.bitrate, encoder->GetBitrate(nullptr)) << c.type << " " << c.settings[0].second;
        if (c.range) {
            EXPECT_EQ(c.range, encoder->GetBitrateRange()) << c.type;
        }
        // Called by hand between cases, because settings such as overall.audio.format are shared
        // by the Nero and FFmpeg cases and would carry over.
        TearDown();
        // Emptied so that the next case, and the TearDown that gtest itself runs at the end, start
        // with an empty list.
        changed.clear();
    }
    Set("overall.audio.format", "FLAC");
    EXPECT_EQ(0u, CreateAudioEncoder(13)->GetBitrateRange());
}

}  // namespace
