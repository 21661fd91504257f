// The user's own command-line audio encoder, by its option page.
#include "encoders/audio_encoder_families.h"
#include "tests/encoders/audio_encoder_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

struct GenericCase {
    const char* stdinFed;
    const char* console;
    const char* pcm;
    uint32_t flags;
};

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

}  // namespace
