/*
 * Gives audio sources their shared behaviour: reading PCM from a descriptor up to an end, taking
 * over a decoder's WAV header, finding the input path and setting the child's priority. SetRange
 * resets position and end; reads then advance position until it reaches end. The block align in
 * header decides where the last read is cut, so a WAV header has to be taken off the pipe before
 * its samples are read.
 */
#include "core/job/audio_source.h"

#include "core/host/engine_host.h"
#include "core/tasks/join_paths.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "platform/command_line.h"
#include "platform/pipe.h"

#include <cerrno>

namespace {

// The whole sample frames of 16-bit stereo, for a header that gives no block align.
constexpr uint64_t kDefaultBlockAlign = 4;

}  // namespace

CAudioSource::CAudioSource() { InitWavHeader(header, 44100, 2, 16, 0); }

bool CAudioSource::Open(TranscodeJob*) { return true; }
void CAudioSource::Close() {}
int CAudioSource::Seek(int) { return -1; }
int CAudioSource::ReadAudio(void* buffer, int count) { return ReadAudioFrom(audioDescriptor, buffer, count); }
bool CAudioSource::StartCapture() { return true; }
int CAudioSource::StopCapture() { return -1; }
bool CAudioSource::ReadHeader(TranscodeJob*) { return true; }
int CAudioSource::WriteInput(const void*, int count) { return count; }
bool CAudioSource::SupportsAudioFilters() { return false; }

void CAudioSource::SetRange(TranscodeJob* job) {
    position = 0;
    end = kNoAudioEnd;
    // Seek comes last because it is virtual: an override finds position and end already reset. Its
    // result is ignored.
    if (job && job->startTime != 0) Seek(job->startTime);
}

std::string CAudioSource::GetSourcePath(Task* task) {
    if (!task) return std::string();
    int n = GetPrefInt("overall.decoding.aid");
    // A negative or too large index, or a stream without a file of its own, falls through to the
    // choices below.
    if (n >= 0 && static_cast<size_t>(n) < task->audioStreams.size()) {
        const char* own = task->audioStreams[n].extractedFile.get();
        if (own && *own) return EscapeInsideQuotes(own);
    }
    if ((task->flags & TaskUsesAudioFile) && task->audioFile.get() && *task->audioFile.get())
        return EscapeInsideQuotes(task->audioFile.get());
    return JoinTaskPaths(task, " ");
}

bool CAudioSource::IsRunning() {
    int code = 0;
    return process && process->GetExitCode(&code);
}

void CAudioSource::SetDecoderPriority() { SetChildPriority(1, "overall.audio.decAffinity"); }

int CAudioSource::GetThreadCount() { return CountAllowedProcessors("overall.audio.decAffinity"); }

int CAudioSource::ReadAudioFrom(int fd, void* buffer, int count) {
    // Descriptor 0 counts as none. Ruling out position >= end here keeps the unsigned subtraction
    // below from wrapping.
    if (fd <= 0 || position >= end || count <= 0) return -1;
    uint64_t want = static_cast<uint64_t>(count);
    if (end - position < want) {
        // Only whole sample frames: a float or multichannel stream has frames wider than 4 bytes.
        uint64_t frame = header.blockAlign ? header.blockAlign : kDefaultBlockAlign;
        // Rounds down to whole frames: with 10 bytes left and 4-byte frames, 8 are asked for; once
        // they are delivered, the 2 left over round to 0 and end the stream.
        want = (end - position) / frame * frame;
        if (want == 0) return -1;
    }
    ssize_t got = ReadFd(fd, buffer, static_cast<size_t>(want));
    if (got == 0) return -1;
    if (got < 0) return -1;  // a descriptor that is not open is an error, not a pause
    // A pipe may deliver less than was asked, so only the bytes that arrived are counted.
    position += static_cast<uint64_t>(got);
    return static_cast<int>(got);
}

bool CAudioSource::ReadWavHeaderFrom(int fd) {
    if (fd <= 0) return false;
    ByteReader read = [fd](void* buffer, int bytes) -> int {
        return static_cast<int>(ReadFd(fd, buffer, static_cast<size_t>(bytes)));
    };
    // Parsed into a local first, so a failed read leaves header as it was.
    WavHeader fromPipe;
    if (ReadWavHeader(read, fromPipe) != 0) return false;
    header = fromPipe;
    return true;
}

void CAudioSource::SetChildPriority(int belowNormalUpTo, const char* affinityKey) {
    if (!process) return;
    process->SetPriority(GetEngineHost().processorCount <= belowNormalUpTo ? BelowNormalPriorityClass
                                                                           : NormalPriorityClass);
    process->SetAffinity(static_cast<uint32_t>(GetPrefInt(affinityKey)));
}

int CountAllowedProcessors(const char* affinityKey) {
    const uint32_t mask = static_cast<uint32_t>(GetPrefInt(affinityKey));
    const int processors = GetEngineHost().processorCount;
    if (mask == 0) return processors;
    int allowed = 0;
    for (int i = 0; i < processors; ++i)
        if (mask & (1u << (i % 32))) ++allowed;
    return allowed;
}
