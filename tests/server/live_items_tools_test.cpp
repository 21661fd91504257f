// Live items of the streaming server, read by real players: ffprobe, ffplay
// and VLC fetch /MediaServer/VideoItems/1/clip.ts while the program
// transcodes the queued clip.
#include "tests/server/live_items_fixture.h"

#include <string>

namespace {

TEST_F(LiveItemsTest, VideoItemIsH264AndSoundInMpegTsThatPlayersPlayThrough) {
    Task* task = Queue(clip_);
    ASSERT_TRUE(task);
    const std::string url = Url("/MediaServer/VideoItems/1/clip.ts");
    const std::string probe = Probe(url);
    EXPECT_NE(std::string::npos, probe.find("format_name=mpegts")) << probe;
    EXPECT_NE(std::string::npos, probe.find("codec_name=h264")) << probe;
    EXPECT_NE(std::string::npos, probe.find("codec_type=audio")) << probe;
    EXPECT_NEAR(3.0, ProbedVideoSeconds(probe, 25.0), 0.1) << probe;

    if (ToolAvailable("ffplay")) {
        const ProgramResult played = RunProgram({"env", "SDL_AUDIODRIVER=dummy", "ffplay", "-nodisp", "-autoexit",
                                                 "-loglevel", "error", url});
        EXPECT_EQ(0, played.exitCode);
    }
    // VLC refuses to run as root: it plays as nobody.
    if (ToolAvailable("vlc") && (geteuid() != 0 || ToolAvailable("setpriv"))) {
        const std::string home = dir.file("vlc-home");
        mkdir(home.c_str(), 0777);
        chmod(home.c_str(), 0777);
        std::vector<std::string> vlc = {"env", "HOME=" + home, "vlc", "-I", "dummy", "--play-and-exit",
                                        "--vout=dummy", "--aout=dummy", url};
        if (geteuid() == 0)
            vlc.insert(vlc.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        EXPECT_EQ(0, RunProgram(vlc).exitCode);
    }
    // The queue's own task is left as it was.
    EXPECT_EQ(TaskState::Ready, GetTaskState(task));
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_EQ(nullptr, task->job);
}

}  // namespace
