// The JM reference encoder's command texts; its program does not exist here.
#include "encoders/jm_encoder.h"
#include "tests/encoders/video_command_cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace video_command_cases;

namespace {

// Checks JM commands by fragments, one row per set of preferences. Without a configuration file
// the settings are spelled out as -p parameters; with one, -f and the quoted path replace them,
// inner quotes escaped. The frame count has its own test because it depends on the job's duration.
TEST(JmCommandLine, Table) {
    CheckCases<CJMEnc>({
        {"parameters from the table", {}, 1, 1,
         {" -p ProfileIDC=", " -p InputFile=/dev/fd/", " -p OutputFile=\"$(DestFile)\" -p Bitrate=$(VideoBitrate*1K)",
          " -p SourceWidth=64 -p SourceHeight=48 -p OutputWidth=64 -p OutputHeight=48 -p FrameRate=25"}, {" -f "}},
        {"configuration file with blanks", {{"videoenc.jm.cfg", "/my cfg/enc \"1\".cfg"}}, 1, 1,
         {" -f \"/my cfg/enc \\\"1\\\".cfg\""}, {"ProfileIDC"}},
        {"second pass is refused", {{"overall.video.mode", "3"}}, 2, 2, {}, {}},
    });
}

TEST(JmCommandLine, FrameCountFromTheDuration) {
    LoadDefaults();
    Scene scene;
    // Read as milliseconds at 25 fps this is just over 250 frames; the expected 275 is a tenth
    // more.
    scene.job.duration = 10001;
    CJMEnc encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    EXPECT_NE(std::string::npos, std::string(encoder.GetCommandLine()).find(" -p FramesToBeEncoded=275"));
}

}  // namespace
