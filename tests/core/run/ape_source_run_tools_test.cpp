// A Monkey's Audio task through the core into a real FLAC encode, decoded
// by the fake library of the tests' own (no such library exists here): the
// scan describes it through the library, the decoder source delivers every
// sample, and without the library the task fails naming the library's path.
#include "core/host/host_event.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kEncoding = static_cast<int>(TaskState::Encoding);
constexpr long long kSamples = 66150;  // 1.5 s at 44.1 kHz

class ApeSourceRun : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
        Set("overall.audio.format", "FLAC");
        Set("audioenc.ape.path", VELQ_FAKE_APE_LIBRARY);
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    // A tone in the fake library's own file layout: its format line, then the samples.
    std::string FakeApeTone() {
        const ProgramResult pcm = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                              "sine=frequency=440:sample_rate=44100:duration=1.5", "-ac", "2", "-f",
                                              "s16le", "-"});
        EXPECT_EQ(0, pcm.exitCode);
        EXPECT_EQ(static_cast<size_t>(kSamples * 4), pcm.output.size());
        const std::string path = dir.file("tone.ape");
        EXPECT_EQ(0, SaveTextFile(path.c_str(), "FAKEAPE tag=1 channels=2 rate=44100 align=4 bits=16\n" + pcm.output));
        return path;
    }
    bool Logged(const std::string& part) const {
        const std::vector<std::string> lines = host.Texts(HostEvent::LogLine);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    HostRecorder host;
};

TEST_F(ApeSourceRun, FakeLibraryFeedsARealEncode) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("flac");
    Task* task = Queue(FakeApeTone());
    ASSERT_NE(nullptr, task);
    ASSERT_EQ(1u, task->audioStreams.size());
    EXPECT_STREQ("Monkey's Audio", task->audioStreams[0].codec.str());
    EXPECT_EQ(1500, task->duration);
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    const std::string output = task->destFile.str();
    EXPECT_EQ(out + "tone.flac", output);
    EXPECT_EQ(kSamples, ProbeSampleCount(output));
}

TEST_F(ApeSourceRun, WithoutTheLibraryTheTaskFailsNamingIt) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    const std::string source = FakeApeTone();
    // The scan knows the file through the library; the run then finds it gone.
    Task* task = Queue(source);
    ASSERT_NE(nullptr, task);
    Set("audioenc.ape.path", "/no/such/libMAC.so");
    EXPECT_NE(kEncoding, TranscodeTask(task));
    EXPECT_EQ(TaskError::AudioSource, task->error);
    EXPECT_TRUE(Logged("/no/such/libMAC.so cannot be loaded"));
    EXPECT_TRUE(Logged("APE Decoder"));
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(out));
}

}  // namespace
