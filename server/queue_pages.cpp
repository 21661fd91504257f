// Queue changes by URL ("queue", "kz/queue") and by posted XML ("kz/task"),
// and the folder additions they make.
#include "server/web_handlers.h"

#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/job/task_scan.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/queue_folder_walk.h"
#include "core/tasks/task_queue.h"
#include "server/http_request.h"
#include "server/web_interface_hooks.h"
#include "server/web_reply.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"
#include "kzcommon/xml_text.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Counts the bytes of the "addfile" value as received, before "$(RemoteIP)" is replaced.
constexpr size_t kMaxQueuedPathLength = 255;
constexpr const char* kRemoteIpVariable = "$(RemoteIP)";

// Held for a whole folder walk, so two folder requests cannot mix their files in the queue.
// Single-file additions do not take it.
std::mutex g_folderAddition;

// The queued task of a "remove" child: a queue position or a source path.
Task* SelectedTask(XmlNode child) {
    if (strcasecmp(child.name(), "index") == 0) {
        // The upper bound is tested while the number is still a long long. 4294967296 is therefore
        // refused; cast to int first, it would wrap to position 0.
        long long index = -1;
        return ParseWholeInt(child.text().get(), index) && index < kTaskSlots ? GetTask(static_cast<int>(index)) : nullptr;
    }
    if (strcasecmp(child.name(), "path") == 0) return FindTask(child.text().get());
    return nullptr;
}

// The XML library's own lookup by name is case-sensitive, hence the walk over the siblings. The
// first match wins, and the empty node returned for no match tests as false.
XmlNode ChildNoCase(XmlNode element, const char* name) {
    for (XmlNode child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && strcasecmp(child.name(), name) == 0) return child;
    return XmlNode();
}

// Applies the root's children in order: false when a file could not be queued.
bool ApplyTaskDocument(XmlNode root) {
    // A failed addition is remembered but does not stop the children after it. A "remove" that
    // matches nothing leaves the result as it is.
    bool allQueued = true;
    for (XmlNode element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element) continue;
        if (strcasecmp(element.name(), "add") == 0) {
            XmlNode path = ChildNoCase(element, "path");
            if (!path || !QueueFileFromServer(path.text().get())) allQueued = false;
        } else if (strcasecmp(element.name(), "remove") == 0) {
            // A "remove" element without children means the whole queue, so a client that builds
            // one from an empty selection clears everything.
            if (!element.first_child()) {
                ClearQueue();
                continue;
            }
            // Each child is looked up after the earlier ones have been removed, so an index refers
            // to the queue as those removals left it.
            for (XmlNode child = element.first_child(); child; child = child.next_sibling())
                if (Task* task = SelectedTask(child)) RemoveQueuedTask(task);
        }
    }
    return allQueued;
}

// "addfile": the first "$(RemoteIP)" becomes the client's address.
Task* AddRemoteFile(HttpRequestParam* p, std::string file) {
    if (size_t at = file.find(kRemoteIpVariable); at != std::string::npos)
        file.replace(at, std::strlen(kRemoteIpVariable), ClientAddressText(p));
    std::printf("File %s added to queue\n", file.c_str());
    Task* task = QueueFileFromServer(file.c_str());
    // Scanned at once, so the entry has its media details early. The result is not looked at: the
    // action counts as done once the task is queued.
    if (task) ScanTask(task, false);
    return task;
}

// Carries out the action: false when it could not be done.
bool RunQueueAction(HttpRequestParam* p, const char* action, const char* file) {
    // Tested before the file check because clearing is the one action that needs no file.
    if (std::strcmp(action, "clear") == 0) {
        ClearQueue();
        std::printf("Queue cleared\n");
        return true;
    }
    // With no file there is nothing to act on, and the reply is still OK. An unknown action name
    // ends the same way below.
    if (!file) return true;
    if (std::strcmp(action, "addfile") == 0)
        return std::strlen(file) <= kMaxQueuedPathLength && AddRemoteFile(p, file) != nullptr;
    if (std::strcmp(action, "addfolder") == 0) {
        std::printf("Folder %s added to queue\n", file);
        return AddFolderToQueue(file, false) == 0;
    }
    if (std::strcmp(action, "addfolders") == 0) return AddFolderToQueue(file, true) == 0;
    if (std::strcmp(action, "remove") == 0) {
        Task* task = FindTask(file);
        if (!task || RemoveQueuedTask(task) != 0) return false;
        std::printf("File %s removed from queue\n", file);
        return true;
    }
    return true;
}

}  // namespace

// Gives the queued task, or null for an empty path, a full table or a failed append. A negative
// position goes straight to the append; any other is tried as an insertion first.
Task* QueueFileFromServer(const char* path, int position) {
    // A full table would raise the core's warning box, which nobody at the server can answer.
    if (!path || !*path) return nullptr;
    if (FreeTaskSlots() == 0) {
        Logger("httpd").Log(LogCut(std::string("The task table is full; not queued: ") + path));
        return nullptr;
    }
    Task* task = AllocTask(path);
    // A position past the end (the queue may have shrunk meanwhile) appends.
    if (task && (position < 0 || InsertTask(task, position) < 0) && AppendTask(task) < 0) {
        // Neither call took the task, so it still belongs to this function and has to be released
        // here.
        task->Free();
        return nullptr;
    }
    return task;
}

// Depth 0 comes from "addfolder" and -1 from "addfolders". Files go through QueueFileFromServer,
// so the full-table check is repeated for each of them.
int AddFolderEntries(const std::string& folder, int depth) {
    return WalkFolderFiles(folder, QueueFolderWalk(depth), [](const std::string& path) { return QueueFileFromServer(path.c_str()) != nullptr; });
}

int AddFolderToQueue(const std::string& folder, bool recursive) {
    std::lock_guard<std::mutex> lock(g_folderAddition);
    std::string cleaned = folder;
    // Decides which trailing character may be cut: "/media/films/" becomes "/media/films", while a
    // path with "://" keeps a final slash.
    const char separator = cleaned.find("://") != std::string::npos || cleaned.find('\\') != std::string::npos ? '\\' : '/';
    // The length test keeps the root folder "/" from becoming an empty path.
    if (cleaned.size() > 1 && cleaned.back() == separator) cleaned.pop_back();
    return AddFolderEntries(cleaned, recursive ? -1 : 0);
}

uint32_t HandleQueue(HttpRequestParam* p) {
    ParseQueryVars(p);
    const char* action = GetQueryVar(p->vars, "action");
    // A request without an action changes nothing, so it skips this check and gets the Error
    // reply.
    if (action && !MayChangeState(p)) return kReplyForbidden;
    bool done = action && RunQueueAction(p, action, GetQueryVar(p->vars, "file"));
    // Output sent to a file or pipe is buffered, so without the flush the messages above could
    // appear much later.
    std::fflush(stdout);
    std::string reply;
    WriteXmlHeader(reply, "utf-8", GetQueryVar(p->vars, "xsl"));
    WriteXmlString(reply, done ? "<response><state>OK</state></response>" : "<response><state>Error</state></response>");
    NotifyHostFromServer(HostEvent::QueueChanged);
    return ReplyHeapText(p, reply, kContentTypeXml);
}

uint32_t HandleTaskXml(HttpRequestParam* p) {
    const HttpConnection* c = p->connection;
    // The length must be positive before the cast below, which would turn a negative one into a
    // huge size.
    if (!c || !(c->flags & kConnPost) || !c->body || c->bodyLength <= 0) return 0;
    if (!MayChangeState(p)) return kReplyForbidden;
    std::string text = PostedDocument(std::string(c->body.get(), static_cast<size_t>(c->bodyLength)));
    CXML document;
    // The whole text is parsed before the first change, so a malformed document leaves the queue
    // untouched.
    if (document.Read(text.c_str(), text.size(), "posted tasks", "UTF-8") != 0) return 0;
    bool allQueued = ApplyTaskDocument(document.getCurrent());
    NotifyHostFromServer(HostEvent::RefreshRequest, 2, 2);
    NotifyHostFromServer(HostEvent::QueueChanged);
    // "Error" means at least one "add" failed. The other changes of the same document stay in
    // force.
    return ReplyText(p, allQueued ? "OK" : "Error");
}
