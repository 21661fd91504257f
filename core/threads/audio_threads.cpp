// The audio decode and audio encode threads of a job.
#include "core/job/audio_encoder.h"
#include "core/job/audio_source.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/job/job_thread_support.h"
#include "core/threads/job_threads.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "core/media/replay_gain.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"
#include "core/tools/winamp_plugins.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// How long the encoder waits for the decoder's first chunk: one minute.
constexpr int kFirstChunkWaitMs = 60000;
// Audio more than this far ahead of the video makes the encoder wait for it.
constexpr double kSyncLeadSeconds = 3.0;
// "audiofilter.volume.normalization": each channel of one track analysed on its own.
constexpr int kPerChannelGain = 4;
// An audio encoder flag: the output's size is not measured while splitting by size.
constexpr uint32_t kNoSizeSplit = 0x400;

// The tracks the ring carries: one per audio source, or the one the video source or encoder gives.
int RingTracks(const TranscodeJob& job) {
    // Routes other than 0 carry a single track. For route 0 missing sources are trimmed from the
    // end only: three tracks with no third source give 2. The result is at least 1 even when the
    // first source is missing, so callers still check the source for null.
    if (job.audioRing && job.audioRing->route != 0) return 1;
    int tracks = std::clamp(job.audioTracks, 1, AudioRing::kTracks);
    while (tracks > 1 && !job.audioSources[tracks - 1]) --tracks;
    return tracks;
}

// The source whose samples (route 0, per track), or whose header, the ring carries.
CAudioSource* RouteSource(const TranscodeJob& job, int track) {
    switch (job.audioRing->route) {
        case 0: return job.audioSources[track];
        case 1: return track == 0 ? job.videoSource : nullptr;
        case 2: return track == 0 ? job.videoEncoder : nullptr;
        default: return nullptr;
    }
}

// Turns the const pointer from SelectAudioTrack into a writable one by its index in the task's own
// audioStreams.
AudioStreamInfo* StreamOf(Task* task, int track) {
    const AudioStreamInfo* stream = task->SelectAudioTrack(track);
    if (!stream) return nullptr;
    return &task->audioStreams[static_cast<size_t>(stream - task->audioStreams.data())];
}

// The producing side of the audio ring. Run picks the sources and format, sets up gain analysis,
// drops audio that lies before the start and primes the DSPs. It then fills one chunk per track
// and publishes them together as a row, until the sources end, the duration is reached or the task
// stops. End stores the gains and tells the encoder that nothing more comes.
class AudioDecoder {
public:
    explicit AudioDecoder(TranscodeJob& job)
        : job_(job), task_(job.task), ring_(*job.audioRing), log_("AudioDecodeThread") {}
    int Run();

private:
    void StartGainAnalysis();
    void Analyze(int track, const uint8_t* data, int bytes);
    void DropLeadingAudio();
    void PrimeDsps();
    // Fills the track's chunk with whole sample frames after the DSP step: the bytes, 0 at the end.
    int FillChunk(int track);
    int ReadFrames(CAudioSource& source, uint8_t* into, int room, bool untilFull);
    bool WaitTrackFree(int track, int timeout);
    void End();

    TranscodeJob& job_;
    Task* task_;
    AudioRing& ring_;
    Logger log_;
    int tracks_ = 1;
    CAudioSource* sources_[AudioRing::kTracks] = {};
    WavHeader format_;
    // Bytes in one sample frame, that is one sample for each channel.
    int block_ = 4;
    // Shared ownership keeps this list alive for the whole run.
    std::shared_ptr<const WinampDspList> dsps_;
    bool dspActive_ = false;
    // One state per track or, when perChannel_ is set, left and right of the single track. An
    // entry is null when nothing is measured.
    std::unique_ptr<GainAnalysis> gains_[2];
    bool perChannel_ = false;
    std::vector<double> left_, right_;
    uint64_t decoded_ = 0;  // track 0's bytes put into the ring
    // Set once the end mark is in the ring, so that End does not write a second one.
    bool endMarked_ = false;
};

void AudioDecoder::StartGainAnalysis() {
    if (!job_.replayGain) return;
    // Only with a single track: both analysis states are then needed for its two channels.
    perChannel_ = GetPrefInt("audiofilter.volume.normalization") == kPerChannelGain && tracks_ == 1;
    const int states = perChannel_ ? 2 : tracks_;
    for (int k = 0; k < states; ++k) {
        gains_[k] = std::make_unique<GainAnalysis>();
        // If Init fails that state is dropped and the audio goes on without the measurement.
        if (!gains_[k]->Init(static_cast<long>(format_.sampleRate))) gains_[k].reset();
    }
    // Cleared before decoding, so a run that measures nothing does not leave older values behind.
    for (int k = 0; k < tracks_; ++k)
        if (AudioStreamInfo* stream = StreamOf(task_, k)) stream->volume = stream->peak = 0.0f;
}

// Takes 16-bit samples only; other depths go unmeasured. Of more than two channels just the first
// two count, and a mono sample is used for both sides.
void AudioDecoder::Analyze(int track, const uint8_t* data, int bytes) {
    if (format_.bitsPerSample != 16 || format_.channels == 0) return;
    GainAnalysis* first = gains_[perChannel_ ? 0 : track].get();
    GainAnalysis* second = perChannel_ ? gains_[1].get() : nullptr;
    if (!first && !second) return;
    const size_t frames = static_cast<size_t>(bytes / block_);
    const int channels = format_.channels;
    left_.resize(frames);
    right_.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        int16_t sample[2] = {0, 0};
        // Copied bytewise since the chunk is raw bytes; the step of block_ skips any further
        // channels.
        std::memcpy(sample, data + i * static_cast<size_t>(block_), channels > 1 ? 4 : 2);
        left_[i] = sample[0];
        right_[i] = channels > 1 ? sample[1] : sample[0];
    }
    if (perChannel_) {
        // Each channel is passed as a mono signal, so each gets its own gain.
        if (first) first->AnalyzeSamples(left_.data(), nullptr, frames, 1);
        if (second) second->AnalyzeSamples(right_.data(), nullptr, frames, 1);
    } else if (first) {
        first->AnalyzeSamples(left_.data(), right_.data(), frames, channels > 1 ? 2 : 1);
    }
}

// A negative offset means the track starts before the output does. At 44100 Hz, 16-bit stereo,
// -250 ms is 11025 frames, so 44100 bytes are read and thrown away. They pass neither DSP nor gain
// analysis and do not count in decoded_.
void AudioDecoder::DropLeadingAudio() {
    std::vector<uint8_t> scrap(static_cast<size_t>(BytesForMs(format_, 1000)) + static_cast<size_t>(block_));
    for (int k = 0; k < tracks_; ++k) {
        const int64_t offset = AudioTrackOffsetMs(job_, k);
        if (offset >= 0) continue;
        // Whole sample frames only: a partial frame would shift every channel after it.
        uint64_t left = BytesForMs(format_, -offset);
        while (left > 0 && TaskRunning(task_)) {
            // At most one second a time, so a stop is noticed between the pieces.
            const int piece = static_cast<int>(std::min<uint64_t>(left, scrap.size() - block_));
            const int got = ReadFrames(*sources_[k], scrap.data(), piece, true);
            // The source ended inside the part to be dropped.
            if (got <= 0) break;
            left -= static_cast<uint64_t>(got);
        }
    }
}

// Runs a second of silence through each enabled DSP on its own, before any real audio reaches it,
// and discards what comes back.
void AudioDecoder::PrimeDsps() {
    if (!dspActive_) return;
    const uint64_t second = BytesForMs(format_, 1000);
    // Twice the input, as a DSP may give back more than it got; the call below passes frames * 2
    // as the room.
    std::vector<uint8_t> silence(static_cast<size_t>(second) * 2);
    for (const WinampDsp& dsp : *dsps_) {
        if (!dsp.enabled) continue;
        // The previous DSP wrote its output into this buffer, so it is zeroed again.
        std::fill(silence.begin(), silence.end(), 0);
        const int frames = static_cast<int>(second / static_cast<uint64_t>(block_));
        RunDspChain(WinampDspList{dsp}, silence.data(), frames, frames * 2, format_.bitsPerSample, format_.channels,
                    static_cast<int>(format_.sampleRate));
    }
}

// Returns whole sample frames only. With untilFull it reads until room is used up or the source
// ends; without, it stops at the first frame boundary. For a block of 4, a first read of 6 bytes
// is followed by another; if the source ends there, 4 are returned and 2 dropped.
int AudioDecoder::ReadFrames(CAudioSource& source, uint8_t* into, int room, bool untilFull) {
    room = room / block_ * block_;
    int got = 0;
    while (got < room) {
        const int n = source.ReadAudio(into + got, room - got);
        if (n <= 0) break;
        got += n;
        // A pipe may hand over part of a sample frame; the rest is read before the chunk is handed on.
        if (!untilFull && got % block_ == 0) break;
    }
    return got / block_ * block_;
}

int AudioDecoder::FillChunk(int track) {
    uint8_t* chunk = ring_.WriteChunk(track);
    const int size = ring_.ChunkSize();
    // A DSP may give back more samples than it got: it is handed half a chunk.
    const int room = dspActive_ ? size / 2 : size;
    for (;;) {
        // With several tracks the chunks are filled right up so that the rows match in length; a
        // single track is handed on as soon as it has whole frames.
        int bytes = ReadFrames(*sources_[track], chunk, room, tracks_ > 1);
        if (bytes <= 0 || !dspActive_) return bytes;
        const int frames = RunDspChain(*dsps_, chunk, bytes / block_, size / block_, format_.bitsPerSample,
                                       format_.channels, static_cast<int>(format_.sampleRate));
        // A DSP that keeps everything back for now leaves the chunk empty: read on.
        if (frames > 0) return frames * block_;
        // Checked here because a DSP that goes on giving nothing would otherwise keep a stopped
        // task reading until the source ends.
        if (!TaskRunning(task_)) return 0;
    }
}

// Either wait also ends once the encoder has finished, when no chunk would be freed any more.
// Track 0 uses the wait that knows both sides of the ring; the other tracks use the plain one.
bool AudioDecoder::WaitTrackFree(int track, int timeout) {
    const auto encoderDone = [this] { return ring_.encoderDone.load(); };
    if (track > 0)
        return WaitWhileRunning(task_, timeout, [this, track](int ms) { return ring_.WaitChunkFree(track, ms); },
                                encoderDone);
    return WaitRingOrAsk(
        job_, RingSide::AudioDecode, timeout, [this](int ms) { return ring_.WaitChunkFree(0, ms); }, encoderDone,
        [this] { return ring_.audioWaiting.load(); });
}

// The title gain into a stream description's value; a track too short to measure leaves it cleared.
void StoreGain(GainAnalysis* analysis, float& value) {
    // No analysis ran for this track, so the value stays as it is.
    if (!analysis) return;
    const double gain = analysis->GetTitleGain();
    if (gain != GainAnalysis::kNotEnoughSamples) value = static_cast<float>(gain);
}

void AudioDecoder::End() {
    if (perChannel_) {
        if (AudioStreamInfo* stream = StreamOf(task_, 0)) {
            StoreGain(gains_[0].get(), stream->volume);
            // With per-channel gain the peak field carries the right channel's gain, not a peak.
            StoreGain(gains_[1].get(), stream->peak);
        }
    } else {
        for (int k = 0; k < tracks_; ++k)
            if (AudioStreamInfo* stream = StreamOf(task_, k)) StoreGain(gains_[k].get(), stream->volume);
    }
    for (auto& gain : gains_) gain.reset();
    if (!endMarked_) ring_.WriteEndMark(GetPrefInt("overall.audio.timeout"));
    // Set before the event, so an encoder woken by it already finds the stream ended.
    ring_.endOfStream = true;
    ring_.chunkReady.Set();
    ring_.syncActive = false;
}

int AudioDecoder::Run() {
    if (ring_.route < 0 || ring_.route > 2) return -1;
    tracks_ = RingTracks(job_);
    for (int k = 0; k < tracks_; ++k) {
        sources_[k] = RouteSource(job_, k);
        if (!sources_[k]) return -1;
    }
    // Track 0's header stands for all tracks: chunk sizes, DSP input and gain analysis all follow
    // it.
    format_ = sources_[0]->header;
    block_ = static_cast<int>(BlockOf(format_));
    dsps_ = LoadedWinampDsps();
    dspActive_ = HasEnabledDsp(*dsps_);
    // The three steps need tracks_, format_ and block_ from above, and the DSP list must be loaded
    // before priming.
    StartGainAnalysis();
    DropLeadingAudio();
    PrimeDsps();

    const int timeout = GetPrefInt("overall.audio.timeout");
    // The duration in bytes of one track; 0 means no limit.
    const uint64_t limit = job_.duration > 0 ? BytesForMs(format_, job_.duration) : 0;
    for (;;) {
        if (!WaitWhilePaused(task_, &task_->startTime)) break;
        bool free = true;
        // A row is filled as a whole, so each track's chunk must be free before the first is
        // written.
        for (int k = 0; k < tracks_ && free; ++k) free = WaitTrackFree(k, timeout);
        if (!free) {
            // Audio that stops early is lost from the output, with or without video.
            if (LoadTaskState(task_) == TaskState::Encoding) SetTaskError(TaskError::AudioEncoder, task_);
            log_.Write("Audio buffer overflow, encoding thread blocked. decoding thread to exit.");
            break;
        }
        int bytes[AudioRing::kTracks] = {};
        int length = 0;
        for (int k = 0; k < tracks_; ++k) {
            // A read error counts as no data, like the end of the source.
            bytes[k] = std::max(FillChunk(k), 0);
            length = std::max(length, bytes[k]);
        }
        if (length == 0) {
            // Tried without waiting. If the mark does not go in, End tries again with the full
            // timeout.
            endMarked_ = ring_.WriteEndMark(0);
            break;
        }
        // A track that has ended goes on as silence while another still plays, so every row stays whole.
        for (int k = 0; k < tracks_; ++k) {
            std::memset(ring_.WriteChunk(k) + bytes[k], 0, static_cast<size_t>(length - bytes[k]));
            bytes[k] = length;
        }
        // The duration is counted on what was decoded, so the audio never runs past it.
        const bool last = limit > 0 && decoded_ + static_cast<uint64_t>(bytes[0]) >= limit;
        if (last) {
            // With a limit of 176400 bytes, 172032 decoded and a chunk of 8192, the sum of 180224
            // passes the limit and 4368 bytes are kept.
            const int keep = static_cast<int>(limit - decoded_);
            for (int k = 0; k < tracks_; ++k) bytes[k] = std::min(bytes[k], keep);
        }
        if (bytes[0] > 0) {
            for (int k = 0; k < tracks_; ++k) {
                // Measured after the DSPs and the cut to the duration, so the gain fits what is
                // output, and before publishing, as the chunk then belongs to the encoder.
                if (gains_[0] || gains_[1]) Analyze(k, ring_.WriteChunk(k), bytes[k]);
                ring_.PublishChunk(k, bytes[k]);
            }
            decoded_ += static_cast<uint64_t>(bytes[0]);
            ring_.PublishRow();
        }
        if (last) {
            endMarked_ = ring_.WriteEndMark(timeout);
            break;
        }
    }
    End();
    return 0;
}

// The consuming side of the ring. Run waits for the first chunk, opens the outputs with the stream
// header and writes the silence for delayed tracks. Then it takes the ring row by row, mixes or
// writes it, releases it and updates the progress. Holding back to speed or to the video, and the
// check for a split, follow each row. Finish closes the outputs and releases a waiting decoder.
class AudioEncoder {
public:
    explicit AudioEncoder(TranscodeJob& job)
        : job_(job), task_(job.task), ring_(*job.audioRing), log_("AudioEncodeThread") {}
    int Run();

private:
    bool StartOutputs(const WavHeader& header);
    bool Write(int output, const uint8_t* data, int bytes);
    void WriteSilence(const WavHeader& header);
    void AddBytes(int bytes);
    void Mix(int bytes);
    bool SplitPointReached();
    void Finish();

    TranscodeJob& job_;
    Task* task_;
    AudioRing& ring_;
    Logger log_;
    int tracks_ = 1;
    int outputs_ = 1;
    // Divides the byte count into a position, so it is kept at 1 or more.
    double bytesPerSecond_ = 1.0;
    std::vector<uint8_t> mixed_;
};

bool AudioEncoder::StartOutputs(const WavHeader& header) {
    if (!ring_.toAudioEncoders) {
        // Without separate audio encoders the sound goes into the video encoder, which takes a
        // single audio stream.
        if (!job_.videoEncoder || job_.audioOutputs > 1) return false;
        outputs_ = 1;
        return job_.videoEncoder->WriteAudioHeader(header) && job_.videoEncoder->IsReady(0);
    }
    // Counts the encoders up to the first missing one, two at most, so indexes below outputs_ have
    // an encoder.
    outputs_ = 0;
    while (outputs_ < std::min(job_.audioOutputs, 2) && job_.audioEncoders[outputs_]) ++outputs_;
    if (outputs_ == 0) return false;
    for (int j = 0; j < outputs_; ++j)
        if (!job_.audioEncoders[j]->WriteHeader(&header) || !job_.audioEncoders[j]->IsReady(0)) return false;
    return true;
}

bool AudioEncoder::Write(int output, const uint8_t* data, int bytes) {
    CEncoder* encoder = ring_.toAudioEncoders ? static_cast<CEncoder*>(job_.audioEncoders[output]) : job_.videoEncoder;
    // A short write counts as a failure, not as something to continue.
    return encoder && encoder->WriteAudio(data, bytes) == bytes;
}

void AudioEncoder::AddBytes(int bytes) {
    AudioProgress& progress = task_->audioProgress;
    // fetch_add returns the old value, so the bytes are added once more to get the new total. At
    // 176400 bytes per second a total of 352800 gives position 2.0.
    const int64_t total = std::atomic_ref<int64_t>(progress.bytes).fetch_add(bytes) + bytes;
    // Rounded to the nearest kilobyte for each call: 1500 bytes add 1 and 1600 add 2.
    task_->videoProgress.audioData += static_cast<uint32_t>((bytes + 512) / 1024);
    StoreShared(progress.position, static_cast<float>(static_cast<double>(total) / bytesPerSecond_));
}

// Puts silence in front of a delayed track, in pieces of up to a second so that a stop takes
// effect between them. It counts as progress like real audio.
void AudioEncoder::WriteSilence(const WavHeader& header) {
    const uint64_t second = BytesForMs(header, 1000);
    std::vector<uint8_t> zeros(static_cast<size_t>(second));
    for (int j = 0; j < outputs_; ++j) {
        const int64_t delay = AudioTrackOffsetMs(job_, j);
        // Whole sample frames, so the channels keep their order after the silence.
        for (uint64_t left = BytesForMs(header, delay); left > 0 && TaskRunning(task_);) {
            const int piece = static_cast<int>(std::min(left, second));
            if (!Write(j, zeros.data(), piece)) return;
            AddBytes(piece);
            left -= static_cast<uint64_t>(piece);
        }
    }
}

// Two stereo tracks into one output: each side is one track mixed to mono.
void AudioEncoder::Mix(int bytes) {
    mixed_.resize(static_cast<size_t>(bytes));
    // Read for each chunk, so a changed preference takes effect during the run.
    const bool reverse = GetPrefInt("overall.audio.reverseTracks") != 0;
    const auto* first = reinterpret_cast<const int16_t*>(ring_.ReadChunk(0));
    const auto* second = reinterpret_cast<const int16_t*>(ring_.ReadChunk(1));
    auto* out = reinterpret_cast<int16_t*>(mixed_.data());
    for (int i = 0; i + 1 < bytes / 2; i += 2) {
        // Each sample is halved before adding, so the sum fits 16 bits: 30000 and 20000 give
        // 25000, and two samples of -32768 give -32768.
        const auto a = static_cast<int16_t>((first[i] >> 1) + (first[i + 1] >> 1));
        const auto b = static_cast<int16_t>((second[i] >> 1) + (second[i + 1] >> 1));
        out[i] = reverse ? b : a;
        out[i + 1] = reverse ? a : b;
    }
}

bool AudioEncoder::SplitPointReached() {
    const EngineState& engine = TheEngineState();
    if (GetEngineHost().taskMode != static_cast<int32_t>(TaskMode::Split) || engine.splitLength <= 0) return false;
    // Parts count from 1; a lower value is treated as the first part.
    const int64_t part = std::max(engine.splitSegment, 1);
    if (engine.splitMode == 1) {
        // By size, in kilobytes.
        if (!(job_.audioEncoderFlags & kNoSizeSplit) && !job_.outputFile.empty()) {
            std::error_code error;
            // If the size cannot be read, the last known outputKB stays in use.
            const auto size = std::filesystem::file_size(job_.outputFile, error);
            if (!error) task_->audioProgress.outputKB = static_cast<int32_t>(size / 1024);
        }
        return task_->videoProgress.outputKB + task_->audioProgress.outputKB >= engine.splitLength;
    }
    // By time (ms per part) or by frames (frames x 1000 per part).
    int64_t target = static_cast<int64_t>(engine.splitLength) * part;
    // The audio has no frames, so the frame count becomes milliseconds by the frame rate. At 25
    // fps (25 over 1) a splitLength of 250000, or 250 frames, gives 10000 ms per part.
    if (engine.splitMode == 2) {
        const CVideoSource* video = job_.videoSource;
        if (!video || video->format.fpsNum <= 0) return false;
        target = static_cast<int64_t>(video->format.fpsDen) * engine.splitLength / video->format.fpsNum * part;
    }
    // The target grows with the part number, because the position runs on across the parts: 60000
    // ms per part and part 3 give 180000, reached at position 180.0.
    return static_cast<int64_t>(LoadShared(task_->audioProgress.position) * 1000.0f) >= target;
}

void AudioEncoder::Finish() {
    // Set before the lock is taken, so a decoder waiting for a free chunk can leave even if the
    // mutex is busy.
    ring_.encoderDone = true;
    std::lock_guard<std::recursive_mutex> lock(job_.mutex);
    if (!ring_.toAudioEncoders) {
        if (job_.videoEncoder) job_.videoEncoder->Finish(1);
        return;
    }
    // outputs_ comes from StartOutputs and is 0 when no encoder was found, so the loop meets no
    // null encoder.
    for (int j = 0; j < outputs_; ++j) job_.audioEncoders[j]->Finish(1);
}

int AudioEncoder::Run() {
    const auto decoderEnded = [this] { return ring_.endOfStream.load(); };
    GetEngineHost().encodingSpeed = GetPrefFloat("overall.generic.encodingSpeed");
    // Only the first part waits here; a later split part goes straight on.
    if (!LaterSplitPart() &&
        !WaitWhileRunning(task_, kFirstChunkWaitMs, [this](int ms) { return ring_.WaitChunkReady(0, ms); },
                          decoderEnded)) {
        FailRunningTask(task_, TaskError::AudioSource);
        ring_.encoderDone = true;
        return -1;
    }
    // Counted by the same function as on the decoder's side, so both agree on the width of a row.
    tracks_ = RingTracks(job_);
    CAudioSource* source = ring_.route >= 0 && ring_.route <= 2 ? RouteSource(job_, 0) : nullptr;
    if (!source) {
        ring_.encoderDone = true;
        return -1;
    }
    WavHeader header = source->header;
    // The tag is kept and put back after InitWavHeader fills in the header, so the encoder sees
    // the source's own format tag.
    const uint16_t tag = header.formatTag;
    InitWavHeader(header, static_cast<int>(header.sampleRate), header.channels, header.bitsPerSample, -1);
    header.formatTag = tag;
    bytesPerSecond_ = std::max<double>(header.bytesPerSecond, 1.0);
    if (!StartOutputs(header)) {
        log_.Write("The audio encoder did not take the stream header");
        FailRunningTask(task_, TaskError::AudioEncoder);
        Finish();
        return -1;
    }
    ring_.syncActive = job_.separateAudio && job_.audioSourceType != AudioSourceDefault;
    // Without video the audio starts the clock that HoldToSpeed and benchElapsed use. Later split
    // parts keep the earlier start.
    if (!LaterSplitPart() && !job_.frameRing) std::atomic_ref<int64_t>(task_->startTime).store(GetTime());
    WriteSilence(header);
    // Two tracks for one output. Mix reads pairs of 16-bit samples, so other formats are not mixed
    // and just the first track is written.
    const bool mixing = tracks_ == 2 && outputs_ == 1 && header.channels == 2 && header.bitsPerSample == 16;
    const int timeout = GetPrefInt("overall.audio.timeout");
    FrameRing* video = job_.frameRing.get();
    while (TaskRunning(task_)) {
        const bool ready = WaitRingOrAsk(
            job_, RingSide::AudioEncode, timeout, [this](int ms) { return ring_.WaitChunkReady(0, ms); },
            decoderEnded, nullptr);
        if (!ready) {
            // Only a task still encoding gets the error; a state such as a stop set meanwhile is
            // kept.
            if (LoadTaskState(task_) == TaskState::Encoding) SetTaskError(TaskError::AudioSource, task_);
            log_.Write("Audio buffer underflow, decoding thread blocked, encoding thread to exit.");
            break;
        }
        // Track 0 leads the row: its length tells the end mark from audio and is what the other
        // tracks must match.
        const int length = ring_.ChunkLength(0);
        if (length == AudioRing::kEndMark) {
            ring_.ReleaseEndMark();
            break;
        }
        bool same = true;
        // The decoder pads all tracks of a row to one length, so a difference means the chunks do
        // not belong together.
        for (int k = 1; k < tracks_ && same; ++k)
            same = WaitWhileRunning(task_, timeout, [this, k](int ms) { return ring_.WaitChunkReady(k, ms); },
                                    decoderEnded) &&
                   ring_.ChunkLength(k) == length;
        if (!same) {
            log_.Write("Audio decoders not relevant.");
            break;
        }
        bool written = true;
        if (mixing) {
            Mix(length);
            written = Write(0, mixed_.data(), length);
        } else {
            // Tracks beyond the number of outputs are not written, yet their chunks are released
            // with the row.
            for (int k = 0; k < std::min(tracks_, outputs_) && written; ++k)
                written = Write(k, ring_.ReadChunk(k), length);
        }
        if (!written) {
            // The encoder has gone: what it wrote is incomplete.
            log_.Write("audioenc terminated");
            FailRunningTask(task_, TaskError::AudioEncoder);
            break;
        }
        // Only after writing, because the encoders read straight from the ring's chunks.
        ring_.ReleaseRow(tracks_);
        AddBytes(length);
        const double position = LoadShared(task_->audioProgress.position);
        // With no video to follow, the position is held against the clock started above.
        if (!video) {
            HoldToSpeed(task_, std::atomic_ref<int64_t>(task_->startTime).load(), position, timeout / 2);
        } else if (video->syncActive &&
                   position - LoadShared(task_->videoProgress.position) > kSyncLeadSeconds) {
            // Audio at 12.5 s and video at 9.0 s are 3.5 s apart, which starts the hold. The
            // condition passed stays true until the video has caught up fully, not just until the
            // lead is below the limit.
            HoldForOtherSide(task_, video->syncActive, ring_.audioWaiting, timeout, [this] {
                return LoadShared(task_->audioProgress.position) > LoadShared(task_->videoProgress.position);
            }, log_);
        }
        if (SplitPointReached()) {
            // Sets the state through SetTaskState so that the host is told as well.
            SetTaskState(task_, TaskState::Splitting);
            break;
        }
    }
    if (!video) task_->benchElapsed = static_cast<int32_t>(GetTime() - std::atomic_ref<int64_t>(task_->startTime).load());
    Finish();
    return 0;
}

}  // namespace

// The ring is checked here because the AudioDecoder constructor already dereferences it.
int AudioDecodeThread(TranscodeJob* job) {
    if (!job || !job->task || !job->audioRing) return -1;
    return AudioDecoder(*job).Run();
}

int AudioEncodeThread(TranscodeJob* job) {
    if (!job || !job->task || !job->audioRing) return -1;
    return AudioEncoder(*job).Run();
}
