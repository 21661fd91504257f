#include "core/media/bridge_formats.h"
#include "core/media/color_space.h"
#include "core/media/video_format.h"
#include "core/media/wav_header.h"
#include "core/media/yuv4mpeg.h"
#include "tests/core/memory_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> BytesOf(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v & 0xFFFF)) + Le16(uint16_t(v >> 16)); }
std::string Chunk(const std::string& id, const std::string& payload, uint32_t size) {
    return id + Le32(size) + payload + (payload.size() % 2 ? std::string(1, '\0') : "");
}
std::string Chunk(const std::string& id, const std::string& payload) {
    return Chunk(id, payload, uint32_t(payload.size()));
}
std::string PcmFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    uint16_t align = uint16_t(channels * bits / 8);
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}
// WAVE_FORMAT_EXTENSIBLE as FFmpeg writes it for more than two channels.
std::string ExtensibleFormat(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits) {
    const char guidTail[14] = {0, 0, 0, 0, 0x10, 0, char(0x80), 0, 0, char(0xAA), 0, 0x38, char(0x9B), 0x71};
    return PcmFormat(0xFFFE, channels, rate, bits) + Le16(22) + Le16(bits) + Le32(0x3F) + Le16(subTag) +
           std::string(guidTail, sizeof guidTail);
}
std::string Riff(const std::string& chunks) { return "RIFF" + Le32(0xFFFFFFFF) + "WAVE" + chunks; }

TEST(PipeFormats, RecordsAreLittleEndianByteForByte) {
    VideoFormat format{kColorI422, 720, 576, 't', 25, 1, 16, 15, 0x01020304};
    const std::vector<uint8_t> formatBytes = {
        0x02, 0, 0, 0, 0xD0, 0x02, 0, 0, 0x40, 0x02, 0, 0, 0x74, 0, 0, 0, 0x19, 0, 0, 0,
        0x01, 0, 0, 0, 0x10, 0,    0, 0, 0x0F, 0,    0, 0, 0x04, 3, 2, 1};
    EXPECT_EQ(formatBytes, BytesOf(&format, sizeof format));

    VideoHeader header;
    header.format = format;
    std::vector<uint8_t> headerBytes = {0x28, 0, 0, 0};
    headerBytes.insert(headerBytes.end(), formatBytes.begin(), formatBytes.end());
    EXPECT_EQ(headerBytes, BytesOf(&header, sizeof header));

    WavHeader wav;
    EXPECT_EQ(0x7FFFF024u, InitWavHeader(wav, 48000, 2, 16, -1));
    const std::vector<uint8_t> wavBytes = {
        'R', 'I', 'F', 'F', 0x24, 0xF0, 0xFF, 0x7F, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0x10, 0, 0, 0, 0x01, 0,
        0x02, 0,   0x80, 0xBB, 0,   0,    0x00, 0xEE, 0x02, 0, 0x04, 0, 0x10, 0, 'd', 'a', 't', 'a', 0x00, 0xF0, 0xFF, 0x7F};
    EXPECT_EQ(wavBytes, BytesOf(&wav, sizeof wav));
}

TEST(PipeFormats, FrameSizesAndNames) {
    struct Case {
        int32_t width, height, colorSpace, size;
        const char* upper;
        const char* lower;
    } cases[] = {
        {3, 3, kColorI420, 13, "I420", "i420"},      {3, 3, kColorI422, 18, "I422", "i422"},
        {3, 3, 9, 13, "", ""},                       {4, 2, kColorYV12, 12, "YV12", "yv12"},
        {4, 2, kColorI444, 24, "I444", "i444"},      {4, 2, kColorYUY2, 16, "YUY2", "yuy2"},
        {4, 2, kColorRGB24, 24, "RGB", "rgb24"},     {4, 2, kColorBGR24, 24, "BGR24", "bgr24"},
        {4, 2, kColorRGB32, 32, "RGB32", "rgb32"},   {4, 2, kColorBGR32, 32, "BGR32", "bgr32"},
        {4, 2, kColorRaw, 12, "", ""},               {4, 2, -1, 12, "", ""},
        {720, 576, kColorI420, 622080, "I420", "i420"}, {1920, 1080, kColorI420, 3110400, "I420", "i420"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.size, GetFrameSize(c.width, c.height, c.colorSpace)) << c.colorSpace;
        EXPECT_STREQ(c.upper, GetColorspaceName(c.colorSpace, true)) << c.colorSpace;
        EXPECT_STREQ(c.lower, GetColorspaceName(c.colorSpace, false)) << c.colorSpace;
    }
}

TEST(PipeFormats, SizesFitWholeChromaSamples) {
    struct Case {
        int32_t colorSpace, width, height;
    } cases[] = {
        {kColorI420, 720, 404}, {kColorYV12, 720, 404}, {kColorRaw, 720, 404}, {kColorI422, 720, 405},
        {kColorYUY2, 720, 405}, {kColorI444, 721, 405}, {kColorRGB24, 721, 405}, {kColorBGR32, 721, 405},
    };
    for (const Case& c : cases) {
        int32_t width = 721, height = 405;
        FitToChromaSamples(c.colorSpace, &width, &height);
        EXPECT_EQ(c.width, width) << c.colorSpace;
        EXPECT_EQ(c.height, height) << c.colorSpace;
        int32_t evenWidth = 720, evenHeight = 404;
        FitToChromaSamples(c.colorSpace, &evenWidth, &evenHeight);
        EXPECT_EQ(720, evenWidth);
        EXPECT_EQ(404, evenHeight);
    }
}

TEST(PipeFormats, WavHeaderUpdateRecomputesFromItsOwnFields) {
    WavHeader wav;
    InitWavHeader(wav, 44100, 2, 16, 0);
    EXPECT_EQ(36u, wav.riffSize);
    wav.channels = 6;
    wav.bitsPerSample = 24;
    wav.dataSize = 1000;
    wav.Update();
    EXPECT_EQ(18, wav.blockAlign);
    EXPECT_EQ(44100u * 18, wav.bytesPerSecond);
    EXPECT_EQ(1036u, wav.riffSize);
}

TEST(PipeFormats, SourceVideoHeaderByCount) {
    VideoFormat sent{kColorYV12, 640, 480, 'p', 30000, 1001, 1, 1, 99};
    std::string record(reinterpret_cast<const char*>(&sent), sizeof sent);
    VideoFormat got;

    // 20 bytes carry the first five fields; the rest stay 0.
    ASSERT_EQ(0, ReadSourceVideoHeader(MemoryReader(Le32(20) + record.substr(0, 20), 3), got));
    VideoFormat first20{kColorYV12, 640, 480, 'p', 30000, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&got, &first20, sizeof got));

    ASSERT_EQ(0, ReadSourceVideoHeader(MemoryReader(Le32(36) + record), got));
    EXPECT_EQ(0, std::memcmp(&got, &sent, sizeof sent));

    EXPECT_EQ(-1, ReadSourceVideoHeader(MemoryReader(Le32(37) + record + "x"), got));
    EXPECT_EQ(-1, ReadSourceVideoHeader(MemoryReader(Le32(0xFFFFFFFF) + record), got));
    EXPECT_EQ(-1, ReadSourceVideoHeader(MemoryReader(Le32(36) + record.substr(0, 30)), got));
    EXPECT_EQ(-1, ReadSourceVideoHeader(MemoryReader("\x24\0", 1), got));

    // murandel's header: the count must be 40.
    ASSERT_EQ(0, ReadVideoHeader(MemoryReader(Le32(40) + record, 7), got));
    EXPECT_EQ(0, std::memcmp(&got, &sent, sizeof sent));
    EXPECT_EQ(-1, ReadVideoHeader(MemoryReader(Le32(36) + record), got));
    EXPECT_EQ(-1, ReadVideoHeader(MemoryReader(Le32(40) + record.substr(0, 35)), got));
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
            EXPECT_EQ(16u, wav.fmtSize) << c.name;
            EXPECT_EQ(0, std::memcmp(wav.dataId, "data", 4)) << c.name;
            EXPECT_EQ(samples, Rest(read)) << c.name << ": the samples start right after the header";
        }
}

TEST(PipeFormats, WavHeaderFailures) {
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

TEST(PipeFormats, Y4mHeaderForEveryColourSpace) {
    struct Case {
        int32_t colorSpace;
        const char* suffix;
    } cases[] = {{kColorI420, ""},  {kColorYV12, ""},  {kColorI422, " C422"}, {kColorI444, " C444"},
                 {kColorYUY2, ""},  {kColorRGB24, ""}, {kColorBGR24, ""},     {kColorRGB32, ""},
                 {kColorBGR32, ""}, {kColorRaw, ""}};
    for (const Case& c : cases) {
        VideoFormat format{c.colorSpace, 720, 576, 't', 25, 1, 16, 15, 0};
        EXPECT_EQ(std::string("YUV4MPEG2 W720 H576 F25:1 It A16:15") + c.suffix + "\n", FormatY4mHeader(format, 0))
            << c.colorSpace;
    }
}

TEST(PipeFormats, Y4mInterlaceLetter) {
    struct Case {
        int32_t fieldOrder;
        int deinterlaceMode;
        char letter;
    } cases[] = {{'p', 0, 'p'}, {'t', 0, 't'}, {'b', 0, 'b'}, {'t', 1, 'p'}, {'b', 2, 'p'},
                 {0, 0, '?'},   {'M', 0, '?'}, {'P', 0, '?'}, {0, 1, 'p'}};
    for (const Case& c : cases) {
        VideoFormat format{kColorI420, 320, 240, c.fieldOrder, 30000, 1001, 0, 0, 0};
        EXPECT_EQ(std::string("YUV4MPEG2 W320 H240 F30000:1001 I") + c.letter + " A0:0\n",
                  FormatY4mHeader(format, c.deinterlaceMode))
            << c.fieldOrder << " " << c.deinterlaceMode;
    }
}

TEST(PipeFormats, Y4mHeaderLineIsParsed) {
    struct Case {
        const char* line;
        int result;
        VideoFormat expected;
    } cases[] = {
        {"YUV4MPEG2 W720 H576 F25:1 Ip A16:15 C420jpeg\n", 0, {kColorI420, 720, 576, 'p', 25, 1, 0, 0, 0}},
        {"YUV4MPEG2 W1280 H720 F30000:1001 It C422\n", 0, {kColorI422, 1280, 720, 't', 30000, 1001, 0, 0, 0}},
        {"YUV4MPEG2 W64 H48 F25:1 Ib A1:1 C444 XYSCSS=444\n", 0, {kColorI444, 64, 48, 'b', 25, 1, 0, 0, 0}},
        {"YUV4MPEG2 W64 H48 F25:1 A1:1 Ip\n", 0, {kColorI420, 64, 48, 'p', 25, 1, 0, 0, 0}},
        {"YUV4MPEG2 W64 F25:1 Ip\n", -1, {}},
        {"YUV4MPEG2 W64 H48 F25 Ip\n", -1, {}},
        {"YUV4MPEG2 W64 H48 F25:1\n", -1, {}},
        {"YUV4MPEG W64 H48 F25:1 Ip\n", -1, {}},
        {"YUV4MPEG2 Wx H48 F25:1 Ip\n", -1, {}},
    };
    for (const Case& c : cases) {
        VideoFormat format;
        ASSERT_EQ(c.result, ParseY4mHeader(c.line, format)) << c.line;
        if (c.result == 0) {
            EXPECT_EQ(0, std::memcmp(&c.expected, &format, sizeof format)) << c.line;
        }
    }
    VideoFormat written{kColorI444, 352, 288, 'b', 24000, 1001, 0, 0, 0}, read;
    ASSERT_EQ(0, ParseY4mHeader(FormatY4mHeader(written, 0), read));
    EXPECT_EQ(0, std::memcmp(&written, &read, sizeof read)) << "what we write reads back";
}

TEST(PipeFormats, Y4mHeaderLineIsReadUpToItsNewline) {
    std::string line;
    ByteReader read = MemoryReader("YUV4MPEG2 W2 H2 F1:1 Ip\nFRAME\nabcdef", 4);
    ASSERT_EQ(0, ReadY4mHeaderLine(read, line));
    EXPECT_EQ("YUV4MPEG2 W2 H2 F1:1 Ip\n", line);
    EXPECT_EQ(std::string(kY4mFrameMarker) + "abcdef", Rest(read)) << "not a byte of the first frame is taken";

    std::string longest(kY4mMaxLineBytes - 1, 'x');
    EXPECT_EQ(0, ReadY4mHeaderLine(MemoryReader(longest + "\n"), line));
    EXPECT_EQ(-1, ReadY4mHeaderLine(MemoryReader(longest + "x\n"), line));
    EXPECT_EQ(-1, ReadY4mHeaderLine(MemoryReader("YUV4MPEG2 W2"), line));
}

}  // namespace
