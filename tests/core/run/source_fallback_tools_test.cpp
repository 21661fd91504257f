// The video source fallback in whole tasks: every source given up leaves one
// log line naming it and why, and the automatic choice opens at once on a
// clip with audio (FFmpeg's audio source reads the audio beside it).
#include "core/host/host_event.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

constexpr int kEncoding = static_cast<int>(TaskState::Encoding);

class SourceFallbackTools : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    // The log lines that give a source up.
    std::vector<std::string> GivenUp() const {
        std::vector<std::string> lines;
        for (const std::string& line : host.Texts(HostEvent::LogLine))
            if (line.find("cannot be opened") != std::string::npos) lines.push_back(line);
        return lines;
    }
    HostRecorder host;
};

TEST_F(SourceFallbackTools, EachSourceGivenUpIsLoggedWithItsReason) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    // A stand-in for MEncoder that refuses every input at once.
    const std::string fake = dir.file("fake-mencoder");
    WriteFile(fake, "#!/bin/sh\nexit 3\n");
    chmod(fake.c_str(), 0755);
    const std::string missing = dir.file("no-mencoder");
    ClipSpec withAudio;
    withAudio.audio = true;
    withAudio.container = "mp4";
    struct Case {
        const char* what;
        const std::string& tool;
        ClipSpec spec;
        const char* reason;
    } cases[] = {
        {"a decoder that ends at start", fake, ClipSpec(), "its decoder ended at start with exit code 3"},
        {"the same with the audio read beside it", fake, withAudio, "its decoder ended at start with exit code 3"},
        {"a decoder that is not there", missing, ClipSpec(), "its decoder could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set("videosrc.mencoder.path", c.tool.c_str());
        ResetTaskTable(TheEngineState());
        host.Clear();
        Task* task = Queue(Clip(c.spec.audio ? "with-audio" : "video-only", c.spec));
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "FFmpeg takes over; error " << static_cast<int>(task->error);
        const std::vector<std::string> lines = GivenUp();
        ASSERT_EQ(1u, lines.size()) << "one line for the one source given up";
        EXPECT_NE(std::string::npos, lines[0].find("The source MEncoder cannot be opened: " + std::string(c.reason)))
            << lines[0];
    }
}

TEST_F(SourceFallbackTools, AutomaticSourceOpensAClipWithAudioWithoutFallingBack) {
    VELQ_REQUIRE_TOOL("mencoder");
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("lame");
    VELQ_REQUIRE_TOOL("mkvmerge");
    Set("overall.video.fallback", "false");
    ClipSpec spec;
    spec.audio = true;
    spec.container = "mp4";  // a Matroska file would be the script bridge's
    Task* task = Queue(Clip("clip", spec));
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    EXPECT_TRUE(GivenUp().empty());
    const ClipFacts facts = ProbeClip(task->destFile.str());
    EXPECT_EQ(1, facts.videoStreams);
    EXPECT_EQ(1, facts.audioStreams);
}

}  // namespace
