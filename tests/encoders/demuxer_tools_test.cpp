// Demultiplex-only on real files: a two-track MKV and MP4 made by ffmpeg, the
// tracks taken out by mkvextract, ffmpeg, mplayer and mencoder, each result
// read back by ffprobe.
#include "encoders/demuxer.h"
#include "tests/encoders/muxer_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Checks extracted tracks by the codec ffprobe finds in them, not by their file names. UseSource
// makes a clip and describes it in the task, so it comes before any demuxing. The first test then
// picks the demuxer through the preference, runs Demux into a folder per case and probes the paths
// the demuxer remembers. The second leaves the choice of tool and folder to DemuxTask and the
// preferences.
std::string ProbedCodec(const std::string& path) {
    // These output options drop section marks and key names, so a line holds nothing but a codec
    // name.
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of",
                                  "default=nw=1:nk=1", path});
    // Without a line break, find gives npos and the whole text is returned, so empty output stays
    // empty and fails the comparison.
    return r.output.substr(0, r.output.find('\n'));
}

class DemuxerToolsTest : public MuxerTest {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("ffprobe");
        MuxerTest::SetUp();
    }
    void UseSource(const std::string& container) {
        ClipSpec spec;
        spec.audio = true;
        spec.container = container;
        spec.videoCodec = "libx264";
        spec.audioCodec = "aac";
        std::string source = MakeClip(dir.path(), "two tracks", spec);
        ASSERT_NE("", source);
        task.source = OwnedText(source.c_str());
        // Assigning replaces the streams of the case before, along with any extracted path noted
        // on them.
        task.videoStreams.assign(1, VideoStreamInfo());
        task.videoStreams[0].codec = OwnedText("AVC");
        task.audioStreams.assign(1, AudioStreamInfo());
        task.audioStreams[0].codec = OwnedText("AAC");
        SetPrefString("overall.task.destdir", (dir.path() + "/out").c_str());
        // Position 0 is the clip's one audio track.
        SetPrefInt("overall.decoding.aid", 0);
    }
};

// A row's audio flag sets the count expected from Demux, 2 or 1. The framedAudio flag only decides
// whether the audio file is probed.
struct DemuxCase {
    const char* extractor;  // the "overall.demux.demuxer" item
    const char* tool;
    const char* container;
    bool audio;             // whether the tool extracts audio
    bool framedAudio;       // MPlayer dumps AAC without ADTS headers, which ffprobe cannot read
};

TEST_F(DemuxerToolsTest, DemuxOnlyExtractsTheTracks) {
    const DemuxCase cases[] = {
        {"mkvextract", "mkvextract", "mkv", true, true},
        {"FFmpeg", "ffmpeg", "mp4", false, false},
        {"FFmpeg", "ffmpeg", "mkv", false, false},
        {"MPlayer", "mplayer", "mkv", true, false},
    };
    for (const DemuxCase& c : cases) {
        if (!ToolAvailable(c.tool)) {
            // A missing tool fails the test but lets the other rows run.
            ADD_FAILURE() << "needs " << c.tool;
            continue;
        }
        UseSource(c.container);
        // The preference is set by its item text and read back as the number CreateDemuxer takes.
        ASSERT_TRUE(SetPrefFromText("overall.demux.demuxer", c.extractor));
        std::unique_ptr<CDemuxer> demuxer(CreateDemuxer(GetPrefInt("overall.demux.demuxer")));
        // The container is part of the name because FFmpeg has two rows: "out FFmpegmp4" and "out
        // FFmpegmkv" keep their results apart.
        std::string folder = dir.path() + "/out " + c.extractor + c.container;
        std::filesystem::create_directories(folder);
        int made = demuxer->Demux(&task, folder, DemuxAudio | DemuxVideo);
        EXPECT_EQ(c.audio ? 2 : 1, made) << c.extractor << " " << c.container;
        EXPECT_EQ("h264", ProbedCodec(demuxer->lastVideoFile)) << c.extractor << " " << c.container;
        if (c.framedAudio) {
            EXPECT_EQ("aac", ProbedCodec(demuxer->lastAudioFile)) << c.extractor;
        }
        demuxer->Cleanup(&task, true);
    }
}

// No folder is passed here: DemuxTask finds it in the destination preference UseSource has set.
// The names are built from the clip's name, and 0 means success.
TEST_F(DemuxerToolsTest, DemuxTaskWritesToTheOutputFolder) {
    VELQ_REQUIRE_TOOL("mkvextract");
    UseSource("mkv");
    SetPrefFromText("overall.demux.demuxer", "mkvextract");
    EXPECT_EQ(0, DemuxTask(&task));
    EXPECT_EQ("aac", ProbedCodec(dir.path() + "/out/two tracks.mkv-audio-0.aac"));
    EXPECT_EQ("h264", ProbedCodec(dir.path() + "/out/two tracks.mkv-video-0.264"));
}

}  // namespace
