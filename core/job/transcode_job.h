// TranscodeJob: the working context of one task while it runs — the settings
// chosen for it, its sources, encoders, rings, worker threads, output names
// and the elementary streams to multiplex.
#pragma once

#include "core/media/audio_ring.h"
#include "core/media/auto_reset_event.h"
#include "core/media/frame_ring.h"
#include "core/job/job_temp_names.h"
#include "core/host/logger.h"
#include "core/media/ring_support.h"
#include "core/media/scaler.h"
#include "core/job/unfinished_outputs.h"
#include "core/media/video_format.h"
#include "core/prefs/pref_enums.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Task;
struct WavHeader;
class CAudioSource;
class CAudioEncoder;
class CVideoSource;
class CVideoEncoder;
class CMuxer;
struct StreamWorkers;

enum MuxStreamType : int32_t {
    MuxStreamAudio = 1,
    MuxStreamVideo = 2,
    MuxStreamSubtitle = 4,
};

// One elementary stream the multiplexer joins; an empty path is an unused entry.
struct MuxStreamEntry {
    std::string path;
    int32_t type = 0;
    int32_t value = 0;
};

constexpr int kMuxStreamCount = 16;

// The PCM format handed to the audio encoders.
struct JobAudioFormat {
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint32_t sampleRate = 0;
    uint32_t blockAlign = 0;
    uint32_t byteRate = 0;
};

enum JobPhase : int32_t {
    JobPrepared = 0,
    JobEncoding = 2,
    JobNaming = 3,  // final naming and multiplexing
    JobFinished = 5,
};

// The frame cache in KB: "overall.video.cacheSize" MB when set, else a
// quarter of the available memory, at most 512 MB (and 512 MB when nothing is known).
int64_t FrameCacheKB(int32_t cacheSizeMB, int64_t availableBytes);

struct TranscodeJob {
    // An empty job; the number of audio tracks and the applicators come from the preferences.
    explicit TranscodeJob(int32_t jobIndex = 0);
    // Frees the stack task and deletes the encoders and sources the job owns.
    ~TranscodeJob();
    TranscodeJob(const TranscodeJob&) = delete;
    TranscodeJob& operator=(const TranscodeJob&) = delete;

    // The formats, encoders and multiplexer chosen from the preferences for
    // the task (none: for no particular task), read under the preset lock.
    void LoadSettings(Task* forTask, bool audioOnly);
    // The VideoEncoderType for the settings; -1 for none.
    int32_t ChooseVideoEncoder();
    // The MuxerType for a MuxingMode ("overall.container.external"); -1 for none.
    int32_t ChooseMuxer(int32_t external);
    // The whole preparation: LoadSettings, then times, frame rate and aspect,
    // the audio and video encoders with their bitrates, the sources and the
    // multiplexer; the task is left Ready. -1 when the job needs a video
    // encoder that cannot be made (the task's own job then records
    // TaskError::VideoEncoder on it), else 0.
    int Prepare(Task* forTask, bool audioOnly);
    // The VideoSourceType for the task (the job's when none is given).
    int32_t ChooseVideoSource(Task* forTask = nullptr);
    // The AudioSourceType for the job's settings and chosen video source.
    int32_t ChooseAudioSource();
    // Makes the audio ring with its chunks and the frame ring (its slots are
    // sized per pass). False when the audio chunks cannot be had: the ring is
    // dropped, and the task gets TaskError::AudioSource, so no thread ever
    // runs without the ring it needs.
    bool AllocBuffers();
    void FreeBuffers();
    // Channels, rate, byte rate, block align and bits per sample of the header.
    void SetAudioFormat(const WavHeader& wav);
    // The job's audio format is HE-AAC (v1 or v2).
    bool IsHeAacSelected() const;
    // The video part of the prepared job, pass by pass, ending with the mux
    // list filled. False when a check failed, a part could not be set up or
    // the last pass left the task in Error.
    bool RunVideo();
    // The audio of the prepared job without video (preprocess: the loudness
    // pre-pass into null encoders). False when the task has no audio stream.
    bool RunAudio(bool preprocess);
    // The streaming runs (core/run/stream_runs.cpp) of a prepared job for a
    // clone of a queue task: the encoder writes to its standard output, whose
    // read end the run hands over in streamOutput before it signals
    // startedEvent; the run keeps going until its threads end or the clone is
    // Stopping, then stops its threads. RunVideoStream: false when a check or
    // a set-up step failed. RunAudioStream: always true; failures are in the task.
    bool RunVideoStream();
    bool RunAudioStream();
    // Shut a streaming pipeline down on the run's thread: the worker threads
    // joined, the children ended, sources and encoders closed. stopped (the
    // reader has gone): the encoders' inputs are abandoned, not finished.
    void StopVideoThreads(bool stopped);
    void StopAudioThreads(bool stopped);
    // Ends every child process of the job, from any thread, so that a run held
    // up in a read or a write returns.
    void KillStreamChildren();

    int32_t phase = JobPrepared;
    int32_t startTime = 0;  // ms into the source
    int32_t duration = 0;   // ms to encode; 0 to the end of the source
    int32_t index = 0;
    int32_t colorSpace = 0;
    std::thread videoEncodeThread, videoDecodeThread, audioEncodeThread, audioDecodeThread;
    int32_t pass = 1;
    int32_t passes = 1;
    Logger log;

    bool audioEnabled = true;
    bool audioCopy = false;
    bool audioCopyMuxed = false;
    std::string audioFormatText;
    int32_t audioSourceType = 0;
    int32_t audioEncoderType = 0;
    uint32_t audioEncoderFlags = 0;
    int32_t audioBitrate = 0;
    CAudioSource* audioSources[2] = {nullptr, nullptr};
    CAudioEncoder* audioEncoders[2] = {nullptr, nullptr};
    bool separateAudio = false;
    JobAudioFormat audioFormat;
    int32_t audioTracks = 0;
    int32_t audioOutputs = 0;
    int32_t currentAudioTrack = 0;
    bool replayGain = false;
    uint32_t audioApplicator = 0;

    bool videoEnabled = true;
    bool videoCopy = false;
    bool videoCopyMuxed = false;
    int32_t videoSourceType = 0;
    int32_t videoEncoderType = 10;
    uint32_t videoEncoderFlags = 0;
    uint32_t videoMode = 0;
    std::string videoFormatText;
    uint32_t videoFormat = 0;
    int32_t videoBitrate = 0;
    VideoFormat format;
    CVideoSource* videoSource = nullptr;
    CVideoEncoder* videoEncoder = nullptr;
    uint32_t videoApplicator = 0;
    int32_t stackedSources = 0;
    int32_t stackMode = 0;
    int32_t stackCount = 0;

    std::string containerText;
    uint32_t container = 0;
    CMuxer* muxer = nullptr;  // shared, not owned
    int32_t muxerType = -1;

    AutoResetEvent startedEvent;
    std::unique_ptr<FrameRing> frameRing;
    std::unique_ptr<AudioRing> audioRing;
    std::thread streamThread;
    std::thread streamVideoDecodeThread, streamVideoEncodeThread, streamAudioDecodeThread, streamAudioEncodeThread;
    std::shared_ptr<StreamWorkers> streamWorkers;  // the workers of a streaming run in those slots
    int streamOutput = -1;  // the encoded stream's read end for its reader; closed with the job unless taken

    std::string outputFile;
    std::string audioOutputFiles[2];
    MuxStreamEntry muxStreams[kMuxStreamCount];
    bool noPrompts = false;
    bool scaleFrames = false;
    uint64_t encodedBytes = 0;
    // Memory for the rings' slots and chunks; malloc when unset.
    RingAllocator ringAllocator;
    // Keeps the temporary and pass-log names of jobs of the same source apart.
    TempNameClaim tempName;
    // The names its outputs are written under until the run has finished.
    UnfinishedOutputs unfinished;
    Scaler scaler;

    int32_t previewColorSpace = 0;
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;
    int32_t previewFrameBytes = 0;
    std::vector<uint8_t> previewFrame;

    Task* stackTask = nullptr;  // owned
    std::recursive_mutex mutex;
    Task* task = nullptr;       // not owned

    void Lock() { mutex.lock(); }
    void Unlock() { mutex.unlock(); }
};
