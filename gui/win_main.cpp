#include "gui/win_main.h"

#include "core/engine/engine.h"
#include "core/host/engine_host.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/queue_file.h"
#include "core/tasks/task_queue.h"
#include "core/engine/web_server_link.h"
#include "gui/data_path.h"
#include "gui/dlg_drop_box.h"
#include "gui/dlg_main.h"
#include "gui/file_list.h"
#include "gui/gui_app.h"
#include "gui/gui_calls.h"
#include "gui/message_loop.h"
#include "gui/player_preview.h"
#include "gui/preset_switch.h"
#include "gui/resource_ids.h"
#include "gui/rss_feed.h"
#include "gui/run_control.h"
#include "gui/splash.h"
#include "gui/startup.h"
#include "gui/startup_state.h"
#include "gui/startup_thread.h"
#include "gui/task_list_link.h"
#include "gui/terminate_signals.h"
#include "gui/tool_windows.h"
#include "gui/window_route.h"
#include "kzcommon/file_utils.h"
#include "platform/pipe.h"

#include <wx/toplevel.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kDropBoxMode = 3;
// The welcome page gives way to the splash once the user has seen it in a build this recent.
constexpr int kWelcomeBuildsBack = 5;
// How long the exit waits for the queue workers to notice the stop.
constexpr int kWorkerStopTimeoutMs = 10000;

std::unique_ptr<CDlgMainBase> MakeMainObject(bool dropBox, const std::string& dropBoxName) {
    if (dropBox) return std::make_unique<CDlgDropBox>(dropBoxName);
    return std::make_unique<CDlgMain>();
}

MainObjectFactory g_factory = MakeMainObject;

// "-exit" ends the program once the queue has run. When no run is under way
// once start-up is through (none was asked for, or the one asked for did not
// start), there is nothing to wait for.
void QuitWhenNothingRuns() {
    EngineHost& host = AppHost();
    if (!quitAfterRun || host.parallelWorkers > 0 || host.runningWorkers > 0) return;
    PostQuitMessage(TheStartup().startFlag ? kExitRunFailed : RunExitCode(host.stats));
}

void ShowMainWindow(CDlgMainBase& main) {
    auto* window = dynamic_cast<wxTopLevelWindow*>(main.hwnd);
    if (window && TheStartup().minimisedStart) window->Iconize(true);
    main.hwnd->Show();
}

void CloseMainObject(std::unique_ptr<CDlgMainBase>& main) {
    if (main->hwnd) main->OnClose();
    main.reset();
    SetMainWindow(nullptr);
    AppHost().mainWindow = nullptr;
}

// Stops the workers from a helper thread while the GUI thread keeps the call
// queue moving: the workers' last events are sent to the GUI thread.
bool StopWorkersPumping() {
    std::atomic<bool> done{false};
    bool stopped = false;
    std::thread stopper([&] {
        stopped = StopQueueWorkers(AppHost(), kWorkerStopTimeoutMs);
        done = true;
    });
    WaitPumping([&] { return done.load(); }, -1);
    stopper.join();
    return stopped;
}

}  // namespace

void ShowStartPicture() {
    TheStartup().uiMode = GetPrefInt("overall.ui.mode");
    // The welcome page is not part of this program: without the splash nothing is shown.
    if (GetPrefInt("overall.ui.noWelcome") >= kBuildNumber - kWelcomeBuildsBack || TheStartup().uiMode == kDropBoxMode)
        ShowSplash();
}

void SetMainObjectFactory(MainObjectFactory factory) { g_factory = factory ? factory : MakeMainObject; }

int RunGuiLoop(const std::vector<CommandToken>& tokens) {
    StartupState& s = TheStartup();
    s.uiMode = GetPrefInt("overall.ui.mode");
    bool firstPass = true;
    int exitCode = 0;
    do {
        if (s.uiMode < 0 || s.uiMode > kDropBoxMode) s.uiMode = GetPrefInt("overall.ui.mode");
        if (s.dropBoxName.empty()) s.dropBoxName = GetPrefString("overall.ui.dropbox");
        std::unique_ptr<CDlgMainBase> main = g_factory(s.uiMode == kDropBoxMode || !s.dropBoxName.empty(), s.dropBoxName);
        if (!main) return ShowStartupError("Error creating GUI instance.");
        SetMainWindow(main.get());
        WindowHandle window = main->CreateMainWindow();
        AppHost().mainWindow = window;
        if (!window) {
            CloseMainObject(main);
            return ShowStartupError("Error creating the main window");
        }
        SetWindowAccelerators(window, ProgramModule().FindAccelerators(AcceleratorsMain));
        if (firstPass) {
            std::string queueFile = GetDataPath("queue.xml");
            if (ParseCommandLine(tokens, 1) == 0 && FileExist(queueFile.c_str())) LoadQueue(queueFile.c_str());
        } else {
            s.minimisedStart = false;
        }
        TaskList().refill();
        TaskList().selectRow(0);
        s.rebuild = false;
        main->Refresh(3);
        ShowMainWindow(*main);
        if (firstPass && s.startFlag) PostWindowMessage(window, MsgApp, 0, HostArg("transcode"));
        if (firstPass) PostToGui(QuitWhenNothingRuns);
        firstPass = false;
        exitCode = RunMessageLoop();
        CloseSplash();
        CloseMainObject(main);
        // The closed window's own quit message ends no later loop.
        DiscardQuitMessage();
    } while (s.rebuild);
    return exitCode;
}

bool ExitApplication(bool saveFiles) {
    // The folder watcher first: its last reports are queued while the workers stop, before the queue is saved.
    TheFileList().Stop();
    StopStartupThread();
    SetTaskState(nullptr, TaskState::Stopping);
    // The workers have left the queue loop; their threads end once the run is finished.
    bool stopped = StopWorkersPumping() && WaitTranscodeThreads(kWorkerStopTimeoutMs) != 0;
    if (saveFiles) {
        SaveUserPrefs();
        if (GetPrefInt("overall.task.saveQueue")) SaveQueue(GetDataPath("queue.xml").c_str());
        SaveFeedFileIfChanged(TheFeed(), GetDataPath("rss.xml"));
    }
    if (!stopped) {
        Logger logger;
        logger.Write("Queue workers still run at exit; the program ends without freeing what they use");
        return false;
    }
    DestroyStreamingServer();
    ClearQueue();
    ShutdownEngine(&AppHost());
    return true;
}

int WinMain(int argc, char** argv) {
    IgnoreBrokenPipeSignal();
    InstallTerminateSignals();
    InstallPlayerPreview();
    InstallToolWindows();
    InstallSplash();
    if (StartGuiToolkit(argc, argv) != 0) {
        std::fprintf(stderr, "velquarion: no display to show the main window on (DISPLAY is not set or not reachable)\n");
        return kExitFailed;
    }
    // After the toolkit has taken its own options out of the arguments.
    const std::vector<CommandToken> tokens = TokensFromArgv(argc, argv);
    ParseCommandLine(tokens, 0);
    if (InitApplication() != 0) {
        StopStartupThread();
        StopGuiToolkit();
        return kExitFailed;
    }
    LoadFeedFile(TheFeed(), GetDataPath("rss.xml"), TheStartup().editionTag.c_str());
    ShowStartPicture();
    // A click on the downloaded picture opens the link the stored feed gives it.
    SetSplashLink(TheFeed().CopyUpdate().splashLink);
    int exitCode = RunGuiLoop(tokens);
    bool freed = ExitApplication(exitCode != kExitFailed);
    if (!freed) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    StopGuiToolkit();
    return exitCode;
}
