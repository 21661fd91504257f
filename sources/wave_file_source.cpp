/*
 * Plays a .wav file as PCM between a start time and a byte limit. Open fills header, which
 * SetRange, Seek and ReadAudio need for their arithmetic, so it comes first. nextFrame_ is the
 * place in the file, while position counts only the bytes handed out. ReadAudio reaches the
 * samples through the virtual StreamFrames and ReadFramesAt, so a derived source replaces those
 * two and keeps the range and seek logic.
 */
#include "sources/wave_file_source.h"

#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"

#include <algorithm>

CWaveFileSource::CWaveFileSource() { CopyTag(log, "Waveform File"); }

std::string AudioInputFile(const Task* task) {
    if (!task) return std::string();
    const int n = GetPrefInt("overall.decoding.aid");
    if (n >= 0 && static_cast<size_t>(n) < task->audioStreams.size()) {
        const char* own = task->audioStreams[n].extractedFile.get();
        if (own && *own) return own;
    }
    if ((task->flags & TaskUsesAudioFile) && task->audioFile.get() && *task->audioFile.get())
        return task->audioFile.get();
    return task->source.get() ? task->source.get() : std::string();
}

bool CWaveFileSource::Open(TranscodeJob* job) {
    const std::string path = AudioInputFile(job ? job->task : nullptr);
    std::string reason;
    if (file_.Open(path.c_str(), &reason) != 0) {
        log.Log(path + " cannot be played as a waveform file: " + reason);
        return false;
    }
    const WavFileLayout& layout = file_.layout();
    InitWavHeader(header, static_cast<int>(layout.sampleRate), layout.channels, file_.OutputBits(), -1);
    audioDescriptor = 1;  // open: the samples are read by frames, not through the base
    nextFrame_ = 0;
    return true;
}

void CWaveFileSource::Close() {
    file_.Close();
    audioDescriptor = 0;
}

uint64_t CWaveFileSource::StreamFrames() const { return file_.FrameCount(); }

int64_t CWaveFileSource::ReadFramesAt(uint64_t frame, uint64_t frames, void* out) {
    return file_.ReadFrames(frame, frames, out);
}

// Dividing before the multiplication by blockAlign cuts to whole frames: 1 ms at 44100 Hz with
// 4-byte frames is 44 frames, or 176 bytes.
uint64_t CWaveFileSource::BytesOfDuration(int32_t milliseconds) const {
    if (milliseconds <= 0) return 0;
    return static_cast<uint64_t>(milliseconds) * header.sampleRate / 1000 * header.blockAlign;
}

void CWaveFileSource::SetRange(TranscodeJob* job) {
    position = 0;
    nextFrame_ = 0;
    end = kNoAudioEnd;
    if (!job) return;
    const uint64_t bytes = BytesOfDuration(job->duration);
    if (bytes) end = bytes;
    // Seek leaves position at 0, so end limits the length from the start time on, not from the
    // file's beginning.
    if (job->startTime != 0) Seek(job->startTime);
}

int CWaveFileSource::Seek(int milliseconds) {
    if (milliseconds < 0 || header.sampleRate == 0) return -1;
    const uint64_t frame = static_cast<uint64_t>(milliseconds) * header.sampleRate / 1000;
    // A time past the end is still accepted and returned; the next ReadAudio then gives -1.
    nextFrame_ = std::min(frame, StreamFrames());
    return milliseconds;
}

int CWaveFileSource::ReadAudio(void* buffer, int count) {
    const uint64_t block = header.blockAlign;
    if (audioDescriptor <= 0 || block == 0 || count <= 0 || position >= end) return -1;
    const uint64_t frames = StreamFrames();
    if (nextFrame_ >= frames) return -1;
    uint64_t want = static_cast<uint64_t>(count) / block;
    want = std::min({want, (end - position) / block, frames - nextFrame_});
    // Tells the end of the range (-1) from a buffer too small for one frame (0), such as 3 bytes
    // with 4-byte frames.
    if (want == 0) return position + block > end ? -1 : 0;
    const int64_t got = ReadFramesAt(nextFrame_, want, buffer);
    if (got <= 0) return -1;
    nextFrame_ += static_cast<uint64_t>(got);
    position += static_cast<uint64_t>(got) * block;
    return static_cast<int>(static_cast<uint64_t>(got) * block);
}
