// The queue as M3U playlists ("playlist.m3u" of the streaming server,
// "kz/queue.m3u" of the main server) and the session description
// ("play.sdp"), with the program's own preference definitions.
#include "tests/server/live_items_fixture.h"

#include "core/job/task_scan.h"
#include "core/tasks/owned_text.h"
#include "server/playlists.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Checks the text the playlist and session description handlers produce, mostly by calling them
// in-process through Call, with no socket in between. QueueTagged prepares the queue with tags
// chosen to hold line breaks, and ScanTask then gives an item its real duration and streams before
// its list is asked for. Some tests also fetch the same page from the running server, to see its
// status and headers or to let ffprobe and VLC open the address it lists. The handlers read the
// task table, the preferences and the engine host's task mode, so a test that changes one of these
// midway puts it back before its next step.
class StreamListsTest : public LiveItemsTest {
protected:
    // The handler's text reply, as a client of the loopback address on the streaming server's path.
    std::string Call(uint32_t (*handler)(HttpRequestParam*), const std::string& path) {
        auto connection = std::make_unique<HttpConnection>();
        connection->clientAddress = 0x7f000001;
        connection->path = path;
        connection->flags = kConnGet;
        HttpRequestParam param;
        param.server = &StreamHttpServer;
        param.connection = connection.get();
        // The size goes in as the room available and comes back as the length of the reply.
        std::string room(32768, '\0');
        param.buffer = room.data();
        param.size = static_cast<int32_t>(room.size());
        const uint32_t answer = handler(&param);
        // A handler that declines gives this marker, which no real reply equals, so a test can
        // compare against it.
        if (!(answer & kReplyBuffer)) return "<not handled>";
        // Read through param.buffer and not room: the handler may have put a heap block of its own
        // there, which is freed once the text is copied.
        std::string text(param.buffer, static_cast<size_t>(param.size));
        if (answer & kReplyHeap) std::free(param.buffer);
        return text;
    }
    // Tags are set only together with a title, so an artist without one is ignored. A null task
    // from Queue is passed on for the caller to assert.
    Task* QueueTagged(const std::string& source, const char* artist, const char* title) {
        Task* task = Queue(source);
        if (task && title) {
            task->flags |= TaskHasTags;
            if (artist) SetString(&task->artist, artist);
            SetString(&task->title, title);
        }
        return task;
    }
};

TEST_F(StreamListsTest, MediaPlaylistNamesEveryItemByItsAddressAndOneLineBreakAddsNoEntry) {
    // Both tags try to start a new playlist line, one with a forged #EXTINF and one with a forged
    // address.
    ASSERT_TRUE(QueueTagged(clip_, "Band\r\n#EXTINF:1,x", "Song\nhttp://elsewhere/x"));
    Task* second = QueueTagged("/media/no such file.mp4", nullptr, nullptr);
    ASSERT_TRUE(second);
    second->duration = 0;
    // Only the first item is scanned. The second has no file behind it and keeps the duration of 0
    // set above.
    ScanTask(GetTask(0), false);
    const std::string port = std::to_string(StreamHttpServer.port);
    const std::string list = Call(ServeMediaPlaylist, "playlist.m3u");
    // Each line break character becomes one space, so "Band\r\n#EXTINF" turns into "Band", two
    // spaces and "#EXTINF" on the same line. The untagged item takes its title from the file name,
    // and the unscanned one is listed under AudioItems with nothing after the dot.
    EXPECT_EQ("#EXTM3U\n"
              "#EXTINF:3,Band  #EXTINF:1,x - Song http://elsewhere/x\n"
              "http://127.0.0.1:" + port + "/MediaServer/VideoItems/1/clip.ts\n"
              "#EXTINF:0,no such file\n"
              "http://127.0.0.1:" + port + "/MediaServer/AudioItems/2/no%20such%20file.\n",
              list);
    // The number in the address is the task's index plus one: the second task has index 1 and is
    // listed as 2.
    EXPECT_EQ(2, GetTaskIndex(second) + 1);
    // Listing an item must not start it.
    EXPECT_EQ(TaskState::Ready, GetTask(0)->state);

    // Without transcoding the items are named by their sources.
    Set("overall.streaming.transcoding", "0");
    const std::string plain = Call(ServeMediaPlaylist, "playlist.m3u");
    EXPECT_NE(std::string::npos, plain.find("/MediaServer/VideoItems/1/clip.mp4\n")) << plain;
    EXPECT_NE(std::string::npos, plain.find("/MediaServer/AudioItems/2/no%20such%20file.mp4\n")) << plain;
    // Back on before the fetch below, so that the address ffprobe opens is that of the transcoded
    // stream.
    Set("overall.streaming.transcoding", "1");

    // The first entry plays: ffprobe reads it through the streaming server.
    const RawReply reply = Get("/playlist.m3u");
    ASSERT_EQ(200, reply.status);
    const size_t line = reply.body.find("\nhttp://");
    ASSERT_NE(std::string::npos, line);
    const size_t entry = line + 1;
    const std::string url = reply.body.substr(entry, reply.body.find('\n', entry) - entry);
    const std::string probe = Probe(url);
    EXPECT_NE(std::string::npos, probe.find("codec_name=h264")) << url << "\n" << probe;
}

TEST_F(StreamListsTest, VlcPlaysTheFirstEntryOfThePlaylist) {
    ASSERT_TRUE(QueueTagged(clip_, "Band", "Song"));
    ScanTask(GetTask(0), false);
    const VlcPlayed vlc = PlayWithVlc(Url("/playlist.m3u"));
    // Whether VLC could run is known only after the attempt, so the skip comes here and not at the
    // top.
    if (!vlc.ran) GTEST_SKIP() << "needs vlc, and setpriv when run as root";
    EXPECT_EQ(0, vlc.exitCode);
    EXPECT_EQ(320, ProbedFigure(vlc.video, "width")) << vlc.video;
    // 75 frames over the 3 seconds checked below are 25 per second. The margins allow for a little
    // lost at either end.
    EXPECT_NEAR(75, ProbedFigure(vlc.video, "nb_read_frames"), 5) << vlc.video;
    EXPECT_NEAR(3.0, ProbedFigure(vlc.audio, "duration"), 0.3) << vlc.audio;
}

TEST_F(StreamListsTest, QueuePlaylistNamesSourcesAndOmitsUnknownDurations) {
    ASSERT_TRUE(QueueTagged(clip_, nullptr, "Title\r\nOne"));
    ASSERT_TRUE(Queue("/media/b\nc.mp4"));
    ScanTask(GetTask(0), false);
    // Without an artist the title stands alone, with no " - ". The unscanned second item gets no
    // #EXTINF line at all, where the media playlist writes a 0, and the line break in its path
    // becomes a space.
    EXPECT_EQ("#EXTM3U\n#EXTINF:3,Title  One\n" + clip_ + "\n/media/b c.mp4\n",
              Call(ServeQueuePlaylist, "kz/queue.m3u"));
}

TEST_F(StreamListsTest, SessionDescriptionFollowsTheAudioAndVideoSettings) {
    struct Case {
        const char* audioEnabled;
        const char* audioFormat;
        const char* videoEnabled;
        const char* videoFormat;
        const char* media;
    };
    // MP3 and MP2 share the MPA mapping, and Vorbis falls to GENERIC. Video formats 2 and 5 both
    // give MP4V-ES, while 3 gives a bare m= line with no rtpmap. A medium that is switched off
    // leaves no line.
    const Case cases[] = {
        {"0", "MP3", "1", "0",
         "m=video 5004 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1\r\n"},
        {"1", "MP3", "1", "2",
         "m=audio 5002 RTP/AVP 95\r\na=rtpmap:95 MPA/44100/2\r\n"
         "m=video 5004 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\na=fmtp:96 profile-level-id=1\r\n"},
        {"1", "LC-AAC", "1", "5",
         "m=audio 5002 RTP/AVP 95\r\na=rtpmap:95 MPEG4-GENERIC/44100/2\r\n"
         "m=video 5004 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\na=fmtp:96 profile-level-id=1\r\n"},
        {"1", "Vorbis", "0", "0", "m=audio 5002 RTP/AVP 95\r\na=rtpmap:95 GENERIC/44100/2\r\n"},
        {"1", "MP2", "1", "3", "m=audio 5002 RTP/AVP 95\r\na=rtpmap:95 MPA/44100/2\r\nm=video 5004 RTP/AVP 96\r\n"},
    };
    const std::string head = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=No Name\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                             "a=tool:velquarion\r\n";
    for (const Case& c : cases) {
        // Remembers how many changes were recorded so far, so that RevertSince undoes just this
        // case's four settings and the next case starts from the same state.
        const size_t mark = changed.size();
        Set("overall.audio.enabled", c.audioEnabled);
        Set("overall.audio.format", c.audioFormat);
        Set("overall.video.enabled", c.videoEnabled);
        Set("overall.video.format", c.videoFormat);
        EXPECT_EQ(head + c.media + "b=AS:0\r\n", Call(ServeSdp, "play.sdp")) << c.audioFormat << " " << c.videoFormat;
        RevertSince(mark);
    }
    const RawReply reply = Get("/play.sdp");
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ("application/sdp", reply.Header("Content-Type"));
    EXPECT_EQ(0u, reply.body.find("v=0\r\n"));

    // With control lines each medium names its path.
    auto connection = std::make_unique<HttpConnection>();
    connection->clientAddress = 0x0a000002;
    // The query must not reach the control path, which is expected as /play.sdp/video.
    connection->path = "play.sdp?x=1";
    HttpRequestParam param;
    param.connection = connection.get();
    const std::string described = BuildSdp(&param, true);
    EXPECT_NE(std::string::npos, described.find("c=IN IP4 10.0.0.2\r\n")) << described;
    EXPECT_NE(std::string::npos, described.find("a=control:/play.sdp/video\r\n")) << described;

    // Outside streaming mode the handler declines. The mode is restored before the POST, so that
    // its 404 comes from the method and not from the mode.
    GetEngineHost().taskMode = 0;
    EXPECT_EQ("<not handled>", Call(ServeSdp, "play.sdp"));
    GetEngineHost().taskMode = static_cast<int32_t>(TaskMode::Streaming);
    EXPECT_EQ(404, FetchOnce(port, "POST /play.sdp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n").status);
}

}  // namespace
