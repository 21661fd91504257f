// The automatic audio source of audio-only jobs over WAV files and CD tracks:
// the waveform source for the files it can play, the player for the others
// (compressed, cut short) and whenever a filter needs it; CD tracks read by the CD source.
#include "core/files/file_types.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the format chunk of a stereo 44100 Hz file, from which Wave and a data chunk make the
// small files that the tests write and hand to Choose. The length 8 is given because the literal
// contains zero bytes, where a plain C string would end.
std::string Fmt(uint16_t tag, uint16_t bits) {
    std::string s("fmt \x10\0\0\0", 8);
    // Appends the lowest n bytes, least significant first, as RIFF wants: 44100 in four bytes is
    // 44 AC 00 00.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(tag, 2);
    put(2, 2);
    put(44100, 4);
    // For 16 bits this is 176400 bytes a second, and the next field is 4 bytes a frame.
    put(44100 * 2 * bits / 8, 4);
    put(2 * bits / 8, 2);
    put(bits, 2);
    return s;
}

std::string Wave(const std::string& chunks) { return std::string("RIFF\x40\0\0\0WAVE", 12) + chunks; }

class JobSourceChoice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    }
    // The preferences are shared by the whole program, so a rate set by one test would reach the
    // next.
    void TearDown() override { ThePrefs().Revert("audiofilter.resample.samplerate"); }
    static int Choose(const std::string& path) {
        Task task;
        SetString(&task.source, path.c_str());
        task.fileType = &GetFileType(path.c_str());
        task.audioStreams.emplace_back();
        task.audioStreams[0].sampleRate = 44100;
        TranscodeJob job;
        // The job is filled by hand, without Prepare: ChooseAudioSource is called directly on an
        // audio-only job.
        job.task = &task;
        job.videoEnabled = false;
        return job.ChooseAudioSource();
    }
    TempDir dir;
};

TEST_F(JobSourceChoice, WaveformSourceTakesTheFilesItPlays) {
    const std::string data("data\x04\0\0\0abcd", 12);
    // The cut file keeps the 8-byte chunk header, which promises 16 bytes, and only 4 of them.
    const struct {
        const char* name;
        std::string content;
        int expected;
    } cases[] = {
        {"pcm.wav", Wave(Fmt(1, 16) + data), AudioSourceWaveform},
        {"float.wav", Wave(Fmt(3, 32) + data), AudioSourceWaveform},
        {"raw.wav", "no header, samples only", AudioSourceWaveform},
        {"adpcm.wav", Wave(Fmt(2, 4) + data), AudioSourceMplayer},
        {"double.wav", Wave(Fmt(3, 64) + data), AudioSourceMplayer},
        {"cut.wav", Wave(Fmt(1, 16).substr(0, 12)), AudioSourceMplayer},
    };
    for (const auto& c : cases) {
        // All names end in .wav, so only the content written here can make the choice differ.
        ASSERT_TRUE(WriteFile(dir.file(c.name), c.content));
        EXPECT_EQ(c.expected, Choose(dir.file(c.name))) << c.name;
    }
}

TEST_F(JobSourceChoice, CdTracksAreReadByTheCdSourceUnlessAFilterNeedsThePlayer) {
    EXPECT_EQ(AudioSourceCdAudio, Choose("/dev/sr0/Track02.cda"));
    SetPrefInt("audiofilter.resample.samplerate", 48000);
    EXPECT_EQ(AudioSourceMplayer, Choose("/dev/sr0/Track02.cda"));
}

}  // namespace
