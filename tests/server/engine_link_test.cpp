// The engine's start of the main server serves the program's htdocs on loopback.
#include "server/engine_link.h"

#include "core/host/engine_host.h"
#include "core/prefs/prefs.h"
#include "core/engine/web_server_link.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/http_client.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

TEST(EngineLink, StartHttpServerServesTheProgramsHtdocs) {
    std::string htdocs = GetAppPath() + "htdocs";
    std::filesystem::create_directories(htdocs);
    // An index.htm that is already there is left alone, and only one made here is removed at the
    // end. A page found in place must contain the word searched for below, or the test fails.
    bool made = !FileExist((htdocs + "/index.htm").c_str());
    if (made) {
        ASSERT_EQ(0, SaveTextFile((htdocs + "/index.htm").c_str(), "<html>Velquarion</html>"));
    }
    ThePrefs().Clear();
    // Port 0 lets the system choose a free port, so the test does not collide with a server
    // already running. The host's port also starts at 0, so a positive value after the start must
    // have been written by the start itself.
    ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(
                     "<d><node type='node' key='overall'><node type='node' key='httpd'>"
                     "<node type='int' key='port'><value>0</value></node>"
                     "<node type='bool' key='remote'/></node></node></d>",
                     0, "VelquarionPrefs"));
    // The hooks go in before StartHttpServer, and both tests put empty ones back at the end,
    // because hooks, host and preferences are shared by the whole process and would reach the next
    // test.
    InstallWebServerHooks();
    EngineHost& host = GetEngineHost();
    host.httpPort = 0;
    ASSERT_EQ(0, StartHttpServer());
    ASSERT_GT(host.httpPort, 0);

    HttpRequest request;
    httpInitReq(&request, nullptr);
    ASSERT_EQ(0, httpRequest(&request, ("http://127.0.0.1:" + std::to_string(host.httpPort) + "/").c_str()));
    EXPECT_EQ(200, request.statusCode);
    EXPECT_NE(std::string::npos, request.body.find("Velquarion"));
    httpClean(&request);

    StopHttpServer(host);
    EXPECT_EQ(0, host.httpPort);
    SetWebServerHooks(WebServerHooks{});
    ThePrefs().Clear();
    if (made) RemoveFile((htdocs + "/index.htm").c_str(), 0);
}

// With the configured port taken by another program, the main server comes up
// on the next one, and that is the port the core keeps.
TEST(EngineLink, TakenPortGivesTheNextPortToTheHost) {
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves sin_port at 0, so bind picks a free port. Only getsockname,
    // further down, tells which one it was, in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // The socket stays open until the server has stopped, so the configured port is occupied
    // during the whole start.
    ASSERT_EQ(0, listen(taken, 1));
    socklen_t length = sizeof address;
    ASSERT_EQ(0, getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length));
    const int port = ntohs(address.sin_port);
    ThePrefs().Clear();
    const std::string definitions = "<d><node type='node' key='overall'><node type='node' key='httpd'>"
                                    "<node type='int' key='port'><value>" +
                                    std::to_string(port) + "</value></node><node type='bool' key='remote'/></node></node></d>";
    ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(definitions.c_str(), 0, "VelquarionPrefs"));
    InstallWebServerHooks();
    EngineHost& host = GetEngineHost();
    host.httpPort = 0;
    ASSERT_EQ(0, StartHttpServer());
    EXPECT_NE(port, host.httpPort);
    // The port must be one of the nine after the taken one: with 40000 taken, anything from 40001
    // to 40009 passes.
    EXPECT_GT(host.httpPort, port);
    EXPECT_LE(host.httpPort, port + 9);
    // The main server answers with its table: a preference page on the port kept.
    HttpRequest request;
    httpInitReq(&request, nullptr);
    // The preference still holds the configured number although the server listens elsewhere. With
    // 40000 taken, the request may go to 40001 and must still read 40000.
    ASSERT_EQ(0, httpRequest(&request, ("http://127.0.0.1:" + std::to_string(host.httpPort) +
                                        "/prefs/get?path=overall.httpd.port").c_str()));
    EXPECT_EQ(std::to_string(port), request.body);
    httpClean(&request);
    StopHttpServer(host);
    close(taken);
    SetWebServerHooks(WebServerHooks{});
    ThePrefs().Clear();
}

}  // namespace
