// Tasks that fail: each ends in Error with the right code, the job mutex
// free for the other worker, and nothing of the user's lost. Encoders that
// die are small shell scripts standing in for x264 ("Fake" in the names).
#include "tests/core/run/task_run_fixture.h"
#include "core/files/file_types.h"
#include "core/job/task_control.h"
#include "core/job/unfinished_outputs.h"
#include "tests/support/run_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <utility>

namespace {

constexpr int kError = static_cast<int>(TaskState::Error);

ClipSpec VideoOnly() { return ClipSpec(); }

// An executable script in the folder.
std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.file(name);
    WriteFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

TEST_F(TaskRunTest, MissingSourceFailsBeforeAnythingRuns) {
    Task* task = AllocTask(dir.file("gone.mkv").c_str());
    ASSERT_NE(nullptr, task);
    task->videoStreams.emplace_back();
    EXPECT_EQ(kError, TranscodeTask(task));
    EXPECT_EQ(TaskError::SourceMissing, task->error);
    EXPECT_EQ(nullptr, task->job);
    EXPECT_TRUE(JobMutexFree());
}

TEST_F(TaskRunTest, NetworkStreamNeedsNoFileOfItsName) {
    Task* task = AllocTask("http://127.0.0.1:9/live.ts");
    ASSERT_NE(nullptr, task);
    task->fileType = &NetworkStreamFileType();
    task->videoStreams.emplace_back();
    TranscodeTask(task);
    EXPECT_NE(TaskError::SourceMissing, task->error);
    EXPECT_TRUE(JobMutexFree());
}

TEST_F(TaskRunTest, SourceWithoutStreamsFails) {
    const std::string text = dir.file("notes.mkv");
    WriteFile(text, "not a media file\n");
    Task* task = Queue(text);
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(kError, TranscodeTask(task));
    EXPECT_EQ(TaskError::NoStreams, task->error);
    EXPECT_EQ("not a media file\n", ReadFile(text));
    EXPECT_TRUE(JobMutexFree());
}

TEST_F(TaskRunTest, EveryDecoderFailingEndsTheTaskWithItsSourceError) {
    // Each decoder type is tried once, then the task gives up.
    Set("videosrc.mencoder.path", dir.file("no-mencoder").c_str());
    Set("videoenc.ffmpeg.path", dir.file("no-ffmpeg").c_str());
    Task* task = Queue(Clip("clip", VideoOnly()));
    ASSERT_NE(nullptr, task);
    ASSERT_FALSE(task->videoStreams.empty());
    EXPECT_EQ(kError, TranscodeTask(task));
    EXPECT_EQ(TaskError::VideoSource, task->error);
    EXPECT_TRUE(JobMutexFree());
    EXPECT_TRUE(FileExist(task->source.str()));
}

TEST_F(TaskRunTest, SettingsThatCannotWorkFailBeforeAnythingStarts) {
    VELQ_REQUIRE_TOOL("mkvmerge");
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        TaskError error;
    } cases[] = {
        {"container", {{"overall.container.format", "2"}}, TaskError::VideoFormat},
        {"audio format", {{"overall.audio.format", "FLAC"}}, TaskError::AudioFormat},
        {"video format without an encoder", {{"overall.video.format", "Huffyuv"}}, TaskError::VideoEncoder},
        {"video format the multiplexer cannot take", {{"overall.video.format", "Flash Video"}},
         TaskError::VideoFormat},
    };
    ClipSpec spec;
    spec.audio = true;
    const std::string source = Clip("clip", spec);
    Set("overall.container.external", "1");
    Set("overall.container.muxer", "1");  // mkvmerge
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, value] : c.settings) Set(key, value);
        ResetTaskTable(TheEngineState());
        Task* task = Queue(source);
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kError, TranscodeTask(task));
        EXPECT_EQ(c.error, task->error);
        EXPECT_TRUE(JobMutexFree());
        EXPECT_EQ(std::vector<std::string>{}, FolderEntries(out));
        for (const auto& entry : c.settings) ThePrefs().Revert(entry.first);
    }
}

TEST_F(TaskRunTest, FakeEncoderThatDiesIsAnErrorAndItsPartialOutputGoes) {
    VELQ_REQUIRE_TOOL("mkvmerge");
    // Takes some frames, writes part of a stream, and exits while the decoder still sends.
    const std::string encoder =
        Script(dir, "dying-x264", "while [ \"$1\" != -o ]; do shift; done\necho partial > \"$2\"\n"
                                  "head -c 40000 > /dev/null\nexit 1\n");
    Set("videoenc.x264.path", encoder.c_str());
    Set("overall.container.format", "1");  // the encoder writes the output itself
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "unfinished output kept under its unfinished name" : "unfinished output removed");
        Set("overall.task.keepUnfinished", keep ? "1" : "0");
        ResetTaskTable(TheEngineState());
        Task* task = Queue(Clip("clip", VideoOnly()));
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kError, TranscodeTask(task));
        EXPECT_EQ(TaskError::VideoEncoder, task->error);
        EXPECT_TRUE(JobMutexFree());
        EXPECT_FALSE(FileExist((out + "clip.264").c_str())) << "nothing of a failed run looks finished";
        const std::vector<std::string> left = FolderEntries(out);
        ASSERT_EQ(keep ? 1u : 0u, left.size());
        if (keep) {
            EXPECT_EQ(getpid(), UnfinishedNameOwner(left[0])) << left[0];
            EXPECT_EQ("partial\n", ReadFile(out + left[0]));
            RemoveFile((out + left[0]).c_str(), 0);
        }
        EXPECT_TRUE(FileExist(task->source.str()));
    }
}

TEST_F(TaskRunTest, FakeEncoderThatEndsInItsStartCheckFailsWhileTheAudioEncoderStarts) {
    VELQ_REQUIRE_TOOL("mkvmerge");
    VELQ_REQUIRE_TOOL("lame");
    // The audio encoder is started during the video encoder's check; the check still counts.
    Set("videoenc.x264.path", Script(dir, "refusing-x264", "exit 2\n").c_str());
    Set("overall.container.external", "1");
    Set("overall.container.muxer", "1");  // mkvmerge, so the audio is encoded on its own
    ClipSpec spec;
    spec.audio = true;
    Task* task = Queue(Clip("clip", spec));
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(kError, TranscodeTask(task));
    EXPECT_EQ(TaskError::VideoEncoder, task->error);
    EXPECT_TRUE(JobMutexFree());
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(out)) << "nothing of the failed run stays";
    EXPECT_TRUE(FileExist(task->source.str()));
}

TEST_F(TaskRunTest, FakeAudioEncoderThatEndsInItsStartCheckFailsWhileSamplesFlow) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    // Samples reach the audio encoder during its check; ending then is still a failed start,
    // whatever the exit code, since its input had not ended.
    struct Case {
        const char* name;
        const char* body;
    } cases[] = {{"refusing-lame", "exit 2\n"}, {"quitting-lame", "exit 0\n"}};
    ClipSpec spec;
    spec.audio = true;
    const std::string clip = Clip("clip", spec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set("audioenc.lame.path", Script(dir, c.name, c.body).c_str());
        ResetTaskTable(TheEngineState());
        Task* task = Queue(clip);
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kError, TranscodeTask(task));
        EXPECT_EQ(TaskError::AudioEncoder, task->error);
        EXPECT_TRUE(JobMutexFree());
        EXPECT_EQ(std::vector<std::string>{}, FolderEntries(out)) << "nothing of the failed run stays";
    }
}

TEST_F(TaskRunTest, StopDuringAnEncoderStartCheckLeavesNoError) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    // The fake encoder says it has started, and quits within its check once the task is stopped:
    // the stop ended it, so the task is stopped, not failed.
    struct Case {
        const char* key;
        const char* name;
    } cases[] = {{"audioenc.lame.path", "stopped-lame"}, {"videoenc.x264.path", "stopped-x264"}};
    ClipSpec spec;
    spec.audio = true;
    const std::string clip = Clip("clip", spec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string started = dir.file(std::string(c.name) + ".started");
        const std::string tool = GetPrefString(c.key);
        Set(c.key, Script(dir, c.name, "touch '" + started + "'\nsleep 0.15\nexit 1\n").c_str());
        ResetTaskTable(TheEngineState());
        Task* task = Queue(clip);
        ASSERT_NE(nullptr, task);
        std::thread stopper([&] {
            for (int i = 0; i < 6000 && !FileExist(started.c_str()); ++i) usleep(5000);
            StopTask(task);
        });
        TranscodeTask(task);
        stopper.join();
        EXPECT_EQ(TaskError::None, task->error);
        EXPECT_NE(kError, static_cast<int>(task->state));
        EXPECT_TRUE(JobMutexFree());
        Set(c.key, tool.c_str());
    }
}

TEST_F(TaskRunTest, MissingMultiplexerKeepsTheOldOutput) {
    // "Rename existing": the old file is moved aside before anything runs, and stays.
    Set("overall.task.overwrite", "2");
    Set("muxer.matroska.path", dir.file("no-mkvmerge").c_str());
    WriteFile(out + "clip.mkv", "old output");
    Task* task = Queue(Clip("clip", VideoOnly()));
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(kError, TranscodeTask(task));
    EXPECT_TRUE(JobMutexFree());
    int oldCopies = 0;
    for (const std::string& name : FolderEntries(out)) oldCopies += ReadFile(out + name) == "old output";
    EXPECT_EQ(1, oldCopies);
}

TEST_F(TaskRunTest, OutputShorterThanExpectedIsAnErrorButKept) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    Task* task = Queue(Clip("clip", VideoOnly()));
    ASSERT_NE(nullptr, task);
    task->duration = 10000;  // the source claimed ten seconds; two arrive
    EXPECT_EQ(kError, TranscodeTask(task));
    EXPECT_EQ(TaskError::Duration, task->error);
    EXPECT_EQ(1, ProbeClip(out + "clip.mkv").videoStreams);
}

TEST_F(TaskRunTest, AudioOnlyTaskWhoseAudioFailedIsAnError) {
    Set("videosrc.mplayer.path", dir.file("no-mplayer").c_str());
    ClipSpec spec;
    spec.video = false;
    spec.audio = true;
    spec.container = "mka";
    Task* task = Queue(Clip("tone", spec));
    ASSERT_NE(nullptr, task);
    ASSERT_FALSE(task->audioStreams.empty());
    // Never counted as done: the run ends in Error, not back in Encoding.
    EXPECT_EQ(kError, TranscodeTask(task));
    EXPECT_EQ(TaskError::AudioSource, task->error);
    EXPECT_TRUE(JobMutexFree());
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(out));
}

}  // namespace
