// A tiny HTTP/1.0 server on 127.0.0.1 for client tests: canned replies by path.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct CannedReply {
    int status = 200;
    std::string body;
    std::string location;  // sent as Location when not empty
    int delayMs = 0;       // wait before answering
    std::string contentType = "text/plain";
    std::string headers{};  // further header lines, each ending in CR LF
    int dropFirst = 0;     // the first requests of the path get the connection closed unanswered
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();  // listens on an ephemeral port
    ~LoopbackHttpServer();

    void Route(const std::string& path, const CannedReply& reply);
    int port() const { return port_; }
    std::string url(const std::string& path) const;
    // The request paths seen so far, in order, joined by blanks.
    std::string seen();

private:
    void Serve();
    void Answer(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, CannedReply> routes_;
    std::map<std::string, int> dropped_;
    std::string seen_;
    std::thread thread_;
};
