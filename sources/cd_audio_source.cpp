/*
 * Serves the raw sectors of a CD track as PCM and describes such a track for the scan. Both paths
 * parse the track path, open the disc and let FindTrack turn its table of contents into a first
 * and an end sector. OpenTrack has to succeed before reading; SetRange then sets the byte limit
 * and the start. ReadAudio advances currentSector_ together with position, the bytes delivered so
 * far, while Seek moves only the sector, so a duration limit counts from the start time.
 */
#include "sources/cd_audio_source.h"

#include "core/tasks/task.h"
#include "core/job/transcode_job.h"

#include <algorithm>

namespace {

constexpr int64_t kCdBytesPerSecond = 44100 * 4;

// The track's first and end sector on its disc; false for a missing or data track.
bool FindTrack(DiscDrive* drive, int track, int32_t* first, int32_t* end) {
    DiscToc toc;
    if (ReadDiscToc(drive, &toc) <= 0) return false;
    const int index = toc.IndexOf(track);
    if (index < 0 || !toc.audio[static_cast<size_t>(index)]) return false;
    *first = toc.starts[static_cast<size_t>(index)];
    *end = toc.starts[static_cast<size_t>(index) + 1];
    // The end is exclusive and is the next entry's start, so starts needs an entry after the last
    // track too.
    return *end > *first;
}

}  // namespace

CCDAudioSource::CCDAudioSource() { CopyTag(log, "CD Audio"); }

bool CCDAudioSource::Open(TranscodeJob* job) {
    return job && job->task && job->task->source.get() && OpenTrack(job->task->source.get());
}

bool CCDAudioSource::OpenTrack(const std::string& path) {
    Close();
    std::string drive;
    int track = 0;
    if (!ParseCdTrackPath(path, &drive, &track)) return false;
    drive_ = OpenDiscDrive(drive.c_str());
    if (!drive_ || !FindTrack(drive_.get(), track, &firstSector_, &endSector_)) {
        log.Log(path + " is not an audio track of a readable disc");
        // Releases a drive that did open and zeroes the sectors FindTrack may have set.
        Close();
        return false;
    }
    currentSector_ = firstSector_;
    return true;
}

void CCDAudioSource::Close() {
    drive_.reset();
    firstSector_ = currentSector_ = endSector_ = 0;
}

int CCDAudioSource::ReadSectors(int32_t start, void* buffer, int count) {
    return ReadDiscSectors(drive_.get(), start, buffer, count);
}

void CCDAudioSource::SetRange(TranscodeJob* job) {
    position = 0;
    end = kNoAudioEnd;
    currentSector_ = firstSector_;
    if (!job) return;
    // The limit falls on a whole 4-byte stereo frame: 1003 ms gives 176929 bytes, cut to 176928.
    if (job->duration > 0) end = static_cast<uint64_t>(job->duration) * kCdBytesPerSecond / 1000 / 4 * 4;
    if (job->startTime != 0) Seek(job->startTime);
}

// Returns the byte offset reached: 1010 ms is 75 whole sectors, so 176400. A negative time, or one
// at or past the track's end, returns 0 and leaves the current sector as it was.
int CCDAudioSource::Seek(int milliseconds) {
    if (milliseconds < 0) return 0;
    // From the track's start: a time into the track, wherever the last read left off.
    const int64_t sectors = static_cast<int64_t>(milliseconds) * kCdSectorsPerSecond / 1000;
    if (firstSector_ + sectors >= endSector_) return 0;
    currentSector_ = static_cast<int32_t>(firstSector_ + sectors);
    return static_cast<int>(sectors * kCdSectorBytes);
}

// Gives -1 also when less than one sector fits, so count must be at least 2352; 5000 reads 2
// sectors, 4704 bytes.
int CCDAudioSource::ReadAudio(void* buffer, int count) {
    if (!drive_ || count <= 0 || position >= end || currentSector_ >= endSector_) return -1;
    uint64_t want = static_cast<uint64_t>(count);
    if (end - position < want) want = end - position;
    // Whole sectors only, never past the track's end (an image reads on past the lead-out).
    int sectors = static_cast<int>(std::min<uint64_t>(want / kCdSectorBytes, static_cast<uint64_t>(endSector_ - currentSector_)));
    if (sectors <= 0) return -1;
    unsigned char* to = static_cast<unsigned char*>(buffer);
    int read = sectors;
    if (ReadSectors(currentSector_, to, sectors) != 0) {
        // One sector at a time up to the first that cannot be read.
        read = 0;
        while (read < sectors && ReadSectors(currentSector_ + read, to + read * kCdSectorBytes, 1) == 0) ++read;
        if (read == 0) return -1;
    }
    // After a partial run the next call starts on the unreadable sector and gives -1 if it still
    // fails.
    currentSector_ += read;
    position += static_cast<uint64_t>(read) * kCdSectorBytes;
    return read * kCdSectorBytes;
}

bool ProbeCdaTask(Task* task) {
    if (!task || !task->source.get()) return false;
    std::string drive;
    int track = 0;
    if (!ParseCdTrackPath(task->source.get(), &drive, &track)) return false;
    if (task->audioStreams.empty()) task->audioStreams.emplace_back();
    AudioStreamInfo& audio = task->audioStreams[0];
    // The fixed CD format goes in before the disc is opened, so a task whose disc cannot be read
    // still has it, with duration 0.
    SetString(&audio.codec, "CDDA");
    audio.bitrate = 1411200;
    audio.bitrateMode = 1;
    audio.sampleRate = 44100;
    audio.channels = 2;
    audio.sampleBits = 16;
    task->mediaFlags = 1;
    task->duration = 0;
    DiscDriveHandle disc = OpenDiscDrive(drive.c_str());
    int32_t first = 0, end = 0;
    if (!disc || !FindTrack(disc.get(), track, &first, &end)) return false;
    const int64_t bytes = static_cast<int64_t>(end - first) * kCdSectorBytes;
    task->size = static_cast<int32_t>(bytes / 1024);
    // Needs 64 bits, as bytes * 1000 outgrows 32 bits after about 12 seconds. 750 sectors are
    // 1764000 bytes: size 1722, duration 10000.
    task->duration = static_cast<int32_t>(bytes * 1000 / kCdBytesPerSecond);
    audio.duration = task->duration;
    return true;
}
