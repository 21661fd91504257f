/*
 * Checks the text helpers behind a request by calling them directly, without a server or socket.
 * Most tests walk a table of inputs and expected results. UrlDecode and ParseQueryVars work in the
 * caller's buffer, so the tests copy each literal into a string before passing it on. Parsed
 * variables land in the request parameter and are then looked up by name and position. The later
 * tests cover what a file reply needs: the path under the root, the content type for an extension,
 * and the date text.
 */
#include "server/http_request.h"

#include "server/file_serving.h"
#include "server/http_reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(UrlDecode, Cases) {
    // An escape that is cut off at the end is dropped, so "50%" becomes "50" and "a%4" becomes
    // "a", while a complete one with wrong digits stays as it is. A plus sign becomes a space.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"x=%41+b", "x=A b"}, {"%2e%2E", ".."}, {"50%", "50"}, {"a%4", "a"}, {"%zz", "%zz"}, {"plain", "plain"}};
    for (const Case& c : cases) {
        std::string text = c.in;
        UrlDecode(text.data());
        // The comparison goes through c_str because decoding moves the terminator forward without
        // changing the string's own size.
        EXPECT_STREQ(c.out, text.c_str()) << c.in;
    }
}

TEST(QueryVars, ParsedInPlace) {
    // The count is -1 when there is nothing to parse, which includes a lone "?" and a posted XML
    // document. The position n starts at 0 among variables of the same name: in "a=1&a=2", n = 1
    // gives "2" and n = 2 gives null. Names are compared with their case.
    struct Case {
        const char* path;
        const char* body;
        int count;
        const char* name;
        int n;
        const char* value;  // null: the variable is absent
    } cases[] = {
        {"?path=a.b", nullptr, 1, "path", 0, "a.b"},
        {"?desc", nullptr, 1, "desc", 0, ""},
        {"?a=1&a=2", nullptr, 2, "a", 1, "2"},
        {"?a=1&a=2", nullptr, 2, "a", 2, nullptr},
        {"?Path=x", nullptr, 1, "path", 0, nullptr},
        {"", "x=%41+b", 1, "x", 0, "A b"},
        {"", "<?xml version=\"1.0\"?><a/>", -1, "x", 0, nullptr},
        {"?", nullptr, -1, "x", 0, nullptr},
        {"", nullptr, -1, "x", 0, nullptr},
    };
    for (const Case& c : cases) {
        HttpConnection connection;
        connection.flags = c.body ? kConnPost : kConnGet;
        if (c.body) {
            // One byte more than the text, for the terminator that strcpy writes.
            connection.body.reset(new char[std::strlen(c.body) + 1]);
            std::strcpy(connection.body.get(), c.body);
        }
        std::string path = c.path;
        HttpRequestParam param;
        param.connection = &connection;
        // The parameter points into the string's own buffer, so the string has to outlive every
        // use of it.
        param.path = path.data();
        EXPECT_EQ(c.count, ParseQueryVars(&param)) << c.path << c.body;
        const char* value = GetQueryVar(param.vars, c.name, c.n);
        if (c.value) {
            EXPECT_STREQ(c.value, value ? value : "(null)") << c.path << c.body;
        } else {
            EXPECT_EQ(nullptr, value) << c.path << c.body;
        }
    }
    HttpConnection connection;
    std::string path = "?n=42&m=x";
    HttpRequestParam param;
    param.connection = &connection;
    param.path = path.data();
    ParseQueryVars(&param);
    // Parsing cuts the path at the question mark; nothing stood before it here, so an empty path
    // remains.
    EXPECT_STREQ("", param.path);
    EXPECT_EQ(42, GetQueryVarInt(param.vars, "n", 7));
    EXPECT_EQ(7, GetQueryVarInt(param.vars, "missing", 7));
}

TEST(TextHelpers, CopyUntilCharAndFindNoCase) {
    char out[8];
    EXPECT_EQ(3, CopyUntilChar("key=value", '=', out, sizeof out));
    EXPECT_STREQ("key", out);
    EXPECT_EQ(0, CopyUntilChar("novalue", '=', out, sizeof out));
    // The result is 0 because the name does not fit, yet the buffer is filled: 8 bytes take the 7
    // letters of "toolong" and the terminator. Callers have to go by the result, not by the text.
    EXPECT_EQ(0, CopyUntilChar("toolongkey=1", '=', out, sizeof out));
    EXPECT_STREQ("toolong", out);
    const char* text = "dir/Start.7Z/index.htm";
    // The lower-case pattern matches ".7Z/", and the pointer leads to its dot, after the 9
    // characters of "dir/Start".
    EXPECT_EQ(text + 9, FindNoCase(text, ".7z/"));
    EXPECT_EQ(nullptr, FindNoCase(text, ".zip/"));
}

TEST(UrlMapping, StaysUnderTheRoot) {
    // Climbing segments are dropped, not resolved: a/../../x becomes /r/a/x, with a still in it.
    // Inside a name a double dot shrinks to one, and an encoded zero byte ends the path, which
    // also costs bad%00.txt its extension. The leading tilde leaves the root only when the address
    // comes from a handler; otherwise it is an ordinary character under /r.
    struct Case {
        const char* url;
        bool fromHandler;
        const char* path;
        const char* extension;
        bool folder;
    } cases[] = {
        {"a/%2e%2e/%2e%2e/x", false, "/r/a/x", "", false},
        {"..%2f..%2fetc/passwd", false, "/r/etc/passwd", "", false},
        {"a\\..\\..\\x.txt", false, "/r/a/x.txt", "txt", false},
        {"%5c..%5c..%5cx", false, "/r/x", "", false},
        {"/etc//passwd", false, "/r/etc/passwd", "", false},
        {"...../x", false, "/r/x", "", false},
        {"a..b.tar.gz?x=../..", false, "/r/a.b.tar.gz", "gz", false},
        {"sub/dir/", false, "/r/sub/dir", "", true},
        {"", false, "/r", "", false},
        {"my+file%20name.htm", false, "/r/my file name.htm", "htm", false},
        {"bad%00.txt", false, "/r/bad", "", false},
        {"~tools/x.xml", false, "/r/~tools/x.xml", "xml", false},
        {"~tools/x.xml", true, "tools/x.xml", "xml", false},
        {"cache/x.ts", true, "/r/cache/x.ts", "ts", false},
    };
    for (const Case& c : cases) {
        UrlMapping m;
        m.root = "/r";
        m.url = c.url;
        m.fromHandler = c.fromHandler;
        EXPECT_EQ(std::strlen(c.path), MapUrlToPath(m)) << c.url;
        EXPECT_EQ(c.path, m.output) << c.url;
        // The extension is an offset into the output, or npos when there is none, so it stays
        // valid only as long as the output is unchanged.
        EXPECT_EQ(c.extension, m.extension == std::string::npos ? "" : m.output.substr(m.extension)) << c.url;
        EXPECT_EQ(c.folder, m.folder) << c.url;
    }
}

TEST(ContentTypes, ByExtension) {
    struct Case {
        const char* extension;
        const char* type;
    } cases[] = {{"JPG", "image/jpeg"},          {"jpeg", "application/octet-stream"}, {"M3U8", "application/x-mpegURL"},
                 {"html", "text/html"},          {"js", "application/x-javascript"}, {"ts", "video/MP2T"},
                 {"x", "application/octet-stream"}, {"abcde", "application/octet-stream"}, {"sdp", "application/sdp"}};
    for (const Case& c : cases) EXPECT_STREQ(c.type, ContentTypeTable[GetContentTypeIndex(c.extension)]) << c.extension;
    // A null extension is allowed and gives the default type, just like an unknown one.
    EXPECT_EQ(kDefaultContentType, GetContentTypeIndex(nullptr));
}

TEST(HttpDate, Rfc1123InUtc) {
    char text[40];
    // The result counts the 29 characters of the date without the terminator, so a buffer needs at
    // least 30 bytes.
    EXPECT_EQ(29, FormatHttpDate(784111777, text, sizeof text));
    EXPECT_STREQ("Sun, 06 Nov 1994 08:49:37 GMT", text);
}

}  // namespace
