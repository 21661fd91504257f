/*
 * Hands PCM from one thread to another without a lock around the data: a chunk's length word alone
 * says whose turn it is. The producer waits for, fills and publishes each track's chunk and then
 * calls PublishRow once; the consumer waits, reads and calls ReleaseRow. During a run each side
 * moves only its own index, and the events merely shorten the waits.
 */
#include "core/media/audio_ring.h"

namespace {
// Further tracks come without an event of their own and are looked at this often.
constexpr int kTrackPollMs = 10;
}  // namespace

AudioRing::AudioRing(Task* task, RingAllocator allocate) : task(task), allocate_(std::move(allocate)) {}

bool AudioRing::AllocChunks(int tracks, int chunkSize) {
    // Every chunk the ring holds is then chunkSize bytes long.
    FreeChunks();
    // The old chunks are gone by now, so refused arguments also leave the ring empty.
    if (tracks < 1 || tracks > kTracks || chunkSize <= 0) return false;
    for (int t = 0; t < tracks; ++t)
        for (int r = 0; r < kRows; ++r) {
            chunks[t][r] = AllocateRingBuffer(allocate_, static_cast<size_t>(chunkSize));
            if (!chunks[t][r]) {
                FreeChunks();
                return false;
            }
        }
    chunkSize_ = chunkSize;
    return true;
}

void AudioRing::FreeChunks() {
    for (int t = 0; t < kTracks; ++t)
        for (int r = 0; r < kRows; ++r) {
            chunks[t][r].reset();
            lengths[t][r].store(0, std::memory_order_relaxed);
        }
    chunkSize_ = 0;
}

// Relaxed stores order nothing between threads, so neither side may be running here. A signal left
// in an event does no harm: the waits check the length word again.
void AudioRing::Clear() {
    for (auto& track : lengths)
        for (auto& length : track) length.store(0, std::memory_order_relaxed);
    readIndex = 0;
    writeIndex = 0;
    endOfStream = false;
    encoderDone = false;
}

bool AudioRing::HasChunk(int track, int32_t row) const {
    return track >= 0 && track < kTracks && row >= 0 && row < kRows && chunks[track][row];
}

int32_t AudioRing::LengthAt(int track, int32_t row) const {
    return lengths[track][row].load(std::memory_order_acquire);
}

bool AudioRing::WaitChunkFree(int track, int timeoutMs) {
    if (!HasChunk(track, writeIndex)) return false;
    // A row gives one signal and track 0's wait may use it up, so a further track relying on it
    // could sleep for the whole time-out.
    int slice = track == 0 ? timeoutMs : kTrackPollMs;
    return WaitUntilReady(chunkFreed, timeoutMs, slice, [&] { return LengthAt(track, writeIndex) == 0; });
}

uint8_t* AudioRing::WriteChunk(int track) const {
    return HasChunk(track, writeIndex) ? chunks[track][writeIndex].get() : nullptr;
}

void AudioRing::PublishChunk(int track, int32_t bytes) {
    // The release store pairs with the acquire load in LengthAt: a consumer that sees the count
    // also sees the PCM written before it.
    if (HasChunk(track, writeIndex) && bytes > 0) lengths[track][writeIndex].store(bytes, std::memory_order_release);
}

void AudioRing::PublishRow() {
    chunkReady.Set();
    writeIndex = (writeIndex + 1) % kRows;
}

bool AudioRing::WriteEndMark(int timeoutMs) {
    if (!HasChunk(0, writeIndex)) return false;
    return PlaceEndMark(lengths[0][writeIndex], chunkFreed, chunkReady, encoderDone, endOfStream, timeoutMs);
}

bool AudioRing::WaitChunkReady(int track, int timeoutMs) {
    if (!HasChunk(track, readIndex)) return false;
    int slice = track == 0 ? timeoutMs : kTrackPollMs;
    // The end mark is not 0 either, so it ends this wait too; check ChunkLength before taking it
    // as a byte count.
    return WaitUntilReady(chunkReady, timeoutMs, slice, [&] { return LengthAt(track, readIndex) != 0; });
}

int32_t AudioRing::ChunkLength(int track) const { return HasChunk(track, readIndex) ? LengthAt(track, readIndex) : 0; }

const uint8_t* AudioRing::ReadChunk(int track) const {
    return HasChunk(track, readIndex) ? chunks[track][readIndex].get() : nullptr;
}

void AudioRing::ReleaseRow(int tracks) {
    // The chunks are freed before the signal, so a woken producer finds them free.
    for (int t = 0; t < tracks && t < kTracks; ++t)
        if (HasChunk(t, readIndex)) lengths[t][readIndex].store(0, std::memory_order_release);
    chunkFreed.Set();
    readIndex = (readIndex + 1) % kRows;
}

void AudioRing::ReleaseEndMark() {
    if (HasChunk(0, readIndex)) lengths[0][readIndex].store(0, std::memory_order_release);
}
