// Byte ranges over real sockets, on a plain file and on a .7z entry with the same bytes.
#include "tests/server/seven_zip_writer.h"
#include "tests/server/server_fixture.h"

#include <string>

namespace {

// Sends a table of Range headers to two addresses and compares status, Content-Range,
// Content-Length and body with the expected slice. SetUp builds the content first, since the plain
// file and the archive are both written from it, and opens the server once they exist. The test
// keeps using the same string to cut out the bytes it expects.
class RangeServingTest : public ServerTest {
protected:
    void SetUp() override {
        // The alphabet repeats every 26 bytes, so a slice that starts a few bytes off has
        // different letters: byte 100 is 'w', byte 101 is 'x'.
        for (int i = 0; i < 1000; ++i) content += static_cast<char>('a' + i % 26);
        std::filesystem::create_directories(root());
        WriteFile(file("r.bin"), content);
        Write7z(file("r.7z"), {{"r.bin", content}});
        Open();
    }
    std::string content;
};

TEST_F(RangeServingTest, RangesThatFitAreServedAndOthersIgnored) {
    // A range that is not taken gets the whole body with 200, not a 416 error. That holds for
    // "bytes=0-" too, which asks for the whole file anyway.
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
            // An empty contentRange selects 200, any other text 206. For "bytes=990-5000" the
            // reply must be a 206 with length 10 and the letters 'c' to 'l'.
            EXPECT_EQ(*c.contentRange ? 206 : 200, reply.status) << where;
            EXPECT_EQ(c.contentRange, reply.Header("Content-Range")) << where;
            EXPECT_EQ(std::to_string(c.length), reply.Header("Content-Length")) << where;
            EXPECT_EQ(content.substr(c.from, c.length), reply.body) << where;
        }
        // The status line with its line end is exactly 30 characters long, so its wording is
        // compared too.
        EXPECT_EQ("HTTP/1.1 206 Partial content\r\n", Get(path, "Range: bytes=1-\r\n").head.substr(0, 30)) << path;
    }
}

}  // namespace
