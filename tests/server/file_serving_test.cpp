// Files, index files, content types, ranges and traversal attempts over real sockets.
#include "tests/server/server_fixture.h"
#include "tests/server/seven_zip_writer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>

namespace {

class FileServingTest : public ServerTest {
protected:
    // The folders differ in their index files: idx has only index.html, both has the two names
    // with different content, and empty has none. The root has none either, which is why "/" is a
    // 404 below.
    void SetUp() override {
        std::filesystem::create_directories(file("idx"));
        std::filesystem::create_directories(file("both"));
        std::filesystem::create_directories(file("empty"));
        WriteFile(file("a.txt"), "hello\n");
        WriteFile(file("idx/index.html"), "<b>html</b>");
        WriteFile(file("both/index.htm"), "<b>htm</b>");
        WriteFile(file("both/index.html"), "<b>html</b>");
        WriteFile(file("zero.txt"), "");
        Open();
    }
};

TEST_F(FileServingTest, FilesAndIndexFiles) {
    // A null body leaves the content unchecked, while "" demands an empty one; zero.txt needs the
    // second to show that an empty file is a 200. The row for /both/ shows that index.htm wins
    // over index.html.
    struct Case {
        const char* path;
        int status;
        const char* type;
        const char* body;
    } cases[] = {
        {"/a.txt", 200, "text/plain", "hello\n"},
        {"/idx/", 200, "text/html", "<b>html</b>"},
        {"/idx", 200, "text/html", "<b>html</b>"},
        {"/both/", 200, "text/html", "<b>htm</b>"},
        {"/", 404, "text/html", nullptr},
        {"/empty/", 404, "text/html", nullptr},
        {"/missing.txt", 404, "text/html", nullptr},
        {"/zero.txt", 200, "text/plain", ""},
        {"/a.txt?cache=1", 200, "text/plain", "hello\n"},
    };
    for (const Case& c : cases) {
        RawReply reply = Get(c.path);
        EXPECT_EQ(c.status, reply.status) << c.path;
        EXPECT_EQ(c.type, reply.Header("Content-Type")) << c.path;
        if (c.body) {
            EXPECT_EQ(c.body, reply.body) << c.path;
        }
    }
}

TEST_F(FileServingTest, HeadSendsTheHeaderAlone) {
    RawHttpClient client(port);
    RawReply reply;
    ASSERT_TRUE(client.Send("HEAD /a.txt HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(client.ReadReply(reply, true));
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ("6", reply.Header("Content-Length"));
    // Three requests go out in one send, so the server must find where each head ends and answer
    // in order on the same connection, and the 404 in the middle must not close it.
    ASSERT_TRUE(client.Send("HEAD /idx/ HTTP/1.1\r\n\r\nHEAD /nothing HTTP/1.1\r\n\r\nGET /a.txt HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(client.ReadReply(reply, true));
    // The length is that of the body a GET would bring: <b>html</b> has 3 + 4 + 4 = 11 bytes.
    EXPECT_EQ("11", reply.Header("Content-Length"));
    ASSERT_TRUE(client.ReadReply(reply, true));
    EXPECT_EQ(404, reply.status);
    // Had a body followed any HEAD reply, it would stand here in place of this reply.
    ASSERT_TRUE(client.ReadReply(reply));
    EXPECT_EQ("hello\n", reply.body);
}

TEST_F(FileServingTest, HeaderLinesInTheirOrder) {
    RawReply reply = Get("/a.txt");
    // The whole head has to match, so an added, missing or moved header line fails the test; only
    // the date is left open. The values max=99 and length 6 hold for the first request on a
    // connection and for the six bytes of a.txt.
    std::regex expected(
        "HTTP/1\\.1 200 OK\r\nServer: Brenlow\r\nCache-control: no-cache\r\nPragma: no-cache\r\n"
        "Accept-Ranges: bytes\r\nKeep-Alive: timeout=15, max=99\r\nConnection: Keep-Alive\r\n"
        "Last-Modified: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "\\d{4} \\d\\d:\\d\\d:\\d\\d GMT\r\nContent-Type: text/plain\r\nContent-Length: 6\r\n\r\n");
    EXPECT_TRUE(std::regex_match(reply.head, expected)) << reply.head;
}

TEST_F(FileServingTest, ContentTypesOnTheWire) {
    // The extension is compared without regard to case and taken after the last dot, so v.tar.mp4
    // is a video. The longer spelling jpeg is not in the table and gets the default type, as does
    // a name without a dot.
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {{"p.JPG", "image/jpeg"}, {"p.jpeg", "application/octet-stream"}, {"l.m3u8", "application/x-mpegURL"},
                 {"s.css", "text/css"},   {"noext", "application/octet-stream"}, {"v.tar.mp4", "video/mp4"}};
    for (const Case& c : cases) {
        WriteFile(file(c.name), "x");
        EXPECT_EQ(c.type, Get(std::string("/") + c.name).Header("Content-Type")) << c.name;
    }
}

TEST_F(FileServingTest, TraversalAttemptsAreRefused) {
    WriteFile(dir.file("secret.txt"), "SECRET");
    std::filesystem::create_directories(dir.file("outside"));
    WriteFile(dir.file("outside/secret.txt"), "SECRET");
    // Four links lead out of the root: one to a folder, one to a file by absolute path, one by a
    // relative path, and one to a system file. Their names contain no dots that climb, so checking
    // the text of the address cannot catch them.
    std::filesystem::create_symlink(dir.file("outside"), file("link_out"));
    std::filesystem::create_symlink(dir.file("secret.txt"), file("secret_link.txt"));
    std::filesystem::create_symlink("../secret.txt", file("relative_link.txt"));
    std::filesystem::create_symlink("/etc/passwd", file("passwd"));
    std::filesystem::create_directories(file("in"));
    std::filesystem::create_symlink(file("a.txt"), file("in/inside_link.txt"));
    // The attempts write the climb in different ways: plain, percent-encoded in either case, with
    // encoded slashes, with backslashes, after a real folder, and as an absolute path behind a
    // double slash. The last names in the list go through the links made above.
    const char* attempts[] = {
        "/../secret.txt",          "/%2e%2e/secret.txt",      "/a/%2e%2e/%2e%2e/secret.txt", "/..%2fsecret.txt",
        "/%2E%2E%2Fsecret.txt",    "/..\\secret.txt",         "/%5c..%5csecret.txt",         "//etc/passwd",
        "/%2fetc%2fpasswd",        "/link_out/secret.txt",    "/secret_link.txt",            "/relative_link.txt",
        "/passwd",                 "/idx/../../secret.txt",   "/.../secret.txt",             "/~/../secret.txt",
    };
    for (const char* path : attempts) {
        RawReply reply = Get(path);
        EXPECT_EQ(404, reply.status) << path;
        EXPECT_EQ(std::string::npos, reply.body.find("SECRET")) << path;
        // The first field of the system's password file normally starts with this text, so it
        // marks that content as the word SECRET marks the test's own files.
        EXPECT_EQ(std::string::npos, reply.body.find("root:")) << path;
    }
    // A link that stays inside the root is followed.
    EXPECT_EQ("hello\n", Get("/in/inside_link.txt").body);
}

TEST_F(FileServingTest, LinksThatEndInsideTheRootAreFollowedHoweverTheyGetThere) {
    // Each leaves the root on its way (an absolute target, a climb out and back
    // in), which the kernel's beneath-the-root open refuses; the file still counts.
    std::filesystem::create_symlink("../root/a.txt", file("back_in.txt"));
    // Here the link is a folder, so the index file has to be found behind it and the path must
    // also work with the file name written out.
    std::filesystem::create_symlink(file("idx"), file("idx_link"));
    EXPECT_EQ("hello\n", Get("/back_in.txt").body);
    EXPECT_EQ("<b>html</b>", Get("/idx_link/").body) << "an index file through a linked folder";
    EXPECT_EQ("<b>html</b>", Get("/idx_link/index.html").body);
}

// The header has promised 16 MB before the file is cut, and that promise cannot be taken back.
// Closing the connection is the one way left to tell the client that the body is incomplete; kept
// open, the next reply would be read as the rest of this one.
TEST_F(FileServingTest, FileThatShrinksEndsTheConnection) {
    const size_t size = 16 << 20;
    WriteFile(file("shrink.bin"), std::string(size, 'x'));
    RawHttpClient client(port, 32768);
    ASSERT_TRUE(client.Send("GET /shrink.bin HTTP/1.1\r\n\r\n"));
    RawReply reply;
    // Only the head is read here, so the body stays in the connection and the transfer is still
    // under way when the file is cut.
    ASSERT_TRUE(client.ReadReply(reply, true));
    EXPECT_EQ(std::to_string(size), reply.Header("Content-Length"));
    std::string body = client.ReadBytes(65536);
    // The file now ends at byte 1000, far behind what the client has already read, so the server's
    // next read finds nothing.
    std::filesystem::resize_file(file("shrink.bin"), 1000);
    body += client.ReadToClose(10000);
    EXPECT_LT(body.size(), size);
    // The file holds nothing but the letter x, so a zero byte could only be padding added to reach
    // the promised length.
    EXPECT_EQ(std::string::npos, body.find('\0'));
    EXPECT_TRUE(client.ClosedByServer(1000));
}

// Three clients are left in different unfinished states before an ordinary request is timed. If
// one of them could block the server, the request would miss its two seconds.
TEST_F(FileServingTest, SlowAndHalfClosedClientsDoNotStallOthers) {
    WriteFile(file("large.bin"), std::string(32 << 20, 'y'));
    RawHttpClient reader(port, 4096);  // asks for a large file and never reads it
    ASSERT_TRUE(reader.Send("GET /large.bin HTTP/1.1\r\n\r\n"));
    RawHttpClient dribbler(port);  // sends half a head and stops
    ASSERT_TRUE(dribbler.Send("GET /a.txt HTTP/1.1\r\nHo"));
    RawHttpClient halfClosed(port);  // a whole request, then no more sending
    ASSERT_TRUE(halfClosed.Send("GET /idx/ HTTP/1.1\r\n\r\n"));
    // This closes only the client's sending side. The server sees the end of input but still owes
    // the reply, and it may close only after that has been sent.
    halfClosed.ShutdownWrite();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("hello\n", Get("/a.txt").body);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    RawReply reply;
    ASSERT_TRUE(halfClosed.ReadReply(reply));
    EXPECT_EQ("<b>html</b>", reply.body);
    EXPECT_TRUE(halfClosed.ClosedByServer());
    // The head was cut in the middle of a name, and "Ho" and "st: x" now join to a valid header
    // line. The half request must have been kept while the others were served.
    ASSERT_TRUE(dribbler.Send("st: x\r\n\r\n"));
    ASSERT_TRUE(dribbler.ReadReply(reply));
    EXPECT_EQ("hello\n", reply.body);
}

// Byte ranges on a plain file and on a .7z entry with the same bytes.
class RangeServingTest : public ServerTest {
protected:
    void SetUp() override {
        // The letters run through the alphabet, so a body taken from a slightly wrong offset does
        // not match: byte 100 is w, because 100 % 26 = 22.
        for (int i = 0; i < 1000; ++i) content += static_cast<char>('a' + i % 26);
        std::filesystem::create_directories(root());
        WriteFile(file("r.bin"), content);
        // The entry has the same bytes and the same name as the plain file, so one table of
        // expected results serves both paths.
        Write7z(file("r.7z"), {{"r.bin", content}});
        Open();
    }
    std::string content;
};

TEST_F(RangeServingTest, RangesThatFitAreServedAndOthersIgnored) {
    // Both ends of a range are inclusive, so 100-199 is 100 bytes and 0-0 is one. A range that is
    // not accepted does not lead to an error: the reply is then a plain 200 with all 1000 bytes,
    // and "bytes=0-", which would cover everything, is answered in that way too.
    struct Case {
        const char* range;
        const char* contentRange;  // "": 200 with the whole body
        size_t from, length;
    } cases[] = {
        {"bytes=100-", "bytes 100-999/1000", 100, 900},
        {"bytes=100-199", "bytes 100-199/1000", 100, 100},
        {"bytes=0-9", "bytes 0-9/1000", 0, 10},
        {"bytes=0-0", "bytes 0-0/1000", 0, 1},
        {"bytes=999-", "bytes 999-999/1000", 999, 1},
        {"bytes=5-9 ", "bytes 5-9/1000", 5, 5},
        // An end past the end, however large, is cut to the last byte.
        {"bytes=990-5000", "bytes 990-999/1000", 990, 10},
        {"bytes=0-99999999999999999999", "bytes 0-999/1000", 0, 1000},
        {"bytes=5-9223372036854775807", "bytes 5-999/1000", 5, 995},
        // Starts past the end, however large: ignored.
        {"bytes=1000-", "", 0, 1000},
        {"bytes=5000-", "", 0, 1000},
        {"bytes=9223372036854775807-", "", 0, 1000},
        {"bytes=99999999999999999999-", "", 0, 1000},
        {"bytes=18446744073709547520-18", "", 0, 1000},  // 2^64 - 4096: -4096 once wrapped
        {"bytes=184467440737095516160-", "", 0, 1000},
        // Negative-looking, suffix, several, reversed and malformed ranges: ignored.
        {"bytes=-4096-18", "", 0, 1000},
        {"bytes=-100", "", 0, 1000},
        {"bytes=-0", "", 0, 1000},
        {"bytes=--5", "", 0, 1000},
        {"bytes=+5-9", "", 0, 1000},
        {"bytes=5-+9", "", 0, 1000},
        {"bytes=5--9", "", 0, 1000},
        {"bytes=20-10", "", 0, 1000},
        {"bytes=1-2,5-6", "", 0, 1000},
        {"bytes=0-", "", 0, 1000},
        {"bytes=", "", 0, 1000},
        {"bytes=-", "", 0, 1000},
        {"bytes=5", "", 0, 1000},
        {"bytes=5 -9", "", 0, 1000},
        {"bytes=0x10-", "", 0, 1000},
        {"bits=5-9", "", 0, 1000},
    };
    for (const char* path : {"/r.bin", "/r.7z/r.bin"}) {
        for (const Case& c : cases) {
            RawReply reply = Get(path, std::string("Range: ") + c.range + "\r\n");
            std::string where = std::string(path) + " " + c.range;
            // The first character of an empty string is the terminator, which counts as false, so
            // the rows with "" expect a 200.
            EXPECT_EQ(*c.contentRange ? 206 : 200, reply.status) << where;
            EXPECT_EQ(c.contentRange, reply.Header("Content-Range")) << where;
            EXPECT_EQ(std::to_string(c.length), reply.Header("Content-Length")) << where;
            EXPECT_EQ(content.substr(c.from, c.length), reply.body) << where;
        }
        // The status line with its line end is exactly 30 characters long. The range starts at 1
        // because one from 0 to the end would be answered with a 200.
        EXPECT_EQ("HTTP/1.1 206 Partial content\r\n", Get(path, "Range: bytes=1-\r\n").head.substr(0, 30)) << path;
    }
}

}  // namespace
