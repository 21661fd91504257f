// The audio encoder base with the command-line template of the user's own
// tool: a tool that fails or closes its input, a slow one, and one that reads
// the source itself.
#include "core/tasks/task.h"
#include "encoders/audio_encoder_families.h"
#include "kzcommon/file_utils.h"
#include "tests/core/job/audio_encoder_tools_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST_F(AudioEncoderTools, ToolThatFailsGivesTheTaskAnError) {
    // Cannot start: a failed Open that leaves no process behind.
    Set("audioenc.cli.command", "no-such-encoder-tool -");
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(24);
    EXPECT_TRUE(Start(*encoder).empty());
    EXPECT_EQ(nullptr, encoder->process);

    // Fails after taking its input: the task gets the audio encoder error.
    Set("audioenc.cli.command", "sh -c \"cat > /dev/null; exit 3\"");
    encoder = CreateAudioEncoder(24);
    ASSERT_FALSE(Start(*encoder).empty());
    Feed(*encoder);
    EXPECT_EQ(TaskError::AudioEncoder, task->error);
    EXPECT_EQ(TaskState::Error, task->state);
}

TEST_F(AudioEncoderTools, HeaderWriteToAToolThatClosedItsInputFails) {
    Set("audioenc.cli.command", "sh -c \"exec 0<&-; sleep 1\"");
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(24);
    ASSERT_FALSE(Start(*encoder).empty());
    EXPECT_FALSE(encoder->WriteHeader(&header));
    encoder->Finish(0);
    EXPECT_EQ(TaskError::None, task->error);
}

// A tool that writes its file only seconds after its input ended keeps it
// whole, and the user's "Raw PCM input" gets the samples without a header.
TEST_F(AudioEncoderTools, SlowToolFinishesItsFileWithBareSamples) {
    const std::string raw = dir.file("slow.raw");
    Set("audioenc.cli.command", ("sh -c \"sleep 3.5; cat > " + raw + "\"").c_str());
    Set("audioenc.cli.pcm", "true");
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(24);
    ASSERT_FALSE(Start(*encoder).empty());
    Feed(*encoder);
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_TRUE(ReadFile(raw) == samples) << GetFileBytes(raw.c_str()) << " bytes of " << samples.size();
}

// LAME reads the source itself and finishes the short clip before the start
// check: that is a good start; its console is polled until it ends.
TEST_F(AudioEncoderTools, ToolReadingTheSourceItselfIsPolled) {
    VELQ_REQUIRE_TOOL("lame");
    VELQ_REQUIRE_TOOL("ffprobe");
    Set("audioenc.cli.stdin", "false");
    Set("audioenc.cli.fileext", "mp3");
    Set("audioenc.cli.command", "lame \"$(SourceFile)\" \"$(DestFileAudio)\"");
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(24);
    const std::string output = Start(*encoder);
    ASSERT_FALSE(output.empty()) << encoder->commandText;
    EXPECT_EQ(ReadsSource | CaptureConsole, encoder->flags);
    AudioProgress progress;
    progress.duration = 1000;
    bool polling = true;
    for (int i = 0; i < 100 && polling; ++i) polling = encoder->UpdateProgress(&progress);
    EXPECT_FALSE(polling);
    EXPECT_GE(progress.position, 0.0f);
    EXPECT_LE(progress.position, 1.0f);
    encoder->Finish(0);
    encoder->Close();
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_TRUE(output.ends_with("/out/sine.mp3")) << output;
    StreamFacts facts = ProbeAudio(output);
    EXPECT_EQ("mp3", facts.codec);
    EXPECT_NEAR(1.0, facts.seconds, 0.1);
}

}  // namespace
