// The live item handlers of the streaming server. The first call of a
// request checks it, applies its query and starts the stream thread, which
// scans and copies the queue task and prepares and runs the job; every later
// call reads the encoded output (server/live_stream.h); the end call ends the stream.
#include "server/streaming_handlers.h"

#include "core/files/file_types.h"
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/job/transcode_job.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/value_utils.h"
#include "server/http_request.h"
#include "server/live_stream.h"
#include "server/playlists.h"
#include "server/web_handlers.h"
#include "server/web_interface_hooks.h"
#include "server/web_reply.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr const char* kVideoItems = "MediaServer/VideoItems/";
constexpr const char* kAudioItems = "MediaServer/AudioItems/";
constexpr int32_t kContentTypeVideoMpeg = 12;
constexpr int32_t kContentTypeFlv = 17;
constexpr int32_t kContentTypeOctetStream = 21;
constexpr const char* kContainerMessage =
    "The selected container format can not work for streaming purpose. Please consider other containers.";

// Whether the first item request of the run has decided about the container message.
std::atomic<bool> g_containerDecided{false};

struct ItemRequest {
    bool audio = false;
    int32_t fpsNum = 0;
    int32_t fpsDen = 0;
    int64_t startMs = 0;
    int64_t durationMs = 0;
};

Logger& Log() {
    static Logger log("MediaServer");
    return log;
}

enum class QueryVerdict { Applied, Forbidden, Invalid };

bool IsPrefVariable(std::string_view name) { return std::count(name.begin(), name.end(), '.') >= 2; }

// The query's variables: "fps", "ss" and "t" of a video item are read, then
// the preference keys (two dots) are set, only once the whole query is
// good. Forbidden when another site sent a request that sets preferences,
// Invalid when a value is not one; both with why logged.
QueryVerdict ApplyQuery(HttpRequestParam* param, ItemRequest& item) {
    ParseQueryVars(param);
    for (const HttpQueryVar* var = param->vars; var && var->name; ++var) {
        const std::string_view name = var->name;
        if (IsPrefVariable(name)) {
            // A page of another site could make a player send it.
            if (!MayChangeState(param)) {
                Log().Log("A live item request from another site may not set '" + LogCut(name) + "'.");
                return QueryVerdict::Forbidden;
            }
            continue;
        }
        if (item.audio || (name != "fps" && name != "ss" && name != "t")) continue;
        const std::string_view value = var->value;
        if (name == "fps") {
            double fps = 0;
            if (!ParseWholeDouble(value, fps) || !(fps > 0) || GetFraction(fps, item.fpsNum, item.fpsDen) != 0 ||
                item.fpsNum <= 0 || item.fpsDen <= 0) {
                Log().Log("Not a frame rate: fps=" + LogCut(value));
                return QueryVerdict::Invalid;
            }
            continue;
        }
        long long ms = 0;
        if (!ParseWholeInt(value, ms) || ms < 0 || ms > INT32_MAX) {
            Log().Log("Not a time in milliseconds: " + std::string(name) + "=" + LogCut(value));
            return QueryVerdict::Invalid;
        }
        (name == "ss" ? item.startMs : item.durationMs) = ms;
    }
    for (const HttpQueryVar* var = param->vars; var && var->name; ++var)
        if (IsPrefVariable(var->name) && !SetPrefFromWeb(var->name, var->value, false))
            Log().Log(LogCut("'" + std::string(var->name) + "' can't be set from a live item request."));
    return QueryVerdict::Applied;
}

int32_t ItemNumber(const char* path) {
    return path && *path >= '0' && *path <= '9' ? ParseLeadingInt(path, 0) : 0;
}

// The content type of a video item by the container; the first item request decides once about the message.
int32_t VideoContentType() {
    const int32_t container = GetPrefInt("overall.container.format");
    int32_t type = kContentTypeOctetStream;
    bool supported = true;
    switch (container) {
        case ContainerMpeg1:
        case ContainerMpeg2Ps:
        case ContainerMpegTs: type = kContentTypeVideoMpeg; break;
        case ContainerFlv: type = kContentTypeFlv; break;
        case ContainerNone:
        case ContainerRaw:
        case ContainerMatroska:
        case ContainerAsf:
        case ContainerRealMedia: break;
        default: supported = false; break;
    }
    if (!g_containerDecided.exchange(true) && !supported) {
        // Posted: no request waits for the user to read it.
        NotifyHostFromServer(HostEvent::ErrorMessage, HostArg(kContainerMessage), HostArg("Media Server"));
    }
    return type;
}

// The source file itself, with the server's Range support.
uint32_t SendSourceFile(HttpRequestParam* param, const Task& task, bool audio) {
    const int fd = open(task.source.str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Log().Log("The source of the live item cannot be read: " + LogCut(task.source.str()));
        return 0;
    }
    HttpConnection* c = param->connection;
    c->fd = fd;
    const char* mime = GetFileType(task.source.str()).mimeType;
    c->contentTypeText = mime && *mime ? mime : nullptr;
    param->contentType = kContentTypeOctetStream;
    return audio ? kReplyHandlerFile | kReplyChunked : kReplyHandlerFile;
}

uint32_t ServeItem(HttpRequestParam* param, bool audio) {
    HttpConnection* c = param->connection;
    auto* stream = c ? static_cast<LiveStream*>(c->replyMemory) : nullptr;
    if (!param->buffer || param->size <= 0) {
        // The end call: the client has gone, the connection expired or the server stops.
        if (stream) EndLiveStream(stream);
        if (c) c->replyMemory = nullptr;
        return 0;
    }
    if (stream) {
        const uint32_t answer = ReadLiveStream(stream, param);
        if (!answer) c->replyMemory = nullptr;
        return answer;
    }
    if (!c || GetEngineHost().taskMode != static_cast<int32_t>(TaskMode::Streaming)) return 0;
    ItemRequest item;
    item.audio = audio;
    const QueryVerdict query = ApplyQuery(param, item);
    if (query != QueryVerdict::Applied) return query == QueryVerdict::Forbidden ? static_cast<uint32_t>(kReplyForbidden) : 0u;
    const int32_t number = ItemNumber(param->path);
    QueueSnapshot queue;  // holds the task until the stream holds it
    if (number < 1 || number > static_cast<int32_t>(queue.tasks().size())) {
        Log().Log("No queue item " + FormatInt(number) + " to stream.");
        return 0;
    }
    Task* task = queue.tasks()[static_cast<size_t>(number - 1)];
    param->contentType = kContentTypeOctetStream;
    const bool online = std::strstr(task->source.str(), "://") != nullptr;
    if (!online && !GetPrefInt("overall.streaming.transcoding")) return SendSourceFile(param, *task, audio);
    if (!audio && c->rangeStart != 0) {
        Log().Write("A live video item cannot start at a byte position.");
        return 0;
    }
    const int32_t contentType = audio ? kContentTypeOctetStream : VideoContentType();
    if (c->flags & kConnHead) {
        // The header alone: no transcode starts for a request that takes no body.
        param->contentType = contentType;
        param->size = 0;
        return kReplyStream;
    }
    auto prepared = std::make_unique<LiveStream>();
    prepared->audio = audio;
    HoldTask(task);  // the stream thread scans and copies it
    prepared->item = task;
    prepared->fpsNum = item.fpsNum;
    prepared->fpsDen = item.fpsDen;
    prepared->startMs = static_cast<int32_t>(item.startMs);
    prepared->durationMs = static_cast<int32_t>(item.durationMs);
    prepared->job = std::make_unique<TranscodeJob>(0);
    prepared->job->noPrompts = true;
    prepared->silenceMs = GetPrefInt(audio ? "overall.audio.timeout" : "overall.video.timeout");
    if (audio) prepared->skipLeft = std::max<int64_t>(c->rangeStart, 0);
    param->contentType = contentType;
    StartLiveStream(*prepared);
    stream = prepared.release();
    c->replyMemory = stream;
    const uint32_t answer = ReadLiveStream(stream, param);
    if (!answer) c->replyMemory = nullptr;
    return answer;
}

}  // namespace

void RegisterStreamingHandlers(HttpServer* server) {
    HttpServerAddHandler(server, "play.sdp", ServeSdp, nullptr);
    HttpServerAddHandler(server, "proxy", ServeProxyStream, nullptr);
    HttpServerAddHandler(server, "playlist.m3u", ServeMediaPlaylist, nullptr);
    HttpServerAddHandler(server, kVideoItems, ServeVideoItem, nullptr);
    HttpServerAddHandler(server, kAudioItems, ServeAudioItem, nullptr);
}

uint32_t ServeVideoItem(HttpRequestParam* param) { return ServeItem(param, false); }
uint32_t ServeAudioItem(HttpRequestParam* param) { return ServeItem(param, true); }

void ResetContainerMessage() { g_containerDecided = false; }
