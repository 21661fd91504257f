// The reporting pages over real files and a real queue run: the media
// information of a clip with two audio tracks, the queue report, kz/stats
// and the sensors while a lavfi clip is transcoded, and a streaming-mode
// report read while its task runs.
#include "core/host/engine_host.h"
#include "core/run/queue_loop.h"
#include "core/tasks/engine_state.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"
#include "server/web_handlers.h"
#include "tests/core/run/queue_worker_tools_fixture.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/run_program.h"

#include <filesystem>
#include <thread>

namespace {

// Runs the engine and an HTTP server in one process and reads the reports as a browser would.
// SetUp adds the web handlers to the base fixture and opens the server; the tests then queue real
// clips with QueueClip, fetch pages with Get and turn them into XML with Parse. The queue run, the
// handlers and the tests share the object behind GetEngineHost(), so a value set there is seen by
// all of them and has to be put back.
class ReportPagesTools : public QueueWorkerTools {
protected:
    void SetUp() override {
        QueueWorkerTools::SetUp();
        // The handlers are registered before the server opens, so that the first request already
        // finds them.
        RegisterWebHandlers(&server);
        // With this check on, requests need a Host naming this machine, which Get sends.
        server.checkHost = true;
        std::filesystem::create_directories(dir.file("root"));
        port = HttpServerOpen(&server, 0, 0, dir.file("root").c_str(), "127.0.0.1");
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        // The server closes first, so no request is being answered while the shared engine values
        // go back to zero.
        HttpServerClose(&server);
        GetEngineHost().encodingSpeed = 0.0f;
        GetEngineHost().taskMode = 0;
        QueueWorkerTools::TearDown();
    }
    RawReply Get(const std::string& path) {
        return FetchOnce(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    // The reply parsed; fails the test when it is no well-formed document.
    void Parse(const RawReply& reply, CXML& xml) {
        // A failed ASSERT leaves only Parse, not the test that called it, so the caller goes on
        // with whatever xml holds.
        ASSERT_EQ(200, reply.status) << reply.head;
        ASSERT_EQ(0, xml.Read(reply.body.c_str())) << reply.body;
    }
    // Makes a clip with sound, appends it and scans it at once, so that its length and tracks are
    // known to the reports. The file is called name plus ".mkv".
    Task* QueueClip(const std::string& name, double seconds) {
        ClipSpec spec;
        spec.audio = true;
        spec.seconds = seconds;
        Task* task = AllocTask(Clip(name, spec).c_str());
        EXPECT_NE(nullptr, task);
        AppendTask(task);
        ScanTask(task, false);
        return task;
    }

    HttpServer server;
    int port = 0;
};

TEST_F(ReportPagesTools, MediaInfoOfAClipWithTwoAudioTracks) {
    VELQ_REQUIRE_TOOL("mediainfo");
    VELQ_REQUIRE_TOOL("ffmpeg");
    const std::string clip = dir.file("two tracks.mkv");
    // The three -map options are needed for the second sine: left to itself, FFmpeg takes only one
    // audio stream into the output.
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:duration=1", "-f",
                             "lavfi", "-i", "sine=f=440:d=1", "-f", "lavfi", "-i", "sine=f=880:d=1", "-map", "0",
                             "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "mp2", clip})
                     .exitCode);
    CXML xml;
    // The clip's name holds a space, which goes into the request line as it is.
    Parse(Get("/kz/mediainfo.xml?path=" + clip + "&xslt=m.xsl"), xml);
    XmlNode root = xml.goRoot();
    EXPECT_STREQ("MediaInfo", root.name());
    EXPECT_TRUE(root.find_child_by_attribute("Audio", "id", "2")) << "the second audio track";
    EXPECT_TRUE(root.find_child_by_attribute("Audio", "id", "1"));
    EXPECT_STREQ(clip.c_str(), root.child("General").child_value("Complete_name"));

    ASSERT_EQ(0, AppendTask(AllocTask(clip.c_str())));
    CXML queued;
    Parse(Get("/kz/mediainfo.xml?id=0"), queued);
    EXPECT_TRUE(queued.goRoot().find_child_by_attribute("Audio", "id", "2"));

    // The folder has a clip's extension, so its name alone does not give it away. The quoted file
    // is a copy of the good clip, so only the quote in its name can be why it is refused. The last
    // address asks for id 5 while one task is queued.
    const std::string folder = dir.file("folder.mkv");
    std::filesystem::create_directories(folder);
    const std::string quoted = dir.file("a\"b.mkv");
    std::filesystem::copy_file(clip, quoted);
    for (const std::string& bad : {std::string("/kz/mediainfo.xml"), "/kz/mediainfo.xml?path=" + dir.file("missing.mkv"),
                                   "/kz/mediainfo.xml?path=" + folder, "/kz/mediainfo.xml?path=" + quoted,
                                   std::string("/kz/mediainfo.xml?id=5")})
        EXPECT_EQ(404, Get(bad).status) << bad;
}

TEST_F(ReportPagesTools, QueueReportListsTheClips) {
    VELQ_REQUIRE_TOOL("mediainfo");
    // The two lengths differ, so the report's order can be read from the durations.
    QueueClip("first", 2.0);
    QueueClip("second", 1.0);
    RawReply all = Get("/kz/report.xml");
    EXPECT_NE(std::string::npos, all.body.find("<?xml-stylesheet type=\"text/xsl\" href=\"report.xsl\"?>")) << all.body;
    CXML xml;
    Parse(all, xml);
    XmlNode root = xml.goRoot();
    EXPECT_STREQ("VelquarionReport", root.name());
    XmlNode first = root.child("item");
    EXPECT_EQ(dir.file("first.mkv"), first.child_value("path"));
    EXPECT_STREQ("00:00:02", first.child_value("duration"));
    EXPECT_STREQ("0", first.child_value("done"));
    // Read as a leading number, so text after the count does not matter.
    EXPECT_EQ(2, ParseLeadingInt(first.child("info").child("audio").child_value("channels")));
    EXPECT_STREQ("160", first.child("info").child("video").child_value("width"));
    EXPECT_STREQ("00:00:01", first.next_sibling("item").child_value("duration"));

    CXML one;
    Parse(Get("/kz/report.xml?index=0"), one);
    EXPECT_EQ(1, static_cast<int>(std::distance(one.goRoot().children("item").begin(), one.goRoot().children("item").end())));
    // An index past the queue is no error: the reply is still a well-formed document, but without
    // an item and without the stylesheet line that the full report has.
    RawReply outside = Get("/kz/report.xml?index=9");
    EXPECT_EQ(std::string::npos, outside.body.find("xml-stylesheet"));
    CXML none;
    Parse(outside, none);
    EXPECT_FALSE(none.goRoot().child("item"));
}

TEST_F(ReportPagesTools, StatsAndSensorsDuringARun) {
    VELQ_REQUIRE_TOOL("x264");
    VELQ_REQUIRE_TOOL("lame");
    VELQ_REQUIRE_TOOL("mkvmerge");
    // Held to real time, the run lasts long enough to be watched.
    Set("overall.generic.encodingSpeed", "1");
    Set("overall.streaming.transcoding", "1");
    Task* task = QueueClip("running", 4.0);
    ASSERT_NE(nullptr, task);
    // RunQueue returns only when the run is over, so it gets its own thread and this one can
    // watch.
    std::thread run([] { RunQueue(0); });
    bool sawVideo = false;
    std::string last;
    // 200 rounds with a pause of 50 ms watch for at least ten seconds.
    for (int i = 0; i < 200 && !sawVideo; ++i) {
        RawReply stats = Get("/kz/stats");
        CXML xml;
        Parse(stats, xml);
        last = stats.body;
        XmlNode video = xml.goRoot().child("video");
        // The video block is there only while video is encoded, and its frame number may still be
        // 0, so both are checked before the other values are read.
        if (video && ParseLeadingInt(video.child_value("frame")) > 0) {
            sawVideo = true;
            EXPECT_STREQ("3", xml.goRoot().child_value("state"));
            EXPECT_GT(ParseLeadingDouble(video.child_value("fps")), 0.0);
            EXPECT_TRUE(xml.goRoot().child("percent"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(sawVideo) << last;
    const std::string sensors = Get("/sensors/1005,10c").body;
    // Only the first of the two answers is checked, as the parser stops after the leading number.
    EXPECT_GT(ParseLeadingDouble(sensors), 0.0) << sensors;

    // A streaming-mode report prepares its job for a copy: the running task stays Encoding.
    GetEngineHost().taskMode = static_cast<int32_t>(TaskMode::Streaming);
    CXML report;
    Parse(Get("/kz/report.xml?index=0"), report);
    // Put back right after the report, because the running queue thread reads the same object.
    GetEngineHost().taskMode = 0;
    const std::string url = report.goRoot().child("item").child_value("url");
    // The queue's item 0 appears in the address as 1, followed by an extension that the test
    // leaves open.
    EXPECT_EQ(0u, url.find("http://127.0.0.1:19900/MediaServer/VideoItems/1.")) << url;
    EXPECT_EQ(TaskState::Encoding, task->state);
    // Joined before the final state is read; until then the run may still change the task.
    run.join();
    EXPECT_EQ(TaskState::Done, task->state);
    EXPECT_EQ(TaskError::None, task->error);
}

}  // namespace
