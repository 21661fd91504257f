/*
 * Guards the start of a queue run and settles what follows its end. StartTranscode waits for an
 * earlier run, checks the task list, the destination and the ready tasks, prepares the window and
 * hands FinishRun to the core as the end callback. StartBenchmark switches the task mode and then
 * takes the same path. FinishRun updates the window and, unless the run was stopped, opens the
 * benchmark page or deals with the chosen action and the program's end. A count of ended runs ties
 * a chosen action to a single run.
 */
#include "gui/run_control.h"

#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/run/option_services.h"
#include "core/prefs/pref_access.h"
#include "core/run/queue_loop.h"
#include "core/run/queue_run.h"
#include "core/tasks/task_queue.h"
#include "gui/command_services.h"
#include "gui/dlg_main_base.h"
#include "gui/dlg_prompt.h"
#include "gui/gui_calls.h"
#include "gui/gui_events.h"
#include "gui/gui_strings.h"
#include "gui/message_loop.h"
#include "gui/power_actions.h"
#include "gui/refresh_request.h"
#include "gui/startup_state.h"
#include "gui/task_list_link.h"
#include "gui/web_links.h"
#include "gui/win_main.h"
#include "kzcommon/file_utils.h"

#include <atomic>
#include <string>

namespace {

constexpr int kPreviousRunWaitMs = 3000;
constexpr int kBenchmarkPageWidth = 1000;
constexpr int kBenchmarkPageHeight = 700;

// Runs counted as they end, and the run the user chose the action for.
std::atomic<int32_t> g_runsEnded{0};
// Holds the value of g_runsEnded at the time of the choice; -1 equals no count, so nothing is
// chosen at the start. Choosing after two ended runs stores 2, which matches until the third run
// ends and the count becomes 3.
std::atomic<int32_t> g_actionChosenFor{-1};

// Through the host record, whose callback is the core event handler.
int32_t Notify(HostEvent event, const char* text) { return SendHostEvent(event, HostArg(text)); }

bool TaskModeIs(TaskMode mode) { return AppHost().taskMode == static_cast<int32_t>(mode); }

// 0 when the destination folder is usable, -1 when the user gave up.
int CheckDestination() {
    // Each pass reads the setting again, so a folder the user has just picked goes through the
    // same checks as the first. An empty setting passes at once. The drive is tested before
    // autoCreateDir is looked at, so an absent drive fails even when folders may be created.
    for (;;) {
        std::string folder = GetPrefString("overall.task.destdir");
        if (folder.empty()) return 0;
        if (!IsDriveValid(folder.c_str())) {
            Notify(HostEvent::InfoMessage, GuiText("DRIVE_ABSENT"));
            return -1;
        }
        if (IsDirectory(folder.c_str()) || GetPrefInt("overall.automation.autoCreateDir")) return 0;
        Notify(HostEvent::InfoMessage, GuiText("CHANGE_DEST_DIR"));
        if (BrowseForPath(GuiText("CHANGE_DEST_DIR"), folder) <= 0) return -1;
        SetPrefString("overall.task.destdir", folder.c_str());
    }
}

// Sets back every task in the snapshot, whatever state it was in, and redraws its row.
void ResetAllToReady() {
    QueueSnapshot queue;
    for (Task* task : queue.tasks()) {
        task->state = TaskState::Ready;
        TaskList().updateRow(task);
    }
}

void OpenBenchmarkPage() {
    std::string url = GetSiteBase();
    // The path added next begins with a slash, so one at the end of the base would be doubled.
    if (!url.empty() && url.back() == '/') url.pop_back();
    url += "/wizard" + TheStartup().languageSuffix + "/benchmark/result.html?p=" + std::to_string(AppHost().httpPort);
    // The call refers to the local url, so it has to be carried out before this function returns.
    SendToGui([&] { Services().openBrowserWindow(url.c_str(), "Benchmark", kBenchmarkPageWidth, kBenchmarkPageHeight); });
}

// The shutdown prompt: OK carries the action out. Nobody answering counts as
// OK only when the user chose the action for this run.
bool ConfirmActionOnFinish(bool chosenForThisRun) {
    CDlgPrompt prompt;
    prompt.kind = PromptConfirm;
    prompt.text = GuiText("shutdown_notice");
    prompt.countdown = UnattendedCountdown();
    prompt.timeoutResult = chosenForThisRun ? 1 : 0;
    return prompt.Show() == 1;
}

void FinishRun(int result) {
    // Must be read before the count goes up: afterwards the stored number no longer matches and
    // every choice would look like one made for another run.
    const bool chosenForThisRun = ActionChosenForThisRun();
    ++g_runsEnded;
    WithMainWindow([](CDlgMainBase& main) {
        main.UpdateStats();
        main.ShowProgress(nullptr);
        main.OnTranscodeStopped();
    });
    Notify(HostEvent::ExpertViewText, nullptr);
    SendToGui([] { RequestGuiRefresh(2, 0); });
    // After a stop by the user no page is opened, no action is offered and the program is not
    // ended.
    if (result != QueueRunStopped) {
        if (TaskModeIs(TaskMode::Benchmark)) {
            OpenBenchmarkPage();
        } else {
            if (ActionOnFinish > 0 && result == QueueRunCompleted && ConfirmActionOnFinish(chosenForThisRun)) {
                quitAfterRun = true;
                // ActionOnFinish counts from 1 with 0 for none, while DoPowerAction counts from 0:
                // a choice of 1 is passed on as 0.
                DoPowerAction(ActionOnFinish - 1);
            }
            // Not the number of files encoded: a run with a failed task must not end the program with 0.
            if (quitAfterRun) PostQuitMessage(QueueRunExitCode(result, AppHost().stats));
        }
    }
    // Applies after a stopped run too. It has to follow the tests above, which still need to see
    // the benchmark mode.
    if (TaskModeIs(TaskMode::Benchmark) && TheStartup().uiMode == 0) {
        AppHost().taskMode = static_cast<int32_t>(TaskMode::Normal);
        SetPrefInt("overall.task.mode", 0);
    }
}

}  // namespace

void ChooseActionOnFinish(int32_t action) {
    ActionOnFinish = action;
    g_actionChosenFor = g_runsEnded.load();
}

bool ActionChosenForThisRun() { return g_actionChosenFor == g_runsEnded; }

// WaitPumping keeps the GUI thread handling calls while it waits; a worker that is finishing sends
// such calls itself and would otherwise be held up.
int WaitTranscodeThreads(int milliseconds) { return WaitQueueRun(milliseconds, WaitPumping); }

int StartTranscode() {
    // Only 0, a run still going after the wait, refuses the start; both an ended run and no run at
    // all let it continue.
    if (WaitTranscodeThreads(kPreviousRunWaitMs) == 0) {
        Notify(HostEvent::ErrorMessage, "Previous transcoding session not completed");
        return -1;
    }
    if (QueueSnapshot().tasks().empty()) {
        Notify(HostEvent::InfoMessage, GuiText("NO_FILE"));
        return -1;
    }
    Services().closeSplash();
    StopPreview();
    const bool streaming = TaskModeIs(TaskMode::Streaming);
    int ready = 0;
    // A streaming run skips both the destination check and the count of ready tasks, so ready
    // stays 0.
    if (!streaming) {
        if (CheckDestination() != 0) return -1;
        ready = CountReadyTasks();
        if (ready == 0) {
            // Declining leaves every task as it is and ends the start with -1; agreeing puts the
            // whole list back to ready.
            if (!Notify(HostEvent::AskYesNo, GuiText("NO_READY_ITEM"))) {
                Notify(HostEvent::InfoMessage, GuiText("NO_ITEM"));
                return -1;
            }
            ResetAllToReady();
        }
    }
    Notify(HostEvent::ExpertViewText, nullptr);
    runningRow = 0;
    // The run does not depend on a window: without one only these display steps are left out.
    if (CDlgMainBase* main = MainWindow()) {
        main->OnTranscodeStarted(false);
        main->CreateConsole();
        main->SetCaption(GuiText("preprocessing"));
    }
    QueueRun run;
    run.readyTasks = ready;
    run.onEnd = FinishRun;
    run.wait = WaitPumping;
    return StartQueueRun(run);
}

int StartBenchmark() {
    if (QueueSnapshot().tasks().empty()) {
        Notify(HostEvent::InfoMessage, GuiText("NO_FILE"));
        return 0;
    }
    // The setting and the host record are changed together, and before StartTranscode, because the
    // end of the run reads the mode from the host record.
    if (!TaskModeIs(TaskMode::Benchmark)) {
        SetPrefInt("overall.task.mode", static_cast<int>(TaskMode::Benchmark));
        AppHost().taskMode = static_cast<int32_t>(TaskMode::Benchmark);
        RequestGuiRefresh(1, 0);
        Notify(HostEvent::InfoMessage, GuiText("switch_benchmark"));
    }
    return StartTranscode();
}
