// The audio encoder base and families over the program's preference
// definitions: the factory's classes and names, the estimates and bounds read
// from a small codec definition document, the user's own command line, the
// console progress and the keys that outside clients may never set.
#include "core/tools/codec_defs.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/prefs/prefs.h"
#include "core/prefs/protected_prefs.h"
#include "core/tasks/task.h"
#include "encoders/audio_encoder_families.h"
#include "tests/core/host_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

namespace {

const std::string kData = VELQ_SOURCE_DIR "/data/";

// The entries differ in what they leave out: LAME has bounds but a bitrate of 0, Vorbis takes its
// bitrate from a preference, and FLAC has neither a program path nor a bitrate.
const char* kCodecFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<kzcodecs><codecs><audio>
  <encoder name="LAME">
    <path>lame</path>
    <bitrate min="32" max="320">0</bitrate>
    <samplerate max="48000"/>
    <arg>--quiet</arg>
  </encoder>
  <encoder name="Vorbis">
    <path>sh</path>
    <verinfo arg="-c &quot;echo noise; echo Tool 1.2; echo cut here; echo more&quot;" end="Tool" begin="cut"/>
    <bitrate key="audioenc.vorbis.bitrate" ratio="2" offset="1"/>
  </encoder>
  <encoder name="FLAC"><arg>-s</arg></encoder>
</audio></codecs></kzcodecs>)";

class AudioEncoders : public ::testing::Test {
protected:
    // Both loads run once, before the first test, and the tests share the result. A test must
    // therefore undo its own preference changes, which Set and TearDown do for it.
    static void SetUpTestSuite() {
        ASSERT_EQ(0, ThePrefs().LoadDefinitions((kData + "kzcore.xml").c_str(), "VelquarionPrefs"));
        ASSERT_EQ(0, LoadCodecDefs(true, kCodecFixture, std::strlen(kCodecFixture)));
    }
    static void TearDownTestSuite() { ThePrefs().Clear(); }
    void Set(const char* key, const char* value) {
        ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key << "=" << value;
        changed.push_back(key);
    }
    void TearDown() override {
        for (const char* key : changed) ThePrefs().Revert(key);
    }
    std::vector<const char*> changed;
};

struct FactoryCase {
    int type;
    const char* name;
    const std::type_info& type_info;
};

TEST_F(AudioEncoders, FactoryMakesEachTypesClassNamedAfterItsItem) {
    const FactoryCase cases[] = {
        {0, "LAME", typeid(CLameMP3)},           {1, "Vorbis", typeid(CVorbis)},
        {2, "Nero AAC", typeid(CNeroEncoder)},   {3, "FAAC", typeid(CFaac)},
        {5, "QuickTime AAC", typeid(CAudioEncoder)}, {8, "Helix MP3", typeid(CHelixMP3)},
        {9, "Fraunhofer MP3", typeid(CFIISMP3)}, {18, "MP3HD", typeid(CFIISMP3)},
        {11, "Speex", typeid(CSpeex)},           {12, "AMR", typeid(CAmr)},
        {13, "FFmpeg", typeid(CFFmpegAudioEncoder)}, {16, "FLAC", typeid(CAudioEncoder)},
        {20, "ALS", typeid(CAudioEncoder)},      {24, "Command Line", typeid(CGeneric)},
        {26, "TwoLAME", typeid(CAudioEncoder)},  {27, "Opus", typeid(CAudioEncoder)},
        // No item: no name, so no entry is ever looked up under a made-up one.
        {99, "", typeid(CAudioEncoder)},         {-1, "", typeid(CAudioEncoder)},
    };
    for (const FactoryCase& c : cases) {
        std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(c.type);
        ASSERT_NE(nullptr, encoder);
        EXPECT_EQ(c.type_info, typeid(*encoder)) << c.type;
        EXPECT_STREQ(c.name, encoder->GetName()) << c.type;
        EXPECT_STREQ(c.name, encoder->log.tag) << c.type;
        EXPECT_TRUE(encoder->IsAudioEncoder());
        EXPECT_EQ(0u, encoder->flags);
    }
}

// Without an entry the queries fall back: 128 for the bitrate, 0 for the range, 96000 Hz accepted
// and an empty version text. Prepare and Open fail, and Open must leave no process.
TEST_F(AudioEncoders, UnnamedEncoderHasNoEntry) {
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(-1);
    EXPECT_FALSE(encoder->Prepare(nullptr));
    EXPECT_EQ(128, encoder->GetBitrate(nullptr));
    EXPECT_EQ(0u, encoder->GetBitrateRange());
    EXPECT_TRUE(encoder->IsSampleRateSupported(96000));
    EXPECT_EQ("", encoder->GetVersionInfo(nullptr));
    EXPECT_FALSE(encoder->Open("out.mp3", nullptr, nullptr));
    EXPECT_EQ(nullptr, encoder->process);
}

TEST_F(AudioEncoders, EntryGivesTemplateEstimateAndBounds) {
    std::unique_ptr<CAudioEncoder> lame = CreateAudioEncoder(16);  // "FLAC", the base class
    ASSERT_TRUE(lame->Prepare(nullptr));
    // The entry has no path, so the template is an empty program name followed by a blank and the
    // arg text.
    EXPECT_EQ(" -s", lame->commandText);
    EXPECT_EQ(128, lame->GetBitrate(nullptr));  // no bitrate node
    EXPECT_EQ(0u, lame->GetBitrateRange());

    // The factory would make the LAME and Vorbis classes, which may estimate for themselves.
    // Setting the name on a plain CAudioEncoder reads the same entries through the base class.
    CAudioEncoder plain;
    plain.name = "LAME";
    EXPECT_EQ(128, plain.GetBitrate(nullptr));  // a bitrate of 0
    // The maximum sits in the upper 16 bits and the minimum in the lower 16, so 32 to 320 is 320 *
    // 65536 + 32 = 20971552.
    EXPECT_EQ((320u << 16) | 32u, plain.GetBitrateRange());
    EXPECT_FALSE(plain.IsSampleRateSupported(96000));
    EXPECT_TRUE(plain.IsSampleRateSupported(8000));

    plain.name = "Vorbis";
    // The entry's ratio and offset turn the setting into the estimate: 100 * 2 + 1 = 201.
    Set("audioenc.vorbis.bitrate", "100");
    EXPECT_EQ(201, plain.GetBitrate(nullptr));
    // The "end" attribute starts the version text, "begin" cuts it.
    EXPECT_EQ("Tool 1.2\n", plain.GetVersionInfo(nullptr));

    plain.name = "Speex";  // no entry
    EXPECT_FALSE(plain.Prepare(nullptr));
    EXPECT_TRUE(plain.IsSampleRateSupported(1));
}

// Settings are applied in the order listed, and each row needs at least one, because the failure
// message reads the first.
struct EstimateCase {
    int type;
    std::vector<std::pair<const char*, const char*>> settings;
    int bitrate;
    uint32_t range;  // 0: not checked
};

TEST_F(AudioEncoders, FamilyEstimates) {
    // Some rows show how a setting is brought to whole kbit/s: 128000 becomes 128, and 4.75 and
    // 23.85 kbps lose their fractions to give 4 and 23. For FFmpeg a setting of 200 becomes 192
    // with MP3 and AC-3 but stays 200 with LC-AAC, and 100 becomes 96 with MP2.
    const EstimateCase cases[] = {
        {0, {{"audioenc.lame.mode", "VBR"}, {"audioenc.lame.quality", "2"}}, 264, 0},
        {0, {{"audioenc.lame.mode", "CBR"}, {"audioenc.lame.bitrate", "192"}}, 192, 0},
        {1, {{"audioenc.vorbis.mode", "VBR"}, {"audioenc.vorbis.quality", "301"}}, 150, 0},
        {2, {{"audioenc.nero.quality", "100"}, {"overall.audio.format", "HE-AAC V2"}}, 104, 0},
        {2, {{"audioenc.nero.quality", "100"}, {"overall.audio.format", "LC-AAC"}}, 200, 0},
        {2, {{"audioenc.nero.quality", "100"}, {"overall.audio.format", "HE-AAC"}}, 112, 0},
        {2, {{"audioenc.nero.mode", "CBR"}, {"audioenc.nero.bitrate", "96"}}, 96, 0},
        {3, {{"audioenc.faac.quality", "150"}}, 150, 0},
        {8, {{"audioenc.helixmp3.mode", "VBR"}}, 0, 0},
        {9, {{"audioenc.fraunhofer.bitrate", "128000"}}, 128, 0},
        {9, {{"audioenc.fraunhofer.mode", "VBR 3"}}, 112, 0},
        {11, {{"audioenc.speex.mode", "ABR"}, {"audioenc.speex.bitrate", "16"}}, 16, 0},
        {12, {{"audioenc.amr.modenb", "4.75 kbps"}}, 4, 0},
        {12, {{"audioenc.amr.codec", "AMR-WB"}, {"audioenc.amr.modewb", "23.85 kbps"}}, 23, 0},
        {13, {{"audioenc.ffmpeg.bitrate", "200"}, {"overall.audio.format", "MP3"}}, 192, (320u << 16) | 32},
        {13, {{"audioenc.ffmpeg.bitrate", "200"}, {"overall.audio.format", "AC-3"}}, 192, (640u << 16) | 32},
        {13, {{"audioenc.ffmpeg.bitrate", "200"}, {"overall.audio.format", "LC-AAC"}}, 200, (576u << 16) | 32},
        {13, {{"audioenc.ffmpeg.bitrate", "100"}, {"overall.audio.format", "MP2"}}, 96, (384u << 16) | 32},
    };
    for (const EstimateCase& c : cases) {
        for (const auto& [key, value] : c.settings) Set(key, value);
        std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(c.type);
        EXPECT_EQ(c.bitrate, encoder->GetBitrate(nullptr)) << c.type << " " << c.settings[0].second;
        if (c.range) {
            EXPECT_EQ(c.range, encoder->GetBitrateRange()) << c.type;
        }
        // Reverting by hand puts the row's keys back, so that a mode or format set here can't
        // reach the next row. Clearing the list then keeps the fixture's own TearDown from
        // reverting the same keys again.
        TearDown();
        changed.clear();
    }
    // A range of 0 means unchecked in the table, so the format that must give exactly 0 is tested
    // here.
    Set("overall.audio.format", "FLAC");
    EXPECT_EQ(0u, CreateAudioEncoder(13)->GetBitrateRange());
}

struct GenericCase {
    const char* stdinFed;
    const char* console;
    const char* pcm;
    uint32_t flags;
};

// Three settings decide the flags. A tool not fed through stdin gets ReadsSource, a console
// setting of false gives CaptureConsole, and the PCM option gives RawPcm only when the tool is fed
// through stdin.
TEST_F(AudioEncoders, GenericEncoderFollowsItsOptionPage) {
    const GenericCase cases[] = {
        {"true", "false", "false", CaptureConsole},
        {"true", "false", "true", CaptureConsole | RawPcm},  // bare samples, as the page promises
        {"true", "true", "true", RawPcm},
        {"false", "true", "false", ReadsSource},
        {"false", "false", "true", ReadsSource | CaptureConsole},  // reading the file itself, no samples at all
    };
    Set("audioenc.cli.command", "mytool \"$(SourceFile)\" -o \"$(DestFileAudio)\"");
    Set("audioenc.cli.fileext", "xyz");
    for (const GenericCase& c : cases) {
        // All three keys are set again for each row, so nothing from the row before remains and no
        // revert is needed in between.
        Set("audioenc.cli.stdin", c.stdinFed);
        Set("overall.ui.console", c.console);
        Set("audioenc.cli.pcm", c.pcm);
        std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(24);
        encoder->flags = RawPcm | ReadsSource | CaptureConsole;  // Prepare decides every bit anew
        ASSERT_TRUE(encoder->Prepare(nullptr));
        EXPECT_EQ(c.flags, encoder->flags) << c.stdinFed << c.console << c.pcm;
        EXPECT_EQ("mytool \"$(SourceFile)\" -o \"$(DestFileAudio)\"", encoder->commandText);
        EXPECT_STREQ("xyz", encoder->GetExtension());
        EXPECT_EQ("", encoder->GetVersionInfo(nullptr));
    }
}

TEST_F(AudioEncoders, ThreadCountFollowsTheAffinityMask) {
    // The processor count belongs to the shared engine host, so it is put back at the end for the
    // tests that follow.
    const int saved = GetEngineHost().processorCount;
    GetEngineHost().processorCount = 2;
    CAudioEncoder encoder;
    EXPECT_EQ(2, encoder.GetThreadCount());
    // 5 is binary 101, processors 0 and 2. With a count of 2 there is no processor 2, so one
    // thread remains; 3 is binary 11 and gives two.
    Set("overall.audio.encAffinity", "5");
    EXPECT_EQ(1, encoder.GetThreadCount());
    Set("overall.audio.encAffinity", "3");
    EXPECT_EQ(2, encoder.GetThreadCount());
    GetEngineHost().processorCount = saved;
}

// A real child prints the console text; UpdateProgress reads the percentage from it.
TEST_F(AudioEncoders, ConsoleProgressSetsThePosition) {
    CAudioEncoder encoder;
    encoder.flags = CaptureConsole;
    // The number next to the percent sign counts, not the 12 before it. The sleep of one second
    // keeps the two texts apart, so that one UpdateProgress call meets the percentage and the next
    // a text without one.
    ASSERT_TRUE(encoder.Open("out", nullptr, "sh -c \"echo frame 12 37.5% done; sleep 1; echo no percent; sleep 0.3\""));
    AudioProgress progress;
    // The duration is in milliseconds and the position in seconds: 37.5% of 8000 is 3000 ms, so
    // 3.0 is expected.
    progress.duration = 8000;
    EXPECT_TRUE(encoder.UpdateProgress(&progress));
    EXPECT_FLOAT_EQ(3.0f, progress.position);
    EXPECT_TRUE(encoder.UpdateProgress(&progress));
    EXPECT_FLOAT_EQ(3.0f, progress.position);  // text without '%' leaves it
    EXPECT_FALSE(encoder.UpdateProgress(&progress));  // the tool has ended
    encoder.Finish(0);
    encoder.Close();
}

TEST_F(AudioEncoders, OpenPipesTheOutputOrShowsTheCommand) {
    HostRecorder host;
    SetHostCallback(&HostRecorder::Callback);
    CAudioEncoder encoder;
    ASSERT_TRUE(encoder.Open("-", nullptr, "sleep 2"));  // streaming: the encoded audio on standard output
    // With "-" as output the encoder holds a descriptor for the tool's standard output, and the
    // host is sent no command line. With a file name, as in the next block, it is the other way
    // round.
    EXPECT_GE(encoder.process->GetStdoutFd(), 0);
    EXPECT_TRUE(host.Texts(HostEvent::CommandLine).empty());
    encoder.Close();

    ASSERT_TRUE(encoder.Open("/tmp/out.mp3", nullptr, "sleep 2"));
    EXPECT_LT(encoder.process->GetStdoutFd(), 0);
    EXPECT_EQ(std::vector<std::string>{"sleep 2"}, host.Texts(HostEvent::CommandLine));
    encoder.Close();

    // A tool fed through its input that ends at once has not started well...
    EXPECT_FALSE(encoder.Open("/tmp/out.mp3", nullptr, "true"));
    EXPECT_EQ(nullptr, encoder.process);
    // ...but the Fraunhofer start does not look, and leaves it to the writes.
    std::unique_ptr<CAudioEncoder> fraunhofer = CreateAudioEncoder(9);
    EXPECT_TRUE(fraunhofer->Open("-", nullptr, "true"));
    // Even with "-" as output, this family opens no pipe for standard output.
    EXPECT_LT(fraunhofer->process->GetStdoutFd(), 0);
    fraunhofer->Close();
    SetHostCallback(nullptr);
}

// Keys are matched without regard to case. The word path counts at the start or end of the last
// part, as in path10bit or decoderPath, while command, options and ini appear here as the whole
// last part. A null or empty key is not protected.
TEST(ProtectedPrefKeys, ProgramsCommandsAndOptionsAreProtected) {
    const std::pair<const char*, bool> cases[] = {
        {"audioenc.lame.path", true},       {"AUDIOENC.LAME.PATH", true},
        {"videoenc.x264.path10bit", true},  {"videoenc.xvid.path_sse3", true},
        {"audioenc.wavpack.decoderPath", true}, {"overall.preview.extPlayerPath", true},
        {"audioenc.cli.command", true},     {"Audioenc.CLI.Command", true},
        {"videoenc.x264.options", true},    {"muxer.mp4box.OPTIONS", true},
        {"audioenc.lame.bitrate", false},   {"audioenc.cli.fileext", false},
        {"overall.audio.format", false},    {"", false},
        {"muxer.atom.ini", true},           {"muxer.atom.enabled", false},
        {nullptr, false},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(expected, IsProtectedPrefKey(key)) << (key ? key : "null");
}

}  // namespace
