// The FFmpeg video source's command line: its times and picture filters.
#include "core/job/transcode_job.h"
#include "sources/ffmpeg_video_source.h"
#include "tests/sources/decoder_source_checks.h"

#include <string>
#include <utility>
#include <vector>

using namespace decoder_checks;

namespace {

TEST_F(DecoderSources, FFmpegTimesAndPictureOptions) {
    Task* task = QueueVideo("/clips/a.mkv", 720, 576);
    TranscodeJob job;
    // Job times are in milliseconds and FFmpeg's in seconds, so 90500 becomes 90.5; a start of
    // zero writes no -ss.
    job.duration = 90500;
    CFFmpegVideoSource source;
    std::string line = source.BuildCommandLine(task, &job, 7);
    EXPECT_TRUE(Has(line, " -t 90.5")) << line;
    EXPECT_FALSE(Has(line, " -ss ")) << line;
    EXPECT_FALSE(Has(line, " -vf ")) << "nothing to change in the picture: " << line;
    job.startTime = 1500;
    EXPECT_TRUE(Has(source.BuildCommandLine(task, &job, 7), " -ss 1.5 -t 90.5"));

    // A border of 8 above and below becomes the pad filter; crop and scale follow the same way.
    struct Case {
        // Crop edges move outwards to even numbers: left 9 becomes 8, and the right edge 9 + 700 =
        // 709 becomes 710, which gives a width of 702.
        std::vector<std::pair<const char*, const char*>> settings;
        // The spaces at both ends make the match cover the whole argument, so an extra filter
        // joined to it fails the case.
        const char* filters;
    } cases[] = {
        {{{"videofilter.expand.y", "8"}, {"videofilter.expand.height", "592"}}, " -vf pad=720:592:0:8 "},
        {{{"videofilter.crop.mode", "1"}, {"videofilter.crop.left", "9"}, {"videofilter.crop.top", "4"},
          {"videofilter.crop.width", "700"}, {"videofilter.crop.height", "560"}},
         " -vf crop=702:560:8:4 "},
        {{{"videofilter.scale.enabled", "true"}, {"videofilter.scale.width", "352"}, {"videofilter.scale.height", "288"}},
         " -vf scale=352:288 "},
        {{{"videofilter.deint.mode", "1"}}, " -vf yadif "},
    };
    for (const Case& c : cases) {
        // Loading the definitions again keeps one case's settings out of the next, where a
        // leftover crop would join the scale filter.
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
        for (auto [key, value] : c.settings) ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key;
        // Without a job the line is still built, from the task and the preferences.
        line = source.BuildCommandLine(task, nullptr, 7);
        EXPECT_TRUE(Has(line, c.filters)) << c.filters << " in " << line;
        // Picture changes go through -vf alone, not as separate options.
        EXPECT_FALSE(Has(line, "-pad") || Has(line, "-crop") || Has(line, "-deinterlace")) << line;
    }
}

}  // namespace
