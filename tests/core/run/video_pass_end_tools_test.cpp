// The end of a video pass that the wait leaves early: the video encode thread
// still writes while the encoder's own process has ended. A shell script stands
// in for FFmpeg ("StandIn"): it hands its video input to a late reader in the
// background and exits, so the wait ends on the encoder's end while frames are
// still on their way. The input pipe may close only once the thread is done
// with it: a closed number taken again by another open would get its frames.
#include "tests/core/run/task_run_fixture.h"
#include "kzcommon/value_utils.h"
#include "tests/support/run_program.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace {

TEST_F(TaskRunTest, EncoderStandInEndingEarlyStillGetsEveryFrameBeforeItsInputCloses) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    const std::string received = dir.file("received");
    const std::string script = dir.file("ffmpeg-stand-in");
    // The video input is the pipe after "-f yuv4mpegpipe -i"; the reader starts
    // after the script has ended and counts what reaches it.
    WriteFile(script, "#!/bin/sh\nfd=\nnext=\nfor a in \"$@\"; do\n"
                      "  [ \"$next\" = input ] && fd=${a#pipe:}\n"
                      "  next=\n"
                      "  [ \"$a\" = -i ] && [ \"$last\" = yuv4mpegpipe ] && next=input\n  last=$a\ndone\n"
                      "eval \"exec 3<&$fd\"\n"
                      "(sleep 3; wc -c <&3 > '" + received + "') >/dev/null 2>&1 &\n"
                      "exec 3<&-\nsleep 2\nexit 0\n");
    chmod(script.c_str(), 0755);
    Set("overall.video.autoEncoder", "false");
    Set("overall.video.encoder", "FFmpeg");
    Set("videoenc.ffmpeg.path", script.c_str());
    // The copied audio needs no audio threads: the encoder's end alone ends the wait.
    Set("overall.audio.copy", "1");
    ClipSpec spec;
    spec.audio = true;
    spec.width = 320;
    spec.height = 240;
    const std::string source = Clip("clip", spec);
    const int frames = ProbeFrameCount(source);
    ASSERT_GT(frames, 0);
    Task* task = Queue(source);
    ASSERT_NE(nullptr, task);
    TranscodeTask(task);
    // The reader may still be counting when the task is over.
    for (int waited = 0; waited < 100 && ReadFile(received).empty(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long long bytes = ParseLeadingInt(ReadFile(received));
    EXPECT_GE(bytes, static_cast<long long>(frames) * spec.width * spec.height * 3 / 2)
        << "the pipe closed before the encode thread had written every frame";
}

}  // namespace
