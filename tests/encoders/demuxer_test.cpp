// The extractors' file names and command texts, and the stream choice.
#include "encoders/demuxer.h"
#include "kzcommon/file_utils.h"
#include "platform/command_line.h"
#include "tests/encoders/muxer_fixture.h"

#include <sys/stat.h>

#include <memory>

namespace {

// Exercises demuxers obtained from CreateDemuxer by type number, on a task with one AVC video
// stream (id 0) and two audio streams. One test only compares the text from BuildCommand and
// starts no tool. The other runs Demux with a shell script in place of the player and checks the
// returned count, the paths noted on the task's streams and what Cleanup takes away. The steps of
// that test share one task and one demuxer, so their order matters.
class DemuxerTest : public MuxerTest {
protected:
    void SetUp() override {
        MuxerTest::SetUp();
        task.source = OwnedText("/media/my a.mkv");
        VideoStreamInfo video;
        video.id = 0;
        video.codec = OwnedText("AVC");
        task.videoStreams.push_back(video);
        for (const char* codec : {"AAC LC", "DTS"}) {
            AudioStreamInfo audio;
            // The size is read before the push, so "AAC LC" gets id 1 and "DTS" id 2, clear of the
            // video's 0.
            audio.id = static_cast<int32_t>(task.audioStreams.size()) + 1;
            audio.codec = OwnedText(codec);
            task.audioStreams.push_back(audio);
        }
    }
    // The caller owns the result. A null from CreateDemuxer becomes an empty pointer, which is how
    // an unknown type shows.
    std::unique_ptr<CDemuxer> Make(int type) { return std::unique_ptr<CDemuxer>(CreateDemuxer(type)); }
};

TEST_F(DemuxerTest, CommandsOfEachTool) {
    const std::string F = "/out/f";
    // The last argument is the stream's position from 0, so position 1 is the DTS track, whose
    // number for the player is 2.
    EXPECT_EQ("\"mplayer\" \"/media/my a.mkv\" -aid 2 -dumpaudio -dumpfile \"/out/f\"",
              Make(0)->BuildCommand(DemuxKindAudio, &task, F, 1));
    EXPECT_EQ("\"mplayer\" \"/media/my a.mkv\" -dumpvideo -dumpfile \"/out/f\"",
              Make(0)->BuildCommand(DemuxKindVideo, &task, F, 0));
    EXPECT_EQ("\"mencoder\" \"/media/my a.mkv\" -aid 1 -oac copy -ovc frameno -of rawaudio -o \"/out/f\"",
              Make(1)->BuildCommand(DemuxKindAudio, &task, F, 0));
    // Type 2 has no audio command, and the empty text says so.
    EXPECT_EQ("", Make(2)->BuildCommand(DemuxKindAudio, &task, F, 0));
    EXPECT_EQ("\"ffmpeg\" -i \"/media/my a.mkv\" -map 0:v:0 -an -c:v copy -f h264 -y \"/out/f\"",
              Make(2)->BuildCommand(DemuxKindVideo, &task, F, 0));
    // mkvextract's track ids count from 0, the video track first.
    EXPECT_EQ("\"mkvextract\" tracks \"/media/my a.mkv\" 2:\"/out/f\"", Make(3)->BuildCommand(DemuxKindAudio, &task, F, 1));
    EXPECT_EQ("\"mkvextract\" tracks \"/media/my a.mkv\" 0:\"/out/f\"", Make(3)->BuildCommand(DemuxKindVideo, &task, F, 0));
    EXPECT_FALSE(Make(4));
}

// A fake extractor (the file it is told, written) shows the names and the counts.
TEST_F(DemuxerTest, NamesCountsAndStreamChoice) {
    std::string tool = dir.file("fake mplayer");
    // The loop leaves the last argument in "last". The player's command ends with the dump file,
    // so the script creates just the file it was asked for. The blank in the script's own name
    // also needs the program path quoted.
    WriteFile(tool, "#!/bin/sh\nfor a; do last=\"$a\"; done\necho data > \"$last\"\n");
    chmod(tool.c_str(), 0755);
    SetPrefString("videosrc.mplayer.path", tool.c_str());
    // With -1 all audio streams are taken: two audio files and one video file make the 3 expected
    // below.
    SetPrefInt("overall.decoding.aid", -1);
    auto demuxer = Make(0);
    EXPECT_EQ(3, demuxer->Demux(&task, dir.path(), DemuxAudio | DemuxVideo));
    // The number in the name is the stream's id, not its position: position 0 has id 1.
    EXPECT_STREQ((dir.path() + "/my a.mkv-audio-1.aac").c_str(), task.audioStreams[0].extractedFile.str());
    EXPECT_STREQ((dir.path() + "/my a.mkv-audio-2.dts").c_str(), task.audioStreams[1].extractedFile.str());
    EXPECT_EQ(dir.path() + "/my a.mkv-video-0.264", demuxer->lastVideoFile);
    // With true, Cleanup deletes the files and clears the noted paths. The next step needs that,
    // since it reads an empty path as "not extracted".
    EXPECT_TRUE(demuxer->Cleanup(&task, true));
    EXPECT_FALSE(task.audioStreams[0].extractedFile);
    EXPECT_FALSE(FileExist((dir.path() + "/my a.mkv-audio-1.aac").c_str()));
    // The preference is a position from 0, so 1 picks the DTS stream alone.
    SetPrefInt("overall.decoding.aid", 1);
    EXPECT_EQ(1, demuxer->Demux(&task, dir.path() + "/", DemuxAudio));
    EXPECT_FALSE(task.audioStreams[0].extractedFile);
    EXPECT_TRUE(task.audioStreams[1].extractedFile);
    // Two streams have positions 0 and 1, so 2 is out of range and gives -1, apart from the 0 of a
    // run that made nothing.
    SetPrefInt("overall.decoding.aid", 2);
    EXPECT_EQ(-1, demuxer->Demux(&task, dir.path(), DemuxAudio));
    // A tool that makes nothing counts nothing, even where an old file lies.
    WriteFile(tool, "#!/bin/sh\nexit 0\n");
    SetPrefInt("overall.decoding.aid", 0);
    // Position 0 has id 1, so the old file lies under the very name this run would write.
    WriteFile(dir.path() + "/my a.mkv-audio-1.aac", "stale");
    EXPECT_EQ(0, demuxer->Demux(&task, dir.path(), DemuxAudio));
}

}  // namespace
