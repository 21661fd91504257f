#include "server/file_serving.h"

#include "server/archive_reader.h"
#include "server/http_reply.h"
#include "server/http_request.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kFileBlock = kConnBufferSize;
// How much of one file goes out per writable event: a few blocks, so one large
// download costs each pass well under a millisecond and other clients keep their turn.
constexpr int64_t kFileBytesPerEvent = 1 << 20;
const char* const kIndexFiles[] = {"index.htm", "index.html", "default.htm", "main.xul"};

// True when the open file lies under the document root once every link is
// resolved, so neither a symlink nor a hard-to-spot path form can leave it.
bool IsInsideRoot(HttpServer* server, int fd) {
    if (server->realRoot.empty()) {
        char* real = realpath(server->documentRoot.c_str(), nullptr);
        if (!real) return false;
        server->realRoot = real;
        std::free(real);
    }
    char link[32], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    const std::string& root = server->realRoot;
    if (root == "/") return true;
    return std::strncmp(target, root.c_str(), root.size()) == 0 && (target[root.size()] == 0 || target[root.size()] == '/');
}

// Opens for reading without blocking on a FIFO; -1 when absent, refused or outside the root.
int OpenChecked(HttpServer* server, int folder, const char* path, bool checkRoot) {
    int fd = openat(folder, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && checkRoot && !IsInsideRoot(server, fd)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// The first index file that opens as a regular file, or -1.
int OpenIndexFile(HttpServer* server, int folder, bool checkRoot, const char*& name, struct stat& st) {
    for (const char* index : kIndexFiles) {
        int fd = OpenChecked(server, folder, index, checkRoot);
        if (fd < 0) continue;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            name = index;
            return fd;
        }
        close(fd);
    }
    return -1;
}

const char* ExtensionOf(const char* name) {
    const char* slash = std::strrchr(name, '/');
    const char* dot = std::strrchr(slash ? slash : name, '.');
    return dot ? dot + 1 : nullptr;
}

// Reads the next block into the connection's buffer, framed as a chunk when the
// reply is chunked; the bytes read, 0 at an early end of the file, -1 on an error.
int64_t ReadFileBlock(HttpConnection* c) {
    ssize_t n = pread(c->fd, c->buffer, static_cast<size_t>(std::min<int64_t>(kFileBlock, c->fileRemaining)),
                      static_cast<off_t>(c->fileOffset));
    if (n <= 0) return n;
    c->fileOffset += n;
    c->fileRemaining -= n;
    c->data = c->buffer;
    c->pending = n;
    if (c->flags & kReplyChunked) FrameChunk(c, n, c->fileRemaining == 0, true);
    return n;
}

int32_t ServeArchiveEntry(HttpServer* server, HttpConnection* c, const std::string& path, bool checkRoot) {
    const char* cut = FindNoCase(path.c_str(), ".7z/");
    if (!cut || !server->archive) {
        SendNotFound(c);
        return -1;
    }
    std::string archivePath(path.c_str(), cut + 3);
    const char* entry = cut + 4;
    if (checkRoot) {
        int fd = OpenChecked(server, AT_FDCWD, archivePath.c_str(), true);
        if (fd < 0) {
            SendNotFound(c);
            return -1;
        }
        close(fd);
    }
    const char* bytes = nullptr;
    int64_t size = ReadArchiveEntry(server->archive.get(), archivePath.c_str(), entry, &bytes);
    if (size <= 0) {
        SendNotFound(c);
        return -1;
    }
    int64_t start = ResolveRange(c, size);
    void* copy = std::malloc(static_cast<size_t>(c->contentLength));
    if (!copy) {
        SendNotFound(c);
        return -1;
    }
    std::memcpy(copy, bytes + start, static_cast<size_t>(c->contentLength));
    c->flags = (c->flags & ~kReplyFile) | kReplyBuffer | kReplyHeap;
    c->replyMemory = copy;
    c->data = static_cast<char*>(copy);
    c->pending = c->contentLength;
    if (!c->contentType) c->contentType = GetContentTypeIndex(ExtensionOf(entry));
    if (SendResponseHeader(server, c) != 0) c->flags |= kConnClose;
    return 0;
}

}  // namespace

int64_t ResolveRange(HttpConnection* c, int64_t size) {
    int64_t start = c->rangeStart, end = c->rangeEnd;
    c->rangeTotal = 0;
    c->rangeStart = 0;
    c->contentLength = size;
    bool asked = start > 0 || end >= 0;
    // Whatever set the range, the bytes served lie inside the entity.
    if (!asked || start < 0 || start >= size || (end >= 0 && end < start)) return 0;
    if (end < 0 || end >= size) end = size - 1;
    c->rangeStart = start;
    c->contentLength = end - start + 1;
    c->rangeTotal = size;
    return start;
}

int32_t ServeFile(HttpServer* server, HttpConnection* c) {
    struct stat st{};
    UrlMapping m;
    m.root = server->documentRoot;
    m.url = c->path.c_str();
    m.fromHandler = c->pathFromHandler;
    MapUrlToPath(m);
    std::string extension = m.extension == std::string::npos ? "" : m.output.substr(m.extension);
    if (c->flags & kReplyHandlerFile) {
        if (c->fd < 0 || fstat(c->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            SendNotFound(c);
            return -1;
        }
    } else {
        // A handler's '~' path names the working folder on purpose; everything else stays under the root.
        bool checkRoot = !(m.fromHandler && c->path[0] == '~');
        int fd = OpenChecked(server, AT_FDCWD, m.output.c_str(), checkRoot);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) return ServeArchiveEntry(server, c, m.output, checkRoot);
            SendNotFound(c);
            return -1;
        }
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            const char* index = nullptr;
            int file = OpenIndexFile(server, fd, checkRoot, index, st);
            close(fd);
            fd = file;
            if (fd >= 0) extension = ExtensionOf(index);
        } else if (!S_ISREG(st.st_mode)) {
            close(fd);
            fd = -1;
        }
        if (fd < 0) {
            SendNotFound(c);
            return -1;
        }
        c->fd = fd;
    }
    int64_t start = ResolveRange(c, st.st_size);
    if (!c->contentType) c->contentType = GetContentTypeIndex(extension.c_str());
    ClearFrame(c);
    c->frameHeadLength = BuildResponseHeader(c, st.st_mtime, c->frameHead, sizeof c->frameHead);
    if (c->frameHeadLength < 0) {
        c->frameHeadLength = 0;
        c->flags |= kConnClose;
        return -1;
    }
    c->fileOffset = start;
    c->fileRemaining = (c->flags & kConnHead) ? 0 : c->contentLength;
    c->pending = 0;
    // The first block goes out together with the header.
    if (c->fileRemaining > 0) ReadFileBlock(c);
    else if (c->fileRemaining == 0 && (c->flags & kReplyChunked) && !(c->flags & kConnHead)) FrameChunk(c, 0, true, true);
    ++server->stats.filesServed;
    return 0;
}

int32_t SendFileData(HttpServer* server, HttpConnection* c) {
    int64_t budget = kFileBytesPerEvent;
    for (;;) {
        int64_t before = c->pending;
        if (SendFramed(c) < 0) {
            c->flags |= kConnClose;
            return -1;
        }
        server->stats.fileBytesSent += before - c->pending;
        if (!FrameIsEmpty(c) || c->pending > 0) return 0;
            if (c->fileRemaining == 0) return 1;
        if (budget <= 0) return 0;  // the rest on the next writable event, so other clients get their turn
        ClearFrame(c);
        int64_t block = ReadFileBlock(c);
        // The file is shorter than announced (or unreadable): end the connection rather than send made-up bytes.
        if (block <= 0) {
            c->flags |= kConnClose;
            return -1;
        }
        budget -= block;
    }
}
