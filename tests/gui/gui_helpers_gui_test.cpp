// The helpers that open local pages start the main HTTP server themselves,
// once, on the loopback address.
#include "gui/gui_helpers.h"

#include "core/engine/web_server_link.h"
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "gui/command_services.h"
#include "gui/startup_state.h"
#include "server/engine_link.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shell_fixture.h"
#include "tests/support/raw_http_client.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_opened;

class GuiHelpersGuiTest : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        InstallWebServerHooks();
        GetEngineHost().httpPort = 0;
        g_opened.clear();
        // A copy of the current services with one entry replaced, so the others keep working.
        CommandServices services = Services();
        services.openBrowserWindow = [](const char* url, const char*, int, int) { g_opened.emplace_back(url); };
        SetCommandServices(services);
    }
    void TearDown() override {
        StopHttpServer(GetEngineHost());
        SetWebServerHooks(WebServerHooks{});
        SetCommandServices(CommandServices{});
        ShellTest::TearDown();
    }
};

TEST_F(GuiHelpersGuiTest, ALocalPageStartsOneServerOnLoopback) {
    SetPrefInt("overall.httpd.enabled", 0);
    // A port of its own, away from other test programs that run meanwhile.
    SetPrefInt("overall.httpd.port", 30000 + getpid() % 20000);
    TheStartup().webServerRuns = false;
    ASSERT_EQ(0, OpenSettingsPage("overall.video"));
    // Read from the host, which holds the port actually in use; SetUp had set it to 0.
    const int port = GetEngineHost().httpPort;
    ASSERT_GT(port, 0);
    EXPECT_EQ(1, GetPrefInt("overall.httpd.enabled")) << "the preference is changed for good";
    RawHttpClient client(port);
    ASSERT_TRUE(client.connected()) << "the server listens on 127.0.0.1";
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    RawReply reply;
    EXPECT_TRUE(client.ReadReply(reply));
    // Any status will do, as only an answering server matters here.
    EXPECT_GT(reply.status, 0);
    // A null path opens the settings root, so its address carries no query.
    ASSERT_EQ(0, OpenSettingsPage(nullptr));
    EXPECT_EQ(port, GetEngineHost().httpPort) << "no second server";
    EXPECT_EQ((std::vector<std::string>{"http://localhost:" + std::to_string(port) + "/prefs/?path=overall.video",
                                        "http://localhost:" + std::to_string(port) + "/prefs/"}),
              g_opened);
}

}  // namespace
