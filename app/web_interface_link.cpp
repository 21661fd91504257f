#include "app/web_interface_link.h"

#include "core/tasks/task.h"
#include "gui/file_list.h"
#include "gui/gui_calls.h"
#include "gui/gui_helpers.h"
#include "gui/player_preview.h"
#include "gui/refresh_request.h"
#include "gui/task_list_link.h"
#include "gui/text_commands.h"
#include "gui/web_links.h"
#include "server/web_interface_hooks.h"
#include "server/xmlrpc_endpoint.h"
#include "sources/player_options.h"
#include "sources/tool_start.h"

namespace {

// What a player is given to decode the task as its preview would: input
// options, then the audio and the video filters.
std::string TaskPlayerOptions(const Task& task) {
    const OutputPicture output = TaskOutputPicture(&task);
    const AudioStreamInfo* audio = task.SelectAudioTrack(0);
    return BuildInputOptions(task, output, task.SelectVideoTrack(0), audio, false) +
           BuildAudioFilterOptions(task, audio, false) + BuildVideoFilterOptions(task, output, nullptr, false, -1);
}

// The toolkit starts programs only from the GUI thread, and the server's
// handlers call from theirs; starting the opener does not wait for it.
int OpenInBrowserOnGui(const char* url) {
    if (!url) return -1;
    if (IsGuiThread()) return OpenInBrowser(url);
    int opened = -1;
    if (SendToGui([&] { opened = OpenInBrowser(url); }) != 0) return -1;
    return opened;
}

}  // namespace

void InstallWebInterfaceHooks() {
    WebInterfaceHooks hooks;
    hooks.postRemoteCommand = PostRemoteTextCommand;
    hooks.postToGui = [](std::function<void()> call) { return PostToGui(std::move(call)); };
    hooks.waitPumping = WaitPumping;
    hooks.openInBrowser = OpenInBrowserOnGui;
    hooks.playerOptions = TaskPlayerOptions;
    hooks.firstSelectedRow = [] { return TheFileList().NextSelectedRow(0); };
    hooks.focusedRow = [] { return TheFileList().FocusedRow(); };
    hooks.refillTaskList = [] { TaskList().refill(); };
    hooks.requestRefresh = RequestGuiRefresh;
    hooks.autoRevertPrefs = AutoRevertPrefs;
    hooks.startPreview = [](Task* task) { return StartPreview(task, nullptr, 0, nullptr, nullptr); };
    hooks.stopPreview = StopPlayerPreview;
    hooks.togglePreviewPause = TogglePreviewPause;
    hooks.seekPreview = [](float seconds) { return SeekPreview(seconds, 0); };
    SetWebInterfaceHooks(hooks);
    RegisterUiRpcMethods();
}
