// The video encoder base with real child processes (sh, dd, cat): the start
// check, the byte stream that reaches the child, the flush at the end of the
// input, a child that dies mid-stream, the console pump; the format and
// thread checks.
#include "core/host/host_event.h"
#include "platform/command_line.h"
#include "tests/encoders/encoder_scene.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

using namespace encoder_scene;

namespace {

// Each argument is quoted on its own, so a script with blanks, quotes and "$0" is still one
// argument when the command line is split again.
std::string Command(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& arg : argv) text += (text.empty() ? "" : " ") + QuoteArgument(arg);
    return text;
}

// A base encoder that takes its frames on standard input.
struct PipeEncoder : CVideoEncoder {
    // The flags are set before Open, which prepares the pipes they ask for.
    explicit PipeEncoder(uint32_t flagBits = VideoEncVideoOnStdin | VideoEncNoConsole) { flags = flagBits; }
};

class VideoEncoderBase : public ::testing::Test {
protected:
    void SetUp() override { LoadDefaults(); }
    TempDir dir;
    Scene scene;
};

// Run counts as successful only if the tool is still alive after the start check. An empty command
// is no failure: nothing is started and the process id stays 0.
TEST_F(VideoEncoderBase, RunChecksTheStartAndEmptyCommandsStartNothing) {
    PipeEncoder encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Open(&scene.job));
    EXPECT_TRUE(encoder.Run(""));
    EXPECT_EQ(0, encoder.GetProcessId());
    EXPECT_FALSE(encoder.Run("true")) << "a tool that exits at once is a failed start";
    PipeEncoder notOpened;
    EXPECT_FALSE(notOpened.Run("cat"));
}

TEST_F(VideoEncoderBase, BytesReachTheChildInOrderAndTheFlushIsAwaited) {
    // The child reads everything, then needs a while before its file is
    // complete, as an encoder does with its look-ahead and its index.
    const std::string out = dir.file("got it.bin");
    // After "-c" the shell takes the next argument as $0, so the path with its blank needs no
    // quoting inside the script. The late END shows whether Finish waited: without the wait the
    // file would lack it.
    const std::string script = "cat > \"$0\"; sleep 1.5; printf END >> \"$0\"";
    PipeEncoder encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Open(&scene.job));
    ASSERT_TRUE(encoder.Run(Command({"sh", "-c", script, out}).c_str()));
    std::string expected;
    std::string big(3 * 1024 * 1024, 'x');  // more than one pipe buffer
    for (int i = 0; i < 3; ++i) {
        std::string chunk = (i == 1 ? big : "part" + std::to_string(i));
        // The call must return the full size even for the 3 MiB chunk, which the pipe cannot take
        // at once, so the write has to go on until the child has read it.
        EXPECT_EQ(static_cast<int>(chunk.size()), encoder.WriteVideo(chunk.data(), static_cast<int>(chunk.size())));
        expected += chunk;
    }
    encoder.Finish(0);
    int code = 0;
    // GetExitCode returns true while the child runs and false once it has ended, when code holds
    // its result.
    EXPECT_FALSE(encoder.process->GetExitCode(&code)) << "Finish returns once the child has ended";
    EXPECT_EQ(0, code);
    encoder.Close();
    EXPECT_EQ(expected + "END", ReadFile(out));
    EXPECT_EQ(-1, encoder.videoIn);
    EXPECT_EQ(-1, encoder.WriteVideo("x", 1)) << "no input after the end";
}

TEST_F(VideoEncoderBase, AChildThatDiesMidStreamFailsTheWritesInsteadOfHanging) {
    PipeEncoder encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Open(&scene.job));
    // The pause keeps the child alive past the start check. Then dd makes one read of at most 1000
    // bytes and exits, which leaves the pipe without a reader while frames are still being
    // written.
    ASSERT_TRUE(encoder.Run(Command({"sh", "-c", "sleep 0.4; dd of=/dev/null bs=1000 count=1 status=none"}).c_str()));
    std::string frame(64 * 1024, 'f');
    bool failed = false;
    // The limit of 1000 frames, about 62 MiB, ends the loop even if no write ever fails. A short
    // count is treated as a failure as well.
    for (int i = 0; i < 1000 && !failed; ++i)
        failed = encoder.WriteVideo(frame.data(), static_cast<int>(frame.size())) != static_cast<int>(frame.size());
    EXPECT_TRUE(failed);
    encoder.Finish(0);
    encoder.Close();
}

// The child gets two inputs and ends only when both are closed. Finish(0) closes the video and
// Finish(1) the audio, and the wait for the child belongs to whichever call closes the last one.
TEST_F(VideoEncoderBase, VideoEndKeepsTheChildUntilTheAudioEndsToo) {
    const std::string out = dir.file("audio.bin");
    PipeEncoder encoder(VideoEncVideoOnStdin | VideoEncAudioPipe | VideoEncNoConsole);
    scene.Attach(encoder);
    encoder.takesAudio = true;
    ASSERT_TRUE(encoder.Open(&scene.job));
    // Numbers below 3 are the standard streams; an audio pipe there would be lost when the child's
    // streams are redirected.
    ASSERT_GE(encoder.childAudioIn, 3);
    const std::string audioPath = "/dev/fd/" + std::to_string(encoder.childAudioIn);
    // The child opens the inherited descriptor through its path. It drains the video first, so the
    // audio is copied only after Finish(0) has closed the video input.
    ASSERT_TRUE(encoder.Run(Command({"sh", "-c", "cat > /dev/null; cat \"$0\" > \"$1\"", audioPath, out}).c_str()));
    EXPECT_EQ(-1, encoder.childAudioIn) << "the child's ends are closed here once it has started";
    EXPECT_EQ(5, encoder.WriteVideo("video", 5));
    encoder.Finish(0);
    int code = 0;
    EXPECT_TRUE(encoder.process->GetExitCode(&code)) << "still running: its audio input is open";
    EXPECT_EQ(6, encoder.WriteAudio("sample", 6));
    encoder.Finish(1);
    EXPECT_FALSE(encoder.process->GetExitCode(&code));
    encoder.Finish(0);  // the job's second call finds nothing left to close
    encoder.Close();
    EXPECT_EQ("sample", ReadFile(out));
    // Writing audio after its end gives 0, unlike WriteVideo, which gives -1 once its input is
    // closed.
    EXPECT_EQ(0, encoder.WriteAudio("x", 1));
}

TEST_F(VideoEncoderBase, AStoppedTaskDoesNotWaitForTheFlush) {
    PipeEncoder encoder;
    scene.Attach(encoder);
    ASSERT_TRUE(encoder.Open(&scene.job));
    // The child ignores the end of its input for a minute, so a Finish that waited for it would
    // find it ended. The stopping state has to make Finish return while the child still runs.
    ASSERT_TRUE(encoder.Run(Command({"sh", "-c", "cat > /dev/null; sleep 60"}).c_str()));
    scene.task.state = TaskState::Stopping;
    encoder.Finish(0);
    int code = 0;
    EXPECT_TRUE(encoder.process->GetExitCode(&code)) << "left to Close";
    encoder.Close();
    EXPECT_EQ(nullptr, encoder.process);
}

// The text is guarded and the counter is atomic, so the callback may run on a thread other than
// the test's.
std::mutex gConsoleMutex;
std::string gConsole;
std::atomic<int> gConsoleEvents{0};

int32_t RecordConsole(int32_t event, intptr_t first, intptr_t) {
    if (event != static_cast<int32_t>(HostEvent::ConsoleText)) return 0;
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    gConsole += HostText(first);
    ++gConsoleEvents;
    return 0;
}

// The second line comes 0.7 seconds after the first, so the pump has to deliver the output in more
// than one call and still lose nothing when the child ends.
TEST_F(VideoEncoderBase, TheConsolePumpSendsEveryChunkAndEndsWithTheOutput) {
    const struct {
        const char* name;
        uint32_t console;
        const char* script;
    } cases[] = {
        {"both streams in one pipe", VideoEncConsoleStdout | VideoEncConsoleStderr,
         "echo frame 1; sleep 0.7; echo frame 2 >&2"},
        {"standard error alone", VideoEncConsoleStderr, "echo frame 1 >&2; sleep 0.7; echo frame 2 >&2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gConsole.clear();
        gConsoleEvents = 0;
        SetHostCallback(RecordConsole);
        PipeEncoder encoder(c.console | VideoEncVideoOnStdin);
        ASSERT_TRUE(encoder.Open(&scene.job));
        // Open derives this from the console flags; a test encoder made with VideoEncNoConsole has
        // no output to pump.
        EXPECT_TRUE(encoder.readsConsole);
        ASSERT_TRUE(encoder.Run(Command({"sh", "-c", c.script}).c_str()));
        VideoProgress progress;
        // Counts the calls that returned true. The cap of 20 keeps a pump that never ends from
        // hanging the test.
        int calls = 0;
        while (calls < 20 && encoder.WaitStarted(&progress)) ++calls;
        SetHostCallback(nullptr);
        EXPECT_LT(calls, 20);
        EXPECT_GE(calls, 1) << "the first 500 ms end before the child does";
        // The call that returns false has sent its event too but is not counted in calls, hence
        // the 1 added.
        EXPECT_EQ(calls + 1, gConsoleEvents.load()) << "one event per call, the last one included";
        EXPECT_EQ("frame 1\nframe 2\n", gConsole);
        encoder.Close();
    }
}

// Starting from a valid format, each refused video case zeroes one figure: the rate's numerator,
// its denominator, the width, then the height. A missing audio format is accepted, but one with a
// sample rate and no channels is refused.
TEST(VideoEncoderFormat, SetVideoFormatRefusesMissingFigures) {
    CVideoEncoder encoder;
    VideoFormat good{0, 64, 48, 'p', 25, 1, 1, 1, 0};
    JobAudioFormat noChannels;
    noChannels.sampleRate = 44100;
    JobAudioFormat stereo;
    stereo.channels = 2;
    stereo.sampleRate = 44100;
    struct Case {
        VideoFormat video;
        const JobAudioFormat* audio;
        bool accepted;
    } cases[] = {
        {good, nullptr, true},
        {good, &stereo, true},
        {good, &noChannels, false},
        {VideoFormat{0, 64, 48, 'p', 0, 1, 1, 1, 0}, nullptr, false},
        {VideoFormat{0, 64, 48, 'p', 25, 0, 1, 1, 0}, nullptr, false},
        {VideoFormat{0, 0, 48, 'p', 25, 1, 1, 1, 0}, nullptr, false},
        {VideoFormat{0, 64, 0, 'p', 25, 1, 1, 1, 0}, nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.accepted, encoder.SetVideoFormat(&c.video, c.audio));
}

TEST(VideoEncoderThreads, CountTheAllowedProcessors) {
    LoadDefaults();
    CVideoEncoder encoder;
    EXPECT_EQ(4, encoder.GetThreadCount());
    // 0x35 is binary 110101. Its lowest four bits are 0101, with two set, and the higher ones do
    // not raise the count.
    SetPrefInt("overall.video.encAffinity", 0x35);  // two of the lowest four bits, and one beyond them
    EXPECT_EQ(2, encoder.GetThreadCount());
}

}  // namespace
