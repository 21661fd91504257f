// The table the video encoders' command-line tests share: settings, the pass
// and the picture of each case, and the parts its command must and must not
// contain (none: the encoder must refuse the case).
#pragma once

#include "tests/encoders/encoder_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace video_command_cases {

using namespace encoder_scene;

struct CommandCase {
    const char* name;
    std::vector<Setting> settings;
    int pass = 1;
    int passes = 1;
    std::vector<std::string> has;    // parts the command must contain
    std::vector<std::string> lacks;  // parts it must not contain
    int colorSpace = 0;
    int fieldOrder = 'p';
    int sourceWidth = 64;  // the first video stream's width (height in proportion)
};

template <class Encoder>
void CheckCases(const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDefaults();
        Apply(c.settings);
        Scene scene;
        scene.job.pass = c.pass;
        scene.job.passes = c.passes;
        scene.job.colorSpace = c.colorSpace;
        scene.job.format.fieldOrder = c.fieldOrder;
        scene.task.videoStreams.front().width = c.sourceWidth;
        scene.task.videoStreams.front().height = c.sourceWidth * 3 / 4;
        Encoder encoder;
        scene.Attach(encoder);
        const bool built = encoder.Prepare(&scene.job);
        const std::string cmd = encoder.GetCommandLine();
        if (c.has.empty()) {
            EXPECT_FALSE(built) << cmd;
            continue;
        }
        ASSERT_TRUE(built);
        for (const std::string& part : c.has) EXPECT_NE(std::string::npos, cmd.find(part)) << part << "\n" << cmd;
        for (const std::string& part : c.lacks) EXPECT_EQ(std::string::npos, cmd.find(part)) << part << "\n" << cmd;
    }
}

}  // namespace video_command_cases
