// The Monkey's Audio compressor against a fake library of the tests' own
// (no such library exists here): the calls it makes and their order, the
// format record and level, the samples handed on, and the library that is
// missing or unfit.
#include "encoders/ape_encoder.h"
#include "encoders/audio_encoder_families.h"
#include "kzcommon/file_utils.h"
#include "tests/encoders/in_process_encoder_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using CallsFn = const char* (*)();
using BytesFn = long long (*)();
using LiveFn = int (*)();
using ResetFn = void (*)(int compatibility, int startResult);

// Points the encoder's library setting at the fake and opens the same library through its own
// handle, so a test can steer the fake and read back what the encoder did with it. SetUp resets
// the fake before each test. The tests then run the encoder through Open, WriteAudio and Close and
// compare the fake's list of calls, its count of live compressors and the written file.
class FakeApeLibrary : public InProcessEncoders {
protected:
    void SetUp() override {
        InProcessEncoders::SetUp();
        // Stops the test here if the entry is not found, since Reset calls it without a check.
        ASSERT_NE(nullptr, fake.Get<ResetFn>("fake_ape_reset"));
        Reset(0, 0);
        Set("audioenc.ape.path", VELQ_FAKE_APE_LIBRARY);
    }
    void Reset(int compatibility, int startResult) { fake.Get<ResetFn>("fake_ape_reset")(compatibility, startResult); }
    std::string Calls() const { return fake.Get<CallsFn>("fake_ape_calls")(); }
    int LiveCompressors() const { return fake.Get<LiveFn>("fake_ape_live_compressors")(); }

    StandInHandle fake{VELQ_FAKE_APE_LIBRARY};
};

TEST(ApeLevels, ItemsGiveTheLibrarysLevels) {
    // An item from 0 to 4 gives (item + 1) * 1000, so 2 gives 3000. Items outside that range get
    // the nearest end: -1 gives 1000 and 9 gives 5000.
    const int levels[][2] = {{0, 1000}, {1, 2000}, {2, 3000}, {3, 4000}, {4, 5000}, {-1, 1000}, {9, 5000}};
    for (const auto& level : levels) EXPECT_EQ(level[1], ApeCompressionLevel(level[0])) << level[0];
}

TEST_F(FakeApeLibrary, CompressesThroughTheLibrarysCallsInOrder) {
    Set("audioenc.ape.level", "2");
    // Six channels of 16 bits make blocks of 12 bytes, and 48000 of them per second make the
    // 576000 bytes expected in the format record.
    SetFormat(6, 48000);
    const std::string out = dir.file("song.ape");
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(AudioEncoderApe);
    EXPECT_EQ(RawPcm, encoder->flags);
    EXPECT_STREQ("ape", encoder->GetExtension());
    EXPECT_TRUE(encoder->Prepare(&job));
    ASSERT_TRUE(encoder->Open(out.c_str(), task, nullptr));
    EXPECT_TRUE(encoder->SetPriority(0));
    const std::string samples(12 * 1000, 'x');
    // Each write of 3000 bytes holds 250 whole blocks of 12 bytes.
    for (int at = 0; at < 12000; at += 3000) ASSERT_EQ(3000, encoder->WriteAudio(samples.data() + at, 3000));
    encoder->Finish(0);
    encoder->Close();
    const std::string format =
        "tag=1 channels=6 rate=48000 bytes=576000 align=12 bits=16 extra=0 max=-1 level=3000 header=none -1";
    // AddData stands here once although there were four writes; the byte count below proves that
    // all of them arrived.
    EXPECT_EQ("GetInterfaceCompatibility 3990 1 none\nCreate\nStart " + format +
                  "\nAddData\nFinish none 0 0\nDestroy\n",
              Calls());
    EXPECT_EQ(12000, fake.Get<BytesFn>("fake_ape_bytes_added")());
    std::string written;
    ASSERT_GT(LoadTextFile(out.c_str(), written), 0);
    // The fake's file starts with the format it was given, followed by the samples, which must
    // arrive unchanged.
    EXPECT_EQ("FAKEAPE " + format + "\n" + samples, written);
    EXPECT_EQ(0, LiveCompressors());
}

// The expected calls show how far each opening came. When the start is refused, the compressor
// already created must still be destroyed. That case also shows the defaults: 44100 blocks of 4
// bytes make 176400 bytes per second, at level 2000.
TEST_F(FakeApeLibrary, LibraryMissingOrUnfitFailsWithItsReason) {
    const struct {
        const char* path;  // null: the fake
        int compatibility;
        int start;
        const char* logged;
        const char* calls;
    } cases[] = {
        {"/no/such/libMAC.so", 0, 0, "/no/such/libMAC.so cannot be loaded", ""},
        {VELQ_AACPLUS_STAND_IN, 0, 0, "is not a version this program can use", ""},  // a library without the entries
        {nullptr, 1, 0, "is not a version this program can use", "GetInterfaceCompatibility 3990 1 none\n"},
        {nullptr, 0, 5, "compressor of",
         "GetInterfaceCompatibility 3990 1 none\nCreate\nStart tag=1 channels=2 rate=44100 bytes=176400 align=4 "
         "bits=16 extra=0 max=-1 level=2000 header=none -1\nDestroy\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // The fake's calls and the host's log are both cleared for each case, or an earlier case's
        // entries could satisfy or spoil its checks.
        Reset(c.compatibility, c.start);
        host.Clear();
        Set("audioenc.ape.path", c.path ? c.path : VELQ_FAKE_APE_LIBRARY);
        std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(AudioEncoderApe);
        EXPECT_FALSE(encoder->Open(dir.file("song.ape").c_str(), task, nullptr));
        EXPECT_TRUE(Logged(c.logged));
        // After a failed Open, writing must be refused and Close must still work. The calls are
        // compared after both, so neither may reach the library again.
        EXPECT_EQ(-1, encoder->WriteAudio("abcd", 4));
        encoder->Close();
        EXPECT_EQ(c.calls, Calls());
        EXPECT_EQ(0, LiveCompressors());
    }
}

}  // namespace
