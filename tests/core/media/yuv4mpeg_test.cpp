/*
 * Checks the YUV4MPEG2 text header in both directions: a VideoFormat is formatted into a line, a
 * line is parsed into a VideoFormat, and the line is cut off the front of a byte stream. Formatter
 * and parser are held to fixed strings first and then to each other. The line reader must stop
 * exactly at the newline, because the frames follow in the same stream.
 */
#include "core/media/yuv4mpeg.h"

#include "core/media/color_space.h"
#include "core/media/video_format.h"
#include "tests/core/memory_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PipeFormats, Y4mHeaderForEveryColourSpace) {
    struct Case {
        int32_t colorSpace;
        const char* suffix;
    } cases[] = {{kColorI420, ""},  {kColorYV12, ""},  {kColorI422, " C422"}, {kColorI444, " C444"},
                 {kColorYUY2, ""},  {kColorRGB24, ""}, {kColorBGR24, ""},     {kColorRGB32, ""},
                 {kColorBGR32, ""}, {kColorRaw, ""}};
    // Just the 4:2:2 and 4:4:4 layouts add a C tag; the others, RGB and raw included, give a line
    // without one.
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
    // Mode 0 passes the lower-case letters p, t and b through and turns other values into '?'.
    // Modes 1 and 2 give 'p' whatever the field order was.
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
    // Size, rate and interlace tags are required, in no fixed order. A missing C tag means I420,
    // and an X tag is passed over.
    for (const Case& c : cases) {
        VideoFormat format;
        ASSERT_EQ(c.result, ParseY4mHeader(c.line, format)) << c.line;
        if (c.result == 0) {
            // Comparing raw memory covers every field at once, so the aspect must stay 0 even when
            // the line says A16:15.
            EXPECT_EQ(0, std::memcmp(&c.expected, &format, sizeof format)) << c.line;
        }
    }
    // The aspect is 0 here because the parser does not carry it over; 16:15 would not survive the
    // round trip.
    VideoFormat written{kColorI444, 352, 288, 'b', 24000, 1001, 0, 0, 0}, read;
    ASSERT_EQ(0, ParseY4mHeader(FormatY4mHeader(written, 0), read));
    EXPECT_EQ(0, std::memcmp(&written, &read, sizeof read)) << "what we write reads back";
}

TEST(PipeFormats, Y4mHeaderLineIsReadUpToItsNewline) {
    std::string line;
    // With at most 4 bytes a read, the 24-byte line takes at least six reads.
    ByteReader read = MemoryReader("YUV4MPEG2 W2 H2 F1:1 Ip\nFRAME\nabcdef", 4);
    ASSERT_EQ(0, ReadY4mHeaderLine(read, line));
    EXPECT_EQ("YUV4MPEG2 W2 H2 F1:1 Ip\n", line);
    EXPECT_EQ(std::string(kY4mFrameMarker) + "abcdef", Rest(read)) << "not a byte of the first frame is taken";

    // The limit includes the newline: kY4mMaxLineBytes - 1 characters and the newline still fit,
    // one character more does not.
    std::string longest(kY4mMaxLineBytes - 1, 'x');
    EXPECT_EQ(0, ReadY4mHeaderLine(MemoryReader(longest + "\n"), line));
    EXPECT_EQ(-1, ReadY4mHeaderLine(MemoryReader(longest + "x\n"), line));
    // A stream that ends before any newline is a failure, not a short line.
    EXPECT_EQ(-1, ReadY4mHeaderLine(MemoryReader("YUV4MPEG2 W2"), line));
}

}  // namespace
