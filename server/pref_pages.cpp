// The preference pages that read: one value or description, and the dump of
// the tree; and opening a web address on the desktop.
#include "server/web_handlers.h"

#include "core/prefs/prefs.h"
#include "server/http_request.h"
#include "server/web_interface_hooks.h"
#include "server/web_reply.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <string>

namespace {

// HandlePrefsXml sets the bit when the query has the variable, whatever its value.
struct DumpFlag {
    const char* variable;
    unsigned bit;
};
const DumpFlag kDumpFlags[] = {{"type", DumpType}, {"text", DumpText},  {"enum", DumpEnums},
                               {"desc", DumpDesc}, {"value", DumpValue}, {"range", DumpRange}};

}  // namespace

// An unknown path asked for its value gets an empty reply, while a missing path, or an unknown one
// asked for its description, gets a single space.
uint32_t HandlePrefsGet(HttpRequestParam* p) {
    if (ParseQueryVars(p) < 0) return ReplyText(p, kInvalidRequest);
    const char* path = GetQueryVar(p->vars, "path");
    if (path && !GetQueryVar(p->vars, "desc")) {
        std::string value = ThePrefs().Lookup(path) ? ThePrefs().GetValueString(path) : std::string();
        return ReplyText(p, value);
    }
    const PrefNode* node = path ? ThePrefs().Lookup(path) : nullptr;
    if (!node) return ReplyText(p, " ");
    return ReplyText(p, node->description.empty() ? node->label : node->description);
}

uint32_t HandlePrefsXml(HttpRequestParam* p) {
    ParseQueryVars(p);
    const HttpQueryVar* vars = p->vars;
    const char* path = GetQueryVar(vars, "path");
    // Without "modified" the mask starts from DumpEveryLeaf and the flags add to it; with it, only
    // the flags named in the query are set.
    unsigned mask = GetQueryVar(vars, "modified") ? 0u : unsigned(DumpEveryLeaf);
    for (const DumpFlag& flag : kDumpFlags)
        if (GetQueryVar(vars, flag.variable)) mask |= flag.bit;
    int depth = 0;
    if (int level = GetQueryVarInt(vars, "level", 0); level > 0) {
        int dots = path ? static_cast<int>(std::count(path, path + std::string_view(path).size(), '.')) : 0;
        // The level is shifted by the path's dots: "overall.video" with level 2 gives 2 + 1 - 1 =
        // 2. Level 1 without a dot would give 0, the value passed when no level is asked for, so
        // it is raised to 1.
        depth = std::max(1, level + dots - 1);
    }
    std::string dump;
    ThePrefs().DumpXml(dump, path, GetQueryVar(vars, "brief") != nullptr, GetQueryVar(vars, "xslt"), depth, mask);
    if (dump.empty()) return ReplyText(p, "<?xml version=\"1.0\"?>", kContentTypeXml);
    return ReplyHeapText(p, dump, kContentTypeXml);
}

uint32_t HandleOpenUrl(HttpRequestParam* p) {
    if (!MayChangeState(p)) return kReplyForbidden;
    const char* url = QueryVar(p, "url");
    std::string text = url ? url : "";
    // The text is echoed either way, but only one that passes this test reaches the hook, which
    // may be unset.
    if (IsWebAddress(text)) {
        WebInterfaceHooks hooks = GetWebInterfaceHooks();
        if (hooks.openInBrowser) hooks.openInBrowser(text.c_str());
    }
    return ReplyText(p, text);
}
