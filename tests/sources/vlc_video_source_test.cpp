// VLC's command line: times for files only, and its audio on a pipe of its own.
#include "core/job/transcode_job.h"
#include "sources/vlc_video_source.h"
#include "tests/sources/decoder_source_checks.h"

#include <string>

using namespace decoder_checks;

namespace {

// Builds command lines without starting VLC and looks for single arguments in them. The job's
// milliseconds become seconds (2000 gives 2), the third argument is the descriptor for the frames,
// and the fourth is the one for the audio, where -1 means none.
TEST_F(DecoderSources, VlcTimesOnlyForFilesAndAudioOnlyOnItsOwnPipe) {
    TranscodeJob job;
    job.startTime = 2000;
    job.duration = 5000;
    CVLCSource source;
    Task* local = QueueVideo("/clips/a.mkv", 160, 120);
    std::string line = source.BuildCommandLine(local, &job, 7, -1);
    EXPECT_TRUE(Has(line, " --start-time=2 --run-time=5")) << line;
    EXPECT_TRUE(HasArgument(line, "--yuv-file=/dev/fd/7")) << line;
    EXPECT_TRUE(HasArgument(line, "--aout=none")) << "no audio pipe, no audio output: " << line;
    EXPECT_FALSE(Has(line, "/dev/fd/0")) << line;
    EXPECT_TRUE(HasArgument(source.BuildCommandLine(local, &job, 7, 9), "--audiofile-file=/dev/fd/9"));
    // The job still has its start and duration here, so only the kind of source can keep the times
    // out.
    Task* network = QueueVideo("http://example.invalid/live.ts", 160, 120);
    line = source.BuildCommandLine(network, &job, 7, -1);
    EXPECT_FALSE(Has(line, "--start-time") || Has(line, "--run-time")) << line;
}

}  // namespace
