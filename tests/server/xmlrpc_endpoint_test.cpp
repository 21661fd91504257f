// The XML-RPC endpoint and its "kz." methods over real sockets.
#include "core/prefs/pref_access.h"
#include "server/web_handlers.h"
#include "server/xmlrpc_values.h"
#include "tests/server/xmlrpc_fixture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Sends XML-RPC calls as raw bytes and compares each answer as one short text such as "int:0" or
// "fault:-32601". A call is built by XmlRpcCall from typed values, posted by the fixture, and
// turned back into text by XmlRpcAnswer, so type and value are checked together. FormEncoded
// prepares the same call for the form variant, where it travels in a payload field. The tests look
// past the answer as well, at the queue, the preferences, the shell's record and the host's
// events. Further tests cover refused origins, restarts, deep nesting and a foreign client.
std::string FormEncoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned char: a negative value would be outside what isalnum accepts and would give
    // a negative index into the hex digits.
    for (unsigned char c : text) {
        // All but letters and digits is escaped, so no '&', '=' or '+' of the call can be taken
        // for form syntax. '<' is 0x3C and becomes %3C.
        if (std::isalnum(c)) out += static_cast<char>(c);
        else out += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    }
    return out;
}

// The text goes in unescaped, so a caller whose name holds markup has to write the entities
// itself.
std::string Str(const std::string& text) { return "<string>" + text + "</string>"; }
std::string Int(int value) { return "<int>" + std::to_string(value) + "</int>"; }

// The text kz.queue.get should produce for a queued file. Members are compared in the order they
// arrive, so this order is part of the expectation; the numbers are zero for the tasks these tests
// queue.
std::string Described(const std::string& file) {
    return "struct:{filename=string:" + file + ";filesize=int:0;duration=int:0;begin=int:0;end=int:0;}";
}

// Every case of the endpoint in order: each row may depend on the queue and
// preferences the rows before it left.
TEST_F(XmlRpcTest, EndpointCasesInOrder) {
    // The description is printed on failure, the body is posted as it stands, and the answer is in
    // the notation of XmlRpcAnswer.
    struct Row {
        const char* what;
        std::string body;
        std::string answer;
    };
    // Kept as raw XML for the rows that put a BOM or a blank in front of it: the body then no
    // longer starts with '<' and is read as a form, in which no payload is found.
    const std::string add = XmlRpcCall("kz.queue.add", {Str("/m/a.mp4")});
    // The first five adds leave b, e, a, c, d: b goes in front of a, c and d are appended, e is
    // inserted at 1. Hence get 1 is e, get 4 is d and get 5 is empty. Later x264.crf goes from 23
    // to 30 and 40, stays at 40 through the refused values (its limit is 51), and is 23 again
    // after the revert. The player options rows rely on f.mp4 still being queued. The multicall
    // wraps each result in an array of its own, which gives the doubled brackets.
    const std::vector<Row> rows = {
        {"form payload, later fields cut off",
         "x=1&payload=" + FormEncoded(XmlRpcCall("kz.queue.add", {Str("/m/a.mp4")})) + "&after=%3Cjunk%3E",
         "boolean:1"},
        {"no position: the front", XmlRpcCall("kz.queue.add", {Str("/m/b.mp4")}), "boolean:1"},
        {"position -1 appends", XmlRpcCall("kz.queue.add", {Str("/m/c.mp4"), Int(-1)}), "boolean:1"},
        {"position past the end appends", XmlRpcCall("kz.queue.add", {Str("/m/d.mp4"), Int(99)}), "boolean:1"},
        {"position 1 inserts", XmlRpcCall("kz.queue.add", {Str("/m/e.mp4"), Int(1)}), "boolean:1"},
        {"get without an index", XmlRpcCall("kz.queue.get"), "none"},
        {"get 0", XmlRpcCall("kz.queue.get", {Int(0)}), Described("/m/b.mp4")},
        {"get 1", XmlRpcCall("kz.queue.get", {Int(1)}), Described("/m/e.mp4")},
        {"get 4", XmlRpcCall("kz.queue.get", {Int(4)}), Described("/m/d.mp4")},
        {"get past the end", XmlRpcCall("kz.queue.get", {Int(5)}), "none"},
        {"position -2 clears first", XmlRpcCall("kz.queue.add", {Str("/m/f.mp4"), Int(-2)}), "boolean:1"},
        {"the only task", XmlRpcCall("kz.queue.get", {Int(0)}), Described("/m/f.mp4")},
        {"nothing after it", XmlRpcCall("kz.queue.get", {Int(1)}), "none"},
        {"add without a file", XmlRpcCall("kz.queue.add"), "none"},
        {"add with an empty file", XmlRpcCall("kz.queue.add", {Str("")}), "none"},
        {"a BOM first: a form without payload", "\xEF\xBB\xBF" + add, "status:404"},
        {"a blank first: a form without payload", " " + add, "status:404"},
        {"a form without payload", "call=" + FormEncoded(add), "status:404"},
        {"a payload without the call's end", "payload=" + FormEncoded("<methodCall><methodName>x"), "status:404"},
        {"not well formed", "<methodCall><methodName>kz.queue.add</methodName><params>", "fault:-32700"},
        {"unknown method", XmlRpcCall("kz.no.such"), "fault:-32601"},
        {"enumeration as its text", XmlRpcCall("kz.prefs.get", {Str("overall.video.encoder")}), "string:x264"},
        {"int", XmlRpcCall("kz.prefs.get", {Str("videoenc.x264.crf")}), "int:23"},
        {"bool", XmlRpcCall("kz.prefs.get", {Str("overall.task.saveQueue")}), "boolean:1"},
        {"float", XmlRpcCall("kz.prefs.get", {Str("overall.task.ratio")}), "double:1.500000"},
        {"string", XmlRpcCall("kz.prefs.get", {Str("overall.task.note")}), "string:plain"},
        {"a node key", XmlRpcCall("kz.prefs.get", {Str("overall.task")}), "none"},
        {"an unknown key", XmlRpcCall("kz.prefs.get", {Str("overall.nothing")}), "none"},
        {"set int from a text", XmlRpcCall("kz.prefs.set", {Str("videoenc.x264.crf"), Str("30")}), "boolean:1"},
        {"set int", XmlRpcCall("kz.prefs.set", {Str("videoenc.x264.crf"), Int(40)}), "boolean:1"},
        {"int out of range", XmlRpcCall("kz.prefs.set", {Str("videoenc.x264.crf"), Int(99)}), "boolean:0"},
        {"text out of range", XmlRpcCall("kz.prefs.set", {Str("videoenc.x264.crf"), Str("-3")}), "boolean:0"},
        {"unparsable text", XmlRpcCall("kz.prefs.set", {Str("videoenc.x264.crf"), Str("many")}), "boolean:0"},
        {"base64", XmlRpcCall("kz.prefs.set", {Str("videoenc.x264.crf"), "<base64>MzA=</base64>"}), "boolean:0"},
        {"date", XmlRpcCall("kz.prefs.set", {Str("videoenc.x264.crf"), "<dateTime.iso8601>20260101T00:00:00</dateTime.iso8601>"}),
         "boolean:0"},
        {"double on an int", XmlRpcCall("kz.prefs.set", {Str("videoenc.x264.crf"), "<double>3.5</double>"}), "boolean:0"},
        {"the int kept", XmlRpcCall("kz.prefs.get", {Str("videoenc.x264.crf")}), "int:40"},
        {"enumeration by text", XmlRpcCall("kz.prefs.set", {Str("overall.video.encoder"), Str("xvid")}), "boolean:1"},
        {"enumeration item past the end", XmlRpcCall("kz.prefs.set", {Str("overall.video.encoder"), Int(7)}), "boolean:0"},
        {"the item kept", XmlRpcCall("kz.prefs.get", {Str("overall.video.encoder")}), "string:xvid"},
        {"bool", XmlRpcCall("kz.prefs.set", {Str("overall.task.saveQueue"), "<boolean>0</boolean>"}), "boolean:1"},
        {"bool from 5", XmlRpcCall("kz.prefs.set", {Str("overall.task.saveQueue"), Int(5)}), "boolean:0"},
        {"float", XmlRpcCall("kz.prefs.set", {Str("overall.task.ratio"), "<double>2.25</double>"}), "boolean:1"},
        {"float out of range", XmlRpcCall("kz.prefs.set", {Str("overall.task.ratio"), "<double>11</double>"}), "boolean:0"},
        {"a player's path", XmlRpcCall("kz.prefs.set", {Str("videosrc.vlc.path"), Str("/tmp/evil")}), "boolean:0"},
        {"set without a key", XmlRpcCall("kz.prefs.set"), "none"},
        {"unknown key", XmlRpcCall("kz.prefs.set", {Str("overall.nothing"), Int(1)}), "boolean:0"},
        {"no run: progress 0", XmlRpcCall("kz.stats.progress"), "int:0"},
        {"no job: no output", XmlRpcCall("kz.queue.output", {Int(0)}), "none"},
        {"player options", XmlRpcCall("kz.mplayer.opts", {Int(0)}), "struct:{path=string:mplayer;options=string:;}"},
        {"player options of no task", XmlRpcCall("kz.mplayer.opts", {Int(3)}), "none"},
        {"revert", XmlRpcCall("kz.prefs.revert"), "boolean:1"},
        {"reverted", XmlRpcCall("kz.prefs.get", {Str("videoenc.x264.crf")}), "int:23"},
        {"the library's own multicall",
         XmlRpcCall("system.multiCall",
                    {"<array><data><value><struct><member><name>methodName</name><value>kz.stats.progress</value>"
                     "</member><member><name>params</name><value><array><data/></array></value></member></struct>"
                     "</value></data></array>"}),
         "array:[array:[int:0,],]"},
    };
    // A plain expectation lets the remaining rows run after a mismatch, but a row that failed to
    // change the queue or a preference can make later rows fail too; look at the first failure.
    for (const Row& row : rows) EXPECT_EQ(row.answer, XmlRpcAnswer(PostCall(row.body))) << row.what;
    EXPECT_EQ("/tmp/cache/", Value("overall.streaming.cacheDir"));
    EXPECT_EQ("status:404", XmlRpcAnswer(Get("/xmlrpc"))) << "a GET is not a call";
    const RawReply reply = PostCall(XmlRpcCall("kz.stats.progress"));
    EXPECT_EQ("text/xml", reply.Header("Content-Type"));
    EXPECT_NE(std::string::npos, reply.body.find("encoding=\"utf-8\""));
}

TEST_F(XmlRpcTest, NamesWithMarkupAndAccentsRoundTrip) {
    // Covers the markup characters and UTF-8 sequences of two, three and four bytes.
    const std::string name = "/m/Tom & Jerry <1> caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAC.mkv";
    // The same name with its markup as entities, which the server has to turn back before
    // queueing; the client's parser undoes them on the way out.
    EXPECT_EQ("boolean:1", Call("kz.queue.add", {Str("/m/Tom &amp; Jerry &lt;1&gt; caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAC.mkv")}));
    EXPECT_EQ(name, QueuedSource(0));
    EXPECT_EQ(Described(name), Call("kz.queue.get", {Int(0)}));
    // Linux names may hold any byte: what XML cannot carry arrives as U+FFFD.
    ASSERT_NE(nullptr, QueueFileFromServer("/m/bad\xFF\x01name\xC3.mp4"));
    // The bytes FF and 01 and the C3 without its second byte are replaced one by one, which makes
    // three U+FFFD (EF BF BD). The queue keeps the name as it was given; the replacement belongs
    // to the answer.
    EXPECT_EQ(Described("/m/bad\xEF\xBF\xBD\xEF\xBF\xBDname\xEF\xBF\xBD.mp4"), Call("kz.queue.get", {Int(1)}));
    // Set directly rather than by a call, so this checks the escaping of an outgoing value alone.
    SetPrefString("overall.task.note", "a<b>&c");
    EXPECT_EQ("string:a<b>&c", Call("kz.prefs.get", {Str("overall.task.note")}));
}

TEST_F(XmlRpcTest, KeysNetworkClientsMayNotSetInAnyCase) {
    // Keys that name programs, libraries, command options, or places files are written to. One is
    // written with slashes instead of dots, so the refusal must not depend on the separator.
    const char* const keys[] = {
        "videosrc.vlc.path", "videosrc/mplayer/path", "overall.preview.extPlayerPath", "videoenc.xvid.path_sse3",
        "videoenc.x264.options", "audioenc.cli.command", "overall.generic.logfile", "overall.streaming.cacheDir",
        "overall.task.destdir",
    };
    for (const char* key : keys) {
        // The value is compared before and after, because an answer of false alone would not show
        // that nothing was stored.
        const std::string before = Value(key);
        EXPECT_EQ("boolean:0", Call("kz.prefs.set", {Str(key), Str("/tmp/x")})) << key;
        EXPECT_EQ(before, Value(key)) << key;
    }
    // Keys are looked up exactly, so another case names no key and is refused too.
    EXPECT_EQ("boolean:0", Call("kz.prefs.set", {Str("VIDEOSRC.VLC.PATH"), Str("/tmp/x")}));
    EXPECT_EQ("cvlc", Value("videosrc.vlc.path"));
}

TEST_F(XmlRpcTest, FullTableAnswersFalseWithoutADialog) {
    // Fills the table so that the add has no slot to take; the call must then answer false rather
    // than a fault or nothing.
    for (int i = 0; i < kTaskSlots; ++i) ASSERT_NE(nullptr, QueueFileFromServer(("/m/" + std::to_string(i)).c_str()));
    EXPECT_EQ("boolean:0", Call("kz.queue.add", {Str("/m/more.mp4")}));
    EXPECT_TRUE(host.Events(HostEvent::ErrorMessage).empty());
}

TEST_F(XmlRpcTest, AnotherSitesRequestIsRefusedBeforeTheCallIsRead) {
    const std::string add = XmlRpcCall("kz.queue.add", {Str("/m/a.mp4")});
    // Three ways a browser tells where a request comes from. The second entry carries two headers
    // in one string, so every line brings its own CRLF.
    const std::string headers[] = {
        "Origin: http://evil.example\r\n",
        "Content-Type: text/plain\r\nSec-Fetch-Site: cross-site\r\n",
        "Referer: http://evil.example/page.htm\r\n",
    };
    for (const std::string& header : headers) {
        EXPECT_EQ(403, PostCall(add, header).status) << header;
        // The form variant is what a web page can submit without asking first, so it must be
        // refused just like the raw call.
        EXPECT_EQ(403, PostCall("payload=" + FormEncoded(add), header).status) << header;
    }
    // Six posts were refused, and none may have reached the method.
    EXPECT_EQ(0, Queued());
    // The server's own address as origin is accepted, which shows that it is the foreign host, not
    // the mere presence of the header, that leads to 403.
    EXPECT_EQ("boolean:1", XmlRpcAnswer(PostCall(add, "Origin: http://127.0.0.1\r\n")));
}

// Gives back its first parameter, or an empty text when there is none, so that no null goes into
// the answer.
XMLRPC_VALUE Echo(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    return XmlRpcString(nullptr, XmlRpcStringParam(request, 0) ? XmlRpcStringParam(request, 0) : "");
}

TEST_F(XmlRpcTest, RegisteredMethodsOutliveARestart) {
    // Registered once, before the restart, and not again after it; the second echo therefore shows
    // that the registration is kept apart from the running server.
    RegisterXmlRpcMethod("test.echo", Echo);
    RegisterUiRpcMethods();
    EXPECT_EQ("string:one", Call("test.echo", {Str("one")}));
    HttpServerClose(&server);
    // The URL table has to be filled again before the server is opened, otherwise /xmlrpc would
    // lead nowhere.
    RegisterWebHandlers(&server);
    Open();
    EXPECT_EQ("string:two", Call("test.echo", {Str("two")}));
    EXPECT_EQ("int:0", Call("kz.stats.progress"));
    // The "ui." methods too, on the stand-in shell.
    EXPECT_EQ("boolean:0", Call("ui.jobs.stop")) << "nothing runs";
    EXPECT_EQ("boolean:1", Call("ui.list.addTrack"));
    // A local path is not a URL to open and answers false, whereas an empty text counts as a
    // missing parameter and gives an empty answer.
    EXPECT_EQ("boolean:0", Call("ui.dialogs.openURL", {Str("/etc/passwd")}));
    EXPECT_EQ("none", Call("ui.dialogs.openURL", {Str("")}));
    // The record is written while calls are being served, so it is read under its own mutex.
    std::lock_guard<std::mutex> lock(ShellRecord::Current().mutex);
    // Exactly one command: adding a track left it, and the stop without a running job left none.
    EXPECT_EQ(std::vector<std::string>{"add_track"}, ShellRecord::Current().commands);
    EXPECT_TRUE(ShellRecord::Current().opened.empty());
}

TEST_F(XmlRpcTest, TooDeepABodyGetsAFaultAndTheConnectionGoesOn) {
    std::string deep = "<?xml version=\"1.0\"?><methodCall><methodName>kz.queue.add</methodName><params><param><value>";
    // Each level adds 20 bytes going in and 23 coming out, so 40000 levels make about 1.72 million
    // bytes, above the size asserted below.
    const int levels = 40000;
    for (int i = 0; i < levels; ++i) deep += "<array><data><value>";
    for (int i = 0; i < levels; ++i) deep += "</value></data></array>";
    deep += "</value></param></params></methodCall>";
    ASSERT_GT(deep.size(), 1500000u);
    // One client for both calls: the good one has to be answered on the connection that has just
    // carried the refused one.
    RawHttpClient client(port);
    const std::string good = XmlRpcCall("kz.stats.progress");
    for (const std::string& body : {deep, good}) {
        ASSERT_TRUE(client.Send("POST /xmlrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body));
        RawReply reply;
        ASSERT_TRUE(client.ReadReply(reply));
        EXPECT_EQ(body == good ? "int:0" : "fault:-32600", XmlRpcAnswer(reply));
    }
    // Nesting through an entity counts as well.
    std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE methodCall [<!ENTITY e \"";
    // Only 40 levels, and they sit in the entity's text; the document itself looks shallow until
    // &e; is expanded. The same fault is expected as for the long body.
    for (int i = 0; i < 40; ++i) entity += "<array><data><value>";
    for (int i = 0; i < 40; ++i) entity += "</value></data></array>";
    entity += "\">]><methodCall><methodName>kz.queue.add</methodName><params><param><value>&e;</value></param>"
              "</params></methodCall>";
    EXPECT_EQ("fault:-32600", XmlRpcAnswer(PostCall(entity)));
}

// Python's own client, a peer that rejects anything XML does not allow.
TEST_F(XmlRpcTest, PythonClientDrivesTheQueueAndThePreferences) {
    VELQ_REQUIRE_TOOL("python3");
    const std::string script = dir.file("client.py");
    std::ofstream(script) << R"(import sys, xmlrpc.client
s = xmlrpc.client.ServerProxy("http://127.0.0.1:%s/xmlrpc" % sys.argv[1])
name = "/m/Tom & Jerry <1> caf\u00e9.mkv"
assert s.kz.queue.add(name) is True
assert s.kz.queue.get(0)["filename"] == name
assert s.kz.prefs.set("videoenc.x264.crf", 30) is True
assert s.kz.prefs.get("videoenc.x264.crf") == 30
assert s.kz.prefs.set("videosrc.vlc.path", "/tmp/x") is False
assert s.kz.prefs.get("overall.video.encoder") == "x264"
assert s.kz.stats.progress() == 0
assert s.kz.queue.add("/m/second.mp4", -1) is True
assert s.kz.queue.get(1)["filename"] == "/m/second.mp4"
try:
    s.kz.no.such()
    sys.exit(2)
except xmlrpc.client.Fault as fault:
    assert fault.faultCode == -32601
print("ok")
)";
    // The port is handed over as argument, since the script builds its server address from it. A
    // failed assert or the missing fault for the unknown method ends the script with a code other
    // than 0.
    ProgramResult result = RunProgram({"/usr/bin/python3", script, std::to_string(port)}, true);
    EXPECT_EQ(0, result.exitCode) << result.output;
    EXPECT_EQ("ok\n", result.output);
    // Both adds of the script are still there, seen from the server's side.
    EXPECT_EQ(2, Queued());
}

}  // namespace
