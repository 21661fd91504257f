// Video tasks through the program with the encoders that start no tool: Xvid
// on the real libxvidcore into AVI, in one and two passes; Dirac on the fake
// library of the tests' own (the real one is not packaged here) into its
// elementary stream; and a library that is missing, which fails the task
// naming it.
#include "core/host/host_event.h"
#include "kzcommon/file_utils.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kEncoding = static_cast<int>(TaskState::Encoding);
constexpr int kError = static_cast<int>(TaskState::Error);

// "codec,width,height,frames" of the first video stream.
std::string ProbeVideo(const std::string& path) {
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                  "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path});
    std::string text = r.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

class InProcessVideoTasks : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    // A two-second 160x120 clip at 25 fps with a tone, queued.
    Task* QueueClip() {
        ClipSpec spec;
        spec.audio = true;
        return Queue(Clip("clip", spec));
    }
    // Dirac chosen by hand (the automatic choice takes FFmpeg), its bare stream as the output.
    void SetDirac(const char* library) {
        Set("overall.video.format", "Dirac");
        Set("overall.video.autoEncoder", "0");
        Set("overall.video.encoder", "Dirac");
        Set("overall.container.format", "Elementary Stream");
        Set("overall.audio.enabled", "0");
        Set("videoenc.dirac.path", library);
    }
    bool Logged(const std::string& part) const {
        const std::vector<std::string> lines = host.Texts(HostEvent::LogLine);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    HostRecorder host;
};

TEST_F(InProcessVideoTasks, XvidEncodesIntoAviInOneAndTwoPasses) {
    for (const char* tool : {"ffmpeg", "ffprobe", "lame"}) VELQ_REQUIRE_TOOL(tool);
    // Matroska would need MP4Box to wrap the stream first, which Debian does not ship.
    Set("overall.container.format", "AVI");
    Set("overall.container.external", "1");
    Set("overall.container.muxer", "4");
    Set("overall.video.format", "Xvid");
    Set("overall.video.bitrate", "150");
    // At twice real time each pass lasts a second: a pass that ended before its frames did would show.
    Set("overall.generic.encodingSpeed", "2");
    for (const char* mode : {"Average Bitrate", "Two-pass"}) {
        SCOPED_TRACE(mode);
        Set("overall.video.mode", mode);
        Task* task = QueueClip();
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        EXPECT_TRUE(JobMutexFree());
        const std::string output = out + "clip.avi";
        EXPECT_EQ(output, task->destFile.str());
        EXPECT_EQ("mpeg4,160,120,50", ProbeVideo(output));
        EXPECT_EQ(1, ProbeClip(output).audioStreams);
        // The video stream's own rate, near the one asked for.
        const std::string video = dir.file("video.m4v");
        EXPECT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-y", "-i", output, "-map", "0:v", "-c", "copy", "-f", "m4v",
                                 video})
                         .exitCode);
        EXPECT_NEAR(150, GetFileBytes(video.c_str()) * 8 / 2 / 1000, 50);
        // Intermediate streams and the pass log are gone.
        EXPECT_EQ(std::vector<std::string>{}, FolderEntries(dir.path() + "/tmp"));
        EXPECT_EQ(std::vector<std::string>{"clip.avi"}, FolderEntries(out));
        RemoveFile(output.c_str(), 0);
        ResetTaskTable(TheEngineState());
    }
}

TEST_F(InProcessVideoTasks, DiracWritesItsStreamThroughTheFakeLibrary) {
    void* fake = dlopen(VELQ_FAKE_DIRAC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, fake);
    reinterpret_cast<void (*)(const char*, int)>(dlsym(fake, "fake_dirac_reset"))("", 1);
    SetDirac(VELQ_FAKE_DIRAC_LIBRARY);
    Task* task = QueueClip();
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    EXPECT_TRUE(JobMutexFree());
    const std::string context = reinterpret_cast<const char* (*)()>(dlsym(fake, "fake_dirac_context"))();
    EXPECT_EQ(0u, context.find("160x120 chroma=2 rate=25/1 qf=7 ")) << context;
    dlclose(fake);
    ASSERT_EQ(std::vector<std::string>{"clip.drc"}, FolderEntries(out));
    // One picture of one whole I420 frame for each of the clip's 50 frames, then the end of the sequence.
    std::string expected;
    for (int n = 1; n <= 50; ++n) expected += "PICTURE " + std::to_string(n) + " 28800\n";
    std::string written;
    LoadTextFile((out + "clip.drc").c_str(), written);
    EXPECT_EQ(expected + "END 50\n", written);
}

TEST_F(InProcessVideoTasks, MissingLibraryFailsTheTaskNamingIt) {
    const struct {
        const char* encoder;
        const char* pathKey;
    } cases[] = {{"Xvid", "videoenc.xvid.path"}, {"Dirac", "videoenc.dirac.path"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoder);
        host.Clear();
        const std::string missing = dir.file("missing-library.so");
        if (std::string(c.encoder) == "Dirac") SetDirac(missing.c_str());
        Set("overall.video.format", c.encoder);
        Set(c.pathKey, missing.c_str());
        Task* task = QueueClip();
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kError, TranscodeTask(task));
        EXPECT_EQ(TaskError::VideoEncoder, task->error);
        EXPECT_TRUE(Logged(missing + " cannot be loaded"));
        EXPECT_TRUE(Logged("The encoder " + std::string(c.encoder) + " cannot be opened"));
        EXPECT_TRUE(FolderEntries(out).empty()) << FolderEntries(out).front();
        EXPECT_TRUE(JobMutexFree());
        ResetTaskTable(TheEngineState());
    }
}

}  // namespace
