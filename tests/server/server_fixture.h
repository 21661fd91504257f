// A real server on a free loopback port, serving a temporary folder.
#pragma once

#include "server/http_server.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <filesystem>

#include <string>

class ServerTest : public ::testing::Test {
protected:
    void TearDown() override { HttpServerClose(&server); }

    // The folder served: root() inside the temporary folder, so tests can put
    // things beside it that must stay out of reach.
    std::string root() const { return dir.file("root"); }
    std::string file(const std::string& name) const { return root() + "/" + name; }

    // Opens the server as the core does (port 0: any free one); the port.
    int Open(int clientLimit = 0) {
        std::filesystem::create_directories(root());
        port = HttpServerOpen(&server, 0, clientLimit, root().c_str(), "127.0.0.1");
        EXPECT_GT(port, 0);
        return port;
    }
    // One start with the idle time and client limit set directly.
    int Start(int64_t idleSeconds, int clientLimit) {
        std::filesystem::create_directories(root());
        server.documentRoot = root();
        server.port = 0;
        server.maxClients = clientLimit;
        server.idleTimeout = idleSeconds;
        server.bindAddress = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(0, HttpServerStart(&server));
        port = server.port;
        return port;
    }
    RawReply Get(const std::string& path, const std::string& extra = "") {
        return FetchOnce(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n");
    }

    TempDir dir;
    HttpServer server;
    int port = 0;
};
