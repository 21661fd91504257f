// A job prepared from the program's own preferences with the real factories:
// what it chooses, the figures it sets, and how it fails.
#include "core/files/file_types.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/job/video_encoder.h"
#include "core/media/wav_header.h"
#include "kzcommon/file_utils.h"
#include "tests/encoders/job_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace {

using TaskSetUp = std::function<void(Task&)>;

// Gives the tests a task whose first video stream runs at 30000/1001, a rate that cannot be
// mistaken for the fallback of 25/1. A test changes the preferences and the task, lets a
// TranscodeJob prepare itself from both, and then reads the job's fields. Table tests call Restart
// before each row, so that no setting, stream or error passes from one row to the next.
class JobPrepareTest : public JobFixture {
protected:
    void SetUp() override {
        JobFixture::SetUp();
        task.videoStreams[0].fpsNum = 30000;
        task.videoStreams[0].fpsDen = 1001;
    }
    // A fresh world for each row of a table.
    void Restart() {
        // TearDown has to come first, as SetUp expects nothing left from the row before. The
        // fixture is set up again afterwards, so the TearDown that GoogleTest runs at the end of
        // the test finds its usual state.
        TearDown();
        SetUp();
    }
};

// Changes the path and the file type together, since the type is held in a field of its own and
// would otherwise still describe the previous source.
void UseFile(Task& task, const char* path) {
    SetString(&task.source, path);
    task.fileType = &GetFileType(path);
}

// A row's settings go into the preferences, then setUpTask edits the fresh task; the numbers are
// the types the job must choose. -1 means that the job has no such part. encoderContainer is
// compared only when a video encoder was made, so its -1 in the audio-only rows is never checked.
struct ChoiceCase {
    const char* what;
    Settings settings;
    TaskSetUp setUpTask;
    int videoEncoder, audioEncoder, muxer, videoSource, audioSource, encoderContainer;
};

TEST_F(JobPrepareTest, ChoosesSourcesEncodersAndMultiplexer) {
    auto none = [](Task&) {};
    const ChoiceCase cases[] = {
        {"the defaults: x264 and LAME into mkvmerge", {}, none, 0, 0, MuxerMatroska, 0, 0, 2},
        {"H.264 into MP4", {{"overall.container.format", 3}}, none, 0, 0, MuxerMp4Box, 0, 0, 1},
        {"VP8 and Vorbis into WebM",
         {{"overall.video.format", 1}, {"overall.container.format", 17}, {"overall.audio.format", 2}}, none, 5, 1,
         MuxerMatroska, 0, 0, 1},
        // An audio format FFmpeg encodes: FFmpeg writes both streams into the container itself.
        {"an FFmpeg pair needs no multiplexer", {{"overall.audio.format", 7}}, none, 10, 13, -1, 0, 0, 5},
        {"an MPEG TS source decodes through the script bridge with its audio", {},
         [](Task& t) { UseFile(t, "/media/clip.ts"); }, 0, 0, MuxerMatroska, 2, 0, 2},
        {"a source with a DFSC stream likewise", {}, [](Task& t) { SetString(&t.videoStreams[0].codec, "DFSC"); }, 0,
         0, MuxerMatroska, 2, 0, 2},
        {"an image decodes with the image decoder", {}, [](Task& t) { UseFile(t, "/media/still.png"); }, 0, 0,
         MuxerMatroska, 8, 1, 2},
        {"the extra audio file is read by MPlayer", {},
         [](Task& t) {
             // The flag and the file name are set together: the row expects the audio source to
             // become 1 while the video source stays 0.
             t.flags |= TaskUsesAudioFile;
             SetString(&t.audioFile, "/media/voice.wav");
         },
         0, 0, MuxerMatroska, 0, 1, 2},
        {"two input tracks come from MEncoder", {{"overall.audio.inputTracks", 2}},
         [](Task& t) { t.audioStreams.push_back(AudioStreamInfo()); }, 0, 0, MuxerMatroska, 0, 2, 2},
        {"the chosen video source; FFmpeg gives the audio too",
         {{"overall.video.autoSource", 0}, {"overall.video.source", 1}}, none, 0, 0, MuxerMatroska, 1, 3, 2},
        {"the chosen audio source", {{"overall.audio.autoSource", 0}, {"overall.audio.source", 7}}, none, 0, 0,
         MuxerMatroska, 0, 7, 2},
        {"split mode decodes with MEncoder", {{"overall.task.mode", 3}}, [](Task& t) { UseFile(t, "/media/clip.ts"); },
         0, 0, MuxerMatroska, 0, 0, 2},
        {"an MP3 file alone is decoded by MPlayer", {}, [](Task& t) {
             // With no video stream left the job becomes audio only, although Prepare is called
             // with false; the row therefore expects -1 for video encoder, multiplexer and video
             // source.
             t.videoStreams.clear();
             UseFile(t, "/media/song.mp3");
         },
         -1, 0, -1, -1, 1, -1},
        {"a WavPack file alone by its decoder", {}, [](Task& t) {
             t.videoStreams.clear();
             UseFile(t, "/media/song.wv");
         },
         -1, 0, -1, -1, 9, -1},
        {"a resampled WAVE file by MPlayer", {{"audiofilter.resample.samplerate", 48000}}, [](Task& t) {
             t.videoStreams.clear();
             // The stream's rate differs from the 48000 of the setting, so there is a real
             // conversion to do, from 44100.
             t.audioStreams[0].sampleRate = 44100;
             UseFile(t, "/media/song.wav");
         },
         -1, 0, -1, -1, 1, -1},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Apply(c.settings);
        // The engine host keeps its own copy of the task mode, which the split-mode row needs to
        // be 3. It is read back from the preferences, so it must come after Apply.
        GetEngineHost().taskMode = GetPrefInt("overall.task.mode");
        c.setUpTask(task);
        // Starting from Error shows that a successful Prepare itself puts the task in Ready; a
        // fresh task might already be in that state.
        task.state = TaskState::Error;
        TranscodeJob job;
        EXPECT_EQ(0, job.Prepare(&task, false));
        EXPECT_EQ(TaskState::Ready, task.state);
        // A question asked about the task while its own job runs leaves it running.
        TranscodeJob running;
        // The task now belongs to a job other than the one that prepares it. The same call that
        // moved the state from Error to Ready above must this time leave Encoding alone.
        task.job = &running;
        task.state = TaskState::Encoding;
        TranscodeJob question;
        EXPECT_EQ(0, question.Prepare(&task, false));
        EXPECT_EQ(TaskState::Encoding, task.state);
        // `running` ends with this row, so the task lets go of it here. The checks that follow
        // read `job`, the first one prepared, and not `question`.
        task.job = nullptr;
        EXPECT_EQ(c.videoEncoder, job.videoEncoderType);
        EXPECT_EQ(c.audioEncoder, job.audioEncoderType);
        EXPECT_EQ(c.muxer, job.muxerType);
        // The job must hold the very object that GetMuxer returns for the type, so pointers are
        // compared. For -1 the factory is not asked and the job's pointer must be null.
        EXPECT_EQ(c.muxer >= 0 ? GetMuxer(c.muxer) : nullptr, job.muxer);
        EXPECT_EQ(c.videoSource, job.videoSourceType);
        EXPECT_EQ(c.audioSource, job.audioSourceType);
        // An encoder exists exactly when video is enabled. The audio-only rows have neither, hence
        // the test of the pointer before its container is read.
        ASSERT_EQ(job.videoEnabled, job.videoEncoder != nullptr);
        if (job.videoEncoder) {
            EXPECT_EQ(c.encoderContainer, job.videoEncoder->container);
        }
        ASSERT_NE(nullptr, job.audioEncoders[0]);
    }
}

// The expected picture figures and bitrates of a prepared job. The aspect is that of a pixel, not
// of the picture, and the bitrates are in kbit/s. In constant-quality mode videoBitrate carries
// the quality value instead, 55 in that row.
struct FigureCase {
    const char* what;
    Settings settings;
    TaskSetUp setUpTask;
    int width, height, fpsNum, fpsDen, aspectNum, aspectDen, videoBitrate, audioBitrate;
};

TEST_F(JobPrepareTest, FiguresSizeRateAspectAndBitrates) {
    // The pixel aspect is the display aspect divided by width over height. For 16:9 at 320x240
    // that is 16/9 divided by 4/3, so 4:3. In the scaled row 722 becomes 720, and 4/3 divided by
    // 720/480 gives 8:9.
    auto none = [](Task&) {};
    // LAME's estimate for its default VBR quality 4 is 216 kbit/s.
    auto fourByThree = [](Task& t) { t.videoStreams[0].darNum = 4, t.videoStreams[0].darDen = 3; };
    // A target size of 700 is 5,600,000 kbit; over 5400 seconds that makes 1037 kbit/s, from which
    // the 216 of the audio is taken. Keeping 3 % for the multiplexer leaves 1005 before the audio.
    // A target of 1 gives about 1 kbit/s, less than the audio alone, so the set 1000 stays. For
    // the audio, 50 % of 250000 bit/s is 125 kbit/s, while 300 % of 320000 would be 960 and is
    // held at 320.
    const FigureCase cases[] = {
        {"the source's figures", {}, none, 320, 240, 30000, 1001, 1, 1, 1000, 216},
        {"scaled to multiples of 4, its display aspect kept",
         {{"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 722}, {"videofilter.scale.height", 480}},
         fourByThree, 720, 480, 30000, 1001, 8, 9, 1000, 216},
        {"the applicator that keeps the source's size",
         {{"videofilter.generic.applicator", 1}, {"videofilter.scale.enabled", 1}, {"videofilter.scale.width", 640},
          {"videofilter.scale.height", 480}},
         none, 320, 240, 30000, 1001, 1, 1, 1000, 216},
        {"a display aspect set", {{"overall.video.ar", 2}, {"overall.video.arNum", 16}, {"overall.video.arDen", 9}},
         none, 320, 240, 30000, 1001, 4, 3, 1000, 216},
        {"a pixel aspect set", {{"overall.video.ar", 3}, {"overall.video.arNum", 10}, {"overall.video.arDen", 11}},
         none, 320, 240, 30000, 1001, 10, 11, 1000, 216},
        {"the pixel aspect kept", {{"overall.video.ar", 1}}, [](Task& t) { t.videoStreams[0].pixelAspect = 1.5; },
         320, 240, 30000, 1001, 3, 2, 1000, 216},
        {"the frame-rate filter", {{"videofilter.frame.enabled", 1}, {"videofilter.frame.fps", 50}}, none, 320, 240,
         50, 1, 1, 1, 1000, 216},
        {"the frame-rate filter that only decreases",
         {{"videofilter.frame.enabled", 1}, {"videofilter.frame.fps", 50}, {"videofilter.frame.decreaseOnly", 1}},
         none, 320, 240, 30000, 1001, 1, 1, 1000, 216},
        {"the task's own target rate", {{"videofilter.frame.enabled", 1}, {"videofilter.frame.fps", 50}},
         [](Task& t) { t.fpsNum = 24, t.fpsDen = 1; }, 320, 240, 24, 1, 1, 1, 1000, 216},
        {"a stream without a rate gets 25", {}, [](Task& t) { t.videoStreams[0].fpsNum = 0; }, 320, 240, 25, 1, 1, 1,
         1000, 216},
        {"constant quality", {{"overall.video.mode", 1}}, none, 320, 240, 30000, 1001, 1, 1, 55, 216},
        // 40 Mbit/s times 60 overflows 32 bits.
        {"a share of the stream's bitrate", {{"overall.video.autoBitrate", 1}, {"overall.video.bitrateRatio", 60}},
         [](Task& t) { t.videoStreams[0].bitrate = 40000000; }, 320, 240, 30000, 1001, 1, 1, 24000, 216},
        {"a share of the file's rate, less the audio", {{"overall.video.autoBitrate", 1}},
         [](Task& t) { t.size = 75000, t.duration = 600000; }, 320, 240, 30000, 1001, 1, 1, 500 - 216, 216},
        {"a target size for an elementary stream",
         {{"overall.video.autoBitrate", 2}, {"overall.video.targetSize", 700}, {"overall.container.format", 1}},
         [](Task& t) { t.duration = 5400000; }, 320, 240, 30000, 1001, 1, 1, 1037 - 216, 216},
        {"a target size through a multiplexer keeps 3 % for it",
         {{"overall.video.autoBitrate", 2}, {"overall.video.targetSize", 700}}, [](Task& t) { t.duration = 5400000; },
         320, 240, 30000, 1001, 1, 1, 1005 - 216, 216},
        {"a target too small for the audio keeps the bitrate",
         {{"overall.video.autoBitrate", 2}, {"overall.video.targetSize", 1}}, [](Task& t) { t.duration = 5400000; },
         320, 240, 30000, 1001, 1, 1, 1000, 216},
        {"the audio at a ratio of the source's", {{"overall.audio.bitrateRatio", 50}},
         [](Task& t) { t.audioStreams[0].bitrate = 250000; }, 320, 240, 30000, 1001, 1, 1, 1000, 125},
        {"within the encoder's bounds", {{"overall.audio.bitrateRatio", 300}},
         [](Task& t) { t.audioStreams[0].bitrate = 320000; }, 320, 240, 30000, 1001, 1, 1, 1000, 320},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Apply(c.settings);
        // The task is edited after Restart, which would undo the change, and before Prepare, which
        // reads the streams, size and duration.
        c.setUpTask(task);
        TranscodeJob job;
        ASSERT_EQ(0, job.Prepare(&task, false));
        EXPECT_EQ(c.width, job.format.width);
        EXPECT_EQ(c.height, job.format.height);
        EXPECT_EQ(c.fpsNum, job.format.fpsNum);
        EXPECT_EQ(c.fpsDen, job.format.fpsDen);
        EXPECT_EQ(c.aspectNum, job.format.aspectNum);
        EXPECT_EQ(c.aspectDen, job.format.aspectDen);
        // The table has no column for these: every row must come out progressive and, further
        // down, as the first pass of one.
        EXPECT_EQ('p', job.format.fieldOrder);
        EXPECT_EQ(c.videoBitrate, job.videoBitrate);
        EXPECT_EQ(c.audioBitrate, job.audioBitrate);
        EXPECT_EQ(1, job.pass);
        EXPECT_EQ(1, job.passes);
    }
    // The second argument asks for an audio-only job. The task still has its video stream after
    // Restart, so the zeros come from that argument and not from a missing stream.
    Restart();
    TranscodeJob job;
    ASSERT_EQ(0, job.Prepare(&task, true));
    EXPECT_EQ(0, job.format.width) << "an audio-only job has no picture";
    EXPECT_EQ(0, job.format.fpsNum);
}

// Begin, end and task duration go in, start time and duration come out, all in milliseconds. A
// duration of 0 in the result means that no limit is set, and an end or task duration of 0 means
// that it is not known.
struct TimeCase {
    const char* what;
    Settings settings;
    int begin, end, taskDuration, testPhase;
    int startTime, duration;
};

TEST_F(JobPrepareTest, TimesFromTheTaskAndTheSettings) {
    // An end of 0 falls back on the task's duration: 600000 - 60000 gives 540000. With a begin of
    // 700000 the difference would be negative, and the result is 0, not -100000. A limit of 30000
    // does not lengthen a cut of 20000. In the test phase the start moves on by 60000, from 1000
    // to 61000, and the duration is 10000 in spite of the limit of 5000.
    const TimeCase cases[] = {
        {"from a begin to the known end", {}, 60000, 0, 600000, 0, 60000, 540000},
        {"from a begin to an unknown end", {}, 60000, 0, 0, 0, 60000, 0},
        {"from a begin past the end", {}, 700000, 0, 600000, 0, 700000, 0},
        {"between begin and end", {}, 10000, 30000, 600000, 0, 10000, 20000},
        {"the whole source", {}, 0, 0, 600000, 0, 0, 0},
        {"a limit for the whole source", {{"overall.decoding.duration", 30000}}, 0, 0, 600000, 0, 0, 30000},
        {"a limit beyond the cut", {{"overall.decoding.duration", 30000}}, 10000, 30000, 600000, 0, 10000, 20000},
        {"the start setting without a begin", {{"overall.decoding.startTime", 5000}}, 0, 0, 600000, 0, 5000, 0},
        {"the test phase", {{"overall.decoding.duration", 5000}}, 1000, 0, 600000, 1, 61000, 10000},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Apply(c.settings);
        task.begin = c.begin;
        task.end = c.end;
        task.duration = c.taskDuration;
        task.testPhase = c.testPhase;
        TranscodeJob job;
        ASSERT_EQ(0, job.Prepare(&task, false));
        EXPECT_EQ(c.startTime, job.startTime);
        EXPECT_EQ(c.duration, job.duration);
    }
}

// A job prepared for one member of a join group must cover that member and those after it in the
// same group. The durations 1000, 2000, 3000 and 4000 make each sum distinct, so a wrong member
// shows in the total: counting the fourth task, which is in group 2, would give 10000.
TEST_F(JobPrepareTest, JoinGroupEncodesTheWholeGroup) {
    Task* members[4] = {};
    const int groups[] = {1, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        members[i] = AllocTask("/media/part.mkv");
        ASSERT_NE(nullptr, members[i]);
        members[i]->group = groups[i];
        members[i]->duration = 1000 * (i + 1);
        // Members get the fixture's streams, so that Prepare finds video and audio in each of
        // them.
        members[i]->videoStreams = task.videoStreams;
        members[i]->audioStreams = task.audioStreams;
        // The tasks are appended in order, and that order decides which members come after the one
        // prepared.
        ASSERT_GE(AppendTask(members[i]), 0);
    }
    TranscodeJob job;
    ASSERT_EQ(0, job.Prepare(members[0], false));
    EXPECT_EQ(1000 + 2000 + 3000, job.duration);
    // The same job is prepared again, so the duration must be worked out anew: 5000, not 5000
    // added to the earlier 6000.
    ASSERT_EQ(0, job.Prepare(members[1], false));
    EXPECT_EQ(2000 + 3000, job.duration) << "from this member on";
    SetPrefInt("overall.stack.mode", 1);
    ASSERT_EQ(0, job.Prepare(members[0], false));
    EXPECT_EQ(0, job.duration) << "stacked sources play side by side, not one after the other";
}

// Per-track delay settings are written into the task's streams by Prepare, so the test reads them
// from the task, while the track and output counts are read from the job.
TEST_F(JobPrepareTest, AudioDelaysTracksAndOutputs) {
    Apply({{"overall.audio.inputTracks", 2}, {"overall.audio.delay1", 100}, {"overall.audio.delay2", 200}});
    // Three streams against two input tracks: the third shows where the job stops. Only the second
    // has a delay of its own, 40, which must win over the setting of 200.
    task.audioStreams.resize(3);
    task.audioStreams[1].delay = 40;
    TranscodeJob job;
    ASSERT_EQ(0, job.Prepare(&task, false));
    EXPECT_EQ(100, task.audioStreams[0].delay);
    EXPECT_EQ(40, task.audioStreams[1].delay) << "a stream's own delay stays";
    EXPECT_EQ(0, task.audioStreams[2].delay) << "only the tracks used";
    EXPECT_EQ(2, job.audioTracks);
    EXPECT_EQ(2, job.audioOutputs);

    // The setting still asks for two tracks, but one stream is left; the count is the smaller of
    // the two.
    task.audioStreams.resize(1);
    TranscodeJob single;
    ASSERT_EQ(0, single.Prepare(&task, false));
    EXPECT_EQ(1, single.audioTracks);
    EXPECT_EQ(1, single.audioOutputs);

    // With audio switched off there are no outputs and no encoder, yet Prepare succeeds, since the
    // video alone is enough for a job.
    SetPrefInt("overall.audio.enabled", 0);
    TranscodeJob silent;
    ASSERT_EQ(0, silent.Prepare(&task, false));
    EXPECT_EQ(0, silent.audioOutputs);
    EXPECT_EQ(nullptr, silent.audioEncoders[0]);
}

// When no video encoder can be made, Prepare returns -1. Whether the failure is also written into
// the task depends on whose job it is: each row first prepares a job the task does not know, then
// one that the task points to.
TEST_F(JobPrepareTest, AMissingVideoEncoderFailsTheTaskBeforeAnythingStarts) {
    struct Case {
        const char* what;
        Settings settings;
        int streamingMode;
    } cases[] = {
        {"an encoder number the factory has no class for",
         {{"overall.video.autoEncoder", 0}, {"overall.video.encoder", 9}},
         0},
        {"MEncoder chosen automatically for Huffyuv, not built in", {{"overall.video.format", 20}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Apply(c.settings);
        if (c.streamingMode) GetEngineHost().taskMode = static_cast<int32_t>(TaskMode::Streaming);
        TranscodeJob probe;  // an information function's job: the task is only looked at
        EXPECT_EQ(-1, probe.Prepare(&task, false));
        EXPECT_EQ(TaskError::None, task.error);
        EXPECT_EQ(TaskState::Ready, task.state);

        TranscodeJob job;
        // This link is the difference from the probe above: now the failure belongs to the task
        // and must show in its error and state.
        task.job = &job;
        EXPECT_EQ(-1, job.Prepare(&task, false));
        // The flag stays true without an encoder behind it, so after a failed Prepare it says only
        // that video was wanted. Code that uses the encoder has to look at the pointer or at the
        // result of Prepare.
        EXPECT_TRUE(job.videoEnabled);
        EXPECT_EQ(nullptr, job.videoEncoder);
        EXPECT_EQ(TaskError::VideoEncoder, task.error);
        EXPECT_EQ(TaskState::Error, task.state);
        // The job ends with this row, so the task drops its address before the next Restart tears
        // the fixture down.
        task.job = nullptr;
        task.error = TaskError::None;
    }
}

// Buffers are made in a step of their own, after Prepare, which decides which of them are needed.
// The test follows them through success, an allocator that fails, and a job without audio.
TEST_F(JobPrepareTest, RingsAndAFailedAllocation) {
    SetPrefInt("overall.video.cacheSize", 100);
    TranscodeJob job;
    ASSERT_EQ(0, job.Prepare(&task, false));
    ASSERT_TRUE(job.AllocBuffers());
    ASSERT_NE(nullptr, job.audioRing);
    EXPECT_EQ(AudioRing::kChunkBytes, job.audioRing->ChunkSize());
    ASSERT_NE(nullptr, job.frameRing);
    // The setting of 100 counts units of 1024 * 1024 bytes: 100 * 1024 is 102400, and times 1024
    // gives 104857600 bytes.
    EXPECT_EQ(uint64_t(102400) * 1024, job.frameRing->cacheBytes);
    // Freeing must also clear the pointers, as a null ring is what tells that there is none.
    job.FreeBuffers();
    EXPECT_EQ(nullptr, job.audioRing);
    EXPECT_EQ(nullptr, job.frameRing);

    TranscodeJob starved;
    // Every request fails, yet Prepare below still returns 0: memory for the rings is first asked
    // for in AllocBuffers.
    starved.ringAllocator = [](size_t) -> void* { return nullptr; };
    ASSERT_EQ(0, starved.Prepare(&task, false));
    EXPECT_FALSE(starved.AllocBuffers());
    EXPECT_EQ(nullptr, starved.audioRing) << "no half-made ring for the threads to use";
    EXPECT_EQ(nullptr, starved.frameRing);
    // The failed audio ring is reported as an audio source error, and the frame ring is not left
    // behind alone either.
    EXPECT_EQ(TaskError::AudioSource, task.error);
    EXPECT_EQ(TaskState::Error, task.state);

    // The error of the starved job is cleared, so that None at the end speaks for the video-only
    // job.
    task.error = TaskError::None;
    SetPrefInt("overall.audio.enabled", 0);
    TranscodeJob videoOnly;
    // The allocator still fails each time. That AllocBuffers succeeds shows that without an audio
    // ring nothing is requested from it at this stage.
    videoOnly.ringAllocator = starved.ringAllocator;
    ASSERT_EQ(0, videoOnly.Prepare(&task, false));
    EXPECT_TRUE(videoOnly.AllocBuffers()) << "frame slots are made per pass";
    EXPECT_EQ(nullptr, videoOnly.audioRing);
    EXPECT_EQ(TaskError::None, task.error);
}

// The first half checks the derived fields of the wave format, the second which audio formats
// count as HE-AAC.
TEST_F(JobPrepareTest, AudioFormatAndHeAac) {
    TranscodeJob job;
    WavHeader wav;
    // Six channels of 24 bits take 6 * 24 / 8 = 18 bytes per sample frame, and 18 * 48000 gives
    // the byte rate of 864000.
    InitWavHeader(wav, 48000, 6, 24, -1);
    job.SetAudioFormat(wav);
    EXPECT_EQ(6u, job.audioFormat.channels);
    EXPECT_EQ(48000u, job.audioFormat.sampleRate);
    EXPECT_EQ(24u, job.audioFormat.bitsPerSample);
    EXPECT_EQ(18u, job.audioFormat.blockAlign);
    EXPECT_EQ(864000u, job.audioFormat.byteRate);

    const std::pair<int, bool> formats[] = {{4, true}, {5, true}, {3, false}, {1, false}};
    for (const auto& [format, heAac] : formats) {
        SetPrefInt("overall.audio.format", format);
        // One job is used for all formats, so each load must replace the choice of the one before:
        // after 4 and 5 gave true, 3 has to give false again. LoadSettings is enough here; no
        // encoder is needed for the answer.
        job.LoadSettings(&task, false);
        EXPECT_EQ(heAac, job.IsHeAacSelected()) << job.audioFormatText;
    }
}

// Both tasks name the same source, so names made from the source alone would collide. The names
// must differ while both jobs live, deleting must keep to one job's files, and a name must come
// free when its job ends.
TEST_F(JobPrepareTest, TwoJobsOfOneSourceKeepTheirFilesApart) {
    TempDir dir;
    SetPrefString("overall.task.tempdir", (dir.path() + "/").c_str());
    Task second = task;
    SetString(&task.source, "/media/clip.avi");
    SetString(&second.source, "/media/clip.avi");
    // Held by pointer so that this job can end in the middle of the test while the other lives on.
    auto first = std::make_unique<TranscodeJob>();
    TranscodeJob other;
    task.job = first.get();
    second.job = &other;
    ASSERT_EQ(0, first->Prepare(&task, false));
    ASSERT_EQ(0, other.Prepare(&second, false));
    const char* names[] = {"TempFile", "TempFileName", "PassLogFile"};
    for (const char* name : names)
        EXPECT_NE(GetVariable(&task, first.get(), name), GetVariable(&second, &other, name)) << name;

    const std::string firstStream = GetVariable(&task, first.get(), "TempFile") + ".264";
    const std::string otherStream = GetVariable(&second, &other, "TempFile") + ".264";
    ASSERT_TRUE(WriteFile(firstStream, "x"));
    ASSERT_TRUE(WriteFile(otherStream, "x"));
    // Each job lists its own stream file; DeleteTempFiles on the second task reaches the list
    // through its job and must remove that file only.
    first->muxStreams[0] = {firstStream, MuxStreamVideo, 0};
    other.muxStreams[0] = {otherStream, MuxStreamVideo, 0};
    EXPECT_EQ(0, second.DeleteTempFiles(true));
    EXPECT_FALSE(FileExist(otherStream.c_str()));
    EXPECT_TRUE(FileExist(firstStream.c_str())) << "the other job's stream is not touched";

    // The names of a job that has ended are free for the next one.
    const std::string firstName = GetVariable(&task, first.get(), "TempFile");
    // The name was read before this, while the job still existed. Until task.job is set to the
    // next job it holds the address of a destroyed one, so nothing may use it in between.
    first.reset();
    TranscodeJob next;
    task.job = &next;
    ASSERT_EQ(0, next.Prepare(&task, false));
    // The next job gets the freed name and not a third one, while the other job still holds its
    // own.
    EXPECT_EQ(firstName, GetVariable(&task, &next, "TempFile"));
    EXPECT_NE(firstName, GetVariable(&second, &other, "TempFile"));
    // The fixture's task outlives the local jobs and must not keep their addresses.
    task.job = second.job = nullptr;
}

TEST_F(JobPrepareTest, PrepareWaitsForAPresetSwitch) {
    TranscodeJob job;
    // Declared outside the block because the result can be fetched only after the lock is
    // released; waiting for it inside would never end.
    std::future<int> preparing;
    {
        std::lock_guard<std::recursive_timed_mutex> switching(PrefSwitchMutex());
        // Prepare needs a thread of its own. The mutex is recursive, so on this thread it would
        // let Prepare straight through, and a deferred call would not start until get.
        preparing = std::async(std::launch::async, [&] { return job.Prepare(&task, false); });
        EXPECT_EQ(std::future_status::timeout, preparing.wait_for(std::chrono::milliseconds(50)));
    }
    EXPECT_EQ(0, preparing.get());
    EXPECT_EQ(&task, job.task);
}

}  // namespace
