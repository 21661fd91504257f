// Task: one entry of the transcoding queue, with everything learnt and decided
// about its source, its progress while it runs, and its outcome. Tasks live in
// the engine's table of 108 slots (core/tasks/task_queue.h).
#pragma once

#include "core/tasks/owned_text.h"

#include <cstdint>
#include <vector>

struct FileTypeInfo;
struct TranscodeJob;

enum class TaskState : int32_t {
    Ready = 0,
    Done = 1,
    Skipped = 2,
    Encoding = 3,
    Paused = 4,
    Splitting = 5,
    Stopping = 6,
    Skipping = 7,
    Finishing = 8,
    Error = 9,
};

// The display name of a state ("Ready", ...); "" outside the range.
const char* TaskStateName(TaskState state);

enum TaskFlags : uint32_t {
    TaskVisited = 0x1,     // taken in the current queue run
    TaskHasStreams = 0x2,  // stream information is present
    TaskHasTags = 0x4,
    TaskUsesAudioFile = 0x8,  // the extra audio file is used
    TaskFixedDest = 0x80,     // the destination was set by the user or a playlist
    TaskOwnGeometry = 0x100,  // a crop or scale geometry was set for this task
    TaskAudioOnlyJob = 0x200,
    TaskOwnVideoId = 0x400,   // the task's video stream id replaces "overall.decoding.vid"
    TaskOwnAudioId = 0x800,   // the task's audio stream id replaces "overall.decoding.aid"
    TaskSkip = 0x1000,        // skip when the queue runs
    TaskInUse = 0x80000000u,  // the table slot is taken
};

enum class TaskError : int32_t {
    None = 0,
    TempFolder = 5,
    SourceMissing = 6,
    NothingToEncode = 7,
    AudioFormat = 8,
    VideoFormat = 9,
    AudioSource = 11,
    AudioEncoder = 12,
    VideoSource = 13,
    VideoEncoder = 14,
    Multiplexing = 15,
    NoStreams = 17,
    Tagging = 18,
    Duration = 19,
};

struct AudioStreamInfo {
    int32_t id = 0;
    int32_t duration = 0;  // ms
    OwnedText codec;
    int32_t bitrate = 0;      // bit/s
    int32_t bitrateMode = 0;  // 1 constant, 2 variable
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t sampleBits = 0;
    int32_t delay = 0;  // ms
    // Volume adjustments in dB that the audio filters add.
    float volume = 0.0f;
    float peak = 0.0f;
    OwnedText extractedFile;  // set when a demultiplexer extracted the stream
    int32_t formatTag = 0;    // the WAVE format tag (or FourCC) the player reports
};

enum VideoStreamFlags : uint32_t {
    VideoVariableFrameRate = 1,
    VideoFrameDoubling = 2,
};

struct VideoStreamInfo {
    int32_t id = 0;
    int32_t duration = 0;  // ms
    int32_t bitrate = 0;   // bit/s
    int32_t width = 0;
    int32_t height = 0;
    int32_t fpsNum = 0;
    int32_t fpsDen = 0;
    int32_t darNum = 0;  // display aspect
    int32_t darDen = 0;
    double pixelAspect = 1.0;
    OwnedText format;
    OwnedText codec;
    OwnedText profile;
    // 'p' progressive, 't' top field first, 'b' bottom field first, 'M' MBAFF, 'P' PAFF.
    int32_t scanMode = 0;
    OwnedText extractedFile;
    uint32_t flags = 0;  // VideoStreamFlags

    // height × darNum ÷ (width × darDen), 1.0 when the width or darDen is 0.
    void UpdatePixelAspect();
};

struct AudioProgress {
    float position = 0.0f;  // s
    int64_t duration = 0;   // ms
    int32_t bitrate = 0;
    int32_t frames = 0;
    int64_t bytes = 0;
    int32_t estimatedSize = 0;
    float speed = 0.0f;
    int32_t outputKB = 0;
};

struct VideoProgress {
    float position = 0.0f;  // s
    int32_t frames = 0;
    float fps = 0.0f;
    float speed = 0.0f;
    int32_t estimatedSize = 0;
    int32_t videoBitrate = 0;
    int32_t audioBitrate = 0;
    uint32_t videoData = 0;
    uint32_t audioData = 0;
    int32_t skippedFrames = 0;
    int32_t badFrames = 0;
    int32_t audioSamples = 0;
    int64_t duration = 0;  // ms
    int32_t outputKB = 0;
};

struct Task {
    Task* next = nullptr;
    TaskState state = TaskState::Ready;
    OwnedText source;     // path or URL ("file")
    OwnedText subtitle;   // subtitle file
    OwnedText audioFile;  // extra audio file used instead of or beside the source's audio
    OwnedText destFile;   // the output path once named
    OwnedText alias;      // display name shown instead of the source
    OwnedText preset;     // preset file applied for this task
    uint32_t flags = 0;   // TaskFlags
    int32_t group = 0;    // join and stack group, 0 for none
    const FileTypeInfo* fileType = nullptr;
    // The file type's category bits, then 1 when audio and 2 when video streams were found.
    int32_t mediaFlags = 0;
    int32_t duration = 0;  // ms
    int32_t size = 0;      // KB
    int32_t bitrate = 0;   // overall, bit/s
    OwnedText container;   // container format reported by the probes
    OwnedText discRoot;
    int32_t begin = 0;      // ms; 0 from the start
    int32_t end = 0;        // ms; 0 to the end
    uint16_t overhead = 0;  // the container's share of the bitrate, 1/100 %
    uint16_t track = 0;     // disc title or track
    uint16_t chapter = 0;
    uint16_t vid = 0;  // video stream id to decode
    uint16_t aid = 0;  // audio stream id to decode
    int16_t subtitleId = 0;

    // Tags, valid with TaskHasTags.
    OwnedText artist;
    OwnedText title;
    OwnedText album;
    OwnedText genre;
    int32_t year = 0;
    int32_t trackNumber = 0;
    OwnedText comment;

    std::vector<AudioStreamInfo> audioStreams;
    std::vector<VideoStreamInfo> videoStreams;

    // Target settings.
    int32_t targetSize = 0;  // KB
    float targetRatio = 1.0f;
    int32_t split = 0;
    uint32_t cropLeft = 0;
    uint32_t cropTop = 0;
    uint32_t cropWidth = 0;
    uint32_t cropHeight = 0;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    uint32_t fpsNum = 0;
    uint32_t fpsDen = 0;

    int32_t benchFrames = 0;
    int32_t benchElapsed = 0;  // ms
    float progress = 0.0f;     // percent
    int32_t pass = 0;
    int32_t passes = 0;
    TaskError error = TaskError::None;
    int32_t jobCount = 0;
    int32_t testPhase = 0;
    AudioProgress audioProgress;
    VideoProgress videoProgress;
    int64_t startTime = 0;  // ms of GetTime, 0 while not running
    TranscodeJob* job = nullptr;
    OwnedText userInput;  // the answer to the "user_input" text command

    // Takes the task out of the queue: its former index, or -1 when it was not queued.
    int Unlink();
    // Frees the texts, tags and stream lists and releases the slot, taking the
    // task out of the queue first when it is still there. A held task is
    // released when its last hold ends (core/tasks/task_queue.h).
    void Free();
    void FreeTags();
    // A deep copy in a new slot, not queued and without a job; its source is
    // the given path or the copied task's. Null when the table is full.
    Task* Clone(const char* sourcePath) const;
    // The output frame rate: the job's, the frame-rate filter's, the task's
    // target or its first video stream's; 25/1 for none or above 120 fps.
    void GetFrameRate(int32_t* numerator, int32_t* denominator) const;
    // The audio (video) stream description the sources decode, offset
    // streams after the chosen one: the task's own stream id with
    // TaskOwnAudioId (TaskOwnVideoId), else "overall.decoding.aid" ("vid").
    // The first description when that lies outside the list; none for an empty list.
    const AudioStreamInfo* SelectAudioTrack(int offset) const;
    const VideoStreamInfo* SelectVideoTrack(int offset) const;
    // The output picture size after scaling and aspect adjustment; 0 x 0
    // without a video stream. True when it differs from the first video stream's size.
    bool GetOutputSize(int32_t* width, int32_t* height) const;
    // Empties the job's mux list, first removing from disk, with deleteFiles,
    // the entries named after the task's temporary file. 0, or -1 without a job.
    int DeleteTempFiles(bool deleteFiles);
    // The rename/copy mode: the source moved (or copied) to the name of
    // "overall.automation.fileNameFormat"; 0 when done or nothing to do, -1 on failure.
    int RenameOrCopy();
    // Before a queue run: false (the user was told) when the tasks of this
    // task's join group differ in picture size, frame rate or, with
    // checkAudio, sample rate.
    bool CheckJoin(bool checkAudio);
    // After a run: sets TaskError::Duration when the job's output is more
    // than 3 s shorter than expected. Always true.
    bool CheckOutputDuration(TranscodeJob* outputJob);
    // The percent done of the running pass from the audio (kind 1) or video
    // (kind 2) position against its duration, at most 100; -1 without a job.
    // Computed at most every 100 ms per task: a call in between gets the last value.
    float GetProgress(int kind);

    int64_t progressTick = 0;   // GetTime of the last progress computation
    float progressCache = 0.0f;  // the value it gave
};
