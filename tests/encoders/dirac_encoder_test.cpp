// The Dirac encoder against a fake library of the tests' own (the library is
// not packaged here): the context it is given with and without the custom
// preset, every picture the library has ready written, the end of the
// sequence written once, and a library that is missing, unfit or failing.
#include "encoders/dirac_encoder.h"
#include "kzcommon/file_utils.h"
#include "tests/encoders/in_process_encoder_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TextFn = const char* (*)();
using LiveFn = int (*)();
using ResetFn = void (*)(const char* script, int initSucceeds);

// One 4:2:0 picture: 3072 bytes of luma and 1536 of chroma make 4608, the size in the expected
// texts below.
constexpr int kFrameBytes = 64 * 48 * 3 / 2;

// The tests and the encoder open the same library path and so share one loaded copy. That lets the
// fixture script the library's answers, then read the calls, the context and the number of live
// encoders the encoder left behind. The handle is a member, so those can still be read after the
// encoder has closed.
class FakeDiracLibrary : public InProcessEncoders {
protected:
    void SetUp() override {
        InProcessEncoders::SetUp();
        // Checked first because Reset calls straight through this pointer.
        ASSERT_NE(nullptr, fake.Get<ResetFn>("fake_dirac_reset"));
        Reset("", 1);
        Set("videoenc.dirac.path", VELQ_FAKE_DIRAC_LIBRARY);
        job.format = VideoFormat{0, 64, 48, 'p', 30000, 1001, 1, 1, 0};
        output = dir.file("out.drc");
    }
    void Reset(const char* script, int initSucceeds) { fake.Get<ResetFn>("fake_dirac_reset")(script, initSucceeds); }
    std::string Calls() const { return fake.Get<TextFn>("fake_dirac_calls")(); }
    std::string Context() const { return fake.Get<TextFn>("fake_dirac_context")(); }
    int LiveEncoders() const { return fake.Get<LiveFn>("fake_dirac_live_encoders")(); }
    // Opened and started as the job does it.
    void Start(CDirac& encoder) {
        // The format has to be known before Open, since Open hands the picture's size and rate to
        // the library.
        ASSERT_TRUE(encoder.SetVideoFormat(&job.format, nullptr));
        ASSERT_TRUE(encoder.Open(&job));
        ASSERT_TRUE(encoder.Prepare(&job));
        ASSERT_STREQ("$(DestFile)", encoder.GetCommandLine());
        // The template is the destination file alone, so the bare path is what the job's expansion
        // would give.
        ASSERT_TRUE(encoder.Run(output.c_str()));
    }
    std::string Written() const {
        std::string text;
        LoadTextFile(output.c_str(), text);
        return text;
    }

    StandInHandle fake{VELQ_FAKE_DIRAC_LIBRARY};
    std::string output;
    const std::string frame = std::string(kFrameBytes, 'f');
};

TEST_F(FakeDiracLibrary, EncodesEveryPictureAndEndsTheSequenceOnce) {
    // One element names std::pair so that the list's type can be deduced; the others are converted
    // to it. The values differ from one another where they can, so two swapped settings would show
    // in the context text.
    for (const auto& [key, value] :
         {std::pair{"videoenc.dirac.qf", "6.5"}, {"videoenc.dirac.lossless", "1"}, {"videoenc.dirac.L1_sep", "4"},
          {"videoenc.dirac.num_L1", "9"}, {"videoenc.dirac.xblen", "16"}, {"videoenc.dirac.yblen", "20"},
          {"videoenc.dirac.xbsep", "10"}, {"videoenc.dirac.ybsep", "12"}, {"videoenc.dirac.cpd", "40"},
          {"videoenc.dirac.multi_quants", "1"}, {"videoenc.dirac.spartition", "1"}, {"videoenc.dirac.wlt_depth", "5"}})
        Set(key, value);
    // A longer stream from before is emptied first.
    ASSERT_EQ(0, SaveTextFile(output.c_str(), std::string(5000, 'x')));
    CDirac encoder;
    EXPECT_EQ(static_cast<uint32_t>(VideoEncNoConsole), encoder.flags);
    EXPECT_STREQ("Dirac", encoder.GetName());
    EXPECT_STREQ("Dirac", encoder.GetFormats());
    EXPECT_STREQ("drc", encoder.GetExtension());
    // Container 0, the bare stream, is accepted, while 5 is refused; audio is refused too.
    EXPECT_TRUE(encoder.SetContainer(0));
    EXPECT_FALSE(encoder.SetContainer(5));
    EXPECT_FALSE(encoder.WriteAudioHeader(WavHeader{}));
    Start(encoder);
    EXPECT_EQ("64x48 chroma=2 rate=30000/1001 qf=6.5 lossless=1 L1_sep=4 num_L1=9 block=16x20 sep=10x12 cpd=40 "
              "multi_quants=1 spartition=1 depth=5",
              Context());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(kFrameBytes, encoder.WriteVideo(frame.data(), kFrameBytes));
    // The argument tells the streams apart: 0 is video and 1 is audio. Only the end of the video
    // may end the sequence.
    encoder.Finish(1);
    EXPECT_EQ("context_init 0\ninit 0\n", Calls()) << "Finish(1) ends nothing";
    encoder.Finish(0);
    // A repeated Finish(0) and the Close after it must not write a second end.
    encoder.Finish(0);
    encoder.Close();
    EXPECT_EQ("context_init 0\ninit 0\nend_sequence\nclose\n", Calls());
    const std::string picture = " " + std::to_string(kFrameBytes) + "\n";
    // The whole file is compared, so any of the 5000 old bytes left behind would fail here.
    EXPECT_EQ("PICTURE 1" + picture + "PICTURE 2" + picture + "PICTURE 3" + picture + "END 3\n", Written());
    EXPECT_EQ(0, LiveEncoders());
}

// The stored qf of 6.5 and L1_sep of 4 must not reach the library: the context keeps 4.5 and 103.
// The preset's number goes to context_init as 3, where the custom settings above gave 0.
TEST_F(FakeDiracLibrary, APresetKeepsItsOwnTuning) {
    Set("videoenc.dirac.preset", "3");
    Set("videoenc.dirac.qf", "6.5");
    Set("videoenc.dirac.L1_sep", "4");
    CDirac encoder;
    Start(encoder);
    // The picture's size, 4:2:0 and rate whatever the preset; the rest is the preset's.
    EXPECT_EQ("64x48 chroma=2 rate=30000/1001 qf=4.5 lossless=0 L1_sep=103 num_L1=0 block=0x0 sep=0x0 cpd=0 "
              "multi_quants=0 spartition=0 depth=203",
              Context());
    EXPECT_EQ("context_init 3\ninit 0\n", Calls());
}

// Each letter of a script is one answer of the library to a picture. "ppn" gives two pictures and
// then no more, so both are written in one WriteVideo call. "n" gives nothing yet, which still
// counts as the whole frame taken. In "pe" the picture before the error is kept although the call
// returns -1.
TEST_F(FakeDiracLibrary, WritesWhatTheLibraryHasReady) {
    const struct {
        const char* script;
        int result;
        const char* written;  // the end of the sequence still follows a failure
    } cases[] = {
        {"n", kFrameBytes, "END 0\n"},
        {"ppn", kFrameBytes, "PICTURE 1 4608\nPICTURE 2 4608\nEND 2\n"},
        {"pe", -1, "PICTURE 1 4608\nEND 1\n"},
        {"z", -1, "END 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Reset starts the answers and the records afresh, and Start empties the output file, so a
        // row sees only its own results.
        Reset(c.script, 1);
        CDirac encoder;
        Start(encoder);
        EXPECT_EQ(c.result, encoder.WriteVideo(frame.data(), kFrameBytes));
        encoder.Finish(0);
        encoder.Close();
        EXPECT_EQ(c.written, Written());
        EXPECT_EQ(0, LiveEncoders());
    }
}

// The first two rows fail before any entry is called, so their call text is empty. The third gets
// as far as init, which refuses. After each failure WriteVideo gives -1, and Finish and Close add
// no calls.
TEST_F(FakeDiracLibrary, LibraryMissingUnfitOrRefusingHoldsNothing) {
    const struct {
        const char* path;  // null: the fake
        int initSucceeds;
        const char* logged;
        const char* calls;
    } cases[] = {
        {"/no/such/libdirac_encoder.so", 1, "/no/such/libdirac_encoder.so cannot be loaded", ""},
        {VELQ_FAKE_APE_LIBRARY, 1, "is not a version this program can use", ""},  // a library without the entries
        {nullptr, 0, "Dirac does not accept the settings", "context_init 0\ninit 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        Reset("", c.initSucceeds);
        // The log is emptied so that a message from an earlier row cannot satisfy this one.
        host.Clear();
        Set("videoenc.dirac.path", c.path ? c.path : VELQ_FAKE_DIRAC_LIBRARY);
        CDirac encoder;
        // Setting the format needs no library; loading it is Open's work, and the failure shows
        // there.
        ASSERT_TRUE(encoder.SetVideoFormat(&job.format, nullptr));
        EXPECT_FALSE(encoder.Open(&job));
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_EQ(-1, encoder.WriteVideo(frame.data(), kFrameBytes));
        encoder.Finish(0);
        encoder.Close();
        EXPECT_EQ(c.calls, Calls()) << "a Close after a failed Open touches no library";
        EXPECT_EQ(0, LiveEncoders());
    }
}

// Open succeeds, so a library encoder exists when Run fails for want of the folder. Close still
// has to release it.
TEST_F(FakeDiracLibrary, OutputThatCannotBeCreatedFailsTheStart) {
    CDirac encoder;
    ASSERT_TRUE(encoder.SetVideoFormat(&job.format, nullptr));
    ASSERT_TRUE(encoder.Open(&job));
    EXPECT_FALSE(encoder.Run(dir.file("no folder/out.drc").c_str()));
    encoder.Close();
    EXPECT_EQ(0, LiveEncoders());
}

}  // namespace
