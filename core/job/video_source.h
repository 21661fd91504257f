// CVideoSource: the base of the video sources. A source starts or opens a
// decoder for one task and hands raw frames, described by its format, to the
// job's video decode thread; as an audio source it can carry the task's
// audio as well. Sources of a stack hang behind the main one (next).
#pragma once

#include "core/job/audio_source.h"
#include "core/media/video_format.h"
#include "core/prefs/pref_enums.h"

#include <cstdint>
#include <memory>
#include <string>

struct Logger;

class CVideoSource : public CAudioSource {
public:
    CVideoSource() = default;
    // Destroys the stack behind this source first, then its child; closes pipes still open.
    ~CVideoSource() override;

    // Writes to the decoder's standard input.
    int WriteVideo(const void* data, int length) override;
    const char* GetName() override { return "Default Source"; }
    // Waits up to 250 ms for the child, kills it when still running, and closes the pipes.
    void Close() override;
    int ReadAudio(void* buffer, int count) override;
    int StopCapture() override { return 0; }
    // Below normal on two processors or fewer, else normal, then "overall.video.decAffinity".
    void SetDecoderPriority() override;
    int GetThreadCount() override;

    // Starts or opens the decoder; the base starts nothing and delivers no frames.
    virtual bool OpenVideo(Task* task, TranscodeJob* job);
    // Gathers count bytes of video; fewer only at the end of the pipe; -1 for none.
    virtual int ReadVideo(void* buffer, int count);
    // Places one frame at (x, y) of a picture of the layout's colour space
    // and size: frameSize, or -1 at the end, at the frame limit, or for a
    // layout a frame cannot be placed in.
    virtual int ReadFrameInto(uint8_t* buffer, const VideoFormat& layout, int x, int y);
    // One whole frame of frameSize bytes, or -1.
    virtual int ReadFrame(void* buffer);
    // The frame limit from the job's duration and the frame size from the
    // format; restarts the count. Returns the frame size.
    virtual int SetupFrames(TranscodeJob* job);
    // The input the decoder opens, in the form that stands between double
    // quotes on a command line (see JoinTaskPaths): the chosen video stream's
    // own file when it has one, the task's path alone while stacking, else the
    // paths of the task's join group with the separator between them.
    virtual std::string GetVideoSourcePath(Task* task, const char* separator);
    virtual bool SupportsVideoFilters() { return false; }
    virtual bool Probe(Task*) { return false; }
    // The audio source type that reads the task's audio beside this source
    // when the source cannot carry it itself; AudioSourceDefault when it can.
    virtual int32_t AudioCompanionType() { return AudioSourceDefault; }

    uint32_t framesRead = 0;
    uint32_t frameLimit = UINT32_MAX;  // all ones: no limit
    int32_t stackX = 0;
    int32_t stackY = 0;
    VideoFormat format;  // what the source is asked to deliver, then what it delivers
    int32_t videoFd = 0;  // read end of the video pipe; 0 is none
    int32_t audioFd = 0;  // read end of the audio pipe; 0 is none
    bool carriesAudio = false;
    bool sourceAppliesFilters = false;
    std::unique_ptr<CVideoSource> next;  // the next source of a stack
    int32_t frameSize = 0;
    std::string failReason;  // why the last open or header read failed, when the source knows; for the log
};

// A new source of a VideoSourceType (any type outside 0-9 is the default
// source); none for a family this build does not have.
std::unique_ptr<CVideoSource> CreateVideoSource(int type);

// The job's values a source starts from: the size and rate the task asks
// for (each part it leaves 0 from its first video stream), the job's colour
// space, whether it carries the audio, the feed flag and who applies the filters.
void PrefillVideoSource(CVideoSource& source, const Task& task, const TranscodeJob& job, bool carriesAudio);

// Which source types a job tries for a task once one has failed. With
// "overall.video.fallback" a failed type t is followed by (t + 1) mod 3 for
// t below 3 and by 0 for any other; each decoder type is tried once, so a
// task whose every decoder fails ends, and a task being stopped tries no more.
class VideoSourceFallback {
public:
    // The next type after failedType, or -1. With "overall.audio.autoSource"
    // the retry with FFmpeg (1) reads the audio with FFmpeg (3), and the retry
    // with AviSynth (2) lets the video source carry it (0).
    int Next(int failedType, const Task& task, int32_t* audioSourceType);

private:
    uint32_t failed_ = 0;  // bit t: type t has failed
};

// When the job's audio would come from the video source and this source
// cannot carry it, the job's audio source type becomes the source's companion.
void PairAudioWithVideoSource(CVideoSource& source, TranscodeJob& job, bool encodeAudio);

// The step of a pass at which its video source was given up.
enum class SourceFailStep { AudioSources, Open, Header };

// Logs "SOURCE_FAIL" with the source's name and, on the same line, why it was
// given up: the source's own reason, else what the failed step says.
void LogSourceFailure(Logger& log, CVideoSource& source, SourceFailStep step);

// Makes the job's video source as a pass does: the source of
// job->videoSourceType, pre-filled, opened (OpenVideo, ReadHeader). A
// source that fails is closed, logged "SOURCE_FAIL" with its name and reason and
// destroyed, and the fallback's next type is tried (job->videoSourceType and
// job->audioSourceType follow it). The opened source with its decoder
// priority set, or none.
std::unique_ptr<CVideoSource> OpenVideoSource(Task* task, TranscodeJob* job, bool encodeAudio);
