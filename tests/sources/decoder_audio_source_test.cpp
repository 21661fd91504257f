// The format decoders (LAME, FLAC, wvunpack) and a join group.
#include "core/job/transcode_job.h"
#include "sources/decoder_audio_source.h"
#include "tests/support/temp_dir.h"
#include "tests/sources/decoder_source_checks.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace decoder_checks;

namespace {

// LAME and wvunpack read one file and take a second path as their output: a
// join group is left to another source, and FLAC's decoder takes it whole.
TEST_F(DecoderSources, SingleInputDecodersLeaveAJoinGroupAlone) {
    ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    TempDir dir;
    const std::string second = dir.file("b.mp3");
    WriteFile(second, "the user's file");
    TranscodeJob job;
    job.task = Queue(dir.file("a.mp3").c_str(), 5);
    Queue(second.c_str(), 5);
    AudioStreamInfo audio;
    audio.sampleRate = 44100;
    audio.channels = 2;
    job.task->audioStreams.push_back(audio);
    CLameDecoder lame;
    CWavPackDecoder wavpack;
    EXPECT_FALSE(lame.Open(&job));
    EXPECT_FALSE(wavpack.Open(&job));
    EXPECT_EQ("the user's file", ReadFile(second));
    CFLACDecoder flac;
    const std::vector<std::string> argv = CommandLineToArgv(flac.BuildCommandLine(&job));
    EXPECT_NE(argv.end(), std::find(argv.begin(), argv.end(), second)) << "flac -c decodes both, one after another";
}

}  // namespace
