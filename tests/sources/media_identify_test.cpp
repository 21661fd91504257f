// The reader of the player's "ID_" lines, on lines in the player's own words.
#include "core/tasks/task.h"
#include "sources/media_identify.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds text made of "ID_" lines straight to ReadIdentifyOutput, without running a player, and
// checks what lands in a Task. An id line selects a stream entry and the field lines after it
// describe that entry. The tests pass false for an empty task, whose lists are built from the ids
// met, and true for a task whose streams are already listed, where the player's ids have to be
// matched to existing entries. CodecNames checks NormalizeCodecName by itself.
TEST(IdentifyOutput, AudioIdsSortedOrMatched) {
    Task task;
    // The ids arrive as 1 then 0 but the list is ordered by id, so the six channels read while id
    // 1 was current must move with that entry to index 1.
    EXPECT_EQ(2, ReadIdentifyOutput(&task, "ID_AUDIO_ID=1\nID_AUDIO_NCH=6\nID_AUDIO_ID=0\nID_AUDIO_RATE=48000\n", false));
    ASSERT_EQ(2u, task.audioStreams.size());
    EXPECT_EQ(0, task.audioStreams[0].id);
    EXPECT_EQ(1, task.audioStreams[1].id);
    EXPECT_EQ(6, task.audioStreams[1].channels);
    // After the list of several ids the player describes the track it picked, not the last one listed.
    EXPECT_EQ(0, task.audioStreams[0].sampleRate);
    EXPECT_EQ(0, task.audioStreams[1].sampleRate);

    Task probed;
    probed.audioStreams.resize(2);
    probed.audioStreams[0].id = 128;
    probed.audioStreams[1].id = 129;
    // Neither stored id is 1, so the player's 1 is taken as a position and index 1 changes from
    // 129 to 1. The 7 is neither an id nor a position in a list of two, so the NCH=2 after it is
    // dropped.
    ReadIdentifyOutput(&probed, "ID_AUDIO_ID=1\nID_AUDIO_FORMAT=vrbs\nID_AUDIO_ID=7\nID_AUDIO_NCH=2\n", true);
    ASSERT_EQ(2u, probed.audioStreams.size());
    EXPECT_EQ(128, probed.audioStreams[0].id);
    EXPECT_EQ(1, probed.audioStreams[1].id) << "the entry at that position takes the player's id";
    // The first character is the lowest byte: v, r, b, s are 76, 72, 62, 73 in hex, which read
    // from the top give 0x73627276.
    EXPECT_EQ(0x73627276, probed.audioStreams[1].formatTag) << "a tag printed as its four characters";
    EXPECT_EQ(0, probed.audioStreams[1].channels) << "an id nothing matches has no current entry";
}

TEST(IdentifyOutput, VideoFieldsAndTask) {
    Task task;
    ReadIdentifyOutput(&task,
                       "MPEG-PS file format detected.\nID_VIDEO_ID=0\nID_VIDEO_FORMAT=0x10000002\n"
                       "ID_VIDEO_CODEC=ffmpeg2\nID_VIDEO_WIDTH=720\nID_VIDEO_HEIGHT=0\nID_VIDEO_FPS=29.970\n"
                       "ID_VIDEO_BITRATE=1000000\nID_AUDIO_ID=0\nID_AUDIO_FORMAT=85\nID_AUDIO_BITRATE=128000\n"
                       "ID_AUDIO_CODEC=ffmp3\nID_LENGTH=60.00\nID_CLIP_INFO_NAME0=Title\nID_CLIP_INFO_VALUE0=A Film\n"
                       "ID_CLIP_INFO_NAME1=Year\nID_CLIP_INFO_VALUE1=2001\n",
                       false);
    ASSERT_EQ(1u, task.videoStreams.size());
    const VideoStreamInfo& video = task.videoStreams[0];
    EXPECT_STREQ("mpeg2", video.format.str()) << "a bare number is no format while there is no codec text";
    EXPECT_EQ(720, video.width);
    EXPECT_EQ(0, video.height);
    EXPECT_EQ(30000, video.fpsNum);
    EXPECT_EQ(1001, video.fpsDen);
    EXPECT_EQ('p', video.scanMode);
    ASSERT_EQ(1u, task.audioStreams.size());
    EXPECT_EQ(85, task.audioStreams[0].formatTag);
    EXPECT_STREQ("MP3", task.audioStreams[0].codec.str());
    EXPECT_EQ(60000, task.duration);
    // The size counts units of 1024 bytes: 1,128,000 x 60 / 8 is 8,460,000 bytes, and divided by
    // 1024 that is 8261.7, cut to 8261.
    EXPECT_EQ(8261, task.size) << "1,128,000 b/s for 60 s";
    EXPECT_STREQ("MPEG-PS", task.container.str());
    EXPECT_STREQ("A Film", task.title.str());
    EXPECT_EQ(2001, task.year);
    EXPECT_TRUE(task.flags & TaskHasTags);

    Task other;
    ReadIdentifyOutput(&other, "libavformat file format detected.\nID_VIDEO_ID=0\nID_VIDEO_FPS=150\nID_LENGTH=5423.12\n",
                       false);
    EXPECT_FALSE(other.container) << "the generic demultiplexer names no container";
    // A rate of 150 is not stored as 150/1; the numerator stays 0, the unknown rate.
    EXPECT_EQ(0, other.videoStreams[0].fpsNum);
    EXPECT_EQ(5423120, other.duration);

    Task matroska;
    ReadIdentifyOutput(&matroska, "Matroska file format detected.\nID_CLIP_INFO_NAME0=title\n", false);
    EXPECT_STREQ("Matroska", matroska.container.str());
    EXPECT_FALSE(matroska.title) << "a name without its value line sets nothing";
}

TEST(IdentifyOutput, RescanDescribesEachVideoStreamOnce) {
    // Another probe numbered the stream 1; the player calls it 0.
    Task task;
    task.videoStreams.resize(1);
    task.videoStreams[0].id = 1;
    SetString(&task.videoStreams[0].format, "AVC");
    // The player's 0 matches no id and so takes position 0, whose id 1 becomes 0. When
    // ID_VIDEO_ID=1 follows, that old id is gone and index 1 is past the end, so an entry is
    // appended.
    ReadIdentifyOutput(&task, "ID_VIDEO_ID=0\nID_VIDEO_FORMAT=H264\nID_VIDEO_WIDTH=160\nID_VIDEO_ID=1\n", true);
    ASSERT_EQ(2u, task.videoStreams.size());
    EXPECT_EQ(0, task.videoStreams[0].id);
    // The rescan fills gaps only here: the format already known stays, while the unknown width is
    // taken.
    EXPECT_STREQ("AVC", task.videoStreams[0].format.str());
    EXPECT_EQ(160, task.videoStreams[0].width);
    EXPECT_EQ(1, task.videoStreams[1].id) << "a second stream beyond the list is added";
}

TEST(IdentifyOutput, CodecNames) {
    struct Case {
        const char* name;
        const char* display;
    } cases[] = {{"ffh264", "h264"}, {"faad", "AAC/AAC+"}, {"ffa52", "AC-3"}, {"DTS", "DTS"},
                 {"ffavc", "AVC"},   {"mp3", "MP3"},       {"mpg123", "mpg123"}, {"ff", ""}};
    // The ff prefix is dropped before the name is looked up, so ffa52 gives AC-3, and ff alone
    // leaves an empty name. A name with no known display form, such as mpg123, passes unchanged.
    for (const Case& c : cases) EXPECT_EQ(c.display, NormalizeCodecName(c.name)) << c.name;
}

}  // namespace
