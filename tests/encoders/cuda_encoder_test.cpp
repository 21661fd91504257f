// The CUDA encoder's command texts (its program does not exist here) and the
// version text it asks its own program for.
#include "encoders/cuda_encoder.h"
#include "tests/encoders/video_command_cases.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

using namespace video_command_cases;

namespace {

TEST(CudaCommandLine, Table) {
    CheckCases<CCudaEnc>({
        {"average bitrate",
         {},
         1, 1,
         {"cudah264enc -i - -o \"$(DestFile)\" -iw 64 -ih 48 -fpsnum 25 -fpsden 1 -profile 2",
          " -pinterval 1 -darw 4 -darh 3 -rc 1 -abit $(VideoBitrate) -pbit 5000"}, {}},
        {"quality", {{"overall.video.mode", "1"}}, 1, 1, {" -rc 0"}, {"-abit"}},
        {"two passes are refused", {{"overall.video.mode", "3"}}, 1, 2, {}, {}},
        {"three-pass mode is not offered", {{"overall.video.mode", "4"}}, 1, 1, {}, {}},
        {"yv12 is refused", {}, 1, 1, {}, {}, 1},
    });
}

// Stand-in tools print their own names, so the version must come from the
// encoder's own program and not from another encoder's setting.
TEST(CudaVersionInfo, AsksItsOwnProgram) {
    TempDir dir;
    LoadDefaults();
    for (const char* name : {"x264", "cuda264"}) {
        const std::string tool = dir.file(std::string(name) + "-stand-in");
        ASSERT_TRUE(WriteFile(tool, std::string("#!/bin/sh\necho ") + name + " stand-in\n"));
        ASSERT_EQ(0, chmod(tool.c_str(), 0755));
        const std::string key = std::string("videoenc.") + name + ".path";
        Apply({{key.c_str(), tool}});
    }
    CCudaEnc encoder;
    EXPECT_EQ("cuda264 stand-in\n", encoder.GetVersionInfo(nullptr));
}

}  // namespace
