// The texts of the task list's cells, one function per column kind, so the
// rows and their tests share them. They read the task only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct Task;
enum class TaskState : int32_t;

enum FileListColumn : int {
    ColumnName = 0,
    ColumnSize,
    ColumnDuration,
    ColumnState,
    ColumnSpeed,
    ColumnType,
    ColumnGroup,
    ColumnPreset,
    ColumnPath,
    ColumnOutput,
    kFileListColumns,
};

using RowCells = std::array<std::string, kFileListColumns>;

// The name shown for a state: the translation set with SetStateNames, else
// the English name; a state of 10 or more shows that of Error.
const char* StateCellName(int32_t state);
// Replaces each state name by the translation of its key ("ready" ...
// "error"); a missing translation keeps the English name.
void TranslateStateNames();

// "%u KB" below 10240 KB, else "%u MB"; empty below 1 KB or for a task with a begin or an end.
std::string SizeCellText(const Task& task);
// "%d:%02d:%02d" from an hour on, else "%02d:%02d"; empty below 1 ms.
std::string DurationCellText(int32_t ms);
// The state name, with " (code)" when the task has an error code.
std::string StateCellText(const Task& task);
// "%.1f%%" of a running task's progress.
std::string ProgressCellText(float percent);
// A finished task's speed as "%.2fX", a running one's as "%.1fX"; empty when unknown.
std::string SpeedCellText(const Task& task);
// The alias; "artist - title" of a tagged task; "DVD Track n Chapter m",
// "VCD Track n"; a file name with " (Track n Chapter m)"; an address whole; else the file name.
std::string DisplayName(const Task& task);
// Every cell of a finished or waiting task's row.
RowCells BuildRowCells(const Task& task);
// True while the row shows progress: only the state and speed cells change then.
bool ShowsProgress(const Task& task);
