// The core's questions about the chosen encoders, formats and multiplexer,
// answered through the installed encoder factory.
#include "core/engine/codec_queries.h"
#include "core/tools/codec_defs.h"
#include "core/job/encoder_factory.h"
#include "core/tasks/engine_state.h"
#include "core/prefs/pref_access.h"
#include "encoders/encoder_factory_install.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Asks for the ids and names of the chosen encoder, container, video format and multiplexer and
// compares them with what the preferences say. SetUp loads the program's real definition files
// from data/ before it installs the encoder factory, so the expected names are those the program
// uses. TearDown sets an empty factory again, so that nothing installed here reaches a later test.
class CodecQueries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        ASSERT_EQ(0, LoadCodecDefs(false, VELQ_SOURCE_DIR "/data/kzcodecs.xml", 0));
        InitEngineState(TheEngineState());
        InstallEncoderFactory();
    }
    void TearDown() override { SetEncoderFactory({nullptr, nullptr}); }
};

TEST_F(CodecQueries, NamesOfTheChosenItems) {
    SetPrefInt("overall.audio.autoEncoder", 0);
    SetPrefFromText("overall.audio.encoder", "FLAC");
    EXPECT_EQ(16, GetCodecId(CodecKindAudioEncoder, -1, nullptr)) << "the job's choice";
    EXPECT_STREQ("FLAC", GetCodecName(CodecKindAudioEncoder, -1, nullptr));
    EXPECT_STREQ("Vorbis", GetCodecName(CodecKindAudioEncoder, 1, nullptr)) << "a given id is named as it is";

    EXPECT_STREQ(GetPrefEnumText("overall.container.format", -1), GetCodecName(CodecKindContainer, -1, nullptr));
    // Compared with the preference itself, not a fixed id, so a changed default in the definitions
    // does not break the test.
    EXPECT_EQ(GetPrefInt("overall.video.format"), GetCodecId(CodecKindVideoFormat, -1, nullptr));
    EXPECT_STREQ(GetPrefEnumText("overall.video.format", -1), GetCodecName(CodecKindVideoFormat, -1, nullptr));

    SetPrefFromText("overall.container.external", "Disabled");
    EXPECT_EQ(-1, GetCodecId(CodecKindMuxer, -1, nullptr));
    EXPECT_STREQ("", GetCodecName(CodecKindMuxer, -1, nullptr)) << "no multiplexer";
    SetPrefFromText("overall.container.external", "Chosen below");
    SetPrefFromText("overall.container.muxer", "FFmpeg");
    EXPECT_STREQ("FFmpeg", GetCodecName(CodecKindMuxer, -1, nullptr));
    // Depends on the call before it: the text left over is FFmpeg only because the multiplexer was
    // asked for last.
    EXPECT_STREQ("FFmpeg", GetCodecName(99, -1, nullptr)) << "an unknown kind gives the previous text";
}

TEST_F(CodecQueries, EachThreadKeepsItsOwnText) {
    // The returned pointer is kept without copying the text, so a buffer shared between threads
    // would read Opus after the join.
    const char* mine = GetCodecName(CodecKindAudioEncoder, 0, nullptr);
    ASSERT_STREQ("LAME", mine);
    std::thread other([] { EXPECT_STREQ("Opus", GetCodecName(CodecKindAudioEncoder, 27, nullptr)); });
    other.join();
    EXPECT_STREQ("LAME", mine) << "another thread's call leaves this one's text alone";
}

TEST_F(CodecQueries, DefaultBitratesAndUnknownKinds) {
    SetPrefFromText("overall.audio.encoder", "LAME");
    EXPECT_GT(GetEncoderProperty(0), 0);
    EXPECT_EQ(-1, GetEncoderProperty(1));
    // Valid indexes run from 0 to 7, so 8 is the first one outside.
    EXPECT_STREQ("", GetCodecVersionInfo(CodecKindContainer, 8)) << "outside the eight multiplexers";
}

}  // namespace
