// The Monkey's Audio decoder source against the fake library of the tests'
// own (no such library exists here): the file's format in the header, reads
// in whole blocks, seeking by the library's clock, decoding errors logged
// while the samples go on, the scan's description, and a library that is
// missing or unfit or a file it cannot open.
#include "core/host/core_strings.h"
#include "core/host/host_event.h"
#include "core/job/transcode_job.h"
#include "kzcommon/file_utils.h"
#include "sources/ape_decoder.h"
#include "tests/core/host_recorder.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/temp_dir.h"

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Opened beside the decoder's own load of it: the same instance, so its recordings are the decoder's calls.
class FakeApeLibrary {
public:
    // When the library cannot be opened the handle is null and no error is raised here; the
    // fixture's SetUp finds out by asking for an entry.
    FakeApeLibrary() : handle_(dlopen(VELQ_FAKE_APE_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
    // Gives back this object's own reference; a decoder that still has the library open keeps it
    // loaded.
    ~FakeApeLibrary() {
        if (handle_) dlclose(handle_);
    }
    // The caller names the exact pointer type of the entry, and nothing checks it. The result is
    // null without a library or without that name, and the helpers below call it unchecked, so
    // they need the check in SetUp to have passed.
    template <typename Function>
    Function Get(const char* name) const {
        return reinterpret_cast<Function>(handle_ ? dlsym(handle_, name) : nullptr);
    }
    // With 0 the library passes the decoder's version check; with 1 it is turned down as unfit.
    void Reset(int compatibility) const { Get<void (*)(int, int)>("fake_ape_reset")(compatibility, 0); }
    // Copies the recorded calls into a string, one per line, such as "GetData 4".
    std::string Calls() const { return Get<const char* (*)()>("fake_ape_calls")(); }
    // Counts the decompressors created and not yet destroyed, which is how the tests notice one
    // left behind by Close or by a failed open.
    int Live() const { return Get<int (*)()>("fake_ape_live_decompressors")(); }
    void SetDecodeResult(int result) const { Get<void (*)(int)>("fake_ape_set_decode_result")(result); }

private:
    void* handle_;
};

// Connects three observers: the fake library records what the decoder asks for, the host recorder
// collects log lines, and the temporary folder holds the made-up files.
class ApeDecoderTest : public SourceTest {
protected:
    // Loaded once for all tests, because several of them look for the wording of messages in the
    // log.
    static void SetUpTestSuite() {
        char languages[256] = {};
        CoreStrings().Load(VELQ_SOURCE_DIR "/data/lang.xml", "kzcore", 0, languages, sizeof languages);
    }
    void SetUp() override {
        SourceTest::SetUp();
        SetHostCallback(HostRecorder::Callback);
        // Checked before Reset, which would otherwise call through a null pointer.
        ASSERT_NE(nullptr, fake.Get<void*>("fake_ape_reset"));
        fake.Reset(0);
        Set("audioenc.ape.path", VELQ_FAKE_APE_LIBRARY);
    }
    void TearDown() override {
        // Taken off before the fixture goes away, so that no late event is sent to its recorder.
        SetHostCallback(nullptr);
        SourceTest::TearDown();
    }
    // The assertion leaves this helper only; the test is marked as failed but carries on.
    void Set(const char* key, const char* value) { ASSERT_TRUE(ThePrefs().SetFromText(key, value)) << key; }
    // A file in the fake's layout: 1000 Hz mono 16-bit (2-byte blocks), seconds long, block i holding i.
    std::string FakeFile(int seconds) {
        std::string samples;
        // Low byte first: block 1000 is E8 03. Two bytes hold values up to 65535, so in a longer
        // file the numbers start again at 0 with block 65536; a test that reads them back has to
        // stay below that.
        for (int i = 0; i < seconds * 1000; ++i) samples += {static_cast<char>(i & 0xFF), static_cast<char>(i >> 8)};
        const std::string path = dir.file("song.ape");
        EXPECT_EQ(0, SaveTextFile(path.c_str(), "FAKEAPE tag=1 channels=1 rate=1000 align=2 bits=16\n" + samples));
        return path;
    }
    // Queues the file as a task and hands over the job. The job is a member of the fixture, so the
    // decoder's pointer to it stays good after this returns.
    bool Open(CAPEDecoder& decoder, const std::string& path) {
        Task* task = Queue(path.c_str(), 0);
        job.task = task;
        return decoder.Open(&job);
    }
    // Looks for a part of a line, since the log text may have more around it.
    bool Logged(const std::string& part) const {
        const std::vector<std::string> lines = host.Texts(HostEvent::LogLine);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    // Declared first and so destroyed last, after the recorder, the folder and the job.
    FakeApeLibrary fake;
    HostRecorder host;
    TempDir dir;
    TranscodeJob job;
};

TEST_F(ApeDecoderTest, ReadsWholeBlocksInTheFilesFormat) {
    CAPEDecoder decoder;
    ASSERT_TRUE(Open(decoder, FakeFile(3)));
    EXPECT_EQ(1000u, decoder.header.sampleRate);
    EXPECT_EQ(1, decoder.header.channels);
    EXPECT_EQ(2, decoder.header.blockAlign);
    decoder.SetRange(&job);
    char buffer[4096];
    // 9 bytes of 2-byte blocks: the library is asked for 4.
    ASSERT_EQ(8, decoder.ReadAudio(buffer, 9));
    EXPECT_NE(std::string::npos, fake.Calls().find("GetData 4\n"));
    // Starts with the 8 bytes already read, so that the sum below is the whole file: 3 seconds of
    // 1000 blocks of 2 bytes are 6000.
    long long total = 8;
    for (int got; (got = decoder.ReadAudio(buffer, sizeof buffer)) > 0;) total += got;
    EXPECT_EQ(6000, total);
    // The end is lasting: another read after the loop answers -1 again.
    EXPECT_EQ(-1, decoder.ReadAudio(buffer, sizeof buffer));
    decoder.Close();
    EXPECT_EQ(0, fake.Live());
}

TEST_F(ApeDecoderTest, SeeksByTheLibrarysClockAndReadsOnFromThere) {
    CAPEDecoder decoder;
    // 70 seconds put the target of 60000 ms inside the file, and its block number still fits the
    // two bytes.
    ASSERT_TRUE(Open(decoder, FakeFile(70)));
    const int reached = decoder.Seek(60000);
    // The place reached may differ from the one asked for by up to 200 ms; what must be exact is
    // that the returned time matches the next sample.
    EXPECT_LE(std::abs(reached - 60000), 200);
    char block[2];
    ASSERT_EQ(2, decoder.ReadAudio(block, 2));
    // The casts prevent sign extension: 60000 is stored as 60 EA, and EA as a signed char would
    // make the result negative.
    const int sample = static_cast<unsigned char>(block[0]) | static_cast<unsigned char>(block[1]) << 8;
    EXPECT_EQ(reached, sample);  // 1000 Hz: the block number is the millisecond
    EXPECT_EQ(-1, decoder.Seek(-5));
}

TEST_F(ApeDecoderTest, DecodingErrorIsLoggedAndTheSamplesGoOn) {
    CAPEDecoder decoder;
    ASSERT_TRUE(Open(decoder, FakeFile(1)));
    // Set after the open, so the error appears while reading and not while the file is being
    // opened.
    fake.SetDecodeResult(1);
    char buffer[100];
    // The full 100 bytes are still delivered; the error shows up in the log and not in the return
    // value.
    EXPECT_EQ(100, decoder.ReadAudio(buffer, sizeof buffer));
    EXPECT_TRUE(Logged("Decompression error"));
}

TEST_F(ApeDecoderTest, ScanDescribesTheFile) {
    Task* task = Queue(FakeFile(2).c_str(), 0);
    ASSERT_TRUE(ProbeApeTask(task));
    ASSERT_EQ(1u, task->audioStreams.size());
    const AudioStreamInfo& audio = task->audioStreams[0];
    EXPECT_EQ(1000, audio.sampleRate);
    EXPECT_EQ(16, audio.sampleBits);
    EXPECT_EQ(1, audio.channels);
    // 1000 samples of 16 bits in one channel are 16000 bits per second, the uncompressed rate.
    EXPECT_EQ(16000, audio.bitrate);
    EXPECT_EQ(2000, task->duration);
    EXPECT_STREQ("APE", task->container.str());
    EXPECT_STREQ("Monkey's Audio", audio.codec.str());
    // The scan must destroy its own decompressor, as nobody else holds it.
    EXPECT_EQ(0, fake.Live());
}

TEST_F(ApeDecoderTest, MissingOrUnfitLibraryOrFileFailsWithItsReason) {
    const std::string good = FakeFile(1);
    const std::string notApe = dir.file("other.ape");
    ASSERT_EQ(0, SaveTextFile(notApe.c_str(), "RIFF...."));
    // Each row breaks one thing: a path that does not exist, a library without the needed entries,
    // a compatibility answer that is refused, and a file in another format. The log must name that
    // cause.
    const struct {
        const char* library;  // null: the fake
        int compatibility;
        std::string file;
        std::string logged;
    } cases[] = {
        {"/no/such/libMAC.so", 0, good, "/no/such/libMAC.so cannot be loaded"},
        {VELQ_AACPLUS_STAND_IN, 0, good, "is not a version this program can use"},  // a library without the entries
        {nullptr, 1, good, "is not a version this program can use"},
        {nullptr, 0, notApe, "Error opening APE file " + notApe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        fake.Reset(c.compatibility);
        // Two rows expect the same message, so a line left from the row before could hide a
        // missing one.
        host.Clear();
        Set("audioenc.ape.path", c.library ? c.library : VELQ_FAKE_APE_LIBRARY);
        CAPEDecoder decoder;
        EXPECT_FALSE(Open(decoder, c.file));
        EXPECT_TRUE(Logged(c.logged));
        char buffer[8];
        // Reading from a decoder that failed to open must answer -1 and not touch a library that
        // is not there.
        EXPECT_EQ(-1, decoder.ReadAudio(buffer, sizeof buffer));
        Task* task = Queue(c.file.c_str(), 0);
        // The scan takes the same way and must fail too, leaving the task without a half-filled
        // stream.
        EXPECT_FALSE(ProbeApeTask(task));
        EXPECT_TRUE(task->audioStreams.empty());
        EXPECT_EQ(0, fake.Live());
    }
}

}  // namespace
