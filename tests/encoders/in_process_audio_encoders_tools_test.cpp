// Audio tasks through the program with the encoders that start no tool: the
// PCM writer (WAV, raw, one file per channel), the AAC+ encoder on the
// stand-in plug-in of the tests' own, and the Monkey's Audio compressor on
// the fake library of the tests' own; and a library or plug-in that is
// missing, which fails the task with its reason.
#include "core/host/host_event.h"
#include "kzcommon/file_utils.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs whole audio tasks and judges them by the state TranscodeTask returns, the files left in the
// output folder and the recorded log lines. QueueTone makes and queues the source and stores its
// measured sample count, from which the tests derive exact output sizes. Preferences must be set
// before TranscodeTask runs. Tests that loop over cases reset the task table after each one, so
// every case starts with its own task.
constexpr int kEncoding = static_cast<int>(TaskState::Encoding);
constexpr int kError = static_cast<int>(TaskState::Error);

// The first audio stream's fields by ffprobe, and the file's duration.
std::map<std::string, std::string> ProbeAudio(const std::string& file) {
    // The wrapper-free output is one key=value pair a line, split at the first equals sign. A
    // field ffprobe did not print is absent from the map, and reading it with [] gives an empty
    // string that fails the comparison.
    const ProgramResult probe =
        RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                    "stream=codec_name,sample_rate,channels:format=duration", "-of", "default=noprint_wrappers=1", file});
    std::map<std::string, std::string> fields;
    std::istringstream lines(probe.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

class InProcessEncoderTasks : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
        // With the automatic choice off, the encoder named in overall.audio.encoder is the one
        // that runs.
        Set("overall.audio.autoEncoder", "0");
    }
    void TearDown() override {
        // The callback is removed before the base class tears down, so events from that stage no
        // longer go to the recorder.
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    // A two-second 44.1 kHz stereo tone queued as an audio task; its sample count in sourceSamples.
    Task* QueueTone() {
        ClipSpec spec;
        spec.video = false;
        spec.audio = true;
        spec.container = "mka";
        const std::string source = Clip("tone", spec);
        // The count is per channel and is measured from the clip, so size checks do not rest on a
        // nominal 2 * 44100 = 88200.
        sourceSamples = ProbeSampleCount(source);
        return Queue(source);
    }
    bool Logged(const std::string& part) const {
        const std::vector<std::string> lines = host.Texts(HostEvent::LogLine);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::vector<std::string> Outputs() const {
        // Sorting puts "tone.wav" before "tone_ch2.wav", because a dot sorts below an underscore;
        // the expected lists follow that order.
        std::vector<std::string> names = FolderEntries(out);
        std::sort(names.begin(), names.end());
        return names;
    }

    HostRecorder host;
    long long sourceSamples = 0;
};

TEST_F(InProcessEncoderTasks, PcmWritesWavRawAndOneFilePerChannel) {
    VELQ_REQUIRE_TOOL("ffprobe");
    Set("overall.audio.encoder", "PCM");
    const struct {
        const char* format;
        const char* separate;
        const char* layout;
        int channels;  // of each file
        std::vector<std::string> files;
    } cases[] = {
        {"0", "0", "Original", 2, {"tone.wav"}},
        {"1", "0", "Original", 2, {"tone.pcm"}},
        {"0", "1", "Original", 1, {"tone.wav", "tone_ch2.wav"}},
        {"1", "1", "Original", 1, {"tone.pcm", "tone_ch2.pcm"}},
        // The files follow the channels the samples come with, not those of the source.
        {"0", "1", "Mono", 1, {"tone.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + c.separate + c.layout);
        // Outputs of the previous case are deleted first, as the whole folder listing is compared
        // below.
        for (const std::string& name : FolderEntries(out)) RemoveFile((out + name).c_str(), 0);
        Set("audioenc.pcm.format", c.format);
        Set("audioenc.pcm.separate", c.separate);
        Set("overall.audio.channels", c.layout);
        Task* task = QueueTone();
        ASSERT_NE(nullptr, task);
        ASSERT_GT(sourceSamples, 0);
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        // This assertion ends the test on a wrong listing, before the loop measures files that may
        // not exist.
        ASSERT_EQ(c.files, Outputs());
        const int channels = c.channels;
        for (const std::string& name : c.files) {
            SCOPED_TRACE(name);
            if (std::string(c.format) == "1") {
                // Raw: the samples alone, every one of them.
                EXPECT_EQ(sourceSamples * channels * 2, GetFileBytes((out + name).c_str()));
                continue;
            }
            std::map<std::string, std::string> audio = ProbeAudio(out + name);
            EXPECT_EQ("pcm_s16le", audio["codec_name"]);
            EXPECT_EQ("44100", audio["sample_rate"]);
            EXPECT_EQ(std::to_string(channels), audio["channels"]);
            EXPECT_EQ(sourceSamples, ProbeSampleCount(out + name));
            // A WAV file is its 44-byte header plus two bytes for each sample of each channel.
            // With 88200 samples, stereo gives 44 + 352800 = 352844 bytes and a one-channel file
            // 176444.
            EXPECT_EQ(44 + sourceSamples * channels * 2, GetFileBytes((out + name).c_str()));
        }
        ResetTaskTable(TheEngineState());
    }
}

TEST_F(InProcessEncoderTasks, AacPlusRunsThroughTheStandInPlugin) {
    VELQ_REQUIRE_TOOL("ffprobe");
    Set("overall.audio.encoder", "AAC+");
    Set("audioenc.aacplus.path", VELQ_AACPLUS_STAND_IN);
    Set("audioenc.aacplus.type", "1");
    Set("audioenc.aacplus.bitrate", "96");
    Task* task = QueueTone();
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    ASSERT_EQ(std::vector<std::string>{"tone.aac"}, Outputs());
    std::map<std::string, std::string> audio = ProbeAudio(out + "tone.aac");
    EXPECT_EQ("aac", audio["codec_name"]);
    EXPECT_EQ("44100", audio["sample_rate"]);
    EXPECT_EQ("2", audio["channels"]);
    // Decoded, the frames cover the whole tone: none of its end was left in the coder.
    EXPECT_NEAR(2.0, static_cast<double>(ProbeSampleCount(out + "tone.aac")) / 44100, 0.1);
    // A tenth of a second leaves room for the coder's delay and for padding to whole frames, but
    // not for a lost stretch of the tone.
    EXPECT_NEAR(2.0, ProbeClip(out + "tone.aac").seconds, 0.1);
    EXPECT_TRUE(FolderEntries(dir.path() + "/tmp").empty()) << "the plug-in's configuration file is gone";
}

TEST_F(InProcessEncoderTasks, ApeRunsThroughTheFakeLibrary) {
    Set("overall.audio.encoder", "Monkey's Audio");
    Set("audioenc.ape.path", VELQ_FAKE_APE_LIBRARY);
    Set("audioenc.ape.level", "4");
    void* fake = dlopen(VELQ_FAKE_APE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, fake);
    // Opening the same library path gives the instance the encoder will load as well, so this
    // clears the record that the encoder's calls then fill.
    reinterpret_cast<void (*)(int, int)>(dlsym(fake, "fake_ape_reset"))(0, 0);
    Task* task = QueueTone();
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    // The text belongs to the library, so it is copied into a string before dlclose.
    const std::string calls = reinterpret_cast<const char* (*)()>(dlsym(fake, "fake_ape_calls"))();
    // These fields follow from the tone: two channels of 16 bits make 4 bytes a sample, and 44100
    // * 4 = 176400 bytes a second.
    const std::string format =
        "tag=1 channels=2 rate=44100 bytes=176400 align=4 bits=16 extra=0 max=-1 level=5000 header=none -1";
    EXPECT_EQ("GetInterfaceCompatibility 3990 1 none\nCreate\nStart " + format + "\nAddData\nFinish none 0 0\nDestroy\n",
              calls);
    dlclose(fake);
    ASSERT_EQ(std::vector<std::string>{"tone.ape"}, Outputs());
    const std::string line = "FAKEAPE " + format + "\n";
    // The fake library writes its format line and then the samples uncompressed, 4 bytes for each
    // stereo sample, so the file size shows whether every sample arrived.
    EXPECT_EQ(static_cast<long long>(line.size()) + sourceSamples * 4, GetFileBytes((out + "tone.ape").c_str()));
}

TEST_F(InProcessEncoderTasks, MissingLibraryFailsTheTaskWithItsReason) {
    const struct {
        const char* encoder;
        const char* pathKey;
        const char* logged;
    } cases[] = {
        {"Monkey's Audio", "audioenc.ape.path", "cannot be loaded"},
        {"AAC+", "audioenc.aacplus.path", "cannot be started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoder);
        // Log lines of the previous case are dropped so that they cannot satisfy the checks below.
        host.Clear();
        const std::string missing = dir.file("missing-library.so");
        Set("overall.audio.encoder", c.encoder);
        Set(c.pathKey, missing.c_str());
        Task* task = QueueTone();
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kError, TranscodeTask(task));
        EXPECT_EQ(TaskError::AudioEncoder, task->error);
        EXPECT_TRUE(Logged(missing));
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_TRUE(Outputs().empty()) << Outputs().front();
        // The failed start must still release the job's mutex.
        EXPECT_TRUE(JobMutexFree());
        ResetTaskTable(TheEngineState());
    }
}

}  // namespace
