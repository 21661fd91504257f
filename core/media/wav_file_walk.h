// Where the samples of a WAVE file are: its format chunk and the span of its
// data chunk, found by walking the chunks (RIFF and RF64). The readers of
// .wav files position themselves by this, never by a fixed header size.
#pragma once

#include "core/media/wav_header.h"

#include <cstdint>
#include <functional>
#include <string>

// Reads up to bytes at offset into buffer: the count read, 0 past the end, negative on failure.
using PositionedReader = std::function<int64_t(uint64_t offset, void* buffer, uint64_t bytes)>;

struct WavFileLayout {
    uint16_t formatTag = kWavFormatPcm;  // the sub-format's tag for an extensible format chunk
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint64_t dataOffset = 0;  // the first sample byte
    uint64_t dataBytes = 0;   // whole sample frames only
    uint64_t dataBlocks() const { return blockAlign ? dataBytes / blockAlign : 0; }
    bool raw = false;         // no RIFF header: the file is 44100 Hz stereo 16-bit PCM from its first byte
};

// Walks the file of fileSize bytes. A data size that a writer could not know
// (0, 0xFFFFFFFF) or that wrapped at 4 GiB, and RF64's, reach the file's end;
// a chunk after the data chunk is outside the samples. 0 on success; -1 with
// the reason in *reason for a file this reader cannot play (truncated chunks,
// no channels or rate, a wrong block align, a compressed or 64-bit float format).
int WalkWavFile(const PositionedReader& read, uint64_t fileSize, WavFileLayout& layout, std::string* reason);

// The same walk over a file by its path.
int WalkWavPath(const char* path, WavFileLayout& layout, std::string* reason);
