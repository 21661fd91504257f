// The rings between a job's decode and encode threads, and the PCM format
// handed to its audio encoders.
#include "core/tasks/task.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/job/task_control.h"
#include "core/job/transcode_job.h"
#include "core/media/wav_header.h"
#include "kzcommon/value_utils.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int64_t kMaxAutomaticCacheKB = 512 * 1024;

// What the system could give without swapping (MemAvailable); the free pages when that is not known.
int64_t AvailableMemoryBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    int64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes >> unit)
        if (name == "MemAvailable:") return kilobytes * 1024;
    // Reached when /proc/meminfo cannot be opened or has no such entry; 0 then stands for an
    // unknown amount.
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : 0;
}

}  // namespace

int64_t FrameCacheKB(int32_t cacheSizeMB, int64_t availableBytes) {
    // A positive preference is taken as it is, without the cap: 64 MB gives 65536 KB.
    if (cacheSizeMB > 0) return int64_t(cacheSizeMB) * 1024;
    // Dividing bytes by 4096 gives a quarter of them in KB: 1 GiB available gives 262144 KB. From
    // 2 GiB up the cap of 524288 KB applies, and it also applies when the amount is unknown or
    // under 4096 bytes.
    const int64_t quarter = availableBytes / 4096;
    return quarter <= 0 || quarter >= kMaxAutomaticCacheKB ? kMaxAutomaticCacheKB : quarter;
}

bool TranscodeJob::AllocBuffers() {
    if (audioEnabled) {
        audioRing = std::make_unique<AudioRing>(task, ringAllocator);
        if (!audioRing->AllocChunks(audioTracks > 1 ? 2 : 1)) {
            // The ring is dropped on failure, so audioRing is null when this returns false, and
            // the frame ring is not made at all.
            audioRing.reset();
            log.Write("Not enough memory for the audio ring");
            SetTaskError(TaskError::AudioSource, task);
            return false;
        }
    }
    if (!videoEnabled) return true;
    const int64_t cacheKB = FrameCacheKB(GetPrefInt("overall.video.cacheSize"), AvailableMemoryBytes());
    const std::string cacheText = "Transcoding cache: " + FormatInt(cacheKB) + " KB\n";
    SendHostEvent(HostEvent::ConsoleText, HostArg(cacheText.c_str()));
    frameRing = std::make_unique<FrameRing>(task, uint64_t(cacheKB) * 1024, ringAllocator);
    return true;
}

// The video decoder and encoder hold references to the frame ring, so their threads must have
// returned before this runs.
void TranscodeJob::FreeBuffers() {
    frameRing.reset();
    audioRing.reset();
}

void TranscodeJob::SetAudioFormat(const WavHeader& wav) {
    audioFormat.channels = wav.channels;
    audioFormat.sampleRate = wav.sampleRate;
    audioFormat.byteRate = wav.bytesPerSecond;
    audioFormat.blockAlign = wav.blockAlign;
    audioFormat.bitsPerSample = wav.bitsPerSample;
}

bool TranscodeJob::IsHeAacSelected() const { return audioFormatText.starts_with("HE-AAC"); }
