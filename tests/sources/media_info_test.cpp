// The readers of the probes' reports: mediainfo's XML and texts and mp4info's
// track table, on reports in the tools' own words.
#include "core/tasks/task.h"
#include "sources/media_info.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the report readers on text held in the tests, so no tool has to be installed.
// ParseBitrateText and ParseDurationText turn short texts into bits per second and milliseconds.
// FillTaskFromMediaInfoXml goes through the track sections of an XML report and fills a Task's
// tags and stream lists, and FillTaskFromMP4InfoText does the same from a tabbed table. Both
// return false for text that holds no usable report. Report supplies the XML shell, so a test
// writes only its own track sections.
std::string Report(const std::string& tracks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Mediainfo version=\"23.04\">\n<File>\n" + tracks +
           "</File>\n</Mediainfo>\n";
}

TEST(MediaInfoText, BitrateAndDurationTexts) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // The prefixes are decimal, so 4.5 Mbps is 4,500,000. The fraction 24.2 has no exact binary
    // form, yet its result must still be exactly 24200.
    const Case bitrates[] = {{"128 Kbps", 128000}, {"4.5 Mbps", 4500000}, {"900 bps", 900}, {"24.2 Kbps", 24200}};
    for (const Case& c : bitrates) EXPECT_EQ(c.value, ParseBitrateText(c.text)) << c.text;
    // Minutes are written "mn", and the parts add up in milliseconds: "1h 2mn" is 3,600,000 +
    // 120,000. A zero part adds nothing, and empty text gives 0.
    const Case durations[] = {{"1h 2mn", 3720000}, {"2mn 3s", 123000}, {"3s 40ms", 3040}, {"", 0}, {"1h 0mn 5s", 3605000}};
    for (const Case& c : durations) EXPECT_EQ(c.value, ParseDurationText(c.text)) << c.text;
}

TEST(MediaInfoXml, GeneralTagsAndAudio) {
    Task task;
    task.duration = 7000;  // the general duration fills only an unknown one
    const std::string xml = Report(
        "<track type=\"General\"><Format_String>MPEG Audio</Format_String><Duration_String>3s 30ms</Duration_String>"
        "<OverallBitRate_String>128 Kbps</OverallBitRate_String><Album>Record</Album><Track>Song</Track>"
        "<Track_Position>7</Track_Position><Performer>Singer</Performer><Genre>Rock</Genre>"
        "<Recorded_Date>2019</Recorded_Date><comment>Nice</comment></track>\n"
        "<track type=\"Audio\"><ID_String>2</ID_String><Format_String>Vorbis</Format_String>"
        "<Duration_String>2s 3ms</Duration_String><BitRate_String>80.0 Kbps</BitRate_String>"
        "<Channel_s__String>6 channel</Channel_s__String><SamplingRate_String>44.1 KHz</SamplingRate_String></track>\n"
        "<track type=\"Audio\"><ID_String>3</ID_String><SamplingRate_String>48000</SamplingRate_String></track>\n"
        "<track type=\"Audio\"><ID_String>2</ID_String><SamplingRate_String>22.05 KHz</SamplingRate_String></track>\n"
        "<track type=\"Text\"><ID_String>4</ID_String></track>\n");
    ASSERT_TRUE(FillTaskFromMediaInfoXml(&task, xml.c_str()));
    EXPECT_EQ(7000, task.duration);
    EXPECT_EQ(128000, task.bitrate);
    EXPECT_STREQ("MPEG Audio", task.container.str());
    EXPECT_STREQ("Song", task.title.str());
    EXPECT_STREQ("Singer", task.artist.str());
    EXPECT_STREQ("Record", task.album.str());
    EXPECT_STREQ("Rock", task.genre.str());
    EXPECT_STREQ("Nice", task.comment.str());
    EXPECT_EQ(2019, task.year);
    EXPECT_EQ(7, task.trackNumber);
    EXPECT_TRUE(task.flags & TaskHasTags);
    EXPECT_FALSE(task.flags & TaskFixedDest) << "a text stream leaves the user's destination flag alone";

    // Three audio sections give two entries, because the third repeats id 2. It updates the first
    // entry, replacing 44100 with 22050, and leaves the codec and channels read earlier in place.
    ASSERT_EQ(2u, task.audioStreams.size());
    const AudioStreamInfo& first = task.audioStreams[0];
    // An audio entry takes the id its section gives even when it is the first in the list; the
    // first video entry in the next test keeps 0 instead.
    EXPECT_EQ(2, first.id);
    EXPECT_STREQ("Vorbis", first.codec.str());
    EXPECT_EQ(2003, first.duration);
    EXPECT_EQ(80000, first.bitrate);
    EXPECT_EQ(6, first.channels);
    EXPECT_EQ(22050, first.sampleRate) << "the same id names the same description";
    EXPECT_EQ(3, task.audioStreams[1].id);
    EXPECT_EQ(48000, task.audioStreams[1].sampleRate);
}

TEST(MediaInfoXml, VideoSections) {
    Task task;
    const std::string xml = Report(
        "<track type=\"Video\"><ID_String>224 (0xE0)</ID_String><Format_String>MPEG Video</Format_String>"
        "<CodecID>V_MPEG2</CodecID><Format_Profile>Main@Main</Format_Profile><Duration_String>2s 0ms</Duration_String>"
        "<BitRate_String>1935 Kbps</BitRate_String><Width_String>720 pixel</Width_String>"
        "<Height_String>576 pixel</Height_String><DisplayAspectRatio_String>16:9</DisplayAspectRatio_String>"
        "<FrameRate_String>29.970 fps</FrameRate_String><ScanType_String>MBAFF</ScanType_String>"
        "<ScanOrder_String>TFF</ScanOrder_String><FrameRate_Mode_String>Variable</FrameRate_Mode_String>"
        "<Format_Settings_FrameMode>Frame doubling</Format_Settings_FrameMode></track>\n"
        "<track type=\"Video\"><ID_String>225</ID_String><FrameRate_String>50.000 fps</FrameRate_String>"
        "<Width_String>320 pixel</Width_String><Height_String>240 pixel</Height_String>"
        "<ScanType_String>Interlaced</ScanType_String><ScanOrder_String>BFF</ScanOrder_String></track>\n"
        "<track type=\"Image\"><ID_String>226</ID_String><Width_String>640 pixel</Width_String>"
        "<Height_String>480 pixel</Height_String><DisplayAspectRatio_String>1.778</DisplayAspectRatio_String></track>\n");
    ASSERT_TRUE(FillTaskFromMediaInfoXml(&task, xml.c_str()));
    // The Image section counts as a video stream, which makes the third entry.
    ASSERT_EQ(3u, task.videoStreams.size());
    const VideoStreamInfo& main = task.videoStreams[0];
    EXPECT_EQ(0, main.id) << "the first description of an empty list keeps id 0";
    EXPECT_STREQ("MPEG Video", main.format.str());
    EXPECT_STREQ("V_MPEG2", main.codec.str());
    EXPECT_STREQ("Main@Main", main.profile.str());
    EXPECT_EQ(2000, main.duration);
    EXPECT_EQ(1935000, main.bitrate);
    EXPECT_EQ(720, main.width);
    EXPECT_EQ(576, main.height);
    EXPECT_EQ(16, main.darNum);
    EXPECT_EQ(9, main.darDen);
    // The pixel aspect is the display aspect divided by the aspect of the size: 16/9 x 576/720 is
    // about 1.422, so the pixels are wider than high.
    EXPECT_NEAR(16.0 * 576 / 720 / 9, main.pixelAspect, 1e-9);
    EXPECT_EQ(30000, main.fpsNum);
    EXPECT_EQ(1001, main.fpsDen);
    EXPECT_EQ('t', main.scanMode) << "MBAFF then an order other than BFF";
    EXPECT_EQ(VideoVariableFrameRate | VideoFrameDoubling, main.flags);

    const VideoStreamInfo& second = task.videoStreams[1];
    EXPECT_EQ(225, second.id);
    EXPECT_EQ(30000, second.fpsNum) << "an appended description carries the last one's rate";
    // Interlaced with the order BFF gives 'b', bottom field first; the order decides the letter
    // once the scan type says interlaced.
    EXPECT_EQ('b', second.scanMode);
    // This section states no aspect, so 320x240 is reduced to 4:3. The pixels are then square,
    // which is why exactly 1.0 is expected below.
    EXPECT_EQ(4, second.darNum) << "the aspect of its size";
    EXPECT_EQ(3, second.darDen);
    EXPECT_DOUBLE_EQ(1.0, second.pixelAspect);

    const VideoStreamInfo& image = task.videoStreams[2];
    // The section has no scan type, and the result is 'p', not the 'b' of the entry before it.
    EXPECT_EQ('p', image.scanMode);
    // 1.778 x 480 / 640 is 1.3335. The tolerance also admits a decimal turned into the ratio 16:9,
    // which would give 1.3333.
    EXPECT_NEAR(1.778 * 480 / 640, image.pixelAspect, 0.01) << "a decimal aspect";
}

TEST(MediaInfoXml, ReportsThatAreNoReportFail) {
    // The four texts are an empty one, one without markup, a well-formed report without sections,
    // and a report broken off inside its first section. Each gets its own task, so the empty lists
    // are the result of that text alone.
    for (const char* text : {"", "not xml at all", "<?xml version=\"1.0\"?><Mediainfo version=\"23.04\"/>",
                             "<Mediainfo><File><track type=\"General\">"}) {
        Task task;
        EXPECT_FALSE(FillTaskFromMediaInfoXml(&task, text)) << text;
        EXPECT_TRUE(task.audioStreams.empty() && task.videoStreams.empty());
    }
}

TEST(MP4InfoTable, TracksByNumber) {
    Task task;
    EXPECT_FALSE(FillTaskFromMP4InfoText(&task, "mp4info version 1.9.1\nno table here\n"));
    // The table begins after the line of column titles. Ids are the track numbers less one, so 1,
    // 3 and 12 become 0, 2 and 11, and the two-digit number shows that the whole number is read.
    // The "Metadata Tool" line must not become a track.
    const char* table =
        "mp4info version 1.9.1\nclip.mp4:\nTrack\tType\tInfo\n"
        "1\tvideo\tH264 Main@3.1, 10.010 secs, 1024 kbps, 640x480 @ 29.970000 fps\n"
        "12\taudio\t..MPEG-4 AAC LC, 12.500 secs, 128 kbps, 44100 Hz\n"
        "3\tvideo\tH264 High, 4.000 secs\n"
        "Metadata Tool: x\n";
    ASSERT_TRUE(FillTaskFromMP4InfoText(&task, table));
    ASSERT_EQ(2u, task.videoStreams.size());
    EXPECT_EQ(0, task.videoStreams[0].id);
    EXPECT_STREQ("H264 Main@3.1", task.videoStreams[0].profile.str());
    EXPECT_EQ(10010, task.videoStreams[0].duration);
    EXPECT_EQ(1024000, task.videoStreams[0].bitrate);
    EXPECT_EQ(640, task.videoStreams[0].width);
    EXPECT_EQ(480, task.videoStreams[0].height);
    EXPECT_EQ(2, task.videoStreams[1].id);
    EXPECT_EQ(4000, task.videoStreams[1].duration) << "a short line keeps what it gave";
    ASSERT_EQ(1u, task.audioStreams.size());
    const AudioStreamInfo& audio = task.audioStreams[0];
    EXPECT_EQ(11, audio.id);
    // The dots printed before the codec name are not part of it.
    EXPECT_STREQ("MPEG-4 AAC LC", audio.codec.str());
    EXPECT_EQ(12500, audio.duration);
    EXPECT_EQ(128000, audio.bitrate);
    EXPECT_EQ(44100, audio.sampleRate);
    // The task's duration equals the longest of the three tracks, 10010, 12500 and 4000 ms.
    EXPECT_EQ(12500, task.duration);
}

}  // namespace
