// The audio encoder base over the program's preference definitions: the
// template, estimate and bounds read from a small codec definition document,
// the thread count, the console progress, the output pipe.
#include "core/host/engine_host.h"
#include "core/tasks/task.h"
#include "encoders/audio_encoder_families.h"
#include "tests/core/host_recorder.h"
#include "tests/encoders/audio_encoder_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST_F(AudioEncoders, EntryGivesTemplateEstimateAndBounds) {
    std::unique_ptr<CAudioEncoder> lame = CreateAudioEncoder(16);  // "FLAC", the base class
    ASSERT_TRUE(lame->Prepare(nullptr));
    EXPECT_EQ(" -s", lame->commandText);
    EXPECT_EQ(128, lame->GetBitrate(nullptr));  // no bitrate node
    EXPECT_EQ(0u, lame->GetBitrateRange());

    CAudioEncoder plain;
    plain.name = "LAME";
    EXPECT_EQ(128, plain.GetBitrate(nullptr));  // a bitrate of 0
    EXPECT_EQ((320u << 16) | 32u, plain.GetBitrateRange());
    EXPECT_FALSE(plain.IsSampleRateSupported(96000));
    EXPECT_TRUE(plain.IsSampleRateSupported(8000));

    plain.name = "Vorbis";
    Set("audioenc.vorbis.bitrate", "100");
    EXPECT_EQ(201, plain.GetBitrate(nullptr));
    // The "end" attribute starts the version text, "begin" cuts it.
    EXPECT_EQ("Tool 1.2\n", plain.GetVersionInfo(nullptr));

    plain.name = "Speex";  // no entry
    EXPECT_FALSE(plain.Prepare(nullptr));
    EXPECT_TRUE(plain.IsSampleRateSupported(1));
}

TEST_F(AudioEncoders, ThreadCountFollowsTheAffinityMask) {
    const int saved = GetEngineHost().processorCount;
    GetEngineHost().processorCount = 2;
    CAudioEncoder encoder;
    EXPECT_EQ(2, encoder.GetThreadCount());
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
    ASSERT_TRUE(encoder.Open("out", nullptr, "sh -c \"echo frame 12 37.5% done; sleep 1; echo no percent; sleep 0.3\""));
    AudioProgress progress;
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
    EXPECT_LT(fraunhofer->process->GetStdoutFd(), 0);
    fraunhofer->Close();
    SetHostCallback(nullptr);
}

}  // namespace
