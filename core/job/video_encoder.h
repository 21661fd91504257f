// CVideoEncoder: the base of the video encoders. It owns the pipes to and from
// the encoder's child, starts the child from the command line its Prepare
// built, writes frames and samples, pumps the child's console for progress
// and ends the input streams.
#pragma once

#include "core/job/audio_source.h"
#include "core/media/video_format.h"
#include "core/prefs/pref_enums.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct JobAudioFormat;
struct VideoProgress;

// Bits of the flags word that video encoders set and the system reads.
enum VideoEncoderFlags : uint32_t {
    VideoEncConsoleStdout = 0x1,
    VideoEncConsoleStderr = 0x2,  // with VideoEncConsoleStdout both go into one pipe
    VideoEncVideoOnStdin = 0x8,
    VideoEncAudioPipe = 0x10,
    VideoEncVideoOnly = 0x20,
    VideoEncWaitConsole = 0x40,
    VideoEncNoConsole = 0x80,
    VideoEncStreamedOutput = 0x100,
    VideoEncReportsBitrate = 0x4000,
    VideoEncAudioInOutput = 0x8000,
    VideoEncCopyMode = 0x100000,
};

// The framing value with which the video encode thread sends a YUV4MPEG2 stream.
constexpr int32_t kFramingY4m = 9;

class CVideoEncoder : public CAudioSource {
public:
    ~CVideoEncoder() override;

    // Ends the video (0) or audio (1) input. Once both are ended the child is
    // given flushLimitMs to flush what it still holds and to finish its file,
    // and is killed if it has not ended by then (a stop ends the wait, and
    // leaves the child to Close). A child that
    // ran out of time, exited with a code other than 0, died by a signal not
    // sent here or encoded fewer frames than it was sent fails the task with
    // the video encoder error.
    void Finish(int index) override;
    // Writes everything: length, or -1 when the encoder did not take it: it
    // has gone, it took nothing for "overall.video.timeout" (a pause not
    // counted) or the task was stopped meanwhile.
    int WriteVideo(const void* data, int length) override;
    // The same for the audio input, bounded by "overall.audio.timeout"; 0 without an audio input.
    int WriteAudio(const void* data, int length) override;
    const char* GetName() override { return "Video Encoder"; }
    // The priority class (0: the core's), then the affinity "overall.video.encAffinity".
    bool SetPriority(uint32_t priorityClass) override;

    // The process object and the pipes the job's settings ask for; false when a pipe cannot be made.
    virtual bool Open(TranscodeJob* job);
    // Ends a child that still runs and closes every descriptor this encoder holds.
    virtual void Close();
    // Processors allowed by "overall.video.encAffinity" (0: all of the host's).
    virtual int GetThreadCount();
    // Starts the child. True with nothing started for an empty command; false
    // when it cannot start or, taking video, has ended within 250 ms.
    virtual bool Run(const char* command);
    // Run in two halves, so that other tools start and frames flow while the
    // check waits: Launch starts the child (false when it cannot), StartHeld
    // waits out what is left of the 250 ms and is false when a video-taking
    // child has ended, unless it ended well after its input had ended. An
    // encoder that writes its files itself opens them in Launch instead.
    virtual bool Launch(const char* command);
    bool StartHeld();
    virtual bool WriteAudioHeader(const WavHeader& header);
    // The command line Prepare built, its "$(" variables not yet expanded.
    virtual const char* GetCommandLine() { return commandTemplate.c_str(); }
    // The console pump, called every 500 ms by the heartbeat thread: false
    // once the child's output (or, without console, the child) has ended.
    virtual bool WaitStarted(VideoProgress* statistics);
    virtual bool SetContainer(int32_t containerId);
    // False for a frame rate, width or height of 0, or an audio format without channels or rate.
    virtual bool SetVideoFormat(const VideoFormat* video, const JobAudioFormat* audio);
    virtual void OnStarted() {}
    virtual void ParseOutput(const char* text, int length, VideoProgress* statistics);
    // The frames the encoder says it encoded, from what it reported once it
    // ended; -1 when it tells none.
    virtual int64_t EncodedFrames() { return -1; }
    // The job the encoder is made for, known before Open to what reads its
    // task early (the output name's extension); Open names it again.
    void SetJob(TranscodeJob* job) { job_ = job; }

    int32_t framing = 0;
    int videoOut = -1;  // our read end of the child's video output; -1 none
    int audioOut = -1;
    bool readsConsole = false;
    bool takesVideo = false;
    bool takesAudio = false;
    bool audioSeparate = false;
    bool returnsAudio = false;
    bool returnsVideo = false;
    bool appliesVideoFilters = true;
    bool appliesAudioFilters = true;
    bool reportsFrames = false;  // its standard error is piped and kept for EncodedFrames
    int64_t framesSent = 0;      // frames the encode thread handed over whole since Open
    std::unique_ptr<CVideoEncoder> chained;  // fed with the same frames
    std::string commandTemplate;
    int32_t container = 0;
    int videoIn = -1;  // our write end of the video input; -1 none
    int audioIn = -1;
    int childVideoIn = -1;  // the child's ends, closed here once it has started
    int childAudioIn = -1;
    int childVideoOut = -1;
    int childAudioOut = -1;
    const VideoFormat* videoFormat = nullptr;  // the job's, not owned

    // How long Finish lets a child flush after its input has ended. An encoder
    // with a deep look-ahead on a slow preset needs minutes for its last frames.
    int flushLimitMs = 10 * 60 * 1000;

protected:
    TranscodeJob* job_ = nullptr;  // the job of Open, read for its stop request

private:
    bool StopRequested() const;
    // Writes to one of the child's inputs with the bound the preference key holds.
    int WriteInput(int fd, const void* data, int length, const char* timeoutKey, bool video);
    void WaitForFlush();
    // Fails the task (when it still runs) with the video encoder error, logging why.
    void FailTask(const std::string& why);
    // The task's outcome from the ended child: its exit code and the frames it encoded.
    void CheckEndedChild();

    int64_t launchedAt_ = 0;  // the clock when Launch started the child; 0 none
    bool flushed_ = false;    // WaitForFlush has seen the child end (or ended it)
    std::atomic<bool> inputEnded_{false};  // Finish ended the video input, all of it taken (encoder_start_check.h)
};
