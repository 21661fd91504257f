// Audio-only tasks through the audio job run with the real decoders and
// encoders: the loudness pre-pass before a normalised encode, two tracks
// into two outputs, and an encoder that cannot start.
#include "core/job/audio_encoder.h"
#include "core/job/encoder_factory.h"
#include "core/host/host_event.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kEncoding = static_cast<int>(TaskState::Encoding);
constexpr int kError = static_cast<int>(TaskState::Error);

ClipSpec Tone() {
    ClipSpec spec;
    spec.video = false;
    spec.audio = true;
    spec.container = "mka";
    return spec;
}

class AudioJobTools : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
        Set("overall.audio.format", "MP3");
    }
    void TearDown() override {
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    HostRecorder host;
};

TEST_F(AudioJobTools, NormalisedTaskMeasuresItsGainBeforeItEncodes) {
    VELQ_REQUIRE_TOOL("lame");
    // The pre-pass feeds the null audio encoder, which discards what it is given.
    Set("audiofilter.volume.normalization", "3");
    Task* task = Queue(Clip("tone", Tone()));
    ASSERT_NE(nullptr, task);
    ASSERT_FALSE(task->audioStreams.empty());
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);

    // The pre-pass first, the preferences refreshed, then the encode.
    std::vector<std::string> steps;
    for (const RecordedEvent& e : host.All()) {
        // The scan's own status texts come before; the run's steps are what is checked.
        if (e.event == HostEvent::StatusText && (e.text == "preprocessing" || e.text == "transcoding_audio"))
            steps.push_back(e.text);
        if (e.event == HostEvent::RefreshRequest && e.first == 2) steps.push_back("refresh");
    }
    const std::vector<std::string> expected = {"preprocessing", "refresh", "transcoding_audio"};
    EXPECT_EQ(expected, steps);
    // The pre-pass measured the tone's gain; its null encoders left no file behind.
    EXPECT_NE(0.0f, task->audioStreams[0].volume);
    EXPECT_EQ(std::vector<std::string>{"tone.mp3"}, FolderEntries(out));
    EXPECT_NEAR(2.0, ProbeClip(out + "tone.mp3").seconds, 0.1);
    EXPECT_TRUE(JobMutexFree());
}

// A source with two audio tracks, read and written as two.
std::string TwoTrackSource(const TempDir& dir) {
    const std::string source = dir.file("two.mka");
    const int made = RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f",
                                 "lavfi", "-i", "sine=frequency=880:duration=1", "-map", "0", "-map", "1", "-ac", "2",
                                 "-c:a", "pcm_s16le", source})
                         .exitCode;
    return made == 0 ? source : std::string();
}

TEST_F(AudioJobTools, TwoTracksGiveTwoOutputs) {
    VELQ_REQUIRE_TOOL("lame");
    VELQ_REQUIRE_TOOL("ffmpeg");
    const std::string source = TwoTrackSource(dir);
    ASSERT_FALSE(source.empty());
    Set("overall.audio.inputTracks", "2");
    Set("overall.audio.outputTracks", "2");
    Task* task = Queue(source);
    ASSERT_NE(nullptr, task);
    ASSERT_EQ(2u, task->audioStreams.size());
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    std::vector<std::string> outputs = FolderEntries(out);
    std::sort(outputs.begin(), outputs.end());
    // Each output its own file: the second is numbered before its extension.
    const std::vector<std::string> expected = {"two.1.mp3", "two.mp3"};
    ASSERT_EQ(expected, outputs);
    for (const std::string& name : outputs) {
        SCOPED_TRACE(name);
        const ClipFacts facts = ProbeClip(out + name);
        EXPECT_EQ(1, facts.audioStreams);
        EXPECT_GT(facts.seconds, 0.5);
    }
}

std::string TitleTag(const std::string& file) {
    std::string title = RunProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of",
                                    "default=noprint_wrappers=1:nokey=1", file})
                            .output;
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
    return title;
}

// The command-line encoder: the user's own command, which writes no tags of its own.
TEST_F(AudioJobTools, TagsReachEveryOutput) {
    VELQ_REQUIRE_TOOL("lame");
    VELQ_REQUIRE_TOOL("ffmpeg");
    const std::string source = TwoTrackSource(dir);
    ASSERT_FALSE(source.empty());
    Set("overall.audio.autoEncoder", "0");
    Set("overall.audio.encoder", "Command Line");
    Set("audioenc.cli.command", "lame --quiet - \"$(DestFileAudio)\"");
    Set("audioenc.cli.fileext", "mp3");
    Set("overall.output.tag", "1");
    Set("overall.audio.inputTracks", "2");
    Set("overall.audio.outputTracks", "2");
    Task* task = Queue(source);
    ASSERT_NE(nullptr, task);
    task->flags |= TaskHasTags;
    SetString(&task->title, "Tune");
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    std::vector<std::string> outputs = FolderEntries(out);
    std::sort(outputs.begin(), outputs.end());
    const std::vector<std::string> expected = {"two.1.mp3", "two.mp3"};
    ASSERT_EQ(expected, outputs);
    for (const std::string& name : outputs) EXPECT_EQ("Tune", TitleTag(out + name)) << name;
}

// A command that reads the source itself and fails is a failed task, not a finished one.
TEST_F(AudioJobTools, SelfReadingEncoderThatFailsFailsTheTask) {
    Set("overall.audio.autoEncoder", "0");
    Set("overall.audio.encoder", "Command Line");
    Set("audioenc.cli.command", "sh -c \"sleep 1; exit 3\"");
    Set("audioenc.cli.stdin", "0");
    Task* task = Queue(Clip("tone", Tone()));
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(kError, TranscodeTask(task));
    EXPECT_EQ(TaskError::AudioEncoder, task->error);
    EXPECT_TRUE(JobMutexFree());
}

TEST_F(AudioJobTools, EncoderThatCannotStartFailsTheTask) {
    Set("audioenc.lame.path", dir.file("no-lame").c_str());
    Task* task = Queue(Clip("tone", Tone()));
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(kError, TranscodeTask(task));
    EXPECT_EQ(TaskError::AudioEncoder, task->error);
    EXPECT_TRUE(JobMutexFree());
    EXPECT_TRUE(FolderEntries(out).empty());
}

}  // namespace
