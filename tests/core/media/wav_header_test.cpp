/*
 * Builds WAV streams in memory and checks what the header reader makes of them, along with the
 * arithmetic that derives the header's dependent fields. PcmFormat or ExtensibleFormat fills a
 * format payload, Chunk frames it and Riff puts the chunks behind the file header. MemoryReader
 * then hands the stream out in pieces, and the result must not depend on their size. Good streams
 * are checked by the fields and by the bytes left in the reader, bad ones by the -1 result.
 */
#include "core/media/wav_header.h"

#include "tests/core/memory_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The size is given apart from the payload so that a data chunk can announce samples that are
// appended later, or 0xFFFFFFFF for an open end. The padding byte is not counted: "abc" is
// announced as 3 and takes 4 bytes.
std::string Chunk(const std::string& id, const std::string& payload, uint32_t size) {
    return id + Le32(size) + payload + (payload.size() % 2 ? std::string(1, '\0') : "");
}
std::string Chunk(const std::string& id, const std::string& payload) {
    return Chunk(id, payload, uint32_t(payload.size()));
}
std::string PcmFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    // Bytes of one frame over all channels: 6 channels of 16 bits give 6 * 16 / 8 = 12.
    uint16_t align = uint16_t(channels * bits / 8);
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}
// WAVE_FORMAT_EXTENSIBLE as FFmpeg writes it for more than two channels.
std::string ExtensibleFormat(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits) {
    const char guidTail[14] = {0, 0, 0, 0, 0x10, 0, char(0x80), 0, 0, char(0xAA), 0, 0x38, char(0x9B), 0x71};
    // The 22 counts what follows it: 2 + 4 + 2 + 14 bytes. With the 16 plain bytes and the count
    // itself the payload is 40 bytes long.
    return PcmFormat(0xFFFE, channels, rate, bits) + Le16(22) + Le16(bits) + Le32(0x3F) + Le16(subTag) +
           std::string(guidTail, sizeof guidTail);
}
// The RIFF size says nothing about the chunks here, so the riffSize expected after a read must
// come from the data size.
std::string Riff(const std::string& chunks) { return "RIFF" + Le32(0xFFFFFFFF) + "WAVE" + chunks; }

TEST(PipeFormats, WavHeaderUpdateRecomputesFromItsOwnFields) {
    WavHeader wav;
    InitWavHeader(wav, 44100, 2, 16, 0);
    EXPECT_EQ(36u, wav.riffSize);
    wav.channels = 6;
    wav.bitsPerSample = 24;
    wav.dataSize = 1000;
    // The derived fields must follow the three set by hand: 6 * 24 / 8 = 18 bytes a frame, and
    // 1000 + 36 for the RIFF size.
    wav.Update();
    EXPECT_EQ(18, wav.blockAlign);
    EXPECT_EQ(44100u * 18, wav.bytesPerSecond);
    EXPECT_EQ(1036u, wav.riffSize);
}

TEST(PipeFormats, WavHeaderIsReadByItsChunks) {
    const std::string samples = "\x01\x02\x03\x04\x05\x06\x07\x08";
    WavHeader plain;
    InitWavHeader(plain, 44100, 2, 16, 8);
    struct Case {
        const char* name;
        std::string stream;
        uint16_t tag, channels, blockAlign;
        uint32_t rate, dataSize;
    } cases[] = {
        {"the core's own 44 bytes", std::string(reinterpret_cast<const char*>(&plain), sizeof plain) + samples, 1, 2,
         4, 44100, 8},
        {"FFmpeg's LIST before data, open-ended",
         Riff(Chunk("fmt ", PcmFormat(1, 2, 48000, 16)) + Chunk("LIST", "INFOISFTLavf") + Chunk("data", "", 0xFFFFFFFF)) +
             samples,
         1, 2, 4, 48000, kWavOpenEnded},
        {"odd-sized chunk padded, fmt after it, fmt of 18 bytes",
         Riff(Chunk("junk", "abc") + Chunk("fmt ", PcmFormat(1, 1, 8000, 8) + Le16(0)) + Chunk("data", "", 8)) + samples,
         1, 1, 1, 8000, 8},
        {"extensible 5.1", Riff(Chunk("fmt ", ExtensibleFormat(1, 6, 48000, 16)) + Chunk("data", "", 0xFFFFFFFF)) + samples,
         1, 6, 12, 48000, kWavOpenEnded},
        {"extensible float", Riff(Chunk("fmt ", ExtensibleFormat(3, 2, 44100, 32)) + Chunk("data", "", 8)) + samples, 3,
         2, 8, 44100, 8},
    };
    for (const Case& c : cases)
        for (int piece : {1, 5, 1 << 20}) {
            ByteReader read = MemoryReader(c.stream, piece);
            WavHeader wav;
            ASSERT_EQ(0, ReadWavHeader(read, wav)) << c.name << " piece " << piece;
            EXPECT_EQ(c.tag, wav.formatTag) << c.name;
            EXPECT_EQ(c.channels, wav.channels) << c.name;
            EXPECT_EQ(c.rate, wav.sampleRate) << c.name;
            EXPECT_EQ(c.blockAlign, wav.blockAlign) << c.name;
            EXPECT_EQ(c.rate * c.blockAlign, wav.bytesPerSecond) << c.name;
            EXPECT_EQ(c.dataSize, wav.dataSize) << c.name;
            EXPECT_EQ(c.dataSize + 36, wav.riffSize) << c.name;
            // Format chunks of 18 and 40 bytes also end up as the plain 16-byte form.
            EXPECT_EQ(16u, wav.fmtSize) << c.name;
            EXPECT_EQ(0, std::memcmp(wav.dataId, "data", 4)) << c.name;
            // Rest drains the reader, so it can be called just once per stream.
            EXPECT_EQ(samples, Rest(read)) << c.name << ": the samples start right after the header";
        }
}

TEST(PipeFormats, WavHeaderFailures) {
    // A valid format chunk, so that a case using it fails for its own reason. The cut LIST chunk,
    // for example, keeps its 8 header bytes and 42 of the 100 it announces.
    const std::string fmt = Chunk("fmt ", PcmFormat(1, 2, 44100, 16));
    struct Case {
        const char* name;
        std::string stream;
    } cases[] = {
        {"not RIFF", "RIFX" + Le32(36) + "WAVE" + fmt + Chunk("data", "")},
        {"not WAVE", "RIFF" + Le32(36) + "AVI " + fmt + Chunk("data", "")},
        {"data before fmt", Riff(Chunk("data", "", 8) + fmt)},
        {"format chunk too short", Riff(Chunk("fmt ", PcmFormat(1, 2, 44100, 16).substr(0, 14)) + Chunk("data", ""))},
        {"ends inside a chunk", Riff(fmt + Chunk("LIST", std::string(100, 'x')).substr(0, 50))},
        {"ends before data", Riff(fmt)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        WavHeader wav;
        EXPECT_EQ(-1, ReadWavHeader(MemoryReader(c.stream), wav)) << c.name;
    }
}

}  // namespace
