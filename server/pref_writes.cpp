// The preference pages that write: setting values (posted pairs or query
// variables), reverting one to its default, and importing a posted values
// document. A network client never changes the keys that choose a program
// or hold its options, nor file and folder keys, unless it is the local user
// on the loopback interface; an imported document never changes the former.
#include "server/web_handlers.h"

#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/host/core_strings.h"
#include "core/prefs/prefs.h"
#include "core/prefs/protected_prefs.h"
#include "core/tasks/task_queue.h"
#include "server/http_request.h"
#include "server/request_check.h"
#include "server/web_interface_hooks.h"
#include "server/web_reply.h"
#include "kzcommon/cxml.h"
#include "kzcommon/value_utils.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// The posted form: key=value pairs, each ending at CRLF, CR, LF or, when the
// rest of the body has no line ends, at ';' (a value of a line may hold ';').
int SetPostedPairs(std::string_view body, bool localUser, Logger& logger) {
    int count = 0;
    while (!body.empty()) {
        size_t end = body.find_first_of("\r\n");
        if (end == std::string_view::npos) end = body.find(';');
        std::string_view pair = body.substr(0, end);
        if (end == std::string_view::npos) {
            body = {};
        } else {
            bool crlf = body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n';
            body.remove_prefix(end + (crlf ? 2 : 1));
        }
        if (pair.empty()) continue;
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            logger.Log("Not a key=value pair: " + LogCut(pair));
            continue;
        }
        std::string key(pair.substr(0, equals)), value(pair.substr(equals + 1));
        logger.Log(LogCut("Set '" + key + "' to '" + value + "'"));
        if (SetPrefFromWeb(key.c_str(), value.c_str(), localUser)) ++count;
        else logger.Log(LogCut("'" + key + "' can't be set to '" + value + "'"));
    }
    return count;
}

bool IsLocalUser(const HttpRequestParam* p) { return !p->connection || IsLoopbackClient(p->connection); }

const char* PostedBody(const HttpRequestParam* p) {
    const HttpConnection* c = p->connection;
    return c && (c->flags & kConnPost) && c->body && c->bodyLength > 0 ? c->body.get() : nullptr;
}

// Takes the elements of protected keys out of a values document, logging each.
void DropProtectedKeys(XmlNode element, const std::string& key, Logger& logger) {
    for (XmlNode child = element.child("node"); child;) {
        XmlNode next = child.next_sibling("node");
        std::string childKey = key.empty() ? child.attribute("key").value()
                                           : key + "." + child.attribute("key").value();
        if (IsProtectedPrefKey(childKey.c_str())) {
            logger.Log(LogCut("Imported preferences may not set '" + childKey + "'; dropped"));
            element.remove_child(child);
        } else {
            DropProtectedKeys(child, childKey, logger);
        }
        child = next;
    }
}

}  // namespace

bool SetPrefFromWeb(const char* key, const char* value, bool localUser) {
    Prefs& prefs = ThePrefs();
    PrefNode* node = prefs.Lookup(key);
    if (!node || !node->IsLeaf() || (!localUser && IsLocalUserOnlyPref(*node))) return false;
    std::lock_guard<std::recursive_mutex> lock(prefs.mutex());
    const std::string before = prefs.GetValueString(key);
    if (prefs.SetFromText(key, value)) return true;
    // A text the type does not take leaves no half-read value behind.
    prefs.SetFromText(key, before.c_str());
    return false;
}

uint32_t HandlePrefsSet(HttpRequestParam* p) {
    if (!MayChangeState(p)) return kReplyForbidden;
    Logger logger("httpd");
    const bool localUser = IsLocalUser(p);
    if (const char* body = PostedBody(p)) {
        int count = SetPostedPairs(std::string_view(body, static_cast<size_t>(p->connection->bodyLength)), localUser,
                                   logger);
        logger.Log(FormatInt(count));
        NotifyHostFromServer(HostEvent::RefreshRequest, 2, 4);
        return ReplyText(p, FormatInt(count));
    }
    if (ParseQueryVars(p) < 0) return ReplyText(p, kInvalidRequest);
    const char* redirect = nullptr;
    int count = 0;
    for (const HttpQueryVar* var = p->vars; var->name; ++var) {
        if (!redirect && std::strcmp(var->name, "redirect") == 0) {
            redirect = var->value;
            continue;
        }
        std::string pair = std::string("'") + var->name + "' ";
        if (SetPrefFromWeb(var->name, var->value, localUser)) {
            logger.Log(LogCut(pair + "set to '" + var->value + "'"));
            ++count;
        } else {
            logger.Log(LogCut(pair + "can't be set to '" + var->value + "'"));
        }
    }
    NotifyHostFromServer(HostEvent::RefreshRequest, 2, 4);
    if (redirect) return ReplyRedirect(p, redirect);
    return ReplyText(p, FormatInt(count));
}

uint32_t HandlePrefsRevert(HttpRequestParam* p) {
    if (!MayChangeState(p)) return kReplyForbidden;
    if (ParseQueryVars(p) < 0) return ReplyText(p, kInvalidRequest);
    const char* path = GetQueryVar(p->vars, "path");
    if (!path) return ReplyText(p, "Invalid path - ");
    Prefs& prefs = ThePrefs();
    prefs.Revert(path);
    std::string value = prefs.Lookup(path) ? prefs.GetValueString(path) : std::string();
    NotifyHostFromServer(HostEvent::RefreshRequest, 2, 2);
    Logger("httpd").Log(LogCut(std::string("'") + path + "' reverted to default"));
    return ReplyText(p, value.empty() ? " " : value);
}

uint32_t HandlePrefsImport(HttpRequestParam* p) {
    if (!MayChangeState(p)) return kReplyForbidden;
    Logger logger("httpd");
    if (GetTaskState(nullptr) != TaskState::Ready) {
        // Logged, not shown: a dialog would hold the server until someone answers it.
        logger.Log(CoreStrings().GetString("settings_not_applied", 0, "Settings cannot be changed while a task runs"));
        return ReplyText(p, "error");
    }
    const char* body = PostedBody(p);
    if (!body) return ReplyText(p, "error");
    std::string text(body, static_cast<size_t>(p->connection->bodyLength));
    bool keep = false;
    if (!text.starts_with("<")) {
        size_t norevert = text.find("norevert=");
        keep = norevert != std::string::npos && norevert + 9 < text.size() && text[norevert + 9] != '0';
    }
    text = PostedDocument(text);
    CXML document;
    if (document.Read(text.c_str(), text.size(), "posted preferences", "UTF-8") != 0) return ReplyText(p, "error");
    DropProtectedKeys(document.getCurrent(), "", logger);
    const char* cleaned = nullptr;
    size_t length = document.Dump(&cleaned, "UTF-8");
    if (!keep) SendHostEvent(HostEvent::PrefsImported);
    if (!cleaned || ThePrefs().LoadValuesFromMemory(cleaned, length, nullptr) != 0) return ReplyText(p, "error");
    logger.Log("Preference XML posted");
    NotifyHostFromServer(HostEvent::RefreshRequest, 2, 2);
    return ReplyText(p, "OK");
}
