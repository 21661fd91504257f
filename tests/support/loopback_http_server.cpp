/*
 * Answers HTTP requests on a background thread, one connection at a time, so a delayed reply also
 * holds up the clients behind it. The test's thread sets replies and reads the log of paths while
 * the server thread looks them up, and one mutex guards what they share. Each connection gets at
 * most one reply and is then closed.
 */
#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

LoopbackHttpServer::LoopbackHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 lets the system choose a free port, and getsockname reads back which one it was.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(addr.sin_port);
    // Started last, because the thread uses the listener at once.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The flag must be set before the join, or the thread would never end. The listener is closed
    // only when nothing polls it any more.
    stop_ = true;
    thread_.join();
    close(listener_);
}

void LoopbackHttpServer::Route(const std::string& path, const CannedReply& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A later reply for the same path replaces the earlier one, but the count of dropped requests
    // carries on.
    routes_[path] = reply;
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LoopbackHttpServer::seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

void LoopbackHttpServer::Serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The short timeout lets the loop notice stop_ within about 50 ms when no client comes.
        if (poll(&p, 1, 50) <= 0) continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Answer(client);
        close(client);
    }
}

void LoopbackHttpServer::Answer(int client) {
    std::string request;
    char buffer[4096];
    // Reads up to the blank line that ends the headers; a request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return;
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    size_t sp1 = request.find(' ');
    size_t sp2 = request.find(' ', sp1 + 1);
    // In "GET /a HTTP/1.1" the blanks are at 3 and 6, so the path is the two characters from 4 on.
    std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    CannedReply reply{404, "not found", "", 0};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_ += (seen_.empty() ? "" : " ") + path;
        auto it = routes_.find(path);
        if (it != routes_.end()) reply = it->second;
        // With dropFirst 2, the first two requests return here and the third is answered. Dropped
        // ones are already in seen_.
        if (dropped_[path] < reply.dropFirst) {
            ++dropped_[path];
            return;
        }
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
    // Sleeps in short steps, without the lock, so that neither the destructor nor Route waits for
    // a long delay.
    while (!stop_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string head = "HTTP/1.0 " + std::to_string(reply.status) + " X\r\nContent-Type: " + reply.contentType +
                       "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n" + reply.headers;
    if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
    head += "\r\n";
    std::string out = head + reply.body;
    send(client, out.data(), out.size(), MSG_NOSIGNAL);
}
