// The rename/copy task mode: the source gets the name of the file-name
// template, in the output folder, by a move or a copy.
#include "core/host/engine_host.h"
#include "core/files/file_moves.h"
#include "core/output/output_policy.h"
#include "core/files/path_text.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/task_control.h"
#include "core/tasks/task_queue.h"
#include "core/job/variables.h"
#include "kzcommon/file_utils.h"

#include <string>

namespace {

// The output folder with its separator, so the template's name lands inside it.
std::string DestinationFolder(Task* task) {
    std::string folder = GetVariable(task, nullptr, "DestDir");
    const char separator = PathSeparator(folder);
    if (!folder.empty() && folder.back() != separator) folder += separator;
    return folder;
}

}  // namespace

int Task::RenameOrCopy() {
    const std::string format = GetPrefString("overall.automation.fileNameFormat");
    if (format.empty()) return 0;
    const std::string from = source.str();
    if (!FileExist(from.c_str())) {
        SetTaskError(TaskError::SourceMissing, this);
        return -1;
    }
    // Tag values never make folders of their own (ExpandFileNameFormat).
    const std::string name =
        DestinationFolder(this) + ExpandFileNameFormat(nullptr, (format + ".$(SourceFileExt)").c_str(), this);
    if (GetTaskState(this) == TaskState::Stopping) return -1;
    if (name == from || IsSameFile(name, from)) {
        SetTaskState(this, TaskState::Skipping);
        return 0;
    }
    if (CheckOutputWritable(this, name, GetNextTask(this) == nullptr) != 0) return -1;
    const bool copy = GetPrefInt("overall.task.renameCopy") != 0;
    const int result = copy ? CopyFileReplacing(from, name) : MoveFileNoReplace(from, name);
    if (result != 0) {
        SetTaskState(this, TaskState::Error);
        return -1;
    }
    if (!copy) SetString(&source, name.c_str());
    ++GetEngineHost().stats.outputFiles;
    return 0;
}
