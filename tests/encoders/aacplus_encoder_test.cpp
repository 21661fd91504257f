// The AAC+ encoder against a stand-in plug-in of the tests' own (the Winamp
// plug-in and any HE-AAC encoder cannot exist here): the limits by type and
// channels, the configuration file, the coder's start and end, output "-",
// and a plug-in that is missing, unfit or misbehaves.
#include "core/media/wav_header.h"
#include "core/prefs/pref_access.h"
#include "encoders/aacplus_encoder.h"
#include "encoders/aacplus_settings.h"
#include "encoders/audio_encoder_families.h"
#include "kzcommon/file_utils.h"
#include "tests/encoders/in_process_encoder_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using ReportFn = const char* (*)();
using ResetFn = void (*)(int misbehaviour);

// The rows test both sides of the limits, with a kilobit counted as 1024 bits. For type 0 in
// stereo, 16 gives 16384 and clears the floor of 16000, while 128 gives exactly 131072, so the
// ceiling itself still fits. The same rate can fit one channel count and not another: 128 is
// allowed for two channels, but one channel stops at 64.
TEST(AacPlusLimits, BitrateLimitsByTypeAndChannels) {
    const struct {
        int type;
        int channels;
        int kbps;
        bool fits;
    } cases[] = {
        {0, 2, 128, true},  // 131072, the highest
        {0, 2, 129, false},
        {0, 2, 15, false},  // 15360 below 16000
        {0, 2, 16, true},
        {0, 1, 64, true},
        {0, 1, 65, false},
        {0, 1, 7, false},
        {0, 6, 208, true},  // 212992
        {0, 6, 209, false},
        {0, 6, 93, false},  // 95232 below 96000
        {1, 1, 160, true},
        {1, 2, 320, true},
        {1, 2, 321, false},
        {1, 6, 156, false},  // 159744 below 160000
        {1, 6, 157, true},
        {2, 2, 93, false},
        {2, 2, 94, true},
        {2, 2, 256, true},
        {2, 2, 257, false},
        {2, 5, 8, true},
        {3, 2, 64, false},  // no such type
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fits, AacPlusBitrateFits(c.type, c.channels, int64_t(c.kbps) * 1024))
            << c.type << " " << c.channels << " " << c.kbps;
}

// The section name follows from the type, audio_aacplushigh for 2 and audio_aac for 1, and the
// bitstream value follows from mpeg4, 5 when set and 0 when not. The whole text is compared once
// because the order of its lines counts here too.
TEST(AacPlusLimits, ConfigurationNamesTheTypesSection) {
    AacPlusConfig config;
    config.type = 2;
    config.sampleRate = 48000;
    config.channels = 2;
    config.bitsPerSecond = 131072;
    config.v2Enable = 1;
    config.mpeg4 = true;
    EXPECT_EQ("[audio_aacplushigh]\nsamplerate=48000\nchannelmode=2\nbitrate=131072\nv2enable=1\nbitstream=5\n"
              "signallingmode=0\n",
              AacPlusConfiguration(config));
    config.type = 1;
    config.mpeg4 = false;
    // Position 0 means the text starts with the section. The closing bracket in the pattern keeps
    // the longer name audio_aacplus from matching.
    EXPECT_EQ(0u, AacPlusConfiguration(config).find("[audio_aac]\n"));
    EXPECT_NE(std::string::npos, AacPlusConfiguration(config).find("bitstream=0\n"));
}

// ADTS frames as a reader sees them: their count, or -1 when the bytes are not a run of whole frames.
int AdtsFrames(const std::string& bytes) {
    int frames = 0;
    for (size_t at = 0; at < bytes.size(); ++frames) {
        // An ADTS header has at least 7 bytes and starts with twelve set bits, that is 0xFF and a
        // high half of 0xF. The low half holds the version, layer and checksum bits and is masked
        // out.
        if (bytes.size() - at < 7 || static_cast<uint8_t>(bytes[at]) != 0xFF ||
            (static_cast<uint8_t>(bytes[at + 1]) & 0xF0) != 0xF0)
            return -1;
        const auto b = [&](size_t i) { return static_cast<size_t>(static_cast<uint8_t>(bytes[at + i])); };
        // The 13-bit frame length, header included, lies across three bytes: the low two bits of
        // byte 3, all of byte 4 and the top three bits of byte 5. The bytes 0x80, 0x2E and 0x60
        // give 0 + 368 + 3 = 371.
        const size_t length = (b(3) & 3) << 11 | b(4) << 3 | b(5) >> 5;
        // A length shorter than the header cannot be real, and a length of 0 would keep the loop
        // at the same place for ever.
        if (length < 7) return -1;
        at += length;
    }
    return frames;
}

// Gives interleaved 16-bit samples as raw bytes, 10000 stereo frames being 40000 bytes. The first
// channel is about 440 Hz at a rate of 44100, and channel c has c + 1 times that pitch, so the
// channels differ.
std::string Tone(int frames, int channels) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.0627 * (c + 1))));
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// Holds its own handle on the plug-in library that the encoder also loads, so both work with the
// same state in it. Report() thus tells what the encoder made the plug-in do, and Misbehave()
// changes how a coder that is already running behaves.
class AacPlusStandIn : public InProcessEncoders {
protected:
    void SetUp() override {
        InProcessEncoders::SetUp();
        // Checked before the first call, as calling a symbol that was not found would crash the
        // test program.
        ASSERT_NE(nullptr, plugin.Get<ResetFn>("velq_stand_in_reset"));
        // The report and the misbehaviour are kept in the library, so each test begins by clearing
        // what an earlier one may have left.
        plugin.Get<ResetFn>("velq_stand_in_reset")(0);
        Set("audioenc.aacplus.path", VELQ_AACPLUS_STAND_IN);
        Set("audioenc.aacplus.bitrate", "64");
    }
    std::string Report() const { return plugin.Get<ReportFn>("velq_stand_in_report")(); }
    void Misbehave(int how) { plugin.Get<ResetFn>("velq_stand_in_reset")(how); }
    std::unique_ptr<CAudioEncoder> Make() { return CreateAudioEncoder(AudioEncoderAacPlus); }
    bool ConfigurationLeft() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".ini") return true;
        return false;
    }

    // Loaded while the fixture is constructed, so SetUp can already call into it.
    StandInHandle plugin{VELQ_AACPLUS_STAND_IN};
};

// The last frames the coder holds reach the file: the frames cover every sample given.
TEST_F(AacPlusStandIn, EncodesToAdtsAndKeepsTheTail) {
    const std::filesystem::path startFolder = std::filesystem::current_path();
    const std::string out = dir.file("song.aac");
    std::unique_ptr<CAudioEncoder> encoder = Make();
    EXPECT_EQ(RawPcm, encoder->flags);
    EXPECT_STREQ("aac", encoder->GetExtension());
    EXPECT_EQ(64, encoder->GetBitrate(task));
    ASSERT_TRUE(encoder->Open(out.c_str(), task, nullptr));
    WavHeader header;
    InitWavHeader(header, 44100, 2, 16, -1);
    EXPECT_TRUE(encoder->WriteHeader(&header));
    const int frames = 10000;
    const std::string samples = Tone(frames, 2);
    // A piece of 3000 bytes is 750 stereo frames, less than the 1024 of one AAC frame, so input
    // has to be gathered across calls. The 40000 bytes make 13 full pieces and a last one of 1000.
    for (size_t at = 0; at < samples.size(); at += 3000) {
        const int piece = static_cast<int>(std::min<size_t>(3000, samples.size() - at));
        ASSERT_EQ(piece, encoder->WriteAudio(samples.data() + at, piece));
    }
    encoder->Finish(0);
    encoder->Close();
    // The configuration file had a name of its own in the temporary folder; the plug-in read it whole.
    const std::string report = Report();
    // The coder started with the plug-in's folder current; ours is current again.
    const std::string plugin = VELQ_AACPLUS_STAND_IN;
    const std::string pluginFolder = plugin.substr(0, plugin.rfind('/'));
    // The search must hit at position 0, which fixes the order of creation, folder and
    // configuration path. The file name is compared only up to "kz-" because what follows varies.
    EXPECT_EQ(0u, report.find("create channels=2 rate=44100 bits=16 input=PCM  output=AACP\nfolder " + pluginFolder +
                              "\nconfig " + dir.path() + "/kz-"))
        << report;
    EXPECT_EQ(startFolder, std::filesystem::current_path());
    const std::string tail =
        ".ini\n[audio_aacplus]\nsamplerate=44100\nchannelmode=2\nbitrate=65536\nv2enable=0\nbitstream=5\n"
        "signallingmode=0\nprepare\nfinish\n";
    // The smaller of the two lengths keeps the start position in range, so a report that is too
    // short fails with its text printed instead of throwing. The 65536 in the expected text is the
    // 64 from SetUp times 1024.
    EXPECT_EQ(tail, report.substr(report.size() - std::min(report.size(), tail.size()))) << report;
    EXPECT_FALSE(ConfigurationLeft());
    std::string written;
    ASSERT_GT(LoadTextFile(out.c_str(), written), 0);
    // Broken bytes give -1, which makes the product below negative and fails it too. The 10000
    // samples and the delay come to 11024, so at least 11 frames are needed, as 10 hold only
    // 10240.
    const int adts = AdtsFrames(written);
    // One frame of 1024 samples more than the input fills: the coder's delay, written out at the end.
    EXPECT_GE(adts * 1024, frames + 1024) << adts;
    EXPECT_TRUE(Logged("LOADED") || Logged("loaded"));
}

TEST_F(AacPlusStandIn, RateBelow32kHzIsRefusedByTheHeader) {
    std::unique_ptr<CAudioEncoder> encoder = Make();
    SetFormat(2, 22050);
    // Opening succeeds at 22050 because the rate is judged from the header. A refused header does
    // not spoil the encoder: the same object then accepts 32000, the limit itself.
    ASSERT_TRUE(encoder->Open(dir.file("low.aac").c_str(), task, nullptr));
    WavHeader header;
    InitWavHeader(header, 22050, 2, 16, -1);
    EXPECT_FALSE(encoder->WriteHeader(&header));
    InitWavHeader(header, 32000, 2, 16, -1);
    EXPECT_TRUE(encoder->WriteHeader(&header));
    encoder->Close();
}

TEST_F(AacPlusStandIn, SettingsOutOfLimitsFailTheTask) {
    // Each case breaks one rule. 129 gives 132096 bits a second, over the ceiling of 131072; 56 is
    // within that but too much for parametric stereo.
    const struct {
        const char* bitrate;
        const char* mode;
        const char* message;
    } cases[] = {
        {"129", "1", "outside what the encoder type allows"},
        {"56", "3", "Parametric stereo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Set("audioenc.aacplus.bitrate", c.bitrate);
        Set("audioenc.aacplus.mode", c.mode);
        // The case before leaves the task in Error, so without this reset the next one could pass
        // on an old result.
        task->state = TaskState::Encoding;
        task->error = TaskError::None;
        std::unique_ptr<CAudioEncoder> encoder = Make();
        EXPECT_FALSE(encoder->Open(dir.file("bad.aac").c_str(), task, nullptr));
        EXPECT_EQ(TaskError::AudioFormat, task->error);
        EXPECT_EQ(TaskState::Error, task->state);
        EXPECT_TRUE(Logged(c.message));
        EXPECT_FALSE(FileExist(dir.file("bad.aac").c_str())) << "nothing made";
        EXPECT_EQ("", Report());
    }
    // Parametric stereo up to 48 kbps.
    Set("audioenc.aacplus.bitrate", "48");
    // The mode is still 3 from the last case, so only the bitrate has changed.
    std::unique_ptr<CAudioEncoder> encoder = Make();
    EXPECT_TRUE(encoder->Open(dir.file("ps.aac").c_str(), task, nullptr));
    encoder->Close();
}

TEST_F(AacPlusStandIn, PluginMissingOrUnfitIsReported) {
    const struct {
        std::string path;
        const char* logged;
    } cases[] = {
        {dir.file("enc_aacplus.so"), "cannot be started"},
        {VELQ_FAKE_APE_LIBRARY, "is not a version this program can use"},  // a library without "CreateAudio3"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Clears the messages of the case before, so that the single error counted below belongs
        // to this path.
        host.Clear();
        Set("audioenc.aacplus.path", c.path.c_str());
        std::unique_ptr<CAudioEncoder> encoder = Make();
        EXPECT_FALSE(encoder->Open(dir.file("song.aac").c_str(), task, nullptr));
        EXPECT_TRUE(Logged(c.path));
        EXPECT_TRUE(Logged(c.logged));
        const std::vector<std::string> errors = host.Texts(HostEvent::ErrorMessage);
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find("AAC+ encoder plug-in could not be started"));
        EXPECT_FALSE(ConfigurationLeft());
        EXPECT_FALSE(FileExist(dir.file("song.aac").c_str())) << "no empty file that could pass for an output";
        // After a failed Open the encoder must still answer calls: a write returns -1, and it can
        // be closed.
        EXPECT_EQ(-1, encoder->WriteAudio("abcd", 4));
        encoder->Close();
    }
    // A start the plug-in refuses: it takes 16-bit samples only.
    host.Clear();
    Set("audioenc.aacplus.path", VELQ_AACPLUS_STAND_IN);
    SetFormat(2, 16000);
    // The sample size comes from the job, so the refusal already shows in Open, before a header is
    // written.
    job.audioFormat.bitsPerSample = 24;
    std::unique_ptr<CAudioEncoder> encoder = Make();
    EXPECT_FALSE(encoder->Open(dir.file("song.aac").c_str(), task, nullptr));
    EXPECT_TRUE(Logged("Error starting encoder"));
    EXPECT_EQ(1u, host.Texts(HostEvent::ErrorMessage).size());
    EXPECT_FALSE(ConfigurationLeft());

    // An output that cannot be made: the coder that had started is released.
    Misbehave(0);
    // Back to a size the plug-in accepts, which leaves the missing folder as the only reason to
    // fail.
    job.audioFormat.bitsPerSample = 16;
    encoder = Make();
    EXPECT_FALSE(encoder->Open(dir.file("no/such/folder/song.aac").c_str(), task, nullptr));
    EXPECT_TRUE(Logged("no/such/folder/song.aac"));
    // The expected ending is 15 characters long. It shows that the coder was run to its end
    // although there was no file to write to.
    EXPECT_EQ("prepare\nfinish\n", Report().substr(Report().size() - std::min<size_t>(Report().size(), 15)));
}

TEST_F(AacPlusStandIn, CoderThatStallsOrFailsEndsTheWrite) {
    for (int how : {1, 2}) {
        SCOPED_TRACE(how);
        std::unique_ptr<CAudioEncoder> encoder = Make();
        ASSERT_TRUE(encoder->Open(dir.file("song.aac").c_str(), task, nullptr));
        // Switched on only after a good Open and off again before Close, so that the write alone
        // meets the fault.
        Misbehave(how);
        const std::string samples = Tone(100, 2);
        EXPECT_EQ(-1, encoder->WriteAudio(samples.data(), static_cast<int>(samples.size())));
        Misbehave(0);
        encoder->Close();
    }
}

TEST_F(AacPlusStandIn, DefaultPathComesFromTheWinampFolder) {
    const std::string folder = dir.file("winamp");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(VELQ_AACPLUS_STAND_IN, folder + "/enc_aacplus.so");
    Set("audiosrc.winamp.dir", folder.c_str());
    // Making an encoder is enough to have the default path worked out; the object itself is
    // dropped at once.
    Make();
    EXPECT_STREQ(VELQ_AACPLUS_STAND_IN, GetPrefString("audioenc.aacplus.path")) << "a plug-in that exists stays";
    // Drops the value set in SetUp, so that the next lookup shows the default.
    ThePrefs().Revert("audioenc.aacplus.path");
    Make();
    EXPECT_EQ(folder + "/enc_aacplus.so", GetPrefString("audioenc.aacplus.path"));
    // The definitions are loaded once for the suite: the old default goes back for the other tests.
    ASSERT_TRUE(SetPrefDefault("audioenc.aacplus.path", "enc_aacplus.so"));
}

// A reader that drains output "-" while the samples go in gets every frame, the tail too.
TEST_F(AacPlusStandIn, DashOutputComesBackThroughReadOutput) {
    std::unique_ptr<CAudioEncoder> encoder = Make();
    ASSERT_TRUE(encoder->Open("-", task, nullptr));
    std::string received;
    std::thread reader([&] {
        char buffer[1024];
        for (int n; (n = encoder->ReadOutput(buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
    });
    const int frames = 44100;
    const std::string samples = Tone(frames, 2);
    EXPECT_EQ(static_cast<int>(samples.size()), encoder->WriteAudio(samples.data(), static_cast<int>(samples.size())));
    encoder->Finish(0);
    encoder->Close();
    // The reader's loop ends only when ReadOutput has nothing more to give, so it is joined after
    // Finish and Close; joined earlier it could wait for ever. The received bytes need no lock
    // because they are read only after this.
    reader.join();
    // One second and the delay are 45124 samples, which take at least 45 frames, as 44 hold 45056.
    const int adts = AdtsFrames(received);
    EXPECT_GE(adts * 1024, frames + 1024) << adts;
    EXPECT_FALSE(FileExist("-"));
}

}  // namespace
