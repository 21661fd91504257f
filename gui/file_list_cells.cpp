/*
 * Builds the texts of a task list row from a task. BuildRowCells calls the per-column functions
 * and puts each result at its column's index. State names come from one table shared by the whole
 * program, which starts in English and is overwritten in place by TranslateStateNames.
 * StateCellName hands out pointers into that table, so such a pointer must not be kept across a
 * translation. The other functions keep nothing between calls.
 */
#include "gui/file_list_cells.h"

#include "core/files/file_types.h"
#include "core/files/path_text.h"
#include "core/tasks/task.h"
#include "gui/gui_strings.h"
#include "kzcommon/value_utils.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int kStateCount = 10;
// Counted in KB: 10239 shows as "10239 KB", while 10240 is the first size shown in MB, as "10 MB".
constexpr int32_t kMegabyteFromKB = 10240;

// The table is filled on the first call, so names can be shown before any translation has run.
std::array<std::string, kStateCount>& StateNames() {
    static std::array<std::string, kStateCount> names = [] {
        std::array<std::string, kStateCount> english;
        for (int i = 0; i < kStateCount; ++i) english[i] = TaskStateName(static_cast<TaskState>(i));
        return english;
    }();
    return names;
}

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + FormatInt(value); }

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// '\\' separates only in a path of the Windows form (NameStart).
std::string FileNameOf(std::string_view path) { return std::string(path.substr(NameStart(path))); }

}  // namespace

const char* StateCellName(int32_t state) {
    // A negative or too large state takes the last entry, so the table is never read outside its
    // range.
    if (state < 0 || state >= kStateCount) state = kStateCount - 1;
    return StateNames()[state].c_str();
}

void TranslateStateNames() {
    for (int i = 0; i < kStateCount; ++i) {
        std::string key = TaskStateName(static_cast<TaskState>(i));
        // Only the first letter is lowered to make the key. The cast is needed because tolower is
        // undefined for negative char values.
        key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
        const char* translated = GuiText(key.c_str());
        StateNames()[i] = *translated ? translated : TaskStateName(static_cast<TaskState>(i));
    }
}

std::string SizeCellText(const Task& task) {
    if (task.size < 1 || task.begin || task.end) return {};
    if (task.size < kMegabyteFromKB) return FormatInt(task.size) + " KB";
    // The shift rounds down: 11263 KB is still "10 MB", and 11264 KB becomes "11 MB".
    return FormatInt(task.size >> 10) + " MB";
}

std::string DurationCellText(int32_t ms) {
    if (ms < 1) return {};
    // Part seconds are dropped, so 999 ms gives "00:00". 3725999 ms is 3725 seconds, which gives 1
    // hour, 62 % 60 = 2 minutes and 5 seconds: "1:02:05".
    int seconds = ms / 1000;
    if (seconds > 3599) return FormatInt(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
    return TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60);
}

std::string StateCellText(const Task& task) {
    std::string text = StateCellName(static_cast<int32_t>(task.state));
    if (task.error != TaskError::None) text += " (" + FormatInt(static_cast<int>(task.error)) + ")";
    return text;
}

std::string ProgressCellText(float percent) { return FormatFixed(percent, 1) + "%"; }

std::string SpeedCellText(const Task& task) {
    // The audio speed counts only when there is no positive video speed.
    float speed = task.videoProgress.speed > 0 ? task.videoProgress.speed : task.audioProgress.speed;
    if (speed <= 0) return {};
    return FormatFixed(speed, task.state == TaskState::Done ? 2 : 1) + "X";
}

std::string DisplayName(const Task& task) {
    // The order of the checks decides which name wins. Without a source the name is empty even if
    // the task has an alias.
    if (!task.source || !*task.source.get()) return {};
    if (task.alias && *task.alias.get()) return task.alias.get();
    // Both title and artist must be present; with only one of them the name is made from the
    // source instead.
    if ((task.flags & TaskHasTags) && task.title && task.artist) return std::string(task.artist.get()) + " - " + task.title.get();
    const char* source = task.source.get();
    if (StartsWith(source, "dvd://") || StartsWith(source, "dvdnav://")) {
        std::string name = "DVD";
        // Zero means not set: track 2 with chapter 0 gives "DVD Track 2".
        if (task.track) name += " Track " + FormatInt(task.track);
        if (task.chapter) name += " Chapter " + FormatInt(task.chapter);
        return name;
    }
    if (StartsWith(source, "vcd://")) return task.track ? "VCD Track " + FormatInt(task.track) : "VCD";
    if (task.track) {
        std::string name = FileNameOf(source) + " (Track " + FormatInt(task.track);
        if (task.chapter) name += " Chapter " + FormatInt(task.chapter);
        return name + ")";
    }
    if (std::strstr(source, "://")) return source;
    return FileNameOf(source);
}

// Both ends are excluded, so a task at exactly 0 or 100 percent does not count as showing
// progress.
bool ShowsProgress(const Task& task) { return task.progress > 0 && task.progress < 100; }

RowCells BuildRowCells(const Task& task) {
    RowCells cells;
    cells[ColumnName] = DisplayName(task);
    cells[ColumnSize] = SizeCellText(task);
    cells[ColumnDuration] = DurationCellText(task.duration);
    cells[ColumnState] = StateCellText(task);
    cells[ColumnSpeed] = SpeedCellText(task);
    cells[ColumnType] = task.fileType && task.fileType->description ? task.fileType->description : "";
    cells[ColumnGroup] = task.group ? FormatInt(task.group) : "";
    cells[ColumnPreset] = task.preset.str();
    cells[ColumnPath] = task.source.str();
    cells[ColumnOutput] = (task.flags & TaskFixedDest) ? task.destFile.str() : "";
    return cells;
}
