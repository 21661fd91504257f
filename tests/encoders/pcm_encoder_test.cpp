// The PCM writer: WAV and raw files, one file per channel, the sizes of a
// finished header, and output "-" read back while it is written.
#include "encoders/audio_encoder_families.h"
#include "encoders/pcm_encoder.h"
#include "kzcommon/file_utils.h"
#include "tests/encoders/in_process_encoder_fixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

WavHeader Header(int channels, int bits, int rate) {
    WavHeader header;
    InitWavHeader(header, rate, channels, bits, -1);
    return header;
}

// Interleaved 16-bit frames whose sample of channel c in frame i is c * 1000 + i.
std::vector<int16_t> Frames(int channels, int count) {
    std::vector<int16_t> samples;
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(c * 1000 + i));
    return samples;
}

std::string Load(const std::string& path) {
    std::string bytes;
    return LoadTextFile(path.c_str(), bytes) >= 0 ? bytes : std::string("<missing>");
}

WavHeader HeaderOf(const std::string& bytes) {
    WavHeader header;
    if (bytes.size() >= sizeof header) std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

class PcmEncoder : public InProcessEncoders {
protected:
    std::unique_ptr<CAudioEncoder> Make() { return CreateAudioEncoder(AudioEncoderPcm); }
    // Writes the samples in pieces of the given sizes (bytes), the last piece taking the rest.
    static void WriteInPieces(CAudioEncoder& encoder, const std::vector<int16_t>& samples,
                              const std::vector<int>& pieces) {
        const auto* bytes = reinterpret_cast<const char*>(samples.data());
        const int total = static_cast<int>(samples.size() * 2);
        int at = 0;
        for (size_t i = 0; at < total; ++i) {
            const int piece = i < pieces.size() ? std::min(pieces[i], total - at) : total - at;
            ASSERT_EQ(piece, encoder.WriteAudio(bytes + at, piece));
            at += piece;
        }
    }
};

TEST(PcmNames, SplitFilesAreNumberedBeforeTheExtension) {
    const struct {
        const char* output;
        int channel;
        const char* name;
    } cases[] = {
        {"song.wav", 1, "song.wav"},
        {"song.wav", 2, "song_ch2.wav"},
        {"/out/song.wav", 6, "/out/song_ch6.wav"},
        {"noext", 2, "noext_ch2"},
        {"x.tar.gz", 3, "x.tar_ch3.gz"},
        {".wav", 2, ".wav_ch2"},                       // a name that starts with its dot has no extension
        {"/out/a.b/noext", 2, "/out/a.b/noext_ch2"},  // a folder's dot is not the file's
        {"/out/a.b/.hidden", 2, "/out/a.b/.hidden_ch2"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, ChannelFileName(c.output, c.channel)) << c.output << " " << c.channel;
}

TEST(PcmNames, HeaderSizesStopAtWhatTheFieldsHold) {
    const struct {
        uint64_t data;
        uint32_t dataSize;
        uint32_t riffSize;
    } cases[] = {
        {0, 0, 36},
        {176400, 176400, 176436},
        {0xFFFFFFFFull - 36, 0xFFFFFFFFu - 36, 0xFFFFFFFFu},
        {0xFFFFFFFFull - 35, 0xFFFFFFFFu, 0xFFFFFFFFu},  // one byte more would wrap the RIFF size
        {5ull << 30, 0xFFFFFFFFu, 0xFFFFFFFFu},           // 5 GiB, never the wrapped 1 GiB
    };
    for (const auto& c : cases) {
        WavHeader header = Header(2, 16, 44100);
        SetWavDataSize(header, c.data);
        EXPECT_EQ(c.dataSize, header.dataSize) << c.data;
        EXPECT_EQ(c.riffSize, header.riffSize) << c.data;
        EXPECT_EQ(4, header.blockAlign);
    }
}

TEST_F(PcmEncoder, ReportsItsFlagsAndExtensionByFormat) {
    std::unique_ptr<CAudioEncoder> encoder = Make();
    EXPECT_EQ(RawPcm | TagsItself, encoder->flags);
    EXPECT_TRUE(encoder->Prepare(&job));
    EXPECT_STREQ("wav", encoder->GetExtension());
    Set("audioenc.pcm.format", "1");
    EXPECT_STREQ("pcm", encoder->GetExtension());
}

TEST_F(PcmEncoder, WavFileGetsItsRealSizesAtTheEnd) {
    const std::string out = dir.file("song.wav");
    std::unique_ptr<CAudioEncoder> encoder = Make();
    ASSERT_TRUE(encoder->Open(out.c_str(), task, nullptr));
    const WavHeader header = Header(2, 16, 44100);
    ASSERT_TRUE(encoder->WriteHeader(&header));
    const std::vector<int16_t> samples = Frames(2, 1000);
    WriteInPieces(*encoder, samples, {3, 1000, 1});
    encoder->Finish(1);
    encoder->Finish(0);  // the job finishes twice; the second changes nothing
    encoder->Close();
    const std::string bytes = Load(out);
    ASSERT_EQ(44u + 4000u, bytes.size());
    const WavHeader written = HeaderOf(bytes);
    EXPECT_EQ(4000u, written.dataSize);
    EXPECT_EQ(4036u, written.riffSize);
    EXPECT_EQ(2, written.channels);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 44, samples.data(), 4000));
}

TEST_F(PcmEncoder, RawFileHoldsTheSamplesAlone) {
    Set("audioenc.pcm.format", "1");
    const std::string out = dir.file("song.pcm");
    std::unique_ptr<CAudioEncoder> encoder = Make();
    ASSERT_TRUE(encoder->Open(out.c_str(), task, nullptr));
    const WavHeader header = Header(2, 16, 44100);
    ASSERT_TRUE(encoder->WriteHeader(&header));
    const std::vector<int16_t> samples = Frames(2, 500);
    WriteInPieces(*encoder, samples, {});
    encoder->Finish(0);
    encoder->Close();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(samples.data()), 2000), Load(out));
}

// The files follow the channels of the header the samples come with, and
// pieces that cut a frame or a sample in two lose nothing.
TEST_F(PcmEncoder, SplitGivesEachChannelItsOwnFile) {
    Set("audioenc.pcm.separate", "1");
    const struct {
        const char* format;
        const char* output;
        int channels;
        size_t headerBytes;
    } cases[] = {
        {"0", "song.wav", 2, 44},
        {"0", "noext", 3, 44},
        {"1", "six.pcm", 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        Set("audioenc.pcm.format", c.format);
        const std::string out = dir.file(c.output);
        std::unique_ptr<CAudioEncoder> encoder = Make();
        ASSERT_TRUE(encoder->Open(out.c_str(), task, nullptr));
        const WavHeader header = Header(c.channels, 16, 48000);
        ASSERT_TRUE(encoder->WriteHeader(&header));
        const int frames = 777;
        WriteInPieces(*encoder, Frames(c.channels, frames), {1, 5, 2 * c.channels, 333, 1});
        encoder->Finish(0);
        encoder->Close();
        for (int channel = 1; channel <= c.channels; ++channel) {
            SCOPED_TRACE(channel);
            const std::string bytes = Load(ChannelFileName(out, channel));
            ASSERT_EQ(c.headerBytes + frames * 2u, bytes.size());
            if (c.headerBytes) {
                const WavHeader written = HeaderOf(bytes);
                EXPECT_EQ(1, written.channels);
                EXPECT_EQ(2, written.blockAlign);
                EXPECT_EQ(96000u, written.bytesPerSecond);
                EXPECT_EQ(frames * 2u, written.dataSize);
                EXPECT_EQ(frames * 2u + 36, written.riffSize);
            }
            std::vector<int16_t> expected;
            for (int i = 0; i < frames; ++i) expected.push_back(static_cast<int16_t>((channel - 1) * 1000 + i));
            EXPECT_EQ(0, std::memcmp(bytes.data() + c.headerBytes, expected.data(), frames * 2u));
        }
        EXPECT_FALSE(FileExist(ChannelFileName(out, c.channels + 1).c_str()));
    }
}

TEST_F(PcmEncoder, OutputThatCannotBeMadeFails) {
    // The output itself at Open; a channel's file when the header names it.
    std::unique_ptr<CAudioEncoder> encoder = Make();
    EXPECT_FALSE(encoder->Open(dir.file("no/such/folder/song.wav").c_str(), task, nullptr));
    EXPECT_TRUE(Logged("no/such/folder/song.wav"));

    Set("audioenc.pcm.separate", "1");
    ASSERT_EQ(0, mkdir(dir.file("song_ch2.wav").c_str(), 0755));
    encoder = Make();
    ASSERT_TRUE(encoder->Open(dir.file("song.wav").c_str(), task, nullptr));
    const WavHeader header = Header(2, 16, 44100);
    EXPECT_FALSE(encoder->WriteHeader(&header));
    EXPECT_TRUE(Logged("song_ch2.wav"));
    encoder->Close();
}

// A reader drains the pipe while the samples go in, and still gets the
// tail that was in the pipe when the encoder finished.
TEST_F(PcmEncoder, DashOutputComesBackThroughReadOutput) {
    std::unique_ptr<CAudioEncoder> encoder = Make();
    ASSERT_TRUE(encoder->Open("-", task, nullptr));
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (int n; (n = encoder->ReadOutput(buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
    });
    const WavHeader header = Header(2, 16, 44100);
    ASSERT_TRUE(encoder->WriteHeader(&header));
    const std::vector<int16_t> samples = Frames(2, 100000);  // more than a pipe holds
    WriteInPieces(*encoder, samples, {4096, 4096});
    encoder->Finish(1);
    encoder->Finish(0);
    encoder->Close();
    reader.join();
    ASSERT_EQ(44u + samples.size() * 2, received.size());
    // The header went as it came (open-ended): a pipe's header is never rewritten.
    EXPECT_EQ(0, std::memcmp(received.data(), &header, 44));
    EXPECT_EQ(0, std::memcmp(received.data() + 44, samples.data(), samples.size() * 2));
    char more[16];
    EXPECT_EQ(-1, encoder->ReadOutput(more, sizeof more));
    EXPECT_FALSE(FileExist("-"));
}

}  // namespace
