// libFuzzer target: arbitrary bytes, arriving in pieces, on one connection of
// a server that has a document root, an archive and two handlers. Whatever
// arrives must be answered or refused without a crash, a leak or a hang.
#include "server/archive_reader.h"
#include "server/http_request.h"
#include "server/http_server.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// On entry size is the room in the buffer, on return the length of the reply. Variables a=1 and
// b=2 give "2a=1;b=2;". A variable named chunked also switches the reply to chunked sending, so
// the input can reach both ways of answering.
uint32_t EchoHandler(HttpRequestParam* p) {
    int count = ParseQueryVars(p);
    std::string text = std::to_string(count);
    for (int i = 0; i < count; ++i) text += std::string(p->vars[i].name) + "=" + p->vars[i].value + ";";
    if (GetQueryVar(p->vars, "chunked")) text += "c";
    // A long query can expand past the buffer, so the copy is cut to the room there is.
    size_t n = std::min(text.size(), static_cast<size_t>(p->size));
    std::memcpy(p->buffer, text.data(), n);
    p->size = static_cast<int32_t>(n);
    return GetQueryVar(p->vars, "chunked") ? (kReplyBuffer | kReplyChunked) : kReplyBuffer;
}

// The target comes straight from the query, which puts arbitrary text into the redirect; snprintf
// cuts it to the buffer and ends it with a zero.
uint32_t RedirectHandler(HttpRequestParam* p) {
    ParseQueryVars(p);
    const char* to = GetQueryVar(p->vars, "to");
    std::snprintf(p->buffer, static_cast<size_t>(p->size), "%s", to ? to : "/");
    return kReplyRedirect;
}

void WriteArchive(const std::string& path) {
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    archive_write_open_filename(a, path.c_str());
    for (const char* name : {"index.htm", "img/logo.png"}) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size has to be set before the header is written and match the five bytes that
        // follow.
        archive_entry_set_size(e, 5);
        archive_write_header(a, e);
        archive_write_data(a, "entry", 5);
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Built once per process, at the first input, and shared by later ones. The process id in the name
// keeps parallel fuzzing processes out of each other's folder. The large file makes a reply longer
// than one read in Drain can take.
const std::string& Root() {
    static const std::string root = [] {
        std::string folder = std::filesystem::temp_directory_path() / ("velq_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder + "/idx");
        std::ofstream(folder + "/a.txt") << "hello";
        std::ofstream(folder + "/idx/index.htm") << "<p>index</p>";
        std::ofstream(folder + "/big.bin") << std::string(100000, 'b');
        WriteArchive(folder + "/start.7z");
        return folder;
    }();
    return root;
}

// Discards what the server has sent, without waiting, so that its next write finds room in the
// socket.
void Drain(int fd) {
    char sink[65536];
    while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

// Plays the client over a socket pair, with the server driven by direct calls instead of its own
// loop. A first byte of 200 gives pieces of 200 % 97 + 1 = 7 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    HttpServer server;
    server.documentRoot = Root();
    server.idleTimeout = 60;
    server.maxClients = 8;
    server.archive.reset(NewArchiveReader());
    HttpServerAddHandler(&server, "echo", EchoHandler, nullptr);
    HttpServerAddHandler(&server, "go", RedirectHandler, nullptr);
    int pair[2];
    // Both ends are non-blocking, so neither a full nor an empty socket can stall the run.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    HttpConnection* c = NewHttpConnection(&server, pair[0], 0x7f000001);
    // No accept takes place, so the connection is entered in the server's list and count by hand.
    server.connections = c;
    server.clientCount = 1;
    // The first byte picks how the rest is cut into pieces.
    size_t piece = data[0] % 97 + 1;
    for (size_t at = 1; at < size && c->socket >= 0; at += piece) {
        size_t n = std::min(piece, size - at);
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a signal that would
        // end the process. A partial send stops the input, as the next piece would leave a gap.
        if (send(pair[1], data + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
        ServeConnection(&server, c, true, false);
        // A long reply needs alternate draining and sending; the limit of 1000 rounds ends a reply
        // that never finishes.
        for (int round = 0; round < 1000 && c->socket >= 0 && (c->flags & kConnSending); ++round) {
            Drain(pair[1]);
            ServeConnection(&server, c, false, true);
        }
        Drain(pair[1]);
    }
    // Unlinked first, so the server's list does not point at a freed connection.
    server.connections = nullptr;
    FreeHttpConnection(&server, c);
    close(pair[1]);
    return 0;
}
