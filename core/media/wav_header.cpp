/*
 * Reads and writes WAVE headers in streams, which need not be able to seek. ReadWavHeader walks
 * the chunks through a ByteReader, gives the format chunk to ParseWavFormatChunk, drops the others
 * with Skip and stops with the stream at the first sample byte. In the other direction
 * InitWavHeader fills the 44-byte struct, Update derives its dependent fields, and
 * EncoderWavHeader turns it into bytes. ReadWavHeader does not call WavFormatProblem, so a header
 * it accepts may still hold a format that check refuses.
 */
#include "core/media/wav_header.h"

#include "core/media/little_endian.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kWavFormatExtensible = 0xFFFE;
// Of an extensible format chunk: the sub-format GUID, whose first two bytes are the tag.
constexpr uint32_t kSubFormatOffset = 24;
static_assert(kWavFormatChunkBytesRead == kSubFormatOffset + 2);

// Reads and drops count bytes; false when the stream ends first.
bool Skip(const ByteReader& read, uint64_t count) {
    char scrap[4096];
    while (count) {
        // The stream is read in pieces no larger than the buffer, so a count of 5000 takes one
        // read of 4096 bytes and one of 904.
        int piece = count < sizeof scrap ? static_cast<int>(count) : static_cast<int>(sizeof scrap);
        if (ReadFully(read, scrap, piece) != piece) return false;
        count -= static_cast<uint64_t>(piece);
    }
    return true;
}

// Shifting puts the low byte first whatever the host's byte order: 40 in 4 bytes is 28 00 00 00 in
// hexadecimal.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The speakers of 3 to 6 channels (front left, right, centre, LFE, back left, right), then all bits.
uint32_t SpeakerMask(int channels) {
    switch (channels) {
        case 3: return 0x7;
        // Four channels are two front and two back, bits 0, 1, 4 and 5; the default's run of low
        // bits, 0xF, would name centre and LFE instead. Five channels likewise leave out only the
        // LFE bit.
        case 4: return 0x33;
        case 5: return 0x37;
        case 6: return 0x3F;
        // Shifting a 32-bit value by 32 or more is undefined, hence the separate case. Eight
        // channels give 0xFF.
        default: return channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1;
    }
}

}  // namespace

std::string EncoderWavHeader(const WavHeader& header) {
    // The struct's memory is the header itself here, so riffSize goes out as it stands and must be
    // current. The longer form below works out its own RIFF size from dataSize.
    if (header.channels <= 2 && header.bitsPerSample <= 16)
        return std::string(reinterpret_cast<const char*>(&header), sizeof header);
    constexpr uint32_t kFmtSize = 40;
    std::string out = "RIFF";
    // The 60 bytes are "WAVE" (4), the format chunk with its head (8 + 40) and the data chunk's
    // head (8). A sum past 32 bits stays at the maximum instead of wrapping to a small size.
    const uint32_t riffSize = header.dataSize > UINT32_MAX - 60 ? UINT32_MAX : header.dataSize + 60;
    PutLe(out, riffSize, 4);
    out += "WAVEfmt ";
    PutLe(out, kFmtSize, 4);
    PutLe(out, kWavFormatExtensible, 2);
    PutLe(out, header.channels, 2);
    PutLe(out, header.sampleRate, 4);
    PutLe(out, header.bytesPerSecond, 4);
    PutLe(out, header.blockAlign, 2);
    PutLe(out, header.bitsPerSample, 2);
    // The 22 bytes are the valid bits (2), the speaker mask (4) and the GUID (16); with the 16
    // basic bytes and this size field they make up kFmtSize.
    PutLe(out, 22, 2);  // the extension's size
    PutLe(out, header.bitsPerSample, 2);
    PutLe(out, SpeakerMask(header.channels), 4);
    // The sub-format GUID: the format tag, then the fixed tail of the WAVE GUIDs.
    PutLe(out, header.formatTag, 2);
    // The length is given because the text starts with a NUL, which would otherwise end the string
    // at once.
    out += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
    out += "data";
    PutLe(out, header.dataSize, 4);
    return out;
}

void WavHeader::Update() {
    // Block align comes first because the byte rate is made from it: 2 channels of 16 bits at
    // 44100 Hz give 4, then 176400.
    blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    bytesPerSecond = sampleRate * blockAlign;
    riffSize = dataSize + 36;
}

uint32_t InitWavHeader(WavHeader& header, int sampleRate, int channels, int bitsPerSample, int64_t dataSize) {
    header = WavHeader{};
    header.formatTag = kWavFormatPcm;
    header.channels = static_cast<uint16_t>(channels);
    header.sampleRate = static_cast<uint32_t>(sampleRate);
    header.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // The open-ended size leaves room for the 36 that Update adds without overflow.
    header.dataSize = dataSize < 0 ? kWavOpenEnded : static_cast<uint32_t>(dataSize);
    header.Update();
    return header.riffSize;
}

const char* ParseWavFormatChunk(const unsigned char* chunk, uint32_t bytes, WavHeader& header) {
    // The plain fields end at byte 16, so this check covers the fixed reads below; the sub-format
    // tag needs its own.
    if (bytes < 16) return "a truncated format chunk";
    header.formatTag = Le16(chunk);
    if (header.formatTag == kWavFormatExtensible) {
        if (bytes < kWavFormatChunkBytesRead) return "a truncated extensible format chunk";
        header.formatTag = Le16(chunk + kSubFormatOffset);
    }
    header.channels = Le16(chunk + 2);
    header.sampleRate = Le32(chunk + 4);
    header.bytesPerSecond = Le32(chunk + 8);
    header.blockAlign = Le16(chunk + 12);
    header.bitsPerSample = Le16(chunk + 14);
    return nullptr;
}

int ReadWavHeader(const ByteReader& read, WavHeader& header) {
    unsigned char riff[12];
    if (ReadFully(read, riff, sizeof riff) != sizeof riff) return -1;
    if ((std::memcmp(riff, "RIFF", 4) != 0 && std::memcmp(riff, "RF64", 4) != 0) || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return -1;
    bool haveFormat = false;
    // Fields are gathered in a local header, so the caller's stays unchanged on every failure.
    WavHeader result;
    while (true) {
        unsigned char chunk[8];
        if (ReadFully(read, chunk, sizeof chunk) != sizeof chunk) return -1;
        uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // Samples without a format before them cannot be described, and the stream cannot go
            // back to look for one.
            if (!haveFormat) return -1;
            // A size that cannot be a real one is what tools write when they cannot seek back.
            result.dataSize = size > UINT32_MAX - 36 ? kWavOpenEnded : size;
            // This sum cannot wrap, as sizes above UINT32_MAX - 36 were replaced just before.
            result.riffSize = result.dataSize + 36;
            header = result;
            return 0;
        }
        uint64_t skip = size + (size & 1);  // chunks are padded to even sizes
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[kWavFormatChunkBytesRead] = {};
            const uint32_t want = std::min(size, kWavFormatChunkBytesRead);
            if (ReadFully(read, fmt, static_cast<int>(want)) != static_cast<int>(want)) return -1;
            // Only what is still unread gets skipped: of a 40-byte format chunk 26 bytes are read
            // and 14 dropped.
            skip -= want;
            if (ParseWavFormatChunk(fmt, want, result)) return -1;
            haveFormat = true;
        }
        if (!Skip(read, skip)) return -1;
    }
}

const char* WavFormatProblem(uint16_t formatTag, uint16_t channels, uint32_t sampleRate, uint16_t blockAlign,
                             uint16_t bitsPerSample) {
    if (channels == 0) return "no channels";
    if (sampleRate == 0) return "no sample rate";
    if (formatTag == kWavFormatFloat) {
        if (bitsPerSample != 32) return "a float format other than 32-bit";
    } else if (formatTag != kWavFormatPcm) {
        return "a compressed format";
    } else if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32) {
        return "a sample width other than 8, 16, 24 or 32 bits";
    }
    // The width is a multiple of 8 by now, so the division is exact. Stereo 24-bit must have a
    // block align of 6; samples padded to 4 bytes, with 8, are refused.
    if (blockAlign != channels * (bitsPerSample / 8)) return "a wrong block align";
    return nullptr;
}
