// The preference pages over real sockets: reads, writes (query and posted
// forms), reverts, the tree dump, protected keys and bad input.
#include "tests/server/web_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: a request and the reply it must get. The body of a row with another status than
// 200 is not compared, and the bad input test checks the body but not the status.
struct Case {
    std::string request;  // path and query
    int status;
    std::string body;
};

TEST_F(WebTest, ReadsAndRevertsAnswerByteForByte) {
    // An empty body and a single space are different answers here. A read with no path gives " ",
    // a read of an unknown key gives "", and a description of that same unknown key gives " "
    // again.
    const Case cases[] = {
        {"/prefs/get", 200, "Invalid request"},
        {"/prefs/get?x=1", 200, " "},
        {"/prefs/get?path=overall.nothing", 200, ""},
        {"/prefs/get?path=overall.task.parallelize", 200, "1"},
        {"/prefs/get?path=overall.video.encoder", 200, "x264"},
        {"/prefs/get?path=overall.task.parallelize&desc", 200, "How many tasks run at once"},
        {"/prefs/get?path=overall.video.encoder&desc", 200, "Encoder"},
        {"/prefs/get?path=overall.nothing&desc", 200, " "},
        {"/prefs/revert", 200, "Invalid request"},
        {"/prefs/revert?x=1", 200, "Invalid path - "},
        {"/prefs/revert?path=overall.task.destdir", 200, " "},
        {"/prefs/set", 200, "Invalid request"},
        {"/openurl", 200, ""},
        {"/globalvars.js", 200, "test"},
        {"/kz/get?query=progress", 200, "-1"},
        {"/kz/get?query=x", 200, "null"},
        {"/kz/get", 404, ""},
    };
    for (const Case& c : cases) {
        RawReply reply = Get(c.request);
        EXPECT_EQ(c.status, reply.status) << c.request;
        // The 404 row stops at its status, so its empty body is only a filler.
        if (c.status == 200) {
            EXPECT_EQ(c.body, reply.body) << c.request;
            EXPECT_EQ("text/plain", reply.Header("Content-Type")) << c.request;
        }
    }
}

TEST_F(WebTest, QueryFormSetsCountsAndRedirects) {
    // The redirect pair is no setting: it turns the reply into a 301, and the pairs on both sides
    // of it are still stored.
    RawReply reply = Get("/prefs/set?overall.task.parallelize=2&redirect=/index.htm&overall.video.encoder=ffmpeg");
    EXPECT_EQ(301, reply.status);
    EXPECT_EQ("/index.htm", reply.Header("Location"));
    EXPECT_EQ("2", Value("overall.task.parallelize"));
    EXPECT_EQ("ffmpeg", Value("overall.video.encoder"));
    // The body is the number of pairs stored. In the note, %2B decodes to a plus and the bare plus
    // to a space, so "a%2Bb+c" becomes "a+b c"; decoding in the wrong order would turn both into
    // spaces.
    EXPECT_EQ("2", Get("/prefs/set?overall.task.parallelize=1&overall.task.note=a%2Bb+c").body);
    EXPECT_EQ("a+b c", Value("overall.task.note"));
    // The refresh is posted to the GUI thread, never waited for.
    EXPECT_TRUE(host.Events(HostEvent::RefreshRequest).empty());
    // Queued GUI calls run only when the test asks for it, which is why the event list was still
    // empty above.
    ShellRecord::Current().RunGuiCalls();
    // Two requests stored four values but give two refreshes: one per request, not one per value.
    EXPECT_EQ(2u, host.Events(HostEvent::RefreshRequest).size());
    // A revert gives the default back and answers it.
    EXPECT_EQ("x264", Get("/prefs/revert?path=overall.video.encoder").body);
    // Reads the store itself, since the reply alone would not prove that the value went back.
    EXPECT_EQ("x264", Value("overall.video.encoder"));
}

TEST_F(WebTest, PostedPairsEndAtEveryLineEndAndSemicolons) {
    // The same two pairs with each separator. The CRLF body also ends in a line end, and the count
    // must still be 2, so the empty piece after it is no pair.
    const std::string bodies[] = {"overall.task.parallelize=2\roverall.video.encoder=xvid",
                                  "overall.task.parallelize=2\r\noverall.video.encoder=xvid\r\n",
                                  "overall.task.parallelize=2\noverall.video.encoder=xvid",
                                  "overall.task.parallelize=2;overall.video.encoder=xvid"};
    for (const std::string& body : bodies) {
        // Back to the defaults, 1 and x264, or the values left by the previous body would satisfy
        // the checks even if this one stored nothing.
        ThePrefs().Revert("overall.task.parallelize");
        ThePrefs().Revert("overall.video.encoder");
        // Drops the events of earlier rounds so that the count below belongs to this body alone.
        host.Clear();
        RawReply reply = Post("/prefs/set", body);
        EXPECT_EQ("2", reply.body) << body;
        EXPECT_EQ("2", Value("overall.task.parallelize")) << body;
        EXPECT_EQ("xvid", Value("overall.video.encoder")) << body;
        // The posted form tells the shell too.
        ShellRecord::Current().RunGuiCalls();
        EXPECT_EQ(1u, host.Events(HostEvent::RefreshRequest).size()) << body;
    }
    // Within lines a value may hold ';'.
    EXPECT_EQ("1", Post("/prefs/set", "overall.generic.fileTypes=avi;mkv\r\n").body);
    // This body has a line end, so the semicolon is part of the value. Splitting there would store
    // "avi" and leave "mkv" as a piece without a key.
    EXPECT_EQ("avi;mkv", Value("overall.generic.fileTypes"));
}

TEST_F(WebTest, BadInputSetsNothingHalfway) {
    // Each row holds one pair that must be refused, so the count in the reply is 0. The 9 is
    // refused outright and not clamped to the maximum of 2.
    const Case cases[] = {
        {"/prefs/set?overall.video.encoder=divx", 200, "0"},     // no such item
        {"/prefs/set?overall.task.parallelize=12abc", 200, "0"}, // not a number
        {"/prefs/set?overall.task.parallelize=9", 200, "0"},     // out of range
        {"/prefs/set?overall.nothing=1", 200, "0"},              // no such key
        {"/prefs/set?overall.task=1", 200, "0"},                 // not a value
        {"/prefs/set?overall.task.parallelize=%zz", 200, "0"},   // a bad escape
        {"/prefs/set?overall.task.parallelize", 200, "0"},
    };
    for (const Case& c : cases) {
        RawReply reply = Get(c.request);
        EXPECT_EQ(c.body, reply.body) << c.request;
        // Both keys are read after every row, whichever one it named, so a value stored before its
        // check failed would show up here.
        EXPECT_EQ("1", Value("overall.task.parallelize")) << c.request;
        EXPECT_EQ("x264", Value("overall.video.encoder")) << c.request;
    }
    // One refused line does not stop the rest: the first has no '=', the second names no encoder,
    // and the third is stored, giving a count of 1.
    EXPECT_EQ("1", Post("/prefs/set", "no pair here\noverall.video.encoder=nothing\noverall.task.parallelize=0").body);
    EXPECT_EQ("x264", Value("overall.video.encoder"));
    // Zero is a valid value for this key, not a sign of a failed conversion.
    EXPECT_EQ("0", Value("overall.task.parallelize"));
}

// Keys that choose a program or hold a command line, and file and folder keys,
// change only for the local user; the key may be written in the tree's '/' form.
TEST_F(WebTest, ProtectedKeysChangeOnlyForTheLoopbackClient) {
    // protectedKey says whether a client on another machine must be refused; the local client may
    // set every row.
    struct KeyCase {
        const char* key;
        const char* value;
        bool protectedKey;
    };
    // The dotted and slashed spellings name the same setting, so a check on the raw text of the
    // key would let one of them through. The crf row is the counterpart: it shows that remote
    // writes as such still work.
    const KeyCase keys[] = {
        {"videoenc.x264.path", "/tmp/evil", true},       {"videoenc/x264/path", "/tmp/evil", true},
        {"audioenc.cli.command", "evil", true},           {"audioenc/cli/command", "evil", true},
        {"videoenc.x264.options", "--evil", true},        {"overall.task.destdir", "/tmp/out/", true},
        {"videoenc.x264.crf", "30", false},
    };
    const uint32_t lan = (192u << 24) | (168u << 16) | (1u << 8) | 5u;
    for (const KeyCase& k : keys) {
        for (bool post : {false, true}) {
            // Each round starts from fresh definitions. The local write at the end of a round
            // leaves the new value behind, and then "before" would equal it and a refused write
            // could not be told from an accepted one.
            ThePrefs().Clear();
            ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(kWebTestDefinitions, 0, "VelquarionPrefs"));
            std::string before = ThePrefs().GetValueString(k.key);
            std::string pair = std::string(k.key) + "=" + k.value;
            // The pair travels either in the query or in the posted body, never in both, so each
            // way in is tested by itself. The handler is called directly because a test socket
            // could not choose its client address.
            DirectRequest remote(post ? "" : "?" + pair, lan, post ? pair : "");
            remote.Run(HandlePrefsSet);
            // A refusal looks like any other pair that was not stored: the count is 0, with no
            // special error.
            EXPECT_EQ(k.protectedKey ? "0" : "1", remote.Text()) << k.key << " post " << post;
            EXPECT_EQ(k.protectedKey ? before : k.value, ThePrefs().GetValueString(k.key)) << k.key;
            DirectRequest local(post ? "" : "?" + pair, 0x7F000001, post ? pair : "");
            local.Run(HandlePrefsSet);
            EXPECT_EQ("1", local.Text()) << k.key << " post " << post;
            EXPECT_EQ(k.value, ThePrefs().GetValueString(k.key)) << k.key;
        }
    }
    // Over a real loopback socket the local user sets them.
    EXPECT_EQ("1", Get("/prefs/set?videoenc.x264.path=/usr/bin/x264").body);
    EXPECT_EQ("/usr/bin/x264", Value("videoenc.x264.path"));
    // Keys in another case are not keys of the tree at all.
    EXPECT_EQ("0", Get("/prefs/set?VIDEOENC.X264.PATH=/tmp/evil").body);
    // The value set just before must survive, so the upper case spelling neither reaches the real
    // key nor gets around its protection.
    EXPECT_EQ("/usr/bin/x264", Value("videoenc.x264.path"));
}

TEST_F(WebTest, TreeDumpSelectsByQueryAndEscapesTheStylesheet) {
    // The flags without a value choose what each node shows; path limits the dump to one branch.
    RawReply all = Get("/prefs/prefs.xml?path=overall.task&type&text&value&desc&range");
    ASSERT_EQ(200, all.status);
    EXPECT_EQ("text/xml", all.Header("Content-Type"));
    EXPECT_NE(std::string::npos, all.body.find("key=\"parallelize\" type=\"int\" text=\"Parallel tasks\""));
    EXPECT_NE(std::string::npos, all.body.find("<desc>How many tasks run at once</desc>"));
    EXPECT_NE(std::string::npos, all.body.find("max=\"2\""));
    // In an attribute '<' must be escaped, while a bare '>' is legal XML and stays as it is.
    EXPECT_NE(std::string::npos, all.body.find("text=\"Note &lt;b>bold&lt;/b>\""));
    RawReply modified = Get("/prefs/prefs.xml?path=overall.task&modified&value");
    // parallelize still has its default, so the modified filter leaves it out.
    EXPECT_EQ(std::string::npos, modified.body.find("parallelize"));
    RawReply brief = Get("/prefs/prefs.xml?path=overall.video&brief");
    EXPECT_NE(std::string::npos, brief.body.find("<node key=\"encoder\">x264</node>")) << brief.body;
    // The parameter decodes to a"?><script>. Written raw, its quote would close the href and its
    // ?> would end the stylesheet instruction, leaving the tag as part of the document.
    RawReply styled = Get("/prefs/prefs.xml?path=overall.video&xslt=a%22%3F%3E%3Cscript%3E");
    EXPECT_EQ(std::string::npos, styled.body.find("<script>")) << styled.body;
    EXPECT_NE(std::string::npos, styled.body.find("href=\"a&quot;?&gt;&lt;script&gt;\"")) << styled.body;
}

TEST_F(WebTest, OpenUrlOpensOnlyWebAddresses) {
    const std::pair<std::string, bool> urls[] = {
        {"http://example.org/a", true}, {"https://example.org/", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"/usr/bin/xterm", false},     {"httpx://a", false},
    };
    for (const auto& [url, opened] : urls) {
        // The record must be empty before each address, as the check counts what was opened.
        ShellRecord::Current().Reset();
        RawReply reply = Get("/openurl?url=" + url);
        // The reply repeats the address whether or not it was opened, so only the shell record
        // tells the two apart.
        EXPECT_EQ(url, reply.body);
        EXPECT_EQ(opened ? 1u : 0u, ShellRecord::Current().opened.size()) << url;
    }
}

TEST_F(WebTest, ImportDropsProtectedKeysAndKeepsRawXmlAsSent) {
    // Keys come both as nested nodes and as one dotted name, and a protected key appears in each
    // form.
    const std::string document =
        "<VelquarionPrefs><node key=\"overall\"><node key=\"task\"><node key=\"note\">a+b%41</node></node></node>"
        "<node key=\"videoenc\"><node key=\"x264\"><node key=\"path\">/tmp/evil</node>"
        "<node key=\"crf\">30</node></node></node>"
        "<node key=\"audioenc.cli.command\">evil</node></VelquarionPrefs>";
    RawReply reply = Post("/prefs/import", document);
    EXPECT_EQ("OK", reply.body);
    // A raw document is not form data: decoding it would have turned this note into "a bA".
    EXPECT_EQ("a+b%41", Value("overall.task.note"));
    EXPECT_EQ("30", Value("videoenc.x264.crf"));
    // The post comes over loopback, where /prefs/set may change these keys, yet an import leaves
    // them at their defaults. The crf beside the path is taken over, so a dropped key does not end
    // the import.
    EXPECT_EQ("x264", Value("videoenc.x264.path"));
    EXPECT_EQ("lame", Value("audioenc.cli.command"));
    bool logged = false;
    // Other lines may be logged too, so one that names the dropped key in quotes is enough.
    for (const std::string& line : host.Texts(HostEvent::LogLine))
        logged = logged || line.find("'videoenc.x264.path'") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(1u, host.Events(HostEvent::PrefsImported).size());

    // A form's payload is decoded; norevert keeps the current values.
    host.Clear();
    // Here the plus in "node+key" is a space and %2B is a plus, the reverse of the raw case above.
    reply = Post("/prefs/import", "norevert=1&payload=%3CVelquarionPrefs%3E%3Cnode+key%3D%22overall.task.note%22%3Ex%2By"
                                  "%3C%2Fnode%3E%3C%2FVelquarionPrefs%3E");
    EXPECT_EQ("OK", reply.body);
    EXPECT_EQ("x+y", Value("overall.task.note"));
    EXPECT_TRUE(host.Events(HostEvent::PrefsImported).empty());

    EXPECT_EQ("error", Post("/prefs/import", "not xml at all").body);
    // A plain GET brings no document, and that is an error, not an empty import.
    EXPECT_EQ("error", Get("/prefs/import").body);
}

TEST_F(WebTest, ImportWhileATaskRunsChangesNothingAndShowsNoDialog) {
    Task* task = QueueFileFromServer("/media/a.mp4");
    ASSERT_NE(nullptr, task);
    // Only whether the task has a job is looked at: a stand-in address serves.
    int standIn = 0;
    // The pointer is never followed, so the address of a local integer is enough to make the task
    // look busy.
    task->job = reinterpret_cast<TranscodeJob*>(&standIn);
    task->state = TaskState::Encoding;
    RawReply reply = Post("/prefs/import", "<VelquarionPrefs><node key=\"videoenc.x264.crf\">40</node></VelquarionPrefs>");
    // Undone before the checks, so that the queue does not keep a pointer to a local variable when
    // the test ends.
    task->job = nullptr;
    task->state = TaskState::Ready;
    EXPECT_EQ("error", reply.body);
    // 23 is the value from the definitions; the document asked for 40.
    EXPECT_EQ("23", Value("videoenc.x264.crf"));
    EXPECT_TRUE(host.Events(HostEvent::ErrorMessage).empty());
}

}  // namespace
