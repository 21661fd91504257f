#include "core/job/video_encoder.h"

#include "core/job/encoder_start_check.h"
#include "core/host/engine_host.h"
#include "core/media/frame_ring.h"
#include "core/host/host_event.h"
#include "core/job/job_thread_support.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "platform/pipe.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <thread>

// Descriptors here are -1 when none, so they are closed with the platform's
// ::CloseFd, not CEncoder's, which leaves 0 (the program's standard input) behind.

namespace {

constexpr int kHeartbeatMs = 500;
constexpr int kConsoleChunk = 512;
// Finish waits for the child in slices of this length, so a stop is seen at once.
constexpr int kFlushSliceMs = 100;

// The last non-empty line of a text.
std::string LastLine(const std::string& text) {
    size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return std::string();
    size_t start = text.find_last_of("\r\n", end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

}  // namespace

CVideoEncoder::~CVideoEncoder() { Close(); }

bool CVideoEncoder::Open(TranscodeJob* job) {
    job_ = job;
    framesSent = 0;
    CreateProcessObject(0);
    uint32_t processFlags = 0;
    readsConsole = !(flags & (VideoEncNoConsole | VideoEncStreamedOutput));
    if (readsConsole) {
        const uint32_t both = VideoEncConsoleStdout | VideoEncConsoleStderr;
        if ((flags & both) == both)
            processFlags |= PipeStdout | StderrToStdout;
        else if (flags & VideoEncConsoleStdout)
            processFlags |= PipeStdout;
        else if (flags & VideoEncConsoleStderr)
            processFlags |= PipeStderr;
    }
    if (flags & VideoEncStreamedOutput) processFlags |= PipeStdout;
    if (flags & VideoEncVideoOnStdin) processFlags |= PipeStdin;
    if (reportsFrames && !(processFlags & (PipeStderr | StderrToStdout))) processFlags |= PipeStderr;
    process->SetFlags(processFlags);

    bool ok = true;
    if (takesAudio && !audioSeparate && (flags & VideoEncAudioPipe)) ok = CreatePipePair(&childAudioIn, &audioIn);
    if (ok && takesVideo && !(flags & VideoEncVideoOnStdin)) ok = CreatePipePair(&childVideoIn, &videoIn);
    if (ok && returnsAudio) ok = CreatePipePair(&audioOut, &childAudioOut);
    if (ok && returnsVideo) ok = CreatePipePair(&videoOut, &childVideoOut);
    if (!ok) Close();
    return ok;
}

bool CVideoEncoder::Run(const char* command) { return Launch(command) && StartHeld(); }

bool CVideoEncoder::Launch(const char* command) {
    launchedAt_ = 0;
    flushed_ = false;
    inputEnded_ = false;
    if (!process) return false;
    if (!command || !*command) return true;
    SendHostEvent(HostEvent::CommandLine, HostArg(command));
    std::vector<int> inherit;
    for (int fd : {childAudioIn, childVideoIn, childAudioOut, childVideoOut})
        if (fd >= 0) inherit.push_back(fd);
    if (!process->Spawn(command, nullptr, nullptr, inherit)) return false;
    if (takesVideo && (flags & VideoEncVideoOnStdin)) videoIn = process->GetStdinFd();
    // The child holds its ends now; ours would keep its input from ever ending.
    ::CloseFd(childAudioIn);
    ::CloseFd(childVideoIn);
    ::CloseFd(childAudioOut);
    ::CloseFd(childVideoOut);
    SetPriority(0);
    OnStarted();
    launchedAt_ = GetTime();
    return true;
}

bool CVideoEncoder::StartHeld() {
    if (launchedAt_ == 0 || !takesVideo || !process) return true;
    const int64_t left = launchedAt_ + kEncoderStartCheckMs - GetTime();
    if (process->Wait(left > 0 ? static_cast<int>(left) : 0) != 1) return true;
    // A short input can be encoded within the check: only then may the child have ended, and well.
    int code = -1;
    return inputEnded_ && !process->GetExitCode(&code) && code == 0;
}

int CVideoEncoder::WriteInput(int fd, const void* data, int length, const char* timeoutKey, bool video) {
    const Task* task = job_ ? job_->task : nullptr;
    FrameRing* frames = video && job_ ? job_->frameRing.get() : nullptr;
    const auto between = [this, task, frames] {
        // A child blocked on a full error pipe would never read its input.
        if (process) process->DrainConsole();
        // Waiting here within the bound is no stall of the encode thread.
        if (frames) frames->heartbeat = static_cast<uint64_t>(GetTime());
        return PipeWaitForTask(task);
    };
    return WriteEncoderInput(fd, data, length, timeoutKey, log, between);
}

int CVideoEncoder::WriteVideo(const void* data, int length) {
    if (videoIn < 0 || length <= 0) return videoIn < 0 ? -1 : 0;
    return WriteInput(videoIn, data, length, "overall.video.timeout", true);
}

int CVideoEncoder::WriteAudio(const void* data, int length) {
    if (audioIn < 0 || length <= 0) return 0;
    return WriteInput(audioIn, data, length, "overall.audio.timeout", false);
}

bool CVideoEncoder::StopRequested() const {
    return job_ && job_->task && !TaskRunning(job_->task);
}

void CVideoEncoder::FailTask(const std::string& why) {
    log.Log(why);
    if (job_) FailRunningTask(job_->task, TaskError::VideoEncoder);
}

void CVideoEncoder::CheckEndedChild() {
    // A child killed here or by the job run was ended on purpose; whoever did it decided the outcome.
    if (process->WasKilled()) return;
    process->DrainConsole();
    const std::string report = LastLine(process->GetStderrTail());
    int code = -1;
    process->GetExitCode(&code);
    if (code != 0 && code != -1) {
        FailTask("The video encoder ended with code " + FormatInt(code) + (report.empty() ? "" : ": " + report));
        return;
    }
    const int64_t encoded = EncodedFrames();
    if (encoded >= 0 && encoded < framesSent)
        FailTask("The video encoder encoded " + FormatInt(encoded) + " of the " + FormatInt(framesSent) +
                 " frames it was sent");
}

void CVideoEncoder::WaitForFlush() {
    // Only the input is closed: the child may still print its summary, and a
    // console pipe closed under it would end it with SIGPIPE before its file is complete.
    process->CloseStdin();
    int ended = process->Wait(0);
    for (int waited = 0; ended == 0 && waited < flushLimitMs && !StopRequested(); waited += kFlushSliceMs)
        ended = process->Wait(kFlushSliceMs);
    flushed_ = true;
    if (ended == 0 && !StopRequested()) {
        // One that ignores the end of its input (and any signal) ends here; a stopped task's is left to Close.
        FailTask("The video encoder did not finish within " + FormatInt(flushLimitMs) + " ms");
        process->Kill();
    } else if (ended == 1) {
        CheckEndedChild();
    }
    if (process->Wait(0) == 1) {
        process->CloseStdout();
        process->CloseStderr();
    }
}

void CVideoEncoder::Finish(int index) {
    if (index == 0) {
        inputEnded_ = !process || EncoderTookInput(*process, videoIn, launchedAt_ + kEncoderStartCheckMs);
        ::CloseFd(childVideoIn);
        if (flags & VideoEncVideoOnStdin)
            videoIn = -1;  // the process object owns and closes it
        else
            ::CloseFd(videoIn);
    } else {
        ::CloseFd(childAudioIn);
        ::CloseFd(audioIn);
    }
    if (process && process->GetProcessId() > 0 && videoIn < 0 && audioIn < 0 && !flushed_) WaitForFlush();
    if (chained) chained->Finish(index);
}

void CVideoEncoder::Close() {
    DestroyProcessObject();
    if (flags & VideoEncVideoOnStdin) videoIn = -1;
    for (int* fd : {&videoIn, &audioIn, &videoOut, &audioOut, &childVideoIn, &childAudioIn, &childVideoOut,
                    &childAudioOut})
        ::CloseFd(*fd);
    videoFormat = nullptr;
}

bool CVideoEncoder::SetPriority(uint32_t priorityClass) {
    return ApplyPriority(priorityClass, "overall.video.encAffinity");
}

int CVideoEncoder::GetThreadCount() {
    int processors = GetEngineHost().processorCount;
    if (processors <= 0) processors = static_cast<int>(std::thread::hardware_concurrency());
    if (processors <= 0) processors = 1;
    uint32_t mask = static_cast<uint32_t>(GetPrefInt("overall.video.encAffinity"));
    if (mask == 0) return processors;
    if (processors < 32) mask &= (1u << processors) - 1;
    return std::popcount(mask);
}

bool CVideoEncoder::WriteAudioHeader(const WavHeader&) { return true; }

bool CVideoEncoder::WaitStarted(VideoProgress* statistics) {
    if (!readsConsole) {
        if (!process || process->GetProcessId() <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kHeartbeatMs));
            return true;
        }
        return process->Wait(kHeartbeatMs) == 0;
    }
    char buffer[kConsoleChunk];
    int length = 0;
    bool ended = !process;
    // A console on standard error alone has a pipe of its own.
    const bool onStderr = (flags & VideoEncConsoleStderr) && !(flags & VideoEncConsoleStdout);
    const auto start = std::chrono::steady_clock::now();
    while (!ended && length < kConsoleChunk - 1) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        int left = kHeartbeatMs - static_cast<int>(spent.count());
        if (left <= 0) break;
        const int room = kConsoleChunk - 1 - length;
        int n = onStderr ? process->ReadStderrWithin(buffer + length, room, left)
                         : process->ReadWithin(buffer + length, room, left);
        if (n < 0) ended = true;
        if (n > 0) length += n;
    }
    buffer[length] = '\0';
    SendHostEvent(HostEvent::ConsoleText, HostArg(buffer));
    if (length > 0 && statistics) ParseOutput(buffer, length, statistics);
    return !ended;
}

bool CVideoEncoder::SetContainer(int32_t containerId) {
    container = containerId;
    return true;
}

bool CVideoEncoder::SetVideoFormat(const VideoFormat* video, const JobAudioFormat* audio) {
    if (!video || video->fpsNum == 0 || video->fpsDen == 0 || video->width == 0 || video->height == 0) return false;
    if (audio && (audio->channels == 0 || audio->sampleRate == 0)) return false;
    videoFormat = video;
    return true;
}

void CVideoEncoder::ParseOutput(const char*, int, VideoProgress*) {}
