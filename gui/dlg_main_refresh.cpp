// The main window's refresh: the chosen formats in the status bar, the shown
// page, and the tree that describes the selected task (with its benchmark
// figures and its output once it is done).
#include "core/engine/codec_queries.h"
#include "core/files/path_text.h"
#include "core/job/task_scan.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "gui/dlg_main.h"
#include "gui/gui_strings.h"
#include "gui/option_pages.h"
#include "gui/option_tab.h"
#include "gui/resource_ids.h"
#include "gui/summary_tree.h"
#include "gui/task_list_link.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <wx/treectrl.h>

#include <cstring>
#include <string>

namespace {

// "Label: " before a figure.
std::string Labelled(const char* key) { return std::string(GuiText(key)) + ": "; }

// Builds the text for the main window's status field from the preferences. Each enabled stream
// adds its label, its format and two spaces as a separator. The container is added only when both
// streams are enabled and the format value is above 0, so an audio-only setup shows just its
// encoder.
std::string FormatsSummary() {
    std::string text;
    const bool video = GetPrefInt("overall.video.enabled"), audio = GetPrefInt("overall.audio.enabled");
    // A missing enum text becomes an empty string here, because appending a null char pointer to a
    // std::string is undefined.
    auto item = [](const char* key) {
        const char* t = GetPrefEnumText(key, -1);
        return t ? t : "";
    };
    if (video) text += std::string(GuiText("video")) + ": " + item("overall.video.format") + "  ";
    if (audio) text += std::string(GuiText("audio")) + ": " + item("overall.audio.encoder") + "  ";
    if (video && audio && GetPrefInt("overall.container.format") > 0)
        text += std::string(GuiText("container")) + ": " + GetCodecName(CodecKindContainer, -1, nullptr);
    return text;
}

// The result points into path itself, so it lasts no longer than the caller's string.
const char* FileNameOf(const char* path) { return path + NameStart(path); }

// Requires a benchElapsed above 0, since the speeds divide by it; FillSourceTree checks this
// before the call. A null output skips the compression line.
void AddBenchmark(SummarySink& sink, const Task& task, const char* output) {
    const double elapsed = task.benchElapsed;
    sink.BeginGroup(GuiText("benchmark"));
    sink.Add(Labelled("time_elapsed") + FormatFixed(elapsed / 1000.0, 1) + " " + GuiText("secs"));
    // An end of 0 stands for the whole duration. With begin 60000, end 0 and duration 180000 the
    // media length is 120000 ms, and an elapsed time of 60000 ms then shows as 2.00X.
    const int64_t end = task.end ? task.end : task.duration;
    const int64_t media = end - task.begin;
    std::string speed;
    if (task.benchFrames > 0) {
        sink.Add(Labelled("frames") + FormatInt(task.benchFrames));
        // The elapsed time is in milliseconds, hence the factor 1000: 3000 frames in 60000 ms give
        // 50.00 fps.
        speed = Labelled("encoding_speed") + FormatFixed(task.benchFrames * 1000.0 / elapsed, 2) + " fps";
    }
    if (media > 0) {
        // Without a frame count the label has not been written yet, so it is added here without
        // its trailing space, which the next append supplies.
        if (speed.empty()) speed = std::string(GuiText("encoding_speed")) + ":";
        else speed += " / ";
        speed += " " + FormatFixed(static_cast<double>(media) / elapsed, 2) + "X";
    }
    if (!speed.empty()) sink.Add(speed);
    const uint32_t outputKB = output ? GetFileKB(output) : 0;
    if (outputKB > 0 && task.size > 0) {
        // The larger size is divided by the smaller, so the figure never drops below 1: a source
        // of 7000 and an output of 2000 show "3.5:1", the reverse "1:3.5". Both sizes are known to
        // be above 0 here.
        if (static_cast<uint32_t>(task.size) >= outputKB)
            sink.Add(Labelled("compression") + FormatFixed(static_cast<double>(task.size) / outputKB, 1) + ":1");
        else
            sink.Add(Labelled("compression") + "1:" + FormatFixed(static_cast<double>(outputKB) / task.size, 1));
    }
    if (!task.videoStreams.empty() && task.videoStreams[0].width && task.videoStreams[0].height && task.benchFrames > 0 &&
        media > 0) {
        const int64_t blocks = int64_t{task.videoStreams[0].width} * task.videoStreams[0].height / 256;
        sink.Add(Labelled("mbrate") + FormatInt(media * blocks / task.benchElapsed) + "/s");
    }
    const int normalization = GetPrefInt("audiofilter.volume.normalization");
    if (normalization > 2 && !task.audioStreams.empty()) {
        std::string gains = Labelled("gain_applied");
        const double base = GetPrefFloat("audiofilter.volume.gain");
        for (size_t i = 0; i < task.audioStreams.size(); ++i) {
            const AudioStreamInfo& a = task.audioStreams[i];
            // Mode 4 takes the mean of volume and peak from the first stream and stops there.
            // Other modes above 2 list one gain per stream: base 1 with volumes 2 and 3.5 gives
            // "3.00 dB/4.50 dB".
            const double gain = normalization == 4 ? (a.volume + a.peak) / 2.0 : a.volume;
            if (i) gains += "/";
            gains += FormatFixed(base + gain, 2) + " dB";
            if (normalization == 4) break;
        }
        sink.Add(gains);
    }
    sink.EndGroup();
}

}  // namespace

// The levels add up: 0 updates the status text and controls, 1 also the shown page, 2 also the
// tree and the task's row, 3 also recreates the sub-page. A call made while another is still
// running returns at once, so control changes made here cannot start a nested refresh.
void CDlgMain::Refresh(int32_t level) {
    if (updating) return;
    updating = 1;
    if (GetTaskState(nullptr) != TaskState::Encoding) SetStatusText(2, FormatsSummary().c_str());
    if (level > 0) {
        if (currentPage >= 0)
            if (COptionTab* page = OptionPageTable()[static_cast<size_t>(currentPage)]; page && page->hwnd)
                page->UpdateControls();
        ShowExpertView();
    }
    if (level > 1) {
        // The tree goes first because filling it scans the current task, and the row is then
        // written from the scanned task.
        FillSourceTree();
        if (Task* task = TaskList().currentTask()) TaskList().updateRow(task);
    }
    if (level > 2) CreateSubPage(-1);
    // Cleared before UpdateControls, so that call runs with the guard already down.
    updating = 0;
    UpdateControls();
}

// Rebuilds the tree from nothing: first the benchmark, then the finished output, then the source.
// Without a current task the summary is still called, with null for both task and label.
void CDlgMain::FillSourceTree() {
    auto* tree = dynamic_cast<wxTreeCtrl*>(GetItem(SummaryTree));
    if (!tree) return;
    tree->DeleteAllItems();
    TreeSummarySink sink(tree);
    Task* task = TaskList().currentTask();
    if (!task) {
        FillSourceSummary(sink, nullptr, nullptr);
        return;
    }
    std::string name = GuiText("original");
    if (task->source) {
        ScanTask(task, false);
        name = FileNameOf(task->source.str());
    }
    const char* output = task->destFile ? task->destFile.str() : nullptr;
    const bool done = task->state == TaskState::Done;
    if (done && task->benchElapsed > 0) AddBenchmark(sink, *task, output);
    if (done && output && !IsNullOutput(output) && FileExist(output)) {
        // The task that describes the output is kept between refreshes and replaced only when the
        // output path differs. The old one is freed first, and AllocTask's result is tested before
        // use.
        if (!outputProbe || std::strcmp(outputProbe->source.str(), output) != 0) {
            if (outputProbe) outputProbe->Free();
            outputProbe = AllocTask(output);
        }
        if (outputProbe) {
            const std::string label = std::string(FileNameOf(output)) + " (" + GuiText("transcoded") + ")";
            FillSourceSummary(sink, outputProbe, label.c_str());
        }
    }
    FillSourceSummary(sink, task, name.c_str());
}
