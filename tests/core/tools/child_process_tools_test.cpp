/*
 * Runs the real ffmpeg through CChildProcess in three ways: writing raw frames to an inherited
 * descriptor, encoding frames from its stdin, and printing its version within a time limit. The
 * order of calls follows how pipes behave: output is drained before or during the wait, and write
 * ends are closed so that the reading side sees an end. Exit codes, byte counts and a probe of the
 * finished clip show that nothing was lost on the way.
 */
#include "core/tools/child_process.h"

#include "platform/command_line.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The luma plane has 160 * 120 = 19200 bytes and the two quarter-size chroma planes 4800 each, so
// 28800 in all.
constexpr int kFrameBytes = 160 * 120 * 3 / 2;  // one I420 frame of 160x120

TEST(ChildProcessTools, FfmpegWritesFramesIntoAnInheritedPipe) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    int readFd = -1, writeFd = -1;
    ASSERT_TRUE(CreatePipePair(&readFd, &writeFd));
    CChildProcess decoder(0);
    // The way the video sources name their pipe: the descriptor number on the command line.
    std::string command = "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 10"
                          " -f rawvideo -pix_fmt yuv420p pipe:" + std::to_string(writeFd);
    ASSERT_TRUE(decoder.Spawn(command.c_str(), nullptr, nullptr, {writeFd}));
    // A pipe ends only when every write end is closed. With this copy left open, the read for the
    // extra byte would block instead of returning 0.
    close(writeFd);
    std::string frames(10 * kFrameBytes, '\0');
    size_t got = 0;
    while (got < frames.size()) {
        // One read may return less than was asked for, so the loop collects pieces until it has 10
        // * 28800 = 288000 bytes.
        ssize_t n = read(readFd, frames.data() + got, frames.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    EXPECT_EQ(frames.size(), got);
    char extra;
    EXPECT_EQ(0, read(readFd, &extra, 1)) << "the end of the stream after the last frame";
    close(readFd);
    ASSERT_EQ(1, decoder.Wait(10000));
    int code = -1;
    decoder.GetExitCode(&code);
    EXPECT_EQ(0, code);
}

TEST(ChildProcessTools, FfmpegEncodesFramesFromStdinWhileItsConsoleIsRead) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    TempDir dir;
    const std::string output = dir.file("out clip.mkv");
    // An encoder as the job runs one: frames written by one thread, its
    // console (far more than a pipe holds, with -debug_ts) read by another.
    CChildProcess encoder(PipeStdin | PipeStdout | StderrToStdout);
    std::string command = "ffmpeg -y -debug_ts -f rawvideo -pix_fmt yuv420p -s 160x120 -r 25 -i - -c:v mpeg4 " +
                          QuoteArgument(output);
    ASSERT_TRUE(encoder.Spawn(command.c_str()));
    size_t consoleBytes = 0;
    // Reading must go on while frames are written: with the console pipe full, ffmpeg would block,
    // stop taking stdin, and the writing loop would block too.
    std::thread heartbeat([&] {
        char text[512];
        for (int n; (n = encoder.Read(text, sizeof text)) > 0;) consoleBytes += static_cast<size_t>(n);
    });
    std::string frame(kFrameBytes, '\x80');
    for (int i = 0; i < 200; ++i) EXPECT_EQ(kFrameBytes, encoder.Write(frame.data(), kFrameBytes)) << i;
    // The end of stdin is what tells ffmpeg that the clip is complete, so this comes before the
    // wait.
    encoder.CloseStdin();
    EXPECT_EQ(1, encoder.Wait(30000));
    // The count is a plain variable written by the thread, so it may be read only after the join.
    heartbeat.join();
    EXPECT_GT(consoleBytes, 65536u);
    int code = -1;
    encoder.GetExitCode(&code);
    EXPECT_EQ(0, code);
    ClipFacts facts = ProbeClip(output);
    EXPECT_EQ(1, facts.videoStreams);
    EXPECT_EQ(160, facts.width);
    // 200 frames at 25 per second last 8 seconds.
    EXPECT_NEAR(8.0, facts.seconds, 0.1);
}

TEST(ChildProcessTools, ToolVersionTextWithinATimeOut) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    CChildProcess query(GrowableOutput | PipeStdout | StderrToStdout);
    ASSERT_TRUE(query.Run("\"ffmpeg\" -version"));
    EXPECT_GT(query.ReadAll(10000), 0);
    // rfind with position 0 can match only at the start, so 0 means the text begins with the name.
    EXPECT_EQ(0, std::string(query.GetOutput()).rfind("ffmpeg version", 0)) << query.GetOutput();
}

}  // namespace
