// Proxy streams of the streaming server: /proxy/<local clip>/stream.ts
// transcodes the clip into a cache file in the streaming folder and streams
// that file while it grows; a later request is served from the file.
#include "tests/server/live_items_fixture.h"

#include "server/frame_picture.h"
#include "server/proxy_task.h"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tests run real transcodes through the server and check each one from three sides: the HTTP
// reply, the cache file on disk and the engine's task slots. This encoder feeds ProxyPath, which
// builds the address for a clip, while CacheFile names the file the transcode writes for it. A
// test that starts a stream then waits until the proxy tasks are gone, so that the checks for a
// free slot and an empty queue don't race with the task's end. The picture test calls the frame
// handler on its own thread while a client holds a stream open, then has FFmpeg decode the JPEG.
std::string PercentEncoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters for bytes from 0x80 up: a negative value would be outside what
    // isalnum accepts and would index before the hex table.
    for (unsigned char c : text) {
        // A slash is not in the kept set, so a whole clip path becomes one address segment: "/a b"
        // gives "%2Fa%20b".
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int64_t FileSize(const std::string& path) {
    struct stat info {};
    // Failure gives -1, which tells a file that does not exist from one that exists and is still
    // empty.
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Every file below the folder but the players' home, where MPlayer writes its configuration.
std::vector<std::string> FilesBelow(const std::string& folder) {
    // The prune cuts off the home folder with all below it, and mindepth leaves out the folder
    // itself. The lines come in find's own order, unsorted, so comparing two lists also compares
    // their order.
    const ProgramResult found =
        RunProgram({"find", folder, "-mindepth", "1", "-path", folder + "/home", "-prune", "-o", "-print"});
    std::vector<std::string> files;
    size_t start = 0;
    for (size_t end; (end = found.output.find('\n', start)) != std::string::npos; start = end + 1)
        files.push_back(found.output.substr(start, end - start));
    return files;
}

// Makes each test fail when a proxy task outlives it, even if the test itself never looked.
class ProxyStreamTest : public LiveItemsTest {
protected:
    void TearDown() override {
        // This is an EXPECT so that the base class still tears down after a failure; an ASSERT
        // would return before that call.
        EXPECT_TRUE(WaitProxyTasksGone(20000)) << "a proxy task is left";
        LiveItemsTest::TearDown();
    }
    std::string ProxyPath(const std::string& clip, const std::string& extension = "ts") const {
        return "/proxy/" + PercentEncoded(clip) + "/stream." + extension;
    }
    std::string CacheFile(const std::string& clip, const std::string& extension = "ts") const {
        // Cuts the extension at the last dot and flattens the path into one file name:
        // "/tmp/x/a.mp4" becomes "_tmp_x_a.ts" in the cache folder. Options added to the clip in
        // the address have no part in the name.
        std::string base = clip.substr(0, clip.rfind('.'));
        for (char& c : base)
            if (c == '/') c = '_';
        return dir.path() + "/cache/" + base + "." + extension;
    }
};

TEST_F(ProxyStreamTest, LocalClipIsTranscodedIntoAGrowingCacheFileAndStreamedAsH264AndSoundInMpegTs) {
    // The settings read or set before the request are compared again at the end, since a transcode
    // with its own container and size must not leave them changed.
    const int containerBefore = GetPrefInt("overall.container.format");
    Set("videofilter.scale.width", "0");
    const int slotsBefore = FreeTaskSlots();
    const std::string cache = CacheFile(LongClip());
    // The flag is the only thing both threads touch while the client runs. The reply is a plain
    // object, so it may be read only after the join.
    std::atomic<bool> done{false};
    RawReply reply;
    std::thread client([&] {
        // A loaded machine may take its time: the wait is generous.
        RawHttpClient http(port);
        // The size options are encoded together with the clip, so they travel inside the path
        // segment ("%3Fwidth%3D160...") and not as the request's query.
        if (http.Send("GET " + ProxyPath(LongClip() + "?width=160&height=120") +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"))
            http.ReadReply(reply, false, 120000);
        // Set even when sending failed, so the watching loop ends early and the status check
        // reports the failure.
        done = true;
    });
    // The file appears and grows while the stream runs; the task is queued, and no queue run takes it.
    std::vector<int64_t> sizes;
    bool sawSkippedTask = false;
    // 12000 rounds of 10 ms make two minutes, matching the client's own limit.
    for (int i = 0; i < 12000 && !done; ++i) {
        if (Task* queued = GetTask(0)) sawSkippedTask = sawSkippedTask || (queued->flags & TaskSkip);
        sizes.push_back(FileSize(cache));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The join has to come before the first ASSERT: returning from the test with a joinable thread
    // would end the whole process.
    client.join();
    ASSERT_EQ(200, reply.status) << reply.head;
    EXPECT_EQ("video/MP2T", reply.Header("Content-Type"));
    EXPECT_TRUE(sawSkippedTask) << "the proxy task is queued, marked for queue runs to skip";
    int growths = 0;
    // Counts only growth from a size above zero, so the file's creation and its first bytes don't
    // count. Sizes of -1, 0, 5000, 9000, 9000, 12000 give 2.
    for (size_t i = 1; i < sizes.size(); ++i) growths += sizes[i] > sizes[i - 1] && sizes[i - 1] > 0;
    EXPECT_GE(growths, 2) << "the cache file grew while it was streamed";
    EXPECT_EQ(static_cast<int64_t>(reply.body.size()), FileSize(CacheFile(LongClip())));

    const std::string received = dir.file("received.ts");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before ffprobe opens it.
    std::ofstream(received, std::ios::binary) << reply.body;
    const std::string probe = Probe(received);
    EXPECT_NE(std::string::npos, probe.find("format_name=mpegts")) << probe;
    EXPECT_NE(std::string::npos, probe.find("codec_name=h264")) << probe;
    EXPECT_NE(std::string::npos, probe.find("codec_type=audio")) << probe;
    const ProgramResult size = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                           "stream=width,height", "-of", "csv=p=0", received});
    // The clip itself is 320x240, as the picture test below shows, so this size can only come from
    // the options in the address.
    EXPECT_EQ(0u, size.output.find("160,120\n")) << "the proxy's own size: " << size.output;

    // The task is gone once its stream ended, without a thread or child left; the user's settings stand.
    EXPECT_TRUE(WaitProxyTasksGone(20000));
    EXPECT_TRUE(NoChildLeftWithin(5000));
    EXPECT_EQ(slotsBefore, FreeTaskSlots());
    EXPECT_EQ(nullptr, GetTask(0));
    EXPECT_EQ(containerBefore, GetPrefInt("overall.container.format"));
    EXPECT_EQ(0, GetPrefInt("videofilter.scale.width"));
    EXPECT_EQ(300, GetPrefInt("overall.video.bitrate"));

    // A second request is served from the cache file, without a task.
    const RawReply again = Get(ProxyPath(LongClip() + "?width=160&height=120"));
    EXPECT_EQ(200, again.status);
    EXPECT_EQ(reply.body, again.body);
    EXPECT_EQ(slotsBefore, FreeTaskSlots());
}

TEST_F(ProxyStreamTest, ClosingTheOnlyReaderStopsTheTaskWhichIsThenFreed) {
    const int slotsBefore = FreeTaskSlots();
    {
        RawHttpClient client(port);
        ASSERT_TRUE(client.Send("GET " + ProxyPath(LongClip()) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // Waiting for real data proves that a task is running; without it the checks below could
        // pass with no task ever started.
        ASSERT_EQ(1000u, client.ReadBytes(1000, 10000).size()) << "the stream began";
        EXPECT_NE(nullptr, GetTask(0));
    }
    // The client went out of scope with the block above, and its connection was the stream's only
    // reader.
    EXPECT_TRUE(WaitProxyTasksGone(20000));
    EXPECT_TRUE(NoChildLeftWithin(5000));
    EXPECT_EQ(slotsBefore, FreeTaskSlots());
    EXPECT_EQ(nullptr, GetTask(0));
}

TEST_F(ProxyStreamTest, HostileAddressesMakeAndServeNothingOutsideTheFolder) {
    std::ofstream(dir.file("secret.ts")) << "secret";
    // Listed after secret.ts is written, so that file is in both lists and any other difference is
    // something a request made.
    const std::vector<std::string> before = FilesBelow(dir.path());
    // The list covers dot segments, plain and encoded, backslashes, the file: and concat: prefixes
    // that FFmpeg reads as protocols, a folder in place of a clip, an empty clip name and an
    // address without the stream part.
    const std::string hostile[] = {
        "/proxy/./stream../../../secret.ts",
        "/proxy/%2E%2E/stream.ts",
        "/proxy/..%2F..%2Fsecret/stream.ts",
        "/proxy/a%5C..%5C..%5Csecret/stream.ts",
        "/proxy/file%3A%2F%2F" + PercentEncoded(dir.file("secret.ts")) + "/stream.ts",
        "/proxy/concat%3A" + PercentEncoded(dir.file("secret.ts")) + "/stream.ts",
        "/proxy/" + PercentEncoded(dir.path()) + "/stream.ts",
        "/proxy//stream.ts",
        "/proxy/a.mp4",
    };
    for (const std::string& path : hostile) {
        const RawReply reply = Get(path);
        EXPECT_EQ(404, reply.status) << path;
        // The word is both the file's content and part of its name, so a reply that only repeated
        // the path would fail too.
        EXPECT_EQ(std::string::npos, reply.body.find("secret")) << path;
    }
    EXPECT_EQ(before, FilesBelow(dir.path()));
    EXPECT_EQ(nullptr, GetTask(0));
}

TEST_F(ProxyStreamTest, ARequestFromAnotherSiteMakesNoTask) {
    const RawReply reply = Get(ProxyPath(clip_), "Origin: http://elsewhere.example\r\n");
    EXPECT_EQ(403, reply.status);
    EXPECT_EQ(nullptr, GetTask(0));
    // A size of -1 means that not even an empty cache file was created.
    EXPECT_EQ(-1, FileSize(CacheFile(clip_)));
}

}  // namespace

namespace {

// The reply of the main server's frame handler called on this thread, as the server thread calls it.
std::string FrameJpeg(const std::string& query) {
    // The connection, the path and the room are locals that param only points to, so they have to
    // live until the handler returns.
    auto connection = std::make_unique<HttpConnection>();
    connection->path = "kz/frame.jpg" + query;
    std::string path = query;
    HttpRequestParam param;
    param.connection = connection.get();
    param.path = path.data();
    std::string room(32768, '\0');
    param.buffer = room.data();
    param.size = static_cast<int32_t>(room.size());
    const uint32_t answer = ServeFrameJpeg(&param);
    // With both flags set, param.buffer no longer points into room but at a heap block that the
    // caller must free. Any other answer gives "", which the callers take as no picture yet.
    if (answer != (kReplyBuffer | kReplyHeap)) return {};
    std::string jpeg(param.buffer, static_cast<size_t>(param.size));
    std::free(param.buffer);
    return jpeg;
}

// The JPEG's size and the RGB bytes of its pixel at (x, y), decoded by FFmpeg.
struct Decoded {
    int width = 0;
    int height = 0;
    std::string rgb;
    std::array<int, 3> At(int x, int y) const {
        // Rows follow each other without padding, three bytes a pixel: (20, 60) in a 160 wide
        // picture starts at (60 * 160 + 20) * 3 = 28860.
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        // A pixel outside the data gives -1 for each part, which Near refuses for any wanted
        // colour that has a 255 in it.
        if (at + 2 >= rgb.size()) return {-1, -1, -1};
        return {static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                static_cast<unsigned char>(rgb[at + 2])};
    }
};

Decoded Decode(const std::string& jpeg, const TempDir& dir) {
    Decoded decoded;
    const std::string file = dir.file("frame.jpg"), raw = dir.file("frame.rgb");
    std::ofstream(file, std::ios::binary) << jpeg;
    const ProgramResult size = RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of",
                                           "csv=p=0", file});
    // An empty or broken JPEG yields no two numbers, so the result comes back without pixels and
    // the size checks of the caller fail.
    if (std::sscanf(size.output.c_str(), "%d,%d", &decoded.width, &decoded.height) != 2) return decoded;
    RunProgram({"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", raw});
    std::ifstream in(raw, std::ios::binary);
    decoded.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return decoded;
}

bool Near(const std::array<int, 3>& got, const std::array<int, 3>& want) {
    // JPEG and yuv420p both lose some colour, hence the tolerance of 40 for each part; swapped red
    // and blue differ by 255.
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 40) return false;
    return true;
}

TEST_F(ProxyStreamTest, FramePictureOfTheRunningTaskHasTheFramesSizeAndColours) {
    Set("overall.preview.remote", "1");
    // Red on the left, blue on the right: a swap of red and blue or a wrong row length shows.
    const std::string colours = dir.file("colours.mp4");
    ASSERT_EQ(0, RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                             "color=c=red:s=160x120:r=25:d=60,drawbox=x=80:y=0:w=80:h=120:color=blue:t=fill", "-f",
                             "lavfi", "-i", "sine=d=60", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                             "yuv420p", "-c:a", "aac", colours})
                     .exitCode);
    // Keeps one stream open while it asks for a picture for each query; the client's end on return
    // is what lets the task stop. A query that never gets a picture within 2000 tries, about 20
    // seconds, adds "", so the result has one entry for each query.
    const auto pictureOf = [&](const std::string& clip, const std::vector<std::string>& queries) {
        std::vector<std::string> pictures;
        RawHttpClient client(port);
        EXPECT_TRUE(client.Send("GET " + ProxyPath(clip) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(1000u, client.ReadBytes(1000, 60000).size());
        for (const std::string& query : queries) {
            std::string jpeg;
            for (int i = 0; i < 2000 && jpeg.empty(); ++i) {
                jpeg = FrameJpeg(query);
                if (jpeg.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            pictures.push_back(jpeg);
        }
        return pictures;
    };
    // The width of 4000 shows that a picture is not enlarged past the frame's 160. It goes first
    // so that the 80x60 asked next can be told from it.
    const std::vector<std::string> first = pictureOf(colours, {"?width=4000", "?width=80&height=60"});
    // The first job must be over before the next stream starts, or the frame handler could still
    // find the old task.
    EXPECT_TRUE(WaitProxyTasksGone(30000));
    ASSERT_EQ(2u, first.size());
    const Decoded whole = Decode(first[0], dir);
    EXPECT_EQ(160, whole.width);
    EXPECT_EQ(120, whole.height);
    // The colours meet at x = 80, so x = 20 and x = 140 lie well inside their halves, where
    // scaling and compression do not mix them.
    EXPECT_TRUE(Near(whole.At(20, 60), {255, 0, 0})) << "left: " << whole.At(20, 60)[0] << "," << whole.At(20, 60)[2];
    EXPECT_TRUE(Near(whole.At(140, 60), {0, 0, 255})) << "right: " << whole.At(140, 60)[0] << "," << whole.At(140, 60)[2];
    const Decoded again = Decode(first[1], dir);
    EXPECT_EQ(160, again.width) << "a second size for one job gives the first";
    EXPECT_EQ(120, again.height);

    const std::vector<std::string> next = pictureOf(LongClip(), {""});
    EXPECT_TRUE(WaitProxyTasksGone(30000));
    ASSERT_EQ(1u, next.size());
    const Decoded own = Decode(next[0], dir);
    EXPECT_EQ(320, own.width) << "the next task's frame has its own size";
    EXPECT_EQ(240, own.height);

    // With no task left, neither an index outside the queue nor a plain request gives a picture.
    EXPECT_EQ("", FrameJpeg("?index=5"));
    EXPECT_EQ("", FrameJpeg(""));
}

}  // namespace
