// The "ui." methods: the windows of the running program, driven from the
// main server's thread. Nothing here waits on a dialog: commands are posted
// through the remote allow-list, and the few methods that need an answer
// (the selected row, the player) run on the GUI thread through the call
// queue and wait a bounded time for it.
#include "core/host/engine_host.h"
#include "core/tasks/task_queue.h"
#include "server/web_interface_hooks.h"
#include "server/web_reply.h"
#include "server/xmlrpc_endpoint.h"
#include "server/xmlrpc_values.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace {

// How long a method waits for the GUI thread's answer (a preview's start included).
constexpr std::chrono::seconds kGuiAnswerWait{15};
constexpr int kRefreshPrefs = 2;

// Set from posting "start" until the GUI thread has taken it: a second
// start meanwhile would toggle the run off again.
std::atomic<bool> g_startPending{false};

void PostGuiCall(std::function<void()> call) {
    WebInterfaceHooks hooks = GetWebInterfaceHooks();
    if (hooks.postToGui) hooks.postToGui(std::move(call));
}

// Runs the call on the GUI thread and waits for its answer; the fallback
// when the GUI is gone or does not answer in time.
int AskGui(std::function<int(const WebInterfaceHooks&)> call, int fallback) {
    struct Answer {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        int value = 0;
    };
    WebInterfaceHooks hooks = GetWebInterfaceHooks();
    if (!hooks.postToGui) return fallback;
    auto answer = std::make_shared<Answer>();
    const int posted = hooks.postToGui([answer, hooks, call = std::move(call)] {
        const int value = call(hooks);
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->value = value;
        answer->done = true;
        answer->ready.notify_all();
    });
    if (posted != 0) return fallback;
    std::unique_lock<std::mutex> lock(answer->mutex);
    if (!answer->ready.wait_for(lock, kGuiAnswerWait, [&] { return answer->done; })) return fallback;
    return answer->value;
}

void RequestRefresh() {
    PostGuiCall([] {
        WebInterfaceHooks hooks = GetWebInterfaceHooks();
        if (hooks.requestRefresh) hooks.requestRefresh(kRefreshPrefs, 0);
    });
}

// A task that has its job can still read Ready until its first pass begins,
// so the queue workers count too.
bool RunUnderWay() {
    return GetTaskState(nullptr) != TaskState::Ready || GetEngineHost().runningWorkers > 0 || g_startPending;
}

XMLRPC_VALUE JobsStart(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    if (RunUnderWay()) return XmlRpcBool(false);
    g_startPending = true;
    if (PostRemoteCommand("start") != 0) {
        g_startPending = false;
        return XmlRpcBool(false);
    }
    PostGuiCall([] { g_startPending = false; });
    return XmlRpcBool(true);
}

XMLRPC_VALUE JobsStop(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    if (!RunUnderWay()) return XmlRpcBool(false);
    PostRemoteCommand("stop");
    return XmlRpcBool(true);
}

template <const char* Command>
XMLRPC_VALUE PostAndAnswerTrue(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    PostRemoteCommand(Command);
    return XmlRpcBool(true);
}

constexpr char kShowTime[] = "show time";
constexpr char kShowClipper[] = "show clipper";
constexpr char kShowCropper[] = "show cropper";
constexpr char kAddFile[] = "add_file";
constexpr char kAddDir[] = "add_dir";
constexpr char kAddTrack[] = "add_track";

XMLRPC_VALUE DialogsShowMain(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    PostRemoteCommand(XmlRpcIntParam(request, 0, 0) ? "show_ui" : "show_ui 0");
    return XmlRpcBool(true);
}

XMLRPC_VALUE DialogsOpenUrl(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    const char* address = XmlRpcStringParam(request, 0);
    if (!address || !*address) return nullptr;
    if (!IsWebAddress(address)) return XmlRpcBool(false);
    WebInterfaceHooks hooks = GetWebInterfaceHooks();
    return XmlRpcBool(hooks.openInBrowser && hooks.openInBrowser(address) == 0);
}

XMLRPC_VALUE DialogsRefresh(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    RequestRefresh();
    return XmlRpcBool(true);
}

XMLRPC_VALUE ListGetSelectIndex(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    const int row = AskGui([](const WebInterfaceHooks& h) { return h.firstSelectedRow ? h.firstSelectedRow() : -1; }, -1);
    return XMLRPC_CreateValueInt(nullptr, row);
}

XMLRPC_VALUE ListRefresh(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    PostGuiCall([] {
        WebInterfaceHooks hooks = GetWebInterfaceHooks();
        if (hooks.refillTaskList) hooks.refillTaskList();
    });
    return XmlRpcBool(true);
}

XMLRPC_VALUE PrefsRevert(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    PostGuiCall([] {
        WebInterfaceHooks hooks = GetWebInterfaceHooks();
        if (hooks.autoRevertPrefs) hooks.autoRevertPrefs();
    });
    RequestRefresh();
    return XmlRpcBool(true);
}

XMLRPC_VALUE PlayerPlay(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    const int index = XmlRpcIntParam(request, 0, -1);
    const int started = AskGui(
        [index](const WebInterfaceHooks& h) {
            if (!h.startPreview) return -1;
            int row = index;
            if (row < 0) row = h.focusedRow ? h.focusedRow() : -1;
            if (row < 0) row = 0;
            QueueSnapshot queue;
            if (static_cast<size_t>(row) >= queue.tasks().size()) return -1;
            return h.startPreview(queue.tasks()[row]);
        },
        -1);
    return XmlRpcBool(started == 0);
}

XMLRPC_VALUE PlayerStop(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    AskGui([](const WebInterfaceHooks& h) { return h.stopPreview ? h.stopPreview() : -1; }, -1);
    return XmlRpcBool(true);
}

XMLRPC_VALUE PlayerPause(XMLRPC_SERVER, XMLRPC_REQUEST, void*) {
    AskGui([](const WebInterfaceHooks& h) { return h.togglePreviewPause ? h.togglePreviewPause() : -1; }, -1);
    return XmlRpcBool(true);
}

XMLRPC_VALUE PlayerSeek(XMLRPC_SERVER, XMLRPC_REQUEST request, void*) {
    XMLRPC_VALUE offset = XmlRpcParam(request, 0);
    float seconds = 0.0f;
    switch (XMLRPC_GetValueType(offset)) {
        case xmlrpc_double: seconds = static_cast<float>(XMLRPC_GetValueDouble(offset)); break;
        case xmlrpc_int: seconds = static_cast<float>(XMLRPC_GetValueInt(offset)); break;
        default: return XmlRpcBool(false);
    }
    const int written =
        AskGui([seconds](const WebInterfaceHooks& h) { return h.seekPreview ? h.seekPreview(seconds) : -1; }, -1);
    return XmlRpcBool(written == 0);
}

}  // namespace

void RegisterUiRpcMethods() {
    RegisterXmlRpcMethod("ui.jobs.start", JobsStart);
    RegisterXmlRpcMethod("ui.jobs.stop", JobsStop);
    RegisterXmlRpcMethod("ui.dialogs.showTime", PostAndAnswerTrue<kShowTime>);
    RegisterXmlRpcMethod("ui.dialogs.showClipper", PostAndAnswerTrue<kShowClipper>);
    RegisterXmlRpcMethod("ui.dialogs.showCropper", PostAndAnswerTrue<kShowCropper>);
    RegisterXmlRpcMethod("ui.dialogs.showMain", DialogsShowMain);
    RegisterXmlRpcMethod("ui.dialogs.openURL", DialogsOpenUrl);
    RegisterXmlRpcMethod("ui.dialogs.refresh", DialogsRefresh);
    RegisterXmlRpcMethod("ui.list.getSelectIndex", ListGetSelectIndex);
    RegisterXmlRpcMethod("ui.list.refresh", ListRefresh);
    RegisterXmlRpcMethod("ui.list.addFile", PostAndAnswerTrue<kAddFile>);
    RegisterXmlRpcMethod("ui.list.addDir", PostAndAnswerTrue<kAddDir>);
    RegisterXmlRpcMethod("ui.list.addTrack", PostAndAnswerTrue<kAddTrack>);
    RegisterXmlRpcMethod("ui.prefs.revert", PrefsRevert);
    RegisterXmlRpcMethod("ui.player.play", PlayerPlay);
    RegisterXmlRpcMethod("ui.player.stop", PlayerStop);
    RegisterXmlRpcMethod("ui.player.pause", PlayerPause);
    RegisterXmlRpcMethod("ui.player.seek", PlayerSeek);
}
