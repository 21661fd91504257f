// The audio source base with the installed MPlayer as the peer. The MPlayer
// family comes later, so the test has a small source of its own that runs a
// real mplayer child: Debian's MPlayer takes its PCM output as
// file=/dev/fd/N of an inherited pipe (it has no pipe=0x... form), and with a
// float filter in the chain it writes float samples under format tag 3,
// which the base's header reader keeps.
#include "core/job/audio_source.h"
#include "core/tools/child_process.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "tests/sources/source_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class MPlayerChildTestSource : public CAudioSource {
public:
    explicit MPlayerChildTestSource(std::string path) : path_(std::move(path)) {}

    bool Open(TranscodeJob*) override {
        CreateProcessObject(NoStdHandles);
        int write = -1;
        if (!CreatePipePair(&audioDescriptor, &write)) return false;
        std::string command = QuoteArgument("mplayer") +
                              " -really-quiet -nomsgcolor -nolirc -benchmark -vo null -ao pcm:waveheader:fast:file=/dev/fd/" +
                              FormatInt(write) + " -af format=floatle " + QuoteArgument(path_);
        bool started = process->Run(command.c_str(), nullptr, {write});
        close(write);
        return started;
    }
    bool ReadHeader(TranscodeJob*) override { return ReadWavHeaderFrom(audioDescriptor); }
    void Close() override {
        DestroyProcessObject();
        CloseFd(audioDescriptor);
    }

private:
    std::string path_;
};

using AudioSourcesOnMPlayer = SourceTest;

TEST_F(AudioSourcesOnMPlayer, FloatSamplesThroughADescriptorPathWithATestSourceOnMPlayer) {
    VELQ_REQUIRE_TOOL("mplayer");
    VELQ_REQUIRE_TOOL("ffmpeg");
    TempDir dir;
    std::string clip = dir.file("tone.wav");
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2", clip})
                     .exitCode);
    MPlayerChildTestSource source(clip);
    ASSERT_TRUE(source.Open(nullptr));
    ASSERT_TRUE(source.ReadHeader(nullptr));
    EXPECT_EQ(kWavFormatFloat, source.header.formatTag);
    EXPECT_EQ(8, source.header.blockAlign);
    source.SetRange(nullptr);
    std::vector<char> buffer(32768);
    std::vector<char> samples;
    for (int n; (n = source.ReadAudio(buffer.data(), int(buffer.size()))) > 0;)
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + n);
    EXPECT_EQ(44100u * 8, samples.size()) << "one second of float stereo";
    float peak = 0.0f;
    for (size_t at = 0; at + 4 <= samples.size(); at += 4) {
        float s;
        std::memcpy(&s, samples.data() + at, 4);
        peak = std::fmax(peak, std::fabs(s));
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f) << "the samples are floats, not integers";
    source.Close();
}

}  // namespace
