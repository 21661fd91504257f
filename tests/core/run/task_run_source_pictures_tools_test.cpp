// Whole tasks whose source pictures the decoders must deliver whole: odd
// sizes come out cut to even ones, and a Theora source keeps every frame.
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kEncoding = static_cast<int>(TaskState::Encoding);

// The video-only settings that make the task decode through one source, with no fallback to hide its failure.
struct SourceChoice {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
};

const SourceChoice kSources[] = {
    {"MEncoder, the automatic choice", {{"overall.video.fallback", "false"}}},
    {"FFmpeg",
     {{"overall.video.fallback", "false"}, {"overall.video.autoSource", "0"}, {"overall.video.source", "1"}}},
};

class SourcePicturesTest : public TaskRunTest {
protected:
    // Two seconds of lavfi's testsrc cut to the size (testsrc2 would round it to even), video only.
    std::string OddClip(const std::string& name, int width, int height, const char* codec) {
        const std::string path = dir.path() + "/" + name;
        const std::string size = std::to_string(width + 1) + "x" + std::to_string(height + 1);
        const std::string crop = "crop=" + std::to_string(width) + ":" + std::to_string(height) + ":0:0";
        const ProgramResult made = RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                               "testsrc=size=" + size + ":rate=25:duration=2", "-vf", crop, "-c:v",
                                               codec, path});
        EXPECT_EQ(0, made.exitCode) << name;
        return path;
    }
    // Runs the source's task with the settings; the output's path, or "" when the task failed.
    std::string Transcode(const std::string& source, const SourceChoice& choice) {
        for (const auto& [key, value] : choice.settings) Set(key, value);
        ResetTaskTable(TheEngineState());
        Task* task = Queue(source);
        if (!task) return std::string();
        const int state = TranscodeTask(task);
        EXPECT_EQ(kEncoding, state) << "error " << static_cast<int>(task->error);
        return state == kEncoding ? std::string(task->destFile.str()) : std::string();
    }
};

TEST_F(SourcePicturesTest, OddSizesLoseTheirLastRowOrColumn) {
    VELQ_REQUIRE_TOOL("mencoder");
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    struct Case {
        const char* name;
        int width, height;
        const char* codec;
        int evenWidth, evenHeight;
    } cases[] = {
        {"wide.mpg", 720, 405, "mpeg2video", 720, 404},
        {"small.mp4", 321, 241, "mpeg4", 320, 240},
    };
    for (const Case& c : cases) {
        const std::string source = OddClip(c.name, c.width, c.height, c.codec);
        const double seconds = ProbeClip(source).seconds;
        const int frames = ProbeFrameCount(source);
        for (const SourceChoice& choice : kSources) {
            SCOPED_TRACE(std::string(c.name) + " through " + choice.name);
            const std::string output = Transcode(source, choice);
            const ClipFacts facts = ProbeClip(output);
            EXPECT_EQ(c.evenWidth, facts.width);
            EXPECT_EQ(c.evenHeight, facts.height);
            EXPECT_NEAR(seconds, facts.seconds, 0.01);
            EXPECT_EQ(frames, ProbeFrameCount(output));
            RemoveFile(output.c_str(), 0);
            for (const auto& entry : choice.settings) ThePrefs().Revert(entry.first);
        }
    }
}

// A Theora picture of a size no multiple of 16 is cropped out of a larger coded frame; none of its frames is lost.
TEST_F(SourcePicturesTest, TheoraKeepsEveryFrame) {
    VELQ_REQUIRE_TOOL("mencoder");
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    ClipSpec spec;
    spec.seconds = 3.0;
    spec.container = "ogv";
    spec.videoCodec = "libtheora";
    const std::string source = Clip("theora", spec);
    const int frames = ProbeFrameCount(source);
    ASSERT_EQ(75, frames);
    const std::string output = Transcode(source, kSources[0]);
    EXPECT_EQ(frames, ProbeFrameCount(output));
}

}  // namespace
