// The core event handler's run and task events: the running row, the task's
// preset, the status bar, the terminal's line per task, the plug-in's
// callback, balloons and queue saves.
#include "core/host/engine_host.h"
#include "core/host/host_event.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_switch_lock.h"
#include "core/tasks/queue_file.h"
#include "core/tasks/task_queue.h"
#include "gui/data_path.h"
#include "gui/device_plugin_link.h"
#include "gui/dlg_main_base.h"
#include "gui/gui_calls.h"
#include "gui/gui_events.h"
#include "gui/gui_strings.h"
#include "gui/notify_gui.h"
#include "gui/preset_switch.h"
#include "gui/refresh_request.h"
#include "gui/startup_state.h"
#include "gui/task_list_link.h"
#include "gui/terminal_output.h"
#include "gui/window_messages.h"
#include "platform/monotonic_clock.h"

#include <cstdio>

namespace {

constexpr int kRowHeight = 12;
constexpr int kRowsBeforeScrolling = 3;

void OnGuiThread(const GuiCall& call) { SendToGui(call); }

void ReportCollision() {
    NotifyGui(static_cast<int32_t>(HostEvent::ErrorMessage), HostArg("Paralell event collision"), 0);
}

// The check states are synchronised on the GUI thread before the queue is written.
void SaveQueueFile() {
    OnGuiThread([] { TaskList().syncCheckStates(); });
    SaveQueue(GetDataPath("queue.xml").c_str());
}

// The task's own preset, else the custom preset of "overall.automation.customPreset"; empty for none.
std::string TaskPresetPath(const Task& task) {
    // A null preset and an empty one both fall through to the custom preset.
    if (task.preset && *task.preset.get()) return task.preset.get();
    const char* custom = GetPrefString("overall.automation.customPreset");
    return *custom ? GetDataPath((std::string("presets/") + custom).c_str()) : std::string();
}

void ShowRunningRow(int row) {
    OnGuiThread([row] {
        // Row 0 means a run starts at the top, so the list is scrolled up by the height of the
        // whole queue: 10 tasks give -120. This undoes the steps of 12 that finished tasks add.
        if (row == 0) TaskList().scrollBy(-static_cast<int>(QueueSnapshot().tasks().size()) * kRowHeight);
        TaskList().selectRow(row);
    });
}

// The row of the task and, for a task of a group, the rows of the group's tasks that follow it.
void UpdateRows(Task* task) {
    // The snapshot and the task pointer are captured by reference, so the GUI call has to be over
    // before this function returns.
    QueueSnapshot queue;
    OnGuiThread([&] {
        TaskList().updateRow(task);
        if (task->group == 0) return;
        bool after = false;
        // The tasks of a group are expected to stand together: for A and B in group 1 followed by
        // C in none, updating A also updates B and stops at C. Group members before the task are
        // not touched.
        for (Task* next : queue.tasks()) {
            if (after) {
                if (next->group != task->group) break;
                TaskList().updateRow(next);
            }
            if (next == task) after = true;
        }
    });
}

// Starts below any real second, so the first balloon is never held back.
int64_t g_lastBalloonSecond = -1;

void ShowBalloon(const Task& task) {
    std::string title = BalloonTitle(static_cast<int32_t>(task.state), NowMs(), g_lastBalloonSecond,
                                     AppHost().stats.processedFiles);
    if (title.empty()) return;
    WithMainWindow([&](CDlgMainBase& main) {
        main.SetTrayIcon(TrayModify, TheStartup().caption.c_str(), task.source.str(), title.c_str());
    });
}

}  // namespace

// An empty title means no balloon. Done and encoding tasks share a limit of one balloon per
// second: after one at 5200 ms, a call at 5900 ms is still second 5 and returns empty, while 6000
// ms passes. Stopped and skipped tasks ignore the limit and leave lastSecond unchanged.
std::string BalloonTitle(int32_t state, int64_t nowMs, int64_t& lastSecond, int32_t processed) {
    switch (static_cast<TaskState>(state)) {
        case TaskState::Done:
        case TaskState::Encoding: {
            int64_t second = nowMs / 1000;
            if (second <= lastSecond) return "";
            lastSecond = second;
            char title[128];
            std::snprintf(title, sizeof title, "%s #%d", GuiText("job_done"), static_cast<int>(processed));
            return title;
        }
        case TaskState::Stopping: return GuiText("job_stopped");
        case TaskState::Skipping: return GuiText("job_skipped");
        default: return "";
    }
}

int32_t OnTaskStarted(Task* task, int row) {
    // The preference lock before the GUI mutex, in the order of the queue
    // worker, which holds it already while it reports the start.
    PumpingLock presets(PrefSwitchMutex(), -1);
    PumpingLock gui(GuiMutex(), GuiMutexWaitLimit(kTaskEventWaitMs));
    if (!gui.owns()) ReportCollision();
    runningRow = row;
    ShowRunningRow(row);
    // Without a task only the running row is recorded and shown; preferences and plug-in are left
    // alone.
    if (!task) return 0;
    OnGuiThread([task] { TaskList().updateRow(task); });
    std::string preset = TaskPresetPath(*task);
    if (preset.empty()) {
        // A preset applied for another task must not carry over to this one.
        RestoreUserPrefs();
    } else if (ApplyTaskPreset(preset) != 0) {
        // A preset that fails to load is only reported; the start goes on and still returns 0.
        std::string text = "Unable to load " + preset;
        NotifyGui(static_cast<int32_t>(HostEvent::InfoMessage), HostArg(text.c_str()), 0);
    }
    WithMainWindow([task](CDlgMainBase& main) { main.SetStatusText(2, task->source.str()); });
    CallDevicePlugin(DeviceTaskStarted, HostArg(task));
    // Both locks are given up, in reverse order of taking, before the refresh, the queue save and
    // the preview. The preset switch and the plug-in call above need to stay inside them.
    gui.unlock();
    presets.unlock();
    OnGuiThread([] { RequestGuiRefresh(2, 0); });
    if (GetPrefInt("overall.task.saveQueue")) SaveQueueFile();
    WithMainWindow([task](CDlgMainBase& main) { main.ShowPreviewFrame(nullptr, task); });
    return 0;
}

int32_t OnTaskFinished(Task* task, int row) {
    runningRow = row;
    // Rows 0 to 2 finish without moving the list; from row 3 on, each finished task scrolls it
    // down by one row.
    if (row >= kRowsBeforeScrolling) OnGuiThread([] { TaskList().scrollBy(kRowHeight); });
    if (!task) return 0;
    WriteTerminalLine(TaskResultLine(*task, TakeTaskMessage()));
    {
        PumpingLock gui(GuiMutex(), GuiMutexWaitLimit(kTaskEventWaitMs));
        if (!gui.owns()) ReportCollision();
        // The value 2 writes the queue twice, here before the balloon and the plug-in call and
        // again after them. Other nonzero values write it only afterwards.
        if (GetPrefInt("overall.task.saveQueue") == 2) SaveQueueFile();
        if (GetPrefInt("overall.ui.balloonTips")) ShowBalloon(*task);
        WithMainWindow([](CDlgMainBase& main) { main.UpdateStats(); });
        CallDevicePlugin(DeviceTaskFinished, HostArg(task));
        if (GetPrefInt("overall.task.saveQueue")) SaveQueueFile();
    }
    // The block above has ended, so the GUI mutex is no longer held while rows are redrawn and
    // preferences restored.
    UpdateRows(task);
    // Drops what the task's preset changed, so that the next task starts from the user's own
    // settings.
    RestoreUserPrefs();
    return 0;
}

// Saves the user's preferences before any task applies a preset; the restores at the start and
// finish of tasks rely on this copy.
int32_t OnQueueRunStarting() {
    CallDevicePlugin(DeviceRunStarting, 0);
    OnGuiThread([] { TaskList().syncCheckStates(); });
    SaveUserPrefs();
    return 0;
}

int32_t OnQueueRunFinished() {
    WithMainWindow([](CDlgMainBase& main) { main.ShowPreviewFrame(nullptr, nullptr); });
    CallDevicePlugin(DeviceRunFinished, 0);
    // The list is rebuilt last, after the preview call and the plug-in's notice of the end of the
    // run.
    OnGuiThread([] { TaskList().refill(); });
    return 0;
}
