/*
 * Runs the tasking option page: how many jobs run, on which cores, how fast, and in which working
 * folder. Simple controls go through g_bindings, while cores, speed and parallel jobs are read and
 * written by hand. Core masks are kept per kind of child process, and the kind list decides
 * through AffinityKey which mask the boxes show and change. Handlers store a new value first and
 * then call OnUpdate to redraw, and a core or priority change is also passed on to a task that is
 * encoding. A mask of 0 stands for every core and a speed of 0 for no limit.
 */
#include "gui/dlg_output.h"

#include "core/host/engine_host.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "gui/control_access.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/tab_strip.h"
#include "gui/tasking_sub_pages.h"
#include "gui/window_messages.h"
#include "kzcommon/value_utils.h"

#include <string>

namespace {

ControlBinding g_bindings[] = {
    {.id = TaskingTestPhaseCheck, .key = "overall.task.testPhase"},
    {.id = TaskingTempFolderEdit, .key = "overall.task.tempdir"},
    {.id = TaskingPriorityList, .key = "overall.generic.priority"},
    {.id = TaskingOverwriteList, .key = "overall.task.overwrite", .value = 0},
    {},
};

// Each row holds the text key and the preference key of one kind. OnInit adds the list items in
// this order and AffinityKey uses the selected row as the index, so kVideoEncoderKind must follow
// if rows move.
constexpr const char* kCoreKinds[][2] = {
    {"audioenc", "overall.audio.encAffinity"},
    {"audiodec", "overall.audio.decAffinity"},
    {"videoenc", "overall.video.encAffinity"},
    {"videodec", "overall.video.decAffinity"},
};
constexpr int kVideoEncoderKind = 2;
constexpr const char* kOverwriteTexts[] = {"ask_action", "overwrite_existing", "rename_existing", "skip_existing"};
constexpr const char* kSubTabTitles[] = {"automation", "tagging", "plugins"};
constexpr int kSpeedSteps = 160;  // tenths of the real-time factor

// The mask names at most 31 cores: the preference is a positive 32-bit number.
uint32_t EveryCore(int coreCount) {
    if (coreCount <= 0) return 0;
    // 4 cores give binary 1111, that is 15. The cap also keeps the shift below the width of the
    // type.
    return coreCount >= 31 ? 0x7FFFFFFFu : (1u << coreCount) - 1;
}

// "%d" of a translated text replaced by the number, nothing else of it read as a format.
std::string ParallelJobsText(int jobs) {
    std::string text = GuiText("parallel_jobs");
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, FormatInt(jobs));
    // The text is worded for several jobs, so a final "s" is dropped for one: "%d parallel jobs"
    // becomes "1 parallel job".
    if (jobs == 1 && !text.empty() && text.back() == 's') text.pop_back();
    return text.substr(0, 31);
}

// A running task's child processes follow a priority or core change at once.
void ReapplyToRunningTask() {
    Task* task = GetCurrentTask();
    if (task && GetTaskState(task) == TaskState::Encoding) SetTaskPriority(task, 0);
}

}  // namespace

uint32_t ChangedCoreMask(uint32_t stored, int coreCount, int core, bool on) {
    const uint32_t every = EveryCore(coreCount);
    // A stored 0 is spelled out first so that a single bit can be taken from it. On 4 cores,
    // switching core 2 off turns 0 into 15 and then 11; switching it on again gives 15, which is
    // stored as 0. Clearing the last remaining bit also yields 0, which reads as every core.
    uint32_t mask = stored == 0 ? every : stored;
    if (core >= 0 && core < 31) {
        if (on) mask |= 1u << core;
        else mask &= ~(1u << core);
    }
    return MaskHasEveryCore(mask, coreCount) ? 0 : mask;
}

bool MaskHasEveryCore(uint32_t mask, int coreCount) {
    const uint32_t every = EveryCore(coreCount);
    // Bits above the machine's cores are ignored, so 31 on a 4-core machine counts as complete.
    // With a core count of 0 the result is always true.
    return mask == 0 || (mask & every) == every;
}

CDlgOutput::CDlgOutput() {
    templateId = DialogTasking;
    title = "tasking";
}

ControlBinding* CDlgOutput::GetBindings() { return g_bindings; }

// Falls back to the video encoder's key when the list has no valid selection.
const char* CDlgOutput::AffinityKey() {
    const int kind = GetCurSel(TaskingCoreKindList);
    return kCoreKinds[kind >= 0 && kind < 4 ? kind : kVideoEncoderKind][1];
}

// Fills the lists and sets the slider's range, which OnUpdate later relies on when it selects rows
// and positions. Core boxes are enabled just for cores that exist, at most 16, and stay untouched
// when the processor count is 0.
bool CDlgOutput::OnInit() {
    if (WindowHandle kinds = GetItem(TaskingCoreKindList)) {
        ClearItems(kinds);
        for (const auto& kind : kCoreKinds) AddItemString(kinds, GuiText(kind[0]));
        SetSelection(kinds, kVideoEncoderKind);
    }
    const int cores = GetEngineHost().processorCount;
    if (cores != 0) {
        for (int i = 0; i < cores && i < kCoreBoxCount; ++i) EnableItem(TaskingFirstCoreBox + i, true);
        EnableItem(TaskingAllCoresBox, true);
        SetCheck(TaskingAllCoresBox, true);
    }
    if (WindowHandle bar = GetItem(TaskingSpeedTrackBar)) SetTrackRange(bar, 0, kSpeedSteps);
    if (WindowHandle parallel = GetItem(TaskingParallelList)) {
        ClearItems(parallel);
        // Row 0 means one job, so the preference is always the row plus 1, as OnUpdate and
        // OnSelChanged assume.
        for (int jobs : {1, 2}) AddItemString(parallel, ParallelJobsText(jobs).c_str());
    }
    if (WindowHandle overwrite = GetItem(TaskingOverwriteList)) {
        ClearItems(overwrite);
        for (const char* key : kOverwriteTexts) AddItemString(overwrite, GuiText(key));
    }
    return true;
}

// A factor of 2.5 adds " (2.5X)" to the label; 0 leaves the label plain.
void CDlgOutput::ShowSpeedText(float factor) {
    std::string text = GuiText("control_speed");
    if (factor > 0) text += " (" + FormatFixed(factor, 1) + "X)";
    SetItemText(TaskingSpeedCheck, text.c_str());
}

void CDlgOutput::OnUpdate() {
    ++updating;
    SetCurSel(TaskingParallelList, GetPrefInt("overall.task.parallelize") - 1);
    const int cores = GetEngineHost().processorCount;
    if (cores != 0) {
        const auto mask = static_cast<uint32_t>(GetPrefInt(AffinityKey()));
        // A mask of 5 ticks cores 0 and 2, while 0 ticks every box.
        for (int i = 0; i < kCoreBoxCount; ++i) SetCheck(TaskingFirstCoreBox + i, mask == 0 || (mask >> i & 1));
        SetCheck(TaskingAllCoresBox, MaskHasEveryCore(mask, cores));
    }
    const float factor = GetPrefFloat("overall.generic.encodingSpeed");
    WindowHandle bar = GetItem(TaskingSpeedTrackBar);
    SetCheck(TaskingSpeedCheck, factor > 0);
    ShowSpeedText(factor);
    if (bar) {
        // The slider counts tenths, so 2.5 stands at 25. Without a limit it rests at the far end
        // and is disabled.
        SetTrackPosition(bar, factor > 0 ? static_cast<int>(factor * 10) : kSpeedSteps);
        EnableItem(TaskingSpeedTrackBar, factor > 0);
    }
    --updating;
}

// The preference and the engine host's own field must change together, so both are set here and
// callers do not write either one directly.
void CDlgOutput::StoreSpeed(float factor) {
    SetPrefFloat("overall.generic.encodingSpeed", factor);
    GetEngineHost().encodingSpeed = factor;
}

bool CDlgOutput::OnScroll(int id, int code) {
    if (id != TaskingSpeedTrackBar) return CDialogWindow::OnScroll(id, code);
    // Just the end of a movement is stored, and nothing while OnUpdate is placing the slider
    // itself.
    if (updating || code != ScrollEnd) return false;
    const int position = GetTrackPosition(GetItem(id));
    // Position 0 becomes 0.05 because a factor of 0 would mean no limit. Position 25 gives 2.5.
    const float factor = position == 0 ? 0.05f : static_cast<float>(position * 0.1);
    StoreSpeed(factor);
    ShowSpeedText(factor);
    return true;
}

bool CDlgOutput::OnCommand(int id) {
    const int cores = GetEngineHost().processorCount;
    if (id == TaskingSpeedCheck) {
        // Ticking the box starts at 1.0, real-time speed; unticking stores 0 and lifts the limit.
        StoreSpeed(IsChecked(TaskingSpeedCheck) ? 1.0f : 0.0f);
        OnUpdate();
    } else if (id == TaskingBrowseButton) {
        if (BrowseForPrefFolder("overall.task.tempdir")) UpdateControls();
    } else if (id == TaskingDefaultButton) {
        RevertPref("overall.task.tempdir");
        UpdateControls();
    } else if ((id >= TaskingFirstCoreBox && id < TaskingFirstCoreBox + kCoreBoxCount) || id == TaskingAllCoresBox) {
        const char* key = AffinityKey();
        // The all-cores box stores 0 whether it was ticked or unticked, so OnUpdate ticks it
        // again; cores are taken away through their own boxes.
        uint32_t mask = 0;
        if (id != TaskingAllCoresBox)
            mask = ChangedCoreMask(static_cast<uint32_t>(GetPrefInt(key)), cores, id - TaskingFirstCoreBox, IsChecked(id));
        SetPrefInt(key, static_cast<int>(mask));
        OnUpdate();
        ReapplyToRunningTask();
    }
    return true;
}

bool CDlgOutput::OnSelChanged(int id) {
    switch (id) {
        case TaskingPriorityList: ReapplyToRunningTask(); break;
        // Choosing another kind stores nothing; the boxes are redrawn from that kind's mask.
        case TaskingCoreKindList: OnUpdate(); break;
        case TaskingParallelList: SetPrefInt("overall.task.parallelize", GetCurSel(id) + 1); break;
        default: return false;
    }
    return true;
}

bool CDlgOutput::OnEditChanged(int id) {
    if (id != TaskingTempFolderEdit) return false;
    // Stored as a folder: with its final separator, as the core joins names to it.
    const std::string text = GetItemText(id);
    // Empty text and text that begins with "<" leave the stored folder unchanged, yet the edit
    // still counts as handled.
    if (!text.empty() && text[0] != '<') SetPrefFromText("overall.task.tempdir", text.c_str());
    return true;
}

// A negative index fills the strip and starts on its first page; null is returned if the strip
// cannot be filled.
CDialogWindow* CDlgOutput::CreateSubTab(int index, WindowHandle tabControl) {
    if (index < 0) {
        std::vector<std::string> titles;
        for (const char* key : kSubTabTitles) titles.emplace_back(GuiText(key));
        if (!FillTabStrip(tabControl, titles, 0)) return nullptr;
        index = 0;
    }
    return CreateTaskingSubTab(index);
}
