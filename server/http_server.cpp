/*
 * One thread serves all of a server's connections without blocking on a socket. Each pass sweeps
 * the connection list, collects descriptors, waits in poll(), serves the connections that are
 * ready and accepts new clients last. The list and the counters have no lock: the thread works on
 * them while it runs, and other code here touches the list only after joining it. Starting opens
 * the listener and the wake descriptor before the thread exists; stopping wakes the thread, joins
 * it and only then closes them.
 */
#include "server/http_server.h"

#include "core/host/logger.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "server/archive_reader.h"
#include "server/http_reply.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

HttpServer MainHttpServer;
HttpServer StreamHttpServer;

namespace {

constexpr int kPollMs = 1000;
// Out of descriptors, the listener stays readable: accepts pause this long rather than spin.
constexpr int kAcceptRetryMs = 200;
// Bounds one pass, so a burst of new clients cannot keep the open connections from being served.
constexpr int kAcceptsPerPass = 64;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// At the client limit a new client takes the place of the connection that has
// waited longest for its request (idle between requests, or sending its head or
// body slowly), so connections held open cannot lock others out and no accept
// ever waits. False when every connection is busy with a reply.
bool EvictLongestWaiting(HttpServer* server) {
    HttpConnection* oldest = nullptr;
    for (HttpConnection* c = server->connections; c; c = c->next)
        if (c->socket >= 0 && (c->flags & kConnReceiving) && (!oldest || c->waitingSince < oldest->waitingSince))
            oldest = c;
    if (!oldest) return false;
    // Must be set before FinishRequest, which would otherwise ready the connection for another
    // request and free no place.
    oldest->flags |= kConnClose;
    FinishRequest(server, oldest);
    ++server->stats.connectionsEvicted;
    return true;
}

// Expires connections, forgets those a handler took over and frees closed records.
void SweepConnections(HttpServer* server, int64_t now) {
    // link addresses the pointer that leads to c, so unlinking the head needs no special case. It
    // moves on only when c stays in the list.
    HttpConnection** link = &server->connections;
    while (HttpConnection* c = *link) {
        // Tested first, because the checks below could close a socket that now belongs to the
        // handler. The record is unlinked but not deleted for the same reason.
        if (c->flags & kReplyTakenOver) {
            *link = c->next;
            c->next = nullptr;
            --server->clientCount;
            continue;
        }
        if (c->socket >= 0 && (c->flags & kConnReceiving) && c->requestDeadline && now > c->requestDeadline) {
            ++server->stats.requestsTimedOut;
            c->flags |= kConnClose;
            FinishRequest(server, c);
        }
        // A request that timed out above has its socket at -1 by now, so it is not counted as
        // expired too, and the next test frees it in the same pass.
        if (c->socket >= 0 && now > c->expires) {
            ++server->stats.expiredConnections;
            c->flags |= kConnClose;
            FinishRequest(server, c);
        }
        // While the server runs, closed records are deleted only here, so the pointers the thread
        // collects for a pass stay valid until the next sweep.
        if (c->socket < 0) {
            *link = c->next;
            delete c;
            continue;
        }
        link = &c->next;
    }
}

void AcceptClients(HttpServer* server, int64_t now) {
    for (int i = 0; i < kAcceptsPerPass; ++i) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        int socket = accept4(server->listenSocket, reinterpret_cast<sockaddr*>(&peer), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
        // An empty queue also ends up here and simply ends the pass; only a shortage of
        // descriptors or memory pauses the listener.
        if (socket < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                server->acceptAfter = now + kAcceptRetryMs;
            return;
        }
        // Without this, a small block such as a reply header could be held back until earlier data
        // is acknowledged.
        int one = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        HttpConnection* c = NewHttpConnection(server, socket, ntohl(peer.sin_addr.s_addr));
        if (!c) {
            close(socket);
            Logger("httpd").Write("No memory for a connection; the client was turned away.");
            continue;
        }
        // Runs before c is linked, so the newcomer cannot be chosen for eviction. With a limit of
        // 32 and 32 clients, one waiting connection is closed and full stays false; if all 32 are
        // busy, full is true and the newcomer is linked as a 33rd just to carry its 503. A limit
        // of 0 counts as 1.
        bool full = server->clientCount >= std::max(1, server->maxClients) && !EvictLongestWaiting(server);
        c->next = server->connections;
        server->connections = c;
        ++server->clientCount;
        server->stats.peakClients = std::max(server->stats.peakClients, server->clientCount);
        if (full) {
            // Told at once and closed once the reply is out.
            SendErrorReply(c, "503 Service Unavailable");
            ++server->stats.clientsRefused;
        }
    }
}

// The system's ceiling (the kernel cuts any larger backlog to it): a burst of
// clients waits in the queue rather than being dropped; the client limit is
// kept by the accept loop, which never waits.
int ListenBacklog() {
    std::string text;
    const int value = LoadTextFile("/proc/sys/net/core/somaxconn", text) > 0 ? ParseLeadingInt(text) : 0;
    return value > 0 ? value : SOMAXCONN;
}

}  // namespace

// The empty row ends the table from the start; HttpServerAddHandler inserts in front of the last
// row and relies on it being there.
HttpServer::HttpServer() : archive(nullptr, FreeArchiveReader) { handlers.emplace_back(); }

HttpServer::~HttpServer() {
    HttpServerStop(this);
    if (rootFd >= 0) close(rootFd);
    while (HttpConnection* c = connections) {
        connections = c->next;
        delete c;
    }
}

int InitWinsock() { return 1; }

int OpenListenSocket(HttpServer* server) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Lets a restarted server take its port back while old connections linger in TIME_WAIT.
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server->port));
    address.sin_addr.s_addr = server->bindAddress;
    socklen_t length = sizeof address;
    // The first call that fails skips the rest. getsockname overwrites address with what was
    // really bound, which is how a requested port of 0 becomes a usable number below.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, ListenBacklog()) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    server->port = ntohs(address.sin_port);
    return fd;
}

int StartServerThread(std::thread& thread, int (*routine)(HttpServer*), HttpServer* server) {
    try {
        thread = std::thread(routine, server);
    } catch (const std::system_error&) {
        return 1;
    }
    return 0;
}

int32_t HttpServerStart(HttpServer* server) {
    // After HttpServerRequestStop, running falls to 0 while the thread is still joinable, and
    // assigning to a joinable std::thread ends the program. HttpServerStop has to join it first.
    if (server->running || server->thread.joinable()) return -1;
    if (!InitWinsock()) return -1;
    for (HttpHandlerEntry& row : server->handlers)
        row.disabled = row.prefix && row.control && row.control(0, 0, server) != 0;
    server->archive.reset(NewArchiveReader());
    server->listenSocket = OpenListenSocket(server);
    // A failed listener also leaves wakeFd at -1, so the one test below covers both failures.
    server->wakeFd = server->listenSocket < 0 ? -1 : eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (server->wakeFd < 0) {
        if (server->listenSocket >= 0) close(server->listenSocket);
        server->listenSocket = -1;
        server->archive.reset();
        return -1;
    }
    // Both are set before the thread exists: it must not see an old stop request, and its own
    // final running = 0 must not be overwritten.
    server->stopRequested = 0;
    server->running = 1;
    server->startTime = GetTime();
    if (server->idleTimeout == 0) server->idleTimeout = 120;
    if (server->requestTimeout == 0) server->requestTimeout = kRequestTimeoutSeconds;
    server->realRoot.clear();
    server->acceptAfter = 0;
    if (StartServerThread(server->thread, HttpServerThread, server) != 0) {
        server->running = 0;
        close(server->listenSocket);
        close(server->wakeFd);
        server->listenSocket = server->wakeFd = -1;
        server->archive.reset();
        return -1;
    }
    return 0;
}

void HttpServerRequestStop(HttpServer* server) {
    if (!server->thread.joinable()) return;
    // Set before the write, so the woken loop finds it. Without the write, a quiet server would
    // notice only when poll() times out, up to kPollMs later.
    server->stopRequested = 1;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(server->wakeFd, &one, sizeof one);
}

int32_t HttpServerStop(HttpServer* server) {
    if (!server->thread.joinable()) return 0;
    HttpServerRequestStop(server);
    // Nothing the thread uses is released before it has ended.
    server->thread.join();
    for (HttpHandlerEntry& row : server->handlers)
        if (row.prefix && row.handler && row.control && !row.disabled) row.control(1, 0, server);
    close(server->listenSocket);
    close(server->wakeFd);
    server->listenSocket = server->wakeFd = -1;
    // Closed with each run, so the next one opens the document root anew, which may have changed
    // in between.
    if (server->rootFd >= 0) close(server->rootFd);
    server->rootFd = -1;
    server->archive.reset();
    return 0;
}

int HttpServerThread(HttpServer* server) {
    std::vector<pollfd> fds;
    std::vector<HttpConnection*> polled;
    std::vector<HttpConnection*> waits;  // parked streams, in the order of their descriptors after the sockets
    while (!server->stopRequested) {
        int64_t now = GetTime();
        SweepConnections(server, now);
        fds.clear();
        polled.clear();
        // The order is wake descriptor, listener if watched, sockets, then stream waits. With the
        // listener and three connections, the sockets are at 2 to 4 and firstWait is 5; with
        // accepts paused, they are at 1 to 3 and firstWait is 4.
        fds.push_back({server->wakeFd, POLLIN, 0});
        bool watchListener = now >= server->acceptAfter;
        if (watchListener) fds.push_back({server->listenSocket, POLLIN, 0});
        // A pause with 150 ms left shortens the wait to 150. The upper bound of kPollMs also
        // brings the sweep round for timeouts when no socket stirs.
        int64_t timeout = watchListener ? kPollMs : std::min<int64_t>(kPollMs, server->acceptAfter - now);
        for (HttpConnection* c = server->connections; c; c = c->next) {
            // A parked stream watches its socket only for the client going away.
            const short events = c->streamWaiting ? POLLRDHUP : (c->flags & kConnSending) ? POLLOUT : POLLIN;
            fds.push_back({c->socket, events, 0});
            polled.push_back(c);
            // A time already past gives 0; a negative timeout would make poll() wait without end.
            if (c->streamWaiting && c->streamWaitUntil) timeout = std::min(timeout, std::max<int64_t>(0, c->streamWaitUntil - now));
        }
        const size_t firstWait = fds.size();
        waits.clear();
        for (HttpConnection* c : polled) {
            if (!c->streamWaiting || c->streamWaitFd < 0) continue;
            fds.push_back({c->streamWaitFd, POLLIN, 0});
            waits.push_back(c);
        }
        int ready = poll(fds.data(), fds.size(), static_cast<int>(timeout));
        if (ready < 0) {
            if (errno == EINTR) continue;
            if (server->stopRequested) break;
            // Keeps a poll() that goes on failing from spinning.
            SleepMs(kPollMs);
            continue;
        }
        // Any event counts, errors and hang-ups included, so the handler is called again to find
        // out for itself.
        for (size_t i = 0; i < waits.size(); ++i)
            if (fds[firstWait + i].revents) waits[i]->streamWoken = true;
        now = GetTime();
        size_t first = watchListener ? 2 : 1;
        for (size_t i = 0; i < polled.size(); ++i) {
            HttpConnection* c = polled[i];
            short events = fds[first + i].revents;
            if (c->socket < 0) continue;
            bool sending = c->flags & kConnSending;
            // A hang-up ends a connection at once only while sending. While receiving, POLLHUP is
            // passed on below as readable, since bytes that came before it may still be unread.
            if ((events & (POLLERR | POLLNVAL)) || (sending && (events & (POLLHUP | POLLRDHUP)))) {
                c->flags |= kConnClose;
                FinishRequest(server, c);
                continue;
            }
            if (c->streamWaiting) {
                if (StreamWaitOver(c, now)) ServeConnection(server, c, false, true);
                continue;
            }
            if (events) ServeConnection(server, c, events & (POLLIN | POLLHUP), events & POLLOUT);
        }
        if (watchListener && (fds[1].revents & POLLIN)) AcceptClients(server, GetTime());
    }
    // Connections taken over since the last sweep are dropped from the list but left alone, as
    // their handlers own them.
    while (HttpConnection* c = server->connections) {
        server->connections = c->next;
        if (!(c->flags & kReplyTakenOver)) FreeHttpConnection(server, c);
    }
    server->clientCount = 0;
    server->stopRequested = 0;
    // Cleared last, so whoever sees 0 knows the connections are already gone.
    server->running = 0;
    return 0;
}
