// Real multiplexing: x264 video and MP3, Vorbis, AAC and FLAC audio made by
// the test, joined by the installed mkvmerge, mencoder and ffmpeg; ffprobe
// reads back the streams, their codecs and the duration.
#include "tests/encoders/muxer_fixture.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/run_program.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Makes short clips, enters their paths in a job's stream slots, runs a real multiplexer and
// compares the codecs found in the result with those that went in. Each stream carries two codec
// names because the encoder's and ffprobe's can differ: libx264 produces what ffprobe calls h264.
// The sources lie in a folder with a blank in its name, so the real tools meet quoted paths too.
// Further tests cover a source that already has audio, a missing input and the tools' version
// texts.
struct Stream {
    const char* extension;
    const char* codec;    // the encoder that makes it
    const char* probed;   // ffprobe's codec name
};

const Stream kH264{"264", "libx264", "h264"};
const Stream kMp3{"mp3", "libmp3lame", "mp3"};
const Stream kVorbis{"ogg", "libvorbis", "vorbis"};
const Stream kAac{"aac", "aac", "aac"};
const Stream kFlac{"flac", "flac", "flac"};

struct MuxCase {
    const char* what;
    int muxer;
    const char* tool;
    std::vector<Stream> audio;
    const char* output;
    // True unless a row says otherwise; the audio-only rows end with false.
    bool video = true;
};

// The codec of each stream once: a transport stream lists its streams again under its program.
std::vector<std::string> ProbedCodecs(const std::string& path) {
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=index,codec_name", "-of",
                                  "csv=p=0", path});
    // The set drops repeated rows, but the stream index is part of each row, so two MP3 tracks,
    // "1,mp3" and "2,mp3", both stay.
    std::set<std::string> rows;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) rows.insert(line);
    std::vector<std::string> codecs;
    // Cuts off the index: in "1,mp3" the comma is at 1, so the text from 2 on is "mp3".
    for (const std::string& row : rows) codecs.push_back(row.substr(row.find(',') + 1));
    return codecs;
}

class MuxerToolsTest : public MuxerTest {
protected:
    void SetUp() override {
        VELQ_REQUIRE_TOOL("ffmpeg");
        VELQ_REQUIRE_TOOL("ffprobe");
        // The base set-up has to be called by hand because this override replaces it; it loads the
        // preferences and links the job to the task.
        MuxerTest::SetUp();
        folder = dir.path() + "/my clips";
        std::filesystem::create_directories(folder);
    }
    // A 2 s elementary stream in the folder whose name has a blank.
    std::string Make(const Stream& stream, const std::string& name) {
        ClipSpec spec;
        // Compares pointers, not text. Copies of kH264 keep its pointer, so this works for the
        // constants above, but a second video stream constant would be taken for audio.
        spec.video = stream.extension == kH264.extension;
        spec.audio = !spec.video;
        spec.container = stream.extension;
        (spec.video ? spec.videoCodec : spec.audioCodec) = stream.codec;
        std::string path = MakeClip(folder, name, spec);
        EXPECT_NE("", path) << name;
        return path;
    }
    std::string folder;
};

TEST_F(MuxerToolsTest, MuxesRealElementaryStreams) {
    const MuxCase cases[] = {
        {"mkvmerge, four audio tracks", MuxerMatroska, "mkvmerge", {kMp3, kVorbis, kAac, kFlac}, "out.mkv"},
        {"mencoder avi", MuxerMencoder, "mencoder", {kMp3}, "out.avi"},
        // FFmpeg 5.1 gives a raw H.264 stream no first timestamp, which the
        // transport-stream and Matroska writers refuse: video goes to MP4 only.
        {"ffmpeg mp4", MuxerFfmpeg, "ffmpeg", {kAac, kMp3}, "out.mp4"},
        {"ffmpeg matroska audio", MuxerFfmpeg, "ffmpeg", {kFlac, kVorbis, kMp3}, "out.mka", false},
        {"ffmpeg transport stream audio", MuxerFfmpeg, "ffmpeg", {kMp3, kAac}, "out.ts", false},
    };
    std::string video = Make(kH264, "video");
    for (const MuxCase& c : cases) {
        if (!ToolAvailable(c.tool)) {
            // A missing tool fails the test, yet the remaining rows still run.
            ADD_FAILURE() << "needs " << c.tool;
            continue;
        }
        TranscodeJob shaped;
        shaped.task = &task;
        task.job = &shaped;
        shaped.format = job.format;
        std::vector<std::string> expected;
        if (c.video) {
            // Slot 0 is kept for the video and audio starts at slot 1, so an audio-only row leaves
            // slot 0 unset and the multiplexer has to pass over it.
            shaped.muxStreams[0] = {video, MuxStreamVideo, 0};
            expected.push_back(kH264.probed);
        }
        for (size_t i = 0; i < c.audio.size(); ++i) {
            std::string path = Make(c.audio[i], "audio " + std::to_string(i));
            shaped.muxStreams[i + 1] = {path, MuxStreamAudio, 0};
            expected.push_back(c.audio[i].probed);
        }
        std::string output = dir.path() + "/result " + c.output;
        // The fixture's Make for clips hides the base class's Make for multiplexers, so the object
        // is created directly and deleted at the end of the row.
        auto muxer = CreateMuxer(c.muxer);
        ASSERT_TRUE(muxer);
        EXPECT_TRUE(muxer->IsInstalled()) << c.what;
        EXPECT_TRUE(muxer->Run(&shaped, output)) << c.what << "\n" << muxer->commandText;
        std::vector<std::string> codecs = ProbedCodecs(output);
        // Both lists are sorted because this test asks which codecs arrived, not in what order; a
        // lost or doubled track still shows.
        std::sort(codecs.begin(), codecs.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, codecs) << c.what << "\n" << muxer->commandText;
        ClipFacts facts = ProbeClip(output);
        // The sources last 2 s; the margin allows for small differences in length between formats.
        EXPECT_NEAR(2.0, facts.seconds, 0.3) << c.what;
        delete muxer;
        // The job is local to this row, so the task must let go of it before it is destroyed.
        task.job = nullptr;
    }
}

// With the video copied, the video entry is the source itself, audio tracks and all:
// only its video joins the encoded tracks.
TEST_F(MuxerToolsTest, FfmpegTakesOnlyTheVideoOfACopiedSource) {
    const std::string source = folder + "/dual audio.mkv";
    // Builds one H.264 stream and two Vorbis tracks from three generated inputs. The new tracks
    // below are MP3, so any Vorbis in the result would have come from this source.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i", "sine=d=2", "-f", "lavfi",
                             "-i", "sine=d=2:f=800", "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-c:a",
                             "libvorbis", source})
                     .exitCode);
    job.muxStreams[0] = {source, MuxStreamVideo, 0};
    job.muxStreams[1] = {Make(kMp3, "first"), MuxStreamAudio, 0};
    job.muxStreams[2] = {Make(kMp3, "second"), MuxStreamAudio, 0};
    const std::string output = dir.path() + "/result.mkv";
    std::unique_ptr<CMuxer> muxer(CreateMuxer(MuxerFfmpeg));
    ASSERT_TRUE(muxer->Run(&job, output)) << muxer->commandText;
    const ClipFacts facts = ProbeClip(output);
    EXPECT_EQ(1, facts.videoStreams) << muxer->commandText;
    EXPECT_EQ(2, facts.audioStreams) << muxer->commandText;
    // Not sorted here: the rows come out by stream index, so this also requires the video to be
    // first.
    EXPECT_EQ((std::vector<std::string>{"h264", "mp3", "mp3"}), ProbedCodecs(output));
}

TEST_F(MuxerToolsTest, FailingMuxIsReported) {
    VELQ_REQUIRE_TOOL("mkvmerge");
    // This file is never made. For mkvmerge it must count as an error and not as one of the
    // warnings that Run accepts.
    job.muxStreams[0] = {dir.file("missing.264"), MuxStreamVideo, 0};
    std::unique_ptr<CMuxer> muxer(CreateMuxer(MuxerMatroska));
    EXPECT_FALSE(muxer->Run(&job, dir.file("out.mkv")));
    std::unique_ptr<CMuxer> ffmpeg(CreateMuxer(MuxerFfmpeg));
    EXPECT_FALSE(ffmpeg->Run(&job, dir.file("out.mp4")));
}

TEST_F(MuxerToolsTest, VersionTextsOfTheInstalledTools) {
    const std::pair<int, const char*> cases[] = {
        {MuxerMatroska, "mkvmerge"}, {MuxerFfmpeg, "ffmpeg"}, {MuxerMencoder, "MEncoder"}};
    for (const auto& [type, word] : cases) {
        std::unique_ptr<CMuxer> muxer(CreateMuxer(type));
        std::string text = muxer->GetVersionInfo(&task);
        // The search is case-sensitive, which is why MEncoder is spelled here as in its own output
        // and not like its program file.
        EXPECT_NE(std::string::npos, text.find(word)) << type << ": " << text;
    }
}

}  // namespace
