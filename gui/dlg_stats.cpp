/*
 * Fills a modeless statistics window from figures that live elsewhere: the host's run record, a
 * task's progress fields and a snapshot of the queue. Show creates the window, or zeroes its
 * fields when it is already open, and both public update methods do nothing until it exists.
 * UpdatePerformanceStats works in stages with early returns between them, so a minimised main
 * window or a task in its first second refreshes fewer fields. Its texts go through Write, which
 * leaves a control alone when nothing changed.
 */
#include "gui/dlg_stats.h"

#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "core/run/progress.h"
#include "core/tasks/task.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main_base.h"
#include "gui/gui_strings.h"
#include "gui/startup_state.h"
#include "gui/stats_figures.h"
#include "gui/window_route.h"
#include "kzcommon/value_utils.h"

#include <wx/toplevel.h>

namespace {

constexpr int64_t kSlowFigureGapMs = 3000;
constexpr int kResetFields[] = {StatsPosition, StatsFps,          StatsRemaining, StatsEstimatedSize,
                                StatsAudioBitrate, StatsVideoBitrate, StatsSpeed,     StatsFrames};

std::string TimeText(int64_t seconds) {
    char text[24];
    return Int2TimeStr(seconds, text);
}

// The part of a source path after its last separator.
std::string FileNameOf(const std::string& path) {
    // Either slash counts, so "clips\day/a.mkv" gives "a.mkv", and a path that ends in a separator
    // gives an empty name.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The speed and frame rate of every queued task with a running job, summed.
StatsRates SummedRates(bool audioOnly) {
    StatsRates rates;
    rates.summed = true;
    QueueSnapshot queue;
    // An empty queue is marked as not known, so that the figure builders can tell it from a sum; a
    // queued task without a running job merely adds nothing.
    if (queue.tasks().empty()) {
        rates.known = false;
        return rates;
    }
    for (Task* task : queue.tasks()) {
        if (!HasRunningJob(task)) continue;
        // The flag describes the task on display, so one kind of speed is summed for the whole
        // queue: running jobs at 1.5 and 2.0 add 3.5.
        rates.speed += audioOnly ? task->audioProgress.speed : task->videoProgress.speed;
        rates.fps += task->videoProgress.fps;
    }
    return rates;
}

}  // namespace

CDlgStats& TheStatsWindow() {
    static CDlgStats window;
    return window;
}

CDlgStats::CDlgStats() { templateId = kStatsDialogId; }

void CDlgStats::Show(CWindow* ownerWindow) {
    if (hwnd) {
        for (int id : kResetFields) SetItemInt(id, 0);
        return;
    }
    if (!ownerWindow || !ownerWindow->hwnd) return;
    // Attach needs a live hwnd, and it runs before the window is shown so that the window appears
    // in its final place.
    if (!CreateDialog(&ProgramModule(), templateId, ownerWindow) || !hwnd) return;
    Attach();
    hwnd->Show();
}

void CDlgStats::Close() {
    if (hwnd) SendWindowMessage(hwnd, MsgClose, 0, 0);
}

bool CDlgStats::OnInit() {
    if (minutesText_.empty()) {
        minutesText_ = GuiText("mins");
        secondsText_ = GuiText("secs");
    }
    // Checked also when hidden: with one worker the sums are that task's figures.
    SetCheck(StatsCombined, true);
    ShowItem(StatsCombined, GetPrefInt("overall.task.parallelize") > 1);
    // 0 stands for "not read yet", so the first refresh of a reopened window reads the slow
    // figures without waiting out the gap.
    lastSlowMs_ = 0;
    return true;
}

void CDlgStats::Attach() {
    if (!hwnd || !owner || !owner->hwnd) return;
    const wxRect main = owner->hwnd->GetRect();
    const wxSize size = hwnd->GetSize();
    // With the owner at y 100 and 800 high, a dialog 500 high gets top 400 and both end at 900; an
    // owner only 300 high gives top 100.
    const int top = main.height < size.y ? main.y : main.y + main.height - size.y;
    hwnd->Move(main.x + main.width, top);
}

void CDlgStats::UpdateCounters() {
    if (!hwnd) return;
    const RunStats& stats = AppHost().stats;
    SetItemInt(StatsProcessed, stats.processedFiles);
    SetItemInt(StatsEncoded, stats.outputFiles);
    SetItemInt(StatsSkipped, stats.skippedFiles);
    SetItemInt(StatsErrors, stats.errorFiles);
    SetItemText(StatsEncodedMB, FormatInt(stats.encodedKB / 1024u).c_str());
}

void CDlgStats::Write(int id, const std::string& text) {
    // Comparing first spares the control a repaint when a refresh brings the same text.
    if (GetItemText(id) != text) SetItemText(id, text.c_str());
}

// Reading the clock and the memory of every tool is slower than the rest.
void CDlgStats::UpdateSlowFigures() {
    const int64_t now = GetTime();
    // After a reading at 10000 ms, a call at 12999 returns here and one at 13000 reads again.
    if (lastSlowMs_ != 0 && now - lastSlowMs_ < kSlowFigureGapMs) return;
    lastSlowMs_ = now;
    float clock = GetResourceUsage(ResourceCpuClock);
    // Without a usable measurement the clock recorded in the host's CPU data is shown; if that
    // gives no text either, the field keeps what it had.
    if (clock <= 0.0f) clock = static_cast<float>(AppHost().cpu.clockMHz);
    if (const std::string text = ClockText(clock); !text.empty()) Write(StatsClock, text);
    Write(StatsMemory, FormatInt(static_cast<int>(GetResourceUsage(ResourceMemoryUsed))) + " MB");
}

void CDlgStats::UpdatePerformanceStats(Task* task) {
    if (!hwnd || !task) return;
    const CDlgMainBase* main = MainWindow();
    const bool minimised = main && main->minimised;
    // In this tray mode a minimised main window stops the refresh altogether; in other modes the
    // elapsed and remaining times are still written.
    if (minimised && main->trayMode == kTrayHideWhenMinimised) return;
    EngineHost& host = AppHost();
    if (!minimised) {
        Write(StatsCpu, UsageText(GetResourceUsage(ResourceTotalCpu)));
        Write(StatsDecoderCpu, UsageText(GetResourceUsage(ResourceDecoderCpu)));
        Write(StatsEncoderCpu, UsageText(GetResourceUsage(ResourceEncoderCpu)));
        UpdateSlowFigures();
        if (host.parallelWorkers > 1) Write(StatsOutputGroup, FileNameOf(task->source.str()));
    }
    const RunStats& stats = host.stats;
    Write(StatsTaskElapsed, TimeText(stats.taskElapsed / 1000));
    Write(StatsRunElapsed, TimeText((GetTime() - stats.startTime) / 1000));
    // Until the task has a progress of 0 or more and a full second behind it, the remaining time
    // and the encoding figures keep their earlier texts.
    if (task->progress < 0.0f || stats.taskElapsed < 1000) return;
    Write(StatsRemaining, RemainingTimeText(stats.remainingTime, minutesText_.c_str(), secondsText_.c_str()));
    if (minimised) return;
    const bool audioOnly = (task->flags & TaskAudioOnlyJob) != 0;
    StatsRates rates;
    // The tick box wins over the task's own figures; an audio-only task sets just the speed and
    // leaves the frame rate at its default.
    if (IsChecked(StatsCombined)) rates = SummedRates(audioOnly);
    else if (audioOnly) rates.speed = task->audioProgress.speed;
    else {
        rates.speed = task->videoProgress.speed;
        rates.fps = task->videoProgress.fps;
    }
    const std::vector<StatsField> fields = audioOnly ? AudioOnlyFigures(task->audioProgress, stats.throughput, rates)
                                                     : VideoFigures(task->videoProgress, stats.throughput, rates);
    for (const StatsField& field : fields) Write(field.id, field.text);
}
