// Which requests the servers answer: Host names this machine (DNS rebinding),
// and a state-changing request comes from the interface's own origin.
#include "server/request_check.h"

#include "tests/server/web_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

// Checks the Host rule first by calling IsOwnHostName on its own, then both rules over a real
// server. The middle test crosses each state-changing request with each set of headers and looks
// at the reply and at the state the request would change. Preferences, queue and shell record are
// shared by the whole process, so they are rebuilt for each pair. The last test shows that reads
// answer other origins but still need a good Host, and that checkHost turns this off.
TEST(RequestCheck, HostNamesThisMachine) {
    char own[256] = "";
    // The array starts as zeros and its last byte is kept out of the call, so the name ends with a
    // zero even if it was cut short.
    ASSERT_EQ(0, gethostname(own, sizeof own - 1));
    const std::pair<std::string, bool> cases[] = {
        {"localhost", true},         {"LOCALHOST:8080", true},      {"127.0.0.1", true},
        {"127.0.0.1:80", true},      {"192.168.1.5:1234", true},    {"[::1]:8080", true},
        {"[::1]", true},             {own, true},                   {std::string(own) + ":9", true},
        {"evil.example", false},     {"evil.example:8080", false},  {"localhost.evil.example", false},
        {"", false},                 {"[::1", false},               {"[::1]x", false},
        {"127.0.0.1.evil.example", false},
    };
    for (const auto& [host, own] : cases) EXPECT_EQ(own, IsOwnHostName(host)) << host;
}

// The headers are complete lines, each with its line end, because they are pasted into the request
// right after Host.
struct HeaderCase {
    std::string headers;  // beside Host
    bool allowed;
};

// Every state-changing row refuses what another site makes a browser send,
// and changes nothing then.
TEST_F(WebTest, StateChangingRowsRefuseOtherOrigins) {
    const std::string own = "http://127.0.0.1:" + std::to_string(port);
    // No header at all is allowed, as programs other than browsers send none. The own address with
    // the next port counts as another origin, since an origin is scheme, host and port together;
    // for the same reason same-site is refused while same-origin passes.
    const HeaderCase headers[] = {
        {"", true},
        {"Origin: " + own + "\r\n", true},
        {"Referer: " + own + "/prefs/index.htm?path=overall\r\n", true},
        {"Sec-Fetch-Site: same-origin\r\n", true},
        {"Sec-Fetch-Site: none\r\n", true},
        {"Origin: http://evil.example\r\n", false},
        {"Origin: null\r\n", false},
        {"Origin: http://127.0.0.1:" + std::to_string(port + 1) + "\r\n", false},
        {"Referer: http://evil.example/page.htm\r\n", false},
        {"Sec-Fetch-Site: cross-site\r\n", false},
        {"Sec-Fetch-Site: same-site\r\n", false},
    };
    // In request, the text before the first '|' is method and address, the rest is the body. The
    // function changed looks at the live state and tells whether the request took effect.
    struct Row {
        std::string request;
        std::function<bool()> changed;
    };
    const Row rows[] = {
        {"GET /prefs/set?videoenc.x264.crf=40", [&] { return Value("videoenc.x264.crf") == "40"; }},
        {"POST /prefs/set|videoenc.x264.crf=41", [&] { return Value("videoenc.x264.crf") == "41"; }},
        {"GET /prefs/revert?path=videoenc.x264.crf", [&] { return Value("videoenc.x264.crf") == "23"; }},
        {"POST /prefs/import|<VelquarionPrefs><node key=\"videoenc.x264.crf\">42</node></VelquarionPrefs>",
         [&] { return Value("videoenc.x264.crf") == "42"; }},
        {"GET /openurl?url=http://example.org/", [&] { return !ShellRecord::Current().opened.empty(); }},
        {"GET /kz/put?ackbuild=77", [&] { return Value("overall.generic.ignoredBuild") == "77"; }},
        {"POST /kz/task|<r><add><path>/media/t.mp4</path></add></r>", [&] { return Queued() > 0; }},
        {"GET /ui?cmd=transcode", [&] { return !ShellRecord::Current().commands.empty(); }},
        {"GET /kz/action?cmd=transcode", [&] { return !ShellRecord::Current().commands.empty(); }},
        {"GET /queue?action=addfile&file=/media/q.mp4", [&] { return Queued() > 0; }},
        {"GET /kz/queue?action=addfile&file=/media/q.mp4", [&] { return Queued() > 0; }},
        {"GET /prefs/plugin.xml?type=input&id=in_a.so&enabled=0",
         [&] { return !ShellRecord::Current().input[0].enabled; }},
        {"GET /prefs/plugin.xml?type=input&id=in_a.so&config", [&] { return !ShellRecord::Current().guiCalls.empty(); }},
    };
    for (const Row& row : rows) {
        for (const HeaderCase& h : headers) {
            // Without a fresh start the change made by an allowed request would still be there for
            // the refused one after it, which would then seem to have worked.
            ThePrefs().Clear();
            ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(kWebTestDefinitions, 0, "VelquarionPrefs"));
            // The definitions give this key 23, which is also what a revert leads to. Starting
            // from 30 makes the revert visible; otherwise changed() would be true before any
            // request.
            if (row.request.find("revert") != std::string::npos) ThePrefs().SetFromText("videoenc.x264.crf", "30");
            ClearQueue();
            ShellRecord::Current().Reset();
            // The plugin starts enabled, so that the row with enabled=0 has something to change.
            ShellRecord::Current().input = {{"in_a.so", "Input A", true}};
            size_t bar = row.request.find('|');
            // Without a '|' the position is npos, and substr then takes the whole text as the
            // line.
            std::string line = row.request.substr(0, bar), body = bar == std::string::npos ? "" : row.request.substr(bar + 1);
            std::string request = line + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + h.headers;
            if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            RawReply reply = FetchOnce(port, request + "\r\n" + body);
            std::string what = line + " with " + h.headers;
            if (h.allowed) {
                // The rows answer with different codes when they succeed, so only 403 is ruled out
                // and the changed state is the proof.
                EXPECT_NE(403, reply.status) << what;
                EXPECT_TRUE(row.changed()) << what;
            } else {
                EXPECT_EQ(403, reply.status) << what;
                EXPECT_FALSE(row.changed()) << what;
            }
        }
    }
}

// Reads are not state changes: another origin may load them (a page cannot
// read the answer anyway), but the Host rule holds for every request.
TEST_F(WebTest, EveryRequestNeedsAHostNamingThisMachine) {
    ASSERT_TRUE(WriteFile(file("a.txt"), "file"));
    const std::pair<std::string, int> cases[] = {
        {"Host: 127.0.0.1\r\n", 200},          {"Host: localhost:" + std::to_string(port) + "\r\n", 200},
        {"Host: evil.example\r\n", 403},       {"Host: evil.example:" + std::to_string(port) + "\r\n", 403},
        {"", 403},                             {"Host: \r\n", 403},
    };
    // One address is a file, one a handler and one leads nowhere, so the rule is checked for each
    // way a request can be answered.
    for (const std::string path : {"/a.txt", "/prefs/get?path=overall.task.parallelize", "/missing"})
        for (const auto& [header, status] : cases) {
            RawReply reply = FetchOnce(port, "GET " + path + " HTTP/1.1\r\n" + header + "\r\n");
            // A good Host gets the plain 404 for the missing file, a bad one 403, so a refused
            // client does not learn whether the file exists.
            int expected = status == 200 && path == "/missing" ? 404 : status;
            EXPECT_EQ(expected, reply.status) << path << " " << header;
        }
    // The same foreign Origin that blocks the state-changing rows leaves this read alone.
    RawReply read = Get("/prefs/get?path=overall.task.parallelize", "Origin: http://evil.example\r\n");
    EXPECT_EQ("1", read.body);
    // A server without the check (velq_serve, the tests' plain servers) answers as before.
    server.checkHost = false;
    // The request has no Host line at all, which got 403 above.
    EXPECT_EQ(200, FetchOnce(port, "GET /a.txt HTTP/1.1\r\n\r\n").status);
}

}  // namespace
