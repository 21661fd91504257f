/*
 * Speaks HTTP over a plain socket, so a test can send any bytes and see exactly what comes back.
 * Received data collects in one buffer, from which each read takes its part and leaves the rest
 * for the next, so several replies can follow on one connection. A timeout and a closed connection
 * both stop a read, but only the second is remembered.
 */
#include "tests/support/raw_http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

// The steady clock keeps deadlines right when the system time is changed.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string RawReply::Header(const std::string& name) const {
    // Starting at the first line end skips the status line.
    size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        size_t start = at + 2;
        size_t end = head.find("\r\n", start);
        if (end == std::string::npos) break;
        std::string line = head.substr(start, end - start);
        // The colon must follow directly on the name, so "Content" does not match "Content-Type".
        // Upper and lower case are taken as equal.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            size_t value = line.find_first_not_of(' ', name.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
        at = end;
    }
    return "";
}

bool RawReply::HasHeader(const std::string& name) const {
    // Compares case exactly, unlike Header, so a test can check how a name was spelled.
    return head.find("\r\n" + name + ":") != std::string::npos;
}

RawHttpClient::RawHttpClient(int port, int receiveBuffer) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    // Set before connecting, because TCP settles its window scaling during the handshake.
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        // A failed connection leaves -1 behind, which makes later sends and reads return false.
        fd_ = -1;
    }
}

RawHttpClient::~RawHttpClient() {
    if (fd_ >= 0) close(fd_);
}

bool RawHttpClient::Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from where it stopped.
        ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void RawHttpClient::ShutdownWrite() { shutdown(fd_, SHUT_WR); }

bool RawHttpClient::Fill(int timeoutMs) {
    if (closed_ || fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timeout leaves closed_ unset, so a later call can try again. End of stream and receive
    // errors set it below.
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char block[65536];
    ssize_t n = recv(fd_, block, sizeof block, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buffered_.append(block, static_cast<size_t>(n));
    return true;
}

bool RawHttpClient::ReadReply(RawReply& reply, bool toHeadRequest, int timeoutMs) {
    reply = RawReply();
    // One deadline covers the whole reply; each wait gets only the time that is left.
    int64_t deadline = NowMs() + timeoutMs;
    auto left = [&] { return static_cast<int>(std::max<int64_t>(0, deadline - NowMs())); };
    size_t end;
    while ((end = buffered_.find("\r\n\r\n")) == std::string::npos)
        if (!Fill(left())) return false;
    reply.head = buffered_.substr(0, end + 4);
    buffered_.erase(0, end + 4);
    // The status starts at index 9, behind "HTTP/1.1 ".
    reply.status = std::atoi(reply.head.c_str() + 9);
    // A reply to HEAD may give a Content-Length without sending a body, and waiting for one would
    // run into the timeout.
    if (toHeadRequest) return true;
    if (reply.Header("Transfer-Encoding") == "chunked") {
        for (;;) {
            size_t line;
            while ((line = buffered_.find("\r\n")) == std::string::npos)
                if (!Fill(left())) return false;
            size_t size = std::strtoul(buffered_.c_str(), nullptr, 16);
            // For "5\r\nhello\r\n" line is 1, so 1 + 2 + 5 + 2 = 10 bytes are needed and the data
            // starts at 3. The closing "0\r\n\r\n" passes through the same steps and adds nothing.
            while (buffered_.size() < line + 2 + size + 2)
                if (!Fill(left())) return false;
            reply.body += buffered_.substr(line + 2, size);
            buffered_.erase(0, line + 2 + size + 2);
            if (size == 0) return true;
        }
    }
    if (reply.HasHeader("Content-Length") || reply.HasHeader("Content-length")) {
        std::string text = reply.Header("Content-Length");
        size_t length = std::strtoull(text.c_str(), nullptr, 10);
        while (buffered_.size() < length)
            if (!Fill(left())) return false;
        reply.body = buffered_.substr(0, length);
        // Bytes beyond the length belong to the next reply and stay in the buffer.
        buffered_.erase(0, length);
        return true;
    }
    // Without a length or chunks, the body ends when the server closes. If time runs out first,
    // the body so far is kept but the result is false.
    while (Fill(left())) {
    }
    reply.body = buffered_;
    buffered_.clear();
    return closed_;
}

std::string RawHttpClient::ReadBytes(size_t n, int timeoutMs) {
    int64_t deadline = NowMs() + timeoutMs;
    while (buffered_.size() < n && Fill(static_cast<int>(std::max<int64_t>(0, deadline - NowMs())))) {
    }
    // Holds fewer than n bytes when time ran out or the connection closed.
    std::string out = buffered_.substr(0, n);
    buffered_.erase(0, out.size());
    return out;
}

std::string RawHttpClient::ReadToClose(int timeoutMs) {
    int64_t deadline = NowMs() + timeoutMs;
    while (Fill(static_cast<int>(std::max<int64_t>(0, deadline - NowMs())))) {
    }
    std::string out;
    out.swap(buffered_);
    return out;
}

bool RawHttpClient::ClosedByServer(int timeoutMs) {
    // Whatever still arrives is read and thrown away, since the close shows only after the data in
    // front of it.
    ReadToClose(timeoutMs);
    return closed_;
}

RawReply FetchOnce(int port, const std::string& request, bool toHeadRequest) {
    RawHttpClient client(port);
    RawReply reply;
    // Status 0 marks any failure, from connecting to a body that was cut short.
    if (!client.Send(request) || !client.ReadReply(reply, toHeadRequest)) reply.status = 0;
    return reply;
}
