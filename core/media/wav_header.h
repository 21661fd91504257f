// The 44-byte RIFF/WAVE header that opens a raw audio stream, as the core
// writes it; and a reader for the longer headers real tools write.
#pragma once

#include "core/media/byte_reader.h"

#include <cstdint>
#include <string>

// The data size of a stream whose end is not known when the header is written.
constexpr uint32_t kWavOpenEnded = 0x7FFFF000;
constexpr uint16_t kWavFormatPcm = 1;
constexpr uint16_t kWavFormatFloat = 3;

struct WavHeader {
    char riffId[4] = {'R', 'I', 'F', 'F'};
    uint32_t riffSize = 36;  // data size + 36
    char waveId[4] = {'W', 'A', 'V', 'E'};
    char fmtId[4] = {'f', 'm', 't', ' '};
    uint32_t fmtSize = 16;
    uint16_t formatTag = kWavFormatPcm;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;  // sample rate x block align
    uint16_t blockAlign = 0;      // channels x bits / 8
    uint16_t bitsPerSample = 0;
    char dataId[4] = {'d', 'a', 't', 'a'};
    uint32_t dataSize = 0;

    // Block align, bytes per second and RIFF size again from the header's own
    // channels, bits, sample rate and data size.
    void Update();
};
static_assert(sizeof(WavHeader) == 44);

// Fills every field for integer PCM; a negative data size is an open-ended
// stream. Returns the RIFF size.
uint32_t InitWavHeader(WavHeader& header, int sampleRate, int channels, int bitsPerSample, int64_t dataSize);

// Reads a WAVE header by its chunks up to the start of the samples: other
// chunks before "data" (FFmpeg's LIST) are skipped, and an extensible format
// chunk gives the tag of its sub-format. The result is the 44-byte form with
// the stream's data size (RF64 too; 0xFFFFFFFF, "unknown" on a pipe, becomes open-ended).
// 0 on success; -1 when the bytes are not a WAVE header or end before "data".
int ReadWavHeader(const ByteReader& read, WavHeader& header);

// The bytes of a format chunk we read: an extensible chunk's sub-format tag ends here.
constexpr uint32_t kWavFormatChunkBytesRead = 26;
// The fields of a format chunk (the first bytes of it, up to kWavFormatChunkBytesRead) into
// the header; an extensible chunk gives its sub-format's tag. Null when read, else why not.
const char* ParseWavFormatChunk(const unsigned char* chunk, uint32_t bytes, WavHeader& header);

// The header an encoder reading a WAVE stream expects: the 44-byte form up to
// two channels of 16 bits or less; otherwise WAVE_FORMAT_EXTENSIBLE with the
// usual speaker layout, which encoders need to place more channels.
std::string EncoderWavHeader(const WavHeader& header);

// Why samples of this format cannot be read as integer or float PCM (no
// channels or rate, a wrong block align, a compressed or 64-bit float
// format); null when they can.
const char* WavFormatProblem(uint16_t formatTag, uint16_t channels, uint32_t sampleRate, uint16_t blockAlign,
                             uint16_t bitsPerSample);
