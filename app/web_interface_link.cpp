#include "app/web_interface_link.h"

#include "gui/gui_calls.h"
#include "gui/text_commands.h"
#include "gui/web_links.h"
#include "server/web_interface_hooks.h"

void InstallWebInterfaceHooks() {
    WebInterfaceHooks hooks;
    hooks.postRemoteCommand = PostRemoteTextCommand;
    hooks.postToGui = [](std::function<void()> call) { return PostToGui(std::move(call)); };
    hooks.waitPumping = WaitPumping;
    hooks.openInBrowser = [](const char* url) { return OpenInBrowser(url); };
    SetWebInterfaceHooks(hooks);
}
