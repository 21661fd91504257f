// A raw HTTP client over one TCP connection to 127.0.0.1, for server tests
// that need to see the exact bytes, reuse a connection or misbehave on purpose.
#pragma once

#include <string>

struct RawReply {
    std::string head;  // status line and header lines, with the empty line
    std::string body;  // de-chunked when the reply was chunked
    int status = 0;
    // The value of the first header line with that name (case-insensitive), or "".
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class RawHttpClient {
public:
    // Connects to 127.0.0.1:port; receiveBuffer > 0 sets SO_RCVBUF first.
    explicit RawHttpClient(int port, int receiveBuffer = 0);
    ~RawHttpClient();
    RawHttpClient(const RawHttpClient&) = delete;
    RawHttpClient& operator=(const RawHttpClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool Send(const std::string& bytes);
    // Reads one reply: its head, then Content-Length bytes, the chunks, or all up
    // to the close when it has neither. False on a time-out or an early close.
    bool ReadReply(RawReply& reply, bool toHeadRequest = false, int timeoutMs = 5000);
    // Reads exactly n bytes (or fewer at the close or time-out).
    std::string ReadBytes(size_t n, int timeoutMs = 5000);
    // Everything up to the close; stops after timeoutMs.
    std::string ReadToClose(int timeoutMs = 5000);
    // True when the server closes the connection within timeoutMs (bytes before it are dropped).
    bool ClosedByServer(int timeoutMs = 5000);
    void ShutdownWrite();

private:
    // Appends what arrives to buffered_ within the time; false on close or time-out.
    bool Fill(int timeoutMs);
    int fd_ = -1;
    bool closed_ = false;
    std::string buffered_;
};

// One request on a new connection: the reply, status 0 when none came.
RawReply FetchOnce(int port, const std::string& request, bool toHeadRequest = false);
