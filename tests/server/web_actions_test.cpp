// GUI commands, the welcome page's actions, the plug-in list and the start page.
#include "tests/server/web_fixture.h"
#include "tests/server/seven_zip_writer.h"

#include "core/host/engine_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

TEST_F(WebTest, GuiCommandsArePostedThroughTheAllowList) {
    // The cases run in this order against one record. A command answers Error when the shell
    // refuses it, as with load_plugin, or when sethost gets something other than a valid port:
    // 80/evil is no number, 99999 is above 65535, and the last has no argument.
    const std::pair<std::string, std::string> cases[] = {
        {"/ui?cmd=transcode", "OK"},          {"/kz/action?cmd=add_file", "OK"},
        {"/ui?cmd=seek&arg=%2B10", "OK"},     {"/ui?cmd=load_plugin&arg=/tmp/x.so", "Error"},
        {"/ui?cmd=sethost&arg=8080", "OK"},   {"/ui?cmd=sethost&arg=80/evil", "Error"},
        {"/ui?cmd=sethost&arg=99999", "Error"}, {"/ui?cmd=sethost", "Error"},
    };
    for (const auto& [request, answer] : cases) EXPECT_EQ(answer, Get(request).body) << request;
    // The argument is joined to the command with a space after decoding, so %2B10 arrives as "seek
    // +10". The sethost requests are not posted to the shell; the accepted one ends up in the
    // preference checked next.
    EXPECT_EQ((std::vector<std::string>{"transcode", "add_file", "seek +10"}), ShellRecord::Current().commands);
    EXPECT_EQ("http://127.0.0.1:8080", Value("overall.task.destdir"));
    EXPECT_EQ(404, Get("/ui").status);
    EXPECT_EQ(404, Get("/ui?arg=1").status);
}

TEST_F(WebTest, WelcomePageActions) {
    // A known build number, because noshow stores the current build as the one whose welcome page
    // was seen.
    GetEngineHost().buildNumber = 4321;
    RawReply ack = Get("/kz/put?ackbuild=77");
    EXPECT_EQ(301, ack.status);
    EXPECT_EQ("https://www.velquarion.invalid/builds.html", ack.Header("Location"));
    EXPECT_EQ("77", Value("overall.generic.ignoredBuild"));
    EXPECT_EQ("OK", Get("/kz/put?launch&noshow&blank=http://example.org/").body);
    EXPECT_EQ("4321", Value("overall.ui.noWelcome"));
    EXPECT_EQ((std::vector<std::string>{"http://example.org/"}), ShellRecord::Current().opened);
    EXPECT_EQ((std::vector<std::string>{"show_ui"}), ShellRecord::Current().commands);
    // The launch still redirects to the given url, but a file: address is not handed to the
    // browser, so the count of opened pages stays at 1.
    RawReply launched = Get("/kz/put?launch&blank=file:///etc/passwd&url=/index.htm");
    EXPECT_EQ("/index.htm", launched.Header("Location"));
    EXPECT_EQ(1u, ShellRecord::Current().opened.size());
    // An unknown action still redirects, while a request with no query at all is not found.
    EXPECT_EQ(301, Get("/kz/put?other").status);
    EXPECT_EQ(404, Get("/kz/put").status);
}

TEST_F(WebTest, PluginListActsOnlyOnAListedPluginByExactName) {
    ShellRecord& shell = ShellRecord::Current();
    // Filled before the first request, so the handlers find a complete list.
    shell.input = {{"in_a.so", "Input <A>", true}, {"in_b.so", "Input B", false}};
    shell.dsp = {{"dsp_x.so", "Echo", true}};
    RawReply both = Get("/prefs/plugin.xml");
    EXPECT_EQ("text/xml", both.Header("Content-Type"));
    EXPECT_NE(std::string::npos, both.body.find("<VelquarionPlugins>"));
    // In an attribute the < must be escaped, whereas > may stand as it is.
    EXPECT_NE(std::string::npos, both.body.find("<plugin id=\"in_a.so\" desc=\"Input &lt;A>\" enabled=\"1\" />"))
        << both.body;
    EXPECT_NE(std::string::npos, both.body.find("<plugin id=\"dsp_x.so\" desc=\"Echo\" enabled=\"1\" />"));
    RawReply dsp = Get("/prefs/plugin.xml?type=dsp");
    EXPECT_EQ(std::string::npos, dsp.body.find("<input"));
    EXPECT_NE(std::string::npos, dsp.body.find("dsp_x.so"));
    // The change is made before the list is written, so this reply already shows the new state.
    // With an id given, only that plug-in is listed.
    RawReply off = Get("/prefs/plugin.xml?type=input&id=in_a.so&enabled=0");
    EXPECT_NE(std::string::npos, off.body.find("<plugin id=\"in_a.so\" desc=\"Input &lt;A>\" enabled=\"0\" />"));
    EXPECT_EQ(std::string::npos, off.body.find("in_b.so"));
    EXPECT_FALSE(shell.input[0].enabled);
    // No type is given and the value is in capitals: the id is still found among the input
    // plug-ins and TRUE counts as on.
    Get("/prefs/plugin.xml?id=in_b.so&enabled=TRUE");
    EXPECT_TRUE(shell.input[1].enabled);
    // No listed plug-in has these names: nothing changes.
    Get("/prefs/plugin.xml?id=IN_A.SO&enabled=1");
    // in_a.so was switched off above, so a match that ignored case or accepted a shortened name
    // would switch it on again and show below.
    Get("/prefs/plugin.xml?id=in_a&enabled=1");
    EXPECT_FALSE(shell.input[0].enabled);
    // The configuration opens on the GUI thread, not on the server's.
    Get("/prefs/plugin.xml?type=dsp&id=dsp_x.so&config");
    // dsp_y.so is not listed, so it must leave no entry even after the GUI calls have run.
    Get("/prefs/plugin.xml?type=dsp&id=dsp_y.so&config");
    EXPECT_TRUE(shell.configured.empty());
    shell.RunGuiCalls();
    EXPECT_EQ((std::vector<std::string>{"dsp:dsp_x.so"}), shell.configured);
}

TEST_F(WebTest, StartPageComesFromItsArchiveOnly) {
    Write7z(file("start.7z"), {{"index.htm", "<html>start page</html>"}, {"sub/b.css", "b{}"}});
    // Shares its first letters with the start page's path, to show that the archive does not take
    // over names that merely begin with "start".
    ASSERT_TRUE(WriteFile(file("startup.htm"), "a file of its own"));
    RawReply start = Get("/start/");
    EXPECT_EQ("<html>start page</html>", start.body);
    EXPECT_EQ("text/html", start.Header("Content-Type"));
    EXPECT_EQ("<html>start page</html>", Get("/start/index.htm?x=1").body);
    EXPECT_EQ("b{}", Get("/start/sub/b.css").body);
    // Without the final slash a browser would resolve the page's relative links against the root,
    // hence the redirect.
    RawReply bare = Get("/start");
    EXPECT_EQ(301, bare.status);
    EXPECT_EQ("/start/", bare.Header("Location"));
    EXPECT_EQ("<html>start page</html>", Get("/start.7z/index.htm").body);
    EXPECT_EQ("a file of its own", Get("/startup.htm").body);
    EXPECT_EQ(404, Get("/start/missing.htm").status);
    // The rest of the path stays inside the document root.
    ASSERT_TRUE(WriteFile(dir.file("secret.txt"), "secret"));
    // The same climb of two levels, out of start and out of the document root, written plainly,
    // with encoded dots and with encoded slashes.
    for (const char* path : {"/start/../../secret.txt", "/start/%2e%2e/%2e%2e/secret.txt", "/start/..%2f..%2fsecret.txt"}) {
        RawReply outside = Get(path);
        EXPECT_EQ(std::string::npos, outside.body.find("secret")) << path;
    }
}

// Nothing a handler does waits for the GUI thread: with the GUI busy (its
// calls never run), replies come and the server stops at once.
TEST_F(WebTest, RepliesAndStopNeverWaitForTheGui) {
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ("OK", Get("/ui?cmd=add_file").body);
    EXPECT_EQ("1", Get("/prefs/set?videoenc.x264.crf=30").body);
    EXPECT_EQ("OK", Post("/kz/task", "<r><add><path>/media/a.mp4</path></add></r>").body);
    // Shows that a GUI call really was posted and is still waiting; otherwise the timing would
    // prove nothing.
    EXPECT_FALSE(ShellRecord::Current().guiCalls.empty());
    // Closed inside the timed span, so that a stop waiting for the GUI would break the limit too.
    HttpServerClose(&server);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// A page whose name began with a row's prefix would be answered by that row.
TEST(WebHandlerTable, NoPageNameBeginsWithARowsPrefix) {
    HttpServer server;
    RegisterWebHandlers(&server);
    const std::string htdocs = VELQ_SOURCE_DIR "/htdocs/";
    int pages = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(htdocs)) {
        // Cut to the path below htdocs without a leading slash, the form the prefixes have.
        // Directories are visited as well as files.
        std::string name = entry.path().string().substr(htdocs.size());
        ++pages;
        for (const HttpHandlerEntry& row : server.handlers) {
            // A row may have no prefix, and a null pointer must not reach starts_with.
            if (!row.prefix) continue;
            EXPECT_FALSE(name.starts_with(row.prefix)) << name << " is taken by " << row.prefix;
        }
    }
    // Keeps the test from passing on a nearly empty directory.
    EXPECT_GT(pages, 4);
}

// The rows keep their order and their duplicates are refused.
TEST(WebHandlerTable, RowsInOrderOnce) {
    HttpServer server;
    RegisterWebHandlers(&server);
    RegisterWebHandlers(&server);
    // An ASSERT, because the indexes below reach up to 29.
    ASSERT_EQ(30u, server.handlers.size());
    EXPECT_STREQ("xmlrpc", server.handlers[0].prefix);
    // The longer prefix has to come first: "kz/queue" also begins "kz/queue.m3u" and would answer
    // for it.
    EXPECT_STREQ("kz/queue.m3u", server.handlers[14].prefix);
    EXPECT_STREQ("kz/queue", server.handlers[15].prefix);
    EXPECT_STREQ("globalvars.js", server.handlers[28].prefix);
    EXPECT_EQ(nullptr, server.handlers[29].prefix);
}

}  // namespace
