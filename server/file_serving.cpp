#include "server/file_serving.h"

#include "server/archive_reader.h"
#include "server/http_reply.h"
#include "server/http_request.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

// Opens beneath the document root, opened once: the kernel refuses every step
// that leaves it (a "..", an absolute or outward link) with EXDEV.
int OpenBeneathRoot(HttpServer* server, const std::string& beneath) {
    if (server->rootFd < 0) server->rootFd = open(server->documentRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (server->rootFd < 0) return -1;
    open_how how{};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, server->rootFd, beneath.empty() ? "." : beneath.c_str(), &how,
                                    sizeof how));
}

// A file a request names: its path, and its part below the root when it must stay under the root.
struct RequestedPath {
    std::string full;
    std::string beneath;
    bool checkRoot = true;

    RequestedPath Child(const char* name) const {
        return {full + "/" + name, beneath.empty() ? std::string(name) : beneath + "/" + name, checkRoot};
    }
};

// Opens for reading without blocking on a FIFO; -1 when absent, refused or outside the root.
int OpenChecked(HttpServer* server, const RequestedPath& path) {
    if (!path.checkRoot) return open(path.full.c_str(), kReadFlags);
    const int fd = OpenBeneathRoot(server, path.beneath);
    // A link that leaves the root on its way (an absolute one, say) may still end inside it, and a
    // kernel without openat2 checks nothing: the opened file's resolved path decides.
    if (fd >= 0 || (errno != EXDEV && errno != ELOOP && errno != ENOSYS && errno != EPERM)) return fd;
    const int opened = open(path.full.c_str(), kReadFlags);
    if (opened >= 0 && !IsInsideRoot(server, opened)) {
        close(opened);
        errno = EACCES;
        return -1;
    }
    return opened;
}

// The first index file that opens as a regular file, or -1.
int OpenIndexFile(HttpServer* server, const RequestedPath& folder, const char*& name, struct stat& st) {
    for (const char* index : kIndexFiles) {
        int fd = OpenChecked(server, folder.Child(index));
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

int32_t ServeArchiveEntry(HttpServer* server, HttpConnection* c, const RequestedPath& path) {
    const char* cut = FindNoCase(path.full.c_str(), ".7z/");
    if (!cut || !server->archive) {
        SendNotFound(c);
        return -1;
    }
    std::string archivePath(path.full.c_str(), cut + 3);
    const char* entry = cut + 4;
    if (path.checkRoot) {
        const size_t entryLength = path.full.size() - archivePath.size();
        if (entryLength > path.beneath.size()) {  // the ".7z/" is part of the root's own path
            SendNotFound(c);
            return -1;
        }
        const RequestedPath archive{archivePath, path.beneath.substr(0, path.beneath.size() - entryLength), true};
        int fd = OpenChecked(server, archive);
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
        RequestedPath path;
        // A handler's '~' path names the working folder on purpose; everything else stays under the root.
        path.checkRoot = !(m.fromHandler && c->path[0] == '~');
        // MapUrlToPath puts the root and one '/' before the part below it.
        const size_t rootPrefix = m.root.size() + (m.root.empty() || m.root.back() != '/' ? 1 : 0);
        if (path.checkRoot && m.output.size() > rootPrefix) path.beneath = m.output.substr(rootPrefix);
        path.full = std::move(m.output);
        int fd = OpenChecked(server, path);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) return ServeArchiveEntry(server, c, path);
            SendNotFound(c);
            return -1;
        }
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            const char* index = nullptr;
            int file = OpenIndexFile(server, path, index, st);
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
