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

#include <wx/treectrl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string FormatsSummary() {
    std::string text;
    const bool video = GetPrefInt("overall.video.enabled"), audio = GetPrefInt("overall.audio.enabled");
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

const char* FileNameOf(const char* path) { return path + NameStart(path); }

void AddBenchmark(SummarySink& sink, const Task& task, const char* output) {
    const double elapsed = task.benchElapsed;
    sink.BeginGroup(GuiText("benchmark"));
    sink.Add(Line("%s: %.1f %s", GuiText("time_elapsed"), elapsed / 1000.0, GuiText("secs")));
    const int64_t end = task.end ? task.end : task.duration;
    const int64_t media = end - task.begin;
    std::string speed;
    if (task.benchFrames > 0) {
        sink.Add(Line("%s: %d", GuiText("frames"), task.benchFrames));
        speed = Line("%s: %.2f fps", GuiText("encoding_speed"), task.benchFrames * 1000.0 / elapsed);
    }
    if (media > 0) {
        if (speed.empty()) speed = Line("%s:", GuiText("encoding_speed"));
        else speed += " / ";
        speed += Line(" %.2fX", static_cast<double>(media) / elapsed);
    }
    if (!speed.empty()) sink.Add(speed);
    const uint32_t outputKB = output ? GetFileKB(output) : 0;
    if (outputKB > 0 && task.size > 0) {
        if (static_cast<uint32_t>(task.size) >= outputKB)
            sink.Add(Line("%s: %.1f:1", GuiText("compression"), static_cast<double>(task.size) / outputKB));
        else
            sink.Add(Line("%s: 1:%.1f", GuiText("compression"), static_cast<double>(outputKB) / task.size));
    }
    if (!task.videoStreams.empty() && task.videoStreams[0].width && task.videoStreams[0].height && task.benchFrames > 0 &&
        media > 0) {
        const int64_t blocks = int64_t{task.videoStreams[0].width} * task.videoStreams[0].height / 256;
        sink.Add(Line("%s: %lld/s", GuiText("mbrate"), static_cast<long long>(media * blocks / task.benchElapsed)));
    }
    const int normalization = GetPrefInt("audiofilter.volume.normalization");
    if (normalization > 2 && !task.audioStreams.empty()) {
        std::string gains = Line("%s: ", GuiText("gain_applied"));
        const double base = GetPrefFloat("audiofilter.volume.gain");
        for (size_t i = 0; i < task.audioStreams.size(); ++i) {
            const AudioStreamInfo& a = task.audioStreams[i];
            const double gain = normalization == 4 ? (a.volume + a.peak) / 2.0 : a.volume;
            if (i) gains += "/";
            gains += Line("%.2f dB", base + gain);
            if (normalization == 4) break;
        }
        sink.Add(gains);
    }
    sink.EndGroup();
}

}  // namespace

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
        FillSourceTree();
        if (Task* task = TaskList().currentTask()) TaskList().updateRow(task);
    }
    if (level > 2) CreateSubPage(-1);
    updating = 0;
    UpdateControls();
}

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
