// The Windows Media program's command lines: its rate table, the descriptors
// of its two pipes in decimal, and what it refuses.
#include "encoders/wm_encoder.h"
#include "tests/encoders/video_command_cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace video_command_cases;

namespace {

// Checks the Windows Media command in two ways: from settings alone, and with real pipes open.
// CheckCases never calls Open, so its table sees -1 after -vi and no audio input. The second test
// opens the pipes first and expects their descriptor numbers in the command. Optional rates such
// as -peakrate appear only when they are set.
TEST(WmCommandLine, Table) {
    CheckCases<CWMEnc>({
        {"defaults: picture only",
         {{"videoenc.wm.path", "/opt/w \"m\"/wmenc"}}, 1, 1,
         {"\"/opt/w \\\"m\\\"/wmenc\" -m 2 -o \"$(DestFile)\" -vcodec \"Windows Media Video 9\" -vb $(VideoBitrate)"
          " -vmode 0 -vq 55 -fpsnum 25 -fpsden 1 -vi -1 -width 64 -height 48"},
         {"-amode", "-peakrate", "-vbuffer", "-abuffer", "-acodec", "-ai "}},
        {"every row of the rate table",
         {{"overall.video.mode", "1"}, {"overall.video.quality", "80"}, {"videoenc.wm.audioMode", "2"},
          {"overall.video.maxrate", "3000"}, {"videoenc.wm.videoBuffer", "5000"}, {"videoenc.wm.audioBuffer", "4000"}},
         1, 1, {" -vmode 1 -vq 80 -amode 2 -peakrate 3000 -vbuffer 5000 -abuffer 4000 -fpsnum "}, {}},
        {"two passes are refused", {{"overall.video.mode", "3"}}, 1, 2, {}, {}},
        {"only I420", {}, 1, 1, {}, {}, 2},
    });
}

TEST(WmCommandLine, NamesBothPipesInDecimal) {
    LoadDefaults();
    Scene scene;
    CWMEnc encoder;
    scene.Attach(encoder);
    // This has to be set before Open, which creates the audio pipe, and before Prepare, which
    // names it.
    encoder.takesAudio = true;
    ASSERT_TRUE(encoder.Open(&scene.job));
    ASSERT_GE(encoder.childVideoIn, 0);
    ASSERT_GE(encoder.childAudioIn, 0);
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    const std::string cmd = encoder.GetCommandLine();
    EXPECT_NE(std::string::npos, cmd.find(" -vi " + std::to_string(encoder.childVideoIn) + " -width 64")) << cmd;
    EXPECT_NE(std::string::npos,
              cmd.find(" -acodec \"Windows Media Audio 9.2\" -aformat \"128 kbps, 44 kHz, stereo\" -ai " +
                       std::to_string(encoder.childAudioIn) + " -srate $(SampleRate) -channels $(Channels)"))
        << cmd;
    // Prepare can be called again on an open encoder and builds the command afresh. With separate
    // audio it leaves out -ai although the pipe is still open.
    encoder.audioSeparate = true;
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    EXPECT_EQ(std::string::npos, std::string(encoder.GetCommandLine()).find("-ai")) << "separate audio";
    encoder.Close();
    // Close puts both descriptors back to -1, so an old number cannot be mistaken for an open
    // pipe.
    EXPECT_EQ(-1, encoder.childVideoIn);
    EXPECT_EQ(-1, encoder.childAudioIn);
}

}  // namespace
