// The join and output-duration checks on real clips. The task scan is
// installed from ffprobe here, standing in for the program's own scan,
// which lives above the core.
#include "core/run/task_checks.h"

#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "tests/core/output_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <map>
#include <sstream>

namespace {

// ffprobe's flat output as key = value, quotes taken off.
std::map<std::string, std::string> ProbeFlat(const std::string& path) {
    // ffprobe's flat writer prints one pair per line, such as streams.stream.0.codec_type="video"
    // or streams.stream.0.width=160. The exit code is not looked at: a probe that prints no such
    // pair gives an empty map, which ScanWithFfprobe takes for a failed scan.
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                  "format=duration:stream=codec_type,width,height,r_frame_rate,sample_rate", "-of",
                                  "flat", path});
    std::map<std::string, std::string> values;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        // Only text values come quoted. The size check keeps a lone quote from making size() - 2
        // wrap around.
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        values[line.substr(0, eq)] = value;
    }
    return values;
}

// Fills the task as a scan would. A failed probe returns -1 before the task is touched, so its old
// duration and streams stay; streams that are neither video nor audio are passed over.
int ScanWithFfprobe(Task* task, int) {
    auto values = ProbeFlat(task->source.str());
    if (values.empty()) return -1;
    // ffprobe gives seconds and the task holds whole milliseconds: "2.500000" becomes 2500.
    task->duration = static_cast<int32_t>(ParseLeadingDouble(values["format.duration"].c_str()) * 1000);
    // Emptied first, so scanning a task twice does not list its streams twice.
    task->videoStreams.clear();
    task->audioStreams.clear();
    // The stream numbers run from 0 without gaps, so the first number with no codec_type ends the
    // list. count() asks without adding the key, as operator[] would.
    for (int i = 0; values.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
        const std::string key = "streams.stream." + std::to_string(i) + ".";
        if (values[key + "codec_type"] == "video") {
            VideoStreamInfo video;
            video.width = ParseLeadingInt(values[key + "width"].c_str());
            video.height = ParseLeadingInt(values[key + "height"].c_str());
            const std::string rate = values[key + "r_frame_rate"];
            video.fpsNum = ParseLeadingInt(rate.c_str());
            // The rate is a fraction: "30000/1001" gives 30000 above, and here the digits after
            // the slash, 1001.
            video.fpsDen = ParseLeadingInt(rate.c_str() + rate.find('/') + 1);
            task->videoStreams.push_back(std::move(video));
        } else if (values[key + "codec_type"] == "audio") {
            AudioStreamInfo audio;
            audio.sampleRate = ParseLeadingInt(values[key + "sample_rate"].c_str());
            task->audioStreams.push_back(std::move(audio));
        }
    }
    return 0;
}

class TaskChecksToolsTest : public OutputFilesTest {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("ffprobe");
        OutputFilesTest::SetUp();
        // Set for each test and taken out again in TearDown, so that no later suite of the same
        // program scans through ffprobe.
        SetTaskScanner(ScanWithFfprobe);
    }
    void TearDown() override {
        SetTaskScanner(nullptr);
        OutputFilesTest::TearDown();
    }
    // The height follows from the width at 4:3 (160x120, 320x240, 640x480), so clips of different
    // widths differ in both sizes.
    std::string Clip(const std::string& name, int width, int sampleRate, bool audio = true) {
        ClipSpec spec;
        spec.audio = audio;
        spec.width = width;
        spec.height = width * 3 / 4;
        spec.sampleRate = sampleRate;
        std::string path = MakeClip(dir.path(), name, spec);
        EXPECT_NE("", path) << name;
        return path;
    }
};

// One row of the margins table: the durations the job and the task claim, against a real output of
// two seconds. A duration of 0 means that side has none.
struct DurationCase {
    // Also the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* what;
    int32_t jobDuration;   // ms
    int32_t taskDuration;  // ms
    int32_t startTime;     // ms
    bool jobAudio;
    bool outputAudio;
    bool tooShort;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.what; }

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class DurationTest : public TaskChecksToolsTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(DurationTest, OutputMoreThanThreeSecondsShortIsAnError) {
    const DurationCase& c = GetParam();
    const std::string output = Clip("out", 160, 44100, c.outputAudio);  // 2 s
    Task* task = Queue(dir.file("source.mkv"));
    // A known state to start from, so that the cases that pass can show it was left alone.
    task->state = TaskState::Encoding;
    task->duration = c.taskDuration;
    TranscodeJob job;
    job.outputFile = output;
    job.duration = c.jobDuration;
    job.startTime = c.startTime;
    job.audioEnabled = c.jobAudio;

    // True in every case, too short or not: the verdict is in the task's error and state, not in
    // the return value.
    EXPECT_TRUE(task->CheckOutputDuration(&job));

    EXPECT_EQ(c.tooShort ? TaskError::Duration : TaskError::None, task->error);
    EXPECT_EQ(c.tooShort ? TaskState::Error : TaskState::Encoding, task->state);
    EXPECT_EQ(1, TheEngineState().taskCount);  // the scan's own task is freed
}

// With two seconds of output, 7000 ms leaves 5000 missing and fails, while 4500 leaves 2500 and
// passes. Where job and task both have a duration the shorter counts: 4000 leaves 2000 missing,
// though 60000 would leave 58000. A start time, or audio the job wanted and the output lacks,
// turns the check off.
INSTANTIATE_TEST_SUITE_P(
    Margins, DurationTest,
    ::testing::Values(DurationCase{"fiveSecondsShort", 7000, 0, 0, true, true, true},
                      DurationCase{"twoAndAHalfSecondsShort", 4500, 0, 0, true, true, false},
                      DurationCase{"taskDurationWhenTheJobHasNone", 0, 8000, 0, true, true, true},
                      DurationCase{"taskDurationWhenTheJobsIsLonger", 60000, 4000, 0, true, true, false},
                      DurationCase{"noCheckWithAStartTime", 10000, 0, 30000, true, true, false},
                      DurationCase{"noCheckWhenTheAudioIsMissing", 10000, 0, 0, true, false, false},
                      DurationCase{"videoOnlyJob", 10000, 0, 0, false, false, true}),
    [](const ::testing::TestParamInfo<DurationCase>& info) { return info.param.what; });

TEST_F(TaskChecksToolsTest, JoinGroupsMustAgreeInPictureAndSampleRate) {
    Task* first = Queue(Clip("first", 160, 44100));
    Task* second = Queue(Clip("second", 320, 48000));
    Task* other = Queue(Clip("other", 640, 22050));
    first->group = second->group = 1;
    other->group = 2;

    // The sample rates differ too, but with false only the pictures are compared, hence a single
    // message, which names both files.
    EXPECT_FALSE(first->CheckJoin(false));
    std::vector<std::string> errors = host.Texts(HostEvent::ErrorMessage);
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find(first->source.str()));
    EXPECT_NE(std::string::npos, errors[0].find(second->source.str()));
    EXPECT_EQ(1, first->videoStreams.front().fpsDen);

    // Scaling brings the members to one size, so their own sizes need not agree any more.
    SetPrefInt("videofilter.scale.enabled", 1);
    // Without this the message from the first check would be counted again below.
    host.Clear();
    EXPECT_TRUE(first->CheckJoin(false));
    EXPECT_FALSE(first->CheckJoin(true));
    errors = host.Texts(HostEvent::ErrorMessage);
    // One message after two calls: the check that passed reported nothing.
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("sample rate"));

    // Resampling does for the sample rates what scaling did for the sizes, so 44100 and 48000 can
    // be joined.
    SetPrefInt("audiofilter.resample.samplerate", 44100);
    EXPECT_TRUE(first->CheckJoin(true));
    EXPECT_TRUE(second->CheckJoin(true));  // the other group is not compared
}

}  // namespace
