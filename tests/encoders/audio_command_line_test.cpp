// The command lines the program's codec definitions build for the audio
// encoders, from a table of settings: what each tool is told, quoted so that
// it receives exactly those values.
#include "encoders/audio_encoder_families.h"
#include "tests/core/audio_job_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct CommandCase {
    int type;
    std::vector<std::pair<const char*, const char*>> settings;
    const char* command;
    uint32_t flags;
    const char* extension;
};

class AudioCommandLines : public AudioJobFixture, public ::testing::WithParamInterface<CommandCase> {
protected:
    void SetUp() override {
        QueueAudioJob("/media/My Clip.wav", 32000);
        SetString(&task->title, "Say \"hi\"");
        task->flags |= TaskHasTags;
        Set("overall.task.destdir", "/out");
    }
};

TEST_P(AudioCommandLines, BuiltFromTheSettings) {
    const CommandCase& c = GetParam();
    for (const auto& [key, value] : c.settings) Set(key, value);
    std::unique_ptr<CAudioEncoder> encoder = CreateAudioEncoder(c.type);
    job.audioEncoders[0] = encoder.get();
    ASSERT_TRUE(encoder->Prepare(&job));
    EXPECT_EQ(c.command, encoder->commandText);
    EXPECT_EQ(c.flags, encoder->flags);
    EXPECT_STREQ(c.extension, encoder->GetExtension());
}

// An entry with a tagging condition writes the tags itself, tagging on or off.
const CommandCase kCases[] = {
    {0, {{"overall.output.tag", "false"}}, "lame --quiet -V 4 - \"/out/My Clip.mp3\"", TagsItself, "mp3"},
    {0,
     {{"audioenc.lame.mode", "CBR"}, {"audioenc.lame.bitrate", "192"}, {"audioenc.lame.stereo", "Mono"}},
     "lame --quiet -b 192 -m m --add-id3v2 --tt \"Say 'hi'\" --ta \"Unknown artist\" --tl \"\" --ty \"\" --tn \"\" --tc \"\" - "
     "\"/out/My Clip.mp3\"",
     TagsItself, "mp3"},
    {1, {{"overall.output.tag", "false"}, {"audioenc.vorbis.quality", "250"}},
     "oggenc -Q -q 2.5 -o \"/out/My Clip.ogg\" -", TagsItself, "ogg"},
    {16, {{"overall.output.tag", "false"}, {"audioenc.flac.level", "8"}},
     "flac -s -f -8 -o \"/out/My Clip.flac\" -", TagsItself, "flac"},
    {26, {{"audioenc.twolame.bitrate", "256"}},
     "twolame --quiet -r -s 32000 -N 2 --samplesize 16 -b 256 - \"/out/My Clip.mp2\"", RawPcm, "mp2"},
    {27, {{"overall.output.tag", "false"}, {"audioenc.opus.bitrate", "96"}},
     "opusenc --quiet --ignorelength --bitrate 96 - \"/out/My Clip.opus\"", TagsItself, "opus"},
    {13, {{"overall.output.tag", "false"}, {"overall.audio.format", "LC-AAC"}, {"audioenc.ffmpeg.bitrate", "160"}},
     "ffmpeg -hide_banner -loglevel error -y -f wav -i - -c:a aac -b:a 160k \"/out/My Clip.aac\"", TagsItself, "aac"},
    // The user's own command stays as written until the job expands it.
    {24, {{"audioenc.cli.command", "enc \"$(DestFileAudio)\""}, {"audioenc.cli.fileext", "xyz"}},
     "enc \"$(DestFileAudio)\"", CaptureConsole, "xyz"},
};

INSTANTIATE_TEST_SUITE_P(Settings, AudioCommandLines, ::testing::ValuesIn(kCases));

}  // namespace
