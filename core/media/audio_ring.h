// The bounded ring of PCM chunks between a job's audio decode thread (the one
// producer) and its audio encode thread (the one consumer), for up to two
// tracks. One index pair serves both: row r is chunk r of each track. A chunk
// is handed over by its length word: 0 free, a byte count, or the end mark.
#pragma once

#include "core/media/auto_reset_event.h"
#include "core/media/ring_support.h"

#include <array>
#include <atomic>
#include <cstdint>

struct Task;

class AudioRing {
public:
    static constexpr int kTracks = 2;
    static constexpr int kRows = 128;
    static constexpr int kChunkBytes = 32768;
    static constexpr int32_t kEndMark = kRingEndMark;

    explicit AudioRing(Task* task, RingAllocator allocate = nullptr);
    AudioRing(const AudioRing&) = delete;
    AudioRing& operator=(const AudioRing&) = delete;

    // New chunk buffers of chunkSize bytes for the first tracks tracks (1 or
    // 2), the old ones freed. On a failed allocation every chunk is freed and
    // the result is false, so a ring that failed has no chunks at all.
    bool AllocChunks(int tracks, int chunkSize = kChunkBytes);
    void FreeChunks();
    // The bytes one chunk holds (0 without chunks).
    int ChunkSize() const { return chunkSize_; }
    // Before a run: every chunk free, both indexes 0, the end flags cleared.
    void Clear();

    // Producer. Waits until the track's chunk at writeIndex is free: track 0
    // woken by chunkFreed, further tracks polling every 10 ms. False on a
    // time-out or when the track has no chunk.
    bool WaitChunkFree(int track, int timeoutMs);
    // The track's chunk at writeIndex; null when it has none.
    uint8_t* WriteChunk(int track) const;
    // Publishes the byte count of the track's filled chunk (bytes > 0).
    void PublishChunk(int track, int32_t bytes);
    // After every track's chunk of the row: wakes the consumer and moves on.
    void PublishRow();
    // Puts the end mark into track 0's chunk at writeIndex once it is free,
    // and sets endOfStream. A full chunk is never overwritten: false when it
    // stays full for the time-out or the consumer has already ended.
    bool WriteEndMark(int timeoutMs);

    // Consumer. Waits until the track's chunk at readIndex is not free (track
    // 0 woken by chunkReady, further tracks polling every 10 ms).
    bool WaitChunkReady(int track, int timeoutMs);
    // The track's length word at readIndex: a byte count, 0 or kEndMark.
    int32_t ChunkLength(int track) const;
    const uint8_t* ReadChunk(int track) const;
    // Sets the row's chunks of the first tracks tracks free, wakes the producer, moves on.
    void ReleaseRow(int tracks);
    // Sets the end mark's chunk free; the index stays on it.
    void ReleaseEndMark();

    Task* task;
    int32_t route = 0;  // 0 the job's audio sources, 1 the video source, 2 the video encoder
    bool toAudioEncoders = true;
    std::array<std::array<RingBuffer, kRows>, kTracks> chunks;
    std::array<std::array<std::atomic<int32_t>, kRows>, kTracks> lengths{};
    AutoResetEvent chunkReady;
    AutoResetEvent chunkFreed;
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
    std::atomic<bool> endOfStream{false};
    std::atomic<bool> encoderDone{false};
    std::atomic<bool> audioWaiting{false};
    std::atomic<bool> syncActive{false};

private:
    bool HasChunk(int track, int32_t row) const;
    int32_t LengthAt(int track, int32_t row) const;

    RingAllocator allocate_;
    int chunkSize_ = 0;
};
