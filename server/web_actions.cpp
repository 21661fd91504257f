// The small action pages: the progress query, the welcome page's actions,
// GUI commands, the start page and a fixed script answer.
#include "server/web_handlers.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/run/progress.h"
#include "core/tasks/task_queue.h"
#include "server/http_request.h"
#include "server/web_interface_hooks.h"
#include "server/web_reply.h"
#include "kzcommon/value_utils.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Where "ackbuild" sends the browser: the maker's page of the builds.
constexpr const char* kBuildsPage = "https://www.velquarion.invalid/builds.html";

// A TCP port: digits only, 1 to 65535.
bool IsPortNumber(const char* text) {
    if (!text || !*text || std::strlen(text) > 5 || std::strspn(text, "0123456789") != std::strlen(text)) return false;
    int port = ParseLeadingInt(text);
    return port >= 1 && port <= 65535;
}

}  // namespace

uint32_t HandleProgressQuery(HttpRequestParam* p) {
    if (ParseQueryVars(p) < 0) return 0;
    const char* query = GetQueryVar(p->vars, "query");
    if (!query || std::strcmp(query, "progress") != 0) return ReplyText(p, "null");
    if (GetTaskState(nullptr) != TaskState::Encoding) return ReplyText(p, "-1");
    return ReplyText(p, FormatInt(static_cast<int>(UpdateTaskStats(nullptr, false))));
}

uint32_t HandlePut(HttpRequestParam* p) {
    if (ParseQueryVars(p) < 0) return 0;
    if (!MayChangeState(p)) return kReplyForbidden;
    const HttpQueryVar* vars = p->vars;
    if (const char* build = GetQueryVar(vars, "ackbuild")) {
        SetPrefInt("overall.generic.ignoredBuild", ParseLeadingInt(build));
        return ReplyRedirect(p, kBuildsPage);
    }
    if (!GetQueryVar(vars, "launch")) return ReplyRedirect(p, "");
    if (GetQueryVar(vars, "noshow")) SetPrefInt("overall.ui.noWelcome", GetEngineHost().buildNumber);
    const char* blank = GetQueryVar(vars, "blank");
    if (blank && IsWebAddress(blank)) {
        WebInterfaceHooks hooks = GetWebInterfaceHooks();
        if (hooks.openInBrowser) hooks.openInBrowser(blank);
    }
    PostRemoteCommand("show_ui");
    const char* url = GetQueryVar(vars, "url");
    return url ? ReplyRedirect(p, url) : ReplyText(p, "OK");
}

uint32_t HandleGlobalVarsJs(HttpRequestParam* p) { return ReplyText(p, "test"); }

uint32_t HandleUiAction(HttpRequestParam* p) {
    if (ParseQueryVars(p) < 0) return 0;
    const char* cmd = GetQueryVar(p->vars, "cmd");
    if (!cmd) return 0;
    if (!MayChangeState(p)) return kReplyForbidden;
    const char* arg = GetQueryVar(p->vars, "arg");
    if (std::strcmp(cmd, "sethost") == 0) {
        if (!IsPortNumber(arg)) return ReplyText(p, "Error");
        SetPrefString("overall.task.destdir", ("http://" + ClientAddressText(p) + ":" + arg).c_str());
        return ReplyText(p, "OK");
    }
    std::string text = cmd;
    if (arg) text += std::string(" ") + arg;
    return ReplyText(p, PostRemoteCommand(text.c_str()) != 0 ? "Error" : "OK");
}

uint32_t HandleStartPage(HttpRequestParam* p) {
    // Only "start" itself and the paths below it: "startup.htm" is a file of its own.
    if (p->path[0] != '/' && p->path[0] != 0 && p->path[0] != '?') return 0;
    if (p->path[0] != '/') return ReplyRedirect(p, "/start/");
    std::string rest(p->path, std::strcspn(p->path, "?"));
    // An archive has no folder index of its own.
    if (rest.back() == '/') rest += "index.htm";
    ReplyText(p, "start.7z" + rest);
    p->contentType = 0;  // the entry's extension tells it
    return kReplyFile;
}
