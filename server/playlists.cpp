/*
 * Both handlers walk a snapshot of the queue in order, append their lines to one string and hand
 * it to ReplyHeapText. The live list numbers its entries from 1, the number by which ServeItem
 * later picks the task, so an address holds only while the queue keeps its order. Text from tags
 * and paths goes through PlaylistLineText or PercentEncoded before it joins the list.
 */
#include "server/playlists.h"

#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/value_utils.h"
#include "server/web_reply.h"

#include <cctype>
#include <string>

namespace {

// The part after the last '\', or after the last '/' when there is no '\'.
std::string FileNameOf(const std::string& path) {
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Without a dot rfind gives npos and the whole name stays; "a.tar.gz" becomes "a.tar".
std::string WithoutExtension(const std::string& name) { return name.substr(0, name.rfind('.')); }

// A file name as one path segment of an address.
std::string PercentEncoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char would be invalid for isalnum and would index
    // before hex. The UTF-8 bytes C3 A9 become "%C3%A9".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void AppendInfoLine(std::string& list, const Task& task) {
    // The duration is in milliseconds and is cut to whole seconds: 61999 gives 61.
    list += "#EXTINF:" + FormatInt(task.duration / 1000) + ",";
    if ((task.flags & TaskHasTags) && task.artist.get() && *task.artist.get())
        list += PlaylistLineText(task.artist.str()) + " - ";
    const bool titled = (task.flags & TaskHasTags) && task.title.get() && *task.title.get();
    list += PlaylistLineText(titled ? task.title.str() : WithoutExtension(FileNameOf(task.source.str())));
    list += '\n';
}

struct ItemName {
    bool video = false;
    std::string fileName;
};

// What the live item of the task is called: by a job prepared for a copy of
// it when the streaming server transcodes (the queue task keeps its state),
// else by its source.
ItemName NameItem(const Task& task) {
    ItemName name{!task.videoStreams.empty(), FileNameOf(task.source.str())};
    if (!GetPrefInt("overall.streaming.transcoding")) return name;
    Task* copy = task.Clone(nullptr);
    // With no free task slot the entry keeps the source's name and kind.
    if (!copy) return name;
    {
        TranscodeJob job(0);
        copy->job = &job;
        job.Prepare(copy, false);
        name.video = job.videoEnabled;
        name.fileName = FileNameOf(GetVariable(copy, &job, "DestFile"));
        // The job dies at the end of this block, before the copy is freed, so the copy must not
        // keep its address.
        copy->job = nullptr;
    }
    copy->Free();
    return name;
}

}  // namespace

std::string PlaylistLineText(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return line;
}

uint32_t ServeMediaPlaylist(HttpRequestParam* param) {
    std::string list = "#EXTM3U\n";
    const std::string host = std::string("http://") + GetPrefString("overall.streaming.ip") + ":" +
                             FormatInt(param->server ? param->server->port : 0) + "/MediaServer/";
    QueueSnapshot queue;
    int n = 0;
    for (Task* task : queue.tasks()) {
        ++n;
        AppendInfoLine(list, *task);
        const ItemName item = NameItem(*task);
        // ServeItem reads only the leading number of "3/clip.ts"; the name is there for the
        // player.
        list += host + (item.video ? "VideoItems/" : "AudioItems/") + FormatInt(n) + "/" +
                PercentEncoded(item.fileName) + "\n";
    }
    return ReplyHeapText(param, list, kContentTypePlain);
}

uint32_t ServeQueuePlaylist(HttpRequestParam* param) {
    std::string list = "#EXTM3U\n";
    QueueSnapshot queue;
    for (Task* task : queue.tasks()) {
        if (task->duration > 0) AppendInfoLine(list, *task);
        list += PlaylistLineText(task->source.str()) + "\n";
    }
    return ReplyHeapText(param, list, kContentTypePlain);
}
