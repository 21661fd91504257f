// The waveform sources on WAVE files written here byte by byte: where the
// samples are (chunks, unknown and wrapped sizes, RF64), what is refused, the
// conversions to 16 bits, seeks, and the channel composer's files.
#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "sources/wave_file_source.h"
#include "core/media/wav_file_walk.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds WAVE files as strings and checks what the waveform source delivers from them. The Put
// functions append little-endian numbers, FmtChunk and Chunk make chunks from them, and Wave wraps
// these in a RIFF header. Tests store the result in the fixture's directory and hand the path to
// Play, which opens the source, sets the range, reads to the end and closes it. Sizes in the
// headers are given apart from the real data, so that a file can state a wrong one. The last test
// needs no file: it checks the composer's channel counts and file names.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void Put64(std::string& s, uint64_t v) {
    Put32(s, static_cast<uint32_t>(v));
    Put32(s, static_cast<uint32_t>(v >> 32));
}

std::string FmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign = 0) {
    // Zero means that the block align is derived: 2 channels of 16 bits give 4. Any other value is
    // written as it is, which lets a test state a wrong one.
    if (!blockAlign) blockAlign = static_cast<uint16_t>(channels * bits / 8);
    std::string s = "fmt ";
    Put32(s, 16);
    Put16(s, tag);
    Put16(s, channels);
    Put32(s, rate);
    Put32(s, rate * blockAlign);
    Put16(s, blockAlign);
    Put16(s, bits);
    return s;
}

// The stated size is not compared with the body, and no padding byte follows an odd body. The id
// has to be four characters long for the chunk to be well formed.
std::string Chunk(const char* id, const std::string& body, uint32_t statedSize) {
    std::string s = id;
    Put32(s, statedSize);
    return s + body;
}

// A RIFF/WAVE file: the chunks given, the RIFF size as they make it.
std::string Wave(const std::string& chunks) {
    std::string s = "RIFF";
    // The 4 counts the word WAVE. The RIFF name and this size field are not part of the size.
    Put32(s, static_cast<uint32_t>(chunks.size() + 4));
    return s + "WAVE" + chunks;
}

std::string Samples16(const std::vector<int16_t>& values) {
    std::string s;
    // The cast keeps the two's complement bits, so -1 becomes FF FF.
    for (int16_t v : values) Put16(s, static_cast<uint16_t>(v));
    return s;
}

struct Delivered {
    bool opened = false;
    WavHeader header;
    std::string bytes;
};

// What the waveform file source delivers for the file, from startMs on, in reads of count bytes.
Delivered Play(CWaveFileSource& source, const std::string& path, int startMs = 0, int durationMs = 0, int count = 4096) {
    Task task;
    SetString(&task.source, path.c_str());
    TranscodeJob job;
    job.task = &task;
    job.startTime = startMs;
    job.duration = durationMs;
    Delivered d;
    d.opened = source.Open(&job);
    // The task is a local of this function and the job only borrows it for Open. After this line
    // nothing may count on job.task.
    job.task = nullptr;
    if (!d.opened) return d;
    source.SetRange(&job);
    job.startTime = startMs;
    d.header = source.header;
    std::vector<char> buffer(static_cast<size_t>(count));
    // The limit on the number of reads turns a source that never reports its end into a failed
    // comparison instead of a test that hangs.
    for (int guard = 0; guard < 1000000; ++guard) {
        const int got = source.ReadAudio(buffer.data(), count);
        if (got < 0) break;
        d.bytes.append(buffer.data(), static_cast<size_t>(got));
        if (got == 0) break;
    }
    source.Close();
    return d;
}

class WaveFileSource : public SourceTest {
protected:
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(WriteFile(path, content));
        return path;
    }
    TempDir dir;
};

// The tag holds the text "data" followed by four bytes that look like a size of 16. A plain search
// for the name would start playing there, so the source has to step from chunk to chunk by their
// sizes.
TEST_F(WaveFileSource, SamplesComeFromTheDataChunkAndEndWithIt) {
    const std::string samples = Samples16({1, -1, 2, -2, 3, -3});
    // "data" inside a tag before the real chunk; a chunk after the data that is never played.
    const std::string tag = Chunk("LIST", std::string("INFOdata\x10\0\0\0xx", 14), 14);
    const std::string after = Chunk("LIST", std::string(16, '\x7f'), 16);
    const std::string path = Write("tagged.wav", Wave(FmtChunk(1, 2, 44100, 16) + tag +
                                                      Chunk("data", samples, static_cast<uint32_t>(samples.size())) + after));
    CWaveFileSource source;
    const Delivered d = Play(source, path);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(samples, d.bytes);
    // Read one frame at a time: never a half frame, never past the chunk.
    CWaveFileSource small;
    // Six bytes hold one 4-byte frame and half of the next, so the buffer is no multiple of the
    // frame. The pieces joined together must still equal the chunk.
    EXPECT_EQ(samples, Play(small, path, 0, 0, 6).bytes);
}

TEST_F(WaveFileSource, UnknownAndOverlongSizesPlayToTheFilesEnd) {
    const std::string samples = Samples16({5, 6, 7, 8, 9, 10, 11, 12});
    // The chunk really holds 17 bytes. Whether it states none, the largest value or more than the
    // file has, the four whole frames (16 bytes) must come out.
    for (uint32_t stated : {0u, 0xFFFFFFFFu, 1000000u}) {
        SCOPED_TRACE(stated);
        // An odd byte at the end is no whole frame.
        const std::string path = Write("open.wav", Wave(FmtChunk(1, 2, 8000, 16) + Chunk("data", samples + "z", stated)));
        CWaveFileSource source;
        EXPECT_EQ(samples, Play(source, path).bytes);
    }
}

// Without a RIFF header there is nothing to skip: the format falls back to 44100 Hz stereo with 16
// bits, and the first bytes are already samples.
TEST_F(WaveFileSource, HeaderlessFileIsCdAudioFromItsFirstByte) {
    const std::string samples = Samples16({100, 200, 300, 400});
    CWaveFileSource source;
    const Delivered d = Play(source, Write("raw.wav", samples));
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(44100u, d.header.sampleRate);
    EXPECT_EQ(2, d.header.channels);
    EXPECT_EQ(samples, d.bytes);
}

TEST_F(WaveFileSource, NarrowAndWideSamplesBecomeSixteenBitsWithTheirOwnHeader) {
    struct Case {
        const char* name;
        uint16_t tag, bits;
        std::string data;
        std::vector<int16_t> expected;
    };
    std::string s32;
    // The upper 16 bits of a 32-bit sample are kept: 0x12345678 gives 0x1234, and 0xFFFF0000 gives
    // -1.
    for (uint32_t v : {0x12345678u, 0x80000000u, 0x7FFFFFFFu, 0xFFFF0000u}) Put32(s32, v);
    std::string f32;
    for (float v : {0.5f, -1.0f, 1.5f, -2.0f}) {
        uint32_t bits;
        // Copying the bits gives the stored form of the float, where a cast would convert its
        // value.
        std::memcpy(&bits, &v, 4);
        Put32(f32, bits);
    }
    // Unsigned 8-bit samples are centred on 128 and multiplied by 256, so 0xFF gives 127 x 256 =
    // 32512. Floats are multiplied by 32768: 0.5 gives 16384, and 1.5 is held at 32767.
    const Case cases[] = {
        {"u8", 1, 8, std::string("\x80\x00\xff\x81", 4), {0, -32768, 32512, 256}},
        {"s32", 1, 32, s32, {0x1234, -32768, 32767, -1}},
        // Float by value, clipped.
        {"f32", 3, 32, f32, {16384, -32768, 32767, -32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(std::string(c.name) + ".wav",
                                       Wave(FmtChunk(c.tag, 2, 48000, c.bits) +
                                            Chunk("data", c.data, static_cast<uint32_t>(c.data.size()))));
        CWaveFileSource source;
        const Delivered d = Play(source, path);
        ASSERT_TRUE(d.opened);
        // The header describes what is delivered and not what the file holds: two channels of 16
        // bits make a block of 4, and 48000 x 4 is 192000 bytes per second.
        EXPECT_EQ(kWavFormatPcm, d.header.formatTag);
        EXPECT_EQ(16, d.header.bitsPerSample);
        EXPECT_EQ(4, d.header.blockAlign);
        EXPECT_EQ(192000u, d.header.bytesPerSecond);
        EXPECT_EQ(Samples16(c.expected), d.bytes);
    }
}

TEST_F(WaveFileSource, DurationAndStartCountDeliveredFramesOfEightBitFiles) {
    // 1 s of 8-bit mono at 8000 Hz: the second half from 500 ms, 250 ms of it.
    std::string data;
    for (int i = 0; i < 8000; ++i) data += static_cast<char>(i % 256);
    const std::string path = Write("u8.wav", Wave(FmtChunk(1, 1, 8000, 8) + Chunk("data", data, 8000)));
    CWaveFileSource source;
    const Delivered d = Play(source, path, 500, 250);
    // 250 ms at 8000 Hz are 2000 samples, each delivered as two bytes. Counting in bytes of the
    // file instead would give half the length.
    ASSERT_EQ(2000u * 2, d.bytes.size());
    // The first sample is number 4000, with the value 4000 % 256 = 160. Less 128 that is 32, and
    // it stands in the high byte, which comes second.
    EXPECT_EQ(static_cast<char>(4000 % 256 - 128), d.bytes[1]);
    CWaveFileSource whole;
    EXPECT_EQ(16000u, Play(whole, path).bytes.size()) << "every sample of the file";
}

TEST_F(WaveFileSource, BadFilesAreRefusedWithTheirReason) {
    std::string extensibleShort = "fmt ";
    // The chunk states 18 bytes and really has them, the tag and 16 filler bytes. It is therefore
    // not cut off, only too short for the fields that the extensible tag 0xFFFE calls for.
    Put32(extensibleShort, 18);
    Put16(extensibleShort, 0xFFFE);
    extensibleShort += std::string(16, '\x01');
    const std::string data = Chunk("data", "abcd", 4);
    // The reasons are compared word for word, so a change of wording in the walk has to be made
    // here too. The zero-channel case passes a block align of its own, because the derived one
    // would be zero as well.
    struct Case {
        const char* name;
        std::string file;
        const char* reason;
    } cases[] = {
        {"zero channels", Wave(FmtChunk(1, 0, 44100, 16, 4) + data), "no channels"},
        {"zero rate", Wave(FmtChunk(1, 2, 0, 16) + data), "no sample rate"},
        {"wrong block align", Wave(FmtChunk(1, 2, 44100, 16, 3) + data), "a wrong block align"},
        {"compressed", Wave(FmtChunk(2, 2, 44100, 4, 4) + data), "a compressed format"},
        {"64-bit float", Wave(FmtChunk(3, 2, 44100, 64) + data), "a float format other than 32-bit"},
        {"truncated format", Wave(FmtChunk(1, 2, 44100, 16).substr(0, 14)), "a truncated chunk"},
        {"chunk past the end", Wave(FmtChunk(1, 2, 44100, 16) + Chunk("LIST", "ab", 100)), "a truncated chunk"},
        {"no data", Wave(FmtChunk(1, 2, 44100, 16)), "no data chunk"},
        {"data first", Wave(data + FmtChunk(1, 2, 44100, 16)), "a data chunk before the format chunk"},
        {"short extensible", Wave(extensibleShort + data), "a truncated extensible format chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("bad.wav", c.file);
        WavFileLayout layout;
        std::string reason;
        // The layout walk is asked first because it gives the reason. The source must then refuse
        // the same file when it opens it.
        EXPECT_EQ(-1, WalkWavPath(path.c_str(), layout, &reason));
        EXPECT_EQ(c.reason, reason);
        CWaveFileSource source;
        EXPECT_FALSE(Play(source, path).opened);
    }
}

// A sparse file of 4.1 GiB whose last 1.4 s hold a known pattern.
struct HugeWave {
    std::string path;
    std::string tail;
    int64_t startMs = 0;
};

// 441 frames last exactly 10 ms at 44100 Hz, so multiples of 441 keep the start free of rounding.
// The product is 1100585178 frames, or 4402340712 bytes, which no longer fits in 32 bits.
constexpr uint64_t kHugeFrames = 441ull * 2495658;  // 4.1 GiB of stereo 16-bit, a whole number of ms
constexpr uint64_t kTailFrames = 61740;             // 1.4 s at 44100 Hz

HugeWave MakeHuge(const std::string& path, const std::string& header) {
    HugeWave huge;
    huge.path = path;
    for (uint64_t i = 0; i < kTailFrames * 2; ++i) Put16(huge.tail, static_cast<uint16_t>(i * 7919));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return huge;
    const uint64_t size = header.size() + kHugeFrames * 4;
    // The file is stretched to its full length before the tail is written at its end, and the gap
    // between is never written. A short write counts as a failure too.
    bool ok = ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
              ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
              ::pwrite(fd, huge.tail.data(), huge.tail.size(), static_cast<off_t>(size - huge.tail.size())) ==
                  static_cast<ssize_t>(huge.tail.size());
    ::close(fd);
    // An empty path tells the test that the file could not be made.
    if (!ok) huge.path.clear();
    huge.startMs = static_cast<int64_t>((kHugeFrames - kTailFrames) * 1000 / 44100);
    return huge;
}

TEST_F(WaveFileSource, SizesBeyondFourGiBReachTheFilesTail) {
    // Cut to 32 bits this becomes 107373416, which is what the wrapped case states. The source can
    // only reach the tail if it doesn't take that number as the end.
    const uint64_t dataBytes = kHugeFrames * 4;
    std::string rf64 = "RF64";
    Put32(rf64, 0xFFFFFFFF);
    rf64 += "WAVE";
    std::string ds64;
    // The 72 bytes are what the RIFF size counts besides the samples: 4 for WAVE, 36 for the ds64
    // chunk, 24 for the format chunk and 8 for the head of the data chunk.
    Put64(ds64, dataBytes + 72);
    Put64(ds64, dataBytes);
    Put64(ds64, kHugeFrames);
    Put32(ds64, 0);
    rf64 += Chunk("ds64", ds64, 28) + FmtChunk(1, 2, 44100, 16) + "data";
    Put32(rf64, 0xFFFFFFFF);
    const struct {
        const char* name;
        std::string header;
    } cases[] = {
        {"unknown size", Wave(FmtChunk(1, 2, 44100, 16) + Chunk("data", "", 0xFFFFFFFF))},
        {"wrapped size", Wave(FmtChunk(1, 2, 44100, 16) + Chunk("data", "", static_cast<uint32_t>(dataBytes)))},
        {"RF64", rf64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HugeWave huge = MakeHuge(dir.file("huge.wav"), c.header);
        ASSERT_FALSE(huge.path.empty());
        CWaveFileSource source;
        const Delivered d = Play(source, huge.path, static_cast<int>(huge.startMs), 0, 65536);
        ASSERT_TRUE(d.opened);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both strings of 246960 bytes.
        EXPECT_TRUE(d.bytes == huge.tail) << d.bytes.size() << " bytes, not " << huge.tail.size();
        ::unlink(huge.path.c_str());
    }
}

TEST(WaveChannelComposer, ChannelsAndFilesFollowTheDecodersReading) {
    // Original, mono, left, right, stereo, 4 channels, 5.1.
    const int expected[] = {1, 1, 1, 1, 2, 4, 6};
    for (int item = 0; item < 7; ++item) EXPECT_EQ(expected[item], CMultiWaveFileSource::ChannelsFor(item)) << item;
    // The digit before the extension is replaced and the extension keeps its case. A name with
    // another extension gets the number appended and becomes a .wav file.
    EXPECT_EQ("/a/mix2.wav", CMultiWaveFileSource::ChannelFile("/a/mix1.wav", 2));
    EXPECT_EQ("/a/mix6.WAV", CMultiWaveFileSource::ChannelFile("/a/mix1.WAV", 6));
    EXPECT_EQ("/a/voice3.wav", CMultiWaveFileSource::ChannelFile("/a/voice.mp3", 3));
    EXPECT_EQ("", CMultiWaveFileSource::ChannelFile("/a/mix.wav", 1)) << "no digit to replace";
    // The dot belongs to the directory, so this path has no extension and the result is empty.
    EXPECT_EQ("", CMultiWaveFileSource::ChannelFile("/a.b/mix", 1));
}

}  // namespace
