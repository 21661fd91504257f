// libFuzzer target: arbitrary bytes as the posted body of an XML-RPC call
// (raw documents and "payload" forms alike), through the endpoint's handler,
// the library and the methods, on a small preference tree and the real task
// table, with a shell that answers at once. Each body gets a response or
// "not handled"; nothing may crash, leak or hang.
#include "core/prefs/prefs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "server/http_server.h"
#include "server/web_interface_hooks.h"
#include "server/xmlrpc_endpoint.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kDefinitions = R"(<d>
<node type="node" key="overall" text="Overall">
  <node type="node" key="task" text="Tasks">
    <node type="dir" key="destdir" text="Output folder"/>
    <node type="bool" key="saveQueue" text="Save the queue"><value>true</value></node>
    <node type="float" key="ratio" text="Ratio" min="0" max="10"><value>1.5</value></node>
    <node type="string" key="note" text="Note"/>
  </node>
  <node type="node" key="video" text="Video">
    <node type="enum" key="encoder" text="Encoder"><enum>x264|ffmpeg</enum></node>
    <node type="int" key="bitrate" text="Bitrate" min="1" max="99999"><value>800</value></node>
  </node>
</node>
<node type="node" key="videosrc" text="Sources">
  <node type="node" key="mplayer" text="MPlayer"><node type="string" key="path" text="Path"/></node>
</node>
</d>)";

// The shell: commands and calls are taken (calls run at once), nothing opens.
void InstallAnsweringShell() {
    WebInterfaceHooks hooks;
    hooks.postRemoteCommand = [](const char*) { return 0; };
    hooks.postToGui = [](std::function<void()> call) {
        call();
        return 0;
    };
    hooks.openInBrowser = [](const char*) { return 0; };
    hooks.firstSelectedRow = [] { return -1; };
    hooks.startPreview = [](Task*) { return -1; };
    hooks.seekPreview = [](float) { return -1; };
    SetWebInterfaceHooks(hooks);
}

bool Prepare() {
    ThePrefs().LoadDefinitionsFromMemory(kDefinitions, 0, "VelquarionPrefs");
    ResetTaskTable(TheEngineState());
    InstallAnsweringShell();
    RegisterUiRpcMethods();
    XmlRpcServerControl(0, 0, nullptr);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    auto connection = std::make_unique<HttpConnection>();
    connection->flags = kConnPost;
    connection->body.reset(new char[size + 1]);
    std::memcpy(connection->body.get(), data, size);
    connection->body[size] = 0;
    connection->bodyLength = static_cast<int64_t>(size);
    char reply[256];
    HttpRequestParam param;
    param.connection = connection.get();
    param.buffer = reply;
    param.size = sizeof reply;
    const uint32_t answer = HandleXmlRpcRequest(&param);
    if (answer & kReplyHeap) std::free(param.buffer);
    ClearQueue();
    return 0;
}
