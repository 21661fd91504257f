// FFmpeg's output extension by the container preference.
#include "tests/encoders/muxer_fixture.h"

#include <utility>

namespace {

TEST_F(MuxerTest, FfmpegExtensionFollowsTheContainerPreference) {
    const std::pair<const char*, const char*> cases[] = {
        {"AVI", "avi"}, {"MP4", "mp4"}, {"MKV", "mkv"}, {"MPEG TS", "ts"}, {"FLV", "flv"}, {"3GP", "3gp"},
        {"MOV", "mov"}, {"OGG", "ogg"}, {"WebM", "webm"}, {"NUT", "nut"}, {"M2TS", "m2ts"},
    };
    auto muxer = Make(MuxerFfmpeg);
    for (const auto& [container, extension] : cases) {
        ASSERT_TRUE(SetPrefFromText("overall.container.format", container));
        EXPECT_EQ(extension, muxer->GetOutputExtension(&job)) << container;
    }
    job.videoEnabled = false;
    SetPrefFromText("overall.container.format", "MP4");
    EXPECT_EQ("m4a", muxer->GetOutputExtension(&job));
    SetPrefFromText("overall.container.format", "MKV");
    EXPECT_EQ("mka", muxer->GetOutputExtension(&job));
    // Default has no container of its own: without an encoder the base extension stands.
    SetPrefFromText("overall.container.format", "Default");
    EXPECT_EQ("out", muxer->GetOutputExtension(&job));
}

}  // namespace
