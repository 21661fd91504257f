// A job's decode, encode and heartbeat threads over real tools: every frame
// and sample of a lavfi clip from FFmpeg to x264 and LAME, counted by
// ffprobe; encoders that die or stall end the task in Error; and audio
// offsets, skips and the duration keep whole sample frames of 24-bit 5.1.
#include "core/job/audio_encoder.h"
#include "core/tools/codec_defs.h"
#include "core/media/color_space.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/threads/gpu_filter.h"
#include "core/threads/job_threads.h"
#include "core/prefs/prefs.h"
#include "core/job/source_factory.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"
#include "encoders/audio_encoder_families.h"
#include "encoders/x264_encoder.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "sources/source_factory.h"
#include "core/job/job_thread_support.h"
#include "core/media/replay_gain.h"
#include "core/tools/winamp_plugins.h"
#include "tests/core/audio_job_fixture.h"
#include "tests/core/host_recorder.h"
#include "tests/core/memory_reader.h"
#include "tests/encoders/encoder_scene.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 160, kHeight = 120, kRate = 44100;

// The samples of a WAVE file, read through the source base: a decoder of
// 24-bit 5.1 PCM, which the decoder-tool sources (16-bit) do not deliver.
class WaveFileSource : public CAudioSource {
public:
    explicit WaveFileSource(const std::string& path) { audioDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }
    ~WaveFileSource() override {
        if (audioDescriptor > 0) ::close(audioDescriptor);
    }
    bool ReadHeader(TranscodeJob*) override { return ReadWavHeaderFrom(audioDescriptor); }
};

class JobThreadsTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadProgramDefinitions(); }
    static void TearDownTestSuite() { ThePrefs().Clear(); }

    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("ffprobe");
        InitEngineState(TheEngineState());
        GetEngineHost().processorCount = 4;
        GetEngineHost().parallelWorkers = 1;
        InstallSourceFactory();
        Set("overall.task.destdir", dir.path().c_str());
        Set("overall.task.tempdir", dir.path().c_str());
        Set("videoenc.x264.preset", "1");
    }
    void TearDown() override {
        if (task) task->job = nullptr;
        job.reset();
        ResetTaskTable(TheEngineState());
        SetSourceFactory({nullptr, nullptr});
        for (const char* key : changed) ThePrefs().Revert(key);
    }
    void Set(const char* key, const char* value) {
        ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key;
        changed.push_back(key);
    }

    // A task being encoded, with a job at the clip's size and audio format.
    void QueueJob(const std::string& source, int channels, int bits) {
        task = AllocTask(source.c_str());
        ASSERT_GE(AppendTask(task), 0);
        VideoStreamInfo video;
        video.width = kWidth;
        video.height = kHeight;
        video.fpsNum = 25;
        video.fpsDen = 1;
        video.scanMode = 'p';
        task->videoStreams.push_back(video);
        AudioStreamInfo audio;
        audio.sampleRate = kRate;
        audio.channels = channels;
        audio.sampleBits = bits;
        task->audioStreams.push_back(audio);
        task->state = TaskState::Encoding;
        job = std::make_unique<TranscodeJob>();
        job->task = task;
        task->job = job.get();
        job->phase = JobEncoding;
        job->format = VideoFormat{kColorI420, kWidth, kHeight, 'p', 25, 1, 1, 1, 0};
        const uint32_t block = static_cast<uint32_t>(channels * bits / 8);
        job->audioFormat = {static_cast<uint32_t>(channels), static_cast<uint32_t>(bits), kRate, block, kRate * block};
        job->audioTracks = 1;
        job->audioOutputs = 1;
    }
    // The job's video source of that type on the task, opened with its header read.
    bool OpenVideoSource(int type = 1) {
        std::unique_ptr<CVideoSource> video = CreateVideoSource(type);
        if (!video) return false;
        PrefillVideoSource(*video, *task, *job, false);
        const bool open = video->OpenVideo(task, job.get()) && video->ReadHeader(job.get());
        job->videoSource = video.release();
        return open;
    }
    bool OpenFFmpegSources() {
        const bool videoOpen = OpenVideoSource();
        std::unique_ptr<CAudioSource> audio = CreateAudioSource(3);
        if (!audio) return false;
        const bool audioOpen = audio->Open(job.get()) && audio->ReadHeader(job.get());
        audio->SetRange(job.get());
        job->audioSources[0] = audio.release();
        job->separateAudio = true;
        job->audioSourceType = 3;
        return videoOpen && audioOpen;
    }
    bool StartX264(const std::string& output) {
        auto encoder = std::make_unique<CX264>();
        CX264* x264 = encoder.get();
        job->videoEncoder = encoder.release();
        x264->takesVideo = true;
        if (!x264->SetVideoFormat(&job->format, nullptr) || !x264->Open(job.get()) || !x264->Prepare(job.get()))
            return false;
        const std::string command = encoder_scene::Expand(
            x264->GetCommandLine(),
            {{"DestFile", output}, {"PassLogFile", dir.file("pass.log")}, {"VideoBitrate", "300"}});
        return x264->Run(command.c_str());
    }
    // A video encoder whose child is the command, fed on its standard input.
    bool StartVideoCommand(const std::string& command) {
        auto encoder = std::make_unique<CVideoEncoder>();
        CVideoEncoder* raw = encoder.get();
        job->videoEncoder = encoder.release();
        raw->flags = VideoEncVideoOnStdin | VideoEncVideoOnly | VideoEncNoConsole;
        raw->takesVideo = true;
        return raw->SetVideoFormat(&job->format, nullptr) && raw->Open(job.get()) && raw->Run(command.c_str());
    }
    // LAME from the encoder factory on its expanded command line; its output, or "".
    std::string StartLame() {
        std::unique_ptr<CAudioEncoder> lame = CreateAudioEncoder(0);
        CAudioEncoder* raw = lame.get();
        job->audioEncoders[0] = lame.release();
        if (!raw->Prepare(job.get())) return std::string();
        const std::string command = ExpandVariables(job.get(), raw->commandText.c_str(), task);
        const std::string output = GetVariable(task, job.get(), "DestFileAudio");
        return raw->Open(output.c_str(), task, command.c_str()) ? output : std::string();
    }
    // An audio encoder that takes bare samples and whose child is the command.
    bool StartAudioCommand(const std::string& command) {
        auto encoder = std::make_unique<CAudioEncoder>();
        CAudioEncoder* raw = encoder.get();
        job->audioEncoders[0] = encoder.release();
        raw->flags = RawPcm;
        return raw->Open("", task, command.c_str());
    }
    void AllocateRings(bool video, int audioTracks = 1) {
        if (video) {
            job->frameRing = std::make_unique<FrameRing>(task, 32u << 20);
            ASSERT_TRUE(job->frameRing->Allocate(GetFrameSize(kWidth, kHeight, kColorI420)));
            job->frameRing->Clear();
        }
        job->videoEnabled = video;
        if (audioTracks == 0) return;
        job->audioRing = std::make_unique<AudioRing>(task);
        ASSERT_TRUE(job->audioRing->AllocChunks(audioTracks));
        job->audioRing->Clear();
    }

    struct Results {
        int videoDecode = -2, videoEncode = -2, audioDecode = -2, audioEncode = -2;
    };
    // Runs the job's threads to their end, as the job run starts them.
    Results RunThreads() {
        Results r;
        std::vector<std::thread> threads;
        TranscodeJob* j = job.get();
        if (j->frameRing) {
            threads.emplace_back([&r, j] { r.videoDecode = VideoDecodeThread(j); });
            threads.emplace_back([&r, j] { r.videoEncode = VideoEncodeThread(j); });
            threads.emplace_back([j] { HeartbeatThread(j); });
        }
        if (j->audioRing) {
            threads.emplace_back([&r, j] { r.audioDecode = AudioDecodeThread(j); });
            threads.emplace_back([&r, j] { r.audioEncode = AudioEncodeThread(j); });
        }
        for (std::thread& t : threads) t.join();
        return r;
    }

    // A WAVE file of the lavfi expression ("left|right|..."), in that sample
    // format; its path, with its samples in *samples.
    std::string MakeWave(const std::string& name, const std::string& expression, const char* codec,
                         std::string* samples, const char* seconds = "2") {
        const std::string wav = dir.file(name + ".wav");
        ProgramResult made = RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "aevalsrc=" + expression + ":s=44100:d=" + seconds, "-c:a", codec, "-fflags",
                                         "+bitexact", "-map_metadata", "-1", wav});
        std::string bytes;
        WavHeader header;
        if (made.exitCode != 0 || LoadTextFile(wav.c_str(), bytes) <= 0 ||
            ReadWavHeader(MemoryReader(bytes), header) != 0)
            return std::string();
        *samples = bytes.substr(bytes.size() - header.dataSize);
        return wav;
    }
    void AddWaveSource(int track, const std::string& wav) {
        auto source = std::make_unique<WaveFileSource>(wav);
        ASSERT_TRUE(source->ReadHeader(job.get()));
        job->audioSources[track] = source.release();
    }
    // An encoder of bare samples that writes what it gets into the file.
    void CaptureAudio(const std::string& output) {
        ASSERT_TRUE(StartAudioCommand("/bin/sh -c \"cat > '" + output + "'\""));
    }
    // A clip of the job's picture size at 25 fps, with stereo audio when asked.
    std::string MakeTestClip(const std::string& name, double seconds, bool audio = false,
                             const char* audioCodec = "") {
        ClipSpec spec;
        spec.audio = audio;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.seconds = seconds;
        spec.audioCodec = audioCodec;
        return MakeClip(dir.path(), name, spec);
    }
    // The frames of a clip as FFmpeg decodes them to I420, after the input options given.
    std::string DecodedFrames(const std::vector<std::string>& inputs) {
        std::vector<std::string> command{"ffmpeg", "-v", "error"};
        command.insert(command.end(), inputs.begin(), inputs.end());
        const std::string raw = dir.file("decoded.yuv");
        command.insert(command.end(), {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-y", raw});
        std::string bytes;
        if (RunProgram(command).exitCode != 0 || LoadTextFile(raw.c_str(), bytes) <= 0) return std::string();
        return bytes;
    }
    void EndJob() {
        task->job = nullptr;
        job.reset();
        ResetTaskTable(TheEngineState());
        task = nullptr;
    }

    TempDir dir;
    Task* task = nullptr;
    std::unique_ptr<TranscodeJob> job;
    std::vector<const char*> changed;
};

TEST_F(JobThreadsTools, EveryFrameAndSampleReachesX264AndLame) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("lame");
    // PCM audio has no codec padding: the clip has exactly its length of samples.
    const std::string clip = MakeTestClip("clip", 2.0, true, "pcm_s16le");
    ASSERT_FALSE(clip.empty());
    ASSERT_EQ(50, ProbeFrameCount(clip));
    ASSERT_EQ(2 * kRate, ProbeSampleCount(clip));

    QueueJob(clip, 2, 16);
    ASSERT_TRUE(OpenFFmpegSources());
    const std::string video = dir.file("out.264");
    ASSERT_TRUE(StartX264(video));
    const std::string audio = StartLame();
    ASSERT_FALSE(audio.empty());
    AllocateRings(true);

    const int64_t threadsStarted = GetTime();
    const Results r = RunThreads();
    EXPECT_EQ(0, r.videoDecode);
    EXPECT_EQ(0, r.videoEncode);
    EXPECT_EQ(0, r.audioDecode);
    EXPECT_EQ(0, r.audioEncode);
    EXPECT_EQ(TaskState::Encoding, task->state);
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_EQ(50, task->videoProgress.frames);
    EXPECT_EQ(50, job->videoEncoder->framesSent);
    EXPECT_EQ(50, job->videoEncoder->EncodedFrames()) << "from x264's final statistics line";
    EXPECT_EQ(2 * kRate * 4, task->audioProgress.bytes);
    EXPECT_FLOAT_EQ(2.0f, task->videoProgress.position);
    EXPECT_FLOAT_EQ(2.0f, task->audioProgress.position);
    // The encode thread stamps the heartbeat while it waits and after each frame.
    EXPECT_GE(job->frameRing->heartbeat.load(), static_cast<uint64_t>(threadsStarted));
    EXPECT_EQ(50, ProbeFrameCount(video));
    EXPECT_EQ(2 * kRate, ProbeSampleCount(audio));
}

// The encoders here are small shell scripts standing in for a real tool that
// dies: one that exits after some input, one that stops reading and is
// killed, as the job run kills an encoder it finds stalled, one that fails
// after taking everything and one that never ends once its input has.
TEST_F(JobThreadsTools, ScriptEncoderThatExitsOrIsKilledMidStreamEndsTheTaskInError) {
    enum Kill { Never, BeforeTheThreads, OneSecondIn };
    struct Case {
        const char* name;
        bool videoScript;
        const char* command;
        Kill kill;
        bool y4m;
        TaskError error;
        int videoEncodeResult;
    } cases[] = {
        {"video script exits after 200 kB", true, "/bin/sh -c \"head -c 200000 > /dev/null\"", Never, false,
         TaskError::VideoEncoder, 0},
        // Two seconds of audio fit into the pipe: the dying tool is known by its exit code.
        {"audio script fails after 100 kB", false, "/bin/sh -c \"head -c 100000 > /dev/null; exit 3\"", Never,
         false, TaskError::AudioEncoder, 0},
        {"video tool stalls and is killed", true, "sleep 60", OneSecondIn, false, TaskError::VideoEncoder, 0},
        {"video tool takes every frame and exits 1", true, "/bin/sh -c \"cat > /dev/null; exit 1\"", Never, false,
         TaskError::VideoEncoder, 0},
        // Killed at the flush bound, whatever it does with signals.
        {"video tool takes every frame and never ends, deaf to SIGTERM", true,
         "/bin/sh -c \"trap '' TERM; cat > /dev/null; exec sleep 300\"", Never, false, TaskError::VideoEncoder, 0},
        {"YUV4MPEG2 tool gone before the header", true, "sleep 60", BeforeTheThreads, true, TaskError::VideoEncoder,
         -1},
    };
    const std::string clip = MakeTestClip("clip", 2.0, true);
    ASSERT_FALSE(clip.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueJob(clip, 2, 16);
        ASSERT_TRUE(OpenFFmpegSources());
        ASSERT_TRUE(StartVideoCommand(c.videoScript ? c.command : "/bin/sh -c \"cat > /dev/null\""));
        ASSERT_TRUE(StartAudioCommand(c.videoScript ? "/bin/sh -c \"cat > /dev/null\"" : c.command));
        if (c.y4m) job->videoEncoder->framing = kFramingY4m;
        job->videoEncoder->flushLimitMs = 2000;
        if (c.kill == BeforeTheThreads) {
            job->videoEncoder->process->Kill();
            job->videoEncoder->process->Wait(5000);
        }
        AllocateRings(true);
        // The failing tool is to meet a running pass: its first frame is waiting already.
        pollfd frame{job->videoSource->videoFd, POLLIN, 0};
        ASSERT_EQ(1, poll(&frame, 1, 20000));
        std::thread killer;
        if (c.kill == OneSecondIn)
            killer = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                job->videoEncoder->process->Kill();
            });
        const Results r = RunThreads();
        if (killer.joinable()) killer.join();
        EXPECT_EQ(TaskState::Error, task->state);
        EXPECT_EQ(c.error, task->error);
        EXPECT_EQ(c.videoEncodeResult, r.videoEncode);
        EXPECT_EQ(0, r.videoDecode);
        EXPECT_EQ(0, r.audioDecode);
        int code = 0;
        EXPECT_FALSE(job->videoEncoder->process->GetExitCode(&code)) << "the tool has ended with its task's threads";
        EndJob();
    }
}

// Offsets, skips and the duration of 24-bit six-channel audio (18-byte
// sample frames) move whole frames: the output is the source's samples from
// a frame boundary, so no channel changes place.
TEST_F(JobThreadsTools, AudioOffsetsAndCutsKeepWholeSampleFrames) {
    std::string samples;
    const std::string wav = MakeWave("surround", "sin(100*t)|sin(200*t)|sin(300*t)|sin(400*t)|sin(500*t)|sin(600*t)",
                                     "pcm_s24le", &samples);
    ASSERT_FALSE(wav.empty());
    ASSERT_EQ(size_t(2 * kRate * 18), samples.size());

    constexpr size_t kFrame = 18;
    const size_t third = size_t(kRate) * 333 / 1000;  // frames in 333 ms
    struct Case {
        const char* name;
        int delay;        // ms of the stream's delay
        int duration;     // ms of the job
        int framesToSkip;  // of a 25 fps video source
        std::string expected;
    } cases[] = {
        {"a delay of -333 ms drops whole frames", -333, 0, 0, samples.substr(third * kFrame)},
        {"a delay of 333 ms leads with whole frames of silence", 333, 0, 0,
         std::string(third * kFrame, '\0') + samples},
        {"a duration of 1000 ms ends on a whole frame", 0, 1000, 0, samples.substr(0, kRate * kFrame)},
        {"skipping 25 video frames drops one second of audio", 0, 0, 26, samples.substr(kRate * kFrame)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueJob(wav, 6, 24);
        task->audioStreams[0].delay = c.delay;
        job->duration = c.duration;
        Set("overall.decoding.framesToSkip", std::to_string(c.framesToSkip).c_str());
        if (c.framesToSkip) {
            // The video decode thread's skip, which the audio follows, is counted at the video source's rate.
            auto video = std::make_unique<CVideoSource>();
            video->format.fpsNum = 25;
            video->format.fpsDen = 1;
            job->videoSource = video.release();
        }
        AddWaveSource(0, wav);
        const std::string output = dir.file("captured.raw");
        CaptureAudio(output);
        AllocateRings(false);
        const Results r = RunThreads();
        EXPECT_EQ(0, r.audioDecode);
        EXPECT_EQ(0, r.audioEncode);
        EXPECT_EQ(TaskError::None, task->error);
        std::string captured;
        LoadTextFile(output.c_str(), captured);
        EXPECT_EQ(c.expected.size(), captured.size());
        EXPECT_TRUE(c.expected == captured) << "the captured samples differ from the source's";
        EndJob();
    }
}

TEST_F(JobThreadsTools, VideoFramesRunFromTheSkipToTheEncodeCount) {
    const std::string clip = MakeTestClip("long", 6.0);
    ASSERT_FALSE(clip.empty());
    const std::string frames = DecodedFrames({"-i", clip});
    const size_t frameBytes = size_t(GetFrameSize(kWidth, kHeight, kColorI420));
    ASSERT_EQ(150 * frameBytes, frames.size());

    struct Case {
        const char* skip;
        const char* encode;
        size_t first, count;  // of the source's frames
        bool y4m;
    } cases[] = {{"25", "100", 24, 100, false}, {"25", "0", 24, 126, false}, {"0", "40", 0, 40, false},
                 {"0", "30", 0, 30, true}};
    HostRecorder host;
    SetHostCallback(HostRecorder::Callback);
    Set("overall.preview.interval", "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("skip ") + c.skip + ", encode " + c.encode);
        host.Clear();
        Set("overall.decoding.framesToSkip", c.skip);
        Set("overall.decoding.framesToEncode", c.encode);
        QueueJob(clip, 2, 16);
        ASSERT_TRUE(OpenVideoSource());
        const std::string output = dir.file(c.y4m ? "frames.y4m" : "frames.yuv");
        ASSERT_TRUE(StartVideoCommand("/bin/sh -c \"cat > '" + output + "'\""));
        if (c.y4m) job->videoEncoder->framing = kFramingY4m;
        job->videoEncoder->flushLimitMs = 2000;
        AllocateRings(true, 0);
        const Results r = RunThreads();
        EXPECT_EQ(0, r.videoDecode);
        EXPECT_EQ(0, r.videoEncode);
        EXPECT_EQ(int(c.count), task->videoProgress.frames);
        if (c.y4m) {
            EXPECT_EQ((long long)c.count, ProbeFrameCount(output));
        } else {
            std::string captured;
            LoadTextFile(output.c_str(), captured);
            EXPECT_EQ(c.count * frameBytes, captured.size());
            EXPECT_TRUE(frames.substr(c.first * frameBytes, c.count * frameBytes) == captured);
        }
        // With no interval every frame handed on is offered for the preview.
        EXPECT_EQ(c.count, host.Events(HostEvent::PreviewFrame).size());
        EndJob();
    }
    SetHostCallback(nullptr);
}

TEST_F(JobThreadsTools, TwoTracksMixIntoOneStereoOutput) {
    std::string first, second, shorter;
    const std::string a = MakeWave("a", "0.5*sin(300*t)|0.2*sin(700*t)", "pcm_s16le", &first);
    const std::string b = MakeWave("b", "0.4*sin(500*t)|0.6*sin(900*t)", "pcm_s16le", &second);
    const std::string c = MakeWave("c", "0.4*sin(500*t)|0.6*sin(900*t)", "pcm_s16le", &shorter, "1.3");
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    struct Case {
        const char* name;
        const char* reverse;
        std::string secondWave;
        std::string secondSamples;  // as long as the first track's: a shorter track goes on as silence
    } cases[] = {{"left is track 0", "false", b, second},
                 {"reversed, left is track 1", "true", b, second},
                 {"a shorter second track", "false", c, shorter + std::string(first.size() - shorter.size(), '\0')}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Set("overall.audio.reverseTracks", t.reverse);
        QueueJob(a, 2, 16);
        job->audioTracks = 2;
        AddWaveSource(0, a);
        AddWaveSource(1, t.secondWave);
        const std::string output = dir.file("mixed.raw");
        CaptureAudio(output);
        AllocateRings(false, 2);
        const Results r = RunThreads();
        EXPECT_EQ(0, r.audioEncode);
        EXPECT_EQ(TaskError::None, task->error);
        std::string expected(first.size(), '\0');
        const auto* l = reinterpret_cast<const int16_t*>(first.data());
        const auto* m = reinterpret_cast<const int16_t*>(t.secondSamples.data());
        auto* out = reinterpret_cast<int16_t*>(expected.data());
        const bool swap = std::string(t.reverse) == "true";
        for (size_t i = 0; i + 1 < first.size() / 2; i += 2) {
            const auto left = static_cast<int16_t>((l[i] >> 1) + (l[i + 1] >> 1));
            const auto right = static_cast<int16_t>((m[i] >> 1) + (m[i + 1] >> 1));
            out[i] = swap ? right : left;
            out[i + 1] = swap ? left : right;
        }
        std::string captured;
        LoadTextFile(output.c_str(), captured);
        EXPECT_EQ(expected.size(), captured.size());
        EXPECT_TRUE(expected == captured);
        EndJob();
    }
}

// A DSP record of the test's own stands in for a Winamp DSP plug-in, which
// cannot exist on Linux: it negates the samples and counts its calls.
struct NegatingDsp {
    static int32_t Modify(WinampDspModule* module, short* samples, int32_t frames, int32_t, int32_t channels,
                          int32_t) {
        auto* self = static_cast<NegatingDsp*>(module->userData);
        if (self->calls++ == 0) self->firstFrames = frames;
        for (int32_t i = 0; i < frames * channels; ++i) samples[i] = static_cast<short>(-samples[i]);
        return frames;
    }
    WinampDspModule module{nullptr, nullptr, nullptr, nullptr, nullptr, Modify, nullptr, this};
    int calls = 0;
    int firstFrames = 0;
};

TEST_F(JobThreadsTools, EnabledDspPluginsWorkOnEverySampleInListOrder) {
    std::string samples;
    const std::string wav = MakeWave("tone", "0.5*sin(300*t)|0.25*sin(600*t)", "pcm_s16le", &samples);
    ASSERT_FALSE(wav.empty());
    NegatingDsp once, disabled, twice;
    SetLoadedWinampDsps(std::make_shared<const WinampDspList>(
        WinampDspList{{&once.module, true}, {&disabled.module, false}, {&twice.module, true}}));
    QueueJob(wav, 2, 16);
    AddWaveSource(0, wav);
    const std::string output = dir.file("dsp.raw");
    CaptureAudio(output);
    AllocateRings(false);
    RunThreads();
    SetLoadedWinampDsps(nullptr);
    std::string captured;
    LoadTextFile(output.c_str(), captured);
    // Negated twice: the samples come back unchanged, each plug-in having seen all of them after a second of silence.
    EXPECT_TRUE(samples == captured);
    EXPECT_EQ(0, disabled.calls);
    EXPECT_EQ(kRate, once.firstFrames);
    EXPECT_EQ(once.calls, twice.calls);
    EXPECT_GT(once.calls, 2);
}

TEST_F(JobThreadsTools, ReplayGainOfEachChannelGoesIntoTheStreamDescription) {
    std::string samples;
    const std::string wav = MakeWave("gain", "0.8*sin(6000*t)|0.05*sin(3000*t)", "pcm_s16le", &samples);
    ASSERT_FALSE(wav.empty());
    Set("audiofilter.volume.normalization", "Measured gain per channel");
    QueueJob(wav, 2, 16);
    job->replayGain = true;
    AddWaveSource(0, wav);
    CaptureAudio("/dev/null");
    AllocateRings(false);
    RunThreads();
    // The reference: each channel analysed alone.
    const auto* pcm = reinterpret_cast<const int16_t*>(samples.data());
    std::vector<double> left, right;
    for (size_t i = 0; i + 1 < samples.size() / 2; i += 2) {
        left.push_back(pcm[i]);
        right.push_back(pcm[i + 1]);
    }
    GainAnalysis expected;
    ASSERT_TRUE(expected.Init(kRate));
    expected.AnalyzeSamples(left.data(), nullptr, left.size(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(expected.GetTitleGain()), task->audioStreams[0].volume);
    expected.AnalyzeSamples(right.data(), nullptr, right.size(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(expected.GetTitleGain()), task->audioStreams[0].peak);
    EXPECT_GT(task->audioStreams[0].peak - task->audioStreams[0].volume, 20.0f);
}

TEST_F(JobThreadsTools, SplittingEndsThePartAtItsLength) {
    std::string samples;
    const std::string wav = MakeWave("split", "sin(400*t)|sin(800*t)", "pcm_s16le", &samples);
    ASSERT_FALSE(wav.empty());
    const float chunkSeconds = 32768.0f / (kRate * 4);
    struct Case {
        const char* name;
        int mode;  // 0 time, 1 size, 2 frames
        int length;  // the split parameter x 1000
        int part;
        int videoKB;  // the size the video output has reached
        float reached;  // s of audio from which the part ends
    } cases[] = {
        {"by time, 0.5 s parts", 0, 500, 1, 0, 0.5f},
        {"by time, the second part", 0, 500, 2, 0, 1.0f},
        {"by frames, 12 frames of 25 fps", 2, 12000, 1, 0, 0.48f},
        // Video and audio output together: the video alone has reached the size.
        {"by size, 100 KB", 1, 100, 1, 100, chunkSeconds},
    };
    GetEngineHost().taskMode = static_cast<int32_t>(TaskMode::Split);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheEngineState().splitMode = c.mode;
        TheEngineState().splitLength = c.length;
        TheEngineState().splitSegment = c.part;
        QueueJob(wav, 2, 16);
        auto video = std::make_unique<CVideoSource>();  // the frame rate of mode 2
        video->format.fpsNum = 25;
        video->format.fpsDen = 1;
        job->videoSource = video.release();
        job->outputFile = dir.file("part.raw");
        task->videoProgress.outputKB = c.videoKB;
        AddWaveSource(0, wav);
        CaptureAudio(job->outputFile);
        AllocateRings(false);
        RunThreads();
        EXPECT_EQ(TaskState::Splitting, task->state);
        EXPECT_GE(task->audioProgress.position, c.reached);
        // The part ends with the chunk that reaches its length.
        EXPECT_LT(task->audioProgress.position, c.reached + chunkSeconds);
        EndJob();
    }
    GetEngineHost().taskMode = 0;
    InitEngineState(TheEngineState());
}

// The blocked-ring question, answered by a recording host. The encoder here
// is a tool that never reads ("sleep"), killed once the task has ended, as
// the job run kills its children.
TEST_F(JobThreadsTools, ABlockedRingAsksAndEndsInErrorOnNo) {
    ClipSpec spec;
    spec.video = false;
    spec.audio = true;
    spec.seconds = 12.0;
    spec.container = "wav";
    const std::string clip = MakeClip(dir.path(), "long", spec);
    ASSERT_FALSE(clip.empty());
    Set("overall.audio.timeout", "1000");
    HostRecorder host;
    SetHostCallback(HostRecorder::Callback);
    host.Answer(HostEvent::AskYesNo, 0);
    QueueJob(clip, 2, 16);
    AddWaveSource(0, clip);
    ASSERT_TRUE(StartAudioCommand("sleep 60"));
    job->audioRing = std::make_unique<AudioRing>(task);
    ASSERT_TRUE(job->audioRing->AllocChunks(1, 4096));  // a small ring, filled soon
    job->audioRing->Clear();
    job->videoEnabled = false;
    std::thread killer([this] {
        while (LoadTaskState(task) != TaskState::Error) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        job->audioEncoders[0]->process->Kill();
    });
    const Results r = RunThreads();
    killer.join();
    SetHostCallback(nullptr);
    EXPECT_EQ(TaskState::Error, task->state);
    EXPECT_EQ(0, r.audioDecode);
    ASSERT_EQ(1u, host.Events(HostEvent::AskYesNo).size());
    EXPECT_EQ("encode_thread_block", host.Texts(HostEvent::AskYesNo)[0]);
    bool logged = false;
    for (const std::string& line : host.Texts(HostEvent::LogLine))
        logged = logged || line.find("Audio buffer overflow, encoding thread blocked.") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Two MEncoder sources stacked into one picture without scaling: side by
// side and one above the other they are FFmpeg's hstack and vstack of the
// two clips; alternating, the frames take turns.
TEST_F(JobThreadsTools, StackedSourcesComposeOnePicture) {
    VELQ_REQUIRE_TOOL("mencoder");
    // The two clips at a size, and their frames as FFmpeg decodes them.
    struct Clips {
        std::string first, second;
    };
    auto makeClips = [this](int width, int height) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        Clips clips{dir.file("first" + size + ".mkv"), dir.file("second" + size + ".mkv")};
        for (auto [source, path] : {std::pair{"testsrc2", clips.first}, std::pair{"smptebars", clips.second}})
            EXPECT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     std::string(source) + "=s=" + size + ":r=25:d=1", "-pix_fmt", "yuv420p", path})
                             .exitCode);
        return clips;
    };
    const Clips wide = makeClips(kWidth / 2, kHeight), flat = makeClips(kWidth, kHeight / 2),
                full = makeClips(kWidth, kHeight);
    // Alternating: frame 2n is the first clip's frame n, frame 2n + 1 the second's.
    const std::string first = DecodedFrames({"-i", full.first}), second = DecodedFrames({"-i", full.second});
    const size_t frameBytes = size_t(GetFrameSize(kWidth, kHeight, kColorI420));
    std::string alternating;
    for (size_t n = 0; n * frameBytes < first.size(); ++n)
        alternating += first.substr(n * frameBytes, frameBytes) + second.substr(n * frameBytes, frameBytes);

    struct Case {
        const char* name;
        int mode;
        Clips clips;
        int width, height;  // of each source
        std::string expected;
    } cases[] = {
        {"side by side", 1, wide, kWidth / 2, kHeight,
         DecodedFrames({"-i", wide.first, "-i", wide.second, "-filter_complex", "hstack"})},
        {"one above the other", 2, flat, kWidth, kHeight / 2,
         DecodedFrames({"-i", flat.first, "-i", flat.second, "-filter_complex", "vstack"})},
        {"alternating frames", 5, full, kWidth, kHeight, alternating},
    };
    Set("overall.stack.expand", "true");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueJob(c.clips.first, 2, 16);
        task->videoStreams[0].width = c.width;
        task->videoStreams[0].height = c.height;
        job->stackMode = c.mode;
        job->stackCount = 2;
        job->stackedSources = 2;
        Task* second = AllocTask(c.clips.second.c_str());
        ASSERT_TRUE(second);
        second->videoStreams = task->videoStreams;
        job->stackTask = second;
        std::unique_ptr<CVideoSource> main = CreateVideoSource(0);
        std::unique_ptr<CVideoSource> next = CreateVideoSource(0);
        for (auto [source, owner] : {std::pair{main.get(), task}, std::pair{next.get(), second}}) {
            PrefillVideoSource(*source, *owner, *job, false);
            ASSERT_TRUE(source->OpenVideo(owner, job.get()) && source->ReadHeader(job.get()));
        }
        main->next = std::move(next);
        job->videoSource = main.release();
        const std::string output = dir.file("composed.yuv");
        ASSERT_TRUE(StartVideoCommand("/bin/sh -c \"cat > '" + output + "'\""));
        AllocateRings(true, 0);
        const Results r = RunThreads();
        EXPECT_EQ(0, r.videoDecode);
        EXPECT_EQ(int(c.expected.size() / frameBytes), task->videoProgress.frames);
        std::string captured;
        LoadTextFile(output.c_str(), captured);
        EXPECT_EQ(c.expected.size(), captured.size());
        EXPECT_TRUE(c.expected == captured);
        EndJob();
    }
}

// Held to real time, a six-second clip is still running when the task is
// stopped: every thread leaves at its next loop, and a stop is no error.
TEST_F(JobThreadsTools, AStopEndsEveryThreadOfARunningJob) {
    const std::string clip = MakeTestClip("clip", 6.0, true);
    ASSERT_FALSE(clip.empty());
    Set("overall.generic.encodingSpeed", "1");
    QueueJob(clip, 2, 16);
    ASSERT_TRUE(OpenFFmpegSources());
    ASSERT_TRUE(StartVideoCommand("/bin/sh -c \"cat > /dev/null\""));
    ASSERT_TRUE(StartAudioCommand("/bin/sh -c \"cat > /dev/null\""));
    AllocateRings(true);
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        SetTaskState(task, TaskState::Stopping);
    });
    const Results r = RunThreads();
    stopper.join();
    GetEngineHost().encodingSpeed = 0.0f;
    EXPECT_EQ(TaskState::Stopping, task->state);
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_EQ(0, r.videoDecode);
    EXPECT_EQ(0, r.videoEncode);
    EXPECT_EQ(0, r.audioDecode);
    EXPECT_EQ(0, r.audioEncode);
    EXPECT_LT(task->videoProgress.frames, 150);
}

// The GPU filter path, with a filter library of the tests' own that inverts
// every frame (none exists on Linux): the frames pass through the filter in
// order, and without the library they go on unfiltered.
TEST_F(JobThreadsTools, FramesPassThroughTheGpuFilterWhenItLoads) {
    const std::string clip = MakeTestClip("clip", 1.0);
    ASSERT_FALSE(clip.empty());
    const std::string frames = DecodedFrames({"-i", clip});
    ASSERT_FALSE(frames.empty());
    std::string inverted = frames;
    for (char& b : inverted) b = static_cast<char>(~b);
    Set("videofilter.denoise.mode", "Denoise3D");
    Set("overall.decoding.framesToEncode", "20");
    struct Case {
        const char* name;
        std::string library;
        std::string expected;
        const char* logged;
    } cases[] = {
        {"the library inverts every frame", VELQ_TEST_GPU_FILTER, inverted.substr(0, 20 * 28800), nullptr},
        {"without the library the frames go on unfiltered", dir.file("missing.so"), frames.substr(0, 20 * 28800),
         "Error loading telmox.dll"},
    };
    HostRecorder host;
    SetHostCallback(HostRecorder::Callback);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetGpuFilterLibrary(c.library.c_str());
        QueueJob(clip, 2, 16);
        job->videoApplicator = 3;
        ASSERT_TRUE(OpenVideoSource());
        const std::string output = dir.file("filtered.yuv");
        ASSERT_TRUE(StartVideoCommand("/bin/sh -c \"cat > '" + output + "'\""));
        AllocateRings(true, 0);
        const Results r = RunThreads();
        EXPECT_EQ(0, r.videoDecode);
        EXPECT_EQ(20, task->videoProgress.frames);
        std::string captured;
        LoadTextFile(output.c_str(), captured);
        EXPECT_EQ(c.expected.size(), captured.size());
        EXPECT_TRUE(c.expected == captured);
        bool logged = false;
        for (const std::string& line : host.Texts(HostEvent::LogLine))
            logged = logged || (c.logged && line.find(c.logged) != std::string::npos);
        EXPECT_EQ(c.logged != nullptr, logged);
        EndJob();
    }
    SetGpuFilterLibrary("libtelmox64.so");
    SetHostCallback(nullptr);
}

// Frames larger than the ring's slots are refused, not written past them.
TEST_F(JobThreadsTools, FramesThatDoNotFitTheRingEndTheTaskInError) {
    const std::string clip = MakeTestClip("clip", 1.0);
    ASSERT_FALSE(clip.empty());
    QueueJob(clip, 2, 16);
    ASSERT_TRUE(OpenVideoSource());
    ASSERT_TRUE(StartVideoCommand("/bin/sh -c \"cat > /dev/null\""));
    AllocateRings(true, 0);
    ASSERT_TRUE(job->frameRing->Allocate(GetFrameSize(kWidth / 2, kHeight / 2, kColorI420)));
    const Results r = RunThreads();
    EXPECT_EQ(-1, r.videoDecode);
    EXPECT_EQ(-1, r.videoEncode);
    EXPECT_EQ(TaskState::Error, task->state);
    EXPECT_EQ(TaskError::VideoSource, task->error);
}

}  // namespace
