// The "kz." methods: the queue, the preferences, the run's progress and the
// player options of a task. A queued task is read while a snapshot holds it,
// and a running job only through the core's job access.
#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_values.h"
#include "core/prefs/prefs.h"
#include "core/prefs/protected_prefs.h"
#include "core/run/progress.h"
#include "core/tasks/task_queue.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"
#include "server/web_handlers.h"
#include "server/web_interface_hooks.h"
#include "server/web_reply.h"
#include "server/xmlrpc_endpoint.h"
#include "server/xmlrpc_values.h"

#include <mutex>
#include <optional>
#include <string>

namespace {

// Clears the queue before the new task is queued.
constexpr int kClearFirst = -2;

Logger& RpcLog() {
    static Logger logger("XML-RPC");
    return logger;
}

// The queued task at the index, held while the snapshot lives; null for none.
Task* TaskAt(const QueueSnapshot& queue, int index) {
    return index >= 0 && static_cast<size_t>(index) < queue.tasks().size() ? queue.tasks()[index] : nullptr;
}

XMLRPC_VALUE NewStruct() { return XMLRPC_CreateVector(nullptr, xmlrpc_vector_struct); }

XMLRPC_VALUE MplayerOpts(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    QueueSnapshot queue;
    Task* task = TaskAt(queue, XmlRpcIntParam(request, 0, 0));
    if (!task) return nullptr;
    RpcLog().Log("MPlayer command line queried");
    WebInterfaceHooks hooks = GetWebInterfaceHooks();
    const std::string options = hooks.playerOptions ? hooks.playerOptions(*task) : std::string();
    const char* path = GetPrefString("videosrc.mplayer.path");
    XMLRPC_VALUE result = NewStruct();
    XMLRPC_AddValuesToVector(result, XmlRpcString("path", path ? path : ""), XmlRpcString("options", options),
                             nullptr);
    return result;
}

XMLRPC_VALUE QueueAdd(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    const char* file = XmlRpcStringParam(request, 0);
    if (!file || !*file) return nullptr;
    const int position = XmlRpcIntParam(request, 1, 0);
    if (position == kClearFirst) ClearQueue();
    Task* task = QueueFileFromServer(file, position);
    if (task) RpcLog().Log(LogCut(std::string(file) + " enqueued"));
    NotifyHostFromServer(HostEvent::QueueChanged);
    return XmlRpcBool(task != nullptr);
}

XMLRPC_VALUE QueueGet(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    QueueSnapshot queue;
    Task* task = TaskAt(queue, XmlRpcIntParam(request, 0, -1));
    if (!task) return nullptr;
    RpcLog().Log(LogCut(std::string(task->source.str()) + " queried"));
    XMLRPC_VALUE result = NewStruct();
    XMLRPC_AddValuesToVector(result, XmlRpcString("filename", task->source.str()),
                             XMLRPC_CreateValueInt("filesize", task->size),
                             XMLRPC_CreateValueInt("duration", task->duration),
                             XMLRPC_CreateValueInt("begin", task->begin), XMLRPC_CreateValueInt("end", task->end),
                             nullptr);
    return result;
}

XMLRPC_VALUE QueueOutput(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    QueueSnapshot queue;
    const std::string output = RunningJobOutput(TaskAt(queue, XmlRpcIntParam(request, 0, -1)));
    if (output.empty() || !FileExist(output.c_str())) return nullptr;
    return XmlRpcString(nullptr, output);
}

XMLRPC_VALUE PrefsGet(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    const char* key = XmlRpcStringParam(request, 0);
    Prefs& prefs = ThePrefs();
    const PrefNode* node = key ? prefs.Lookup(key) : nullptr;
    if (!node || !node->IsLeaf()) return nullptr;
    RpcLog().Log(LogCut(std::string(key) + " queried"));
    switch (node->type) {
        case PrefType::Int: return XMLRPC_CreateValueInt(nullptr, prefs.GetInt(key));
        case PrefType::Enum: {
            const char* item = prefs.GetEnumText(key, -1);
            return XmlRpcString(nullptr, item ? item : "");
        }
        case PrefType::Bool: return XmlRpcBool(prefs.GetBool(key));
        case PrefType::Float: return XMLRPC_CreateValueDouble(nullptr, prefs.GetFloat(key));
        default: {
            const char* text = prefs.GetString(key);
            return XmlRpcString(nullptr, text ? text : "");
        }
    }
}

// The value as a text the preference's type reads; none for a value type
// that does not fit the preference.
std::optional<std::string> ValueText(const PrefNode& node, XMLRPC_VALUE value) {
    switch (XMLRPC_GetValueType(value)) {
        case xmlrpc_boolean:
            if (node.type != PrefType::Bool) return std::nullopt;
            return std::string(XMLRPC_GetValueBoolean(value) ? "1" : "0");
        case xmlrpc_int:
            if (!IsIntType(node.type)) return std::nullopt;
            return FormatInt(XMLRPC_GetValueInt(value));
        case xmlrpc_double:
            if (node.type != PrefType::Float) return std::nullopt;
            return FormatDouble(XMLRPC_GetValueDouble(value));
        case xmlrpc_string: {
            const char* text = XMLRPC_GetValueString(value);
            return std::string(text ? text : "");
        }
        default: return std::nullopt;
    }
}

// Whether the text reads as a value the preference holds as it is: a number
// inside its range, an item of its enumeration, 0 or 1 for a boolean. Read on
// a scratch node, so the preference itself never holds a refused value.
bool HoldsAsGiven(Prefs& prefs, const PrefNode& node, const std::string& text) {
    if (!IsIntType(node.type) && node.type != PrefType::Float) return true;
    PrefNode scratch;
    scratch.type = node.type;
    scratch.min = node.min;
    scratch.max = node.max;
    scratch.items = node.items;
    scratch.fullKey = node.fullKey;
    if (!prefs.SetNodeFromText(&scratch, text.c_str())) return false;
    const int64_t value = LoadInt(&scratch);
    if (node.type == PrefType::Enum) return value >= 0 && value < static_cast<int64_t>(node.items.size());
    if (node.type == PrefType::Bool) return value == 0 || value == 1;
    return true;
}

XMLRPC_VALUE PrefsSet(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    const char* key = XmlRpcStringParam(request, 0);
    if (!key) return nullptr;
    RpcLog().Log(LogCut(std::string(key) + " set"));
    Prefs& prefs = ThePrefs();
    PrefNode* node = prefs.Lookup(key);
    if (!node || !node->IsLeaf() || IsLocalUserOnlyPref(*node)) return XmlRpcBool(false);
    const std::optional<std::string> text = ValueText(*node, XmlRpcParam(request, 1));
    if (!text) return XmlRpcBool(false);
    {
        std::lock_guard<std::recursive_mutex> lock(prefs.mutex());
        if (!HoldsAsGiven(prefs, *node, *text) || !prefs.SetNodeFromText(node, text->c_str()))
            return XmlRpcBool(false);
    }
    NotifyHostFromServer(HostEvent::RefreshRequest, 2, 2);
    return XmlRpcBool(true);
}

XMLRPC_VALUE PrefsRevert(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    RevertPreferences();
    NotifyHostFromServer(HostEvent::RefreshRequest, 2, 2);
    return XmlRpcBool(true);
}

// Unnamed: a name is never sent with a lone value, and inside system.multiCall's
// array the library would drop a named one.
XMLRPC_VALUE StatsProgress(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    return XMLRPC_CreateValueInt(nullptr, static_cast<int>(UpdateTaskStats(nullptr, false)));
}

}  // namespace

void RegisterKzMethods(XMLRPC_SERVER server) {
    XMLRPC_ServerRegisterMethod(server, "kz.mplayer.opts", MplayerOpts);
    XMLRPC_ServerRegisterMethod(server, "kz.queue.add", QueueAdd);
    XMLRPC_ServerRegisterMethod(server, "kz.queue.get", QueueGet);
    XMLRPC_ServerRegisterMethod(server, "kz.queue.output", QueueOutput);
    XMLRPC_ServerRegisterMethod(server, "kz.prefs.get", PrefsGet);
    XMLRPC_ServerRegisterMethod(server, "kz.prefs.set", PrefsSet);
    XMLRPC_ServerRegisterMethod(server, "kz.prefs.revert", PrefsRevert);
    XMLRPC_ServerRegisterMethod(server, "kz.stats.progress", StatsProgress);
}
