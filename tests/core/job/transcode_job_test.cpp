// A job made and prepared from the program's own preference definitions, with
// the real encoder and multiplexer factories installed.
#include "core/job/audio_encoder.h"
#include "core/job/encoder_factory.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/job/muxer_table.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"
#include "encoders/encoder_factory_install.h"
#include "encoders/muxers.h"
#include "tests/encoders/job_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <utility>
#include <vector>

namespace {

using TranscodeJobTest = JobFixture;

// The constructor reads the preferences once, so each value is set before its job is made. Track
// counts above two are cut to two: a setting of 5 gives 2 tracks and 2 outputs.
TEST_F(TranscodeJobTest, ConstructorReadsTracksAndApplicators) {
    const std::pair<int, int> tracks[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}};
    for (const auto& [pref, expected] : tracks) {
        SetPrefInt("overall.audio.inputTracks", pref);
        TranscodeJob job;
        EXPECT_EQ(expected, job.audioTracks) << pref;
        EXPECT_EQ(expected, job.audioOutputs) << pref;
    }
    SetPrefInt("videofilter.generic.applicator", 2);
    SetPrefInt("audiofilter.generic.applicator", 1);
    TranscodeJob job(3);
    EXPECT_EQ(3, job.index);
    EXPECT_EQ(2u, job.videoApplicator);
    EXPECT_EQ(1u, job.audioApplicator);
    EXPECT_TRUE(job.audioEnabled);
    EXPECT_TRUE(job.videoEnabled);
    EXPECT_EQ(10, job.videoEncoderType);
    EXPECT_EQ(-1, job.muxerType);
    for (const MuxStreamEntry& entry : job.muxStreams) EXPECT_TRUE(entry.path.empty());
}

TEST_F(TranscodeJobTest, DestructorFreesWhatTheJobOwns) {
    Task* stack = AllocTask("/media/inset.mkv");
    ASSERT_NE(nullptr, stack);
    {
        // The inner scope destroys the job before the stack task is looked at, so the check after
        // it sees what the destructor did.
        TranscodeJob job;
        job.stackTask = stack;
        // The factories return owning pointers and the job keeps plain ones. After release() only
        // the job's destructor can free them, and a leak or a double free here would point to it.
        job.videoEncoder = MakeVideoEncoder(0).release();
        job.audioEncoders[0] = MakeAudioEncoder(0).release();
        job.audioEncoders[1] = MakeAudioEncoder(13).release();
        job.audioSources[0] = new CAudioSource;
        job.videoSource = new CVideoSource;
        ASSERT_NE(nullptr, job.videoEncoder);
        ASSERT_NE(nullptr, job.audioEncoders[1]);
        job.Lock();  // a caller may still hold it when the job goes; the leak checker sees the rest
        job.Unlock();
    }
    EXPECT_EQ(0u, stack->flags & TaskInUse) << "the stack task's slot is released";
}

// One set of preferences and the four choices expected from it. A muxer of -1 means that none is
// used.
struct ChoiceCase {
    const char* what;
    Settings settings;
    int videoEncoder, audioEncoder, muxer, colorSpace;
};

TEST_F(TranscodeJobTest, LoadSettingsChoosesEncodersAndMultiplexer) {
    const Settings autoAll = {{"overall.video.autoEncoder", 1}, {"overall.audio.autoEncoder", 1},
                              {"overall.container.external", 2}, {"overall.audio.format", 1}};
    // The extra settings go after the shared ones, so a repeated key has to take its later value.
    // The WebM row relies on this for overall.audio.format, 1 and then 2, and another turns
    // overall.container.external from 2 to 0.
    auto with = [&](Settings extra) {
        Settings all = autoAll;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // Rows that differ in one setting show what that setting decides. The last row is the first
    // plus stack mode 4, and only its color space changes, from 0 to 5. Where a multiplexer is
    // ruled out by overall.container.external 0, the audio encoder becomes 13 instead of 0,
    // whereas the elementary stream also has none but keeps encoder 0. The row with chosen
    // encoders shows that overall.video.csp 3 is stored as color space 2.
    const ChoiceCase cases[] = {
        // The multiplexer exists before the encoder it constrains is chosen.
        {"H.264 in MP4 gets x264 and MP4Box", with({{"overall.video.format", 0}, {"overall.container.format", 3}}),
         0, 0, MuxerMp4Box, 0},
        {"H.264 in AVI gets x264 and FFmpeg", with({{"overall.video.format", 0}, {"overall.container.format", 2}}),
         0, 0, MuxerFfmpeg, 0},
        {"VP8 and Vorbis in WebM",
         with({{"overall.video.format", 1}, {"overall.container.format", 17}, {"overall.audio.format", 2}}), 5, 1,
         MuxerMatroska, 0},
        {"MPEG2 in MPEG TS", with({{"overall.video.format", 4}, {"overall.container.format", 8}}), 10, 0,
         MuxerTsMuxer, 0},
        {"without a multiplexer FFmpeg takes the audio",
         with({{"overall.video.format", 0}, {"overall.container.format", 5}, {"overall.container.external", 0}}), 10,
         13, -1, 0},
        {"an elementary stream needs no multiplexer",
         with({{"overall.video.format", 0}, {"overall.container.format", 1}}), 0, 0, -1, 0},
        {"an image sequence is RGB and unmuxed",
         with({{"overall.video.format", 23}, {"overall.container.format", 5}}), 13, 0, -1, 5},
        {"the chosen encoder and multiplexer",
         {{"overall.video.autoEncoder", 0}, {"overall.video.encoder", 5}, {"overall.audio.autoEncoder", 0},
          {"overall.audio.encoder", 1}, {"overall.container.external", 1}, {"overall.container.muxer", 1},
          {"overall.video.csp", 3}},
         5, 1, MuxerMatroska, 2},
        {"a chosen encoder that cannot take the audio gets a multiplexer",
         {{"overall.video.autoEncoder", 0}, {"overall.video.encoder", 0}, {"overall.audio.autoEncoder", 0},
          {"overall.audio.encoder", 0}, {"overall.container.external", 2}, {"overall.container.format", 3}},
         0, 0, MuxerMp4Box, 0},
        {"inset stacking composes in RGB",
         with({{"overall.video.format", 0}, {"overall.container.format", 3}, {"overall.stack.mode", 4}}), 0, 0,
         MuxerMp4Box, 5},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs untouched preferences, so the fixture is set up and torn down by hand
        // inside the loop. The test framework makes its own calls around the whole body as well,
        // so SetUp runs twice before the first row and TearDown twice after the last; both have to
        // bear that.
        SetUp();
        Apply(c.settings);
        TranscodeJob job;
        job.LoadSettings(&task, false);
        EXPECT_EQ(&task, job.task);
        EXPECT_TRUE(job.videoEnabled);
        EXPECT_TRUE(job.audioEnabled);
        EXPECT_EQ(c.videoEncoder, job.videoEncoderType);
        EXPECT_EQ(c.audioEncoder, job.audioEncoderType);
        EXPECT_EQ(c.muxer, job.muxerType);
        // Compares addresses: the job has to point at the shared table's multiplexer, not at one
        // of its own.
        EXPECT_EQ(c.muxer >= 0 ? GetMuxer(c.muxer) : nullptr, job.muxer);
        EXPECT_EQ(c.colorSpace, job.colorSpace);
        TearDown();
    }
}

// One job is loaded four times with different tasks and settings. Every load must overwrite what
// the last one left, as audioEnabled goes from true to false and back, and videoEnabled from false
// to true and back.
TEST_F(TranscodeJobTest, LoadSettingsTextsAndEnabledStreams) {
    Apply({{"overall.audio.format", 4}, {"overall.video.format", 1}, {"overall.container.format", 17},
           {"overall.audio.copy", 1}});
    TranscodeJob job;
    // The second argument asks for audio only. It switches video off although the task and the
    // settings have it, and the encoder, source and multiplexer types follow to -1, while the
    // container's number and text are still filled in.
    job.LoadSettings(&task, true);
    EXPECT_EQ("HE-AAC", job.audioFormatText);
    EXPECT_EQ("VP8", job.videoFormatText);
    EXPECT_EQ("WebM", job.containerText);
    EXPECT_EQ(17u, job.container);
    EXPECT_EQ(1u, job.videoFormat);
    EXPECT_TRUE(job.audioCopy);
    EXPECT_EQ(2, job.stackCount);
    EXPECT_FALSE(job.videoEnabled) << "audio only";
    EXPECT_EQ(-1, job.videoEncoderType);
    EXPECT_EQ(-1, job.videoSourceType);
    EXPECT_EQ(-1, job.muxerType) << "nothing to multiplex without video";

    // A task with a video stream and no audio stream: the settings would allow audio, but there is
    // nothing to encode until the flag for an extra audio file is set.
    Task silent;
    silent.videoStreams.push_back(VideoStreamInfo());
    job.LoadSettings(&silent, false);
    EXPECT_TRUE(job.videoEnabled);
    EXPECT_FALSE(job.audioEnabled);
    EXPECT_EQ(-1, job.audioEncoderType);
    silent.flags |= TaskUsesAudioFile;
    job.LoadSettings(&silent, false);
    EXPECT_TRUE(job.audioEnabled) << "the extra audio file gives it audio";

    SetPrefInt("overall.video.enabled", 0);
    job.LoadSettings(nullptr, false);
    EXPECT_FALSE(job.videoEnabled);
    EXPECT_TRUE(job.audioEnabled) << "no task: the settings alone decide";
}

// The table test above gets encoders 0 and 0 with MP4Box for H.264 in MP4. In streaming mode the
// automatic choice must change to 10 and 13, with no multiplexer.
TEST_F(TranscodeJobTest, StreamingUsesFFmpegWithoutMultiplexer) {
    Apply({{"overall.video.autoEncoder", 1}, {"overall.audio.autoEncoder", 1}, {"overall.container.external", 2},
           {"overall.video.format", 0}, {"overall.container.format", 3}});
    // The mode belongs to the engine host and not to the job or the preferences, so it has to be
    // set before LoadSettings makes its choices.
    GetEngineHost().taskMode = static_cast<int32_t>(TaskMode::Streaming);
    TranscodeJob job;
    job.LoadSettings(&task, false);
    EXPECT_EQ(10, job.videoEncoderType);
    EXPECT_EQ(13, job.audioEncoderType);
    EXPECT_EQ(-1, job.muxerType);
    EXPECT_EQ(nullptr, job.muxer);
}

TEST_F(TranscodeJobTest, LoadSettingsWaitsForAPresetSwitch) {
    TranscodeJob job;
    // Declared outside the locked scope on purpose. The future of std::async waits for its thread
    // when destroyed, and inside the scope that would happen before the lock is released, while
    // the thread is waiting for that same lock.
    std::future<void> loading;
    {
        std::lock_guard<std::recursive_timed_mutex> switching(PrefSwitchMutex());
        // Runs on another thread because the mutex is recursive: from this one, LoadSettings would
        // enter without waiting.
        loading = std::async(std::launch::async, [&] { job.LoadSettings(&task, false); });
        EXPECT_EQ(std::future_status::timeout, loading.wait_for(std::chrono::milliseconds(50)));
    }
    // Reached only after the lock is released. It waits for the load to finish, so job.task can be
    // read without a race.
    loading.get();
    EXPECT_EQ(&task, job.task);
}

}  // namespace
