// The formats against the real tools: FFmpeg's WAV headers read by their
// chunks, and our YUV4MPEG2 streams read by ffprobe, ffmpeg and x264.
#include "core/media/color_space.h"
#include "core/media/wav_header.h"
#include "core/media/yuv4mpeg.h"
#include "tests/core/memory_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns what ffmpeg wrote to its output, which is how callers get raw samples or frames when
// they name "-" as the target. A failed run only records an EXPECT failure, since a function with
// a return value cannot use ASSERT, so the caller goes on with whatever output there was.
std::string Ffmpeg(std::vector<std::string> args) {
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-nostdin"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramResult result = RunProgram(argv);
    EXPECT_EQ(0, result.exitCode);
    return result.output;
}

TEST(PipeFormatsTools, FfmpegWavHeadersAreReadByTheirChunks) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    TempDir dir;
    const std::string sine = "sine=frequency=1000:sample_rate=48000:duration=0.5";
    struct Case {
        const char* name;
        std::vector<std::string> channelArgs;
        uint16_t channels;
        bool toFile;  // seekable: FFmpeg writes the real sizes
    } cases[] = {
        {"stereo on a pipe", {"-ac", "2"}, 2, false},
        {"5.1 on a pipe (extensible)", {"-ac", "6"}, 6, false},
        {"mono in a file", {"-ac", "1"}, 1, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> common = {"-f", "lavfi", "-i", sine};
        common.insert(common.end(), c.channelArgs.begin(), c.channelArgs.end());
        // Both runs share the input and the channel arguments, so the headerless PCM is the
        // reference for the samples that follow the WAV header.
        std::vector<std::string> wavArgs = common, pcmArgs = common;
        std::string file = dir.file("out.wav");
        // Standard output is not seekable here, so FFmpeg cannot go back and fill in the sizes
        // once the samples are written; a real file lets it do so.
        wavArgs.insert(wavArgs.end(), {"-y", "-f", "wav", c.toFile ? file : "-"});
        pcmArgs.insert(pcmArgs.end(), {"-f", "s16le", "-"});
        std::string wavStream = Ffmpeg(wavArgs);
        if (c.toFile) wavStream = ReadFile(file);
        const std::string pcm = Ffmpeg(pcmArgs);
        // 44 bytes is 12 for RIFF and WAVE, 24 for a plain fmt chunk and 8 for the data chunk's
        // head. A longer header makes sure that a reader with a fixed offset of 44 would fail
        // below.
        ASSERT_GT(wavStream.size(), 44u + pcm.size()) << c.name << ": FFmpeg's header is longer than 44 bytes";

        ByteReader read = MemoryReader(wavStream, 4096);
        WavHeader wav;
        ASSERT_EQ(0, ReadWavHeader(read, wav)) << c.name;
        // The extensible 5.1 header must come out as plain PCM too, not with its own tag.
        EXPECT_EQ(kWavFormatPcm, wav.formatTag) << c.name;
        EXPECT_EQ(c.channels, wav.channels) << c.name;
        EXPECT_EQ(48000u, wav.sampleRate) << c.name;
        EXPECT_EQ(16, wav.bitsPerSample) << c.name;
        EXPECT_EQ(2u * c.channels, wav.blockAlign) << c.name;
        // The file case holds 0.5 s of mono, 24000 samples or 48000 bytes. On a pipe the length is
        // unknown and must be reported as open-ended.
        EXPECT_EQ(c.toFile ? uint32_t(pcm.size()) : kWavOpenEnded, wav.dataSize) << c.name;
        EXPECT_TRUE(Rest(read) == pcm) << c.name << ": the samples start right after the header";
    }
}

// One chroma sampling as each party names it: our constant, FFmpeg's pixel format, x264's option
// value and the text to look for in x264's log.
struct Y4mCase {
    int32_t colorSpace;
    const char* pixFmt;
    const char* x264Csp;
    const char* x264Sampling;
};
const Y4mCase kY4mCases[] = {
    {kColorI420, "yuv420p", "i420", "4:2:0"},
    {kColorI422, "yuv422p", "i422", "4:2:2"},
    {kColorI444, "yuv444p", "i444", "4:4:4"},
};
// Both sides are even, so halved chroma planes come out whole (32x24). The test source's size and
// the expected ffprobe and x264 texts repeat these numbers as literals and must change with them.
constexpr int kWidth = 64, kHeight = 48, kFrames = 5;

// A YUV4MPEG2 file of our making around raw frames of FFmpeg's test source.
std::string WriteY4m(const TempDir& dir, const Y4mCase& c, std::string& rawFrames) {
    rawFrames = Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", std::to_string(kFrames),
                        "-pix_fmt", c.pixFmt, "-f", "rawvideo", "-"});
    // For I420 a frame is 64 * 48 * 3 / 2 = 4608 bytes, so five frames are 23040. The check ties
    // our frame size to FFmpeg's before the stream is cut by it.
    const size_t frameSize = size_t(GetFrameSize(kWidth, kHeight, c.colorSpace));
    EXPECT_EQ(frameSize * kFrames, rawFrames.size()) << c.pixFmt;
    VideoFormat format{c.colorSpace, kWidth, kHeight, 't', 25, 1, 1, 1, 0};
    std::string stream = FormatY4mHeader(format, 0);
    for (int i = 0; i < kFrames; ++i) stream += std::string(kY4mFrameMarker) + rawFrames.substr(i * frameSize, frameSize);
    std::string path = dir.file(std::string(c.pixFmt) + ".y4m");
    EXPECT_TRUE(WriteFile(path, stream));
    return path;
}

TEST(PipeFormatsTools, FfmpegReadsOurY4mInItsOwnSampling) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("ffprobe");
    TempDir dir;
    for (const Y4mCase& c : kY4mCases) {
        std::string raw;
        std::string path = WriteY4m(dir, c, raw);
        // Counting makes ffprobe decode the whole stream, so nb_read_frames proves that all five
        // frame markers were found. The 't' of the header is what shows up as field_order=tt.
        ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                          "stream=width,height,pix_fmt,field_order,nb_read_frames", "-of",
                                          "default=noprint_wrappers=1", path});
        EXPECT_EQ(std::string("width=64\nheight=48\npix_fmt=") + c.pixFmt + "\nfield_order=tt\nnb_read_frames=5\n",
                  probe.output);
        // No pixel format is asked for, so FFmpeg keeps the one it took from the header; a wrong
        // sampling there would change the bytes.
        EXPECT_TRUE(Ffmpeg({"-f", "yuv4mpegpipe", "-i", path, "-f", "rawvideo", "-"}) == raw)
            << c.pixFmt << ": every frame comes back byte for byte";
    }
}

TEST(PipeFormatsTools, X264ReadsOurY4m) {
    VELQ_REQUIRE_TOOL("ffmpeg");
    VELQ_REQUIRE_TOOL("x264");
    TempDir dir;
    for (const Y4mCase& c : kY4mCases) {
        std::string raw;
        std::string path = WriteY4m(dir, c, raw);
        // Without --output-csp x264 would convert to 4:2:0 by default, and the log could not show
        // which sampling it had read. The checks search that log; the encoded stream itself goes
        // to a file that each case overwrites.
        ProgramResult run =
            RunProgram({"x264", "--output-csp", c.x264Csp, "-o", dir.file("out.264"), path}, true);
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.x264Sampling)) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("encoded 5 frames")) << run.output;
    }
}

}  // namespace
