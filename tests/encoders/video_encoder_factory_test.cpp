// The video encoder factory: the families built here and the container
// extensions by the chosen video format.
#include "encoders/video_encoder_factory.h"
#include "tests/encoders/encoder_scene.h"

#include <gtest/gtest.h>

using namespace encoder_scene;

namespace {

// Checks the two lookups that turn stored numbers into encoders and file extensions.
// CreateVideoEncoder maps a type number to an encoder object and gives null for numbers outside
// its range, such as -1 or 9. GetContainerExtension takes a container number and an audio-only
// flag, and reads the video format from the preferences, so that preference must be set before
// each call.
TEST(VideoEncoderFactory, MakesTheBuiltFamiliesAndNoneForTheRest) {
    LoadDefaults();
    auto x264 = CreateVideoEncoder(0);
    ASSERT_TRUE(x264);
    EXPECT_STREQ("x264", x264->GetName());
    EXPECT_STREQ("264", x264->GetExtension());
    EXPECT_TRUE(x264->IsFormatSupported("H.264"));
    auto vpx = CreateVideoEncoder(5);
    ASSERT_TRUE(vpx);
    EXPECT_STREQ("VPX Encoder", vpx->GetName());
    EXPECT_STREQ("webm", vpx->GetExtension());
    EXPECT_TRUE(vpx->IsFormatSupported("WebM"));
    EXPECT_FALSE(vpx->IsFormatSupported("H.264"));
    struct Named {
        int type;
        const char* name;
    } named[] = {{1, "CUDA H.264"}, {2, "Intel Encoder"}, {3, "JM Encoder"}, {8, "Windows Media Encoder"}};
    for (const Named& n : named) {
        auto encoder = CreateVideoEncoder(n.type);
        ASSERT_TRUE(encoder) << n.type;
        EXPECT_STREQ(n.name, encoder->GetName());
    }
    // A null result is the answer for an unknown type, so callers have to test the pointer before
    // using it.
    for (int type : {-1, 9, 17, 100}) EXPECT_FALSE(CreateVideoEncoder(type)) << type;
}

// Container 0 takes its extension from the video format, so "Dirac" gives drc and "H.264" gives
// 264. For containers 3 and 5 the audio-only flag changes the result, mp4 to m4a and mkv to mka.
TEST(VideoEncoderFactory, ContainerExtensions) {
    LoadDefaults();
    struct Case {
        int container;
        bool audioOnly;
        const char* videoFormat;
        const char* extension;
    } cases[] = {
        {5, true, "H.264", "mka"},   {5, false, "H.264", "mkv"},  {3, true, "H.264", "m4a"},
        {3, false, "H.264", "mp4"},  {12, true, "H.264", "wma"},  {7, false, "H.264", "mpg"},
        {17, false, "H.264", "webm"}, {0, false, "Dirac", "drc"}, {0, false, "H.264", "264"},
        {1, false, "WMV 9", "asf"},  {22, false, "Xvid", "avi"},  {0, false, "Raw Video", "yuv"},
        {11, false, "H.264", "f4v"}, {18, false, "Motion JPEG", "mjpeg"},
    };
    for (const Case& c : cases) {
        // Defaults are loaded once for the whole table, so a format that failed to set would leave
        // the previous row's in force.
        ASSERT_TRUE(SetPrefFromText("overall.video.format", c.videoFormat));
        EXPECT_EQ(c.extension, GetContainerExtension(c.container, c.audioOnly)) << c.container << " " << c.videoFormat;
    }
}

}  // namespace
