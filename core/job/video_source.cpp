/*
 * Chooses the decoder that feeds a job and reads its raw pictures from a pipe. OpenVideoSource
 * creates a source, fills in its format, opens it and reads its header; when a step fails,
 * VideoSourceFallback names another decoder type and the round starts again. SetupFrames has to
 * set the frame size and limit before ReadFrame or ReadFrameInto is called, since both count
 * against that limit and take their bytes through ReadVideo.
 */
#include "core/job/video_source.h"

#include "core/media/color_space.h"
#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/tasks/join_paths.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "platform/pipe.h"

#include <cerrno>
#include <string>

namespace {

// How long Close lets the decoder end by itself before it is killed.
constexpr int kCloseWaitMs = 250;
// The decoder types the fallback goes round: MEncoder, FFmpeg, AviSynth.
constexpr int kFallbackTypes = 3;

}  // namespace

CVideoSource::~CVideoSource() {
    next.reset();
    DestroyProcessObject();
    CloseFd(videoFd);
    CloseFd(audioFd);
}

int CVideoSource::WriteVideo(const void* data, int length) { return process ? process->Write(data, length) : -1; }

// Without a process object this returns at once and leaves the descriptors to the destructor.
void CVideoSource::Close() {
    if (!process) return;
    if (process->Wait(kCloseWaitMs) == 0) process->Kill();
    DestroyProcessObject();
    CloseFd(videoFd);
    CloseFd(audioFd);
}

int CVideoSource::ReadAudio(void* buffer, int count) { return ReadAudioFrom(audioFd, buffer, count); }

void CVideoSource::SetDecoderPriority() { SetChildPriority(2, "overall.video.decAffinity"); }

int CVideoSource::GetThreadCount() { return CountAllowedProcessors("overall.video.decAffinity"); }

// The base version launches nothing. carriesAudio must already be set, which PrefillVideoSource
// does.
bool CVideoSource::OpenVideo(Task*, TranscodeJob* job) {
    if (carriesAudio) SetRange(job);
    return true;
}

// Gathers across short pipe reads until count bytes are there. The end of the pipe gives the
// shorter length, or -1 when nothing came; a read error gives -1 even after some bytes were
// gathered.
int CVideoSource::ReadVideo(void* buffer, int count) {
    if (videoFd <= 0 || count <= 0) return -1;
    char* at = static_cast<char*>(buffer);
    int gathered = 0;
    while (gathered < count) {
        ssize_t got = ReadFd(videoFd, at + gathered, static_cast<size_t>(count - gathered));
        if (got < 0) return -1;  // a descriptor that is not open is an error
        if (got == 0) break;     // the end of the pipe
        gathered += static_cast<int>(got);
    }
    return gathered > 0 ? gathered : -1;
}

// A frame cut off by the end of the pipe gives -1 and is not counted, though part of the buffer
// has been overwritten.
int CVideoSource::ReadFrame(void* buffer) {
    if (framesRead >= frameLimit) return -1;
    if (ReadVideo(buffer, frameSize) != frameSize) return -1;
    ++framesRead;
    return frameSize;
}

// Reads one picture straight into its place, with its top left corner at x, y of a larger picture.
// Nothing is clipped, so the caller must make sure it fits. The planes are read in the order the
// pipe delivers them, which has to be the layout's.
int CVideoSource::ReadFrameInto(uint8_t* buffer, const VideoFormat& layout, int x, int y) {
    if (framesRead >= frameLimit) return -1;
    const int W = layout.width;
    const int H = layout.height;
    const int w = format.width;
    const int h = format.height;
    auto readRows = [this](uint8_t* first, int rows, int rowBytes, int stride) {
        for (int row = 0; row < rows; ++row)
            if (ReadVideo(first + static_cast<ptrdiff_t>(row) * stride, rowBytes) != rowBytes) return false;
        return true;
    };
    auto readChroma = [this](uint8_t* first, int rows, int rowBytes, int stride) {
        // As the pictures have always been composed: a short chroma row still gives the frame.
        for (int row = 0; row < rows; ++row) ReadVideo(first + static_cast<ptrdiff_t>(row) * stride, rowBytes);
    };
    switch (layout.colorSpace) {
        // Both formats hold a full luma plane and two quarter-size chroma planes, differing in
        // which chroma comes first. Planes keep their order here, so one path serves both.
        case kColorI420:
        case kColorYV12: {
            if (!readRows(buffer + static_cast<ptrdiff_t>(y) * W + x, h, w, W)) return -1;
            uint8_t* u = buffer + static_cast<ptrdiff_t>(W) * H;
            uint8_t* v = u + (H * (W / 2)) / 2;
            // For a 1280x720 layout with x 640 and y 360, this is 640 * 360 / 2 + 320 = 115520:
            // chroma row 180, column 320. An odd y would land half a row off, so y must be even.
            const int offset = ((W / 2) * y) / 2 + x / 2;
            readChroma(u + offset, h / 2, w / 2, W / 2);
            readChroma(v + offset, h / 2, w / 2, W / 2);
            break;
        }
        case kColorI422: {
            if (!readRows(buffer + static_cast<ptrdiff_t>(y) * W + x, h, w, W)) return -1;
            uint8_t* u = buffer + static_cast<ptrdiff_t>(W) * H;
            uint8_t* v = u + static_cast<ptrdiff_t>(H) * (W / 2);
            // Chroma has full height here, so y is not halved; only the columns are.
            const int offset = (W / 2) * y + x / 2;
            readChroma(u + offset, h, w / 2, W / 2);
            readChroma(v + offset, h, w / 2, W / 2);
            break;
        }
        case kColorRGB24:
            if (!readRows(buffer + static_cast<ptrdiff_t>(3) * W * y + 3 * x, h, 3 * w, 3 * W)) return -1;
            break;
        default:
            // Nothing can be placed: ending here keeps a stack from repeating stale pictures forever.
            return -1;
    }
    ++framesRead;
    return frameSize;
}

// Call this once the format is known. Returns the bytes of one frame.
int CVideoSource::SetupFrames(TranscodeJob* job) {
    framesRead = 0;
    if (job && format.fpsDen != 0) {
        float frames = static_cast<float>(job->duration) / 1000.0f * static_cast<float>(format.fpsNum) /
                       static_cast<float>(format.fpsDen);
        // 10000 ms at 30000/1001 gives 299.7, cut to 299 frames. The upper bound is the largest
        // float below 2^32, so the cast cannot overflow; a value outside the range becomes 0,
        // meaning unknown.
        frameLimit = frames > 0.0f && frames < 4294967040.0f ? static_cast<uint32_t>(frames) : 0;
    }
    if (frameLimit != 0 && frameLimit != UINT32_MAX) {
        const std::string framesText = "Total frames: " + FormatInt(frameLimit) + "\n";
        SendHostEvent(HostEvent::ConsoleText, HostArg(framesText.c_str()));
    }
    // With an unknown length the frames run until the pipe ends; a limit of 0 would refuse the
    // very first one.
    if (frameLimit == 0) frameLimit = UINT32_MAX;
    frameSize = GetFrameSize(format.width, format.height, format.colorSpace);
    return frameSize;
}

// The extracted file of the chosen stream goes first, then the source alone in stack mode,
// otherwise the task's joined paths. The single paths are escaped for a place between double
// quotes, which the caller supplies.
std::string CVideoSource::GetVideoSourcePath(Task* task, const char* separator) {
    if (!task) return std::string();
    int k = GetPrefInt("overall.decoding.vid");
    if (k >= 0 && static_cast<size_t>(k) < task->videoStreams.size() && task->videoStreams[k].extractedFile.get() &&
        *task->videoStreams[k].extractedFile.get())
        return EscapeInsideQuotes(task->videoStreams[k].extractedFile.get());
    if (GetPrefInt("overall.stack.mode") != 0) return EscapeInsideQuotes(task->source.str());
    return JoinTaskPaths(task, separator);
}

// Each value falls back by itself: a task with a target width but no height takes the height of
// its first stream. Without streams the missing values are 0.
void PrefillVideoSource(CVideoSource& source, const Task& task, const TranscodeJob& job, bool carriesAudio) {
    const VideoStreamInfo* first = task.videoStreams.empty() ? nullptr : &task.videoStreams.front();
    source.format.width = task.targetWidth ? task.targetWidth : first ? first->width : 0;
    source.format.height = task.targetHeight ? task.targetHeight : first ? first->height : 0;
    source.format.fpsNum = task.fpsNum ? static_cast<int32_t>(task.fpsNum) : first ? first->fpsNum : 0;
    source.format.fpsDen = task.fpsDen ? static_cast<int32_t>(task.fpsDen) : first ? first->fpsDen : 0;
    source.format.colorSpace = job.colorSpace;
    source.carriesAudio = carriesAudio;
    source.feed = GetPrefInt("overall.decoding.feed") != 0;
    source.sourceAppliesFilters = GetPrefInt("videofilter.generic.applicator") == 0;
}

// Each failed type is remembered as a bit, so no type is offered again and the caller's loop must
// end. Returns -1 when there is nothing left to try.
int VideoSourceFallback::Next(int failedType, const Task& task, int32_t* audioSourceType) {
    if (failedType >= 0 && failedType < kFallbackTypes) failed_ |= 1u << failedType;
    if (!GetPrefInt("overall.video.fallback")) return -1;
    if (task.state >= TaskState::Stopping) return -1;
    // After type 1 fails comes 2, then 0, then 1 again, whose bit is set, so the search stops. A
    // type outside the range starts at 0.
    int type = failedType >= 0 && failedType < kFallbackTypes ? (failedType + 1) % kFallbackTypes : 0;
    if (failed_ & (1u << type)) return -1;
    // The audio source follows the new decoder; a change to type 0 leaves it as it was.
    if (audioSourceType && GetPrefInt("overall.audio.autoSource")) {
        if (type == VideoSourceFFmpeg) *audioSourceType = AudioSourceFFmpeg;
        else if (type == VideoSourceAvisynth) *audioSourceType = AudioSourceDefault;
    }
    return type;
}

void PairAudioWithVideoSource(CVideoSource& source, TranscodeJob& job, bool encodeAudio) {
    if (encodeAudio && job.audioSourceType == AudioSourceDefault) job.audioSourceType = source.AudioCompanionType();
}

// A failure of the audio source outranks the source's own reason; the general texts serve when it
// gave none.
void LogSourceFailure(Logger& log, CVideoSource& source, SourceFailStep step) {
    std::string reason = source.failReason;
    if (step == SourceFailStep::AudioSources) reason = "the audio source beside it did not open";
    else if (reason.empty())
        reason = step == SourceFailStep::Open ? "its decoder did not start" : "its decoder delivered no stream it can read";
    log.Log(FormatOneArg(CoreStrings().GetString("SOURCE_FAIL"), source.GetName()) + ": " + reason);
}

std::unique_ptr<CVideoSource> OpenVideoSource(Task* task, TranscodeJob* job, bool encodeAudio) {
    if (!task || !job) return nullptr;
    VideoSourceFallback fallback;
    for (;;) {
        std::unique_ptr<CVideoSource> source = CreateVideoSource(job->videoSourceType);
        if (source) {
            // Pairing must come before the prefill: the video source carries the audio only if the
            // type is still the default afterwards.
            PairAudioWithVideoSource(*source, *job, encodeAudio);
            PrefillVideoSource(*source, *task, *job, encodeAudio && job->audioSourceType == AudioSourceDefault);
            const bool opened = source->OpenVideo(task, job);
            if (opened && source->ReadHeader(job)) {
                source->SetDecoderPriority();
                return source;
            }
            source->Close();
            LogSourceFailure(job->log, *source, opened ? SourceFailStep::Header : SourceFailStep::Open);
        }
        int type = fallback.Next(job->videoSourceType, *task, &job->audioSourceType);
        if (type < 0) return nullptr;
        // Stored in the job, so that it names the decoder that finally opened.
        job->videoSourceType = type;
    }
}
