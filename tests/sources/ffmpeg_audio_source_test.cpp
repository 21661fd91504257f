// The FFmpeg audio source's command line for a join group.
#include "core/job/transcode_job.h"
#include "sources/ffmpeg_audio_source.h"
#include "tests/sources/decoder_source_checks.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace decoder_checks;

namespace {

// FFmpeg reads a bare second path as an output, which "-y" overwrites: each
// file of a join group must be an input of its own.
TEST_F(DecoderSources, FFmpegAudioOfAJoinGroupTakesEveryFileAsAnInput) {
    ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    TranscodeJob job;
    job.task = Queue("/clips/a.mkv", 3);
    Queue("/clips/b c.mkv", 3);
    Queue("/clips/other.mkv", 0);
    CFFmpegAudioSource source;
    const std::vector<std::string> argv = CommandLineToArgv(source.BuildCommandLine(&job, 7));
    const std::vector<std::string> inputs{"-i", "/clips/a.mkv", "-i", "/clips/b c.mkv", "-filter_complex",
                                          "[0:a:0][1:a:0]concat=n=2:v=0:a=1"};
    EXPECT_NE(argv.end(), std::search(argv.begin(), argv.end(), inputs.begin(), inputs.end()));
    EXPECT_EQ(argv.end(), std::find(argv.begin(), argv.end(), "/clips/other.mkv"));

    TranscodeJob alone;
    alone.task = Queue("/clips/d.mkv", 0);
    const std::vector<std::string> single = CommandLineToArgv(source.BuildCommandLine(&alone, 7));
    EXPECT_EQ(argv.end() - argv.begin() - 4, single.end() - single.begin()) << "one input, no filter";
}

}  // namespace
