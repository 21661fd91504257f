// prefs/plugin.xml: the Winamp input and DSP plug-in lists, with switching a
// plug-in on or off and opening its configuration (on the GUI thread).
#include "server/web_handlers.h"

#include "server/http_request.h"
#include "server/web_interface_hooks.h"
#include "server/web_reply.h"
#include "kzcommon/cxml.h"

#include <strings.h>

#include <cstring>
#include <string>

namespace {

// A null enabled asks for no switch, while "0" switches the plug-in off.
struct PluginRequest {
    const char* id = nullptr;
    const char* enabled = nullptr;
    bool config = false;
};

// Text other than "1" or "true" in any case counts as off, so "yes" switches off.
bool IsOnText(const char* text) { return std::strcmp(text, "1") == 0 || strcasecmp(text, "true") == 0; }

// Applies the request to the plug-in of that exact name, when it is listed.
void ApplyToPlugin(const WebInterfaceHooks& hooks, WebPluginSection section, WebPluginEntry& plugin,
                   const PluginRequest& request) {
    // The entry changes only when the hook returns 0, so the reply shows the old state after a
    // refused switch.
    if (request.enabled && hooks.setPluginEnabled &&
        hooks.setPluginEnabled(section, plugin.id.c_str(), IsOnText(request.enabled)) == 0)
        plugin.enabled = IsOnText(request.enabled);
    if (request.config && hooks.configurePlugin && hooks.postToGui) {
        auto configure = hooks.configurePlugin;
        // The id is captured as a string of its own, because the posted call may run after the
        // plug-in list is gone.
        hooks.postToGui([configure, section, id = plugin.id] { configure(section, id.c_str()); });
    }
}

// Lists a section; the input section lists only the named plug-in when one is named.
void WriteSection(CXML& out, const WebInterfaceHooks& hooks, WebPluginSection section, const PluginRequest& request) {
    out.addChild(section == WebPluginInput ? "input" : "dsp");
    // Without the hook the section is still written, but empty.
    std::vector<WebPluginEntry> plugins = hooks.listPlugins ? hooks.listPlugins(section) : std::vector<WebPluginEntry>();
    for (WebPluginEntry& plugin : plugins) {
        bool named = request.id && plugin.id == request.id;
        if (section == WebPluginInput && request.id && !named) continue;
        // This comes before the attributes are written, so "enabled" already shows the outcome.
        if (named) ApplyToPlugin(hooks, section, plugin, request);
        out.addChild("plugin");
        out.addAttribute("id", plugin.id.c_str());
        out.addAttribute("desc", plugin.desc.c_str());
        out.addAttribute("enabled", plugin.enabled ? "1" : "0");
        out.goParent();
    }
    out.goParent();
}

}  // namespace

uint32_t HandlePluginXml(HttpRequestParam* p) {
    ParseQueryVars(p);
    const HttpQueryVar* vars = p->vars;
    PluginRequest request;
    request.id = GetQueryVar(vars, "id");
    request.enabled = GetQueryVar(vars, "enabled");
    // Presence alone counts: "config=0" opens the configuration too.
    request.config = GetQueryVar(vars, "config") != nullptr;
    // The check must come before WriteSection, which applies changes while it lists. A plain
    // listing needs no such permission.
    if ((request.enabled || request.config) && !MayChangeState(p)) return kReplyForbidden;
    const char* type = GetQueryVar(vars, "type");
    WebInterfaceHooks hooks = GetWebInterfaceHooks();
    CXML out;
    out.New("1.0", "VelquarionPlugins");
    // Without a type both sections are written and an id is looked up in each: the input section
    // then shows that plug-in alone, the DSP section its full list. An unknown type leaves just
    // the root element.
    if (!type || std::strcmp(type, "input") == 0) WriteSection(out, hooks, WebPluginInput, request);
    if (!type || std::strcmp(type, "dsp") == 0) WriteSection(out, hooks, WebPluginDsp, request);
    const char* text = nullptr;
    size_t length = out.Dump(&text, "UTF-8");
    return ReplyHeapText(p, std::string(text ? text : "", length), kContentTypeXml);
}
