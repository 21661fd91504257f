// Live items of the streaming server, read by real players: ffprobe, ffplay
// and VLC fetch /MediaServer/VideoItems/1/clip.ts while the program
// transcodes the queued clip.
#include "tests/server/live_items_fixture.h"

#include "core/host/host_event.h"
#include "server/web_interface_hooks.h"
#include "tests/core/host_recorder.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each player fetches the address anew, so each run is a transcode of its own from the same queued
// task.
TEST_F(LiveItemsTest, VideoItemIsH264AndSoundInMpegTsThatPlayersPlayThrough) {
    Task* task = Queue(clip_);
    ASSERT_TRUE(task);
    const std::string url = Url("/MediaServer/VideoItems/1/clip.ts");
    const std::string probe = Probe(url);
    EXPECT_NE(std::string::npos, probe.find("format_name=mpegts")) << probe;
    EXPECT_NE(std::string::npos, probe.find("codec_name=h264")) << probe;
    EXPECT_NE(std::string::npos, probe.find("codec_type=audio")) << probe;
    // The length is counted from decoded frames: 75 frames at 25 a second make 3.0 s. The
    // tolerance of 0.1 s is two and a half frames.
    EXPECT_NEAR(3.0, ProbedVideoSeconds(probe, 25.0), 0.1) << probe;

    if (ToolAvailable("ffplay")) {
        // The dummy driver lets ffplay run without a sound device, and -autoexit ends it with the
        // stream instead of leaving it waiting.
        const ProgramResult played = RunProgram({"env", "SDL_AUDIODRIVER=dummy", "ffplay", "-nodisp", "-autoexit",
                                                 "-loglevel", "error", url});
        EXPECT_EQ(0, played.exitCode);
    }
    const VlcPlayed vlc = PlayWithVlc(url);
    // Without a usable VLC this part is passed over, and the probe above has to do.
    if (vlc.ran) {
        EXPECT_EQ(0, vlc.exitCode);
        // VLC's exit code alone would not show that it played anything, so the pictures and sound
        // it wrote to files are measured: 75 frames, give or take 5, and 3 s of sound.
        EXPECT_NEAR(75, ProbedFigure(vlc.video, "nb_read_frames"), 5) << vlc.video;
        EXPECT_NEAR(3.0, ProbedFigure(vlc.audio, "duration"), 0.3) << vlc.audio;
    }
    // The queue's own task is left as it was.
    EXPECT_EQ(TaskState::Ready, GetTaskState(task));
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_EQ(nullptr, task->job);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses the steady clock, so a change of the system time during a test does not matter. Parts of a
// millisecond are dropped.
int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

class LiveAudioItemsTest : public LiveItemsTest {
protected:
    // An audio item through that encoder: ffprobe names the codec, the reply
    // has the content type, and a Range of 1000 drops that much of the output.
    void CheckAudioItem(const char* encoder, const char* codec, const char* contentType) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the call stands
        // last in each test.
        ASSERT_TRUE(Queue(clip_));
        // The automatic choice is turned off so that the encoder named next is the one that
        // counts.
        Set("overall.audio.autoEncoder", "false");
        Set("overall.audio.encoder", encoder);
        const std::string path = "/MediaServer/AudioItems/1/clip.audio";
        EXPECT_NE(std::string::npos, Probe(Url(path)).find(codec));
        const RawReply whole = Get(path);
        ASSERT_EQ(200, whole.status);
        EXPECT_EQ(contentType, whole.Header("Content-Type"));
        // Also guards the substr(1000) below, which would throw on a body shorter than that.
        ASSERT_GT(whole.body.size(), 10000u);
        const RawReply skipped = Get(path, "Range: bytes=1000-\r\n");
        // The status is 200, not 206: the range is applied to the encoded output, whose total size
        // is not known when the header goes out.
        ASSERT_EQ(200, skipped.status);
        // The second request encodes the clip again, so this holds only if the encoder gives the
        // same bytes on each run. Compared through EXPECT_TRUE, a mismatch prints the two sizes
        // rather than two binary bodies.
        EXPECT_TRUE(skipped.body == whole.body.substr(1000)) << skipped.body.size() << " of " << whole.body.size();
    }
};

TEST_F(LiveAudioItemsTest, LameGivesMp3AndARangeSkipsTheEncodedOutput) {
    VELQ_REQUIRE_TOOL("lame");
    CheckAudioItem("LAME", "codec_name=mp3", "application/octet-stream");
}

// The type differs from the LAME case, where the reply is a plain octet stream.
TEST_F(LiveAudioItemsTest, PcmGivesWaveAsAudioXWav) {
    CheckAudioItem("PCM", "codec_name=pcm_s16le", "audio/x-wav");
}

// The processes are checked as soon as each reply is in, with no wait that would let a short
// transcode come and go unseen.
TEST_F(LiveItemsTest, HeadGetsTheHeaderAloneAndStartsNothing) {
    ASSERT_TRUE(Queue(clip_));
    for (const char* item : {"/MediaServer/VideoItems/1/clip.ts", "/MediaServer/AudioItems/1/clip.mp3"}) {
        SCOPED_TRACE(item);
        const RawReply head =
            FetchOnce(port, std::string("HEAD ") + item + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(200, head.status);
        EXPECT_FALSE(head.Header("Content-Type").empty());
        EXPECT_TRUE(head.body.empty());
        EXPECT_TRUE(RunningChildren().empty()) << "a HEAD request started a transcode";
    }
}

// The same range has three outcomes for these items: a transcoded video answers 404, transcoded
// audio skips output, and with transcoding off the source file itself is sent as a normal partial
// reply.
TEST_F(LiveItemsTest, VideoRangeIsNotHandledAndAnUntranscodedSourceIsSentWithItsRange) {
    ASSERT_TRUE(Queue(clip_));
    EXPECT_EQ(404, Get("/MediaServer/VideoItems/1/clip.ts", "Range: bytes=1000-\r\n").status);
    Set("overall.streaming.transcoding", "false");
    const std::string source = FileBytes(clip_);
    for (const char* item : {"/MediaServer/VideoItems/1/clip.mp4", "/MediaServer/AudioItems/1/clip.mp4"}) {
        SCOPED_TRACE(item);
        const RawReply ranged = Get(item, "Range: bytes=1000-\r\n");
        // Now 206, since the source is a finished file of known size. The audio item also sends
        // the whole MP4, hence its video/mp4.
        EXPECT_EQ(206, ranged.status);
        EXPECT_EQ("video/mp4", ranged.Header("Content-Type"));
        EXPECT_TRUE(ranged.body == source.substr(1000)) << ranged.body.size() << " of " << source.size();
    }
}

// The cases run in order against the same preferences. The 800 set by the first still stands when
// a later one tries 900 or 700, so the checks for "not 900" and "not 700" would notice a value
// that slipped through.
TEST_F(LiveItemsTest, QueryVariablesSetPreferencesShapeTheOutputAndNeverTouchProtectedKeys) {
    ASSERT_TRUE(Queue(clip_));
    // Taken before the first request, to compare with after the query has tried to overwrite them.
    const std::string ffmpegPath = GetPrefString("videoenc.ffmpeg.path");
    const std::string tempFolder = GetPrefString("overall.task.tempdir");
    struct Case {
        const char* name;
        std::string query;
        std::string headers;
        int status;
        std::function<void(const std::string& body)> check;
    };
    // Captured by reference in the case below, so it has to live as long as the list.
    const std::string fetched = dir.file("fetched.ts");
    const std::vector<Case> cases = {
        {"a preference with two dots", "?overall.video.bitrate=800", "", 200,
         [](const std::string&) { EXPECT_EQ(800, GetPrefInt("overall.video.bitrate")); }},
        {"fps and t shape the output", "?fps=29.97&t=2000", "", 200,
         [&](const std::string& body) {
             // The stream object is a temporary that closes the file at the end of the statement,
             // so ffprobe reads it complete.
             std::ofstream(fetched, std::ios::binary) << body;
             // The 29.97 of the query becomes the exact ratio 30000/1001, and t counts
             // milliseconds: 2000 gives 2.0 s, about 60 frames.
             EXPECT_EQ("30000/1001", ProbedFrameRate(fetched));
             EXPECT_NEAR(2.0, ProbedVideoSeconds(Probe(fetched), 30000.0 / 1001.0), 0.1);
         }},
        {"program paths in any case, file and folder keys",
         "?videoenc.ffmpeg.path=/bin/false&VIDEOENC.FFMPEG.PATH=/bin/false&Overall.Task.TempDir=/&overall.task.tempdir=/",
         "", 200,
         [&](const std::string&) {
             EXPECT_EQ(ffmpegPath, GetPrefString("videoenc.ffmpeg.path"));
             EXPECT_EQ(tempFolder, GetPrefString("overall.task.tempdir"));
         }},
        {"another site's page", "?overall.video.bitrate=900", "Origin: http://elsewhere.example\r\n", 403,
         [](const std::string&) { EXPECT_NE(900, GetPrefInt("overall.video.bitrate")); }},
        {"a preference before a bad value", "?overall.video.bitrate=700&fps=abc", "", 404,
         [](const std::string&) { EXPECT_NE(700, GetPrefInt("overall.video.bitrate")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server sets the preference itself, not through Set, so the key is noted by hand for
        // TearDown to revert.
        changed.emplace_back("overall.video.bitrate");  // a query may set it: reverted after the test
        const RawReply reply = Get("/MediaServer/VideoItems/1/clip.ts" + c.query, c.headers);
        EXPECT_EQ(c.status, reply.status);
        if (c.status == 200) {
            EXPECT_FALSE(reply.body.empty());
        }
        // Runs after the reply. In the last case the bitrate stands before the bad fps in the
        // query, yet must not have been applied.
        c.check(reply.body);
    }
}

// Each case must end in a 404 and give back its processes and its task slot before the next
// begins, so a leak is reported under the case that made it.
TEST_F(LiveItemsTest, BadInputIsNotHandledWithinTheReadyWaitAndLeavesNothingRunning) {
    ASSERT_TRUE(Queue(clip_));
    const std::string broken = dir.file("broken.mp4");
    // 20000 letters x under an .mp4 name: the file exists but holds nothing that can be decoded.
    std::ofstream(broken, std::ios::binary) << std::string(20000, 'x');
    ASSERT_TRUE(Queue(broken));
    // Holds the tasks that use up the free slots in one of the cases. The loop frees them, so the
    // list is empty in the other cases.
    std::vector<Task*> filler;
    struct Case {
        const char* name;
        std::string path;
        std::string headers;
        std::function<void()> setUp;
    };
    const std::string video = "/MediaServer/VideoItems/";
    // Two tasks are queued, so item 3 is the first past the end. The ss value is in milliseconds:
    // 60000 is a minute into a clip of 3 s. A null setUp leaves the function empty, which the loop
    // tests before it calls.
    const std::vector<Case> cases = {
        {"item 0", video + "0/clip.ts", "", nullptr},
        {"item -1", video + "-1/clip.ts", "", nullptr},
        {"past the end", video + "3/clip.ts", "", nullptr},
        {"not a number", video + "abc/clip.ts", "", nullptr},
        {"fps 0", video + "1/clip.ts?fps=0", "", nullptr},
        {"fps abc", video + "1/clip.ts?fps=abc", "", nullptr},
        {"ss past the end", video + "1/clip.ts?ss=60000", "", nullptr},
        {"negative t", video + "1/clip.ts?t=-5", "", nullptr},
        {"a Range past the audio", "/MediaServer/AudioItems/1/clip.mp3", "Range: bytes=99999999-\r\n", nullptr},
        {"a source that cannot be decoded", video + "2/broken.ts", "", nullptr},
        {"a video-only encoder with sound wanted", video + "1/clip.ts", "",
         [this] {
             Set("overall.video.autoEncoder", "false");
             Set("overall.video.encoder", "x264");
         }},
        {"an audio item without audio", "/MediaServer/AudioItems/1/clip.mp3", "",
         [this] { Set("overall.audio.enabled", "false"); }},
        {"no slot for the copy", video + "1/clip.ts", "",
         [&filler] {
             while (Task* t = AllocTask("/nowhere/filler.mp4")) filler.push_back(t);
         }},
        {"outside task mode 5", video + "1/clip.ts", "",
         [] { GetEngineHost().taskMode = static_cast<int32_t>(TaskMode::Normal); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks how many settings were changed so far, so that only those of this case are
        // reverted below.
        const size_t mark = changed.size();
        if (c.setUp) c.setUp();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(404, Get(c.path, c.headers).status);
        // The ready wait is 3 s after the scan; a loaded machine scans slowly.
        EXPECT_LT(MsSince(start), 8000) << "beyond the ready wait";
        EXPECT_TRUE(WaitLiveStreamCleanups(15000));
        EXPECT_TRUE(NoChildLeftWithin(5000)) << "a child is left";
        // The fillers go before the count; otherwise their slots would look like clones left
        // behind.
        for (Task* t : filler) t->Free();
        filler.clear();
        // The fixture counted the free slots with an empty queue, so the queued tasks are taken
        // off.
        EXPECT_EQ(freeSlots - queued, FreeTaskSlots()) << "a clone is left";
        RevertSince(mark);
        // Put back in each round, because the mode is not a preference and RevertSince does not
        // know it.
        GetEngineHost().taskMode = static_cast<int32_t>(TaskMode::Streaming);
    }
}

// Uses the 20 s clip at a higher bitrate than the fixture's 300, so that the transcode is still
// busy when the client leaves after 20000 bytes.
TEST_F(LiveItemsTest, ClientThatClosesMidStreamLeavesNoChildNoCloneAndTheTaskAsItWas) {
    ASSERT_FALSE(LongClip().empty());
    Task* task = Queue(LongClip());
    ASSERT_TRUE(task);
    Set("overall.video.bitrate", "2000");
    {
        // The client lives only in this block; its end closes the connection in the middle of the
        // stream.
        RawHttpClient client(port, 4096);
        ASSERT_TRUE(client.Send("GET /MediaServer/VideoItems/1/long.ts HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(20000u, client.ReadBytes(20000, 10000).size());
    }
    const auto closed = std::chrono::steady_clock::now();
    // The processes have to go first, within 5 s. The clean-up that frees the clone may take
    // longer and is waited for afterwards.
    EXPECT_TRUE(NoChildLeftWithin(5000));
    EXPECT_TRUE(WaitLiveStreamCleanups(15000));
    EXPECT_LT(MsSince(closed), 15000);  // a bound on a hang; the 5 s are the children's
    EXPECT_EQ(freeSlots - queued, FreeTaskSlots());
    EXPECT_EQ(TaskState::Ready, GetTaskState(task));
    EXPECT_EQ(TaskError::None, task->error);
    EXPECT_EQ(nullptr, task->job);
}

// One client stops reading while its transcode still has output. Meanwhile a second stream must
// arrive whole and a plain request must be answered within a second.
TEST_F(LiveItemsTest, AStalledClientHoldsUpNoOtherStreamAndNoOtherRequest) {
    ASSERT_FALSE(LongClip().empty());
    ASSERT_TRUE(Queue(clip_));
    ASSERT_TRUE(Queue(LongClip()));
    Set("overall.video.bitrate", "2000");
    RawHttpClient stalled(port, 4096);
    ASSERT_TRUE(stalled.Send("GET /MediaServer/VideoItems/2/long.ts HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_FALSE(stalled.ReadBytes(1000, 10000).empty());  // streaming, then read no more
    // A second stream, once its first block is in (its request has been set up).
    RawHttpClient other(port);
    ASSERT_TRUE(other.Send("GET /MediaServer/VideoItems/1/clip.ts HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    std::string received = other.ReadBytes(1, 10000);
    ASSERT_FALSE(received.empty());
    const auto start = std::chrono::steady_clock::now();
    // There are two items in the queue, so item 9 is refused without a transcode. Its time shows
    // only how long the server took to get to the request.
    EXPECT_EQ(404, Get("/MediaServer/VideoItems/9/none.ts").status);
    EXPECT_LT(MsSince(start), 1000);
    received += other.ReadToClose(20000);
    // The reply was gathered raw, so the header is cut off at the first blank line; the 4 added
    // below is the length of that mark.
    const size_t body = received.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, body);
    EXPECT_EQ(0u, received.find("HTTP/1.1 200"));
    const std::string path = dir.file("other.ts");
    std::ofstream(path, std::ios::binary) << received.substr(body + 4);
    // All 3 s have arrived although the other client still does not read.
    EXPECT_NEAR(3.0, ProbedVideoSeconds(Probe(path), 25.0), 0.1);
}

// A stand-in for FFmpeg that notes its start and then neither reads nor writes.
std::string MakeFakeSilentTool(const TempDir& dir) {
    // The script leaves an empty file "started" as a sign that it ran. With exec the sleep takes
    // over the shell's process, so ending that process leaves no sleep behind. Its 60 s are far
    // beyond the time limits of the tests that use it.
    const std::string tool = dir.file("fake-silent-ffmpeg");
    std::ofstream(tool) << "#!/bin/sh\n: > \"" << dir.file("started") << "\"\nexec sleep 60\n";
    // The file was closed at the end of the statement above. Linux refuses to run a program that
    // is still open for writing.
    chmod(tool.c_str(), 0755);
    return tool;
}

// MEncoder decodes the clip for real, so pictures do reach the encoder and only the encoder stays
// silent. The timeout preference is set to 1000 to keep the wait short.
TEST_F(LiveItemsTest, AFakeSilentEncoderStandInEndsTheStreamAfterTheSilenceBound) {
    VELQ_REQUIRE_TOOL("mencoder");
    ASSERT_TRUE(Queue(clip_));
    Set("overall.audio.enabled", "false");  // FFmpeg would read the sound: only the encoder is the stand-in
    Set("overall.video.source", "MEncoder");
    Set("videoenc.ffmpeg.path", MakeFakeSilentTool(dir).c_str());
    Set("overall.video.timeout", "1000");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(404, Get("/MediaServer/VideoItems/1/clip.ts").status);
    EXPECT_LT(MsSince(start), 10000);  // a bound on a hang: the silence ends it, not the clean-up
    // Without this the 404 could come from a failure before the encoder, and the test would pass
    // without having tried the silence.
    EXPECT_TRUE(FileExist(dir.file("started").c_str())) << "the encoder never started";
}

TEST_F(LiveItemsTest, AFakeHungDecoderStandInIsNotHandledAfterTheReadyWait) {
    ASSERT_TRUE(Queue(clip_));
    Set("overall.video.source", "FFmpeg");
    Set("videoenc.ffmpeg.path", MakeFakeSilentTool(dir).c_str());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(404, Get("/MediaServer/VideoItems/1/clip.ts").status);
    EXPECT_LT(MsSince(start), 10000);
}

TEST_F(LiveItemsTest, TwoAudioTracksStreamTheFirst) {
    const std::string twoTracks = dir.file("two.mp4");
    // The maps fix the order of the streams: pictures first, then the 440 Hz tone, then the 880 Hz
    // one.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                             "-f", "lavfi", "-i", "sine=f=440:d=2", "-f", "lavfi", "-i", "sine=f=880:d=2", "-map", "0",
                             "-map", "1", "-map", "2", "-c:v", "libx264", "-c:a", "aac", twoTracks})
                     .exitCode);
    ASSERT_TRUE(Queue(twoTracks));
    Set("overall.audio.inputTracks", "2");
    const RawReply reply = Get("/MediaServer/VideoItems/1/two.ts");
    ASSERT_EQ(200, reply.status);
    const std::string path = dir.file("two.ts");
    std::ofstream(path, std::ios::binary) << reply.body;
    const std::string probe = Probe(path);
    EXPECT_NE(std::string::npos, probe.find("codec_type=audio")) << probe;
    // 50 frames at 25 a second: the second track must neither stop the stream nor shorten it.
    EXPECT_NEAR(2.0, ProbedVideoSeconds(probe, 25.0), 0.1);
}

// The server only posts the message to the GUI. The test keeps the posted calls and runs them
// itself after both replies are in, so a request that waited for the message could not have been
// answered.
TEST_F(LiveItemsTest, TheMediaServerMessageComesOnceAndNoRequestWaitsForIt) {
    ASSERT_TRUE(Queue(clip_));
    HostRecorder recorder;
    SetHostCallback(HostRecorder::Callback);
    std::vector<std::function<void()>> posted;
    std::mutex postedMutex;
    // Static, so that the hook below can reach it without a capture. The function it holds refers
    // to the list and mutex of this test, which is why the hooks are taken out again before the
    // test ends.
    static std::function<void(std::function<void()>)> post;
    post = [&](std::function<void()> call) {
        // The hook may be called from the server's side while the test's own thread waits for the
        // reply.
        std::lock_guard<std::mutex> lock(postedMutex);
        posted.push_back(std::move(call));
    };
    WebInterfaceHooks hooks;
    hooks.postToGui = [](std::function<void()> call) {
        post(std::move(call));
        return 0;
    };
    SetWebInterfaceHooks(hooks);
    Set("overall.container.format", "NUT");  // streams, but is not among the containers for streaming
    // Two requests with the same unsuitable container: both are streamed, but only the first may
    // post a message.
    for (int i = 0; i < 2; ++i) {
        const RawReply reply = Get("/MediaServer/VideoItems/1/clip.nut");
        EXPECT_EQ(200, reply.status);
        EXPECT_EQ("application/octet-stream", reply.Header("Content-Type"));
    }
    // From here on nothing more is posted, so the list is read below without the lock.
    SetWebInterfaceHooks(WebInterfaceHooks{});
    ASSERT_EQ(1u, posted.size());
    // Only this call shows the message; the recorder then holds the one event checked below.
    posted.front()();
    const std::vector<RecordedEvent> shown = recorder.Events(HostEvent::ErrorMessage);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Media Server", shown.front().caption);
    EXPECT_NE(std::string::npos, shown.front().text.find("can not work for streaming"));
    // The callback writes to the recorder, a local of this test, so it is removed before that goes
    // away.
    SetHostCallback(nullptr);
}

}  // namespace
