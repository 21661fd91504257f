// The decoder-tool sources side by side, without their tools: a path
// reaches every tool as one argument, and an odd picture loses its last row
// or column in each.
#include "core/job/transcode_job.h"
#include "sources/ffmpeg_video_source.h"
#include "sources/jm_video_source.h"
#include "sources/mencoder_audio_source.h"
#include "sources/mencoder_video_source.h"
#include "sources/vlc_video_source.h"
#include "sources/wm_video_source.h"
#include "tests/sources/decoder_source_checks.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace decoder_checks;

namespace {

// A path that a shell or a second split would change reaches every tool as one argument.
TEST_F(DecoderSources, PathsReachEachToolAsOneArgument) {
    const std::string path = "/clips/a \"b\" $(true) `c` d.mkv";
    Task* task = QueueVideo(path.c_str(), 160, 120);
    TranscodeJob job;
    job.task = task;
    AudioStreamInfo audio;
    audio.sampleRate = 48000;
    audio.channels = 2;
    task->audioStreams.push_back(audio);
    CMEncoderVideoSource mencoder;
    CFFmpegVideoSource ffmpeg;
    CVLCSource vlc;
    CWMVideoSource wm;
    CJMDecSource jm;
    CMEncoderAudioSource mencoderAudio;
    const std::string lines[] = {mencoder.BuildCommandLine(task, &job, 7), ffmpeg.BuildCommandLine(task, &job, 7),
                                 vlc.BuildCommandLine(task, &job, 7, -1), wm.BuildCommandLine(task, 7, 8),
                                 jm.BuildCommandLine(task, 7), mencoderAudio.BuildCommandLine(&job, 7)};
    for (const std::string& line : lines) EXPECT_TRUE(HasArgument(line, path)) << line;

    // The paths of a joined group stay arguments of their own behind the decoder's -i.
    Task* first = Queue("/clips/reel 1.264", 3);
    Queue("/clips/reel 2.264", 3);
    const std::vector<std::string> argv = CommandLineToArgv(jm.BuildCommandLine(first, 7));
    const std::vector<std::string> expected = {"-i", "/clips/reel 1.264", "-i", "/clips/reel 2.264"};
    EXPECT_NE(argv.end(), std::search(argv.begin(), argv.end(), expected.begin(), expected.end()));
}

// Encoders refuse a 4:2:0 picture of an odd size: the sources cut its last row or column off, never scale it.
TEST_F(DecoderSources, OddPicturesLoseTheirLastRowOrColumn) {
    struct Case {
        int width, height;
        const char* colorSpace;
        const char* mencoderTail;
        const char* ffmpegFilters;
    } cases[] = {
        {721, 405, "Auto", " -vf-add scale=721:405 -vf-add crop=720:404:0:0 -vf-add format=i420 ", "crop=720:404:0:0"},
        {721, 405, "I422", " -vf-add scale=721:405 -vf-add crop=720:405:0:0 -vf-add format=422p ", "crop=720:404:0:0"},
        {721, 405, "RGB24", " -vf-add scale=721:405 -vf-add format=rgb24 ", "crop=720:404:0:0"},
        {720, 404, "Auto", " -vf-add scale=720:404 -vf-add format=i420 ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.colorSpace);
        ASSERT_TRUE(ThePrefs().SetFromText("overall.video.csp", c.colorSpace));
        Task* task = QueueVideo("/clips/a.mp4", c.width, c.height);
        TranscodeJob job;
        job.LoadSettings(task, false);
        CMEncoderVideoSource mencoder;
        const std::string line = mencoder.BuildCommandLine(task, &job, 7);
        EXPECT_TRUE(Has(line, c.mencoderTail)) << line;
        EXPECT_EQ(c.ffmpegFilters, BuildFFmpegPictureFilters(task));
    }
}

}  // namespace

