// The video records on the pipes: their bytes, beside the WAV header's, and
// the source and bridge headers read by their counts.
#include "core/media/video_format.h"

#include "core/media/bridge_formats.h"
#include "core/media/color_space.h"
#include "core/media/wav_header.h"
#include "tests/core/memory_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies an object's memory as it lies, so the comparisons also catch padding between fields or a
// changed field order.
std::vector<uint8_t> BytesOf(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

TEST(PipeFormats, RecordsAreLittleEndianByteForByte) {
    VideoFormat format{kColorI422, 720, 576, 't', 25, 1, 16, 15, 0x01020304};
    // Nine fields of four bytes make 36. 720 is 0x02D0 and is stored as D0 02 00 00; the last
    // value has four different bytes, so any other byte order would show.
    const std::vector<uint8_t> formatBytes = {
        0x02, 0, 0, 0, 0xD0, 0x02, 0, 0, 0x40, 0x02, 0, 0, 0x74, 0, 0, 0, 0x19, 0, 0, 0,
        0x01, 0, 0, 0, 0x10, 0,    0, 0, 0x0F, 0,    0, 0, 0x04, 3, 2, 1};
    EXPECT_EQ(formatBytes, BytesOf(&format, sizeof format));

    VideoHeader header;
    header.format = format;
    // The count is 40, the 36 bytes of the format plus the count's own four. The test never sets
    // it, so a fresh VideoHeader must already carry it.
    std::vector<uint8_t> headerBytes = {0x28, 0, 0, 0};
    headerBytes.insert(headerBytes.end(), formatBytes.begin(), formatBytes.end());
    EXPECT_EQ(headerBytes, BytesOf(&header, sizeof header));

    WavHeader wav;
    // A size of -1 stands for an unknown length: the data chunk gets 0x7FFFF000, and the returned
    // RIFF size is that plus 36. The byte rate is 48000 * 4 = 192000, or 0x2EE00.
    EXPECT_EQ(0x7FFFF024u, InitWavHeader(wav, 48000, 2, 16, -1));
    const std::vector<uint8_t> wavBytes = {
        'R', 'I', 'F', 'F', 0x24, 0xF0, 0xFF, 0x7F, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0x10, 0, 0, 0, 0x01, 0,
        0x02, 0,   0x80, 0xBB, 0,   0,    0x00, 0xEE, 0x02, 0, 0x04, 0, 0x10, 0, 'd', 'a', 't', 'a', 0x00, 0xF0, 0xFF, 0x7F};
    EXPECT_EQ(wavBytes, BytesOf(&wav, sizeof wav));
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

    // Here the count covers only the record, so 36 is the most it may say; 37 is refused although
    // the bytes are there.
    EXPECT_EQ(-1, ReadSourceVideoHeader(MemoryReader(Le32(37) + record + "x"), got));
    EXPECT_EQ(-1, ReadSourceVideoHeader(MemoryReader(Le32(0xFFFFFFFF) + record), got));
    EXPECT_EQ(-1, ReadSourceVideoHeader(MemoryReader(Le32(36) + record.substr(0, 30)), got));
    // At most three bytes arrive, too few for the four-byte count itself.
    EXPECT_EQ(-1, ReadSourceVideoHeader(MemoryReader("\x24\0", 1), got));

    // murandel's header: the count must be 40.
    ASSERT_EQ(0, ReadVideoHeader(MemoryReader(Le32(40) + record, 7), got));
    EXPECT_EQ(0, std::memcmp(&got, &sent, sizeof sent));
    // The same record with a count of 36, which the source header accepts, is refused here: the
    // two headers count differently and cannot stand in for each other.
    EXPECT_EQ(-1, ReadVideoHeader(MemoryReader(Le32(36) + record), got));
    EXPECT_EQ(-1, ReadVideoHeader(MemoryReader(Le32(40) + record.substr(0, 35)), got));
}

}  // namespace
