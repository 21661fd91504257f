// MEncoder's video command line: frame skipping, and Theora decoded uncropped.
#include "core/job/transcode_job.h"
#include "sources/mencoder_video_source.h"
#include "tests/sources/decoder_source_checks.h"

#include <string>
#include <utility>

using namespace decoder_checks;

namespace {

TEST_F(DecoderSources, MEncoderKeepsEveryFrameWhereSyncAllows) {
    Task* task = QueueVideo("/clips/a.mkv", 160, 120);
    TranscodeJob job;
    job.audioTracks = 1;
    struct Case {
        const char* frameSkip;
        bool carriesAudio;
        bool keepsEveryFrame;
    } cases[] = {{"Disabled", true, true}, {"Auto", true, false}, {"Auto", false, true}, {"Enabled", false, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ThePrefs().SetFromText("videosrc.mencoder.frameSkip", c.frameSkip));
        CMEncoderVideoSource source;
        source.carriesAudio = c.carriesAudio;
        const std::string line = source.BuildCommandLine(task, &job, 7);
        EXPECT_EQ(c.keepsEveryFrame, Has(line, " -mc 0")) << c.frameSkip << " " << c.carriesAudio << ": " << line;
    }
}

// This MEncoder drops the first frames of a Theora picture cropped out of a larger coded frame unless told not to crop.
TEST_F(DecoderSources, MEncoderDecodesTheoraUncropped) {
    Task* task = QueueVideo("/clips/a.ogv", 160, 120);
    const std::pair<const char*, const char*> cases[] = {
        {"Theora", " -lavdopts threads=2:o=apply_cropping=0 "},  // mediainfo's name
        {"theo", " -lavdopts threads=2:o=apply_cropping=0 "},    // the identify pass's
        {"VP8", " -lavdopts threads=2 "},
    };
    for (const auto& [format, options] : cases) {
        SetString(&task->videoStreams.front().format, format);
        CMEncoderVideoSource source;
        const std::string line = source.BuildCommandLine(task, nullptr, 7);
        EXPECT_TRUE(Has(line, options)) << format << ": " << line;
    }
}

// Frames from this MEncoder's decoder threads come out without the subtitles drawn on them.
TEST_F(DecoderSources, MEncoderDecodesWithoutThreadsWhileItDrawsSubtitles) {
    Task* task = QueueVideo("/clips/a.mkv", 160, 120);
    SetString(&task->videoStreams.front().format, "VP8");
    const std::pair<const char*, bool> cases[] = {{"Off", true}, {"Text subtitles", false}, {"VobSub", false}};
    for (const auto& [mode, threaded] : cases) {
        ASSERT_TRUE(ThePrefs().SetFromText("overall.subtitle.mode", mode));
        CMEncoderVideoSource source;
        const std::string line = source.BuildCommandLine(task, nullptr, 7);
        EXPECT_EQ(threaded, Has(line, "threads=")) << mode << ": " << line;
    }
}

}  // namespace
