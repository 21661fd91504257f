// The AMV program's command lines and the frame rates its muxer takes.
#include "encoders/amv_encoder.h"
#include "tests/encoders/video_command_cases.h"

#include <gtest/gtest.h>

using namespace video_command_cases;

namespace {

// Checks the command line CAMVEncoder builds, first without sound through the shared case table,
// then with sound through Prepare and GetCommandLine. The last test calls NearestAmvRate directly,
// which turns a clip's frame rate into one the muxer takes.
TEST(AmvCommandLine, Table) {
    CheckCases<CAMVEncoder>({
        {"frames on its standard input, no sound taken",
         {{"videoenc.amv.path", "/opt/a b/ffmpeg"}}, 1, 1,
         {"\"/opt/a b/ffmpeg\" -nostdin -hide_banner -y -f yuv4mpegpipe -i - -r 25 -vcodec amv -pix_fmt yuvj420p -an"
          " -f amv \"$(DestFile)\""},
         {"-strict", "s16le"}},
        {"two passes are refused", {}, 1, 2, {}, {}},
    });
}

TEST(AmvCommandLine, SoundInBlocksOfOneFrame) {
    LoadDefaults();
    Scene scene;
    scene.job.audioFormat.sampleRate = 44100;
    scene.job.audioFormat.channels = 2;
    scene.job.format.fpsNum = 30000;
    scene.job.format.fpsDen = 1001;
    scene.job.format.height = 120;  // no multiple of 16
    CAMVEncoder encoder;
    scene.Attach(encoder);
    encoder.takesAudio = true;
    ASSERT_TRUE(encoder.Prepare(&scene.job));
    const std::string cmd = encoder.GetCommandLine();
    // 30000/1001 is about 29.97 frames per second, which becomes the taken rate 30.
    EXPECT_NE(std::string::npos, cmd.find(" -f s16le -ar 44100 -ac 2 -i pipe:-1 -f yuv4mpegpipe -i - -r 30")) << cmd;
    // The block holds the sound of one frame: 22050 samples per second at 30 frames per second
    // make 735.
    EXPECT_NE(std::string::npos, cmd.find(" -acodec adpcm_ima_amv -ar 22050 -ac 1 -block_size 735 -strict -1")) << cmd;
}

TEST(AmvRates, NearestTakenRate) {
    // 19.4 and 19.6 lie on either side of the midpoint between 18 and 21. 60 and 1 lie outside the
    // range and get its ends, 30 and 10.
    const std::pair<double, int> cases[] = {{25, 25}, {29.97, 30}, {23.976, 25}, {12, 10}, {16, 15},
                                            {60, 30}, {1, 10},     {19.4, 18},   {19.6, 21}};
    for (const auto& [fps, rate] : cases) EXPECT_EQ(rate, NearestAmvRate(fps)) << fps;
}

}  // namespace
