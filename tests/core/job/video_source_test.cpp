// The video source base: its factory, frames gathered from a real pipe,
// placement into stacked pictures, the frame limit, the stack chain, and
// the bounded fallback from one source type to the next.
#include "core/media/color_space.h"
#include "core/host/logger.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/job/video_source.h"
#include "tests/sources/source_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bytes 0, 1, 2, ... written to a pipe in small pieces from a thread,
// so that reads have to gather; the source reads the other end.
class PieceWriter {
public:
    // The source receives the read end and the thread the write end. The pipe must exist before
    // the thread starts, since the lambda copies the descriptor.
    PieceWriter(CVideoSource& source, int count) {
        EXPECT_EQ(0, pipe(fds_));
        source.videoFd = fds_[0];
        writer_ = std::thread([fd = fds_[1], count] {
            for (int i = 0; i < count; ++i) {
                unsigned char byte = static_cast<unsigned char>(i);
                if (write(fd, &byte, 1) != 1) break;
            }
            // Closing the write end gives the reader its end of input. Without it, a read after
            // the last byte would block forever.
            close(fd);
        });
    }
    // A thread object must be joined before it is destroyed. This cannot hang on unread bytes: the
    // tests write at most 41, which fit in the pipe's buffer.
    ~PieceWriter() { writer_.join(); }

private:
    int fds_[2] = {-1, -1};
    std::thread writer_;
};

using VideoSources = SourceTest;

TEST_F(VideoSources, FactoryGivesTheDefaultSourceOutsideTheFamilies) {
    for (int type : {10, 11, -1}) {
        std::unique_ptr<CVideoSource> source = CreateVideoSource(type);
        ASSERT_TRUE(source) << type;
        EXPECT_STREQ("Default Source", source->GetName());
        // The default source opens without a task or a job but has no descriptor to read, so it is
        // the first ReadFrame that fails.
        EXPECT_TRUE(source->OpenVideo(nullptr, nullptr));
        char frame[16];
        EXPECT_EQ(-1, source->ReadFrame(frame)) << "a default source delivers no frames";
    }
    // A null entry marks a type for which the factory gives no source at all. Type 9 and the
    // numbers outside 0 to 9 give the default source instead.
    const char* const built[10] = {"MEncoder", "FFmpeg", nullptr, "VLC", "WM Decoder", "JM Decoder",
                                   nullptr, nullptr, "Image Decoder", "Default Source"};
    for (int type = 0; type <= 9; ++type) {
        std::unique_ptr<CVideoSource> source = CreateVideoSource(type);
        if (built[type])
            EXPECT_STREQ(built[type], source ? source->GetName() : "none") << type;
        else
            EXPECT_FALSE(source) << "family not built: " << type;
    }
}

TEST_F(VideoSources, FramesAreGatheredAndAShortLastFrameIsDropped) {
    CVideoSource source;
    // In 4:2:0 a 4x2 picture takes 8 bytes of luma and two chroma planes of 2 bytes each, together
    // 12.
    source.format = {kColorI420, 4, 2};
    source.SetupFrames(nullptr);
    ASSERT_EQ(12, source.frameSize);
    {
        // 41 bytes make three frames and a rest of 5. The bytes count upwards, so frame i has to
        // begin with 12 * i; any other value would mean that bytes were lost or read twice.
        PieceWriter writer(source, 12 * 3 + 5);
        std::vector<unsigned char> frame(12);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(12, source.ReadFrame(frame.data())) << i;
            EXPECT_EQ(12 * i, frame[0]);
        }
        EXPECT_EQ(-1, source.ReadFrame(frame.data())) << "5 bytes are not a frame";
        EXPECT_EQ(3u, source.framesRead);
    }
    // The read end is closed after the writer has been joined at the end of its scope. Closed
    // earlier, the thread would be writing into a pipe without a reader.
    source.CloseFd(source.videoFd);
}

TEST_F(VideoSources, FrameLimitFromTheJobDuration) {
    struct Case {
        int duration, num, den;
        // The limit is the duration in seconds times the rate, rounded down: 10 * 30000 / 1001 =
        // 299.7 gives 299. A duration or denominator of zero gives no limit, expressed as
        // UINT32_MAX.
        uint32_t limit;
    } cases[] = {{10000, 30000, 1001, 299}, {0, 25, 1, UINT32_MAX}, {4000, 25, 0, UINT32_MAX}, {1000, 25, 1, 25}};
    for (const Case& c : cases) {
        CVideoSource source;
        source.format = {kColorRGB32, 160, 120, 0, c.num, c.den};
        TranscodeJob job;
        job.duration = c.duration;
        EXPECT_EQ(4 * 160 * 120, source.SetupFrames(&job));
        EXPECT_EQ(c.limit, source.frameLimit) << c.duration << " ms at " << c.num << "/" << c.den;
    }
    CVideoSource limited;
    limited.format = {kColorI420, 2, 2};
    limited.SetupFrames(nullptr);
    // Set after SetupFrames, which computes the limit itself and would overwrite it.
    limited.frameLimit = 1;
    PieceWriter writer(limited, 12);
    unsigned char frame[6];
    EXPECT_EQ(6, limited.ReadFrame(frame));
    EXPECT_EQ(-1, limited.ReadFrame(frame)) << "the limit ends the frames before the pipe does";
    // The 12 bytes are two frames of 6. With the limit lifted the second one can still be read, so
    // the refused call took nothing from the pipe.
    limited.frameLimit = UINT32_MAX;
    EXPECT_EQ(6, limited.ReadFrame(frame));
    limited.CloseFd(limited.videoFd);
}

TEST_F(VideoSources, FramesArePlacedIntoAStackedPicture) {
    // A 2x2 source into an 8x4 picture at x = 3 (4:2:0 and 4:2:2) or x = 1 (RGB).
    struct Case {
        // In the 8x4 picture the luma fills bytes 0 to 31 in rows of 8, so x = 3 lands at 3, 4 and
        // 11, 12. Chroma is half as wide, so its column is 3 / 2 = 1. The second plane starts at
        // 40 in 4:2:0 and at 48 in 4:2:2, which has twice the chroma rows. RGB rows are 24 bytes,
        // so x = 1 lands at 3 and at 27.
        int colorSpace, x;
        std::vector<int> placedAt;  // where each byte of the source's frame lands
    } cases[] = {
        {kColorI420, 3, {3, 4, 11, 12, 32 + 1, 40 + 1}},  // chroma at column 1 of both planes
        {kColorI422, 3, {3, 4, 11, 12, 32 + 1, 32 + 4 + 1, 48 + 1, 48 + 4 + 1}},
        {kColorRGB24, 1, {3, 4, 5, 6, 7, 8, 27, 28, 29, 30, 31, 32}},
    };
    for (const Case& c : cases) {
        CVideoSource source;
        source.format = {c.colorSpace, 2, 2};
        source.SetupFrames(nullptr);
        VideoFormat layout{c.colorSpace, 8, 4};
        // The source's bytes run from 0 to 11 at most, so 0xFF marks a place that nothing has
        // written.
        std::vector<uint8_t> picture(GetFrameSize(8, 4, c.colorSpace) + kFramePadding, 0xFF);
        int frameBytes = int(c.placedAt.size());
        {
            PieceWriter writer(source, frameBytes);
            EXPECT_EQ(source.frameSize, source.ReadFrameInto(picture.data(), layout, c.x, 0)) << c.colorSpace;
        }
        for (int i = 0; i < frameBytes; ++i) EXPECT_EQ(i, picture[c.placedAt[i]]) << c.colorSpace << " byte " << i;
        // The number of changed bytes must equal the size of the source's frame. This catches
        // writes outside the expected places, the padding after the picture included.
        EXPECT_EQ(size_t(frameBytes), picture.size() - size_t(std::count(picture.begin(), picture.end(), 0xFF)));
        EXPECT_EQ(1u, source.framesRead) << "stacked frames count toward the limit";
        source.CloseFd(source.videoFd);
    }
}

TEST_F(VideoSources, AStackThatCannotBePlacedOrHasReachedItsLimitEnds) {
    CVideoSource source;
    source.format = {kColorYUY2, 2, 2};
    source.SetupFrames(nullptr);
    std::vector<uint8_t> picture(64 + kFramePadding);
    PieceWriter writer(source, 8);
    EXPECT_EQ(-1, source.ReadFrameInto(picture.data(), VideoFormat{kColorYUY2, 4, 4}, 0, 0))
        << "YUY2 cannot be placed: the stack ends instead of repeating a stale picture";
    // The same source and the same 8 unread bytes now serve a format that can be placed, so only
    // the limit of 0 can end the stack.
    source.format.colorSpace = kColorI420;
    source.SetupFrames(nullptr);
    source.frameLimit = 0;
    EXPECT_EQ(-1, source.ReadFrameInto(picture.data(), VideoFormat{kColorI420, 4, 4}, 0, 0));
    char rest[8];
    // Getting all 8 bytes back shows that neither refused call had started to read a frame.
    EXPECT_EQ(8, source.ReadVideo(rest, 8)) << "nothing was read";
    source.CloseFd(source.videoFd);
}

// Counts its destruction, to see that a chain goes with its head.
class Counted : public CVideoSource {
public:
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST_F(VideoSources, DestroyingTheHeadDestroysTheStack) {
    int destroyed = 0;
    auto head = std::make_unique<Counted>(&destroyed);
    head->next = std::make_unique<Counted>(&destroyed);
    head->next->next = std::make_unique<Counted>(&destroyed);
    // Each source owns the next one, so releasing the head runs down the chain and all three
    // destructors count.
    head.reset();
    EXPECT_EQ(3, destroyed);
}

TEST_F(VideoSources, VideoSourcePathTakesTheStreamFileOrTheGroup) {
    Task* task = Queue("/clips/a.avi", 2);
    Queue("/clips/b.avi", 2);
    task->videoStreams.resize(2);
    CVideoSource source;
    // Stream numbers start at 0, so 2 is past the two streams and the path falls back to the
    // group. The separator is set between a closing and an opening quote, for a template that
    // quotes the whole value.
    SetPrefInt("overall.decoding.vid", 2);
    EXPECT_EQ("/clips/a.avi\" -i \"/clips/b.avi", source.GetVideoSourcePath(task, " -i ")) << "no third stream";
    task->videoStreams[1].extractedFile = OwnedText("/tmp/v.264");
    SetPrefInt("overall.decoding.vid", 1);
    // Stream 1 has an extracted file, which is used alone and without the group. No separator is
    // needed, so null will do.
    EXPECT_EQ("/tmp/v.264", source.GetVideoSourcePath(task, nullptr));
}

// The candidates 0, 1 and 2 are taken in a circle that starts after the type that failed, and each
// is tried once. From 1 the order is 2, 0 and then -1. A type outside the circle, such as 5 or 10,
// starts it at 0.
TEST_F(VideoSources, FallbackTriesEachDecoderOnceAndStopsWithTheTask) {
    Task task;
    struct Case {
        int first;
        std::vector<int> tries;  // the types that follow, until -1
    } cases[] = {{0, {1, 2}}, {1, {2, 0}}, {2, {0, 1}}, {5, {0, 1, 2}}, {10, {0, 1, 2}}};
    for (const Case& c : cases) {
        // The object remembers what has been tried, so each case needs a fresh one; a used one
        // would return -1 too early.
        VideoSourceFallback fallback;
        std::vector<int> tries;
        for (int type = fallback.Next(c.first, task, nullptr); type >= 0; type = fallback.Next(type, task, nullptr))
            tries.push_back(type);
        EXPECT_EQ(c.tries, tries) << "from " << c.first;
    }
    int32_t audio = 1;
    VideoSourceFallback switching;
    // When an audio type is passed in, it is changed along with the video type, so the audio is
    // not left with a reader that belonged to the failed source.
    EXPECT_EQ(1, switching.Next(0, task, &audio));
    EXPECT_EQ(3, audio) << "FFmpeg video reads its audio with FFmpeg";
    EXPECT_EQ(2, switching.Next(1, task, &audio));
    EXPECT_EQ(0, audio) << "the bridge carries the audio";
    task.state = TaskState::Stopping;
    // A new object is used in both remaining checks, so the -1 comes from the task's state or the
    // preference and not from used-up candidates.
    EXPECT_EQ(-1, VideoSourceFallback().Next(0, task, nullptr)) << "a task being stopped";
    task.state = TaskState::Encoding;
    SetPrefInt("overall.video.fallback", 0);
    EXPECT_EQ(-1, VideoSourceFallback().Next(0, task, nullptr));
}

// Stand-ins for the decoder families, which are not built yet: type 1 opens,
// the others fail; each made source is counted.
int g_made = 0;
// Makes type 1 fail like the others, so the same factory also serves the case where no source
// opens.
bool g_onlyFailures = false;

class StandIn : public CVideoSource {
public:
    explicit StandIn(int type) : type_(type) {}
    const char* GetName() override { return type_ == 1 ? "Opens" : "Fails"; }
    bool OpenVideo(Task*, TranscodeJob*) override { return type_ == 1 && !g_onlyFailures; }

private:
    int type_;
};

// Counts sources made, not sources opened, so failed attempts show up in the total.
std::unique_ptr<CVideoSource> MakeStandIn(int type) {
    ++g_made;
    return std::make_unique<StandIn>(type);
}

TEST_F(VideoSources, OpeningFallsBackToTheNextTypeAndEndsWhenAllFailWithStandInSources) {
    SetSourceFactory({nullptr, MakeStandIn});
    Task* task = QueueVideo("/clips/a.avi", 320, 240);
    // Only the width has a target. The expected format therefore mixes 160 from the target with
    // 240 from the source's own height.
    task->targetWidth = 160;
    TranscodeJob job;
    job.videoSourceType = 0;
    job.audioSourceType = 0;
    job.colorSpace = kColorI422;
    g_made = 0;
    std::unique_ptr<CVideoSource> source = OpenVideoSource(task, &job, true);
    ASSERT_TRUE(source);
    EXPECT_STREQ("Opens", source->GetName());
    EXPECT_EQ(1, job.videoSourceType);
    EXPECT_EQ(3, job.audioSourceType) << "automatic audio follows the FFmpeg source";
    EXPECT_FALSE(source->carriesAudio) << "an FFmpeg audio source reads the audio";
    // Type 0 was made and failed, then type 1 was made and opened; type 2 was never reached.
    EXPECT_EQ(2, g_made);
    VideoFormat expected{kColorI422, 160, 240, 0, 25, 1};
    // These sources never touch their format, so the values must have been filled in before
    // OpenVideo was called. The comparison covers the whole structure, including the fields left
    // at zero.
    EXPECT_EQ(0, std::memcmp(&expected, &source->format, sizeof expected)) << "pre-filled from the task and job";

    g_onlyFailures = true;
    g_made = 0;
    // The successful call moved the type to 1, so it is set back to start the next round from 0.
    job.videoSourceType = 0;
    EXPECT_FALSE(OpenVideoSource(task, &job, true));
    EXPECT_EQ(3, g_made) << "each decoder once";
    task->state = TaskState::Stopping;
    g_made = 0;
    EXPECT_FALSE(OpenVideoSource(task, &job, true));
    // The state is looked at only when a fallback is due: the first source is still made, and its
    // failure then ends the search.
    EXPECT_EQ(1, g_made) << "no fallback for a task being stopped";
    // The flag is global and would make type 1 fail in a later use of the factory.
    g_onlyFailures = false;
}

}  // namespace
