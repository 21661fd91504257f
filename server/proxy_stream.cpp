// The proxy handler of the streaming server: /proxy/<address>/stream.<ext>
// serves the cache file of that address while its task writes it, or as it
// lies when no task writes it. Only a request that makes a new task must
// pass the request check; the others only read. Waiting for the file to grow
// is a wait inside the server's poll loop, which goes on with its other
// clients meanwhile.
#include "server/streaming_handlers.h"

#include "core/host/logger.h"
#include "core/job/task_scan.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/value_utils.h"
#include "server/proxy_address.h"
#include "server/proxy_task.h"
#include "server/request_check.h"
#include "server/web_reply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// A cache file that has not grown for this long while its task still runs ends the stream.
constexpr int64_t kGrowthTimeoutMs = 30000;
// How often a reader that has sent everything looks whether the file has grown.
constexpr int64_t kGrowthPollMs = 20;

struct ProxyStreamState {
    int cacheFile = -1;  // open for reading
    int64_t bytesSent = 0;
    int64_t lastGrowth = 0;       // GetTime() when data was last read
    ProxyTask* task = nullptr;    // the task writing the file; null when the file is served as it lies

    ~ProxyStreamState() {
        if (cacheFile >= 0) close(cacheFile);
        if (task) LeaveProxyTask(task);
    }
};

Logger& Log() {
    static Logger log("MediaServer");
    return log;
}

std::string CachePath(const HttpServer* server, const std::string& name) {
    std::string root = server ? server->documentRoot : std::string(".");
    if (root.empty() || root.back() != '/') root += '/';
    return root + name;
}

// The cache file as it lies, when it is a plain file that holds something.
int OpenFilledCache(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// A new task transcoding the target into a new cache file; the state's
// reading descriptor, or -1 (logged) when none can be made.
int StartTask(const ProxyTarget& target, const std::string& path, ProxyStreamState& state) {
    const int writer = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (writer < 0) {
        Log().Log("The proxy's cache file cannot be made: " + LogCut(path));
        return -1;
    }
    const int reader = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    Task* task = reader >= 0 ? AllocTask(target.source.c_str()) : nullptr;
    if (task && ScanTask(task, false) == -1) {
        Log().Log("The proxy's source cannot be read: " + LogCut(target.source));
        task->Free();
        task = nullptr;
    }
    if (!task) {
        if (reader >= 0) close(reader);
        close(writer);
        unlink(path.c_str());
        return -1;
    }
    state.task = StartProxyTask(task, path, writer, target.settings);
    return reader;
}

void EndStream(HttpConnection* c) {
    delete static_cast<ProxyStreamState*>(c->replyMemory);
    c->replyMemory = nullptr;
}

// One step of the reply: the next block of the file, a wait for it to grow, or 0 at its end.
uint32_t Step(ProxyStreamState& state, HttpRequestParam* param) {
    // Looked at before the size: what the task wrote before it ended is all there.
    const bool ended = !state.task || ProxyTaskEnded(state.task);
    struct stat info {};
    const int64_t size = fstat(state.cacheFile, &info) == 0 ? info.st_size : 0;
    const int64_t now = GetTime();
    if (state.bytesSent < size) {
        const int64_t room = std::min<int64_t>(param->size, size - state.bytesSent);
        const ssize_t got = pread(state.cacheFile, param->buffer, static_cast<size_t>(room), state.bytesSent);
        if (got > 0) {
            state.bytesSent += got;
            state.lastGrowth = now;
            param->size = static_cast<int32_t>(got);
            return kReplyStream;
        }
    } else if (ended || now - state.lastGrowth >= kGrowthTimeoutMs) {
        if (!ended) Log().Log("The proxy's cache file has not grown for 30 s: the stream ends.");
        EndStream(param->connection);
        return 0;
    }
    param->size = 0;
    param->waitFd = -1;
    param->waitUntil = now + kGrowthPollMs;
    return kReplyStream | kReplyWait;
}

}  // namespace

uint32_t ServeProxyStream(HttpRequestParam* param) {
    HttpConnection* c = param->connection;
    if (!c) return 0;
    if (!param->buffer || param->size <= 0) {
        // The end call: the client has gone, the connection expired or the server stops.
        EndStream(c);
        return 0;
    }
    if (c->replyMemory) return Step(*static_cast<ProxyStreamState*>(c->replyMemory), param);
    ProxyTarget target;
    if (!param->path || !ParseProxyPath(param->path, IsLoopbackClient(c), target)) return 0;
    const std::string path = CachePath(param->server, target.cacheName);
    auto state = std::make_unique<ProxyStreamState>();
    state->task = JoinProxyTask(path);
    state->cacheFile = state->task ? open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : OpenFilledCache(path);
    if (!state->task && state->cacheFile < 0) {
        // A new task and file: this request changes the program's state.
        if (!MayChangeState(param)) return kReplyForbidden;
        state->cacheFile = StartTask(target, path, *state);
    }
    if (state->cacheFile < 0) return 0;
    state->lastGrowth = GetTime();
    param->contentType = target.contentType;
    c->replyMemory = state.release();
    return Step(*static_cast<ProxyStreamState*>(c->replyMemory), param);
}
