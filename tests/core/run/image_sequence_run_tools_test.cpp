// Picture tasks run through the core into a real encode: a slideshow over a
// group of pictures (PNG, GIF, RGBA PNG, JPEG) comes out with every
// picture's frames, the first picture's size and each picture's colour; a
// picture of another size is scaled to it; a missing or undecodable picture
// fails the task with the picture's path in the log.
#include "core/host/host_event.h"
#include "tests/core/host_recorder.h"
#include "tests/core/run/task_run_fixture.h"
#include "tests/support/run_program.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Draws small one-colour pictures with ffmpeg, queues them as one group, transcodes the group's
// first task for real and decodes the result to compare its frames with the colours that went in.
// MakePicture supplies the files, QueueGroup leaves a scanned first task ready for TranscodeTask,
// and ExpectSlideshow judges the output by frame size, frame count and mean colour. The failure
// test instead looks at the task's error and at the log lines that the recorder took from the host
// callback. The engine's task table outlives a run, so it is reset before another group is queued
// within one test.
constexpr int kEncoding = static_cast<int>(TaskState::Encoding);
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFramesPerPicture = 10;  // 400 ms at the pictures' 25 fps

using Rgb = std::array<int, 3>;

struct Picture {
    const char* name;
    const char* colour;  // ffmpeg's 0xRRGGBB
    Rgb rgb;
    const char* pixelFormat;  // what the file stores: palette, alpha, ...
};

const Picture kRed{"red.png", "0xFF0000", {255, 0, 0}, "rgb24"};
const Picture kGreen{"green.gif", "0x00FF00", {0, 255, 0}, "pal8"};
const Picture kBlue{"blue.png", "0x0000FF", {0, 0, 255}, "rgba"};
const Picture kWhite{"white.jpg", "0xFFFFFF", {255, 255, 255}, "yuvj444p"};

// The mean colour of each decoded frame of the file's first video stream.
std::vector<Rgb> FrameColours(const std::string& path, int width, int height) {
    const ProgramResult decoded = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "rawvideo",
                                              "-pix_fmt", "rgb24", "-"});
    std::vector<Rgb> colours;
    const size_t frameBytes = static_cast<size_t>(width) * height * 3;
    // The empty result makes the caller's frame count check fail. A frame size of 0 has to leave
    // here too, because the loop below would never advance.
    if (decoded.exitCode != 0 || frameBytes == 0) return colours;
    // A 64x48 frame takes 64 * 48 * 3 = 9216 bytes; an incomplete frame at the end is dropped.
    for (size_t at = 0; at + frameBytes <= decoded.output.size(); at += frameBytes) {
        long long sum[3] = {};
        // The bytes run R, G, B, so i % 3 picks the channel. Without the cast a signed char would
        // count 255 as -1.
        for (size_t i = 0; i < frameBytes; ++i) sum[i % 3] += static_cast<unsigned char>(decoded.output[at + i]);
        const long long pixels = static_cast<long long>(width) * height;
        colours.push_back({static_cast<int>(sum[0] / pixels), static_cast<int>(sum[1] / pixels),
                           static_cast<int>(sum[2] / pixels)});
    }
    return colours;
}

// Leaves 40 levels a channel for what colour conversion and lossy coding change. The four test
// colours differ from one another by 255 in at least one channel, so none passes for another:
// 220,30,10 is near red but not near white.
bool Near(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 40) return false;
    return true;
}

class ImageSequenceRun : public TaskRunTest {
protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
        // Tied to kFramesPerPicture: 0.4 s at 25 fps gives 10 frames, so the two must change
        // together.
        Set("videosrc.imagedec.duration", "400");
        Set("overall.video.fallback", "false");
    }
    void TearDown() override {
        // Detached while the recorder still exists, so that no later event is sent to a destroyed
        // member.
        SetHostCallback(nullptr);
        TaskRunTest::TearDown();
    }
    // The name's extension picks the file format and pixelFormat how the pixels are stored. A
    // second call for the same picture overwrites the first file, also when the size differs.
    std::string MakePicture(const Picture& picture, int width = kWidth, int height = kHeight) {
        const std::string path = dir.file(picture.name);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const ProgramResult made =
            RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        std::string("color=c=") + picture.colour + ":size=" + size, "-frames:v", "1", "-pix_fmt",
                        picture.pixelFormat, path});
        EXPECT_EQ(0, made.exitCode) << picture.name;
        return path;
    }
    // The pictures queued as one group, as the list's grouping leaves them; the first task.
    Task* QueueGroup(const std::vector<std::string>& paths) {
        Task* first = nullptr;
        for (const std::string& path : paths) {
            Task* task = AllocTask(path.c_str());
            // Callers must check for null. Tasks appended before the failure stay in the table.
            if (!task) return nullptr;
            AppendTask(task);
            task->group = 7;
            if (!first) first = task;
        }
        // The first task stands for the whole group: it alone is scanned and put in the Encoding
        // state, so paths needs at least one entry.
        ScanTask(first, false);
        first->state = TaskState::Encoding;
        return first;
    }
    bool Logged(const std::string& part) const {
        const std::vector<std::string> lines = host.Texts(HostEvent::LogLine);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // The colours of the output's frames, picture after picture, each held for its frames.
    void ExpectSlideshow(const std::string& output, const std::vector<Picture>& pictures) {
        const ClipFacts facts = ProbeClip(output);
        EXPECT_EQ(kWidth, facts.width);
        EXPECT_EQ(kHeight, facts.height);
        const std::vector<Rgb> colours = FrameColours(output, kWidth, kHeight);
        // Has to stop the check on a mismatch, since surplus frames would index past the last
        // picture below. With four pictures 40 frames are due, and frame 25 belongs to picture 25
        // / 10 = 2, the blue one.
        ASSERT_EQ(pictures.size() * kFramesPerPicture, colours.size());
        for (size_t i = 0; i < colours.size(); ++i) {
            const Rgb& want = pictures[i / kFramesPerPicture].rgb;
            EXPECT_TRUE(Near(want, colours[i])) << "frame " << i << ": " << colours[i][0] << "," << colours[i][1]
                                                << "," << colours[i][2];
        }
    }

    HostRecorder host;
};

TEST_F(ImageSequenceRun, GroupOfPicturesBecomesASlideshow) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    const std::vector<Picture> pictures = {kRed, kGreen, kBlue, kWhite};
    std::vector<std::string> paths;
    for (const Picture& picture : pictures) paths.push_back(MakePicture(picture));
    Task* task = QueueGroup(paths);
    ASSERT_NE(nullptr, task);
    ASSERT_FALSE(task->videoStreams.empty());
    // Success leaves the result at Encoding, the state QueueGroup set; the failure test expects a
    // different one.
    EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
    // Without a duration of its own the group lasts one picture's time per task.
    EXPECT_EQ(4 * 400, task->duration);
    ExpectSlideshow(task->destFile.str(), pictures);
}

TEST_F(ImageSequenceRun, SinglePictureAndPictureOfAnotherSize) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    {
        SCOPED_TRACE("one picture");
        Task* task = Queue(MakePicture(kBlue));
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        ExpectSlideshow(task->destFile.str(), {kBlue});
    }
    {
        SCOPED_TRACE("a larger second picture");
        ResetTaskTable(TheEngineState());
        // The white picture is 129x96, so it differs from the red one in size and slightly in
        // shape. The output must still be 64x48, as the first picture sets the size.
        Task* task = QueueGroup({MakePicture(kRed), MakePicture(kWhite, 2 * kWidth + 1, 2 * kHeight)});
        ASSERT_NE(nullptr, task);
        EXPECT_EQ(kEncoding, TranscodeTask(task)) << "error " << static_cast<int>(task->error);
        ExpectSlideshow(task->destFile.str(), {kRed, kWhite});
    }
}

TEST_F(ImageSequenceRun, MissingOrUndecodablePictureFailsTheTask) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("mkvmerge");
    // This file exists but holds plain text, so it can fail only when it is decoded, while
    // gone.png is never created.
    const std::string broken = dir.file("broken.png");
    ASSERT_EQ(0, SaveTextFile(broken.c_str(), "this is no picture"));
    const struct {
        const char* name;
        std::string second;
    } cases[] = {
        {"missing", dir.file("gone.png")},
        {"undecodable", broken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTaskTable(TheEngineState());
        // Drops the previous case's log lines, so the message found below comes from this run.
        host.Clear();
        // The bad picture sits between two good ones, so the group starts from a readable picture
        // and the failure belongs to a later member.
        Task* task = QueueGroup({MakePicture(kRed), c.second, MakePicture(kGreen)});
        ASSERT_NE(nullptr, task);
        EXPECT_NE(kEncoding, TranscodeTask(task));
        EXPECT_EQ(TaskError::VideoSource, task->error);
        EXPECT_TRUE(Logged(c.second + " cannot be read as a picture")) << c.second;
    }
}

}  // namespace
